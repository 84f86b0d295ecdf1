#pragma once
// The option panel of the ElementZX HRXC KLayer screen.
#include "platforms/zx/CvSavePlatformElementZXHRXCUI.h"

// The HRXC panel whose strip shows all 64 working colours: inks, papers,
// third colours and the papers again.
class TCvElementZXHRXCLayerEngineUI : public TCvElementZXHRXCEngineUI {
public:
  TCvElementZXHRXCLayerEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// Files the panel under the HRXC KLayer writer.
void RegisterElementZXHRXCLayerDestEngineUIs();
