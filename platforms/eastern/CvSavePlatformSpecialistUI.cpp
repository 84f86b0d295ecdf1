/*
 * Builds the option panels of the three Specialist writers and files each panel under its engine.
 * The standard and MX panels share one class; its mode set decides the strip width and whether the
 * block-limit checkboxes are tied to the black-and-white entry. The Lines panel has a class of its
 * own.
 */
#include "platforms/eastern/CvSavePlatformSpecialistUI.h"

#include "platforms/eastern/CvSavePlatformSpecialist.h"

namespace CvSavePlatformSpecialist {

namespace {
using SM = TCvPaletteMode;
}  // namespace

TCvSpecialistEngineUI::TCvSpecialistEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSpecialistEngineUI(AOwner, AOptions,
                            ModeBit(SM::pmBlackWhite) | ModeBit(SM::pmColors5) | ModeBit(SM::pmColors8)) {}

TCvSpecialistEngineUI::TCvSpecialistEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions,
                                             TModeSet APaletteModes)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({TCvPixelAspect::pa0_92x1, TCvPixelAspect::pa1x1}, false);
  CreatePaletteSeparator();
  CreateModeControls(APaletteModes);
  // The strip has sixteen swatches only when the colour mode is in the set, as on the MX panel;
  // the standard panel shows 8.
  CreateDestPalette((APaletteModes & ModeBit(SM::pmColor)) != 0 ? 16 : 8, 1, true);
  CreateDitheringControls(true, true);
  // Panels without black and white, such as MX, skip the relations below.
  if ((APaletteModes & ModeBit(SM::pmBlackWhite)) == 0) return;
  // The block limits shape the error of colour cells; black/white has none.
  ModeCombo->AddRelated(0, LimitInsideBlockCheckBox, true);
  ModeCombo->AddRelated(0, LimitAtBoundaryCheckBox, true);
}

void TCvSpecialistEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvSpecialistMXEngineUI::TCvSpecialistMXEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvSpecialistEngineUI(AOwner, AOptions, ModeBit(SM::pmGray) | ModeBit(SM::pmColor)) {}

TCvSpecialistLinesEngineUI::TCvSpecialistLinesEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  // Lines offers only the 23x75 and 1x3 aspects; the 1 : 3 aspect matches its rows being shown
  // three lines high.
  CreatePositionControls({TCvPixelAspect::pa23x75, TCvPixelAspect::pa1x3}, false);
  CreatePaletteSeparator();
  CreateModeControls(ModeBit(SM::pmColors5) | ModeBit(SM::pmColors8));
  // Eight swatches, one for each of the eight BGR111 colours that Convert dithers to.
  CreateDestPalette(8, 1, true);
  CreateDitheringControls(false, false);
}

void TCvSpecialistLinesEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformSpecialist

void RegisterSpecialistDestEngineUIs() {
  using namespace CvSavePlatformSpecialist;
  RegisterDestEngineUI(CvEngineClass<TCvSpecialistEngine>(), &CvMakeEngineUI<TCvSpecialistEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSpecialistLinesEngine>(), &CvMakeEngineUI<TCvSpecialistLinesEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvSpecialistMXEngine>(), &CvMakeEngineUI<TCvSpecialistMXEngineUI>);
}
