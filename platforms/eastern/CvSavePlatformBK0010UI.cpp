/*
 * Builds the option panels of the BK-0011 writers and files each one under its engine.
 * TCvBKEngineUI serves both four-colour modes: its constructor creates position, palette, flicker
 * (two-frame only) and dithering controls, and ArrangeControls lays them out in that same order.
 * The palette list holds "Auto" and then one item per fixed palette, each with a picture that is
 * rebuilt whenever the metrics change, so the pictures follow the line height. The per-line mode
 * shows a strip of every colour a line may take, and both black-and-white writers share one panel
 * with only position and dithering.
 */
#include "platforms/eastern/CvSavePlatformBK0010UI.h"

#include <QFontMetrics>
#include <QImage>

#include <algorithm>

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvPlatformBK0010.h"
#include "platforms/eastern/CvSavePlatformBK0010.h"
#include "shell/velShellForm.h"

namespace CvSavePlatformBK0010 {

using namespace CvPlatformBK0010;

namespace {

using M = TCvPaletteMode;

constexpr TCvDestEngineUIEx::TModeSet BKModeBit(M AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

// "Black/Blue/Green/Red (0)" for palette 0.
QString BKPaletteCaption(int32_t ANumber) {
  std::string text;
  for (const TCvStdRGBColor& color : BK0011Palettes[size_t(ANumber)]) {
    if (!text.empty()) text += "/";
    text += ColorName(color);
  }
  return QString::fromStdString(text + " (" + std::to_string(ANumber) + ")");
}

}  // namespace

TCvBKEngineUI::TCvBKEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen)
    : TCvDestEngineUIEx(AOwner, AOptions), FGigascreen(AGigascreen) {
  CreatePositionControls({}, false);
  CreatePaletteSection();
  if (FGigascreen) CreateMaxFlickeringControls();
  CreateDitheringControls(false, false);
}

void TCvBKEngineUI::CreatePaletteSection() {
  CreatePaletteSeparator();
  CreatePaletteIndexControls();
  FillBKPalettePictures(QFontMetrics(font()).height());
  PaletteIndexCombo->AddItem(QStringLiteral("Auto"));
  // The captions count from 0 and follow "Auto", so palette n sits at list index n + 1.
  for (int32_t n = 0; n < BK0011PaletteCount; ++n) PaletteIndexCombo->AddItem(BKPaletteCaption(n));
  PaletteIndexCombo->setMaxVisibleItems(BK0011PaletteCount + 1);
  // Index 0 is "Auto"; a stored index outside 0..BK0011PaletteCount is pulled to the nearest end
  // of the list.
  PaletteIndexCombo->setCurrentIndex(std::clamp(Options()->PaletteIndex(), 0, BK0011PaletteCount));
  // The two-frame mode offers gray and colour; the single-frame mode offers black-and-white and
  // colour.
  CreateModeControls(FGigascreen ? BKModeBit(M::pmGray) | BKModeBit(M::pmColor)
                                 : BKModeBit(M::pmBlackWhite) | BKModeBit(M::pmColor));
  // Four wide, and four high in the two-frame mode, where the palette holds the 16 mixes;
  // otherwise the four colours fit one row.
  CreateDestPalette(4, FGigascreen ? 4 : 1, true);
  CreatePaletteIndexLabel();
}

void TCvBKEngineUI::FillBKPalettePictures(int32_t ALineHeight) {
  // A picture is four cells wide and at least 3 pixels high: a line height of 16 gives 56 x 14,
  // and a line height of 4 still gives 3 rather than 2.
  const int32_t height = std::max(ALineHeight - 2, 3);
  // This runs again on each metrics change, so the previous list is freed before it is replaced.
  delete PaletteImages;
  PaletteImages = new TCvImageList(this, 4 * height, height);
  TCvPalette256 palette;
  // k runs up to BK0011PaletteCount inclusive, which gives one picture per list item with "Auto"
  // counted, and item k takes picture k.
  for (int32_t k = 0; k <= BK0011PaletteCount; ++k) {
    GetBK0011Palette(k, palette);
    AddPalettePicture(*PaletteImages, palette);
  }
  PaletteIndexCombo->SetImages(PaletteImages);
  // This loop only reaches items already in the list. At construction it runs before any item is
  // added and sets no icon; calls from UpdateMetrics reach every item.
  for (int i = 0; i < PaletteIndexCombo->count(); ++i)
    PaletteIndexCombo->setItemIcon(i, QIcon(PaletteImages->Pixmap(i)));
}

void TCvBKEngineUI::UpdateMetrics(const TvelShellUI& AUI) {
  TCvDestEngineUIEx::UpdateMetrics(AUI);
  FillBKPalettePictures(AUI.LinesToHeight(1));
}

void TCvBKEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeMaxFlickeringControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvBK1PCHGEngineUI::TCvBK1PCHGEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  TCvPalette256 all;
  // The strip is as long as the number of colours in all the palettes together.
  GetBK0011AllPalettes(all);
  CreateDestPalette(all.Count(), 1, true);
  CreateDitheringControls(false, false);
}

void TCvBK1PCHGEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvBKMonoUI::TCvBKMonoUI(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateDitheringControls(false, false);
}

void TCvBKMonoUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformBK0010

// Both black-and-white writers use the same panel.
void RegisterBK0010DestEngineUIs() {
  using namespace CvSavePlatformBK0010;
  RegisterDestEngineUI(CvEngineClass<TCvBK1Engine>(), &CvMakeEngineUI<TCvBK1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBK1PCHGEngine>(), &CvMakeEngineUI<TCvBK1PCHGEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBK2Engine>(), &CvMakeEngineUI<TCvBK2EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBKMonoEngine>(), &CvMakeEngineUI<TCvBKMonoUI>);
  RegisterDestEngineUI(CvEngineClass<TCvBKMono2Engine>(), &CvMakeEngineUI<TCvBKMonoUI>);
}
