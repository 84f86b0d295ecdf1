/*
 * Builds the option panels of the ElementZX standard, HRC, two-frame and two-layer writers, and
 * registers every ElementZX panel, including those of the Radastan, ULA+, Timex, HRXC, KLayer,
 * HGFX and HAM writers. Each constructor creates its control groups, and the matching
 * ArrangeControls places them in the same order. Three small factories wrap CvCreateEngineUI so
 * RegisterDestEngineUI can keep one function pointer for each writer class. A single panel type
 * may serve several writers.
 */
#include "platforms/zx/CvSavePlatformElementZXUI.h"

#include "platforms/zx/CvSavePlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXHRXCLayerUI.h"
#include "platforms/zx/CvSavePlatformElementZXHGFXUI.h"
#include "platforms/zx/CvSavePlatformElementZXHAMUI.h"
#include "platforms/zx/CvSavePlatformElementZXHRXCUI.h"
#include "platforms/zx/CvSavePlatformElementZXUlaPlusUI.h"
#include "platforms/zx/CvSavePlatformRadastanUI.h"

TCvElementZXSCREngineUI::TCvElementZXSCREngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // With these three modes the colour mode is the third entry, index 2 in the AddRelated calls
  // below, so changing the set of modes can move that index.
  CreateModeControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                     ModeBit(TCvPaletteMode::pmColor));
  // Passing true offers the forced-brightness usage, which the two-frame panel leaves out by
  // passing false.
  CreateColorUsageControls(true);
  CreateDitheringControls(false, true);
  // Colour usage means something only in the colour mode (the third entry).
  ModeCombo->AddRelated(2, ColorUsageLabel, false);
  ModeCombo->AddRelated(2, ColorUsageCombo, false);
}

void TCvElementZXSCREngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvElementZXSCRGigaEngineUI::TCvElementZXSCRGigaEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateModeControls(ModeBit(TCvPaletteMode::pmGray) | ModeBit(TCvPaletteMode::pmColor));
  // Gray uses the usage too (which whites the two frames reach).
  CreateColorUsageControls(false);
  CreateDitheringControls(false, true);
}

void TCvElementZXSCRGigaEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvElementZXSCRLayerEngineUI::TCvElementZXSCRLayerEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateModeControls(ModeBit(TCvPaletteMode::pmGray) | ModeBit(TCvPaletteMode::pmColor));
  CreateDitheringControls(false, true);
}

void TCvElementZXSCRLayerEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

// One factory for each panel type; the registrations below attach the same factory to more than
// one writer.
TCvDestEngineUI* MakeScreenPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvElementZXSCREngineUI>(AOwner, AOptions);
}
TCvDestEngineUI* MakeGigaPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvElementZXSCRGigaEngineUI>(AOwner, AOptions);
}
TCvDestEngineUI* MakeLayerPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvElementZXSCRLayerEngineUI>(AOwner, AOptions);
}

}  // namespace

// The standard and HRC writers share the screen panel, the two-frame writers the Giga panel, and
// the two-layer writers the layer panel, because each pair uses the same controls. The other
// families register through their own functions.
void RegisterElementZXDestEngineUIs() {
  using namespace CvSavePlatformElementZX;
  RegisterDestEngineUI(CvEngineClass<TCvElementZXSCREngine>(), &MakeScreenPanel);
  RegisterDestEngineUI(CvEngineClass<TCvElementZXHRCEngine>(), &MakeScreenPanel);
  RegisterDestEngineUI(CvEngineClass<TCvElementZXSCRGigaEngine>(), &MakeGigaPanel);
  RegisterDestEngineUI(CvEngineClass<TCvElementZXHRCGigaEngine>(), &MakeGigaPanel);
  RegisterDestEngineUI(CvEngineClass<TCvElementZXSCRLayerEngine>(), &MakeLayerPanel);
  RegisterElementZXRadastanDestEngineUI();
  RegisterDestEngineUI(CvEngineClass<TCvElementZXHRCLayerEngine>(), &MakeLayerPanel);
  RegisterElementZXUlaPlusDestEngineUIs();
  RegisterElementZXHRXCDestEngineUIs();
  RegisterElementZXHRXCLayerDestEngineUIs();
  RegisterElementZXHGFXDestEngineUIs();
  RegisterElementZXHAMDestEngineUIs();
}
