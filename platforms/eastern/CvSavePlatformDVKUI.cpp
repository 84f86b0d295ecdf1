/*
 * Builds the DVK KCGD option panel and registers it as the panel factory for the DVK writer's
 * engine class. The panel offers two palette kinds, the modes black/white, gray, colour and
 * custom, destination and fixed palette controls sized for 16 colours, and dithering.
 */
#include "platforms/eastern/CvSavePlatformDVKUI.h"

#include "platforms/eastern/CvPlatformDVK.h"
#include "platforms/eastern/CvSavePlatformDVK.h"

namespace CvSavePlatformDVK {

TCvDvkEngineUI::TCvDvkEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvEasternKindEngineUI(AOwner, AOptions, TCvPaletteType::ptColoredLinear,
                             TCvPaletteType::ptColoredEMUStudio) {
  using M = TCvPaletteMode;
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor) | ModeBit(M::pmCustom));
  CreateDestPalette(16, 4, true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
}

void TCvDvkEngineUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  // Every edit starts from the platform colours of the kind currently chosen in the options, then
  // goes through the shared palette editing.
  CvPlatformDVK::GetDvkPalette(Options()->PaletteType(), APalette);
  TCvDestEngineUIEx::EditPalette(APalette, AColumns);
}

}  // namespace CvSavePlatformDVK

void RegisterDvkDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformDVK::TCvDvkEngine>(),
                       &CvMakeEngineUI<CvSavePlatformDVK::TCvDvkEngineUI>);
}
