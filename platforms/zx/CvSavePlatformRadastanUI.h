#pragma once
// The option panel of the Radastan screen, the same for the ElementZX and
// the ZX Spectrum Next writers.
#include "app/controls/CvDestEngineUI.h"

// Position, the modes black/white, gray, colour and custom with a 16-entry
// strip and fixed colours, dithering without block limits or cell method.
class TCvRadastanEngineUI : public TCvDestEngineUIEx {
public:
  TCvRadastanEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // The custom editor offers the 256 "v1.1" colours.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;

protected:
  void CreateRadastanPaletteControls();
};

class TCvElementZXRadastanEngineUI : public TCvRadastanEngineUI {
public:
  using TCvRadastanEngineUI::TCvRadastanEngineUI;
};

class TCvZxSpectumNextLoRes4EngineUI : public TCvRadastanEngineUI {
public:
  using TCvRadastanEngineUI::TCvRadastanEngineUI;
};

// Files the panel under the ElementZX Radastan writer.
void RegisterElementZXRadastanDestEngineUI();
