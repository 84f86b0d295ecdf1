/*
 * Builds the option panels of the three "Common" modes from the control groups of
 * TCvDestEngineUIEx. Each constructor creates its groups, and ArrangeControls places them top-down
 * in the same order, moving ATop past each one. RegisterCommonDestEngineUIs links each engine
 * class to a factory for its panel.
 */
#include "app/dests/CvCommonEnginesUI.h"

#include "app/dests/CvCommonEngines.h"
#include "shell/velShellForm.h"

TCvCustomBWEngineUI::TCvCustomBWEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(false);
  CreatePositionControls({}, false);
  CreateDitheringControls(false, false);
}

// The base controls go first; then each group is placed below the last, and ATop ends below the
// last group.
void TCvCustomBWEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvCustomPaletteEngineUI::TCvCustomPaletteEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(false);
  CreatePositionControls({}, false);
  // The library controls are placed by ArrangePaletteControls.
  CreatePaletteLibraryControls();
  CreateDitheringControls(false, false);
}

void TCvCustomPaletteEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvCustomOriginalPaletteEngineUI::TCvCustomOriginalPaletteEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(false);
  CreatePositionControls({}, false);
  CreateOriginalPaletteControls();
  CreateDitheringControls(false, false);
}

void TCvCustomOriginalPaletteEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeOriginalPaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// Without a separator the group is skipped and ATop stays put, so the dithering controls move up
// into its place.
void TCvCustomOriginalPaletteEngineUI::ArrangeOriginalPaletteControls(const TvelShellUI& AUI, int32_t& ATop) {
  if (!PaletteSeparator) return;
  // The separator spans the panel between the margins, clamped at zero. For example, a width of
  // 100 and a margin of 8 give 84, while a width of 10 gives 0.
  PaletteSeparator->setGeometry(AUI.MarginX(), ATop, std::max(width() - 2 * AUI.MarginX(), 0),
                                PaletteSeparator->height());
  ATop += PaletteSeparator->height() + AUI.UnrelatedGapY();
  OriginalColorsCheckBox->move(AUI.MarginX(), ATop);
  ATop += OriginalColorsCheckBox->height() + AUI.UnrelatedGapY();
  // The label and the strip share one row, so the row's height is taken from the strip alone.
  PaletteLabel->move(AUI.MarginX(), ATop);
  PaletteStrip->move(LabelColumn(), ATop);
  ATop += PaletteStrip->height() + AUI.UnrelatedGapY();
}

// Each engine class gets its own panel factory; the engines themselves are registered by
// RegisterCommonEngines.
void RegisterCommonDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<TCvCustomBWEngine>(), &CvMakeEngineUI<TCvCustomBWEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvCustomPaletteEngine>(), &CvMakeEngineUI<TCvCustomPaletteEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvCustomOriginalPaletteEngine>(),
                       &CvMakeEngineUI<TCvCustomOriginalPaletteEngineUI>);
}
