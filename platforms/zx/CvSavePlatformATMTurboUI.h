#pragma once
// The option panels of the ATM Turbo writers, and their registration.
#include "app/controls/CvDestEngineUI.h"

// The palette group both panels share: the modes black/white, gray, colour
// and custom, a 16-colour strip and the fixed palette. Editing a palette
// offers the machine's 64 colours.
class TCvATMEngineBaseUI : public TCvDestEngineUIEx {
public:
  TCvATMEngineBaseUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;

protected:
  void CreatePaletteGroup();
};

// "320x200x4": size, position (also "5:6"), palette, dithering without
// block limits or cell method.
class TCvATMEngineUI : public TCvATMEngineBaseUI {
public:
  TCvATMEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// "640x200x4": size, position (also "5:12" and "1:2"), palette, dithering
// with the block limits (off in black/white) and the cell method.
class TCvATMMiltiColorEngineUI : public TCvATMEngineBaseUI {
public:
  TCvATMMiltiColorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// Files the panels under the two writers.
void RegisterATMTurboDestEngineUIs();
