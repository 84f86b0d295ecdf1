/*
 * Builds the option panels for the TI-99/4A writers and binds each panel class to the writer
 * classes it serves. Each constructor creates its control groups on the TCvDestEngineUIEx base,
 * and its ArrangeControls lays the same groups out after the base layout, passing ATop through
 * every call so each group starts below the last. Controls that depend on the chosen mode are tied
 * to the mode combo with AddRelated, which needs the dithering group to exist already.
 * RegisterTI99DestEngineUIs maps each writer class to a factory, and several writers share one
 * panel class.
 */
#include "platforms/other/CvSavePlatformTI99UI.h"

#include "platforms/other/CvSavePlatformTI99.h"

namespace CvSavePlatformTI99 {

namespace {

using M = TCvPaletteMode;

// The palette types offered in the custom palette combo of both 9918A-based panels, in this order.
constexpr TCvPaletteType TiPaletteTypes[] = {TCvPaletteType::ptTI99MSX, TCvPaletteType::ptTI99Adam,
                                             TCvPaletteType::ptTI99Convert9918};

// Creates the custom palette controls before CustomPaletteCombo is used. All three types are added
// before the combo is set to the options' current type, so that type is already an entry when it
// is selected.
void AddTiPaletteTypes(TCvDestEngineUIEx& APanel) {
  APanel.CreateCustomPaletteControls();
  for (const TCvPaletteType type : TiPaletteTypes) APanel.CustomPaletteCombo->AddPaletteType(type);
  APanel.CustomPaletteCombo->SetPaletteType(APanel.Options()->PaletteType());
}

}  // namespace

// Public constructor for the full panel: block limits and cell method are included.
TCvTi9918AEngineUI::TCvTi9918AEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvTi9918AEngineUI(AOwner, AOptions, true) {}

TCvTi9918AEngineUI::TCvTi9918AEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AWithCells)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  AddTiPaletteTypes(*this);
  // The mode combo gets only the modes whose bits are in this mask.
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor));
  CreateDestPalette(15, 1, true);
  CreateGrayPaletteControls();
  // AWithCells feeds both arguments, so the block-limit checkboxes and the cell method come and go
  // together.
  CreateDitheringControls(AWithCells, AWithCells);
  // Without cells the block-limit checkboxes are not created, so the AddRelated calls below must
  // not run.
  if (!AWithCells) return;
  // The block limits shape the error of colour cells; black/white has none.
  ModeCombo->AddRelated(0, LimitInsideBlockCheckBox, true);
  // Item 0 is the first mode of the mask: black/white in this panel, gray in the F18A panel.
  ModeCombo->AddRelated(0, LimitAtBoundaryCheckBox, true);
}

// The base layout comes first, then the groups in the order they were created. Each call advances
// ATop, so reordering these calls reorders the groups on screen.
void TCvTi9918AEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// The whole 9918A panel without the cell controls. RegisterTI99DestEngineUIs also binds it to the
// 64 x 48 writer.
TCvTi9918A64EngineUI::TCvTi9918A64EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvTi9918AEngineUI(AOwner, AOptions, false) {}

// Built on the base rather than on TCvTi9918AEngineUI, so it can leave out black/white and add the
// flickering group.
TCvTi9918A6448GigaEngineUI::TCvTi9918A6448GigaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  AddTiPaletteTypes(*this);
  CreateModeControls(ModeBit(M::pmGray) | ModeBit(M::pmColor));
  // A 15 x 15 destination palette, against 15 x 1 in the full 9918A panel.
  CreateDestPalette(15, 15, true);
  CreateMaxFlickeringControls();
  CreateDitheringControls(false, false);
}

// The same layout as the 9918A panel, with the flickering group placed between palette and
// dithering.
void TCvTi9918A6448GigaEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeMaxFlickeringControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// ---------------------------------------------------------------------------
// F18A

bool TCvTiEngineUIExFixedPaletteComboBox::AcceptPalette(const TCvPalette256* APalette) const {
  // Under any other usage every palette is accepted. Under border-plus-colours a palette starting
  // (0,0,0) passes and one starting (0,0,1) is refused.
  if (PaletteUsage != TCvPaletteUsage::puBorderAndColorsLessOne) return true;
  // A null or empty palette has no entry 0 to test, so it is refused.
  if (!APalette || APalette->Count() <= 0) return false;
  const TCvStdRGBColor first = APalette->GetStdRGB(0);
  return first.R == 0 && first.G == 0 && first.B == 0;
}

namespace {

// The three usages that both F18A panels offer.
constexpr TCvDestEngineUIEx::TUsageSet TiF18AUsages =
    TCvDestEngineUIEx::UsageBit(TCvPaletteUsage::puColorsLessOne) |
    TCvDestEngineUIEx::UsageBit(TCvPaletteUsage::puBorderAndColorsLessOne) |
    TCvDestEngineUIEx::UsageBit(TCvPaletteUsage::puAllColors);

// The layout shared by the F18A and V9938 panels. Each caller runs the base ArrangeControls before
// it.
void ArrangeTiPanel(TCvDestEngineUIEx& APanel, const TvelShellUI& AUI, int32_t& ATop) {
  APanel.ArrangePositionControls(AUI, ATop);
  APanel.ArrangePaletteControls(AUI, ATop);
  APanel.ArrangeDitheringControls(AUI, ATop);
}

}  // namespace

