/*
 * Builds the option panel of the Profi writer. The constructor creates the dimension, position,
 * palette and dithering controls, and ArrangeControls lays them out in that same order after the
 * base layout. Palette editing is offered only for "16 from 256 colors", and the editor starts
 * from the 256 Profi colours. MakeProfiPanel is the factory that registration attaches to the
 * engine class.
 */
#include "platforms/zx/CvSavePlatformProfiUI.h"

#include "platforms/zx/CvPlatformProfi.h"
#include "platforms/zx/CvSavePlatformProfi.h"

TCvProfiColorEngineUI::TCvProfiColorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls({}, false);
  CreatePaletteControls();
  CreateDitheringControls(true, true);
}

void TCvProfiColorEngineUI::CreatePaletteControls() {
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  for (TCvPaletteType type : {TCvPaletteType::ptColored15, TCvPaletteType::ptColored16of256})
    CustomPaletteCombo->AddPaletteType(type);
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  CreateModeControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                     ModeBit(TCvPaletteMode::pmColor) | ModeBit(TCvPaletteMode::pmCustom));
  // The palette strip is 16 by 1, one cell for each of the 16 colours a picture can hold.
  CreateDestPalette(16, 1, true);
  CreateFixedPaletteControls(16, 1);
}

void TCvProfiColorEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

bool TCvProfiColorEngineUI::CanEditPalette() const {
  return Options() && Options()->PaletteType() == TCvPaletteType::ptColored16of256;
}

void TCvProfiColorEngineUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  // Whatever APalette held is replaced by the Profi colours before the base editor opens.
  CvPlatformProfi::MakeProfiPalette(APalette);
  TCvDestEngineUIEx::EditPalette(APalette, AColumns);
}

namespace {

TCvDestEngineUI* MakeProfiPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvProfiColorEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterProfiDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformProfi::TCvProfiEngine>(), &MakeProfiPanel);
}
