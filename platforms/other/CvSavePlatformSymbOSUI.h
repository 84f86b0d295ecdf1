#pragma once
// The option panels of the SymbOS writers and their registration.
#include <set>

#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformSymbOS {

// What sets the SymbOS panels apart: the dimension row (only "Common"), the
// pixel aspects offered, the palette-type list (only "Common"), the palette
// modes (none: no palette group) and the columns of the result strip.
struct TCvSymbOSPanelForm {
  bool Dimensions;
  std::set<TCvPixelAspect> Aspects;
  bool PaletteTypes;
  TCvDestEngineUIEx::TModeSet Modes;
  int32_t Columns;
};

// Dimensions, position, palette and dithering groups, in this order.
class TCvSymbOSEngineUI : public TCvDestEngineUIEx {
public:
  TCvSymbOSEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

protected:
  TCvSymbOSEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, const TCvSymbOSPanelForm& AForm);

private:
  void CreatePaletteSection(const TCvSymbOSPanelForm& AForm);
};

#define CV_SYMBOS_PANEL(NAME)                                     \
  class NAME : public TCvSymbOSEngineUI {                         \
  public:                                                         \
    NAME(QWidget* AOwner, TCvDestEngineOptions* AOptions);        \
  };

CV_SYMBOS_PANEL(TCvSymbOSAmstradCPC320x200x2EngineUI)
CV_SYMBOS_PANEL(TCvSymbOSAmstradCPC640x200x1EngineUI)
CV_SYMBOS_PANEL(TCvSymbOSAmstradPCW720x256x1EngineUI)
CV_SYMBOS_PANEL(TCvSymbOSAmstradNC480x128x1EngineUI)
CV_SYMBOS_PANEL(TCvSymbOSMSX256x212x4EngineUI)
CV_SYMBOS_PANEL(TCvSymbOSMSX512x212x2EngineUI)
CV_SYMBOS_PANEL(TCvSymbOSMSX512x212x4EngineUI)

#undef CV_SYMBOS_PANEL

}  // namespace CvSavePlatformSymbOS

// Files the panels under the SymbOS writers.
void RegisterSymbOSDestEngineUIs();
