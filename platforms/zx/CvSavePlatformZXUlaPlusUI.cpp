/*
 * Builds the option panel shared by the two ULAplus writers. The constructor creates position,
 * palette and dithering controls in that order, and ArrangeControls lays them out in the same
 * order below the base panel's own controls. EditPalette loads the ULAplus colours of the type
 * chosen in the options into the palette before the base editor opens.
 * RegisterULAPlusDestEngineUIs files one factory under both writer classes.
 */
#include "platforms/zx/CvSavePlatformZXUlaPlusUI.h"

#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformZXUlaPlus.h"

TCvULAPlusEngineUI::TCvULAPlusEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteControls();
  CreateDitheringControls(false, true);
}

void TCvULAPlusEngineUI::CreatePaletteControls() {
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // Only these three palette types are offered, and the combo then shows the type stored in the
  // options.
  for (TCvPaletteType type : {TCvPaletteType::ptV10, TCvPaletteType::ptV11, TCvPaletteType::ptV11Gray})
    CustomPaletteCombo->AddPaletteType(type);
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(ModeBit(TCvPaletteMode::pmGray) | ModeBit(TCvPaletteMode::pmColor17) |
                     ModeBit(TCvPaletteMode::pmColor64) | ModeBit(TCvPaletteMode::pmCustom));
  CreateDestPalette(16, 16, true);
  CreateFixedPaletteControls(17, 1);
}

void TCvULAPlusEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

void TCvULAPlusEngineUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  // Overwrites whatever APalette held, so the editor starts from the colours of the current type
  // and not from an earlier edit.
  CvPlatformZxSpectrumUlaPlus::GetULAplusPalette(APalette, Options()->PaletteType());
  TCvDestEngineUIEx::EditPalette(APalette, AColumns);
}

namespace {

TCvDestEngineUI* MakeULAPlusPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvULAPlusEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterULAPlusDestEngineUIs() {
  using namespace CvSavePlatformZxSpectrumULAPlus;
  RegisterDestEngineUI(CvEngineClass<TCvULAPlusEngine>(), &MakeULAPlusPanel);
  RegisterDestEngineUI(CvEngineClass<TCvULAPlusTimexEngine>(), &MakeULAPlusPanel);
}
