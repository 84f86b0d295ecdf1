/*
 * Builds the option panels of the CGA, EGA and VGA writers and registers each panel under its
 * engine class. Each constructor creates its control groups through the TCvDestEngineUIEx helpers.
 * Each ArrangeControls runs the base layout and then the shared group order, passing the running
 * ATop along. The 320x200 CGA panel draws a picture for every palette type and border colour, and
 * redraws them when the line height changes. The EGA and VGA panels make their palette groups in
 * AfterConstruction, so a subclass's GetPaletteModes and FStripRows decide the mode list and the
 * strip height.
 */
#include "platforms/other/CvSavePlatformIBMUI.h"

#include <QImage>

#include "app/controls/CvPaletteComboBoxes.h"
#include <QFontMetrics>

#include <algorithm>
#include <iterator>

#include "platforms/other/CvPlatformIBM.h"
#include "platforms/other/CvSavePlatformIBM.h"
#include "shell/velShellForm.h"

namespace CvSavePlatformIBM {

namespace {

using M = TCvPaletteMode;
using A = TCvPixelAspect;
using T = TCvPaletteType;

// Lets mode sets be written as unions such as Bit(a) | Bit(b).
constexpr TCvDestEngineUIEx::TModeSet Bit(M AMode) { return TCvDestEngineUIEx::ModeBit(AMode); }

// The order is shared: the constructor adds item i with tag i, and FillPictures draws picture i
// from the same array, so each item's icon is the picture of its own palette type.
constexpr T CGAPaletteTypes[] = {T::ptAuto,
                                 T::ptBackGreenRedYellowLow,
                                 T::ptBackGreenRedYellowHigh,
                                 T::ptBackCyanMagentaWhiteLow,
                                 T::ptBackCyanMagentaWhiteHigh,
                                 T::ptBackCyanRedWhiteLow,
                                 T::ptBackCyanRedWhiteHigh};

// Every IBM panel lays out in this order, and each call moves ATop past its own group, so
// reordering the calls reorders the groups on screen.
void ArrangeGroups(TCvDestEngineUIEx& APanel, const TvelShellUI& AUI, int32_t& ATop) {
  APanel.ArrangeDimensionControls(AUI, ATop);
  APanel.ArrangePositionControls(AUI, ATop);
  APanel.ArrangePaletteControls(AUI, ATop);
  APanel.ArrangeDitheringControls(AUI, ATop);
}

}  // namespace

// ---------------------------------------------------------------------------
// CGA

TCvCGA160x100UI::TCvCGA160x100UI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  // An empty aspect set gives position controls with no aspect list.
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  // No custom mode here; the strip below is 16 colours in one row.
  CreateModeControls(Bit(M::pmBlackWhite) | Bit(M::pmGray) | Bit(M::pmColor));
  CreateDestPalette(16, 1, true);
  CreateDitheringControls(false, false);
}

void TCvCGA160x100UI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeGroups(*this, AUI, ATop);
}

TCvCGA320x200UI::TCvCGA320x200UI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  CreatePositionControls({}, false);
  CreatePaletteSeparator();
  CreateCustomPaletteExControls();
  CreateBorderColorControls();
  // The pictures must exist before the border loop below, which reads
  // BorderColorImages->Pixmap(i); the combos are still empty here, so FillPictures' own icon loops
  // do nothing on this first call.
  FillPictures(QFontMetrics(font()).height());
  for (size_t i = 0; i < std::size(CGAPaletteTypes); ++i)
    CustomPaletteComboEx->AddPaletteType(CGAPaletteTypes[i], int32_t(i));
  // Selects only after all seven types are added, so the option's type can find its item.
  CustomPaletteComboEx->SetPaletteType(AOptions->PaletteType());
  // Border item i takes picture i, because FillPictures draws CGAColors in the same order.
  for (int32_t i = 0; i < CvPlatformIBM::CGAColorCount; ++i) {
    BorderColorCombo->addItem(QString::fromUtf8(CvPlatformIBM::CGAColorNames[size_t(i)]));
    BorderColorCombo->setItemIcon(i, QIcon(BorderColorImages->Pixmap(i)));
  }
  // Shows every border colour at once, without scrolling.
  BorderColorCombo->setMaxVisibleItems(CvPlatformIBM::CGAColorCount);
  BorderColorCombo->setCurrentIndex(0);
  // Only black/white and colour, with a 4-colour strip in one row.
  CreateModeControls(Bit(M::pmBlackWhite) | Bit(M::pmColor));
  CreateDestPalette(4, 1, true);
  CreateDitheringControls(false, false);
}

