/*
 * Builds the option panel shared by the ZX Evolution writers and registers its two forms under
 * eight engine classes. AfterConstruction creates the control groups, and ArrangeControls lays
 * them out in the same order below the base panel's rows. The subclass's GetPaletteRows sets the
 * height of the palette strip. Hand editing is offered for two palette types only, and the dialog
 * always opens on the full colour set of the current type.
 */
#include "platforms/zx/CvSavePlatformZXEvolutionUI.h"

#include "core/CvPaletteRGB.h"
#include "platforms/zx/CvSavePlatformZXEvolution.h"

TCvZxEvolutionEngineUI::TCvZxEvolutionEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {}

// The strip's height is a class operation of the concrete panel, which the
// constructor cannot reach yet: the controls are made here instead.
void TCvZxEvolutionEngineUI::AfterConstruction() {
  CreateDimensionControls(true);
  CreatePositionControls({TCvPixelAspect::pa5x6, TCvPixelAspect::pa1x1}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // Every type whose enum value lies from ptEvoEGA to ptVideoDAC inclusive is offered, so this
  // list follows the enum's order; the combo must already exist from the line above.
  for (int32_t type = int32_t(TCvPaletteType::ptEvoEGA); type <= int32_t(TCvPaletteType::ptVideoDAC); ++type)
    CustomPaletteCombo->AddPaletteType(static_cast<TCvPaletteType>(type));
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                     ModeBit(TCvPaletteMode::pmColor) | ModeBit(TCvPaletteMode::pmCustom));
  CreateDestPalette(16, GetPaletteRows(), true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
  // The base runs last, once every control it may touch exists.
  TCvDestEngineUIEx::AfterConstruction();
}

void TCvZxEvolutionEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  // ATop is passed by reference to every step, so each group starts where the one before ended and
  // the call order is the order on the panel.
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

bool TCvZxEvolutionEngineUI::CanEditPalette() const {
  const TCvPaletteType type = Options()->PaletteType();
  return type == TCvPaletteType::ptEvoEGA || type == TCvPaletteType::ptPentevo;
}

void TCvZxEvolutionEngineUI::EditPalette(TCvPalette256& APalette, int32_t) {
  // Whatever APalette held is replaced by the full palette of the current type, and the caller's
  // column count is ignored in favour of 8.
  APalette.AssignColors(Options()->GetFullPalette());
  TCvDestEngineUIEx::EditPalette(APalette, 8);
}

namespace {

TCvDestEngineUI* MakePanel4(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxEvolution4EngineUI>(AOwner, AOptions);
}

TCvDestEngineUI* MakePanel8(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxEvolution8EngineUI>(AOwner, AOptions);
}

}  // namespace

// Engines whose names end in x4 get the panel with a 4-row strip, and those ending in x8 get the
// 16-row one.
void RegisterZxEvolutionDestEngineUIs() {
  using namespace CvSavePlatformZxEvolution;
  RegisterDestEngineUI(CvEngineClass<TCvZxEvolution256x192x4Engine>(), &MakePanel4);
  RegisterDestEngineUI(CvEngineClass<TCvZxEvolution320x200x4Engine>(), &MakePanel4);
  RegisterDestEngineUI(CvEngineClass<TCvZxEvolution320x240x4Engine>(), &MakePanel4);
  RegisterDestEngineUI(CvEngineClass<TCvZxEvolution360x288x4Engine>(), &MakePanel4);
  RegisterDestEngineUI(CvEngineClass<TCvZxEvolution256x192x8Engine>(), &MakePanel8);
  RegisterDestEngineUI(CvEngineClass<TCvZxEvolution320x200x8Engine>(), &MakePanel8);
  RegisterDestEngineUI(CvEngineClass<TCvZxEvolution320x240x8Engine>(), &MakePanel8);
  RegisterDestEngineUI(CvEngineClass<TCvZxEvolution360x288x8Engine>(), &MakePanel8);
}
