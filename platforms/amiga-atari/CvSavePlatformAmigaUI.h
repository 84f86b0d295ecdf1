#pragma once
// The option panels of the Amiga writers: one per resolution family, each
// with size, position, the palette mode, the plane group, a fixed palette
// the mode can show, dithering and the comment of the ANNO chunk.
#include "app/controls/CvDestEngineUI.h"

// A fixed palette for a picture whose colour 0 is the border: with the usage
// "Border + N colors" only palettes whose entry 0 is exactly the fill colour.
class TCvAmigaEngineUIExFixedPaletteComboBox : public TCvFixedPaletteComboBox {
public:
  using TCvFixedPaletteComboBox::TCvFixedPaletteComboBox;
  bool AcceptPalette(const TCvPalette256* APalette) const override;
};

// OCS and ECS low resolution: usages 0 to 2, 1 to 6 planes with EHB and
// HAM6, a 16 x 4 palette strip.
class TCvAmigaOCSLowResEngineUI : public TCvDestEngineUIEx {
public:
  TCvAmigaOCSLowResEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // The plane group of the resolution.
  virtual void CreatePlaneControls();

protected:
  // For panels that differ only in their plane group: their own
  // constructor calls CreateControls, so that their CreatePlaneControls runs.
  struct TDeferBuilding {};
  TCvAmigaOCSLowResEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, TDeferBuilding);
  void CreateControls();
};

// OCS and ECS high resolution: usages 0 to 2, 1 to 4 planes, a 16 x 1 strip.
class TCvAmigaOCSHiResEngineUI : public TCvAmigaOCSLowResEngineUI {
public:
  TCvAmigaOCSHiResEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void CreatePlaneControls() override;
};

// ECS super-high resolution: also the mode "Custom", whose "Edit..." opens
// the 64 colours the mode can show; usages 0 to 2, 1 or 2 planes, a 4 x 1 strip.
class TCvAmigaECSHiResEngineUI : public TCvDestEngineUIEx {
public:
  TCvAmigaECSHiResEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // Shows the options' full palette whatever APalette holds.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
};

// AGA: no usage list, 1 to 8 planes with HAM8, a 16 x 16 strip.
class TCvAmigaAGAResEngineUI : public TCvDestEngineUIEx {
public:
  TCvAmigaAGAResEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  virtual void CreatePlaneControls();
};

// Files the panels under the 32 Amiga writers.
void RegisterAmigaDestEngineUIs();
