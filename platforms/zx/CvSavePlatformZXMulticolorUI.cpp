/*
 * Builds the option panel of the multicolour writers and files it under all three of them. The
 * constructor creates the control groups and ArrangeControls places them in the same order.
 */
#include "platforms/zx/CvSavePlatformZXMulticolorUI.h"

#include "platforms/zx/CvSavePlatformZXMulticolor.h"

TCvZxSpectrumMultiColorEngineUI::TCvZxSpectrumMultiColorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  // The bit mask limits the mode combo to the gray and colour modes.
  CreateZxSpectrumPaletteControls(ModeBit(TCvPaletteMode::pmGray) | ModeBit(TCvPaletteMode::pmColor));
  CreateColorUsageControls(true);
  CreateDitheringControls(true, true);
  // Colour usage means something only in the colour mode (the second entry here).
  ModeCombo->AddRelated(1, ColorUsageLabel, false);
  ModeCombo->AddRelated(1, ColorUsageCombo, false);
}

void TCvZxSpectrumMultiColorEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // The base class places its own controls first; the groups follow in the order they were
  // created.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

TCvDestEngineUI* MakeMultiColorPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxSpectrumMultiColorEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterZXMulticolorDestEngineUIs() {
  using namespace CvSavePlatformZxSpectrum;
  // One factory serves all three engines, whose options all derive from the 8 x 1 options.
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumMultiColor1Engine>(), &MakeMultiColorPanel);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumMultiColor2Engine>(), &MakeMultiColorPanel);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumMultiColor1InterlacedEngine>(), &MakeMultiColorPanel);
}
