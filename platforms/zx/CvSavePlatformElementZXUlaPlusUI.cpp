/*
 * Builds the ElementZX ULA+ and Timex hi-colour option panels and registers four writers. The 8 x
 * 8 and 8 x 1 ULA+ writers share one panel, the hi-colour writer gets its own, and the hi-res
 * writer reuses the Timex mono panel. The ULA+ panel opens its palette editor on the ULAplus
 * colours of the options' palette type.
 */
#include "platforms/zx/CvSavePlatformElementZXUlaPlusUI.h"

#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformElementZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformTimexUI.h"

TCvElementZXSCRUlaPlusEngineUI::TCvElementZXSCRUlaPlusEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateElementZXUlaPlusPaletteControls();
  CreateDitheringControls(false, true);
}

void TCvElementZXSCRUlaPlusEngineUI::CreateElementZXUlaPlusPaletteControls() {
  CreatePaletteSeparator();
  CreateModeControls(ModeBit(TCvPaletteMode::pmGray) | ModeBit(TCvPaletteMode::pmColor17) |
                     ModeBit(TCvPaletteMode::pmColor64) | ModeBit(TCvPaletteMode::pmCustom));
  // Four CLUTs of 16: the whole set of colours one screen can show.
  CreateDestPalette(16, 4, true);
  CreateFixedPaletteControls(17, 1);
}

void TCvElementZXSCRUlaPlusEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

// APalette is overwritten with the full ULAplus set of the current type before the base editor
// opens, so the editor offers those colours whatever APalette held.
void TCvElementZXSCRUlaPlusEngineUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  CvPlatformZxSpectrumUlaPlus::GetULAplusPalette(APalette, Options()->PaletteType());
  TCvDestEngineUIEx::EditPalette(APalette, AColumns);
}

TCvElementZXTimerHiColorEngineUI::TCvElementZXTimerHiColorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // Only gray and colour are listed, so colour is the second entry, index 1 in the AddRelated
  // calls below; the standard screen panel uses index 2 because it also lists black/white.
  CreateModeControls(ModeBit(TCvPaletteMode::pmGray) | ModeBit(TCvPaletteMode::pmColor));
  CreateColorUsageControls(true);
  // The first argument, true, adds the block limits that the other ElementZX panels leave off.
  CreateDitheringControls(true, true);
  // Colour usage means something only in the colour mode (the second entry).
  ModeCombo->AddRelated(1, ColorUsageLabel, false);
  ModeCombo->AddRelated(1, ColorUsageCombo, false);
}

void TCvElementZXTimerHiColorEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

TCvDestEngineUI* MakeUlaPlusPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvElementZXSCRUlaPlusEngineUI>(AOwner, AOptions);
}
TCvDestEngineUI* MakeHiColorPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvElementZXTimerHiColorEngineUI>(AOwner, AOptions);
}
TCvDestEngineUI* MakeHiResPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvTimexMonoEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterElementZXUlaPlusDestEngineUIs() {
  using namespace CvSavePlatformElementZX;
  RegisterDestEngineUI(CvEngineClass<TCvElementZXSCRUlaPlusEngine>(), &MakeUlaPlusPanel);
  RegisterDestEngineUI(CvEngineClass<TCvElementZXTimexHiColorEngine>(), &MakeHiColorPanel);
  RegisterDestEngineUI(CvEngineClass<TCvElementZXTimexHiColorUlaPlusEngine>(), &MakeUlaPlusPanel);
  // Hi-res reuses the Timex writer's mono panel, which matches the Timex mono options that its
  // engine creates.
  RegisterDestEngineUI(CvEngineClass<TCvElementZXTimexHiResEngine>(), &MakeHiResPanel);
}
