/*
 * Builds the Pico-8 option panel, with position controls without an aspect list, the mode list and
 * plain dithering. Its layout runs in the order the groups were made. It is registered under the
 * Pico-8 engine class.
 */
#include "platforms/other/CvSavePlatformPico8UI.h"

#include "platforms/other/CvSavePlatformPico8.h"

namespace CvSavePlatformPico8 {

TCvPico8EngineUI::TCvPico8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  using M = TCvPaletteMode;
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // There is no destination strip, so the panel shows no colour grid.
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor));
  CreateDitheringControls(false, false);
}

void TCvPico8EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformPico8

void RegisterPico8DestEngineUIs() {
  // Ties the Pico-8 engine class to this panel's factory.
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformPico8::TCvPico8Engine>(),
                       &CvMakeEngineUI<CvSavePlatformPico8::TCvPico8EngineUI>);
}
