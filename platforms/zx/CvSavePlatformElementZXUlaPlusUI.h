#pragma once
// The option panels of the ElementZX ULA+ and Timex modes, and the Timex
// hi-res panel they share with the Timex writer's file.
#include "app/controls/CvDestEngineUI.h"

// Position, the palette ("Gray", "Color (17 colors)", "Color (64 colors,
// slow)", "Custom" with its editor on the ULAplus colours of the options'
// type; a 16 x 4 strip; 17 fixed colours) and dithering with the cell
// method but without block limits.
class TCvElementZXSCRUlaPlusEngineUI : public TCvDestEngineUIEx {
public:
  TCvElementZXSCRUlaPlusEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  bool CanEditPalette() const override { return true; }
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;

private:
  void CreateElementZXUlaPlusPaletteControls();
};

// Position, the modes gray and colour, the four colour usages (colour mode
// only) and dithering with block limits and the cell method.
class TCvElementZXTimerHiColorEngineUI : public TCvDestEngineUIEx {
public:
  TCvElementZXTimerHiColorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panels under the ElementZX ULA+ and Timex modes.
void RegisterElementZXUlaPlusDestEngineUIs();
