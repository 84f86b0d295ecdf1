/*
 * Builds the panel shared by the Corvette and DVK KCGD writers in display order and lays out its
 * groups in that same order, each Arrange call getting the same running ATop.
 */
#include "platforms/eastern/CvEasternKindEngineUI.h"

#include "app/controls/CvPaletteComboBoxes.h"

TCvEasternKindEngineUI::TCvEasternKindEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                               TCvPaletteType AKind1, TCvPaletteType AKind2)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // Only these two kinds go into the list, so it offers exactly the machine's two colour kinds
  // before the options' current kind is selected in it.
  CustomPaletteCombo->AddPaletteType(AKind1);
  CustomPaletteCombo->AddPaletteType(AKind2);
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
}

void TCvEasternKindEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}
