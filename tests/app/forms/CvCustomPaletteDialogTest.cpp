// The custom palette editor: the grid on a destination component with a
// stand-in writer, the dialog's buttons through a scripted dialog service,
// and the dialog opened modally by an option panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <fstream>
#include <memory>
#include <sstream>

#include "app/controls/CvControls.h"
#include "app/controls/CvDest.h"
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvDialogService.h"
#include "app/controls/ComponentTestSupport.h"
#include "app/dests/CvDestEngines.h"
#include "app/forms/CvCustomPaletteDialog.h"
#include "core/CvPaletteRGB.h"
#include "core/CvThreadJob.h"
#include "shell/velShellLabel.h"

namespace {

// Returns its input as the result; the result's palette is two fixed colours.
class TPaletteStandInEngine : public TCvDestEngine {
public:
  // The platform and mode names are fixed, so a destination running this engine reports "Test" and
  // "Custom palette".
  std::string GetPlatformName() const override { return "Test"; }
  std::string GetModeName() const override { return "Custom palette"; }
  // Ignores the cancel flag, both palettes and the progress. The picture comes back as a 24-bit
  // copy of its input. The options' palette is replaced by exactly two colours, (0, 0, 200) and
  // white. The marks tests rely on this: against FourColors the blue is entry 2 and the white
  // matches no entry.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>*, const TBitmap32& ABitmap32, const TCvPalette256*,
                                     const TCvPalette256*, TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                     std::unique_ptr<TCvStreamList>&) const override {
    // Clearing first means each conversion leaves exactly these two colours, not colours added to
    // an earlier result.
    AOptions->GetPalette()->Clear();
    AOptions->GetPalette()->AddRGB(0, 0, 200);
    AOptions->GetPalette()->AddRGB(255, 255, 255);
    return TCvBitmap24::CreateFromBitmap32(ABitmap32);
  }
};

// Answers the file dialogs with the names it was given and keeps what it was asked.
class TPaletteDialogScript : public ICvDialogService {
public:
  // Colour picking always reports a cancel, so no test here can change a colour through it.
  bool SelectColor(QWidget*, const QColor&, QColor&) override { return false; }
  bool OpenFileName(QWidget*, const QString&, const QString& AFilter, QString& AFileName) override {
    return Answer(AFilter, AFileName);
  }
  bool SaveFileName(QWidget*, const QString&, const QString& AFilter, QString& AFileName) override {
    return Answer(AFilter, AFileName);
  }
  QString Chosen;  // empty: the user cancels
  QString Filter;
  QString Start;
  int Asked = 0;

private:
  // Counts each call and keeps the filter and the starting name the dialog was handed, so tests
  // can check what a button offered. An empty Chosen cancels and leaves AFileName as given;
  // otherwise AFileName becomes Chosen.
  bool Answer(const QString& AFilter, QString& AFileName) {
    ++Asked;
    Filter = AFilter;
    Start = AFileName;
    if (Chosen.isEmpty()) return false;
    AFileName = Chosen;
    return true;
  }
};

// Red, green, blue and gray, distinct enough that each file colour below has one nearest entry.
std::unique_ptr<TCvPalette256> FourColors() {
  // The entry order is relied on by every index mask below: 0 red, 1 green, 2 blue, 3 gray.
  auto palette = std::make_unique<TCvPalette256>();
  palette->AddRGB(200, 0, 0);
  palette->AddRGB(0, 200, 0);
  palette->AddRGB(0, 0, 200);
  palette->AddRGB(90, 90, 90);
  return palette;
}

// ACount distinct colours (at most 729).
std::unique_ptr<TCvPalette256> CountedColors(int32_t ACount) {
  auto palette = std::make_unique<TCvPalette256>();
  // Red is the low byte of i, green is (i >> 8) * 90 and blue is fixed at 100, so the pair (low
  // byte, high part) keeps the colours distinct. For example, i = 300 gives (44, 90, 100).
  for (int32_t i = 0; i < ACount; ++i) palette->AddRGB(uint8_t(i), uint8_t((i >> 8) * 90), 100);
  return palette;
}

