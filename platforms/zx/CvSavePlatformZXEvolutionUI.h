#pragma once
// The option panels of the ZX Evolution writers and their registration.
#include "app/controls/CvDestEngineUI.h"

// Size with the "&Native dimension" button, position with the aspects "5:6"
// and "1:1", the palette (types 77 to 85; modes "Black/white", "Gray",
// "Сolor" and "Custom" with its editor; a strip of 16 columns; 16 fixed
// colours) and dithering without block limits or cell method.
class TCvZxEvolutionEngineUI : public TCvDestEngineUIEx {
public:
  TCvZxEvolutionEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void AfterConstruction() override;
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // Only the four-level EGA and Pentevo sets are picked from by hand.
  bool CanEditPalette() const override;
  // The custom palette dialog on the type's whole level set, 8 columns wide.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
  // Rows of the palette strip: 4 for 16 colours, 16 for 256.
  virtual int32_t GetPaletteRows() const = 0;
};

class TCvZxEvolution4EngineUI : public TCvZxEvolutionEngineUI {
public:
  using TCvZxEvolutionEngineUI::TCvZxEvolutionEngineUI;
  int32_t GetPaletteRows() const override { return 4; }
};

class TCvZxEvolution8EngineUI : public TCvZxEvolutionEngineUI {
public:
  using TCvZxEvolutionEngineUI::TCvZxEvolutionEngineUI;
  int32_t GetPaletteRows() const override { return 16; }
};

// Files the 4-bit panel under the four 16-colour modes and the 8-bit panel
// under the four 256-colour modes.
void RegisterZxEvolutionDestEngineUIs();
