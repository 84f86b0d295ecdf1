/*
 * Builds the option panels for the Apple II and Apple IIGS writers and files each one under its
 * engine. The three colour modes share TCvAppleIIEngineUI, which offers position, a palette group
 * and dithering, and the two monochrome modes share TCvAppleIIMonoEngineUI, which offers position
 * and dithering only. The two IIGS modes each have their own panel, and both add comment controls.
 * Each panel creates its control groups in its constructor, and its ArrangeControls lays them out
 * in that same order after the base layout. The leaf classes differ only in the pixel aspects they
 * pass to the position controls.
 */
#include "platforms/western/CvSavePlatformAppleIIUI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/western/CvSavePlatformAppleII.h"

namespace CvSavePlatformAppleII {

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;

// The palette modes the colour panels offer, as one bit set. TCvAppleIIGS320x200x4EngineUI uses
// the same set.
constexpr TCvDestEngineUIEx::TModeSet Modes = TCvDestEngineUIEx::ModeBit(M::pmBlackWhite) |
                                              TCvDestEngineUIEx::ModeBit(M::pmGray) |
                                              TCvDestEngineUIEx::ModeBit(M::pmColor);

}  // namespace

// AAspects lists the pixel aspects the position controls offer. The groups are created in the
// order that ArrangeControls later lays them out.
TCvAppleIIEngineUI::TCvAppleIIEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                       const std::set<TCvPixelAspect>& AAspects)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls(AAspects, false);
  CreatePaletteControls();
  CreateDitheringControls(false, false);
}

void TCvAppleIIEngineUI::CreatePaletteControls() {
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // Adds every enum value from ptAppleIIKegs32 through ptAppleIIQuorvane, both ends included, so
  // the combo lists them in enum order.
  for (uint8_t kind = uint8_t(TCvPaletteType::ptAppleIIKegs32); kind <= uint8_t(TCvPaletteType::ptAppleIIQuorvane);
       ++kind)
    CustomPaletteCombo->AddPaletteType(TCvPaletteType(kind));
  // The selection is made only after every kind has been added, so the options' current type is
  // already in the list.
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(Modes);
  // The colours are the machine's: a palette file has nothing to give them.
  CreateDestPalette(16, 1, true);
}

// The base class lays out first. ATop then moves down through each group in turn, so this call
// order sets the order on screen.
void TCvAppleIIEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// Each subclass only picks its aspects. For example, 40x48 offers 3x2 and 8x5.
TCvAppleII40x48EngineUI::TCvAppleII40x48EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAppleIIEngineUI(AOwner, AOptions, {A::pa3x2, A::pa8x5}) {}
TCvAppleII80x48EngineUI::TCvAppleII80x48EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAppleIIEngineUI(AOwner, AOptions, {A::pa4x5}) {}
TCvAppleII140x192x4EngineUI::TCvAppleII140x192x4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAppleIIEngineUI(AOwner, AOptions, {A::pa64x35, A::pa2x1}) {}

// Has no palette group, so ArrangeControls skips ArrangePaletteControls.
TCvAppleIIMonoEngineUI::TCvAppleIIMonoEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                               const std::set<TCvPixelAspect>& AAspects)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls(AAspects, false);
  CreateDitheringControls(false, false);
}

void TCvAppleIIMonoEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvAppleII280x192x1EngineUI::TCvAppleII280x192x1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAppleIIMonoEngineUI(AOwner, AOptions, {A::pa32x35}) {}
TCvAppleII560x192x1EngineUI::TCvAppleII560x192x1EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvAppleIIMonoEngineUI(AOwner, AOptions, {A::pa16x35, A::pa1x2}) {}

// The empty set passes no pixel aspect to the position controls. The palette group holds the mode
// buttons and a 16 by 1 fixed palette, and there is no custom palette combo.
TCvAppleIIGS320x200x4EngineUI::TCvAppleIIGS320x200x4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateModeControls(Modes);
  CreateDestPalette(16, 1, false);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
  CreateCommentSeparator();
  CreateCommentControls(false);
}

void TCvAppleIIGS320x200x4EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
  ArrangeCommentControls(AUI, ATop);
}

// Per-line palette controls take the place of the palette group.
TCvAppleIIGS320x200x4x3200EngineUI::TCvAppleIIGS320x200x4x3200EngineUI(QWidget* AOwner,
                                                                       TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePchgControls(true, false, true, false, false);
  CreateDitheringControls(false, false);
  CreateCommentSeparator();
  CreateCommentControls(false);
}

void TCvAppleIIGS320x200x4x3200EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePchgControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
  ArrangeCommentControls(AUI, ATop);
}

}  // namespace CvSavePlatformAppleII

// Pairs each engine class with the factory that builds its panel.
void RegisterAppleIIDestEngineUIs() {
  using namespace CvSavePlatformAppleII;
  RegisterDestEngineUI(CvEngineClass<TCvAppleIIGS320x200x4Engine>(), &CvMakeEngineUI<TCvAppleIIGS320x200x4EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAppleIIGS320x200x4x3200Engine>(),
                       &CvMakeEngineUI<TCvAppleIIGS320x200x4x3200EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAppleII140x192x4Engine>(), &CvMakeEngineUI<TCvAppleII140x192x4EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAppleII560x192x1Engine>(), &CvMakeEngineUI<TCvAppleII560x192x1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAppleII280x192x1Engine>(), &CvMakeEngineUI<TCvAppleII280x192x1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAppleII80x48Engine>(), &CvMakeEngineUI<TCvAppleII80x48EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvAppleII40x48Engine>(), &CvMakeEngineUI<TCvAppleII40x48EngineUI>);
}