// Reads in binary so the "\r\n" line ends of a saved JASC palette survive for a byte-for-byte
// comparison.
std::string ReadText(const std::filesystem::path& APath) {
  std::ifstream file(APath, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Sends a mouse event to the client point (AX, AY) of the grid.
void Mouse(TCvCustomPalette& AGrid, QEvent::Type AType, int AX, int AY) {
  // The point is offset by the contents rectangle, so (0, 0) is the first pixel inside the frame,
  // the same origin IndexAt uses.
  const QPointF local(AGrid.contentsRect().topLeft() + QPoint(AX, AY));
  // Moves carry no button, so they only hover; presses and releases carry the left button.
  const Qt::MouseButtons buttons = AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButton button = AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(AType, local, AGrid.mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&AGrid, &event);
}

// The centre of cell AIndex in client coordinates.
QPoint CellCentre(const TCvCustomPalette& AGrid, int32_t AIndex) {
  // Cells repeat every CellSize pixels. The centre sits at d / 2 - 1, away from the two-pixel gap
  // at each cell's right and bottom. For example, with d = 26 and 4 columns, index 5 is at (26 +
  // 12, 26 + 12) = (38, 38).
  const int d = AGrid.CellSize();
  return QPoint((AIndex % AGrid.Columns()) * d + d / 2 - 1, (AIndex / AGrid.Columns()) * d + d / 2 - 1);
}

// A press and a release at the same centre make one click, and one click toggles one colour.
void Click(TCvCustomPalette& AGrid, int32_t AIndex) {
  const QPoint p = CellCentre(AGrid, AIndex);
  Mouse(AGrid, QEvent::MouseButtonPress, p.x(), p.y());
  Mouse(AGrid, QEvent::MouseButtonRelease, p.x(), p.y());
}

// One local file URL, in the form a file manager puts on a drag.
std::unique_ptr<QMimeData> FileList(const std::filesystem::path& APath) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(APath.string()))});
  return data;
}

// Drags AData over the grid and drops it, as a file manager would.
bool Drop(TCvCustomPalette& AGrid, const QMimeData& AData, Qt::DropActions AActions = Qt::CopyAction | Qt::MoveAction) {
  // A refused enter event ends the drag, so a drop event is sent only when the grid accepted the
  // drag. The result is whether the drop itself was accepted.
  QDragEnterEvent enter(QPoint(2, 2), AActions, &AData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&AGrid, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(2, 2), AActions, &AData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&AGrid, &drop);
  return drop.isAccepted();
}

// Builds the colour mask with exactly the given bits set; Mask({}) is the empty selection.
TCvColorMask Mask(std::initializer_list<int> AIndexes) {
  TCvColorMask mask;
  for (int i : AIndexes) mask.set(size_t(i));
  return mask;
}

class CustomPalette : public ::testing::Test {
protected:
  // The scripted service is installed before any button can ask it. The form gets the four colours
  // with 4 columns asked for, which makes a single row. It is then tied to the destination whose
  // engine is already set.
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    SetDialogService(&Script);
    Dest.SetEngine(CvEngineClass<TPaletteStandInEngine>());
    Form = ShellCreateForm<TCustomForm>(nullptr, Palette.get(), 4);
    Form->Grid()->SetDest(&Dest);
    Form->show();
  }
  // Unhooks the script, which is a fixture member and ends with the test.
  void TearDown() override { SetDialogService(nullptr); }

  // Writes the text's raw bytes into the temporary folder and returns the full path.
  std::filesystem::path Write(const char* AName, const std::string& AText) {
    const std::filesystem::path path = Path(AName);
    components::WriteFile(path, components::Bytes(AText.begin(), AText.end()));
    return path;
  }
  std::filesystem::path Path(const char* AName) const {
    return std::filesystem::path(Folder.path().toStdString()) / AName;
  }
  TCvCustomPalette& Grid() { return *Form->Grid(); }

  // Members are destroyed in reverse order, so Form goes before the Dest and the Palette it points
  // at.
  QTemporaryDir Folder;
  TPaletteDialogScript Script;
  std::unique_ptr<TCvPalette256> Palette = FourColors();
  TCvDest Dest;
  std::unique_ptr<TCustomForm> Form;
};

// ---------------------------------------------------------------------------
// Shape of the grid

