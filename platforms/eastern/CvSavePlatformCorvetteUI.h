#pragma once
// The option panel of the Corvette writer and its registration.
#include "platforms/eastern/CvEasternKindEngineUI.h"

namespace CvSavePlatformCorvette {

// Size, position, the palette group (kind, mode, gray choice, colours,
// fixed colours) and dithering.
class TCvCorvetteEngineUI : public TCvEasternKindEngineUI {
public:
  TCvCorvetteEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  // The 16 colours of the options' kind, 8 a row.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
};

}  // namespace CvSavePlatformCorvette

// Files the panel under the Corvette writer.
void RegisterCorvetteDestEngineUIs();
