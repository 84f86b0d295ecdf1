/*
 * Builds the option panels of the two Commodore 64 writers. The shared base panel creates its
 * position, palette and dithering groups in its constructor and lays them out in that same order.
 * The two derived panels differ only in the pixel aspects and palette modes they pass down. The
 * registration function ties each panel to its engine class.
 */
#include "platforms/western/CvSavePlatformCommodore64UI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/western/CvSavePlatformCommodore64.h"

namespace CvSavePlatformCommodore64 {

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;

// Shorthand for the bit of one palette mode in a mode set.
constexpr TCvDestEngineUIEx::TModeSet Bit(M AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

constexpr TCvDestEngineUIEx::TModeSet MulticolorModes = Bit(M::pmBlackWhite) | Bit(M::pmGray) | Bit(M::pmColor);
// High resolution offers the multicolour modes plus colour without grays, the same modes its
// options' UpdatePalette accepts.
constexpr TCvDestEngineUIEx::TModeSet HiresModes = MulticolorModes | Bit(M::pmColorWithoutGray);

}  // namespace

TCvCommandore64EngineUI::TCvCommandore64EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                                 const std::set<TCvPixelAspect>& AAspects, TModeSet AModes)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls(AAspects, false);
  CreatePaletteControls(AModes);
  CreateDitheringControls(false, true);
}

void TCvCommandore64EngineUI::CreatePaletteControls(TModeSet AModes) {
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // Only the Dark and Light kinds are listed, and the combo then shows the kind the options
  // already hold.
  CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptCommandore64Dark);
  CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptCommandore64Light);
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(AModes);
  // The strip that shows the machine's 16 colours.
  CreateDestPalette(16, 1, false);
}

// The base layout comes first, then the groups in the order the constructor created them.
void TCvCommandore64EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvCommandore320x200EngineUI::TCvCommandore320x200EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvCommandore64EngineUI(AOwner, AOptions,
                              {A::pa0_7500NTSC, A::pa0_7617NTSCOld, A::pa0_9077PALN, A::pa0_9365PAL}, HiresModes) {}

// Multicolour pixels are twice as wide, so these aspects are about double the high-resolution
// ones, plus a plain 2x1.
TCvCommandore160x200EngineUI::TCvCommandore160x200EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvCommandore64EngineUI(AOwner, AOptions,
                              {A::pa1_5000NTSC, A::pa1_5234NTSCOld, A::pa1_8154PALN, A::pa1_8730PAL, A::pa2x1},
                              MulticolorModes) {}

}  // namespace CvSavePlatformCommodore64

void RegisterCommodore64DestEngineUIs() {
  using namespace CvSavePlatformCommodore64;
  // High resolution is filed first, as with the engines.
  RegisterDestEngineUI(CvEngineClass<TCvCommandore320x200Engine>(), &CvMakeEngineUI<TCvCommandore320x200EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvCommandore160x200Engine>(), &CvMakeEngineUI<TCvCommandore160x200EngineUI>);
}
