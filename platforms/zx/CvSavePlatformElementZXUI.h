#pragma once
// The option panels of the ElementZX writers: the standard and HRC screens,
// their two-frame variants and their two-layer variants.
#include "app/controls/CvDestEngineUI.h"

// Position, the modes black/white, gray and colour, colour usage (colour
// mode only) and dithering with the cell method.
class TCvElementZXSCREngineUI : public TCvDestEngineUIEx {
public:
  TCvElementZXSCREngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Position, the modes gray and colour, colour usage without forced
// brightness, dithering with the cell method.
class TCvElementZXSCRGigaEngineUI : public TCvDestEngineUIEx {
public:
  TCvElementZXSCRGigaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Position, the modes gray and colour, dithering with the cell method.
class TCvElementZXSCRLayerEngineUI : public TCvDestEngineUIEx {
public:
  TCvElementZXSCRLayerEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panels under the ElementZX writers.
void RegisterElementZXDestEngineUIs();
