/*
 * Checks the palette strip, the index label and the colour box by drawing them and sampling
 * pixels, then checks how the strip follows conversion results and takes dropped palette files.
 * The drawing tests give a strip a known grid and a palette from MakePalette, grab its client area
 * and classify each 5-pixel cell with CellKind. The drop tests run in a fixture that calls
 * CvControlsInitialize in SetUp and CvControlsFinalize in TearDown. They send a drag-enter event
 * and then, only if it was accepted, a drop event, in that order.
 */
#include "app/controls/CvPaletteControls.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Each index gets its own colour: red rises by 10 and blue falls by 1 per entry, so index 3 is
// (30, 200, 252). Red wraps through uint8_t from index 26 on.
TCvPalette256 MakePalette(int32_t ACount) {
  TCvPalette256 palette;
  for (int32_t i = 0; i < ACount; ++i) palette.AddStdRGB(StdRGBColor(uint8_t(10 * i), 200, uint8_t(255 - i)));
  return palette;
}

// The strip's client area as drawn.
QImage ClientImage(TCvDestPalette& AStrip) {
  // Only contentsRect is grabbed, so image pixel (0, 0) is the first pixel inside any frame.
  // Converting to RGB32 lets pixel() results be compared directly with qRgb values.
  return AStrip.grab(AStrip.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

enum class TCell { Colour, Cross, Blank };

// What cell I (of a 5-pixel grid) shows: a colour fills its inside, a cross
// marks its diagonal, and a blank cell is white inside.
TCell CellKind(const QImage& AImage, int32_t AColumns, int32_t AIndex) {
  // Cells lie 5 pixels apart in row-major order. With 16 columns, index 17 starts at (5, 5).
  const int x = (AIndex % AColumns) * 5;
  const int y = (AIndex / AColumns) * 5;
  // Pixel (2, 2) of a cell lies on its diagonal and (1, 3) lies off it. If the two match, the
  // inside is uniform (a colour, or white for a blank); if they differ, a line runs through the
  // diagonal and the cell counts as a cross.
  const QRgb onDiagonal = AImage.pixel(x + 2, y + 2);
  const QRgb offDiagonal = AImage.pixel(x + 1, y + 3);
  if (onDiagonal == offDiagonal) return onDiagonal == qRgb(255, 255, 255) ? TCell::Blank : TCell::Colour;
  return TCell::Cross;
}

TEST(TCvDestPalette, CellsShowColoursAndCrosses) {
  // Count is the number of palette entries; Skipped is the index marked Skip, or -1 for none.
  struct TCase {
    int32_t Count;
    int32_t Skipped;
  };
  // The three cases are: fewer entries than cells, more entries than the 16 cells (only the first
  // 16 can show), and one skipped entry among five.
  for (const TCase c : {TCase{3, -1}, TCase{20, -1}, TCase{5, 1}}) {
    TCvDestPalette strip;
    strip.SetRows(1);
    strip.SetColumns(16);
    const TCvPalette256 palette = MakePalette(c.Count);
    strip.SetPalette(&palette);
    // The strip is then given the copy with one entry marked Skip. The expected colours are still
    // read from the unmarked palette.
    if (c.Skipped >= 0) {
      TCvPalette256 skipped(palette);
      skipped.PColors(c.Skipped)->Skip = true;
      strip.SetPalette(&skipped);
    }
    // 16 cells of 5 pixels plus the closing grid line give 16*5+1 = 81 wide; one row gives 5+1 = 6
    // high.
    EXPECT_EQ(strip.contentsRect().size(), QSize(81, 6));
    const QImage image = ClientImage(strip);
    int colours = 0;
    for (int32_t i = 0; i < 16; ++i) {
      const TCell kind = CellKind(image, 16, i);
      // A cell shows a colour only when the palette has that index and it is not skipped. Every
      // other cell, including those past the palette's end, shows a cross.
      const bool coloured = i < c.Count && i != c.Skipped;
      EXPECT_EQ(kind, coloured ? TCell::Colour : TCell::Cross) << c.Count << " cell " << i;
      if (coloured) {
        const TCvStdRGBColor rgb = palette.PColors(i)->GetStdRGB();
        // Pixel (1, 1) of a cell, just inside its grid line, must be exactly the entry's colour.
        EXPECT_EQ(image.pixel(i * 5 + 1, 1), qRgb(rgb.R, rgb.G, rgb.B));
        ++colours;
      }
    }
    // min caps the count at the 16 cells, and a skipped entry takes one away: 3, 16 and 4 for the
    // three cases.
    EXPECT_EQ(colours, std::min(c.Count, 16) - (c.Skipped >= 0 ? 1 : 0));
    // The grid lines and the outline.
    EXPECT_EQ(image.pixel(0, 3), CvGrayTextColor().rgb());
    EXPECT_EQ(image.pixel(80, 3), CvGrayTextColor().rgb());
    EXPECT_EQ(image.pixel(40, 5), CvGrayTextColor().rgb());
  }
}

// When disabled, the 4 by 2 grid shows only white cells, with no colours or crosses. Once enabled
// again, index 2 (the last of the three entries) is coloured and index 3 is crossed.
TEST(TCvDestPalette, DisabledShowsTheBareGrid) {
  TCvDestPalette strip;
  strip.SetRows(2);
  strip.SetColumns(4);
  const TCvPalette256 palette = MakePalette(3);
  strip.SetPalette(&palette);
  strip.setEnabled(false);
  QImage image = ClientImage(strip);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(CellKind(image, 4, i), TCell::Blank) << i;
  strip.setEnabled(true);
  image = ClientImage(strip);
  EXPECT_EQ(CellKind(image, 4, 2), TCell::Colour);
  EXPECT_EQ(CellKind(image, 4, 3), TCell::Cross);
}

// The strip does not keep a cell size of 2 or 0 columns: it reports 5 and 1. Three rows then give
// a client area of 1*5+1 = 6 by 3*5+1 = 16.
TEST(TCvDestPalette, SizeFollowsTheGrid) {
  TCvDestPalette strip;
  strip.SetCellSize(2);
  strip.SetColumns(0);
  strip.SetRows(3);
  EXPECT_EQ(strip.CellSize(), 5);
  EXPECT_EQ(strip.Columns(), 1);
  EXPECT_EQ(strip.contentsRect().size(), QSize(6, 16));
}

// The caption is the first index alone when the second is -1, and both joined by ", " otherwise. A
// null palette is accepted.
TEST(TCvPaletteIndexLabel, ShowsOneOrTwoNumbers) {
  TCvPaletteIndexLabel label;
  label.ResultPaletteChanged(nullptr, 3, -1);
  EXPECT_EQ(label.Caption(), QStringLiteral("3"));
  label.ResultPaletteChanged(nullptr, 3, 5);
  EXPECT_EQ(label.Caption(), QStringLiteral("3, 5"));
}

// The colour is sampled at the centre of contentsRect; when the box is disabled, the same pixel
// becomes the gray text colour.
TEST(TCvColorBox, FillsWithItsColourOrGrayWhenDisabled) {
  TCvColorBox box;
  box.resize(20, 10);
  box.SetStdRGB(StdRGBColor(0x12, 0x34, 0x56));
  EXPECT_EQ(box.GetStdRGB(), StdRGBColor(0x12, 0x34, 0x56));
  const QPoint centre = box.contentsRect().center();
  EXPECT_EQ(box.grab().toImage().pixel(centre), qRgb(0x12, 0x34, 0x56));
  box.setEnabled(false);
  EXPECT_EQ(box.grab().toImage().pixel(centre), CvGrayTextColor().rgb());
}

}  // namespace

// ---------------------------------------------------------------------------
// Following the destination and taking dropped palette files

#include "ComponentTestSupport.h"
#include "app/controls/CvPaletteLibrary.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A palette list that remembers what it was asked to select.
class TTestPaletteCombo : public TCvBasePaletteComboBox {
public:
  // Selected stands for the list's current choice. The strip reads it through GetPalette and sets
  // it through SetPalette, so a test can both preset it and inspect it.
  TCvPalette256* GetPalette() const override { return Selected; }
  void SetPalette(TCvPalette256* APalette) override { Selected = APalette; }
  TCvPalette256* Selected = nullptr;
};

// While following the result, the strip shows each result palette. On ResultChanged it keeps its
// current palette if the list has a library palette selected, and empties itself if not. After
// SetFollowResult(false), later result palettes are ignored.
TEST(TCvDestPalette, FollowsTheResult) {
  TCvDestPalette strip;
  TTestPaletteCombo combo;
  strip.SetPaletteCombo(&combo);
  const TCvPalette256 first = MakePalette(4);
  strip.ResultPaletteChanged(&first, 0, -1);
  EXPECT_EQ(strip.Palette().Count(), 4);

  // A library palette chosen: it stays while the next conversion runs.
  TCvPalette256 chosen = MakePalette(2);
  combo.Selected = &chosen;
  strip.ResultChanged(CvMakePair(1, 1), 1, nullptr, nullptr, true);
  EXPECT_EQ(strip.Palette().Count(), 4);
  // A palette type chosen: empty until the result's palette comes.
  combo.Selected = nullptr;
  strip.ResultChanged(CvMakePair(1, 1), 1, nullptr, nullptr, true);
  EXPECT_EQ(strip.Palette().Count(), 0);
  // The emptied strip crosses its first cell, just as a palette too short to reach that cell
  // would.
  EXPECT_EQ(CellKind(ClientImage(strip), 16, 0), TCell::Cross);
  const TCvPalette256 next = MakePalette(6);
  strip.ResultPaletteChanged(&next, 0, -1);
  EXPECT_EQ(strip.Palette().Count(), 6);

  strip.SetFollowResult(false);
  strip.ResultPaletteChanged(&first, 0, -1);
  EXPECT_EQ(strip.Palette().Count(), 6);
}

class TPaletteDrops : public ::testing::Test {
protected:
  // SetUp runs CvControlsInitialize before any test uses PaletteLibrary(), and TearDown's
  // CvControlsFinalize pairs with it. Linking the strip to Combo gives a dropped palette a list in
  // which it can be selected.
  void SetUp() override {
    CvControlsInitialize();
    ASSERT_TRUE(Folder.isValid());
    Strip.SetPaletteCombo(&Combo);
  }
  void TearDown() override { CvControlsFinalize(); }

  // The text is written byte for byte into the temporary folder, so \r\n line endings reach the
  // file unchanged.
  std::filesystem::path Write(const char* AName, const std::string& AText) {
    const std::filesystem::path path = std::filesystem::path(Folder.path().toStdString()) / AName;
    components::WriteFile(path, components::Bytes(AText.begin(), AText.end()));
    return path;
  }
  // One local path is wrapped as a URL list, the form a file drag carries.
  static std::unique_ptr<QMimeData> Files(const std::filesystem::path& APath) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(APath.string()))});
    return data;
  }
  // Drags AData over the strip and drops it there, as the file manager would.
  bool Drop(const QMimeData& AData, Qt::DropActions AActions = Qt::CopyAction | Qt::MoveAction) {
    QDragEnterEvent enter(QPoint(2, 2), AActions, &AData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Strip, &enter);
    // A refused enter returns false at once, so no drop event ever reaches the strip.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(2, 2), AActions, &AData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Strip, &drop);
    return drop.isAccepted();
  }

  QTemporaryDir Folder;
  TCvDestPalette Strip;
  TTestPaletteCombo Combo;
};

