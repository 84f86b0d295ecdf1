/*
 * Files the interlaced v1 writer's panel, built by MakeInterlacedPanel as the standard ZX colour
 * panel.
 */
#include "platforms/zx/CvSavePlatformZXInterlacedUI.h"

#include "platforms/zx/CvSavePlatformZXInterlaced.h"

namespace {

TCvDestEngineUI* MakeInterlacedPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxSpectrumInterlacedEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterZXInterlacedDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformZxSpectrum::TCvZxSpectrumInterlacedEngine>(), &MakeInterlacedPanel);
}
