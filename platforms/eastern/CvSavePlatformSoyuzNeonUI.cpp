/*
 * Builds the option panels of the four Soyuz Neon writers from one base panel, which differs
 * between writers only in its palette section, and files each panel under its engine. A
 * TCvSoyuzNeonPanelForm gives the modes offered and the size of the palette strip; an empty mode
 * set drops the whole section.
 */
#include "platforms/eastern/CvSavePlatformSoyuzNeonUI.h"

#include "platforms/eastern/CvSavePlatformSoyuzNeon.h"

namespace CvSavePlatformSoyuzNeon {

namespace {

using M = TCvPaletteMode;

constexpr TCvDestEngineUIEx::TModeSet SoyuzNeonModeBit(M AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

// Black and white, gray and colour: the modes offered by every panel that has a palette section.
constexpr TCvDestEngineUIEx::TModeSet SoyuzNeonPlainModes =
    SoyuzNeonModeBit(M::pmBlackWhite) | SoyuzNeonModeBit(M::pmGray) | SoyuzNeonModeBit(M::pmColor);

}  // namespace

TCvSoyuzNeonEngineUI::TCvSoyuzNeonEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                           const TCvSoyuzNeonPanelForm& AForm)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls({TCvPixelAspect::pa25x52, TCvPixelAspect::pa1x2}, false);
  // An empty mode set leaves out the separator, mode list, palette strip and fixed-palette
  // controls together.
  if (AForm.Modes != 0) CreatePaletteSection(AForm);
  CreateDitheringControls(false, false);
}

void TCvSoyuzNeonEngineUI::CreatePaletteSection(const TCvSoyuzNeonPanelForm& AForm) {
  CreatePaletteSeparator();
  CreateModeControls(AForm.Modes);
  CreateDestPalette(AForm.PaletteColumns, AForm.PaletteRows, true);
  // The fixed-palette controls are always 16 by 1, whatever the shape of the strip.
  CreateFixedPaletteControls(16, 1);
}

void TCvSoyuzNeonEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvSoyuzNeon1EngineUI::TCvSoyuzNeon1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSoyuzNeonEngineUI(AOwner, AOptions, {0, 0, 0}) {}

TCvSoyuzNeon2EngineUI::TCvSoyuzNeon2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSoyuzNeonEngineUI(AOwner, AOptions,
                           {SoyuzNeonPlainModes | SoyuzNeonModeBit(M::pmColorBright) |
                                SoyuzNeonModeBit(M::pmColorBrightBruteforce),
                            4, 1}) {}

TCvSoyuzNeon4EngineUI::TCvSoyuzNeon4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSoyuzNeonEngineUI(AOwner, AOptions, {SoyuzNeonPlainModes, 16, 1}) {}

TCvSoyuzNeon8EngineUI::TCvSoyuzNeon8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSoyuzNeonEngineUI(AOwner, AOptions, {SoyuzNeonPlainModes, 16, 16}) {}

}  // namespace CvSavePlatformSoyuzNeon

void RegisterSoyuzNeonDestEngineUIs() {
  using namespace CvSavePlatformSoyuzNeon;
  RegisterDestEngineUI(CvEngineClass<TCvSoyuzNeon8Engine>(), &CvMakeEngineUI<TCvSoyuzNeon8EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSoyuzNeon4Engine>(), &CvMakeEngineUI<TCvSoyuzNeon4EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSoyuzNeon2Engine>(), &CvMakeEngineUI<TCvSoyuzNeon2EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSoyuzNeon1Engine>(), &CvMakeEngineUI<TCvSoyuzNeon1EngineUI>);
}
