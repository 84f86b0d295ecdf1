/*
 * Builds the option panels of the two Irisha writers. A shared base creates position controls
 * limited to a given set of pixel aspects, then dithering controls, and lays them out below the
 * inherited controls in that order. The 320 and 640 panels differ only in the aspect set they
 * pass. The registration function pairs each Irisha engine class with the factory of its panel.
 */
#include "platforms/eastern/CvSavePlatformIrishaUI.h"

#include "platforms/eastern/CvSavePlatformIrisha.h"

namespace CvSavePlatformIrisha {

TCvIrishaEngineUI::TCvIrishaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                     std::set<TCvPixelAspect> AAspects)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  // The aspect set arrives by value and is moved on, so each subclass's brace list is consumed
  // here.
  CreatePositionControls(std::move(AAspects), false);
  CreateDitheringControls(false, false);
}

void TCvIrishaEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // ATop is passed by reference through each call, so the order of these calls sets the vertical
  // order of the groups.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvIrisha320EngineUI::TCvIrisha320EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvIrishaEngineUI(AOwner, AOptions, {TCvPixelAspect::pa5x6, TCvPixelAspect::pa1x1}) {}

TCvIrisha640EngineUI::TCvIrisha640EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvIrishaEngineUI(AOwner, AOptions, {TCvPixelAspect::pa5x12, TCvPixelAspect::pa1x2, TCvPixelAspect::pa1x1}) {}

}  // namespace CvSavePlatformIrisha

void RegisterIrishaDestEngineUIs() {
  using namespace CvSavePlatformIrisha;
  RegisterDestEngineUI(CvEngineClass<TCvIrisha320Engine>(), &CvMakeEngineUI<TCvIrisha320EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvIrisha640Engine>(), &CvMakeEngineUI<TCvIrisha640EngineUI>);
}
