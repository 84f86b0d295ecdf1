#pragma once
// The option panel of the multicolour writers (8 x 1, 8 x 2 and the 8 x 1
// interlaced one), which the Timex colour modes share.
#include "app/controls/CvDestEngineUI.h"

// Position, the ZX palette with the gray and colour modes (a cell of one
// line has no room for black and white dithering), colour usage (colour mode
// only) and dithering with both block limits and the cell method.
class TCvZxSpectrumMultiColorEngineUI : public TCvDestEngineUIEx {
public:
  TCvZxSpectrumMultiColorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panel under the three multicolour writers.
void RegisterZXMulticolorDestEngineUIs();