void TCvCGA320x200UI::FillPictures(int32_t ALineHeight) {
  // Pictures are two pixels shorter than a line, at least 3; a 16-pixel line gives 14, so palette
  // pictures are 56 x 14 (four swatches) and border pictures 17 x 14.
  const int32_t height = std::max(ALineHeight - 2, 3);
  // The old list is deleted and the combos are pointed at the new one further down, so no combo
  // keeps the freed list.
  delete PaletteImages;
  PaletteImages = new TCvImageList(this, 4 * height, height);
  // A scratch options object turns each palette type into its actual colours. Border 0 is fixed,
  // so the pictures differ only by palette type, and the setters sit between BeginUpdate and
  // EndUpdate so both take effect before GetPalette is read.
  auto options = TCvDestEngineOptions::Create<TCvCGA320x200EngineOptions>();
  for (T type : CGAPaletteTypes) {
    options->BeginUpdate();
    options->SetBorderColorIndex(0);
    options->SetPaletteType(type);
    options->EndUpdate();
    AddPalettePicture(*PaletteImages, *options->GetPalette());
  }
  delete BorderColorImages;
  BorderColorImages = new TCvImageList(this, height + 3, height);
  // One single-colour palette per CGA colour gives each border swatch.
  for (const TCvStdRGBColor& color : CvPlatformIBM::CGAColors) {
    TCvPalette256 one;
    one.AddStdRGB(color);
    AddPalettePicture(*BorderColorImages, one);
  }
  CustomPaletteComboEx->SetImages(PaletteImages);
  // Re-sets the icons of items already present; this matters on the calls from UpdateMetrics.
  for (int i = 0; i < CustomPaletteComboEx->count(); ++i)
    CustomPaletteComboEx->setItemIcon(i, QIcon(PaletteImages->Pixmap(i)));
  BorderColorCombo->setIconSize(QSize(BorderColorImages->Width(), BorderColorImages->Height()));
  for (int i = 0; i < BorderColorCombo->count(); ++i)
    BorderColorCombo->setItemIcon(i, QIcon(BorderColorImages->Pixmap(i)));
}

void TCvCGA320x200UI::UpdateMetrics(const TvelShellUI& AUI) {
  // Redraws at the shell's one-line height before the base class updates its own metrics.
  FillPictures(AUI.LinesToHeight(1));
  TCvDestEngineUIEx::UpdateMetrics(AUI);
}

void TCvCGA320x200UI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeGroups(*this, AUI, ATop);
}

TCvCGAMonoUI::TCvCGAMonoUI(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  // Only dimension, position (aspects 5x12 and 1x2) and dithering: no palette groups.
  CreatePositionControls({A::pa5x12, A::pa1x2}, false);
  // AspectCombo is checked because it may not have been created; when present it shows the
  // options' aspect.
  if (AspectCombo) AspectCombo->SetAspect(AOptions->PixelAspect());
  CreateDitheringControls(false, false);
}

void TCvCGAMonoUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeGroups(*this, AUI, ATop);
}

// ---------------------------------------------------------------------------
// EGA and VGA

TCvEGAUI::TCvEGAUI(QWidget* AOwner, TCvDestEngineOptions* AOptions, std::set<TCvPixelAspect> AAspects)
    : TCvDestEngineUIEx(AOwner, AOptions) {
  CreateDimensionControls(true);
  // Only the groups that need no virtual call are made here; the rest wait for AfterConstruction.
  CreatePositionControls(std::move(AAspects), false);
}

