#pragma once
// The option panels of the Specialist writers and their registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformSpecialist {

// Position ("0.92:1", "1:1"), the palette modes the writer offers with
// their colours, dithering with block limits and cell method.
class TCvSpecialistEngineUI : public TCvDestEngineUIEx {
public:
  TCvSpecialistEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

protected:
  // The palette modes offered ("Black/white", "5 colors", "8 colors" for
  // the base, "Gray" and "Сolor" for MX).
  TCvSpecialistEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, TModeSet APaletteModes);
};

class TCvSpecialistMXEngineUI : public TCvSpecialistEngineUI {
public:
  TCvSpecialistMXEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// Position ("23:75", "1:3"), "5 colors" and "8 colors", dithering.
class TCvSpecialistLinesEngineUI : public TCvDestEngineUIEx {
public:
  TCvSpecialistLinesEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformSpecialist

// Files the panels under the Specialist writers.
void RegisterSpecialistDestEngineUIs();
