/*
 * Builds the option panel of the PP-01 writer and ties it to that writer: the constructor creates
 * the position, mode, gray-palette and dithering controls, and ArrangeControls places them after
 * the base panel's controls.
 */
#include "platforms/eastern/CvSavePlatformPP01UI.h"

#include "platforms/eastern/CvSavePlatformPP01.h"

namespace CvSavePlatformPP01 {

TCvPP01EngineUI::TCvPP01EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  using M = TCvPaletteMode;
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmColor));
  CreateGrayPaletteControls();
  CreateDitheringControls(false, false);
}

// The sections share one running ATop, so the order of these calls is their order on the panel.
void TCvPP01EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformPP01

void RegisterPP01DestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformPP01::TCvPP01Engine>(),
                       &CvMakeEngineUI<CvSavePlatformPP01::TCvPP01EngineUI>);
}
