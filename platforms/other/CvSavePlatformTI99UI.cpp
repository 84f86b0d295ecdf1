#include "platforms/other/CvSavePlatformTI99UI.h"

#include "platforms/other/CvSavePlatformTI99.h"

namespace CvSavePlatformTI99 {

namespace {

using M = TCvPaletteMode;

constexpr TCvPaletteType TiPaletteTypes[] = {TCvPaletteType::ptTI99MSX, TCvPaletteType::ptTI99Adam,
                                             TCvPaletteType::ptTI99Convert9918};

void AddTiPaletteTypes(TCvDestEngineUIEx& APanel) {
  APanel.CreateCustomPaletteControls();
  for (const TCvPaletteType type : TiPaletteTypes) APanel.CustomPaletteCombo->AddPaletteType(type);
  APanel.CustomPaletteCombo->SetPaletteType(APanel.Options()->PaletteType());
}

}  // namespace

TCvTi9918AEngineUI::TCvTi9918AEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvTi9918AEngineUI(AOwner, AOptions, true) {}

TCvTi9918AEngineUI::TCvTi9918AEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AWithCells)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  AddTiPaletteTypes(*this);
  CreateModeControls(ModeBit(M::pmBlackWhite) | ModeBit(M::pmGray) | ModeBit(M::pmColor));
  CreateDestPalette(15, 1, true);
  CreateGrayPaletteControls();
  CreateDitheringControls(AWithCells, AWithCells);
  if (!AWithCells) return;
  // The block limits shape the error of colour cells; black/white has none.
  ModeCombo->AddRelated(0, LimitInsideBlockCheckBox, true);
  ModeCombo->AddRelated(0, LimitAtBoundaryCheckBox, true);
}

void TCvTi9918AEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvTi9918A64EngineUI::TCvTi9918A64EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvTi9918AEngineUI(AOwner, AOptions, false) {}

TCvTi9918A6448GigaEngineUI::TCvTi9918A6448GigaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  AddTiPaletteTypes(*this);
  CreateModeControls(ModeBit(M::pmGray) | ModeBit(M::pmColor));
  CreateDestPalette(15, 15, true);
  CreateMaxFlickeringControls();
  CreateDitheringControls(false, false);
}

void TCvTi9918A6448GigaEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeMaxFlickeringControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformTI99

void RegisterTI99DestEngineUIs() {
  using namespace CvSavePlatformTI99;
  RegisterDestEngineUI(CvEngineClass<TCvTi9918AEngine>(), &CvMakeEngineUI<TCvTi9918AEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTi9918A64Engine>(), &CvMakeEngineUI<TCvTi9918A64EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTi9918A6448Engine>(), &CvMakeEngineUI<TCvTi9918A64EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvTi9918A6448GigaEngine>(), &CvMakeEngineUI<TCvTi9918A6448GigaEngineUI>);
}
