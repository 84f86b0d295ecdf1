/*
 * Builds the option panels of the Amstrad CPC writers and files each one under its engine. Every
 * panel is the shared TCvAmstradCPCEngineUI, driven by a constant TCvAmstradCPCPanelForm. The form
 * decides which aspects are offered, whether a palette group exists and which kinds and modes it
 * lists, whether the flicker limit and the AMSDOS header box appear, and how many rows the pen
 * strip has. The constructor creates the groups in a fixed order, and ArrangeControls lays them
 * out in that same order.
 */
#include "platforms/western/CvSavePlatformAmstradCPCUI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/western/CvPlatformAmstradCPC.h"
#include "platforms/western/CvSavePlatformAmstradCPC.h"

namespace CvSavePlatformAmstradCPC {

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;

// Turns one palette mode into its bit, so the sets below are unions of single bits.
constexpr TCvDestEngineUIEx::TModeSet Bit(M AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

// Mode 0 offers black and white, gray, colour and custom; mode 1 adds the two bright colour modes.
constexpr TCvDestEngineUIEx::TModeSet Mode0Modes =
    Bit(M::pmBlackWhite) | Bit(M::pmGray) | Bit(M::pmColor) | Bit(M::pmCustom);
constexpr TCvDestEngineUIEx::TModeSet Mode1Modes =
    Mode0Modes | Bit(M::pmColorBright) | Bit(M::pmColorBrightBruteforce);

// Fields in order: aspects, palette modes, CPC Plus colours, header choice, then PaletteRows (2
// unless given) and TwoFrames (false unless given). Only the overscan forms of modes 0 and 1 list
// the CPC Plus colours.
const TCvAmstradCPCPanelForm Mode0Form{{A::pa5x3, A::pa2x1}, Mode0Modes, false, false};
const TCvAmstradCPCPanelForm Mode0ExForm{{A::pa5x3, A::pa2x1}, Mode0Modes, true, false};
const TCvAmstradCPCPanelForm Mode1Form{{}, Mode1Modes, false, false};
const TCvAmstradCPCPanelForm Mode1ExForm{{}, Mode1Modes, true, false};
// Mode 2 has an empty mode set, so its panels get no palette group; only the FutureOS form offers
// the header choice.
const TCvAmstradCPCPanelForm Mode2Form{{A::pa5x12, A::pa1x2}, 0, false, false};
const TCvAmstradCPCPanelForm Mode2HGBForm{{A::pa5x12, A::pa1x2}, 0, false, true};
// The two-frame forms give one strip row per pen, 16 for mode 0 and 4 for mode 1, and neither of
// them offers black and white.
const TCvAmstradCPCPanelForm ModeB0Form{
    {A::pa5x3, A::pa2x1}, Bit(M::pmGray) | Bit(M::pmColor) | Bit(M::pmCustom), false, false, 16, true};
const TCvAmstradCPCPanelForm ModeB1Form{{}, Mode1Modes & ~Bit(M::pmBlackWhite), false, false, 4, true};

}  // namespace

TCvAmstradCPCEngineUI::TCvAmstradCPCEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                             const TCvAmstradCPCPanelForm& AForm)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls(AForm.Aspects, false);
  // A zero mode set, as in the mode 2 forms, skips the whole palette group.
  if (AForm.Modes != 0) CreatePaletteControls(AForm);
  if (AForm.TwoFrames) CreateMaxFlickeringControls();
  CreateDitheringControls(false, false);
  if (AForm.HeaderChoice) {
    CreateFileFormatSeparator();
    CreateFileFormatCheckBox("AMSDos header");
  }
}

void TCvAmstradCPCEngineUI::CreatePaletteControls(const TCvAmstradCPCPanelForm& AForm) {
  using T = TCvPaletteType;
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // The four kinds of 27 inks are always listed; the CPC Plus colours are listed only where the
  // form allows them.
  for (T kind : {T::ptCPCGateArray, T::ptCPCGateArrayRGB, T::ptCPCASIC, T::ptCPCASICRGB})
    CustomPaletteCombo->AddPaletteType(kind);
  if (AForm.PlusColors) CustomPaletteCombo->AddPaletteType(T::ptCPCPlus);
  // The options' current kind is selected only once all the kinds are in the combo.
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(AForm.Modes);
  // Room for 16 pens, laid out in the form's number of rows.
  CreateDestPalette(16, AForm.PaletteRows, true);
  CreateFixedPaletteControls(16, 1);
}

void TCvAmstradCPCEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // The base controls come first, then the groups in the order the constructor created them.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeMaxFlickeringControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
  ArrangeFileFormatControls(AUI, ATop);
}

bool TCvAmstradCPCEngineUI::CanEditPalette() const {
  return Options()->PaletteType() != TCvPaletteType::ptCPCPlus;
}

void TCvAmstradCPCEngineUI::EditPalette(TCvPalette256& APalette, int32_t) {
  if (!CanEditPalette()) return;
  // APalette is overwritten with the inks of the current kind, which the base editor then shows 9
  // a row, whatever column count the caller passed.
  CvPlatformAmstradCPC::GetAmstradCPCPalette(APalette, Options()->PaletteType());
  TCvDestEngineUIEx::EditPalette(APalette, 9);
}

TCvAmstradCPCMode0EngineUI::TCvAmstradCPCMode0EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAmstradCPCEngineUI(AOwner, AOptions, Mode0Form) {}
TCvAmstradCPCMode0ExEngineUI::TCvAmstradCPCMode0ExEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAmstradCPCEngineUI(AOwner, AOptions, Mode0ExForm) {}
TCvAmstradCPCMode1EngineUI::TCvAmstradCPCMode1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAmstradCPCEngineUI(AOwner, AOptions, Mode1Form) {}
TCvAmstradCPCMode1ExEngineUI::TCvAmstradCPCMode1ExEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAmstradCPCEngineUI(AOwner, AOptions, Mode1ExForm) {}
TCvAmstradCPCMode2EngineUI::TCvAmstradCPCMode2EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAmstradCPCEngineUI(AOwner, AOptions, Mode2Form) {}
// The overscan mode 2 panel reuses the plain mode 2 form.
TCvAmstradCPCMode2ExEngineUI::TCvAmstradCPCMode2ExEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAmstradCPCEngineUI(AOwner, AOptions, Mode2Form) {}
TCvAmstradCPCMode2HGBEngineUI::TCvAmstradCPCMode2HGBEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAmstradCPCEngineUI(AOwner, AOptions, Mode2HGBForm) {}
TCvAmstradCPCModeB0EngineUI::TCvAmstradCPCModeB0EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAmstradCPCEngineUI(AOwner, AOptions, ModeB0Form) {}
TCvAmstradCPCModeB1EngineUI::TCvAmstradCPCModeB1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAmstradCPCEngineUI(AOwner, AOptions, ModeB1Form) {}

}  // namespace CvSavePlatformAmstradCPC

void RegisterAmstradCPCDestEngineUIs() {
  using namespace CvSavePlatformAmstradCPC;
  // Each engine class is paired with the factory of its panel.
  RegisterDestEngineUI(CvEngineClass<TCvAmstradCPCMode0Engine>(), &CvMakeEngineUI<TCvAmstradCPCMode0EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAmstradCPCMode0ExEngine>(), &CvMakeEngineUI<TCvAmstradCPCMode0ExEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAmstradCPCMode1Engine>(), &CvMakeEngineUI<TCvAmstradCPCMode1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAmstradCPCMode1ExEngine>(), &CvMakeEngineUI<TCvAmstradCPCMode1ExEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAmstradCPCMode2Engine>(), &CvMakeEngineUI<TCvAmstradCPCMode2EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAmstradCPCMode2ExEngine>(), &CvMakeEngineUI<TCvAmstradCPCMode2ExEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAmstradCPCMode2HGBEngine>(), &CvMakeEngineUI<TCvAmstradCPCMode2HGBEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAmstradCPCModeB0Engine>(), &CvMakeEngineUI<TCvAmstradCPCModeB0EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAmstradCPCModeB1Engine>(), &CvMakeEngineUI<TCvAmstradCPCModeB1EngineUI>);
}
