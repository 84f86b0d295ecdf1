/*
 * Builds and registers the option panels of the eight Spectra writers. One shared constructor
 * creates the position, palette, colour-usage and dithering controls, and ArrangeControls lays
 * them out in that same order after the base panel's own controls. The 4-pixel panels differ only
 * in a flag that drops the single-byte 64 colours. UpdateControls turns colour usage off whenever
 * the chosen mode and kind make it meaningless.
 */
#include "platforms/zx/CvSavePlatformZXSpectraUI.h"

#include "platforms/zx/CvSavePlatformZXSpectra.h"

// The 8x4, 8x2 and 8x1 panels inherit this public form and so keep the single-byte 64 colours. The
// 4-pixel panels reach the protected form with false.
TCvZxSpectrumSpectra8x8EngineUI::TCvZxSpectrumSpectra8x8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvZxSpectrumSpectra8x8EngineUI(AOwner, AOptions, true) {}

TCvZxSpectrumSpectra8x8EngineUI::TCvZxSpectrumSpectra8x8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                                                 bool AWithSingleByte64)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  // The constructor cannot ask the virtual functions of a subclass: the
  // subclasses pass what theirs answer, and no panel shows the limits.
  CreatePositionControls({}, false);
  CreateSpectraPaletteControls(AWithSingleByte64, ModeBit(TCvPaletteMode::pmBlackWhite) |
                                                      ModeBit(TCvPaletteMode::pmGray) |
                                                      ModeBit(TCvPaletteMode::pmColor));
  CreateColorUsageControls(true);
  CreateDitheringControls(false, true);
}

void TCvZxSpectrumSpectra8x8EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// The usage label and combo are enabled only for colour mode together with kind ptColored15x1.
// Every other combination disables both, and a control that was never created is skipped.
void TCvZxSpectrumSpectra8x8EngineUI::UpdateControls() {
  // The other kinds are converted with colour usage 0 whatever it says.
  const bool used =
      Options()->PaletteMode() == TCvPaletteMode::pmColor && Options()->PaletteType() == TCvPaletteType::ptColored15x1;
  if (ColorUsageLabel) ColorUsageLabel->setEnabled(used);
  if (ColorUsageCombo) ColorUsageCombo->setEnabled(used);
}

TCvZxSpectrumSpectra4x8EngineUI::TCvZxSpectrumSpectra4x8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvZxSpectrumSpectra8x8EngineUI(AOwner, AOptions, false) {}

// Pairs each Spectra engine class with its panel factory. The 4xN panels derive from
// TCvZxSpectrumSpectra4x8EngineUI, so their kind list never offers the single-byte 64 colours.
void RegisterZxSpectrumSpectraDestEngineUIs() {
  using namespace CvSavePlatformZXSpectra;
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumSpectra8x1Engine>(),
                       &CvMakeEngineUI<TCvZxSpectrumSpectra8x1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumSpectra8x2Engine>(),
                       &CvMakeEngineUI<TCvZxSpectrumSpectra8x2EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumSpectra8x4Engine>(),
                       &CvMakeEngineUI<TCvZxSpectrumSpectra8x4EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumSpectra8x8Engine>(),
                       &CvMakeEngineUI<TCvZxSpectrumSpectra8x8EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumSpectra4x1Engine>(),
                       &CvMakeEngineUI<TCvZxSpectrumSpectra4x1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumSpectra4x2Engine>(),
                       &CvMakeEngineUI<TCvZxSpectrumSpectra4x2EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumSpectra4x4Engine>(),
                       &CvMakeEngineUI<TCvZxSpectrumSpectra4x4EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumSpectra4x8Engine>(),
                       &CvMakeEngineUI<TCvZxSpectrumSpectra4x8EngineUI>);
}
