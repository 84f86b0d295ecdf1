#pragma once
// The option panels of the Amstrad CPC writers and their registration.
#include <set>

#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformAmstradCPC {

// What sets the CPC panels apart: the pixel aspects offered, the palette
// modes (none: no palette group), whether the 4096 CPC Plus colours are a
// kind, whether the file has the AMSDOS header choice, the rows of the
// result strip (the two-frame modes show a row of pen pairs per pen), and
// whether two frames make the picture.
struct TCvAmstradCPCPanelForm {
  std::set<TCvPixelAspect> Aspects;
  TCvDestEngineUIEx::TModeSet Modes;
  bool PlusColors;
  bool HeaderChoice;
  int32_t PaletteRows = 2;
  bool TwoFrames = false;
};

// Position, the palette group (kind, mode, pens, fixed colours), the
// flicker limit of the two-frame modes, dithering and, for the FutureOS
// picture, the header choice.
class TCvAmstradCPCEngineUI : public TCvDestEngineUIEx {
public:
  TCvAmstradCPCEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, const TCvAmstradCPCPanelForm& AForm);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // The CPC Plus colours are too many to pick by hand.
  bool CanEditPalette() const override;
  // The 27 inks of the options' kind, 9 a row.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;

private:
  void CreatePaletteControls(const TCvAmstradCPCPanelForm& AForm);
};

class TCvAmstradCPCMode0EngineUI : public TCvAmstradCPCEngineUI {
public:
  TCvAmstradCPCMode0EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAmstradCPCMode0ExEngineUI : public TCvAmstradCPCEngineUI {
public:
  TCvAmstradCPCMode0ExEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAmstradCPCMode1EngineUI : public TCvAmstradCPCEngineUI {
public:
  TCvAmstradCPCMode1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAmstradCPCMode1ExEngineUI : public TCvAmstradCPCEngineUI {
public:
  TCvAmstradCPCMode1ExEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAmstradCPCMode2EngineUI : public TCvAmstradCPCEngineUI {
public:
  TCvAmstradCPCMode2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAmstradCPCMode2ExEngineUI : public TCvAmstradCPCEngineUI {
public:
  TCvAmstradCPCMode2ExEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAmstradCPCMode2HGBEngineUI : public TCvAmstradCPCEngineUI {
public:
  TCvAmstradCPCMode2HGBEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAmstradCPCModeB0EngineUI : public TCvAmstradCPCEngineUI {
public:
  TCvAmstradCPCModeB0EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};
class TCvAmstradCPCModeB1EngineUI : public TCvAmstradCPCEngineUI {
public:
  TCvAmstradCPCModeB1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

}  // namespace CvSavePlatformAmstradCPC

// Files the panels under the Amstrad CPC writers.
void RegisterAmstradCPCDestEngineUIs();
