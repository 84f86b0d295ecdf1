#pragma once
// The option panel of the Corvette writer and its registration.
#include "app/controls/CvDestEngineUI.h"

namespace CvSavePlatformCorvette {

// Size, position, the palette group (kind, mode, gray choice, colours,
// fixed colours) and dithering.
class TCvCorvetteEngineUI : public TCvDestEngineUIEx {
public:
  TCvCorvetteEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  void ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) override;
  // The 16 colours of the options' kind, 8 a row.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
};

}  // namespace CvSavePlatformCorvette

// Files the panel under the Corvette writer.
void RegisterCorvetteDestEngineUIs();
