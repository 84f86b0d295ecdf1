#pragma once
// The option panels of the Commodore 64 writers and their registration.
#include <set>

#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformCommodore64 {

// Position, the palette group (kind "Dark" or "Light", mode, the 16-cell
// strip) and dithering with the cell method; the two panels differ in the
// pixel aspects and palette modes offered.
class TCvCommandore64EngineUI : public TCvDestEngineUIEx {
public:
  TCvCommandore64EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, const std::set<TCvPixelAspect>& AAspects,
                          TModeSet AModes);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;

private:
  void CreatePaletteControls(TModeSet AModes);
};

class TCvCommandore320x200EngineUI : public TCvCommandore64EngineUI {
public:
  TCvCommandore320x200EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

class TCvCommandore160x200EngineUI : public TCvCommandore64EngineUI {
public:
  TCvCommandore160x200EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
};

}  // namespace CvSavePlatformCommodore64

// Files the panels under the Commodore 64 writers.
void RegisterCommodore64DestEngineUIs();
