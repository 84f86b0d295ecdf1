/*
 * Builds the PC8000 option panel: position with four aspects, a palette-type list of Linear and
 * DDp, the mode list, a 16-colour strip and dithering with block limits. The groups are laid out
 * in that order. The panel is registered under the PC8000 engine class.
 */
#include "platforms/other/CvSavePlatformPC8000UI.h"

#include "platforms/other/CvSavePlatformPC8000.h"

namespace CvSavePlatformPC8000 {

TCvPC8000EngineUI::TCvPC8000EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  using A = TCvPixelAspect;
  using M = TCvPaletteMode;
  CreatePositionControls({A::pa1x1, A::pa4x3, A::pa7x5, A::pa3x2}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColoredLinear);
  CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColoredDDp);
  // The selection is set after both types are added, so either saved type finds its item.
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor));
  CreateDestPalette(16, 1, true);
  CreateDitheringControls(true, true);
  // The block limits shape the error of colour cells; black/white has none.
  ModeCombo->AddRelated(0, LimitInsideBlockCheckBox, true);
  ModeCombo->AddRelated(0, LimitAtBoundaryCheckBox, true);
}

void TCvPC8000EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // There is no dimension group: the constructor makes none, and the options fix the size at 256 x
  // 192.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformPC8000

void RegisterPC8000DestEngineUIs() {
  using namespace CvSavePlatformPC8000;
  // Ties the PC8000 engine class to this panel's factory.
  RegisterDestEngineUI(CvEngineClass<TCvPC8000Engine>(), &CvMakeEngineUI<TCvPC8000EngineUI>);
}
