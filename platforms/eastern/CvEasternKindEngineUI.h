#pragma once
// What the option panels of the Corvette and DVK KCGD writers share: size,
// position, a palette group that opens on the list of the machine's two
// colour kinds, and dithering, arranged in that order.
#include "app/controls/CvDestEngineUI.h"

class TCvEasternKindEngineUI : public TCvDestEngineUIEx {
public:
  // Makes the size, position, palette separator and kind list (AKind1 and
  // AKind2, the options' kind selected); the writer's panel adds its modes,
  // palette strips and dithering after them.
  TCvEasternKindEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, TCvPaletteType AKind1,
                         TCvPaletteType AKind2);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};
