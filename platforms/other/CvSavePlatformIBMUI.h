#pragma once
// The option panels of the IBM PC writers and their registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformIBM {

class TCvCGA160x100UI : public TCvDestEngineUIEx {
public:
  TCvCGA160x100UI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// "Auto" and the six four-colour palettes, and the background from the 16
// colours, each list with a picture per item.
class TCvCGA320x200UI : public TCvDestEngineUIEx {
public:
  TCvCGA320x200UI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // Both lists' pictures again at the window's line height.
  void UpdateMetrics(const TvelShellUI& AUI) override;

private:
  void FillPictures(int32_t AHeight);
};

class TCvCGAMonoUI : public TCvDestEngineUIEx {
public:
  TCvCGAMonoUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
};

// The EGA and VGA panels: palette mode, a 16-colour strip and the fixed colours.
class TCvEGAUI : public TCvDestEngineUIEx {
public:
  // The palette modes come from GetPaletteModes, which a constructor cannot
  // reach: the palette and dithering groups are made in AfterConstruction.
  TCvEGAUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, std::set<TCvPixelAspect> AAspects);
  void AfterConstruction() override;
  // The palette modes the mode list offers.
  virtual TModeSet GetPaletteModes() const;
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // The 64 EGA colours, whatever the mode.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;

protected:
  int32_t FStripRows = 1;
};

class TCvEGA320x200EngineUI : public TCvEGAUI {
public:
  TCvEGA320x200EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

class TCvEGA640x200UI : public TCvEGAUI {
public:
  TCvEGA640x200UI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

class TCvEGA640x350EngineUI : public TCvEGAUI {
public:
  TCvEGA640x350EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

// No "Custom": the VGA conversion takes any colour of the DAC.
class TCvVGA320x200EngineUI : public TCvEGAUI {
public:
  TCvVGA320x200EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  TModeSet GetPaletteModes() const override;
};

class TCvVGA640x480EngineUI : public TCvEGAUI {
public:
  TCvVGA640x480EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  TModeSet GetPaletteModes() const override;
};

}  // namespace CvSavePlatformIBM

// Files the panels under the IBM writers.
void RegisterIBMDestEngineUIs();
