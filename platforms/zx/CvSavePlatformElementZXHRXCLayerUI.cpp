/*
 * Builds the HRXC KLayer option panel as the HRXC panel with a four-row colour strip, and
 * registers a factory that creates it for the KLayer writer.
 */
#include "platforms/zx/CvSavePlatformElementZXHRXCLayerUI.h"

#include "platforms/zx/CvSavePlatformElementZXHRXCLayer.h"

TCvElementZXHRXCLayerEngineUI::TCvElementZXHRXCLayerEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvElementZXHRXCEngineUI(AOwner, AOptions, 4) {}

namespace {

TCvDestEngineUI* MakeHRXCLayerPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvElementZXHRXCLayerEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterElementZXHRXCLayerDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformElementZX::TCvElementZXHRXCLayerEngine>(), &MakeHRXCLayerPanel);
}
