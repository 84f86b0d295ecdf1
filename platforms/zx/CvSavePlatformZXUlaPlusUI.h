#pragma once
// The option panel of the ULAplus writers and its registration.
#include "app/controls/CvDestEngineUI.h"

// Position, the ULAplus palette (types "v1.0", "v1.1", "v1.1 (Gray)"; modes
// "Gray", "Color (17 colors)", "Color (64 colors, slow)" and "Custom" with
// its editor on the type's 256 colours; a 16 x 16 strip; 17 fixed colours)
// and dithering with the cell method but without block limits.
class TCvULAPlusEngineUI : public TCvDestEngineUIEx {
public:
  TCvULAPlusEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  bool CanEditPalette() const override { return true; }
  // The custom palette dialog on the 256 colours of the options' type.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;

private:
  void CreatePaletteControls();
};

// Files the panel under both ULAplus writers.
void RegisterULAPlusDestEngineUIs();
