#pragma once
// The option panel of the DVK KCGD writer and its registration.
#include "platforms/eastern/CvEasternKindEngineUI.h"

namespace CvSavePlatformDVK {

// Size, position, the palette group (kind, mode, colours, fixed colours)
// and dithering.
class TCvDvkEngineUI : public TCvEasternKindEngineUI {
public:
  TCvDvkEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions);
  // The 64 colours of the options' kind.
  void EditPalette(TCvPalette256& APalette, int32_t AColumns) override;
};

}  // namespace CvSavePlatformDVK

// Files the panel under the DVK KCGD writer.
void RegisterDvkDestEngineUIs();
