/*
 * Builds the HRXC option panel. The public constructor asks for a two-row strip and hands off to a
 * protected one that takes the row count, which the KLayer panel reuses. ArrangeControls places
 * the groups in the order they are created, and registration ties the panel to the HRXC writer.
 */
#include "platforms/zx/CvSavePlatformElementZXHRXCUI.h"

#include "platforms/zx/CvSavePlatformElementZXHRXC.h"

TCvElementZXHRXCEngineUI::TCvElementZXHRXCEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvElementZXHRXCEngineUI(AOwner, AOptions, 2) {}

TCvElementZXHRXCEngineUI::TCvElementZXHRXCEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                                   int32_t APaletteRows)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateModeControls(ModeBit(TCvPaletteMode::pmGray) | ModeBit(TCvPaletteMode::pmColor));
  CreateDestPalette(16, APaletteRows, true);
  CreateDitheringControls(false, true);
}

void TCvElementZXHRXCEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // ATop passes by reference through every call, so this call order is the top-to-bottom order of
  // the groups, with the base controls first.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

TCvDestEngineUI* MakeHRXCPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvElementZXHRXCEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterElementZXHRXCDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformElementZX::TCvElementZXHRXCEngine>(), &MakeHRXCPanel);
}
