#pragma once
// The option panels of the Irisha writers and their registration.
#include <set>

#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformIrisha {

// Position with the mode's aspects, and dithering.
class TCvIrishaEngineUI : public TCvDestEngineUIEx {
public:
  TCvIrishaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, std::set<TCvPixelAspect> AAspects);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

class TCvIrisha320EngineUI : public TCvIrishaEngineUI {
public:
  TCvIrisha320EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

class TCvIrisha640EngineUI : public TCvIrishaEngineUI {
public:
  TCvIrisha640EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

}  // namespace CvSavePlatformIrisha

// Files the panels under the Irisha writers.
void RegisterIrishaDestEngineUIs();
