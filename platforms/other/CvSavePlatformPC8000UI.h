#pragma once
// The option panel of the PC8000 writer and its registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformPC8000 {

// Position, palette type, palette mode, the 16 colours and dithering with
// block limits and cell method; the block limits only outside black/white.
class TCvPC8000EngineUI : public TCvDestEngineUIEx {
public:
  TCvPC8000EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformPC8000

// Files the panel under the PC8000 writer.
void RegisterPC8000DestEngineUIs();
