/*
 * Builds the option panels for the two interlaced ZX Spectrum writers and files each panel under
 * its writer's engine class. Each constructor creates its control groups, and ArrangeControls lays
 * out the base class's controls first and then each group in turn, passing the same running ATop
 * through every call. The first panel offers gray and colour palette modes, style controls and a
 * different second dithering flag. The second panel has no mode row and no style controls.
 */
#include "platforms/zx/CvSavePlatformZXGigaInterlacedUI.h"

#include "platforms/zx/CvSavePlatformZXGigaInterlaced.h"

TCvZxSpectrumGigaInterlacedV1EngineUI::TCvZxSpectrumGigaInterlacedV1EngineUI(QWidget* AOwner,
                                                                             TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateInterlacedPaletteControls();
  CreateColorUsageControls(false);
  CreateStyleControls();
  // The second argument is true here and false in the second panel; the style controls created
  // just above are laid out by ArrangeStyleControls.
  CreateDitheringControls(false, true);
}

void TCvZxSpectrumGigaInterlacedV1EngineUI::CreateInterlacedPaletteControls() {
  // The mode row offers exactly two modes, gray and colour, built as the OR of their mode bits.
  CreateZxSpectrumPaletteControls(ModeBit(TCvPaletteMode::pmGray) | ModeBit(TCvPaletteMode::pmColor));
}

// ATop is a reference that each Arrange call moves down past its group, so the call order here is
// the top-to-bottom order on the panel.
void TCvZxSpectrumGigaInterlacedV1EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeStyleControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvZxSpectrumGigaInterlacedV2EngineUI::TCvZxSpectrumGigaInterlacedV2EngineUI(QWidget* AOwner,
                                                                             TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateInterlacedPaletteControls();
  CreateColorUsageControls(false);
  CreateDitheringControls(false, false);
}

void TCvZxSpectrumGigaInterlacedV2EngineUI::CreateInterlacedPaletteControls() {
  // No mode set: the builder leaves the mode row out.
  CreateZxSpectrumPaletteControls(0);
}

void TCvZxSpectrumGigaInterlacedV2EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// Each engine class maps to a factory that builds its panel on demand.
void RegisterZXGigaInterlacedDestEngineUIs() {
  using namespace CvSavePlatformZxSpectrum;
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumGigaInterlacedV1Engine>(),
                       &CvMakeEngineUI<TCvZxSpectrumGigaInterlacedV1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumGigaInterlacedV2Engine>(),
                       &CvMakeEngineUI<TCvZxSpectrumGigaInterlacedV2EngineUI>);
}