TEST(CustomPaletteShape, ColumnsRowsAndCellSizeFollowTheColourCount) {
  // 0 asked columns lets the grid choose: 16 colours give 4 x 4, and 27 give 6 x 5 (30 cells). The
  // 4096-entry RGB444 palette gives 64 x 64 with small cells. With columns asked, rows are rounded
  // up: 512 / 32 is 16 rows, but 513 needs 17 and switches to small cells.
  const std::unique_ptr<TCvPaletteRGB> rgb444 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  const std::unique_ptr<TCvPalette256> c16 = CountedColors(16), c27 = CountedColors(27), c64 = CountedColors(64),
                                       c512 = CountedColors(512), c513 = CountedColors(513);
  struct TCase {
    const TCvPalette* Palette;
    int32_t AskedColumns, Columns, Rows;
    bool SmallCells;
  };
  const TCase cases[] = {
      {c16.get(), 0, 4, 4, false},   {c27.get(), 0, 6, 5, false},   {rgb444.get(), 0, 64, 64, true},
      {c64.get(), 8, 8, 8, false},   {c512.get(), 32, 32, 16, false}, {c513.get(), 32, 32, 17, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Palette->GetCount());
    auto form = ShellCreateForm<TCustomForm>(nullptr, c.Palette, c.AskedColumns);
    const TCvCustomPalette& grid = *form->Grid();
    EXPECT_EQ(grid.Columns(), c.Columns);
    EXPECT_EQ(grid.Rows(), c.Rows);
    const int32_t line = form->GetUI()->LinesToHeight(1);
    // A cell is one text line high plus 10; a small cell is half a line minus one, plus 10.
    EXPECT_EQ(grid.CellSize(), (c.SmallCells ? line / 2 - 1 : line) + 10);
    // The contents area leaves out the two-pixel gap after the last column and after the last row.
    EXPECT_EQ(grid.contentsRect().width(), grid.CellSize() * c.Columns - 2);
    EXPECT_EQ(grid.contentsRect().height(), grid.CellSize() * c.Rows - 2);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Custom palette"));
  }
}

// A cell size of 16 reads back as 26, the value plus 10, and 1 reads back as 13. Columns and rows
// below 1 become 1.
TEST(CustomPaletteShape, SettersClampAndResize) {
  TCvCustomPalette grid;
  const int frame = 2 * grid.frameWidth();
  grid.SetCellSize(1);
  EXPECT_EQ(grid.CellSize(), 13);
  grid.SetCellSize(16);
  EXPECT_EQ(grid.CellSize(), 26);
  grid.SetColumns(0);
  grid.SetRows(-3);
  EXPECT_EQ(grid.Columns(), 1);
  EXPECT_EQ(grid.Rows(), 1);
  grid.SetColumns(3);
  grid.SetRows(2);
  // Three 26-pixel columns less the final gap is 76, plus the frame on both sides.
  EXPECT_EQ(grid.width(), 26 * 3 - 2 + frame);
  EXPECT_EQ(grid.height(), 26 * 2 - 2 + frame);
}

// The palette label is above the grid and the colour label below it, as wide as the grid. Load,
// Save and Reset stand in an equal-width column right of the grid, starting level with the palette
// label.
TEST(CustomPaletteShape, LayoutPutsTheButtonsRightOfTheGrid) {
  const std::unique_ptr<TCvPalette256> palette = CountedColors(27);
  auto form = ShellCreateForm<TCustomForm>(nullptr, palette.get(), 0);
  const QRect grid = form->Grid()->geometry();
  EXPECT_LT(form->PaletteLabel()->geometry().bottom(), grid.top());
  EXPECT_GT(form->ColorLabel()->geometry().top(), grid.bottom());
  EXPECT_EQ(form->ColorLabel()->width(), grid.width());
  const QRect load = form->LoadButton()->geometry(), save = form->SaveButton()->geometry(),
              reset = form->ResetButton()->geometry();
  EXPECT_GT(load.left(), grid.right());
  EXPECT_EQ(load.top(), form->PaletteLabel()->y());
  EXPECT_GT(save.top(), load.bottom());
  EXPECT_GT(reset.top(), save.bottom());
  EXPECT_TRUE(load.width() == save.width() && save.width() == reset.width());
  // Everything lies inside the client area, the margin kept.
  const int margin = form->GetUI()->MarginX();
  // The button column sets the right edge, so the right margin is exactly MarginX. Only a minimum
  // can be checked at the bottom, because the taller of the two columns decides the height.
  EXPECT_EQ(form->width() - load.right() - 1, margin);
  EXPECT_GE(form->height() - reset.bottom() - 1, form->GetUI()->MarginY());
  EXPECT_GE(form->height() - form->ColorLabel()->geometry().bottom() - 1, form->GetUI()->MarginY());
}

