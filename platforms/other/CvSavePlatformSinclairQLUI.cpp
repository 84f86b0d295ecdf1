/*
 * Builds the option panels of the Sinclair QL writers and files them under their engines. Modes 4
 * and 8 share one panel class, which takes its pixel aspects and palette modes from the constants
 * below. The three GD2 engines share a second panel that has no native-size button, gets an empty
 * aspect set and offers only gray or colour.
 */
#include "platforms/other/CvSavePlatformSinclairQLUI.h"

#include "platforms/other/CvSavePlatformSinclairQL.h"

namespace CvSavePlatformSinclairQL {

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;

// Turns one palette mode into its bit in a mode set, so that the sets below can be built at
// compile time.
constexpr TCvDestEngineUIEx::TModeSet QLModeBit(M AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

// Each screen mode's aspect set and mode set go both to its panel's constructor and to its
// getters, so what the panel shows and what it reports come from one place.
const std::set<TCvPixelAspect> QL4Aspects{A::pa2x3, A::pa1x1};
constexpr TCvDestEngineUIEx::TModeSet QL4Modes =
    QLModeBit(M::pmBlackWhite) | QLModeBit(M::pmGrayGreen) | QLModeBit(M::pmGrayRed) | QLModeBit(M::pmColor);
const std::set<TCvPixelAspect> QL8Aspects{A::pa1x1, A::pa4x3, A::pa2x1};
constexpr TCvDestEngineUIEx::TModeSet QL8Modes = QLModeBit(M::pmBlackWhite) | QLModeBit(M::pmColor);

}  // namespace

// Creates the controls in this order: size (true asks for the native-size button), then position
// with the given aspects, the palette separator, the mode choice and dithering.
TCvSinclairQLCustomEngineUI::TCvSinclairQLCustomEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                                         std::set<TCvPixelAspect> AAspects, TModeSet AModes)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls(std::move(AAspects), false);
  CreatePaletteSeparator();
  CreateModeControls(AModes);
  CreateDitheringControls(false, false);
}

// Arranges the base controls first and then each group in the order they were created, handing the
// same ATop through every call.
void TCvSinclairQLCustomEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvSinclairQL4EngineUI::TCvSinclairQL4EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSinclairQLCustomEngineUI(AOwner, AOptions, QL4Aspects, QL4Modes) {}

std::set<TCvPixelAspect> TCvSinclairQL4EngineUI::GetPixelAspects() const { return QL4Aspects; }

TCvDestEngineUIEx::TModeSet TCvSinclairQL4EngineUI::GetPaletteModes() const { return QL4Modes; }

TCvSinclairQL8EngineUI::TCvSinclairQL8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSinclairQLCustomEngineUI(AOwner, AOptions, QL8Aspects, QL8Modes) {}

std::set<TCvPixelAspect> TCvSinclairQL8EngineUI::GetPixelAspects() const { return QL8Aspects; }

TCvDestEngineUIEx::TModeSet TCvSinclairQL8EngineUI::GetPaletteModes() const { return QL8Modes; }

// Unlike modes 4 and 8, this panel passes false for the native-size button and an empty aspect
// set, and offers only gray or colour.
TCvSinclairQL16EngineUI::TCvSinclairQL16EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(false);
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateModeControls(QLModeBit(M::pmGray) | QLModeBit(M::pmColor));
  CreateDitheringControls(false, false);
}

void TCvSinclairQL16EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformSinclairQL

// The 32 and 33 engines are given the 16 panel too, so all three GD2 engines show the same
// controls.
void RegisterSinclairQLDestEngineUIs() {
  using namespace CvSavePlatformSinclairQL;
  RegisterDestEngineUI(CvEngineClass<TCvSinclairQL4Engine>(), &CvMakeEngineUI<TCvSinclairQL4EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSinclairQL8Engine>(), &CvMakeEngineUI<TCvSinclairQL8EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSinclairQL16Engine>(), &CvMakeEngineUI<TCvSinclairQL16EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSinclairQL32Engine>(), &CvMakeEngineUI<TCvSinclairQL16EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSinclairQL33Engine>(), &CvMakeEngineUI<TCvSinclairQL16EngineUI>);
}
