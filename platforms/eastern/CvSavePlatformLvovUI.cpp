/*
 * Builds the option panel shared by both Lvov writers. It offers position controls limited to the
 * 1x1 and 7x5 aspects, and a palette list holding "Auto" followed by one captioned item per entry
 * of LvovPorts, each with a picture of its four colours. Below these sit a four-colour destination
 * palette and the dithering controls. The pictures are made from the ports' sorted colours, as are
 * the captions. They are rebuilt on every metrics update, so their height follows the current line
 * height.
 */
#include "platforms/eastern/CvSavePlatformLvovUI.h"

#include <QFontMetrics>
#include <QImage>

#include <algorithm>
#include <string>

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvPlatformLvov.h"
#include "platforms/eastern/CvSavePlatformLvov.h"
#include "shell/velShellForm.h"

namespace CvSavePlatformLvov {

using namespace CvPlatformLvov;

namespace {

// "Black/Blue/Red/Green (15)" for port 15.
QString LvovPaletteCaption(uint8_t APort) {
  TCvLvovColors colors;
  // The colours are sorted, so the names appear in the same order as the colours in the item's
  // picture.
  DecodeLvovPalettePort(colors, APort, true);
  std::string text;
  for (const TCvStdRGBColor& color : colors) {
    if (!text.empty()) text += "/";
    text += ColorName(color);
  }
  // The port value follows the names as a decimal number in brackets.
  return QString::fromStdString(text + " (" + std::to_string(int(APort)) + ")");
}

}  // namespace

TCvLvovEngineUI::TCvLvovEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({TCvPixelAspect::pa1x1, TCvPixelAspect::pa7x5}, false);
  CreatePaletteSeparator();
  CreatePaletteIndexControls();
  // This needs PaletteIndexCombo, which CreatePaletteIndexControls has just created, and takes the
  // picture height from the current font.
  FillLvovPalettePictures(QFontMetrics(font()).height());
  PaletteIndexCombo->AddItem(QStringLiteral("Auto"));
  // Item 0 is "Auto" and item i shows LvovPorts[i - 1], so combo positions equal the options'
  // 1-based palette index.
  for (uint8_t port : LvovPorts) PaletteIndexCombo->AddItem(LvovPaletteCaption(port));
  PaletteIndexCombo->setMaxVisibleItems(15);
  // A stored index outside 0..LvovPortCount is clamped into range; for example, -1 selects "Auto".
  PaletteIndexCombo->setCurrentIndex(std::clamp(AOptions->PaletteIndex(), 0, LvovPortCount));
  CreateDestPalette(4, 1, true);
  CreatePaletteIndexLabel();
  CreateDitheringControls(false, false);
}

void TCvLvovEngineUI::FillLvovPalettePictures(int32_t ALineHeight) {
  // Pictures are two pixels shorter than a line but never under 3: a line height of 16 gives
  // images 14 high and 56 wide, room for four colours.
  const int32_t height = std::max(ALineHeight - 2, 3);
  // The method runs again on every metrics update, so the previous list is deleted before a new
  // one replaces it.
  delete PaletteImages;
  PaletteImages = new TCvImageList(this, 4 * height, height);
  TCvPalette256 palette;
  // There are LvovPortCount + 1 pictures. Picture 0 is an empty palette for "Auto", so picture i
  // lines up with combo item i.
  for (int32_t i = 0; i <= LvovPortCount; ++i) {
    palette.Clear();
    if (i > 0) {
      TCvLvovColors colors;
      DecodeLvovPalettePort(colors, LvovPorts[size_t(i - 1)], true);
      LoadLvovPalette(colors, palette);
    }
    AddPalettePicture(*PaletteImages, palette);
  }
  PaletteIndexCombo->SetImages(PaletteImages);
  // Icons are set only for the items the combo holds at the time of the call.
  for (int i = 0; i < PaletteIndexCombo->count(); ++i)
    PaletteIndexCombo->setItemIcon(i, QIcon(PaletteImages->Pixmap(i)));
}

void TCvLvovEngineUI::UpdateMetrics(const TvelShellUI& AUI) {
  TCvDestEngineUIEx::UpdateMetrics(AUI);
  // Rebuilds the pictures for a height of one line in the new metrics.
  FillLvovPalettePictures(AUI.LinesToHeight(1));
}

void TCvLvovEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformLvov

void RegisterLvovDestEngineUIs() {
  using namespace CvSavePlatformLvov;
  // Both Lvov writers use the same panel class.
  RegisterDestEngineUI(CvEngineClass<TCvLvov2Engine>(), &CvMakeEngineUI<TCvLvovEngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvLvovEngine>(), &CvMakeEngineUI<TCvLvovEngineUI>);
}
