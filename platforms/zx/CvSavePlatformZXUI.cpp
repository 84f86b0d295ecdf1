/*
 * Builds the standard ZX Spectrum option panel and starts registration of the whole ZX family. The
 * constructor creates position, ZX palette, colour-usage and dithering controls, and ties colour
 * usage to the mode combo. ArrangeControls lays these out in that order after the base controls.
 */
#include "platforms/zx/CvSavePlatformZXUI.h"

#include "platforms/zx/CvSavePlatformElementZXUI.h"
#include "platforms/zx/CvSavePlatformScorpionGMXUI.h"
#include "platforms/zx/CvSavePlatformTimexUI.h"
#include "platforms/zx/CvSavePlatformZX.h"
#include "platforms/zx/CvSavePlatformZXGigaInterlacedUI.h"
#include "platforms/zx/CvSavePlatformZXGigascreenUI.h"
#include "platforms/zx/CvSavePlatformZXInterlacedUI.h"
#include "platforms/zx/CvSavePlatformZXMultiGigascreenUI.h"
#include "platforms/zx/CvSavePlatformZXMulticolorUI.h"
#include "platforms/zx/CvSavePlatformZXTricolorUI.h"

TCvZxSpectrumColorEngineUI::TCvZxSpectrumColorEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateZxSpectrumPaletteControls(ModeBit(TCvPaletteMode::pmBlackWhite) | ModeBit(TCvPaletteMode::pmGray) |
                                  ModeBit(TCvPaletteMode::pmColor));
  CreateColorUsageControls(true);
  CreateDitheringControls(false, true);
  // Colour usage means something only in the colour mode (the third entry).
  ModeCombo->AddRelated(2, ColorUsageLabel, false);
  ModeCombo->AddRelated(2, ColorUsageCombo, false);
}

void TCvZxSpectrumColorEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeColorUsageControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

namespace {

// The factory handed to the registry; it creates the panel for the given owner widget and options.
TCvDestEngineUI* MakeZxSpectrumPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvZxSpectrumColorEngineUI>(AOwner, AOptions);
}

}  // namespace

// The standard-screen panel is registered here directly. Each related family then runs its own
// registration, so this single call covers every panel header included above.
void RegisterZXDestEngineUIs() {
  RegisterDestEngineUI(CvEngineClass<CvSavePlatformZxSpectrum::TCvZxSpectrumEngine>(), &MakeZxSpectrumPanel);
  RegisterZXInterlacedDestEngineUIs();
  RegisterZXGigaInterlacedDestEngineUIs();
  RegisterZXMulticolorDestEngineUIs();
  RegisterZXGigascreenDestEngineUIs();
  RegisterZXMultiGigascreenDestEngineUIs();
  RegisterZXTricolorDestEngineUIs();
  RegisterTimexDestEngineUIs();
  RegisterScorpionGMXDestEngineUIs();
  RegisterElementZXDestEngineUIs();
}
