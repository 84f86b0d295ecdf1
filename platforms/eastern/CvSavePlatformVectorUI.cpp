/*
 * Builds the option panels for the Vector-06C writers and files them under their engine classes.
 * Each constructor creates its controls in a fixed order from helpers of TCvDestEngineUIEx.
 * ArrangeControls then lays them out from ATop down, with the base part first. The palette kind
 * list shows three kinds, and the current kind from the options is selected. The fixed palette
 * list uses a combo box that turns away palettes not starting with black while slot 0 holds the
 * border colour. Both PCHG engine classes share one panel.
 */
#include "platforms/eastern/CvSavePlatformVectorUI.h"

#include "platforms/eastern/CvPlatformVector.h"
#include "platforms/eastern/CvSavePlatformVector.h"

namespace CvSavePlatformVector {

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;
using U = TCvPaletteUsage;

// Modes offered by the first panel only, since the PCHG panel creates no mode controls.
constexpr TCvDestEngineUIEx::TModeSet VectorModes =
    TCvDestEngineUIEx::ModeBit(M::pmBlackWhite) | TCvDestEngineUIEx::ModeBit(M::pmGray) |
    TCvDestEngineUIEx::ModeBit(M::pmColor) | TCvDestEngineUIEx::ModeBit(M::pmCustom);
// Usages offered by both panels. Each bit is set through UsageBit, so the set tests by membership.
constexpr TCvDestEngineUIEx::TUsageSet VectorUsages = TCvDestEngineUIEx::UsageBit(U::puColorsLessOne) |
                                                       TCvDestEngineUIEx::UsageBit(U::puBorderAndColorsLessOne) |
                                                       TCvDestEngineUIEx::UsageBit(U::puAllColors);

// Adds the three coloured kinds in this order, then selects ASelected. The selection follows the
// adds, so the combo already lists the kinds when it is set.
void CreateVectorKinds(TCvCustomPaletteComboBox* ACombo, TCvPaletteType ASelected) {
  for (TCvPaletteType kind : {TCvPaletteType::ptColoredLinear, TCvPaletteType::ptColoredEMU,
                              TCvPaletteType::ptColoredVirtualVector})
    ACombo->AddPaletteType(kind);
  ACombo->SetPaletteType(ASelected);
}

}  // namespace

// Every palette passes unless the usage is puBorderAndColorsLessOne. In that case a null or empty
// palette is refused, as is one whose entry 0 is not (0, 0, 0): a palette starting with white is
// rejected.
bool TCvVectorEngineUIExFixedPaletteComboBox::AcceptPalette(const TCvPalette256* APalette) const {
  if (PaletteUsage != U::puBorderAndColorsLessOne) return true;
  return APalette && APalette->Count() > 0 && APalette->GetStdRGB(0) == TCvStdRGBColor{0, 0, 0};
}

// The order of creation matters here. CreateVectorKinds dereferences CustomPaletteCombo, so it
// comes after CreateCustomPaletteControls.
TCvVectorEngineUI::TCvVectorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls({A::pa1x1, A::pa5x4, A::pa4x3}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  CreateVectorKinds(CustomPaletteCombo, Options()->PaletteType());
  CreateUsageControls(VectorUsages);
  CreateModeControls(VectorModes);
  CreateDestPalette(16, 16, true);
  CreateMaxColorCountControls(4, 16);
  // The factory builds the derived combo box, so the black-first check of AcceptPalette applies to
  // the fixed palette choices.
  CreateFixedPaletteControlsOfClass(
      [](QWidget* AParent) { return new TCvVectorEngineUIExFixedPaletteComboBox(AParent); }, 16, 1);
  CreateDitheringControls(false, false);
}

// Each Arrange call takes ATop by reference and moves it down. The call order is therefore the
// top-to-bottom order of the groups.
void TCvVectorEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// Fills APalette with the colours of the palette type held in the options, then opens the base
// editor on it.
void TCvVectorEngineUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  CvPlatformVector::LoadVectorPalette(Options()->PaletteType(), APalette);
  TCvDestEngineUIEx::EditPalette(APalette, AColumns);
}

// Unlike the first panel, this one creates no dimension, mode, colour count or fixed palette
// controls.
TCvVectorPCHGEngineUI::TCvVectorPCHGEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({A::pa1x1, A::pa5x4, A::pa4x3}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  CreateVectorKinds(CustomPaletteCombo, Options()->PaletteType());
  CreateUsageControls(VectorUsages);
  CreateDestPalette(16, 16, true);
  CreateDitheringControls(false, false);
}

void TCvVectorPCHGEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangePchgControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformVector

// Maps each engine class to a factory for its panel; the PCHG1 and PCHG2 engines get the same
// panel class.
void RegisterVectorDestEngineUIs() {
  using namespace CvSavePlatformVector;
  RegisterDestEngineUI(CvEngineClass<TCvVectorEngine>(), &CvMakeEngineUI<TCvVectorEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvVectorPCHG1Engine>(), &CvMakeEngineUI<TCvVectorPCHGEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvVectorPCHG2Engine>(), &CvMakeEngineUI<TCvVectorPCHGEngineUI>);
}
