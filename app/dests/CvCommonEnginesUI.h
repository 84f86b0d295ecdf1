#pragma once
// The option panels of the "Common" modes: "B/W", "Palette" and "Original
// palette". Attached to their writers by RegisterCommonDestEngineUIs.
#include "app/controls/CvDestEngineUI.h"

// Size, position and dithering.
class TCvCustomBWEngineUI : public TCvDestEngineUIEx {
public:
  TCvCustomBWEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Size, position, the palette and library choice, dithering.
class TCvCustomPaletteEngineUI : public TCvDestEngineUIEx {
public:
  TCvCustomPaletteEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Size, position, the source file's palette (read-only), dithering.
class TCvCustomOriginalPaletteEngineUI : public TCvDestEngineUIEx {
public:
  TCvCustomOriginalPaletteEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  void ArrangeOriginalPaletteControls(const TvelShellUI& AUI, int32_t& ATop);
};

// Files the three panels under their writers.
void RegisterCommonDestEngineUIs();
