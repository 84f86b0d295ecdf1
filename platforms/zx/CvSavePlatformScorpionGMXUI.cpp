/*
 * Builds the option panel shared by both Scorpion GMX modes. The constructor creates the control
 * groups and ties some of them to the palette mode combo. ArrangeControls lays the groups out
 * after the base controls, and the registration hands one factory to both engines.
 */
#include "platforms/zx/CvSavePlatformScorpionGMXUI.h"

#include "platforms/zx/CvSavePlatformScorpionGMX.h"

TCvScorpionGMXEngineUI::TCvScorpionGMXEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateZxSpectrumPaletteControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                                  ModeBit(TCvPaletteMode::pmColor));
  CreateColorUsageControls(true);
  CreateDitheringControls(true, true);
  // Colour usage only in the colour mode; block limits whenever there are
  // attribute cells, that is in every mode but black and white.
  ModeCombo->AddRelated(2, ColorUsageLabel, false);
  ModeCombo->AddRelated(2, ColorUsageCombo, false);
  ModeCombo->AddRelated(0, LimitInsideBlockCheckBox, true);
  ModeCombo->AddRelated(0, LimitAtBoundaryCheckBox, true);
}

// Base controls first, then the groups in the order the constructor created them.
void TCvScorpionGMXEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

TCvDestEngineUI* MakeScorpionGMXPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvScorpionGMXEngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterScorpionGMXDestEngineUIs() {
  using namespace CvSavePlatformScorpionGMX;
  // Both modes use the same panel, made through CvCreateEngineUI.
  RegisterDestEngineUI(CvEngineClass<TCvScorpionGMX640Engine>(), &MakeScorpionGMXPanel);
  RegisterDestEngineUI(CvEngineClass<TCvScorpionGMX160Engine>(), &MakeScorpionGMXPanel);
}
