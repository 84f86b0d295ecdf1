/*
 * Builds the option panels of the MSX Screen 2, Screen 2 gigascreen, Screen 4 and Screen 5 to 8
 * writers on TCvDestEngineUIEx, and registers each panel under its engine class. Each constructor
 * creates its control groups, and ArrangeControls then lays them out in a fixed order, threading
 * ATop through every group. The Screen 4 panel and the bitmap panels that have registers share two
 * helpers: one fills the chip combo, the other swaps in the options' full palette before editing.
 * The interlaced engines reuse the panels of their non-interlaced screens.
 */
#include "platforms/msx/CvSavePlatformMSXScreensUI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/msx/CvSavePlatformMSXBitmap.h"
#include "platforms/msx/CvSavePlatformMSXGigascreen.h"
#include "platforms/msx/CvSavePlatformMSXScreen2.h"

namespace {

// Shorthand for one mode's bit in a TModeSet; the sets below are built by or-ing these bits.
constexpr TCvDestEngineUIEx::TModeSet Bit(TCvPaletteMode AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

// Every panel here starts from these three modes except the gigascreen panel, which offers only
// gray and colour.
constexpr TCvDestEngineUIEx::TModeSet BasicModes =
    Bit(TCvPaletteMode::pmBlackWhite) | Bit(TCvPaletteMode::pmGray) | Bit(TCvPaletteMode::pmColor);

// The "P&alette:" combo of the MSX2 chips, on the options' type.
void AddChipTypes(TCvCustomPaletteComboBox* ACombo, TCvPaletteType ACurrent) {
  ACombo->AddPaletteType(TCvPaletteType::ptMSX9938);
  ACombo->AddPaletteType(TCvPaletteType::ptMSX9958);
  // Any current type other than ptMSX9958 selects ptMSX9938, so a type left over from another mode
  // (for example ptMSXYJK) shows as the V9938.
  ACombo->SetPaletteType(ACurrent == TCvPaletteType::ptMSX9958 ? ACurrent : TCvPaletteType::ptMSX9938);
}

// APalette := the options' full palette (the chip's 512 colours).
void TakeFullPalette(const TCvDestEngineOptions* AOptions, TCvPalette256& APalette) {
  const TCvPalette* full = AOptions->GetFullPalette();
  // Clearing first means a null full palette leaves APalette empty instead of keeping its old
  // colours.
  APalette.Clear();
  if (full) APalette.AssignColors(full);
}

}  // namespace

// ---------------------------------------------------------------------------
// Screens 2 and 4

TCvMSXScr2EngineUI::TCvMSXScr2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvMSXScr2EngineUI(AOwner, AOptions, false) {}

// AScreen4 adds the chip combo, the custom mode, a 16 x 1 register strip and the fixed palette.
// AddChipTypes fills CustomPaletteCombo, so it must come after CreateCustomPaletteControls.
TCvMSXScr2EngineUI::TCvMSXScr2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AScreen4)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  if (AScreen4) {
    CreateCustomPaletteControls();
    AddChipTypes(CustomPaletteCombo, AOptions->PaletteType());
    CreateModeControls(BasicModes | Bit(TCvPaletteMode::pmCustom));
    CreateDestPalette(16, 1, false);
    CreateFixedPaletteControls(16, 1);
  } else {
    CreateModeControls(BasicModes);
  }
  // Both flags are on here; the gigascreen panel passes (false, true) and the bitmap panels pass
  // (false, false).
  CreateDitheringControls(true, true);
  // The block limits shape the error of colour cells; black/white has none.
  ModeCombo->AddRelated(0, LimitInsideBlockCheckBox, true);
  ModeCombo->AddRelated(0, LimitAtBoundaryCheckBox, true);
}

void TCvMSXScr2EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // The base controls come first, then the groups in their order on the panel; each call moves
  // ATop down past the group it placed.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvMSXScr4EngineUI::TCvMSXScr4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvMSXScr2EngineUI(AOwner, AOptions, true) {}

// The caller's column count is ignored: the full palette (512 colours per the header) is shown 32
// a row, which gives 16 rows.
void TCvMSXScr4EngineUI::EditPalette(TCvPalette256& APalette, int32_t) {
  TakeFullPalette(Options(), APalette);
  TCvMSXScr2EngineUI::EditPalette(APalette, 32);
}

