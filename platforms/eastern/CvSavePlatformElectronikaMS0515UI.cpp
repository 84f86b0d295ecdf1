/*
 * Builds the option panels of the two Elektronika MS 0515 writers and registers each as the
 * factory for its engine class. The cell mode's panel creates its groups and then ties the
 * colour-usage and block-limit controls to entries of the mode list, and ArrangeControls places
 * the groups in the same order it created them. The 640-pixel panel has only position and
 * dithering.
 */
#include "platforms/eastern/CvSavePlatformElectronikaMS0515UI.h"

#include "platforms/eastern/CvSavePlatformElectronikaMS0515.h"

namespace CvSavePlatformElectronikaMS0515 {

TCvMS0515EngineUI::TCvMS0515EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  using M = TCvPaletteMode;
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor));
  CreateColorUsageControls(true);
  CreateDitheringControls(true, true);
  // The usage picks colour halves, which only the colour mode (third) has.
  ModeCombo->AddRelated(2, ColorUsageLabel, false);
  ModeCombo->AddRelated(2, ColorUsageCombo, false);
  // The block limits shape the error of colour cells; black/white has none.
  ModeCombo->AddRelated(0, LimitInsideBlockCheckBox, true);
  ModeCombo->AddRelated(0, LimitAtBoundaryCheckBox, true);
}

void TCvMS0515EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // The base arrangement runs first, and each group after it is placed from the ATop the previous
  // call leaves.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvMS0515HiResolutionEngineUI::TCvMS0515HiResolutionEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateDitheringControls(false, false);
}

void TCvMS0515HiResolutionEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // Same pattern as the cell panel, with only the two groups this panel created.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformElectronikaMS0515

void RegisterElectronikaMS0515DestEngineUIs() {
  using namespace CvSavePlatformElectronikaMS0515;
  RegisterDestEngineUI(CvEngineClass<TCvMS0515Engine>(), &CvMakeEngineUI<TCvMS0515EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvMS0515HiResolutionEngine>(), &CvMakeEngineUI<TCvMS0515HiResolutionEngineUI>);
}
