#pragma once
// The option panels of the SAM Coupé writers and their registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformSAMCoupe {

// Position, palette mode, colour strip, fixed colours and dithering; the
// palette modes and the strip's width come from the screen mode.
class TCvSAMCoupeModeEngineUI : public TCvDestEngineUIEx {
public:
  TCvSAMCoupeModeEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, TModeSet AModes, int32_t AColors);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // The 128 colours, 16 a row.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
};

class TCvSAMCoupeMode3EngineUI : public TCvSAMCoupeModeEngineUI {
public:
  TCvSAMCoupeMode3EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

class TCvSAMCoupeMode4EngineUI : public TCvSAMCoupeModeEngineUI {
public:
  TCvSAMCoupeMode4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// The line-interrupt mode chooses its colours itself: no palette mode and no
// fixed colours, a strip of 8 rows for the colours of every line.
class TCvSAMCoupeMode4PCHGEngineUI : public TCvDestEngineUIEx {
public:
  TCvSAMCoupeMode4PCHGEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformSAMCoupe

// Files the panels under the SAM Coupé writers.
void RegisterSAMCoupeDestEngineUIs();
