/*
 * Builds the Corvette writer's panel and files it under its engine. The panel offers two palette
 * kinds, six modes, the gray choice, a 16-colour destination palette, 16 fixed colours and
 * dithering.
 */
#include "platforms/eastern/CvSavePlatformCorvetteUI.h"

#include "platforms/eastern/CvPlatformCorvette.h"
#include "platforms/eastern/CvSavePlatformCorvette.h"

namespace CvSavePlatformCorvette {

TCvCorvetteEngineUI::TCvCorvetteEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvEasternKindEngineUI(AOwner, AOptions, TCvPaletteType::ptColoredLinear, TCvPaletteType::ptColoredEMU) {
  using M = TCvPaletteMode;
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColors8) |
                     ModeBit(M::pm8From15) | ModeBit(M::pm8From16) | ModeBit(M::pmCustom));
  CreateGrayPaletteControls();
  CreateDestPalette(16, 1, true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
}

// Replaces APalette with the 16 colours of the options' kind and edits them 8 to a row, whatever
// AColumns asks for.
void TCvCorvetteEngineUI::EditPalette(TCvPalette256& APalette, int32_t) {
  CvPlatformCorvette::GetCorvettePalette(APalette, Options()->PaletteType());
  TCvDestEngineUIEx::EditPalette(APalette, 8);
}

}  // namespace CvSavePlatformCorvette

void RegisterCorvetteDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformCorvette::TCvCorvetteEngine>(),
                       &CvMakeEngineUI<CvSavePlatformCorvette::TCvCorvetteEngineUI>);
}
