#include "platforms/eastern/CvSavePlatformDVKUI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvPlatformDVK.h"
#include "platforms/eastern/CvSavePlatformDVK.h"

namespace CvSavePlatformDVK {

TCvDvkEngineUI::TCvDvkEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  using M = TCvPaletteMode;
  CreateDimensionControls(true);
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColoredLinear);
  CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColoredEMUStudio);
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor) | ModeBit(M::pmCustom));
  CreateDestPalette(16, 4, true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
}

void TCvDvkEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

void TCvDvkEngineUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  CvPlatformDVK::GetDvkPalette(Options()->PaletteType(), APalette);
  TCvDestEngineUIEx::EditPalette(APalette, AColumns);
}

}  // namespace CvSavePlatformDVK

void RegisterDvkDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformDVK::TCvDvkEngine>(),
                       &CvMakeEngineUI<CvSavePlatformDVK::TCvDvkEngineUI>);
}
