#pragma once
// The option panel of the PP-01 writer and its registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformPP01 {

// Position, palette mode with the gray choice, dithering.
class TCvPP01EngineUI : public TCvDestEngineUIEx {
public:
  TCvPP01EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformPP01

// Files the panel under the PP-01 writer.
void RegisterPP01DestEngineUIs();
