#pragma once
// The option panels of the Elektronika MS 0515 writers and their registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformElectronikaMS0515 {

// Position, the modes "Black/white", "Gray", "Сolor", the colour usage and
// dithering with block limits and cell method.
class TCvMS0515EngineUI : public TCvDestEngineUIEx {
public:
  TCvMS0515EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Position and dithering.
class TCvMS0515HiResolutionEngineUI : public TCvDestEngineUIEx {
public:
  TCvMS0515HiResolutionEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformElectronikaMS0515

// Files the panels under the Elektronika MS 0515 writers.
void RegisterElectronikaMS0515DestEngineUIs();
