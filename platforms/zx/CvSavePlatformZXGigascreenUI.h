#pragma once
// The option panels of the two gigascreen writers. The colour panel also
// serves the MultiArtist modes with shorter cells.
#include "app/controls/CvDestEngineUI.h"

// Position, the ZX palette type with the gray and colour modes over the
// 256 pair colours, the calculation, colour usage, max flickering, safe
// mode and dithering with the cell method.
class TCvZxSpectrumGigascreenEngineUI : public TCvDestEngineUIEx {
public:
  TCvZxSpectrumGigascreenEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

  // The palette rows with the calculation list below them.
  void CreateGigascreenPaletteControls();
  void ArrangeGigascreenPaletteControls(const TvelShellUI& AUI, int32_t& ATop);
};

// Position and dithering: black, gray and white need no palette choice.
class TCvZxSpectrumBWGigascreenEngineUI : public TCvDestEngineUIEx {
public:
  TCvZxSpectrumBWGigascreenEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panels under "256x192x4@2 Gigascreen" and "256x192x1@2 B/W Gigascreen".
void RegisterZXGigascreenDestEngineUIs();
