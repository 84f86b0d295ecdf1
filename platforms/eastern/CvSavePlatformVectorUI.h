#pragma once
// The option panels of the Vector-06C writers and their registration.
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvPaletteComboBoxes.h"

namespace CvSavePlatformVector {

// With the border colour in slot 0 (usage 1) a fixed palette must start
// with black.
class TCvVectorEngineUIExFixedPaletteComboBox : public TCvFixedPaletteComboBox {
public:
  using TCvFixedPaletteComboBox::TCvFixedPaletteComboBox;
  bool AcceptPalette(const TCvPalette256* APalette) const override;
};

// Size, position, palette kind, usage, mode, colour count, fixed colours
// and dithering.
class TCvVectorEngineUI : public TCvDestEngineUIEx {
public:
  TCvVectorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // The 256 colours of the options' kind.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
};

// The per-line modes pick their colours themselves: position, palette kind,
// usage, the colours found and dithering.
class TCvVectorPCHGEngineUI : public TCvDestEngineUIEx {
public:
  TCvVectorPCHGEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

}  // namespace CvSavePlatformVector

// Files the panels under the Vector-06C writers.
void RegisterVectorDestEngineUIs();