// A valid three-colour file adds exactly one library entry and becomes the list's selection, named
// after the file.
TEST_F(TPaletteDrops, DroppedFileJoinsTheLibraryAndIsSelected) {
  const auto path = Write("three.pal", "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n");
  const int32_t before = PaletteLibrary()->Count();
  EXPECT_TRUE(Drop(*Files(path)));
  ASSERT_EQ(PaletteLibrary()->Count(), before + 1);
  ASSERT_NE(Combo.Selected, nullptr);
  EXPECT_EQ(Combo.Selected->Count(), 3);
  EXPECT_EQ(Combo.Selected->Name(), "three.pal");
}

// Three drops are refused: data with no file URLs, a drag offering only MoveAction, and a strip
// set to refuse drops. None of them adds to the library or selects anything.
TEST_F(TPaletteDrops, RefusedDrops) {
  const auto path = Write("two.pal", "JASC-PAL\r\n0100\r\n2\r\n0 0 0\r\n255 255 255\r\n");
  const int32_t before = PaletteLibrary()->Count();
  QMimeData text;
  text.setText(QStringLiteral("not a file list"));
  EXPECT_FALSE(Drop(text));
  // The source must allow copying.
  EXPECT_FALSE(Drop(*Files(path), Qt::MoveAction));
  Strip.SetRefuseDrops(true);
  EXPECT_FALSE(Drop(*Files(path)));
  EXPECT_EQ(PaletteLibrary()->Count(), before);
  EXPECT_EQ(Combo.Selected, nullptr);
}

// The file announces 300 colours but holds one incomplete line, so loading it fails. The test
// expects exactly one message counted by closer, the earlier selection kept and the library size
// unchanged.
TEST_F(TPaletteDrops, UnreadableFileShowsOneMessage) {
  const auto path = Write("broken.pal", "JASC-PAL\r\n0100\r\n300\r\n1 2\r\n");
  TCvPalette256 kept = MakePalette(1);
  Combo.Selected = &kept;
  const int32_t before = PaletteLibrary()->Count();
  components::TBoxCloser closer;
  Drop(*Files(path));
  EXPECT_EQ(closer.Count(), 1);
  EXPECT_EQ(Combo.Selected, &kept);
  EXPECT_EQ(PaletteLibrary()->Count(), before);
}

}  // namespace
