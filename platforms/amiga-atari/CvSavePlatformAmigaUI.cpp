/*
 * Builds the option panels of the Amiga writers and ties each engine class to one of them. Every
 * panel builds its controls in one order: the shared head groups (size, position, palette
 * separator, palette modes), then its family's plane group, then the shared tail groups (fixed
 * palettes, dithering, comment). ArrangeControls lays them out after the base class's controls.
 * The high-resolution panel reuses the low-resolution panel's building steps, swapping only the
 * plane group. RegisterAmigaDestEngineUIs binds the 32 engine classes to the four panels.
 */
#include "platforms/amiga-atari/CvSavePlatformAmigaUI.h"

#include "core/CvPalette.h"
#include "platforms/amiga-atari/CvSavePlatformAmiga.h"

namespace {

// The palette modes every panel offers; the super-high-resolution panel adds Custom to these.
constexpr TCvDestEngineUIEx::TModeSet CAmigaModes =
    TCvDestEngineUIEx::ModeBit(TCvPaletteMode::pmBlackWhite) | TCvDestEngineUIEx::ModeBit(TCvPaletteMode::pmGray) |
    TCvDestEngineUIEx::ModeBit(TCvPaletteMode::pmColorBright) |
    TCvDestEngineUIEx::ModeBit(TCvPaletteMode::pmColorBrightBruteforce) |
    TCvDestEngineUIEx::ModeBit(TCvPaletteMode::pmColor);

// Every usage; the AGA panel builds no usage controls at all.
constexpr TCvDestEngineUIEx::TUsageSet CAllUsages = TCvDestEngineUIEx::UsageBit(TCvPaletteUsage::puColorsLessOne) |
                                                    TCvDestEngineUIEx::UsageBit(TCvPaletteUsage::puBorderAndColorsLessOne) |
                                                    TCvDestEngineUIEx::UsageBit(TCvPaletteUsage::puAllColors);

// The groups every Amiga panel shows around its plane group, in building order.
void CreateHeadGroups(TCvDestEngineUIEx& APanel, TCvDestEngineUIEx::TModeSet AModes) {
  APanel.CreateDimensionControls(true);
  APanel.CreatePositionControls({}, true);
  APanel.CreatePaletteSeparator();
  APanel.CreateModeControls(AModes);
}

void CreateTailGroups(TCvDestEngineUIEx& APanel) {
  // The Amiga combo box, whose AcceptPalette filters the fixed palettes by the fill colour under
  // one usage.
  APanel.CreateFixedPaletteControlsOfClass(
      [](QWidget* AParent) { return new TCvAmigaEngineUIExFixedPaletteComboBox(AParent); }, 16, 1);
  APanel.CreateDitheringControls(false, false);
  APanel.CreateCommentSeparator();
  APanel.CreateCommentControls(false);
}

// The layout follows the building order of the head and tail groups.
void ArrangeGroups(TCvDestEngineUIEx& APanel, const TvelShellUI& AUI, int32_t& ATop) {
  APanel.ArrangeDimensionControls(AUI, ATop);
  APanel.ArrangePositionControls(AUI, ATop);
  APanel.ArrangePaletteControls(AUI, ATop);
  APanel.ArrangeDitheringControls(AUI, ATop);
  APanel.ArrangeCommentControls(AUI, ATop);
}

}  // namespace

// Under usage "border and colours less one", a fixed palette is offered only when its entry 0
// equals the fill colour in R, G and B exactly. A null or empty palette is refused there. Under
// any other usage every palette passes, null included.
bool TCvAmigaEngineUIExFixedPaletteComboBox::AcceptPalette(const TCvPalette256* APalette) const {
  if (PaletteUsage != TCvPaletteUsage::puBorderAndColorsLessOne) return true;
  if (!APalette || APalette->Count() <= 0) return false;
  const TCvStdRGBColor first = APalette->GetStdRGB(0);
  return first.R == FillColor.R && first.G == FillColor.G && first.B == FillColor.B;
}

// ---------------------------------------------------------------------------
// OCS and ECS low and high resolution

TCvAmigaOCSLowResEngineUI::TCvAmigaOCSLowResEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateControls();
}

// Builds no controls, so a derived panel's constructor can call CreateControls itself once the
// derived object exists and its own CreatePlaneControls is the one reached.
TCvAmigaOCSLowResEngineUI::TCvAmigaOCSLowResEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, TDeferBuilding)
    : TCvDestEngineUIEx(AOwner, AOptions) {}

void TCvAmigaOCSLowResEngineUI::CreateControls() {
  CreateHeadGroups(*this, CAmigaModes);
  CreatePlaneControls();
  CreateTailGroups(*this);
}