// ---------------------------------------------------------------------------
// Hits, clicks and the hot colour

TEST(CustomPaletteHits, TheTwoPixelGapAndPointsOutsideHitNothing) {
  // Six colours in 4 columns by 2 rows of 26-pixel cells. Pixels 24 and 25 of each cell are the
  // gap. (57, 31) falls in cell 6, past the last entry 5. (104, 5) is a fifth column, which does
  // not exist.
  const std::unique_ptr<TCvPalette256> palette = CountedColors(6);
  TCvCustomPalette grid;
  grid.SetPalette(palette.get());
  grid.SetCellSize(16);  // 26-pixel cells
  grid.SetColumns(4);
  grid.SetRows(2);
  struct TCase {
    int X, Y, Index;
  };
  const TCase cases[] = {
      {0, 0, 0},   {23, 23, 0},       {24, 0, -1},  {25, 10, -1},     {10, 24, -1},      {10, 25, -1},
      {26, 0, 1},  {3 * 26 + 5, 5, 3}, {5, 31, 4},   {2 * 26 + 5, 31, -1} /* past the last entry */,
      {-1, 5, -1}, {5, -1, -1},       {104, 5, -1} /* right of the last column */,
  };
  for (const TCase& c : cases) EXPECT_EQ(grid.IndexAt(c.X, c.Y), c.Index) << c.X << "," << c.Y;
}

// One click changes the grid and the destination's mask at once. The conversion waits (Pending),
// and Save and Reset become usable while something is selected.
TEST_F(CustomPalette, AClickTogglesAColourAndWritesTheMask) {
  EXPECT_FALSE(Form->SaveButton()->isEnabled());
  Click(Grid(), 1);
  EXPECT_EQ(Grid().Selected(), Mask({1}));
  EXPECT_EQ(Dest.Options()->ColorMask(), Mask({1}));
  EXPECT_TRUE(Grid().Pending());
  EXPECT_TRUE(Form->SaveButton()->isEnabled());
  EXPECT_TRUE(Form->ResetButton()->isEnabled());

  // The gap at the right and at the bottom of a cell is no cell.
  const int d = Grid().CellSize();
  // x = 2d - 2 is inside cell 1's right gap, and y = d - 1 is inside row 0's bottom gap. Neither
  // press toggles anything.
  Mouse(Grid(), QEvent::MouseButtonPress, d + d - 2, 5);
  Mouse(Grid(), QEvent::MouseButtonPress, 5, d - 1);
  EXPECT_EQ(Grid().Selected(), Mask({1}));

  // Deselecting the last colour disables saving and resetting.
  Click(Grid(), 1);
  EXPECT_EQ(Grid().Selected(), Mask({}));
  EXPECT_EQ(Dest.Options()->ColorMask(), Mask({}));
  EXPECT_FALSE(Form->SaveButton()->isEnabled());
  EXPECT_FALSE(Form->ResetButton()->isEnabled());
}

// The caption shows the hovered entry as "R, G, B".
TEST_F(CustomPalette, TheColourUnderTheMouseIsShown) {
  const QPoint green = CellCentre(Grid(), 1);
  Mouse(Grid(), QEvent::MouseMove, green.x(), green.y());
  EXPECT_EQ(Grid().HotIndex(), 1);
  EXPECT_EQ(Form->ColorLabel()->Caption(), QStringLiteral("0, 200, 0"));
  // (CellSize - 1, 3) is the right gap of cell 0, so nothing is hot and the caption empties.
  Mouse(Grid(), QEvent::MouseMove, Grid().CellSize() - 1, 3);
  EXPECT_EQ(Grid().HotIndex(), -1);
  EXPECT_EQ(Form->ColorLabel()->Caption(), QString());
  Mouse(Grid(), QEvent::MouseMove, green.x(), green.y());
  // Leaving the widget clears the hot colour even though the last move was over a cell.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&Grid(), &leave);
  EXPECT_EQ(Grid().HotIndex(), -1);
  EXPECT_EQ(Form->ColorLabel()->Caption(), QString());
}

