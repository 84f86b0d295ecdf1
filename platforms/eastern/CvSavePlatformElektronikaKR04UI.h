#pragma once
// The option panels of the Elektronika KR-04 writers and their registration.
#include <set>

#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformElektronikaKR04 {

// What sets the KR-04 panels apart: the pixel aspects offered, the palette
// modes (none: no palette group), the rows of the result strip, whether
// fixed colours can be chosen (the EGA modes) and whether two frames make
// the picture.
struct TCvElektronikaKR04PanelForm {
  std::set<TCvPixelAspect> Aspects;
  TCvDestEngineUIEx::TModeSet Modes;
  int32_t PaletteRows;
  bool FixedColors;
  bool TwoFrames;
};

class TCvElektronikaKR04EngineUI : public TCvDestEngineUIEx {
public:
  TCvElektronikaKR04EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, const TCvElektronikaKR04PanelForm& AForm);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // "Custom" picks from the 64 EGA colours, 8 a row.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
};

class TCvElektronikaKR04BWEngineUI : public TCvElektronikaKR04EngineUI {
public:
  TCvElektronikaKR04BWEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvElektronikaKR04BRGBEngineUI : public TCvElektronikaKR04EngineUI {
public:
  TCvElektronikaKR04BRGBEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvElektronikaKR04BRGBGigaEngineUI : public TCvElektronikaKR04EngineUI {
public:
  TCvElektronikaKR04BRGBGigaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvElektronikaKR04EGAEngineUI : public TCvElektronikaKR04EngineUI {
public:
  TCvElektronikaKR04EGAEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvElektronikaKR04EGAGigaEngineUI : public TCvElektronikaKR04EngineUI {
public:
  TCvElektronikaKR04EGAGigaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

}  // namespace CvSavePlatformElektronikaKR04

// Files the panels under the KR-04 writers.
void RegisterElektronikaKR04DestEngineUIs();
