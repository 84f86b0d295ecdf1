#pragma once
// The option panel of the ZX Spectrum standard screen, and the family's
// panel registration.
#include "app/controls/CvDestEngineUI.h"

// Position, the ZX palette with the modes black/white, gray and colour,
// colour usage (colour mode only) and dithering with the cell method.
class TCvZxSpectrumColorEngineUI : public TCvDestEngineUIEx {
public:
  TCvZxSpectrumColorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panels of the ZX family (ZX Spectrum, Timex, Scorpion GMX and
// ElementZX) under their writers.
void RegisterZXDestEngineUIs();
