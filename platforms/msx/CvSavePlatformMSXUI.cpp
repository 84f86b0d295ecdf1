/*
 * Defines the Screen 3 option panel and registers it. The constructor offers position, a palette
 * section limited to black/white, gray and colour, and dithering with both extra flags off.
 * ArrangeControls places these groups in that order, and registration maps TCvMSXScr3Engine to a
 * factory that builds the panel.
 */
#include "platforms/msx/CvSavePlatformMSXUI.h"

#include "platforms/msx/CvSavePlatformMSX.h"

TCvMSXScr3EngineUI::TCvMSXScr3EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateModeControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                     ModeBit(TCvPaletteMode::pmColor));
  // Both flags are off: no block limits and no cell method.
  CreateDitheringControls(false, false);
}

void TCvMSXScr3EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

// Factory passed by address to RegisterDestEngineUI; it builds the panel through CvCreateEngineUI.
TCvDestEngineUI* MakeScr3Panel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvMSXScr3EngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterMSXDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformMSX::TCvMSXScr3Engine>(), &MakeScr3Panel);
}
