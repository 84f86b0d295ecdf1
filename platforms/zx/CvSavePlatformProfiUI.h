#pragma once
// The option panel of the Profi writer and its registration.
#include "app/controls/CvDestEngineUI.h"

// Dimension (with "&Native dimension"), position, the palette (kinds "15
// colors" and "16 from 256 colors"; modes "Black/white", "Gray", "Сolor" and
// "Custom" with its editor on the 256 Profi colours; a 16 x 1 strip; 16
// fixed colours) and dithering with the block limits and the cell method.
class TCvProfiColorEngineUI : public TCvDestEngineUIEx {
public:
  TCvProfiColorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // Only "16 from 256 colors" has colours to choose.
  bool CanEditPalette() const override;
  // The custom palette dialog on the 256 Profi colours.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;

private:
  void CreatePaletteControls();
};

// Files the panel under the Profi writer.
void RegisterProfiDestEngineUIs();
