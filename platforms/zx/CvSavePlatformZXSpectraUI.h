#pragma once
// The option panels of the "ZX Spectrum Spectra" writers: position, the
// four colour kinds (the single-byte 64 colours only with 8-pixel cells),
// the modes black/white, gray and colour, colour usage (kind
// "15 colors (single byte)" in colour mode only) and dithering with the
// cell method. The error limits are never shown.
#include "app/controls/CvDestEngineUI.h"

class TCvZxSpectrumSpectra8x8EngineUI : public TCvDestEngineUIEx {
public:
  TCvZxSpectrumSpectra8x8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // Colour usage only where it means something.
  void UpdateControls() override;
  virtual bool WithSingleByte64() const { return true; }
  virtual bool WithBlockLimits() const { return false; }

protected:
  TCvZxSpectrumSpectra8x8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AWithSingleByte64);
};

class TCvZxSpectrumSpectra8x4EngineUI : public TCvZxSpectrumSpectra8x8EngineUI {
public:
  using TCvZxSpectrumSpectra8x8EngineUI::TCvZxSpectrumSpectra8x8EngineUI;
  bool WithBlockLimits() const override { return false; }
};

class TCvZxSpectrumSpectra8x2EngineUI : public TCvZxSpectrumSpectra8x8EngineUI {
public:
  using TCvZxSpectrumSpectra8x8EngineUI::TCvZxSpectrumSpectra8x8EngineUI;
  bool WithBlockLimits() const override { return false; }
};

class TCvZxSpectrumSpectra8x1EngineUI : public TCvZxSpectrumSpectra8x8EngineUI {
public:
  using TCvZxSpectrumSpectra8x8EngineUI::TCvZxSpectrumSpectra8x8EngineUI;
  bool WithBlockLimits() const override { return false; }
};

// The 4-pixel cells cannot show the single-byte 64 colours.
class TCvZxSpectrumSpectra4x8EngineUI : public TCvZxSpectrumSpectra8x8EngineUI {
public:
  TCvZxSpectrumSpectra4x8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  bool WithSingleByte64() const override { return false; }
  bool WithBlockLimits() const override { return false; }
};

class TCvZxSpectrumSpectra4x4EngineUI : public TCvZxSpectrumSpectra4x8EngineUI {
public:
  using TCvZxSpectrumSpectra4x8EngineUI::TCvZxSpectrumSpectra4x8EngineUI;
  bool WithBlockLimits() const override { return false; }
};

class TCvZxSpectrumSpectra4x2EngineUI : public TCvZxSpectrumSpectra4x8EngineUI {
public:
  using TCvZxSpectrumSpectra4x8EngineUI::TCvZxSpectrumSpectra4x8EngineUI;
  bool WithBlockLimits() const override { return false; }
};

class TCvZxSpectrumSpectra4x1EngineUI : public TCvZxSpectrumSpectra4x8EngineUI {
public:
  using TCvZxSpectrumSpectra4x8EngineUI::TCvZxSpectrumSpectra4x8EngineUI;
  bool WithBlockLimits() const override { return false; }
};

// Files the panels under the Spectra writers.
void RegisterZxSpectrumSpectraDestEngineUIs();
