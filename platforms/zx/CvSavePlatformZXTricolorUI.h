#pragma once
// The option panel of "256x192x3 Tricolor".
#include "app/controls/CvDestEngineUI.h"

// Position and dithering: every pixel is one of the eight bright colours,
// so there is no palette, usage or cell choice.
class TCvZxSpectrumTricolorEngineUI : public TCvDestEngineUIEx {
public:
  TCvZxSpectrumTricolorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panel under the tricolour writer.
void RegisterZXTricolorDestEngineUIs();
