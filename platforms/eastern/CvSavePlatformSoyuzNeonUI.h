#pragma once
// The option panels of the Soyuz-Neon writers and their registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformSoyuzNeon {

// What the modes' panels differ in: the palette section (modes offered,
// none for the black-and-white mode, and the shape of the colour strip).
struct TCvSoyuzNeonPanelForm {
  TCvDestEngineUIEx::TModeSet Modes;
  int32_t PaletteColumns;
  int32_t PaletteRows;
};

// Size, position, the mode's palette section and dithering.
class TCvSoyuzNeonEngineUI : public TCvDestEngineUIEx {
public:
  TCvSoyuzNeonEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, const TCvSoyuzNeonPanelForm& AForm);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

private:
  void CreatePaletteSection(const TCvSoyuzNeonPanelForm& AForm);
};

class TCvSoyuzNeon1EngineUI : public TCvSoyuzNeonEngineUI {
public:
  TCvSoyuzNeon1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvSoyuzNeon2EngineUI : public TCvSoyuzNeonEngineUI {
public:
  TCvSoyuzNeon2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvSoyuzNeon4EngineUI : public TCvSoyuzNeonEngineUI {
public:
  TCvSoyuzNeon4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvSoyuzNeon8EngineUI : public TCvSoyuzNeonEngineUI {
public:
  TCvSoyuzNeon8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

}  // namespace CvSavePlatformSoyuzNeon

// Files the panels under the Soyuz-Neon writers.
void RegisterSoyuzNeonDestEngineUIs();
