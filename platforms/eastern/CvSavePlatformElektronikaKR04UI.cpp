/*
 * Builds the option panels of the KR-04 writers from one shared constructor driven by a per-mode
 * form record, so each panel differs only in which control groups it creates. The constructor
 * creates the groups, ArrangeControls lays them out in the same order, and EditPalette swaps in
 * the options' full palette when there is one. Registration ties each engine class to a panel
 * factory, and two engines share one panel.
 */
#include "platforms/eastern/CvSavePlatformElektronikaKR04UI.h"

#include "platforms/eastern/CvSavePlatformElektronikaKR04.h"

namespace CvSavePlatformElektronikaKR04 {

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;

// A constexpr wrapper over ModeBit, so the mode sets below can be built as constants.
constexpr TCvDestEngineUIEx::TModeSet KR04ModeBit(M AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

// The modes the EGA and EGA Giga panels share; the EGA panel also adds black-and-white on top of
// these.
constexpr TCvDestEngineUIEx::TModeSet KR04EGAGigaModes = KR04ModeBit(M::pmGray) | KR04ModeBit(M::pmColorBright) |
                                                         KR04ModeBit(M::pmColorBrightBruteforce) |
                                                         KR04ModeBit(M::pmColor) | KR04ModeBit(M::pmCustom);

// No modes, so the constructor builds no palette group at all; one frame, so no flickering
// control.
const TCvElektronikaKR04PanelForm KR04BWForm{{A::pa0_7375x1, A::pa1x1}, 0, 0, false, false};
const TCvElektronikaKR04PanelForm KR04BRGBForm{
    {A::pa1x1, A::pa1_475x1}, KR04ModeBit(M::pmBlackWhite) | KR04ModeBit(M::pmColor), 0, false, false};
// Four strip rows and TwoFrames, so this panel gets the maximum-flickering control; there is no
// fixed-colour group.
const TCvElektronikaKR04PanelForm KR04BRGBGigaForm{
    {A::pa1x1, A::pa1_475x1}, KR04ModeBit(M::pmGray) | KR04ModeBit(M::pmColor), 4, false, true};
// One strip row plus the fixed-colour group, built as 16 by 1.
const TCvElektronikaKR04PanelForm KR04EGAForm{
    {A::pa1x1, A::pa1_475x1}, KR04EGAGigaModes | KR04ModeBit(M::pmBlackWhite), 1, true, false};
const TCvElektronikaKR04PanelForm KR04EGAGigaForm{{A::pa1x1, A::pa1_475x1}, KR04EGAGigaModes, 4, true, true};

}  // namespace

TCvElektronikaKR04EngineUI::TCvElektronikaKR04EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                                       const TCvElektronikaKR04PanelForm& AForm)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls(AForm.Aspects, false);
  // A zero mode set (the black-and-white form) skips the separator, mode buttons, strip and fixed
  // colours together; flickering and dithering are still created below.
  if (AForm.Modes != 0) {
    CreatePaletteSeparator();
    CreateModeControls(AForm.Modes);
    // The BRGB form has modes but zero rows, so it gets mode buttons and no result strip.
    if (AForm.PaletteRows > 0) CreateDestPalette(4, AForm.PaletteRows, true);
    if (AForm.FixedColors) CreateFixedPaletteControls(16, 1);
  }
  // This sits outside the mode check, so it depends only on TwoFrames.
  if (AForm.TwoFrames) CreateMaxFlickeringControls();
  CreateDitheringControls(false, false);
}

void TCvElektronikaKR04EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // The groups are arranged in the same order the constructor created them.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeMaxFlickeringControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// A missing full palette (null, or not a TCvPalette256) or an empty one falls back to the base
// editor with the caller's column count.
void TCvElektronikaKR04EngineUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  const auto* full = dynamic_cast<const TCvPalette256*>(Options()->GetFullPalette());
  if (!full || full->Count() == 0) {
    TCvDestEngineUIEx::EditPalette(APalette, AColumns);
    return;
  }
  // APalette's contents are replaced by the full palette, and the editor then shows 8 columns
  // whatever AColumns was.
  APalette.Assign(full);
  TCvDestEngineUIEx::EditPalette(APalette, 8);
}

TCvElektronikaKR04BWEngineUI::TCvElektronikaKR04BWEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvElektronikaKR04EngineUI(AOwner, AOptions, KR04BWForm) {}
TCvElektronikaKR04BRGBEngineUI::TCvElektronikaKR04BRGBEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvElektronikaKR04EngineUI(AOwner, AOptions, KR04BRGBForm) {}
TCvElektronikaKR04BRGBGigaEngineUI::TCvElektronikaKR04BRGBGigaEngineUI(QWidget* AOwner,
                                                                       TCvDestEngineOptions* AOptions)
    : TCvElektronikaKR04EngineUI(AOwner, AOptions, KR04BRGBGigaForm) {}
TCvElektronikaKR04EGAEngineUI::TCvElektronikaKR04EGAEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvElektronikaKR04EngineUI(AOwner, AOptions, KR04EGAForm) {}
TCvElektronikaKR04EGAGigaEngineUI::TCvElektronikaKR04EGAGigaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvElektronikaKR04EngineUI(AOwner, AOptions, KR04EGAGigaForm) {}

}  // namespace CvSavePlatformElektronikaKR04

void RegisterElektronikaKR04DestEngineUIs() {
  using namespace CvSavePlatformElektronikaKR04;
  // The six engines are filed in the same order as in the header.
  RegisterDestEngineUI(CvEngineClass<TCvElektronikaKR04EGAEngine>(), &CvMakeEngineUI<TCvElektronikaKR04EGAEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvElektronikaKR04EGAGigaEngine>(),
                       &CvMakeEngineUI<TCvElektronikaKR04EGAGigaEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvElektronikaKR04BRGBEngine>(),
                       &CvMakeEngineUI<TCvElektronikaKR04BRGBEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvElektronikaKR04BRGBGigaEngine>(),
                       &CvMakeEngineUI<TCvElektronikaKR04BRGBGigaEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvElektronikaKR04BWEngine>(), &CvMakeEngineUI<TCvElektronikaKR04BWEngineUI>);
  // The black-and-white two-frame engine reuses the single-frame panel, so it shows no flickering
  // control.
  RegisterDestEngineUI(CvEngineClass<TCvElektronikaKR04BWGigaEngine>(),
                       &CvMakeEngineUI<TCvElektronikaKR04BWEngineUI>);
}
