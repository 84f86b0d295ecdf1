/*
 * Builds the option panels of the two gigascreen writers and files them by engine class. The
 * colour panel's constructor creates its control groups, and ArrangeControls places the same
 * groups from the top down, each Arrange call moving ATop below what it placed. A group added in
 * one list therefore needs its partner in the other. The calculation list is made here by hand,
 * and its change goes through the same PaletteControlChange as the other palette controls. The B/W
 * panel has only position and dithering.
 */
#include "platforms/zx/CvSavePlatformZXGigascreenUI.h"

#include "platforms/zx/CvSavePlatformZXGigascreen.h"
#include "shell/velShellForm.h"

// Every Create call here has a matching Arrange call in ArrangeControls, and the two lists run in
// the same order.
TCvZxSpectrumGigascreenEngineUI::TCvZxSpectrumGigascreenEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateGigascreenPaletteControls();
  CreateColorUsageControls(false);
  CreateMaxFlickeringControls();
  CreateSafeModeControls();
  CreateDitheringControls(false, true);
}

void TCvZxSpectrumGigascreenEngineUI::CreateGigascreenPaletteControls() {
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // Only these three ZX palette types are offered, so the combo holds them before the type stored
  // in the options is selected.
  for (TCvPaletteType type : {TCvPaletteType::ptPulsar, TCvPaletteType::ptColoredLinear, TCvPaletteType::ptAlone})
    CustomPaletteCombo->AddPaletteType(type);
  // Selecting comes after the types are added, so the stored type is already among the combo's
  // items.
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(ModeBit(TCvPaletteMode::pmGray) | ModeBit(TCvPaletteMode::pmColor));
  // Every pair of colours the two screens can mix, 16 x 16.
  CreateDestPalette(16, 16, true);

  // The framework has no builder for this list; gigascreen panels make it.
  CalculationCombo = new TCvComboBox(this);
  CalculationCombo->addItem(QStringLiteral("Standard"));
  CalculationCombo->addItem(QStringLiteral("Linear"));
  CalculationCombo->setMaxVisibleItems(2);
  // Index 1 is "Linear" because of the order of the two addItem calls, so the combo shows the
  // options' LinearCalculation flag; reordering the items would invert it.
  CalculationCombo->setCurrentIndex(Options()->LinearCalculation() ? 1 : 0);
  // A change runs the same palette update as the other palette controls, inside Guarded.
  CalculationCombo->OnChange = [this] { Guarded([this] { PaletteControlChange(); }); };
  CalculationLabel = new TCvLabel(this);
  CalculationLabel->SetCaption(QStringLiteral("&Calculation:"));
  // The "&C" mnemonic in the caption moves focus to the combo.
  CalculationLabel->SetFocusControl(CalculationCombo);
  AddLabel(CalculationLabel);
}

// The shared palette rows come first, then the calculation row below them; ATop ends one unrelated
// gap below the combo.
void TCvZxSpectrumGigascreenEngineUI::ArrangeGigascreenPaletteControls(const TvelShellUI& AUI, int32_t& ATop) {
  ArrangePaletteControls(AUI, ATop);
  CalculationCombo->move(LabelColumn(), ATop);
  CalculationLabel->move(AUI.MarginX(), ATop);
  // Centres the label on the combo's row, since label and combo differ in height.
  TvelShellUI::CenterLabel(CalculationLabel, CalculationCombo);
  ATop += CalculationCombo->height() + AUI.UnrelatedGapY();
}

void TCvZxSpectrumGigascreenEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // The base class places its own controls first, so the groups below start from the ATop it
  // leaves.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeGigascreenPaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeMaxFlickeringControls(AUI, ATop);
  ArrangeSafeModeControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvZxSpectrumBWGigascreenEngineUI::TCvZxSpectrumBWGigascreenEngineUI(QWidget* AOwner,
                                                                     TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateDitheringControls(false, false);
}

void TCvZxSpectrumBWGigascreenEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// Each engine class is paired with a factory for its panel, so the B/W and colour writers get
// different panels.
void RegisterZXGigascreenDestEngineUIs() {
  using namespace CvSavePlatformZxSpectrumGigascreen;
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumBWGigascreenEngine>(),
                       &CvMakeEngineUI<TCvZxSpectrumBWGigascreenEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumGigascreenEngine>(),
                       &CvMakeEngineUI<TCvZxSpectrumGigascreenEngineUI>);
}
