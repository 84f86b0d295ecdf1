#pragma once
// The option panels of the ZX Spectrum Next writers.
#include "app/controls/CvDestEngineUI.h"

// "256x192x8" and "320x256x8": position, palette kind (RGB332 or RGB333)
// and mode with a 256-entry strip and fixed colours, dithering.
class TCvZxSpectrumNextNxiEngineUI : public TCvDestEngineUIEx {
public:
  TCvZxSpectrumNextNxiEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // Only RGB333 chooses its colours, so only there the custom set is edited.
  bool CanEditPalette() const override;
  // The custom editor offers the 512 nine-bit colours, 32 a row.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;

protected:
  // The palette group with or without the palette-kind combo (a
  // constructor cannot reach a subclass's override, so the subclass says).
  TCvZxSpectrumNextNxiEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AWithKind);
};

// "640x256x4": 16 colours of RGB333 only, so no palette-kind combo.
class TCvZxSpectrumNext640x256x4EngineUI : public TCvZxSpectrumNextNxiEngineUI {
public:
  TCvZxSpectrumNext640x256x4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// "128x96x8": the fixed palette's codes in modes black/white, gray and colour.
class TCvZxSpectumNextLoRes8EngineUI : public TCvDestEngineUIEx {
public:
  TCvZxSpectumNextLoRes8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// Files the panels under the ZX Spectrum Next writers.
void RegisterZxSpectrumNextDestEngineUIs();