TCvTiF18AEngineUI::TCvTiF18AEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // The usage controls must exist before the fixed palette combo, whose AcceptPalette reads
  // PaletteUsage.
  CreateUsageControls(TiF18AUsages);
  CreateModeControls(ModeBit(M::pmGray) | ModeBit(M::pmColor));
  CreateDestPalette(16, 1, true);
  // The factory makes the fixed palette group use the usage-aware combo subclass instead of the
  // default one.
  CreateFixedPaletteControlsOfClass(
      [](QWidget* AParent) { return new TCvTiEngineUIExFixedPaletteComboBox(AParent); }, 16, 1);
  CreateDitheringControls(true, true);
  // "Gray" keeps every colour of a cell on the gray levels: no block limits.
  ModeCombo->AddRelated(0, LimitInsideBlockCheckBox, true);
  ModeCombo->AddRelated(0, LimitAtBoundaryCheckBox, true);
}

void TCvTiF18AEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeTiPanel(*this, AUI, ATop);
}

// Has no mode, destination or fixed palette controls. Dithering has block limits but no cell
// method.
TCvTiF18AScanlineEngineUI::TCvTiF18AScanlineEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateUsageControls(TiF18AUsages);
  CreateDitheringControls(true, false);
}

void TCvTiF18AScanlineEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeTiPanel(*this, AUI, ATop);
}

// ---------------------------------------------------------------------------
// V9938

TCvTiV9938G6_512x212EngineUI::TCvTiV9938G6_512x212EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // The only panel here that offers Custom; that palette is edited through EditPalette below.
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor) | ModeBit(M::pmCustom));
  CreateDestPalette(16, 1, true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
}

void TCvTiV9938G6_512x212EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeTiPanel(*this, AUI, ATop);
}

// Ignores the caller's column count. The palette is cleared, refilled from the options' full
// palette when there is one, and shown 32 to a row, so the 512 RGB333 colours fill 16 rows. With
// no full palette the dialog opens empty.
void TCvTiV9938G6_512x212EngineUI::EditPalette(TCvPalette256& APalette, int32_t) {
  // The dialog marks colours of the chip's 512, not of the result.
  APalette.Clear();
  if (const TCvPalette* full = Options()->GetFullPalette()) APalette.AssignColors(full);
  TCvDestEngineUIEx::EditPalette(APalette, 32);
}

TCvTiV9938G7_256x212EngineUI::TCvTiV9938G7_256x212EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // Modes only, with no destination or fixed palette controls: the writer uses a fixed 256-colour
  // palette.
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor));
  CreateDitheringControls(false, false);
}

void TCvTiV9938G7_256x212EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeTiPanel(*this, AUI, ATop);
}

}  // namespace CvSavePlatformTI99

// Each writer class gets a factory for its panel. The 64 x 192 and 64 x 48 writers share
// TCvTi9918A64EngineUI, and all three heights of each V9938 mode share the 212-line panel.
void RegisterTI99DestEngineUIs() {
  using namespace CvSavePlatformTI99;
  RegisterDestEngineUI(CvEngineClass<TCvTi9918AEngine>(), &CvMakeEngineUI<TCvTi9918AEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTi9918A64Engine>(), &CvMakeEngineUI<TCvTi9918A64EngineUI>);
  // The 64 x 48 writer reuses the 64-column panel; only its Giga variant has a panel of its own.
  RegisterDestEngineUI(CvEngineClass<TCvTi9918A6448Engine>(), &CvMakeEngineUI<TCvTi9918A64EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTi9918A6448GigaEngine>(), &CvMakeEngineUI<TCvTi9918A6448GigaEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTiF18AEngine>(), &CvMakeEngineUI<TCvTiF18AEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTiF18AScanlineEngine>(), &CvMakeEngineUI<TCvTiF18AScanlineEngineUI>);
  // The 192-, 212- and 424-line Graphics 6 writers all use one panel; the Graphics 7 loop below
  // does the same.
  for (const TCvDestEngineClass* g6 : {CvEngineClass<TCvTiV9938G6_512x192Engine>(),
                                       CvEngineClass<TCvTiV9938G6_512x212Engine>(),
                                       CvEngineClass<TCvTiV9938G6_512x424Engine>()})
    RegisterDestEngineUI(g6, &CvMakeEngineUI<TCvTiV9938G6_512x212EngineUI>);
  for (const TCvDestEngineClass* g7 : {CvEngineClass<TCvTiV9938G7_256x192Engine>(),
                                       CvEngineClass<TCvTiV9938G7_256x212Engine>(),
                                       CvEngineClass<TCvTiV9938G7_256x424Engine>()})
    RegisterDestEngineUI(g7, &CvMakeEngineUI<TCvTiV9938G7_256x212EngineUI>);
}
