/*
 * Builds the UKNC option panel. The constructor creates the controls, and ArrangeControls lays
 * them out from the top down. The palette editor is offered only for the sixteen-colour kind and
 * always starts from all sixteen colours.
 */
#include "platforms/eastern/CvSavePlatformUKNCUI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvPlatformUKNC.h"
#include "platforms/eastern/CvSavePlatformUKNC.h"

namespace CvSavePlatformUKNC {

TCvUKNC640EngineUI::TCvUKNC640EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  using M = TCvPaletteMode;
  CreateDimensionControls(true);
  CreatePositionControls(GetPixelAspects(), false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // Offers the eight- and sixteen-colour kinds and shows the one the options already hold.
  CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColored8);
  CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptColored16);
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor) | ModeBit(M::pmCustom));
  CreateDestPalette(16, 1, true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
}

// Three aspects are offered; the options default, 2x3, is among them.
std::set<TCvPixelAspect> TCvUKNC640EngineUI::GetPixelAspects() const {
  return {TCvPixelAspect::pa3x5, TCvPixelAspect::pa2x3, TCvPixelAspect::pa1x1};
}

void TCvUKNC640EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // ATop is passed by reference to each call, so each group is placed after the one before it.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeMaxFlickeringControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

bool TCvUKNC640EngineUI::CanEditPalette() const {
  return Options()->PaletteType() == TCvPaletteType::ptColored16;
}

void TCvUKNC640EngineUI::EditPalette(TCvPalette256& APalette, int32_t) {
  if (!CanEditPalette()) return;
  // Any earlier choice in APalette is overwritten with all sixteen colours, and AColumns is
  // ignored in favour of 8 a row.
  CvPlatformUKNC::BuildUKNCPalette(APalette, true, TCvPaletteMode::pmColor);
  TCvDestEngineUIEx::EditPalette(APalette, 8);
}

}  // namespace CvSavePlatformUKNC

void RegisterUKNCDestEngineUIs() {
  using namespace CvSavePlatformUKNC;
  RegisterDestEngineUI(CvEngineClass<TCvUKNC640Engine>(), &CvMakeEngineUI<TCvUKNC640EngineUI>);
}