TCvMSXScr2GigaScreenEngineUI::TCvMSXScr2GigaScreenEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateModeControls(Bit(TCvPaletteMode::pmGray) | Bit(TCvPaletteMode::pmColor));
  // 16 columns by 16 rows, the 256 entries of the mix palette, against the 16 x 1 strip of Screen
  // 4.
  CreateDestPalette(16, 16, false);
  CreateMaxFlickeringControls();
  CreateDitheringControls(false, true);
}

void TCvMSXScr2GigaScreenEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  // The flicker limit sits between the palette section and dithering.
  ArrangeMaxFlickeringControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// ---------------------------------------------------------------------------
// Screens 5 to 8

TCvMSXBitmapEngineUI::TCvMSXBitmapEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, TModeSet AModes,
                                           int32_t AColumns)
    : TCvDestEngineUIEx(AOwner, AOptions), FRegisters(AColumns > 0) {
  // FRegisters is true for any positive AColumns. Screen 8 passes 0, so it gets neither the strip
  // nor the fixed palette, and EditPalette falls back to the base editor.
  CreateDimensionControls(true);
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // Every bitmap screen gets the chip combo, Screen 8 included.
  AddChipTypes(CustomPaletteCombo, AOptions->PaletteType());
  CreateModeControls(AModes);
  if (FRegisters) {
    CreateDestPalette(AColumns, 1, false);
    CreateFixedPaletteControls(16, 1);
  }
  // Dithering here has neither block limits nor the cell method.
  CreateDitheringControls(false, false);
  CreateCommentSeparator();
  CreateCommentControls(true);
}

void TCvMSXBitmapEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
  ArrangeCommentControls(AUI, ATop);
}

void TCvMSXBitmapEngineUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  // Without registers the base editor runs with the caller's column count unchanged.
  if (!FRegisters) {
    TCvDestEngineUIEx::EditPalette(APalette, AColumns);
    return;
  }
  TakeFullPalette(Options(), APalette);
  TCvDestEngineUIEx::EditPalette(APalette, 32);
}

TCvMSXScr5EngineUI::TCvMSXScr5EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvMSXBitmapEngineUI(AOwner, AOptions, BasicModes | Bit(TCvPaletteMode::pmCustom), 16) {}

// Screen 6 has a 4-colour strip and the only bright-colour modes: plain and brute force.
TCvMSXScr6EngineUI::TCvMSXScr6EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvMSXBitmapEngineUI(AOwner, AOptions,
                           BasicModes | Bit(TCvPaletteMode::pmColorBright) |
                               Bit(TCvPaletteMode::pmColorBrightBruteforce) | Bit(TCvPaletteMode::pmCustom),
                           4) {}

TCvMSXScr7EngineUI::TCvMSXScr7EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvMSXBitmapEngineUI(AOwner, AOptions, BasicModes | Bit(TCvPaletteMode::pmCustom), 16) {}

// Screen 8 has no custom mode, and its 0 columns turn off the register controls.
TCvMSXScr8EngineUI::TCvMSXScr8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvMSXBitmapEngineUI(AOwner, AOptions, BasicModes, 0) {}

// ---------------------------------------------------------------------------

void RegisterMSXScreensDestEngineUIs() {
  using namespace CvSavePlatformMSX;
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr2Engine>(), &CvMakeEngineUI<TCvMSXScr2EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr2GigaScreenEngine>(), &CvMakeEngineUI<TCvMSXScr2GigaScreenEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr4Engine>(), &CvMakeEngineUI<TCvMSXScr4EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr5Engine>(), &CvMakeEngineUI<TCvMSXScr5EngineUI>);
  // Each interlaced engine maps to the same panel class as its plain screen; 11 engine classes
  // share 6 panel classes.
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr5InterlacedEngine>(), &CvMakeEngineUI<TCvMSXScr5EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr6Engine>(), &CvMakeEngineUI<TCvMSXScr6EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr6InterlacedEngine>(), &CvMakeEngineUI<TCvMSXScr6EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr7Engine>(), &CvMakeEngineUI<TCvMSXScr7EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr7InterlacedEngine>(), &CvMakeEngineUI<TCvMSXScr7EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr8Engine>(), &CvMakeEngineUI<TCvMSXScr8EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr8InterlacedEngine>(), &CvMakeEngineUI<TCvMSXScr8EngineUI>);
}
