#pragma once
// The option panels of the TI-99/4A writers and their registration.
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvPaletteComboBoxes.h"

namespace CvSavePlatformTI99 {

// Position, the TI palette types with modes "Black/white", "Gray",
// "Сolor" and the gray option, dithering with block limits and cell method.
class TCvTi9918AEngineUI : public TCvDestEngineUIEx {
public:
  TCvTi9918AEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

protected:
  // AWithCells: block limits and cell method in the dithering group.
  TCvTi9918AEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AWithCells);
};

// The same palette group over modes without cells (64 x 192, 64 x 48).
class TCvTi9918A64EngineUI : public TCvTi9918AEngineUI {
public:
  TCvTi9918A64EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// Two frames: "Gray" and "Сolor" only, a 15 x 15 strip of the mixes and
// the max flickering.
class TCvTi9918A6448GigaEngineUI : public TCvDestEngineUIEx {
public:
  TCvTi9918A6448GigaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Under usage "Border + 15 colors" entry 0 of the F18A palette is black:
// only fixed palettes that begin with black are offered.
class TCvTiEngineUIExFixedPaletteComboBox : public TCvFixedPaletteComboBox {
public:
  using TCvFixedPaletteComboBox::TCvFixedPaletteComboBox;
  bool AcceptPalette(const TCvPalette256* APalette) const override;
};

// "F18A 256x192x4": position, the three usages, "Gray" and "Сolor", the
// result's 16 colours, a fixed palette, dithering with block limits (not
// under "Gray") and cell method.
class TCvTiF18AEngineUI : public TCvDestEngineUIEx {
public:
  TCvTiF18AEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// "F18A 256x192x4 Scanline": position, the three usages, dithering with
// block limits.
class TCvTiF18AScanlineEngineUI : public TCvDestEngineUIEx {
public:
  TCvTiF18AScanlineEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// The Graphics 6 modes: "Black/white", "Gray", "Сolor" and "Custom" (the
// 512 colours edited 32 to a row), the result's colours and a fixed palette.
class TCvTiV9938G6_512x212EngineUI : public TCvDestEngineUIEx {
public:
  TCvTiV9938G6_512x212EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
};

// The Graphics 7 modes: "Black/white", "Gray", "Сolor" of the fixed 256.
class TCvTiV9938G7_256x212EngineUI : public TCvDestEngineUIEx {
public:
  TCvTiV9938G7_256x212EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformTI99

// Files the panels under the TI-99/4A writers.
void RegisterTI99DestEngineUIs();
