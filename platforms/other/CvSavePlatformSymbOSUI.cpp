/*
 * Builds the option panels of the SymbOS writers and files them under their engines. Each panel is
 * described by a TCvSymbOSPanelForm: whether it has size controls, its pixel aspects, whether it
 * offers a palette type, its mode set and a palette column count. One constructor turns a form
 * into controls. The Common engine uses a form with size controls, every aspect and a palette type
 * choice. Each fixed-size engine gets its own fixed form.
 */
#include "platforms/other/CvSavePlatformSymbOSUI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/other/CvSavePlatformSymbOS.h"

namespace CvSavePlatformSymbOS {

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;

// Turns one palette mode into its bit in a mode set, at compile time.
constexpr TCvDestEngineUIEx::TModeSet SymbOSModeBit(M AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

// Black and white plus gray, for the modes that only write 4-colour tiles; the three-mode set adds
// colour.
constexpr TCvDestEngineUIEx::TModeSet SymbOSTwoModes = SymbOSModeBit(M::pmBlackWhite) | SymbOSModeBit(M::pmGray);
constexpr TCvDestEngineUIEx::TModeSet SymbOSThreeModes = SymbOSTwoModes | SymbOSModeBit(M::pmColor);

// Common is the only form with both flags set, so it alone gets size controls and the palette type
// choice. Its aspects cover those of every machine form, plus pa2x1.
const TCvSymbOSPanelForm SymbOSCommonForm{
    true, {A::pa5x12, A::pa1x2, A::pa1_138x2, A::pa5x6, A::pa1x1, A::pa1_138x1, A::pa2x1}, true, SymbOSThreeModes,
    16};
// The last field goes to CreateDestPalette as its first argument: 4 for the two-mode forms and 16
// for the forms that offer colour.
const TCvSymbOSPanelForm SymbOSCPC320Form{false, {A::pa5x6, A::pa1x1}, false, SymbOSTwoModes, 4};
// With a mode set of 0, the CPC 640, PCW and NC panels get no palette section at all. The NC form
// also passes no aspects.
const TCvSymbOSPanelForm SymbOSCPC640Form{false, {A::pa5x12, A::pa1x2, A::pa1x1}, false, 0, 0};
const TCvSymbOSPanelForm SymbOSPCWForm{false, {A::pa1x2, A::pa1x1}, false, 0, 0};
const TCvSymbOSPanelForm SymbOSNCForm{false, {}, false, 0, 0};
const TCvSymbOSPanelForm SymbOSMSX256Form{false, {A::pa1x1, A::pa1_138x1}, false, SymbOSThreeModes, 16};
const TCvSymbOSPanelForm SymbOSMSX512x2Form{false, {A::pa1_138x2, A::pa1x1}, false, SymbOSTwoModes, 4};
const TCvSymbOSPanelForm SymbOSMSX512x4Form{false, {A::pa1_138x2, A::pa1x1}, false, SymbOSThreeModes, 16};

}  // namespace

// Delegates to the form constructor with the Common form.
TCvSymbOSEngineUI::TCvSymbOSEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSymbOSEngineUI(AOwner, AOptions, SymbOSCommonForm) {}

TCvSymbOSEngineUI::TCvSymbOSEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                     const TCvSymbOSPanelForm& AForm)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  // Fixed-size panels get no size controls, since their options ignore width and height anyway.
  if (AForm.Dimensions) CreateDimensionControls(false);
  CreatePositionControls(AForm.Aspects, false);
  // The palette section is built only when the form offers at least one mode.
  if (AForm.Modes != 0) CreatePaletteSection(AForm);
  CreateDitheringControls(false, false);
}

void TCvSymbOSEngineUI::CreatePaletteSection(const TCvSymbOSPanelForm& AForm) {
  using T = TCvPaletteType;
  CreatePaletteSeparator();
  if (AForm.PaletteTypes) {
    CreateCustomPaletteControls();
    // The three palette types are added before the current one is selected, so the type read from
    // the options is already in the list.
    for (T kind : {T::ptColoredLinear, T::ptColoredMSX, T::ptColoredCPC}) CustomPaletteCombo->AddPaletteType(kind);
    CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  }
  CreateModeControls(AForm.Modes);
  // Creates the destination palette, whose column count comes from the form.
  CreateDestPalette(AForm.Columns, 1, true);
}

// Lays out the groups in the same order as the constructor creates them. This includes groups that
// the form left out.
void TCvSymbOSEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// Each fixed panel class only forwards its owner and options together with one form from the list
// above.
#define CV_SYMBOS_PANEL_OPS(NAME, FORM) \
  NAME::NAME(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvSymbOSEngineUI(AOwner, AOptions, FORM) {}

CV_SYMBOS_PANEL_OPS(TCvSymbOSAmstradCPC320x200x2EngineUI, SymbOSCPC320Form)
CV_SYMBOS_PANEL_OPS(TCvSymbOSAmstradCPC640x200x1EngineUI, SymbOSCPC640Form)
CV_SYMBOS_PANEL_OPS(TCvSymbOSAmstradPCW720x256x1EngineUI, SymbOSPCWForm)
CV_SYMBOS_PANEL_OPS(TCvSymbOSAmstradNC480x128x1EngineUI, SymbOSNCForm)
CV_SYMBOS_PANEL_OPS(TCvSymbOSMSX256x212x4EngineUI, SymbOSMSX256Form)
CV_SYMBOS_PANEL_OPS(TCvSymbOSMSX512x212x2EngineUI, SymbOSMSX512x2Form)
CV_SYMBOS_PANEL_OPS(TCvSymbOSMSX512x212x4EngineUI, SymbOSMSX512x4Form)

#undef CV_SYMBOS_PANEL_OPS

}  // namespace CvSavePlatformSymbOS

// Each engine gets its own panel. The Common engine's panel uses the one-form constructor that
// selects the Common form.
void RegisterSymbOSDestEngineUIs() {
  using namespace CvSavePlatformSymbOS;
  RegisterDestEngineUI(CvEngineClass<TCvSymbOSEngine>(), &CvMakeEngineUI<TCvSymbOSEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSymbOSAmstradCPC320x200x2Engine>(),
                       &CvMakeEngineUI<TCvSymbOSAmstradCPC320x200x2EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSymbOSAmstradCPC640x200x1Engine>(),
                       &CvMakeEngineUI<TCvSymbOSAmstradCPC640x200x1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSymbOSAmstradPCW720x256x1Engine>(),
                       &CvMakeEngineUI<TCvSymbOSAmstradPCW720x256x1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSymbOSAmstradNC480x128x1Engine>(),
                       &CvMakeEngineUI<TCvSymbOSAmstradNC480x128x1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSymbOSMSX256x212x4Engine>(), &CvMakeEngineUI<TCvSymbOSMSX256x212x4EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSymbOSMSX512x212x2Engine>(), &CvMakeEngineUI<TCvSymbOSMSX512x212x2EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSymbOSMSX512x212x4Engine>(), &CvMakeEngineUI<TCvSymbOSMSX512x212x4EngineUI>);
}
