#pragma once
// The option panel of the ElementZX HRXC screen.
#include "app/controls/CvDestEngineUI.h"

// Position, the modes gray and colour, the 32 chosen colours (ink row,
// paper row) and dithering with the cell method but without block limits.
class TCvElementZXHRXCEngineUI : public TCvDestEngineUIEx {
public:
  TCvElementZXHRXCEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

protected:
  // The same panel whose strip shows APaletteRows rows of 16 colours.
  TCvElementZXHRXCEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, int32_t APaletteRows);
};

// Files the panel under the HRXC writer.
void RegisterElementZXHRXCDestEngineUIs();
