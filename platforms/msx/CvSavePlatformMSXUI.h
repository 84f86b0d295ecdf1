#pragma once
// The option panels of the MSX writers.
#include "app/controls/CvDestEngineUI.h"

// Screen 3: position, the palette mode (black/white, gray, colour) and
// dithering; the colours are always the TMS9918's.
class TCvMSXScr3EngineUI : public TCvDestEngineUIEx {
public:
  TCvMSXScr3EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panels under the MSX writers.
void RegisterMSXDestEngineUIs();
