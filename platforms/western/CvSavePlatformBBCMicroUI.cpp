/*
 * Builds the option panels of the BBC Micro writers and ties each engine class to its panel. Each
 * constructor creates its control groups, and its ArrangeControls lays out the shared base
 * controls, then position, any palette controls and dithering. The pixel-aspect sets go by pixel
 * width, as in the options' default sizes: 640 for mode 0, 320 for modes 1 and 4, 160 for modes 2
 * and 5, and 80 for mode 8.
 */
#include "platforms/western/CvSavePlatformBBCMicroUI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/western/CvSavePlatformBBCMicro.h"

namespace CvSavePlatformBBCMicro {

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;
using T = TCvPaletteType;

// The sets are shared by width: mode 4 and the per-line mode 1 also take Mode1Aspects, and modes 5
// and NuLA take Mode2Aspects.
const std::set<TCvPixelAspect> Mode0Aspects{A::pa1x2, A::pa8x15, A::pa13x24};
const std::set<TCvPixelAspect> Mode1Aspects{A::pa16x15, A::pa13x12};
const std::set<TCvPixelAspect> Mode2Aspects{A::pa2x1, A::pa32x15, A::pa13x6};
const std::set<TCvPixelAspect> Mode8Aspects{A::pa4x1, A::pa64x15, A::pa13x3};

}  // namespace

// There are no palette or mode controls, so these panels offer only placement and dithering.
TCvBBCMicroMonoUI::TCvBBCMicroMonoUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                     const std::set<TCvPixelAspect>& AAspects)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls(AAspects, false);
  CreateDitheringControls(false, false);
}

// ATop is passed through each Arrange call in turn, so the groups stack in this order.
void TCvBBCMicroMonoUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvBBCMicro0UI::TCvBBCMicro0UI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBBCMicroMonoUI(AOwner, AOptions, Mode0Aspects) {}
TCvBBCMicro4UI::TCvBBCMicro4UI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBBCMicroMonoUI(AOwner, AOptions, Mode1Aspects) {}
TCvBBCMicro1PCHGUI::TCvBBCMicro1PCHGUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBBCMicroMonoUI(AOwner, AOptions, Mode1Aspects) {}

TCvBBCMicroFourColorUI::TCvBBCMicroFourColorUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                               const std::set<TCvPixelAspect>& AAspects)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls(AAspects, false);
  CreatePaletteControls();
  CreateDitheringControls(false, false);
}

void TCvBBCMicroFourColorUI::CreatePaletteControls() {
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // Only these two palette types are offered, and the combo then shows the type already stored in
  // the options.
  for (T type : {T::ptBlackRedYellowWhite, T::ptOptimized}) CustomPaletteCombo->AddPaletteType(type);
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  // Only this panel offers the custom mode. The eight-colour and NuLA panels leave out pmCustom.
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmColor) | ModeBit(M::pmCustom));
  // The colours are the machine's: a palette file has nothing to give them.
  CreateDestPalette(4, 1, true);
  CreateFixedPaletteControls(16, 1);
}

void TCvBBCMicroFourColorUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// Editing needs options, a type other than the fixed Black/Red/Yellow/White, and a mode other than
// black/white. With null options it returns false before any dereference.
bool TCvBBCMicroFourColorUI::CanEditPalette() const {
  return Options() && Options()->PaletteType() != T::ptBlackRedYellowWhite &&
         Options()->PaletteMode() != M::pmBlackWhite;
}

// Ignores the palette and column count passed in. The editor always gets the options' full
// palette, or an empty one when there is none, eight columns wide.
void TCvBBCMicroFourColorUI::EditPalette(TCvPalette256&, int32_t) {
  TCvPalette256 full;
  if (const TCvPalette* colors = Options()->GetFullPalette()) full.AssignColors(colors);
  TCvDestEngineUIEx::EditPalette(full, 8);
}

TCvBBCMicro1UI::TCvBBCMicro1UI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBBCMicroFourColorUI(AOwner, AOptions, Mode1Aspects) {}
TCvBBCMicro5UI::TCvBBCMicro5UI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBBCMicroFourColorUI(AOwner, AOptions, Mode2Aspects) {}

TCvBBCMicroEightColorUI::TCvBBCMicroEightColorUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                                 const std::set<TCvPixelAspect>& AAspects)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls(AAspects, false);
  CreatePaletteSeparator();
  // Only black/white and colour, with no destination or fixed palette controls, unlike the
  // four-colour and NuLA panels.
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmColor));
  CreateDitheringControls(false, false);
}

void TCvBBCMicroEightColorUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvBBCMicro2UI::TCvBBCMicro2UI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBBCMicroEightColorUI(AOwner, AOptions, Mode2Aspects) {}
TCvBBCMicro8UI::TCvBBCMicro8UI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvBBCMicroEightColorUI(AOwner, AOptions, Mode8Aspects) {}

TCvBBCMicro2NulaUI::TCvBBCMicro2NulaUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls(Mode2Aspects, false);
  CreatePaletteSeparator();
  // NuLA adds a gray mode. Its 16-entry destination palette passes false as the last flag, where
  // the four-colour panel passes true.
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor));
  CreateDestPalette(16, 1, false);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
}

void TCvBBCMicro2NulaUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformBBCMicro

// Maps each engine class to a factory for its panel. The per-line mode 1 engine gets the mono
// panel, so it shows no palette controls.
void RegisterBBCMicroDestEngineUIs() {
  using namespace CvSavePlatformBBCMicro;
  RegisterDestEngineUI(CvEngineClass<TCvBBCMicro0Engine>(), &CvMakeEngineUI<TCvBBCMicro0UI>);
  RegisterDestEngineUI(CvEngineClass<TCvBBCMicro1Engine>(), &CvMakeEngineUI<TCvBBCMicro1UI>);
  RegisterDestEngineUI(CvEngineClass<TCvBBCMicro1PCHGEngine>(), &CvMakeEngineUI<TCvBBCMicro1PCHGUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBBCMicro2Engine>(), &CvMakeEngineUI<TCvBBCMicro2UI>);
  RegisterDestEngineUI(CvEngineClass<TCvBBCMicro2NuLaEngine>(), &CvMakeEngineUI<TCvBBCMicro2NulaUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBBCMicro4Engine>(), &CvMakeEngineUI<TCvBBCMicro4UI>);
  RegisterDestEngineUI(CvEngineClass<TCvBBCMicro5Engine>(), &CvMakeEngineUI<TCvBBCMicro5UI>);
  RegisterDestEngineUI(CvEngineClass<TCvBBCMicro8Engine>(), &CvMakeEngineUI<TCvBBCMicro8UI>);
}