// Clicks at 0, 150 and 300 ms each restart the one-second wait, so only one conversion follows, a
// second after the third click. The 900 ms check leaves room for timer slack.
TEST_F(CustomPalette, QuickClicksConvertOnceASecondAfterTheLast) {
  const int32_t before = Dest.WorkGeneration();
  Click(Grid(), 0);
  QTest::qWait(150);
  Click(Grid(), 1);
  QTest::qWait(150);
  Click(Grid(), 2);
  QElapsedTimer sinceLast;
  sinceLast.start();
  EXPECT_EQ(Dest.WorkGeneration(), before);
  ASSERT_NE(Grid().CommitTimer(), nullptr);
  EXPECT_EQ(Grid().CommitTimer()->interval(), 1000);
  // QTRY processes events while it polls, which lets the commit timer fire.
  QTRY_VERIFY_WITH_TIMEOUT(Dest.WorkGeneration() != before, 10000);
  // Had the first click's wait not been restarted, it would have ended 700 ms after the third.
  EXPECT_GE(sinceLast.elapsed(), 900);
  EXPECT_EQ(Dest.WorkGeneration(), before + 1);
  EXPECT_FALSE(Grid().Pending());
  EXPECT_FALSE(Grid().CommitTimer()->isActive());
  EXPECT_EQ(Dest.Options()->ColorMask(), Mask({0, 1, 2}));
}

// Reset does not wait for the timer: it empties the selection and converts at once, exactly once.
TEST_F(CustomPalette, ResetClearsAndConvertsAtOnce) {
  Click(Grid(), 0);
  Click(Grid(), 3);
  const int32_t before = Dest.WorkGeneration();
  Form->ResetButton()->click();
  EXPECT_EQ(Grid().Selected(), Mask({}));
  EXPECT_EQ(Dest.Options()->ColorMask(), Mask({}));
  EXPECT_EQ(Dest.WorkGeneration(), before + 1);
  EXPECT_FALSE(Grid().Pending());
  EXPECT_FALSE(Form->SaveButton()->isEnabled());
  EXPECT_FALSE(Form->ResetButton()->isEnabled());
}

// ---------------------------------------------------------------------------
// Palette files

TEST_F(CustomPalette, LoadingSelectsTheNearestColoursOnce) {
  // The remembered palette folder is where the open dialog must start (Script.Start).
  WritePalettePath(Folder.path().toStdString());
  // Pure red and a dark red both come nearest to entry 0; pure blue to entry 2.
  const auto path = Write("three.pal", "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n170 10 10\r\n0 0 255\r\n");
  // Selecting entry 1 first shows that loading replaces the selection rather than adding to it.
  Click(Grid(), 1);
  const int32_t before = Dest.WorkGeneration();
  Script.Chosen = QString::fromStdString(path.string());
  Form->LoadButton()->click();
  EXPECT_EQ(Script.Start, Folder.path());
  // The first filter entry gathers every readable palette type; six ";;" separators mean seven
  // entries in all.
  EXPECT_TRUE(Script.Filter.startsWith(QStringLiteral("Palettes (*.pal *.act *.gpl *.png *.bmp *.gif);;")))
      << Script.Filter.toStdString();
  EXPECT_EQ(Script.Filter.count(QStringLiteral(";;")), 6);
  EXPECT_EQ(Grid().Selected(), Mask({0, 2}));
  EXPECT_EQ(Dest.Options()->ColorMask(), Mask({0, 2}));
  EXPECT_EQ(Dest.WorkGeneration(), before + 1);
  EXPECT_FALSE(Grid().Pending());
  EXPECT_TRUE(Form->SaveButton()->isEnabled());
}

