/*
 * Files the gigascreen colour panel under each of the four MultiGigascreen engines. One factory
 * builds that panel over whatever options object the chosen engine passes in.
 */
#include "platforms/zx/CvSavePlatformZXMultiGigascreenUI.h"

#include "platforms/zx/CvSavePlatformZXMultiGigascreen.h"

namespace {

// Cell height and stream come from the engine class; the panel edits only the shared gigascreen
// options.
TCvDestEngineUI* MakeGigascreenPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxSpectrumGigascreenEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterZXMultiGigascreenDestEngineUIs() {
  using namespace CvSavePlatformZxSpectrum;
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumMultiGigascreen4Engine>(), &MakeGigascreenPanel);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumMultiGigascreen2Engine>(), &MakeGigascreenPanel);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumMultiGigascreen1V16Engine>(), &MakeGigascreenPanel);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumMultiGigascreen1V32Engine>(), &MakeGigascreenPanel);
}
