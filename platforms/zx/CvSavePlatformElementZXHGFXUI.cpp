/*
 * Builds the option panel shared by the three planar HGFX writers. Its plane count range and
 * palette strip are sized from the mode's maximum plane count, and the one factory is registered
 * under each writer.
 */
#include "platforms/zx/CvSavePlatformElementZXHGFXUI.h"

#include "platforms/zx/CvSavePlatformElementZXHGFX.h"

namespace {

using namespace CvSavePlatformElementZX;

// The range comes from the mode, not from the current plane count: a mode
// whose count the user lowered keeps its whole range.
int32_t ModePlaneCount(const TCvDestEngineOptions* AOptions) {
  const auto* hgfx = dynamic_cast<const TCvElementZXHGFX256x192EngineOptions*>(AOptions);
  // Options of any other class fall back to the 8-plane range.
  return hgfx ? hgfx->MaxPlaneCount() : 8;
}

}  // namespace

TCvElementZXHGFX256x192EngineUI::TCvElementZXHGFX256x192EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({AOptions->PixelAspect()}, false);
  CreatePaletteSeparator();
  // Custom is not offered here, although Convert accepts it.
  CreateModeControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                     ModeBit(TCvPaletteMode::pmColorBright) | ModeBit(TCvPaletteMode::pmColorBrightBruteforce) |
                     ModeBit(TCvPaletteMode::pmColor));
  const int32_t maxPlanes = ModePlaneCount(AOptions);
  CreatePlaneCountControls(1, maxPlanes);
  // The 256-entry strip is used when the mode has 8 planes; the 16-entry strip is used otherwise.
  CreateDestPalette(16, maxPlanes == 8 ? 16 : 1, true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
}

void TCvElementZXHGFX256x192EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // The base controls are arranged first, then position, palette and dithering, in that order down
  // the panel.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

TCvDestEngineUI* MakeHGFXPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvElementZXHGFX256x192EngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterElementZXHGFXDestEngineUIs() {
  // One factory serves all three engine classes; each panel reads its limits from the options it
  // is given.
  RegisterDestEngineUI(CvEngineClass<TCvElementZXHGFX256x192Engine>(), &MakeHGFXPanel);
  RegisterDestEngineUI(CvEngineClass<TCvElementZXHGFX512x192Engine>(), &MakeHGFXPanel);
  RegisterDestEngineUI(CvEngineClass<TCvElementZXHGFX512x384Engine>(), &MakeHGFXPanel);
}