// The header promises 300 colours, but only one short line follows, so reading fails. The expected
// count of 1 is the error box for that failure.
TEST_F(CustomPalette, AnUnreadableFileIsShownAndChangesNothing) {
  Click(Grid(), 3);
  const auto path = Write("broken.pal", "JASC-PAL\r\n0100\r\n300\r\n1 2\r\n");
  Script.Chosen = QString::fromStdString(path.string());
  // The closer is alive across the load, so the error box shown during the click is counted.
  components::TBoxCloser closer;
  Form->LoadButton()->click();
  EXPECT_EQ(closer.Count(), 1);
  EXPECT_EQ(Grid().Selected(), Mask({3}));
  EXPECT_TRUE(Form->isVisible());
  // A cancelled choice does nothing either.
  Script.Chosen.clear();
  Form->LoadButton()->click();
  EXPECT_EQ(Grid().Selected(), Mask({3}));
}

// The remembered folder starts out empty. Entries are clicked 3 then 0, but the file must list
// them in index order.
TEST_F(CustomPalette, SavingWritesTheSelectedColoursInIndexOrder) {
  WritePalettePath("");
  Click(Grid(), 3);
  Click(Grid(), 0);
  const std::filesystem::path sub = Path("saved");
  std::filesystem::create_directory(sub);
  Script.Chosen = QString::fromStdString((sub / "mine").string());
  Form->SaveButton()->click();
  // Saving offers one filter entry, JASC .pal only, and the name "mine" typed without extension is
  // given ".pal".
  EXPECT_EQ(Script.Filter.count(QStringLiteral("*.pal")), 1);
  EXPECT_EQ(Script.Filter.count(QStringLiteral(";;")), 0);
  EXPECT_EQ(ReadText(sub / "mine.pal"), "JASC-PAL\r\n0100\r\n2\r\n200 0 0\r\n90 90 90\r\n");
  // After saving, the remembered folder is the one the file went to.
  EXPECT_EQ(QDir(QString::fromStdString(ReadPalettePath())), QDir(QString::fromStdString(sub.string())));

  // The file reads back into the same selection.
  Form->ResetButton()->click();
  Script.Chosen = QString::fromStdString((sub / "mine.pal").string());
  Form->LoadButton()->click();
  EXPECT_EQ(Grid().Selected(), Mask({0, 3}));
}

// Plain text is refused at the enter event. A file list whose source allows only moving is refused
// as well.
TEST_F(CustomPalette, DroppedFilesLoadAndOtherDropsAreRefused) {
  const auto path = Write("green.pal", "JASC-PAL\r\n0100\r\n1\r\n10 250 10\r\n");
  QMimeData text;
  text.setText(QStringLiteral("not a file list"));
  EXPECT_FALSE(Drop(Grid(), text));
  EXPECT_FALSE(Drop(Grid(), *FileList(path), Qt::MoveAction)) << "the source must allow copying";
  EXPECT_EQ(Grid().Selected(), Mask({}));

  // (10, 250, 10) is nearest green, entry 1, and the drop converts once.
  const int32_t before = Dest.WorkGeneration();
  EXPECT_TRUE(Drop(Grid(), *FileList(path)));
  EXPECT_EQ(Grid().Selected(), Mask({1}));
  EXPECT_EQ(Dest.WorkGeneration(), before + 1);

  // A GIMP header with no colour lines cannot be read. The drop then reports failure and one error
  // box is shown.
  const auto broken = Write("broken.gpl", "GIMP Palette\nno colours here");
  components::TBoxCloser closer;
  EXPECT_FALSE(Drop(Grid(), *FileList(broken))) << "a failed drop is reported back";
  EXPECT_EQ(closer.Count(), 1);
  EXPECT_EQ(Grid().Selected(), Mask({1}));
}

// ---------------------------------------------------------------------------
// The destination's marks

class CustomPaletteMarks : public ::testing::Test {
protected:
  // The left half is near red (entry 0) and the right half near gray (entry 3). Those two entries
  // are the source marks.
  void SetUp() override {
    // Left half near red, right half near gray: the resized picture (same size) keeps them.
    Region.SetSize(8, 4);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 8; ++x) Region.SetPixel(x, y, x < 4 ? CvColor32(230, 20, 20) : CvColor32(100, 95, 80));
    // The region goes in before the engine, and the wait lasts until a result exists, so the
    // result palette is known before any grid attaches.
    Dest.RegionChanged(&Region, nullptr, nullptr);
    Dest.SetEngine(CvEngineClass<TPaletteStandInEngine>());
    QTRY_VERIFY_WITH_TIMEOUT(Dest.ResultBitmap32() != nullptr, 10000);
    // The mask is set on the options before any grid exists; SetDest must read it back as the
    // selection.
    TCvColorMask mask;
    mask.set(1);
    Dest.Options()->SetColorMask(mask);
  }
  TBitmap32 Region;
  std::unique_ptr<TCvPalette256> Palette = FourColors();
  TCvDest Dest;
};

