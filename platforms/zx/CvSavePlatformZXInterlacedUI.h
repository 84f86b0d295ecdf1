#pragma once
// The option panel of "256x384x4@2 Interlaced v1".
#include "platforms/zx/CvSavePlatformZXUI.h"

// The standard screen's panel: both screens share their attributes, so the
// choices are those of one 6912-byte screen (colour usage in colour mode only).
class TCvZxSpectrumInterlacedEngineUI : public TCvZxSpectrumColorEngineUI {
public:
  using TCvZxSpectrumColorEngineUI::TCvZxSpectrumColorEngineUI;
};

// Files the panel under the v1 interlaced writer.
void RegisterZXInterlacedDestEngineUIs();
