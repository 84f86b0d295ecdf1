#pragma once
// The option panel of the Pico-8 writer and its registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformPico8 {

// Position without an aspect list, palette mode and dithering.
class TCvPico8EngineUI : public TCvDestEngineUIEx {
public:
  TCvPico8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformPico8

// Files the panel under the Pico-8 writer.
void RegisterPico8DestEngineUIs();
