#include "platforms/eastern/CvSavePlatformCorvetteUI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvPlatformCorvette.h"
#include "platforms/eastern/CvSavePlatformCorvette.h"

namespace CvSavePlatformCorvette {

TCvCorvetteEngineUI::TCvCorvetteEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  using M = TCvPaletteMode;
  CreateDimensionControls(true);
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColoredLinear);
  CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColoredEMU);
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColors8) |
                     ModeBit(M::pm8From15) | ModeBit(M::pm8From16) | ModeBit(M::pmCustom));
  CreateGrayPaletteControls();
  CreateDestPalette(16, 1, true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
}

void TCvCorvetteEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

void TCvCorvetteEngineUI::EditPalette(TCvPalette256& APalette, int32_t) {
  CvPlatformCorvette::GetCorvettePalette(APalette, Options()->PaletteType());
  TCvDestEngineUIEx::EditPalette(APalette, 8);
}

}  // namespace CvSavePlatformCorvette

void RegisterCorvetteDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformCorvette::TCvCorvetteEngine>(),
                       &CvMakeEngineUI<CvSavePlatformCorvette::TCvCorvetteEngineUI>);
}