// Runs after the most derived constructor, so FStripRows already holds a subclass value (16 for
// VGA 320x200) when the strip is made. The base AfterConstruction runs last, once all groups
// exist.
void TCvEGAUI::AfterConstruction() {
  CreatePaletteSeparator();
  CreateModeControls(GetPaletteModes());
  CreateDestPalette(16, FStripRows, true);
  CreateFixedPaletteControls(16, 1);
  CreateDitheringControls(false, false);
  TCvDestEngineUIEx::AfterConstruction();
}

TCvDestEngineUIEx::TModeSet TCvEGAUI::GetPaletteModes() const {
  return Bit(M::pmBlackWhite) | Bit(M::pmGray) | Bit(M::pmColor) | Bit(M::pmCustom);
}

void TCvEGAUI::ArrangeControls(const TvelShellUI& AUI, int32_t& ATop) {
  TCvDestEngineUIEx::ArrangeControls(AUI, ATop);
  ArrangeGroups(*this, AUI, ATop);
}

void TCvEGAUI::EditPalette(TCvPalette256& APalette, int32_t AColumns) {
  // The fill comes before the base editor, so the editor opens on the RGB222 colours rather than
  // on what the caller passed.
  APalette.FillRGB222();
  TCvDestEngineUIEx::EditPalette(APalette, AColumns);
}

TCvEGA320x200EngineUI::TCvEGA320x200EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvEGAUI(AOwner, AOptions, {A::pa5x6, A::pa1x1}) {}

TCvEGA640x200UI::TCvEGA640x200UI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvEGAUI(AOwner, AOptions, {A::pa5x12, A::pa1x1}) {
  // Only this panel moves the aspect list to the options' aspect after construction.
  if (AspectCombo) AspectCombo->SetAspect(AOptions->PixelAspect());
}

TCvEGA640x350EngineUI::TCvEGA640x350EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvEGAUI(AOwner, AOptions, {A::pa1x1_37, A::pa1x1}) {}

TCvVGA320x200EngineUI::TCvVGA320x200EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvEGAUI(AOwner, AOptions, {A::pa5x6, A::pa1x1}) {
  // Set in the constructor body, before AfterConstruction reads it: the VGA strip is 16 rows of
  // 16.
  FStripRows = 16;
}

TCvDestEngineUIEx::TModeSet TCvVGA320x200EngineUI::GetPaletteModes() const {
  return TCvEGAUI::GetPaletteModes() & ~Bit(M::pmCustom);
}

TCvVGA640x480EngineUI::TCvVGA640x480EngineUI(QWidget* AOwner, TCvDestEngineOptions* AOptions)
    : TCvEGAUI(AOwner, AOptions, {}) {}

// Custom is removed just as for VGA 320x200; the empty aspect set above gives this panel no aspect
// list.
TCvDestEngineUIEx::TModeSet TCvVGA640x480EngineUI::GetPaletteModes() const {
  return TCvEGAUI::GetPaletteModes() & ~Bit(M::pmCustom);
}

}  // namespace CvSavePlatformIBM

// Each call ties one engine class to the factory of its panel.
void RegisterIBMDestEngineUIs() {
  using namespace CvSavePlatformIBM;
  RegisterDestEngineUI(CvEngineClass<TCvCGA160x100Engine>(), &CvMakeEngineUI<TCvCGA160x100UI>);
  RegisterDestEngineUI(CvEngineClass<TCvCGA320x200Engine>(), &CvMakeEngineUI<TCvCGA320x200UI>);
  RegisterDestEngineUI(CvEngineClass<TCvCGAMonoEngine>(), &CvMakeEngineUI<TCvCGAMonoUI>);
  RegisterDestEngineUI(CvEngineClass<TCvEGA320x200Engine>(), &CvMakeEngineUI<TCvEGA320x200EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvEGA640x200Engine>(), &CvMakeEngineUI<TCvEGA640x200UI>);
  RegisterDestEngineUI(CvEngineClass<TCvEGA640x350Engine>(), &CvMakeEngineUI<TCvEGA640x350EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvVGA320x200Engine>(), &CvMakeEngineUI<TCvVGA320x200EngineUI>);
  RegisterDestEngineUI(CvEngineClass<TCvVGA640x480Engine>(), &CvMakeEngineUI<TCvVGA640x480EngineUI>);
}
