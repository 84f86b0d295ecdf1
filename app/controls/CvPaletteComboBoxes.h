#pragma once
// The combo boxes of the palette section. What the palette strip needs of
// them: a palette chooser whose selection can be read and set as a palette.
#include "app/controls/CvOptionControls.h"

class TCvPalette256;

class TCvBasePaletteComboBox : public TCvComboBox {
public:
  using TCvComboBox::TCvComboBox;
  // The palette of the selected item, or null.
  virtual TCvPalette256* GetPalette() const = 0;
  // Selects APalette's item and runs the change handling.
  virtual void SetPalette(TCvPalette256* APalette) = 0;
};
