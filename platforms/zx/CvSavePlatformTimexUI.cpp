#include "platforms/zx/CvSavePlatformTimexUI.h"

#include "platforms/zx/CvSavePlatformTimex.h"
#include "platforms/zx/CvSavePlatformZXMulticolorUI.h"

TCvTimexMonoEngineUI::TCvTimexMonoEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateDitheringControls(false, false);
}

void TCvTimexMonoEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

template <class T>
TCvDestEngineUI* MakePanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<T>(AOwner, AOptions);
}

}  // namespace

void RegisterTimexDestEngineUIs() {
  using namespace CvSavePlatformTimex;
  RegisterDestEngineUI(CvEngineClass<TCvTimexExtendedEngine>(), &MakePanel<TCvZxSpectrumMultiColorEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTimexExtendedInterlacedEngine>(),
                       &MakePanel<TCvZxSpectrumMultiColorEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTimexMonoEngine>(), &MakePanel<TCvTimexMonoEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTimexMono2Engine>(), &MakePanel<TCvTimexMono2EngineUI>);
}
