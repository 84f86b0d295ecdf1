/*
 * Builds the option panels of the MSX Screen 10 and Screen 12 engines and files them under the
 * four YJK engines. Each constructor creates its control groups, and its ArrangeControls places
 * them top to bottom in the same order, moving ATop down past each group. The Screen 10 panel adds
 * a palette group between position and dithering, which the Screen 12 panel lacks.
 */
#include "platforms/msx/CvSavePlatformMSXYJKUI.h"

#include "platforms/msx/CvSavePlatformMSXYJK.h"

TCvMSXScr10EngineUI::TCvMSXScr10EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteControls();
  // The palette type combo offers only YJK and YJK+YAE, then shows the type the options already
  // hold.
  for (TCvPaletteType type : {TCvPaletteType::ptMSXYJK, TCvPaletteType::ptMSXYJK_YAE})
    CustomPaletteCombo->AddPaletteType(type);
  CustomPaletteCombo->SetPaletteType(Options()->PaletteType());
  // The destination palette and the fixed colours both take 16 entries.
  CreateDestPalette(16, 1, false);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
  CreateCommentSeparator();
  CreateCommentControls(true);
}

// The base class places its own controls first, so every group here starts below them.
void TCvMSXScr10EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
  ArrangeCommentControls(AUI, ATop);
}

TCvMSXScr12EngineUI::TCvMSXScr12EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls({}, false);
  CreateDitheringControls(false, false);
  CreateCommentSeparator();
  CreateCommentControls(true);
}

void TCvMSXScr12EngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeDimensionControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
  ArrangeCommentControls(AUI, ATop);
}

namespace {

TCvDestEngineUI* MakeScr10Panel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvMSXScr10EngineUI>(AOwner, AOptions);
}

TCvDestEngineUI* MakeScr12Panel(QWidget* AOwner, TCvDestEngineOptions* AOptions) {
  return CvCreateEngineUI<TCvMSXScr12EngineUI>(AOwner, AOptions);
}

}  // namespace

void RegisterMSXYJKDestEngineUIs() {
  using namespace CvSavePlatformMSX;
  // The single and the interlaced engine of each screen share one panel factory.
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr10Engine>(), &MakeScr10Panel);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr10InterlacedEngine>(), &MakeScr10Panel);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr12Engine>(), &MakeScr12Panel);
  RegisterDestEngineUI(CvEngineClass<TCvMSXScr12InterlacedEngine>(), &MakeScr12Panel);
}