// Low resolution: usage, 1..6 planes, the extra-half-brite and HAM6 switches, then the target
// palette.
void TCvAmigaOCSLowResEngineUI::CreatePlaneControls() {
  CreateUsageControls(CAllUsages);
  CreatePlaneCountControls(1, 6);
  CreateEhbControls();
  CreateHam6Controls();
  CreateDestPalette(16, 4, false);
}

void TCvAmigaOCSLowResEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeGroups(*this, AUI, ATop);
}

TCvAmigaOCSHiResEngineUI::TCvAmigaOCSHiResEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAmigaOCSLowResEngineUI(AOwner, AOptions, TDeferBuilding{}) {
  CreateControls();
}

// High resolution: the same group with 1..4 planes and without the extra-half-brite and HAM6
// switches.
void TCvAmigaOCSHiResEngineUI::CreatePlaneControls() {
  CreateUsageControls(CAllUsages);
  CreatePlaneCountControls(1, 4);
  CreateDestPalette(16, 1, false);
}

// ---------------------------------------------------------------------------
// ECS super-high resolution

TCvAmigaECSHiResEngineUI::TCvAmigaECSHiResEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateHeadGroups(*this, CAmigaModes | ModeBit(TCvPaletteMode::pmCustom));
  CreateUsageControls(CAllUsages);
  CreatePlaneCountControls(1, 2);
  CreateDestPalette(4, 1, false);
  CreateTailGroups(*this);
}

void TCvAmigaECSHiResEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeGroups(*this, AUI, ATop);
}

// The palette passed in is ignored. A copy of the options' full palette is edited instead, and
// that copy stays empty when the options have none.
void TCvAmigaECSHiResEngineUI::EditPalette(TCvPalette256&, int32_t AColumns) {
  TCvPalette256 full;
  if (const TCvPalette* colors = Options()->GetFullPalette()) full.AssignColors(colors);
  TCvDestEngineUIEx::EditPalette(full, AColumns);
}

// ---------------------------------------------------------------------------
// AGA

TCvAmigaAGAResEngineUI::TCvAmigaAGAResEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateHeadGroups(*this, CAmigaModes);
  CreatePlaneControls();
  CreateTailGroups(*this);
}

// AGA: 1..8 planes and the HAM8 switch, with no usage controls.
void TCvAmigaAGAResEngineUI::CreatePlaneControls() {
  CreatePlaneCountControls(1, 8);
  CreateHam8Controls();
  CreateDestPalette(16, 16, false);
}

void TCvAmigaAGAResEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeGroups(*this, AUI, ATop);
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// The comma fold registers each engine class in turn with the same panel factory.
template <class TPanel, class... TEngines>
void RegisterPanel() {
  (RegisterDestEngineUI(CvEngineClass<TEngines>(), &CvMakeEngineUI<TPanel>), ...);
}

}  // namespace

// Each ECS engine of an OCS size shares its OCS twin's panel, since it is the same mode under
// another platform name.
void RegisterAmigaDestEngineUIs() {
  using namespace CvSavePlatformAmiga;
  RegisterPanel<TCvAmigaOCSLowResEngineUI, TCvAmigaOCSNTSC320x200Engine, TCvAmigaOCSNTSC320x400Engine,
                TCvAmigaOCSPAL320x256Engine, TCvAmigaOCSPAL320x512Engine, TCvAmigaECSNTSC320x200Engine,
                TCvAmigaECSNTSC320x400Engine, TCvAmigaECSPAL320x256Engine, TCvAmigaECSPAL320x512Engine>();
  RegisterPanel<TCvAmigaOCSHiResEngineUI, TCvAmigaOCSNTSC640x200Engine, TCvAmigaOCSNTSC640x400Engine,
                TCvAmigaOCSPAL640x256Engine, TCvAmigaOCSPAL640x512Engine, TCvAmigaECSNTSC640x200Engine,
                TCvAmigaECSNTSC640x400Engine, TCvAmigaECSPAL640x256Engine, TCvAmigaECSPAL640x512Engine>();
  RegisterPanel<TCvAmigaECSHiResEngineUI, TCvAmigaECSNTSC1280x200Engine, TCvAmigaECSNTSC1280x400Engine,
                TCvAmigaECSPAL1280x256Engine, TCvAmigaECSPAL1280x512Engine>();
  RegisterPanel<TCvAmigaAGAResEngineUI, TCvAmigaAGANTSC320x200Engine, TCvAmigaAGANTSC320x400Engine,
                TCvAmigaAGANTSC320x800Engine, TCvAmigaAGANTSC640x200Engine, TCvAmigaAGANTSC640x400Engine,
                TCvAmigaAGANTSC640x800Engine, TCvAmigaAGAPAL320x256Engine, TCvAmigaAGAPAL320x512Engine,
                TCvAmigaAGAPAL320x1024Engine, TCvAmigaAGAPAL640x256Engine, TCvAmigaAGAPAL640x512Engine,
                TCvAmigaAGAPAL640x1024Engine>();
}
