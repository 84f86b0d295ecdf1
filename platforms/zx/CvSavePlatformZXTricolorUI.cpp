/*
 * Builds the tricolour panel with only position and dithering controls, which are arranged after
 * the base panel's own. A local factory files the panel under the tricolour engine class.
 */
#include "platforms/zx/CvSavePlatformZXTricolorUI.h"

#include "platforms/zx/CvSavePlatformZXTricolor.h"

TCvZxSpectrumTricolorEngineUI::TCvZxSpectrumTricolorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateDitheringControls(false, false);
}

void TCvZxSpectrumTricolorEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

TCvDestEngineUI* MakeTricolorPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxSpectrumTricolorEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterZXTricolorDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformZxSpectrum::TCvZxSpectrumTricolorEngine>(), &MakeTricolorPanel);
}
