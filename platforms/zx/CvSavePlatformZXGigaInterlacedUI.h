#pragma once
// The option panels of "256x384x4@2 Interlaced v2" and "Interlaced v3".
#include "app/controls/CvDestEngineUI.h"

// v2: position, the ZX palette type with the gray and colour modes over the
// 16 colours, colour usage without forced brightness, the frame-order style
// and dithering with the cell method.
class TCvZxSpectrumGigaInterlacedV1EngineUI : public TCvDestEngineUIEx {
public:
  TCvZxSpectrumGigaInterlacedV1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

  // The palette type, the mode and the 16-colour strip.
  void CreateInterlacedPaletteControls();
};

// v3: position, the ZX palette type over the 16 colours (no mode: the
// exhaustive pair search works in colour), colour usage without forced
// brightness (the search has no such pairs) and plain dithering.
class TCvZxSpectrumGigaInterlacedV2EngineUI : public TCvDestEngineUIEx {
public:
  TCvZxSpectrumGigaInterlacedV2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

  // The palette type and the 16-colour strip.
  void CreateInterlacedPaletteControls();
};

// Files the two panels under their writers.
void RegisterZXGigaInterlacedDestEngineUIs();
