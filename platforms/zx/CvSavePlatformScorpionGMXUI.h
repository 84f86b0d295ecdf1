#pragma once
// The option panel of both Scorpion GMX modes.
#include "app/controls/CvDestEngineUI.h"

// Position, the ZX palette with the modes black/white, gray and colour,
// colour usage (colour mode only) and dithering with block limits (not in
// black and white) and the cell method.
class TCvScorpionGMXEngineUI : public TCvDestEngineUIEx {
public:
  TCvScorpionGMXEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panel under "640x200x4" and "160x200x4".
void RegisterScorpionGMXDestEngineUIs();
