#pragma once
// The option panel of the ElementZX hold-and-modify screens.
#include "app/controls/CvDestEngineUI.h"

// Position, the 64 base colours (16 x 4, no palette files dropped on them)
// and dithering without block limits or cell method. The colours are the
// conversion's own choice: there is no mode to pick.
class TCvElementZXHGFXHAM256x192EngineUI : public TCvDestEngineUIEx {
public:
  TCvElementZXHGFXHAM256x192EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panel under both hold-and-modify writers.
void RegisterElementZXHAMDestEngineUIs();
