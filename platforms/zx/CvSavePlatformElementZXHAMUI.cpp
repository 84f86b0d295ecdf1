/*
 * Builds the settings panel that both HAM engines share. The constructor creates the position,
 * palette and dithering controls, and ArrangeControls lays them out in that order below the base
 * class's controls.
 */
#include "platforms/zx/CvSavePlatformElementZXHAMUI.h"

#include "platforms/zx/CvSavePlatformElementZXHAM.h"

TCvElementZXHGFXHAM256x192EngineUI::TCvElementZXHGFXHAM256x192EngineUI(QWidget* AOwner,
                                                                       TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateDestPalette(16, 4, true);
  CreateDitheringControls(false, false);
}

// The base class's controls are placed first, and ATop moves down past each group.
void TCvElementZXHGFXHAM256x192EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

TCvDestEngineUI* MakeHAMPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvElementZXHGFXHAM256x192EngineUI>(AOwner, AOptions);
}

}  // namespace

// Both engine classes get the same factory, so the 512 x 192 mode shows the same panel.
void RegisterElementZXHAMDestEngineUIs() {
  using namespace CvSavePlatformElementZX;
  RegisterDestEngineUI(CvEngineClass<TCvElementZXHGFXHAM256x192Engine>(), &MakeHAMPanel);
  RegisterDestEngineUI(CvEngineClass<TCvElementZXHGFXHAM512x192Engine>(), &MakeHAMPanel);
}
