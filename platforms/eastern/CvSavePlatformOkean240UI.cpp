/*
 * Builds the option panels for the Okean-240 writers and files them under their engines. One
 * colour panel class serves both colour engines and differs only in the gigascreen flag: its
 * constructor creates position, palette, flicker-limit (gigascreen only) and dithering controls,
 * and ArrangeControls lays them out in that same order. FillOkeanPictures builds the palette and
 * background pictures and attaches them to the two lists. It first runs with the widget's font
 * height and runs again from UpdateMetrics with the shell's line height, each time replacing both
 * image lists. The mono engines get a panel with only position and dithering.
 */
#include "platforms/eastern/CvSavePlatformOkean240UI.h"

#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <algorithm>

#include "app/controls/CvPaletteComboBoxes.h"
#include "platforms/eastern/CvPlatformOkean240.h"
#include "platforms/eastern/CvSavePlatformOkean240.h"
#include "shell/velShellForm.h"

namespace CvSavePlatformOkean240 {

using namespace CvPlatformOkean240;

namespace {

using M = TCvPaletteMode;

// Listed in the order of OkeanBackgrounds, so name k sits at list item k + 1 and picture k + 1,
// after "Auto".
const char* const OkeanBackgroundNames[OkeanBackgroundCount] = {
    "Black", "Dark red", "Dark blue", "Dark magenta", "Dark green", "Dark yellow", "Dark cyan", "Gray"};

// "Black/Red/Green/Blue (0)" for palette number 0.
QString OkeanPaletteCaption(int32_t ANumber) {
  std::string caption;
  for (const TCvStdRGBColor& c : OkeanPalettes[size_t(ANumber)]) {
    // The slash goes only before the second and later names, so the caption never starts with one.
    if (!caption.empty()) caption += "/";
    caption += ColorName(c);
  }
  return QString::fromStdString(caption + " (" + std::to_string(ANumber) + ")");
}

// A picture that shows nothing: every pixel in the transparent mask.
void AddEmptyPicture(TCvImageList& AList) {
  // Both use the list's own size, so the empty picture lines up with the palette pictures added
  // after it at index 0.
  QImage image(AList.Width(), AList.Height(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QImage mask(AList.Width(), AList.Height(), QImage::Format_RGB32);
  mask.fill(Qt::white);
  AList.Add(image, mask);
}

}  // namespace

TCvOkeanEngineUI::TCvOkeanEngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, bool AGigascreen)
    : TCvDestEngineUIEx(AOwner, AOptions), Gigascreen(AGigascreen) {
  CreatePositionControls({}, false);
  CreatePaletteSection();
  if (Gigascreen) CreateMaxFlickeringControls();
  CreateDitheringControls(false, false);
}

void TCvOkeanEngineUI::CreatePaletteSection() {
  CreatePaletteSeparator();
  CreatePaletteIndexControls();
  CreateBorderColorControls();
  // Sized from the widget font because shell metrics are not known yet; UpdateMetrics rebuilds the
  // pictures later.
  FillOkeanPictures(QFontMetrics(font()).height());
  PaletteIndexCombo->AddItem(QStringLiteral("Auto"));
  // Item n + 1 captions palette n. For example, item 1 shows "(0)" beside picture 1, which
  // FillOkeanPictures loaded with LoadOkeanPalette(1).
  for (int32_t n = 0; n < OkeanPaletteCount; ++n) PaletteIndexCombo->AddItem(OkeanPaletteCaption(n));
  PaletteIndexCombo->setMaxVisibleItems(PaletteIndexCombo->count());
  // Clamped to the list's full range, 0 to OkeanPaletteCount: a negative stored value shows
  // "Auto", and a too-large one shows the last palette.
  PaletteIndexCombo->setCurrentIndex(std::clamp(Options()->PaletteIndex(), 0, OkeanPaletteCount));
  BorderColorLabel->SetCaption(QStringLiteral("Background color:"));
  BorderColorCombo->addItem(QStringLiteral("Auto"));
  for (const char* name : OkeanBackgroundNames) BorderColorCombo->addItem(QString::fromUtf8(name));
  // FillOkeanPictures ran before these items existed, so their icons are set here; later rebuilds
  // set them again.
  for (int i = 0; i < BorderColorCombo->count(); ++i)
    BorderColorCombo->setItemIcon(i, QIcon(BorderColorImages->Pixmap(i)));
  BorderColorCombo->setMaxVisibleItems(BorderColorCombo->count());
  // The options' choice, "Auto" for new options: a panel made again for
  // the same options keeps the user's background.
  BorderColorCombo->setCurrentIndex(std::clamp(Options()->BorderColorIndex(), 0, OkeanBackgroundCount));
  // Gigascreen offers gray and colour, while the plain mode offers black/white and colour.
  CreateModeControls(Gigascreen ? ModeBit(M::pmGray) | ModeBit(M::pmColor)
                                : ModeBit(M::pmBlackWhite) | ModeBit(M::pmColor));
  CreateDestPalette(4, Gigascreen ? 4 : 1, true);
  CreatePaletteIndexLabel();
}

void TCvOkeanEngineUI::FillOkeanPictures(int32_t ALineHeight) {
  // For example, a line height of 16 gives 14-pixel pictures: palettes 56 wide, backgrounds 17
  // wide. A height below 5 still gives 3.
  const int32_t height = std::max(ALineHeight - 2, 3);
  // Each call replaces the previous list; the lists are attached to the combos again below.
  delete PaletteImages;
  PaletteImages = new TCvImageList(this, 4 * height, height);
  AddEmptyPicture(*PaletteImages);
  TCvPalette256 palette;
  // Runs from 1 to OkeanPaletteCount inclusive, adding one picture per palette after the empty
  // "Auto" picture at 0.
  for (int32_t index = 1; index <= OkeanPaletteCount; ++index) {
    LoadOkeanPalette(index, palette);
    AddPalettePicture(*PaletteImages, palette);
  }
  delete BorderColorImages;
  BorderColorImages = new TCvImageList(this, height + 3, height);
  AddEmptyPicture(*BorderColorImages);
  for (const TCvLinRGBColor& background : OkeanBackgrounds) {
    // Cleared each time, so every background picture shows just its one colour.
    palette.Clear();
    palette.AddLinRGB(background);
    AddPalettePicture(*BorderColorImages, palette);
  }
  if (PaletteIndexCombo) {
    PaletteIndexCombo->SetImages(PaletteImages);
    // The icon size equals the picture size, so icons are shown unscaled.
    PaletteIndexCombo->setIconSize(QSize(PaletteImages->Width(), PaletteImages->Height()));
    for (int i = 0; i < PaletteIndexCombo->count(); ++i)
      PaletteIndexCombo->setItemIcon(i, QIcon(PaletteImages->Pixmap(i)));
  }
  if (BorderColorCombo) {
    BorderColorCombo->setIconSize(QSize(BorderColorImages->Width(), BorderColorImages->Height()));
    for (int i = 0; i < BorderColorCombo->count(); ++i)
      BorderColorCombo->setItemIcon(i, QIcon(BorderColorImages->Pixmap(i)));
  }
}

void TCvOkeanEngineUI::UpdateMetrics(const TvelShellUI& AUI) {
  TCvDestEngineUIEx::UpdateMetrics(AUI);
  // Runs after the base class so the pictures follow the shell's line height rather than the font
  // measured at construction.
  FillOkeanPictures(AUI.LinesToHeight(1));
}

void TCvOkeanEngineUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangePaletteControls(AUI, ATop);
  // Placed after ArrangePaletteControls has sized the palette list, so the background list takes
  // that width and both line up.
  if (PaletteIndexCombo && BorderColorCombo) BorderColorCombo->resize(PaletteIndexCombo->width(), BorderColorCombo->height());
  ArrangeMaxFlickeringControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

TCvOkeanMonoUI::TCvOkeanMonoUI(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvDestEngineUIEx(AOwner, AOptions) {
  CreatePositionControls({}, false);
  CreateDitheringControls(false, false);
}

void TCvOkeanMonoUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangePositionControls(AUI, ATop);
  ArrangeDitheringControls(AUI, ATop);
}

}  // namespace CvSavePlatformOkean240

void RegisterOkean240DestEngineUIs() {
  using namespace CvSavePlatformOkean240;
  // Both colour engines use the same panel class with a different gigascreen flag; both mono
  // engines share TCvOkeanMonoUI.
  RegisterDestEngineUI(CvEngineClass<TCvOkean1Engine>(), &CvMakeEngineUI<TCvOkean1EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvOkean2Engine>(), &CvMakeEngineUI<TCvOkean2EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvOkeanMonoEngine>(), &CvMakeEngineUI<TCvOkeanMonoUI>);
  RegisterDestEngineUI(CvEngineClass<TCvOkeanMono2Engine>(), &CvMakeEngineUI<TCvOkeanMonoUI>);
}
