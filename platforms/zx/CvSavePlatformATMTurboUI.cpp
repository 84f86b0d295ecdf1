/*
 * Builds the option panels of the two ATM Turbo writers and files each panel under its engine
 * class. A shared base adds the palette group (the black/white, gray, colour and custom modes, a
 * 16 x 1 destination strip and the fixed-palette controls). It lays the controls out in this
 * order: base, size, position, palette, dithering. The two panels differ only in the pixel aspects
 * they offer and the flags they pass for the dithering controls. The multicolour panel also ties
 * both block-limit boxes to mode item 0.
 */
#include "platforms/zx/CvSavePlatformATMTurboUI.h"

#include "platforms/zx/CvSavePlatformATMTurbo.h"

using namespace CvSavePlatformATMTurbo;

TCvATMEngineBaseUI::TCvATMEngineBaseUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {}

void TCvATMEngineBaseUI::CreatePaletteGroup() {
  CreatePaletteSeparator();
  CreateModeControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                     ModeBit(TCvPaletteMode::pmColor) | ModeBit(TCvPaletteMode::pmCustom));
  CreateDestPalette(16, 1, true);
  CreateFixedPaletteControls(16, 1);
}

void TCvATMEngineBaseUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

void TCvATMEngineBaseUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  // The editor always opens on the machine's 64 colours, replacing whatever APalette held before.
  APalette.Assign(MakeATMPalette().get());
  TCvDestEngineUIEx::EditPalette(APalette, AColumns);
}

TCvATMEngineUI::TCvATMEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvATMEngineBaseUI(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls({TCvPixelAspect::pa5x6}, false);
  CreatePaletteGroup();
  CreateDitheringControls(false, false);
}

TCvATMMiltiColorEngineUI::TCvATMMiltiColorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvATMEngineBaseUI(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls({TCvPixelAspect::pa5x12, TCvPixelAspect::pa1x2}, false);
  CreatePaletteGroup();
  CreateDitheringControls(true, true);
  // The block limits shape the error of colour cells; black/white has none.
  ModeCombo->AddRelated(0, LimitInsideBlockCheckBox, true);
  ModeCombo->AddRelated(0, LimitAtBoundaryCheckBox, true);
}

void RegisterATMTurboDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<TCvATMEngine>(), &CvMakeEngineUI<TCvATMEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvATMMultiColorEngine>(), &CvMakeEngineUI<TCvATMMiltiColorEngineUI>);
}