// SetDest takes three things from the destination: the selection from the options' mask, the
// source marks from the region and the result marks from the result palette.
TEST_F(CustomPaletteMarks, SelectionSourceAndResultMarksComeFromTheDestination) {
  TCvCustomPalette grid;
  grid.SetPalette(Palette.get());
  grid.SetCellSize(16);
  grid.SetColumns(4);
  grid.SetRows(1);
  grid.SetDest(&Dest);
  EXPECT_EQ(grid.Selected(), Mask({1}));
  EXPECT_EQ(grid.InSource(), Mask({0, 3}));
  EXPECT_EQ(grid.InResult(), Mask({2})) << "the result's (0, 0, 200) is entry 2; its white is no entry";

  // Each mark in its own ring: source two gray rings, selection two
  // window-text rings from the corner, result one red ring.
  const QImage shot = grid.grab().toImage();
  const QPoint origin = grid.contentsRect().topLeft();
  auto at = [&](int32_t AIndex, int ADX) { return shot.pixelColor(origin + QPoint(AIndex * 26 + ADX, 12)); };
  const QColor base = grid.palette().color(QPalette::Base);
  const QColor gray = CvGrayTextColor();
  const QColor text = grid.palette().color(QPalette::Active, QPalette::Text);
  const QColor red(255, 0, 0);
  const QColor fills[] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(90, 90, 90)};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at(i, 3), gray) << "every cell has its gray square";
    EXPECT_EQ(at(i, 4), base);
    EXPECT_EQ(at(i, 5), fills[i]);
    EXPECT_EQ(at(i, 18), fills[i]);
    EXPECT_EQ(at(i, 19), base);
    if (i < 3) {
      EXPECT_EQ(at(i, 24), base) << "the gap";
    }
  }
  // Ring pixels at dx 0, 1 and 2 for each cell in turn.
  const QColor expected[4][3] = {
      {base, gray, gray},  // in the source
      {text, text, base},  // selected
      {base, red, base},   // in the result
      {base, gray, gray},  // in the source
  };
  for (int32_t i = 0; i < 4; ++i)
    for (int dx = 0; dx < 3; ++dx) EXPECT_EQ(at(i, dx), expected[i][dx]) << i << "," << dx;

  // A later result brings its palette: the result marks follow.
  TCvPalette256 later;
  later.AddRGB(90, 90, 90);
  later.AddRGB(200, 0, 0);
  // The later palette holds gray and red, so the result marks move to entries 3 and 0, and cell 0
  // now shows the red ring at dx 1.
  grid.ResultPaletteChanged(&later, 0, -1);
  EXPECT_EQ(grid.InResult(), Mask({0, 3}));
  EXPECT_EQ(grid.grab().toImage().pixelColor(origin + QPoint(0 * 26 + 1, 12)), red);
}

// The destination dies while a toggle is pending.
TEST_F(CustomPaletteMarks, ADestinationFreedFirstIsForgotten) {
  auto dest = std::make_unique<TCvDest>();
  dest->SetEngine(CvEngineClass<TPaletteStandInEngine>());
  TCvCustomPalette grid;
  grid.SetPalette(Palette.get());
  grid.SetDest(dest.get());
  grid.Toggle(2);
  EXPECT_TRUE(grid.Pending());
  dest.reset();
  // The grid forgets it, and the pending state goes with it.
  EXPECT_EQ(grid.Dest(), nullptr);
  EXPECT_FALSE(grid.Pending());
  // Later toggles and commits change only the grid's own selection.
  grid.Toggle(3);
  grid.Commit(true);
  EXPECT_EQ(grid.Selected(), Mask({2, 3}));
}

// ---------------------------------------------------------------------------
// The nearest entries of a picture

