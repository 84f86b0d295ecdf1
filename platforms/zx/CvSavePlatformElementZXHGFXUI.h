#pragma once
// The option panel of the ElementZX planar HGFX modes.
#include "app/controls/CvDestEngineUI.h"

// Position, the palette modes with the plane count (1..8 planes and a
// 256-entry strip, or 1..4 and 16 entries for the 512 x 384 mode), the
// fixed palette, and dithering without block limits or cell method.
class TCvElementZXHGFX256x192EngineUI : public TCvDestEngineUIEx {
public:
  TCvElementZXHGFX256x192EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panel under the three planar HGFX writers.
void RegisterElementZXHGFXDestEngineUIs();
