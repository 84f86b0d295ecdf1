/*
 * Builds the option panels of the ZX Spectrum Next writers and files each one under its engine
 * class. The 256x192x8 and 320x256x8 writers share one panel. The 640x256x4 panel is the same
 * class built without the palette-kind combo. The 128x96x8 panel shows only position, mode and
 * dithering. Each ArrangeControls lays out its groups after the base class's own, in the order its
 * constructor created them.
 */
#include "platforms/zx/CvSavePlatformZXNextUI.h"

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/zx/CvSavePlatformRadastanUI.h"
#include "platforms/zx/CvSavePlatformZXNext.h"

TCvZxSpectrumNextNxiEngineUI::TCvZxSpectrumNextNxiEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvZxSpectrumNextNxiEngineUI(AOwner, AOptions, true) {}

TCvZxSpectrumNextNxiEngineUI::TCvZxSpectrumNextNxiEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                                           bool AWithKind)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // The combo starts on the options' current kind, so a reopened panel keeps the RGB332 or RGB333
  // choice already made.
  if (AWithKind) {
    CreateCustomPaletteControls();
    CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptRGB332);
    CustomPaletteCombo->AddPaletteType(TCvPaletteType::ptRGB333);
    CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  }
  CreateModeControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                     ModeBit(TCvPaletteMode::pmColor) | ModeBit(TCvPaletteMode::pmCustom));
  // The second count is 16 for the 256-colour panels and 1 for the 640x256x4 panel, whose file
  // keeps only 16 palette words.
  CreateDestPalette(16, AWithKind ? 16 : 1, true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
}

void TCvZxSpectrumNextNxiEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

bool TCvZxSpectrumNextNxiEngineUI::CanEditPalette() const {
  return Options()->PaletteType() == TCvPaletteType::ptRGB333 && Options()->PaletteMode() == TCvPaletteMode::pmCustom;
}

// The palette and column count passed in are ignored. The editor always opens on the options' full
// palette, or on an empty one when the options give none.
void TCvZxSpectrumNextNxiEngineUI::EditPalette(TCvPalette256&, int32_t) {
  TCvPalette256 full;
  if (const TCvPalette* colors = Options()->GetFullPalette()) full.AssignColors(colors);
  TCvDestEngineUIEx::EditPalette(full, 32);
}

TCvZxSpectrumNext640x256x4EngineUI::TCvZxSpectrumNext640x256x4EngineUI(QWidget* AOwner,
                                                                       TCvDestEngineOptions* AOptions)
    : TCvZxSpectrumNextNxiEngineUI(AOwner, AOptions, false) {}

TCvZxSpectumNextLoRes8EngineUI::TCvZxSpectumNextLoRes8EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // There is no custom mode here, and no palette strip or fixed colours, because the file holds
  // only fixed-palette codes.
  CreateModeControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                     ModeBit(TCvPaletteMode::pmColor));
  CreateDitheringControls(false, false);
}

void TCvZxSpectumNextLoRes8EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

TCvDestEngineUI* MakeNxiPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxSpectrumNextNxiEngineUI>(AOwner, AOptions);
}
TCvDestEngineUI* Make640Panel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxSpectrumNext640x256x4EngineUI>(AOwner, AOptions);
}
TCvDestEngineUI* MakeLoRes4Panel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxSpectumNextLoRes4EngineUI>(AOwner, AOptions);
}
TCvDestEngineUI* MakeLoRes8Panel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxSpectumNextLoRes8EngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterZxSpectrumNextDestEngineUIs() {
  using namespace CvSavePlatformZxSpectrumNext;
  // Both 256-colour writers get the same factory, and so the same panel class.
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumNext256x192x8Engine>(), &MakeNxiPanel);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumNext320x256x8Engine>(), &MakeNxiPanel);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectrumNext640x256x4Engine>(), &Make640Panel);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectumNextLoRes4Engine>(), &MakeLoRes4Panel);
  RegisterDestEngineUI(CvEngineClass<TCvZxSpectumNextLoRes8Engine>(), &MakeLoRes8Panel);
}
