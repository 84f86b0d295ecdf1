/*
 * Builds the Radastan option panel. The constructor creates the position, palette and dithering
 * controls, and ArrangeControls lays them out in the same order after the base layout. EditPalette
 * starts the custom editor from the 256 "v1.1" colours, and registration attaches the ElementZX
 * panel factory to the ElementZX engine class.
 */
#include "platforms/zx/CvSavePlatformRadastanUI.h"

#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformRadastan.h"

TCvRadastanEngineUI::TCvRadastanEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateRadastanPaletteControls();
  // Both flags are false here, where the Profi panel passes true for both.
  CreateDitheringControls(false, false);
}

void TCvRadastanEngineUI::CreateRadastanPaletteControls() {
  CreatePaletteSeparator();
  CreateModeControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                     ModeBit(TCvPaletteMode::pmColor) | ModeBit(TCvPaletteMode::pmCustom));
  // The strip and fixed controls are 16 by 1, matching the 16 palette bytes of the file.
  CreateDestPalette(16, 1, true);
  CreateFixedPaletteControls(16, 1);
}

void TCvRadastanEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

void TCvRadastanEngineUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  // APalette is replaced by the "v1.1" colours before the base editor opens.
  CvPlatformZxSpectrumUlaPlus::GetULAplusPalette(APalette, TCvPaletteType::ptV11);
  TCvDestEngineUIEx::EditPalette(APalette, AColumns);
}

namespace {

TCvDestEngineUI* MakeElementZXRadastanPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvElementZXRadastanEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterElementZXRadastanDestEngineUI() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformElementZX::TCvElementZXRadastanEngine>(),
                       &MakeElementZXRadastanPanel);
}