TEST(CustomPaletteNearest, ExactColoursMarkTheirEntriesOnAnyNumberOfThreads) {
  // Three 100-pixel-wide stripes of entries 5, 1000 and 4095 must mark exactly those entries.
  const std::unique_ptr<TCvPaletteRGB> rgb444 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  // A picture of palette colours 5, 1000 and 4095 only.
  TBitmap32 exact(300, 200);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) {
      const int32_t index = x < 100 ? 5 : x < 200 ? 1000 : 4095;
      const TCvStdRGBColor c = rgb444->GetStdRGB(index);
      exact.SetPixel(x, y, CvColor32(c.R, c.G, c.B));
    }
  // A picture of many colours, checked pixel by pixel against the palettes' own lookup.
  TBitmap32 many(256, 256);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) many.SetPixel(x, y, CvColor32(uint8_t(x), uint8_t(y), uint8_t((x * y) >> 8)));
  const std::unique_ptr<TCvPalette256> c27 = CountedColors(27);

  // One thread and eight threads must give the same mask.
  for (int32_t threads : {1, 8}) {
    SCOPED_TRACE(threads);
    SetProcessorCountForTesting(threads);
    EXPECT_EQ(NearestEntryMask(*rgb444, exact), Mask({5, 1000, 4095}));
    for (const TCvPalette* palette : {static_cast<const TCvPalette*>(rgb444.get()), static_cast<const TCvPalette*>(c27.get())}) {
      TCvColorMask expected;
      for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) {
          const TColor32 p = many.GetPixel(x, y);
          TCvColor color;
          color.InitStdRGBBytes(RedComponent(p), GreenComponent(p), BlueComponent(p));
          expected.set(size_t(palette->FindNearest(color.GetLinRGB())));
        }
      EXPECT_EQ(NearestEntryMask(*palette, many), expected);
    }
  }
  // The real processor count is restored so later tests are not affected; an empty picture marks
  // nothing.
  SetProcessorCountForTesting(ProcessorCount());
  EXPECT_EQ(NearestEntryMask(*rgb444, TBitmap32()), Mask({}));
}

// ---------------------------------------------------------------------------
// Opened by an option panel

TEST(CustomPaletteDialog, APanelOpensItModallyAndAPendingChangeIsCommittedOnClosing) {
  // The singleShot callback runs inside EditPalette's modal loop. It records what the dialog
  // shows, makes a pending click on cell 7 and closes the dialog with Escape.
  RegisterCustomPaletteDialog();
  TCvDest dest;
  dest.SetEngine(CvEngineClass<TPaletteStandInEngine>());
  QWidget owner;
  std::unique_ptr<TCvDestEngineUIEx> panel(CvCreateEngineUI<TCvDestEngineUIEx>(&owner, dest.Options()));
  panel->SetDest(&dest);
  const std::unique_ptr<TCvPalette256> palette = CountedColors(27);
  const int32_t before = dest.WorkGeneration();
  int seenColumns = 0, seenRows = 0;
  bool sawTitle = false;
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TCustomForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    sawTitle = form->windowTitle() == QStringLiteral("Custom palette");
    seenColumns = form->Grid()->Columns();
    seenRows = form->Grid()->Rows();
    Click(*form->Grid(), 7);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form, &escape);
  });
  panel->EditPalette(*palette, 0);
  // The panel's hook is cleared again once the dialog has closed.
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
  EXPECT_TRUE(sawTitle);
  // 27 colours give 6 x 5, as in the shape test.
  EXPECT_EQ(seenColumns, 6);
  EXPECT_EQ(seenRows, 5);
  // Closing the dialog commits the pending click: mask 7, one conversion, no modal widget left.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(dest.Options()->ColorMask(), Mask({7}));
  EXPECT_EQ(dest.WorkGeneration(), before + 1) << "the click's wait ends with the dialog";
}

// Escape sent to a child button still ends Execute, which then returns 1.
TEST(CustomPaletteDialog, EscapeEndsExecuteWithResultOne) {
  const std::unique_ptr<TCvPalette256> palette = FourColors();
  auto form = ShellCreateForm<TCustomForm>(nullptr, palette.get(), 0);
  QTimer::singleShot(0, [&] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form->LoadButton(), &escape);
  });
  EXPECT_EQ(form->Execute(nullptr), 1);
}

}  // namespace
