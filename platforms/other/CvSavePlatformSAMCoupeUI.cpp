/*
 * Builds the option panels of the SAM Coupé writers and files each one under its engine. Modes 3
 * and 4 share one panel class that differs only in the palette modes offered and the number of
 * colours in the strip, while the line-interrupt mode has its own panel without palette-mode or
 * fixed-colour controls. The interlaced writer reuses the mode 4 panel. Each constructor creates
 * its control groups, and ArrangeControls lays them out in the same group order after the base
 * class's own controls.
 */
#include "platforms/other/CvSavePlatformSAMCoupeUI.h"

#include "platforms/other/CvPlatformSAMCoupe.h"
#include "platforms/other/CvSavePlatformSAMCoupe.h"

namespace CvSavePlatformSAMCoupe {

namespace {

using M = TCvPaletteMode;

constexpr TCvDestEngineUIEx::TModeSet Bit(M AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

constexpr TCvDestEngineUIEx::TModeSet Mode4Modes =
    Bit(M::pmBlackWhite) | Bit(M::pmGray) | Bit(M::pmColor) | Bit(M::pmCustom);
// Mode 3 offers every mode 4 palette mode plus the two bright-colour modes.
constexpr TCvDestEngineUIEx::TModeSet Mode3Modes =
    Mode4Modes | Bit(M::pmColorBright) | Bit(M::pmColorBrightBruteforce);

}  // namespace

TCvSAMCoupeModeEngineUI::TCvSAMCoupeModeEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, TModeSet AModes,
                                                 int32_t AColors)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateModeControls(AModes);
  // The strip holds AColors entries, so 4 for mode 3 and 16 for mode 4.
  CreateDestPalette(AColors, 1, true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
}

void TCvSAMCoupeModeEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// APalette is filled by LoadSAMCoupePalette before the base editor opens. The base editor always
// gets 16 columns, whatever AColumns asked for.
void TCvSAMCoupeModeEngineUI::EditPalette(TCvPalette256& APalette, int32_t) {
  CvPlatformSAMCoupe::LoadSAMCoupePalette(APalette);
  TCvDestEngineUIEx::EditPalette(APalette, 16);
}

TCvSAMCoupeMode3EngineUI::TCvSAMCoupeMode3EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSAMCoupeModeEngineUI(AOwner, AOptions, Mode3Modes, 4) {}

TCvSAMCoupeMode4EngineUI::TCvSAMCoupeMode4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSAMCoupeModeEngineUI(AOwner, AOptions, Mode4Modes, 16) {}

TCvSAMCoupeMode4PCHGEngineUI::TCvSAMCoupeMode4PCHGEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // This mode has no CreateModeControls and no CreateFixedPaletteControls, because its colours are
  // chosen per line.
  CreateDestPalette(16, 8, true);
  CreateDitheringControls(false, false);
}

void TCvSAMCoupeMode4PCHGEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformSAMCoupe

void RegisterSAMCoupeDestEngineUIs() {
  using namespace CvSavePlatformSAMCoupe;
  RegisterDestEngineUI(CvEngineClass<TCvSAMCoupeMode3Engine>(), &CvMakeEngineUI<TCvSAMCoupeMode3EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSAMCoupeMode4Engine>(), &CvMakeEngineUI<TCvSAMCoupeMode4EngineUI>);
  // The interlaced writer gets the mode 4 panel, since its two halves are 16-colour mode 4
  // screens.
  RegisterDestEngineUI(CvEngineClass<TCvSAMCoupeMode4InterlacedEngine>(), &CvMakeEngineUI<TCvSAMCoupeMode4EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSAMCoupeMode4PCHGEngine>(), &CvMakeEngineUI<TCvSAMCoupeMode4PCHGEngineUI>);
}
