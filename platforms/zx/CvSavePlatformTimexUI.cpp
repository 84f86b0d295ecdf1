/*
 * Gives each Timex writer its option panel. Both hi-colour modes reuse the ZX multicolour panel,
 * and the one-frame hi-res mode gets a panel with only position and dithering controls. The
 * two-frame mode uses TCvTimexMono2EngineUI.
 */
#include "platforms/zx/CvSavePlatformTimexUI.h"

#include "platforms/zx/CvSavePlatformTimex.h"
#include "platforms/zx/CvSavePlatformZXMulticolorUI.h"

TCvTimexMonoEngineUI::TCvTimexMonoEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateDitheringControls(false, false);
}

// Base controls first, then position and dithering in the order the constructor created them.
void TCvTimexMonoEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

void RegisterTimexDestEngineUIs() {
  using namespace CvSavePlatformTimex;
  RegisterDestEngineUI(CvEngineClass<TCvTimexExtendedEngine>(), &CvMakeEngineUI<TCvZxSpectrumMultiColorEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTimexExtendedInterlacedEngine>(),
                       &CvMakeEngineUI<TCvZxSpectrumMultiColorEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTimexMonoEngine>(), &CvMakeEngineUI<TCvTimexMonoEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTimexMono2Engine>(), &CvMakeEngineUI<TCvTimexMono2EngineUI>);
}
