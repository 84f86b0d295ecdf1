// The Import dialog: candidates, pixel factors, the palette, variant and
// calculation lists, importing the picture and the palettes, copying and
// saving the decoded picture. Modal runs are answered by single-shot timers.
#include "app/forms/LoadScrFormUnit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <sstream>

#include "app/controls/ComponentTestSupport.h"
#include "app/controls/CvDialogService.h"
#include "app/controls/CvImageViews.h"
#include "app/controls/CvOptionControls.h"
#include "app/controls/CvPaletteControls.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "core/CvPaletteRGB.h"
#include "platforms/CvPlatforms.h"
#include "platforms/zx/CvPlatformScorpionGMX.h"

namespace {

namespace fs = std::filesystem;
using components::Bytes;

// What a test reader describes and decodes.
struct TReaderSetup {
  // Size of the described picture before pixel factors are applied.
  int32_t Width = 4;
  int32_t Height = 2;
  // Default pixel aspect, from which the dialog picks its starting pixel factors.
  TCvPixelAspect Aspect = TCvPixelAspect::pa1x1;
  // Palette types offered by the reader; the first one starts chosen.
  std::vector<TCvPaletteType> Types;
  // Named palette variants; the first one starts chosen.
  std::vector<std::string> Variants;
  // Calculation setting: 1 or 2 leaves the dialog's list empty and disabled, and 3 offers
  // "Standard" and "Linear".
  uint8_t Calculations = 0;
  // Palette colours; 0 decodes a 24-bit picture without palette.
  int32_t Colors = 4;
  // Entries of the decoded bitmap's colour table when fewer than Colors.
  int32_t TableColors = 256;
  // Columns of the palette strip.
  int32_t Columns = 16;
  // Author, comment and comment block the reader reports.
  std::string Author;
  std::string Comment;
  std::string CommentBlock;
  // Decoding fails while the second palette type is chosen.
  bool FailOnSecondType = false;
  // Decoding runs out of memory.
  bool OutOfMemory = false;
};

// A reader whose description and picture come from a TReaderSetup. Pixel
// (x, y) has value (x + y) mod Colors; colour i is gray 40 * i plus the
// palette type, so a new palette type changes every pixel.
class TTestReader : public TCvSourceEngine {
public:
  // Copies the setup into the engine's description fields. Bits are 24 without a palette and 4 for
  // any palette picture. The first type and the first variant start chosen.
  TTestReader(TCvLoadSource& ASource, const TReaderSetup& ASetup) : TCvSourceEngine(ASource), FSetup(ASetup) {
    FPlatformName = "Test";
    FWidth = ASetup.Width;
    FHeight = ASetup.Height;
    FBits = ASetup.Colors == 0 ? 24 : 4;
    FDefaultPixelAspect = ASetup.Aspect;
    FPaletteTypes = ASetup.Types;
    if (!ASetup.Types.empty()) FPaletteType = ASetup.Types.front();
    if (!ASetup.Variants.empty()) {
      FPaletteVariants = std::make_shared<TCvPaletteVariantList>(ASetup.Variants);
      FPaletteVariant = ASetup.Variants.front();
    }
    FCalculations = ASetup.Calculations;
    FPaletteColumns = ASetup.Columns;
    FAuthor = ASetup.Author;
    FComment = ASetup.Comment;
    FCommentBlock = ASetup.CommentBlock;
  }

  // Out of memory is checked first, so no pixel work is done. Choosing the second palette type
  // throws a plain Exception.
  std::unique_ptr<TCvBitmap> Load() override {
    if (FSetup.OutOfMemory) throw std::bad_alloc();
    if (FSetup.FailOnSecondType && FSetup.Types.size() > 1 && FPaletteType == FSetup.Types[1])
      throw Exception("Damaged test file");
    // The palette type's number shifts red, so choosing another type changes every colour.
    const uint8_t shift = uint8_t(FPaletteType);
    if (FSetup.Colors == 0) {
      auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
      for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, (x * 0x10 + shift) << 16 | y * 0x20);
      return bitmap;
    }
    // Only min(Colors, TableColors) entries are written. With Colors 4 and TableColors 2, indexes
    // 2 and 3 have no table entry.
    FPalette->Clear();
    for (int32_t i = 0; i < std::min(FSetup.Colors, FSetup.TableColors); ++i)
      FPalette->AddRGB(uint8_t(40 * i + shift), uint8_t(40 * i), 7);
    std::unique_ptr<TCvBitmap> bitmap;
    // Up to 16 colours use a 4-bit bitmap and more an 8-bit one. Pixel values are (x + y) mod
    // Colors, so in a 4 x 2 picture pixel (3, 1) is 0.
    if (FSetup.Colors <= 16) bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
    else bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, (x + y) % FSetup.Colors);
    return bitmap;
  }

  // Variant i: i + 1 colours of red 100 + i.
  void SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) override {
    APalette->Clear();
    for (int32_t i = 0; i <= AIndex; ++i) APalette->AddRGB(uint8_t(100 + AIndex), uint8_t(i), 0);
  }

private:
  TReaderSetup FSetup;
};

// A file's bytes as a memory load source with its candidate readers.
struct TCandidates {
  // Data is declared before Source, so it exists when Source is built over it. Engines is declared
  // after Source, so the readers, which keep a reference to Source, are destroyed first.
  explicit TCandidates(const std::string& AName) : Source(AName, Data, int32_t(sizeof(Data))) {}
  TCandidates(const std::string& AName, std::initializer_list<TReaderSetup> ASetups) : TCandidates(AName) {
    for (const TReaderSetup& setup : ASetups) Engines.Add(std::make_unique<TTestReader>(Source, setup));
  }
  // Sixteen zero bytes; the test readers never look at them.
  uint8_t Data[16] = {};
  TCvMemoryLoadSource Source;
  TCvSourceEngineList Engines;
};

// Save dialogs answered from a script: each answer is the file name to
// save under, or empty to cancel; what the dialog was shown is kept.
class TScriptedDialogs : public ICvDialogService {
public:
  // Color selection always cancels.
  bool SelectColor(QWidget*, const QColor&, QColor&) override { return false; }
  // Every call records its filter and starting name. The front answer is used up even when it is
  // empty, so a script like {"", "a"} cancels once and then saves as "a". No answer left also
  // cancels.
  bool SaveFileName(QWidget*, const QString&, const QString& AFilter, QString& AFileName) override {
    Filters.push_back(AFilter);
    StartNames.push_back(AFileName);
    if (Answers.empty() || Answers.front().isEmpty()) {
      if (!Answers.empty()) Answers.erase(Answers.begin());
      return false;
    }
    AFileName = Answers.front();
    Answers.erase(Answers.begin());
    return true;
  }
  std::vector<QString> Answers;
  std::vector<QString> Filters;
  std::vector<QString> StartNames;
};

// The standard output of a shell command and whether it succeeded.
bool RunTool(const std::string& ACommand, std::string& AOutput) {
  // Standard error is merged into the output so a failure message shows in the test output.
  // Success means an exit status of 0.
  AOutput.clear();
  FILE* pipe = popen((ACommand + " 2>&1").c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) AOutput.append(buffer, n);
  return pclose(pipe) == 0;
}

// The pixels of a picture file as netpbm decodes them, as $RRGGBB values.
std::vector<uint32_t> NetpbmPixels(const std::string& ADecoder, const fs::path& AFile, int& AWidth, int& AHeight) {
  // The decoder's output is piped through pnmtoplainpnm, giving plain P3 text: magic, width,
  // height, maximum value, then r g b triples, each packed here as 0xRRGGBB.
  std::string text;
  EXPECT_TRUE(RunTool(ADecoder + " '" + AFile.string() + "' | pnmtoplainpnm", text)) << text;
  std::istringstream in(text);
  std::string magic;
  int maxValue = 0;
  in >> magic >> AWidth >> AHeight >> maxValue;
  EXPECT_EQ(magic, "P3");
  std::vector<uint32_t> pixels;
  uint32_t r, g, b;
  while (in >> r >> g >> b) pixels.push_back(r << 16 | g << 8 | b);
  return pixels;
}

// Alpha is masked away so the values match the packed netpbm triples.
std::vector<uint32_t> PicturePixels(const TBitmap32& APicture) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < APicture.Height(); ++y)
    for (int32_t x = 0; x < APicture.Width(); ++x) pixels.push_back(APicture.ScanLine(y)[x] & 0xFFFFFF);
  return pixels;
}

std::string Caption(const TCvLabel* ALabel) { return ALabel->Caption().toStdString(); }

std::vector<std::string> Items(const TCvComboBox* ACombo) {
  std::vector<std::string> items;
  for (int i = 0; i < ACombo->count(); ++i) items.push_back(ACombo->itemText(i).toStdString());
  return items;
}

// Picks item AIndex of a list as the user would.
void Choose(TCvComboBox* ACombo, int AIndex) {
  // Calling Change() after setting the index makes the form react as to a user's pick.
  ACombo->setCurrentIndex(AIndex);
  ACombo->Change();
}

// Runs AAnswer on the Import dialog once it shows modally (opened by
// someone else, such as the source component).
void AnswerImportDialog(std::function<void(TLoadScrForm&)> AAnswer) {
  // Re-queues itself on each event-loop turn until a visible TLoadScrForm is the active modal
  // widget, then runs AAnswer once. It must be armed before the call that opens the dialog
  // modally, because that call blocks.
  QTimer::singleShot(0, [AAnswer] {
    auto* form = dynamic_cast<TLoadScrForm*>(QApplication::activeModalWidget());
    if (!form || !form->isVisible()) {
      AnswerImportDialog(AAnswer);
      return;
    }
    AAnswer(*form);
  });
}

class ImportDialog : public ::testing::Test {
protected:
  // Real readers are registered only when the Scorpion GMX reader is not yet in the registry, so
  // other suites in the same program cannot cause a second registration.
  static void SetUpTestSuite() {
    CvControlsInitialize();
    // The real readers, once per program whoever else registers.
    bool registered = false;
    for (const TCvSourceEngineClass& reader : SourceEngineRegistry())
      registered = registered || reader.ClassName == "TCvScorpiorGMX640Engine";
    if (!registered) RegisterPlatformSourceEngines();
  }
  static void TearDownTestSuite() { CvControlsFinalize(); }
  void SetUp() override { SetDialogService(&Dialogs); }
  // Clears the scripted service and the import hook that InstallImportDialog may have set, so
  // later tests open no dialog.
  void TearDown() override {
    SetDialogService(nullptr);
    TCvSource::ImportDialogHook = nullptr;
  }

  // The form decodes with the first candidate while it is being made: Preview exists at once, and
  // a decode error escapes from here.
  static std::unique_ptr<TLoadScrForm> Open(TCandidates& ACandidates) {
    return ShellCreateForm<TLoadScrForm>(ACandidates.Source, ACandidates.Engines);
  }
  // Shows the dialog and runs AAnswer once it is up.
  static bool Run(TLoadScrForm& AForm, TCvImportResult& AResult, const std::function<void()>& AAnswer) {
    QTimer::singleShot(0, &AForm, AAnswer);
    return AForm.Execute(AResult);
  }
  fs::path File(const std::string& AName, const Bytes& ABytes) {
    const fs::path file = fs::path(Temp.path().toStdString()) / AName;
    components::WriteFile(file, ABytes);
    return file;
  }
  // Names of the library's palettes made from files (no file name).
  static std::vector<std::string> ImportedPalettes(const std::string& APrefix) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < PaletteLibrary()->Count(); ++i)
      if (PaletteLibrary()->GetItem(i)->Name().rfind(APrefix, 0) == 0) names.push_back(PaletteLibrary()->GetItem(i)->Name());
    return names;
  }

  QTemporaryDir Temp;
  TScriptedDialogs Dialogs;
};

// The geometry label reads width x height x bits after scaling: a 4 x 2 picture at 1 x 2 is
// "4x4x4". 3:14 gives a height factor of 5, 14 / 3 = 4.67 rounded.
TEST_F(ImportDialog, PixelFactorsFollowTheDefaultAspect) {
  struct TCase {
    TCvPixelAspect Aspect;
    int32_t Width, Height;
    const char* Geometry;
  };
  const TCase cases[] = {
      {TCvPixelAspect::pa1x2, 1, 2, "4x4x4"},
      {TCvPixelAspect::pa2x1, 2, 1, "8x2x4"},
      {TCvPixelAspect::pa1x1, 1, 1, "4x2x4"},
      {TCvPixelAspect::pa3x14, 1, 5, "4x10x4"},
      // 3:2 is 1.5, a half: to the even 2.
      {TCvPixelAspect::pa3x2, 2, 1, "8x2x4"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(PixelAspectCaption(c.Aspect));
    TReaderSetup setup;
    setup.Aspect = c.Aspect;
    // A new candidate set and a new form per case, so each aspect decodes from scratch.
    TCandidates candidates("pic.tst", {setup});
    auto form = Open(candidates);
    EXPECT_EQ(form->PixelWidthBar()->value(), c.Width);
    EXPECT_EQ(form->PixelHeightBar()->value(), c.Height);
    EXPECT_EQ(Caption(form->GeometryLabel()), c.Geometry);
    ASSERT_NE(form->Preview(), nullptr);
    EXPECT_EQ(form->Preview()->Width(), 4 * c.Width);
    EXPECT_EQ(form->Preview()->Height(), 2 * c.Height);
  }
}

// A single reader shows its description in a label and offers no type list.
TEST_F(ImportDialog, OneCandidateShowsItsDescriptionSeveralAList) {
  TCandidates one("pic.tst", {TReaderSetup{}});
  auto form = Open(one);
  ASSERT_NE(form->ReaderLabel(), nullptr);
  EXPECT_EQ(form->TypeCombo(), nullptr);
  EXPECT_EQ(Caption(form->ReaderLabel()), one.Engines.GetEngine(0)->GetDescription());

  // With two readers a list replaces the label. Picking the second reader, 6 wide at 2:1, gives
  // pixel width 2 and "12x2x4".
  TReaderSetup wide;
  wide.Width = 6;
  wide.Aspect = TCvPixelAspect::pa2x1;
  TCandidates two("pic.tst", {TReaderSetup{}, wide});
  form = Open(two);
  EXPECT_EQ(form->ReaderLabel(), nullptr);
  ASSERT_NE(form->TypeCombo(), nullptr);
  EXPECT_EQ(Caption(form->TypeLabel()), "Image &type:");
  EXPECT_EQ(Items(form->TypeCombo()), (std::vector<std::string>{two.Engines.GetEngine(0)->GetDescription(),
                                                                 two.Engines.GetEngine(1)->GetDescription()}));
  EXPECT_EQ(form->Engine(), two.Engines.GetEngine(0));
  Choose(form->TypeCombo(), 1);
  EXPECT_EQ(form->Engine(), two.Engines.GetEngine(1));
  EXPECT_EQ(form->PixelWidthBar()->value(), 2);
  EXPECT_EQ(Caption(form->GeometryLabel()), "12x2x4");
  EXPECT_EQ(form->Preview()->Width(), 12);
}

// A list is enabled only when there is something to choose. One type, one variant and calculation
// 1 or 2 leave all three empty and disabled.
TEST_F(ImportDialog, ListsAreEnabledOnlyWithAChoice) {
  TReaderSetup plain;
  plain.Types = {TCvPaletteType::ptPulsar};
  plain.Variants = {"Only"};
  plain.Calculations = 1;
  TReaderSetup both = plain;
  both.Calculations = 2;
  TReaderSetup full;
  full.Types = {TCvPaletteType::ptPulsar, TCvPaletteType::ptColoredLinear, TCvPaletteType::ptAlone};
  full.Variants = {"A", "B", "C"};
  full.Calculations = 3;
  for (const TReaderSetup& setup : {plain, both}) {
    TCandidates candidates("pic.tst", {setup});
    auto form = Open(candidates);
    for (QWidget* control : std::initializer_list<QWidget*>{form->PaletteLabel(), form->PaletteCombo(),
                                                             form->VariantLabel(), form->VariantCombo(),
                                                             form->CalculationLabel(), form->CalculationCombo()})
      EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(form->PaletteCombo()->count(), 0);
    EXPECT_EQ(form->VariantCombo()->count(), 0);
    EXPECT_EQ(form->CalculationCombo()->count(), 0);
  }

  TCandidates candidates("pic.tst", {full});
  auto form = Open(candidates);
  TCvSourceEngine& engine = *candidates.Engines.GetEngine(0);
  EXPECT_TRUE(form->PaletteCombo()->isEnabled());
  EXPECT_EQ(Items(form->PaletteCombo()),
            (std::vector<std::string>{PaletteTypeCaption(TCvPaletteType::ptPulsar),
                                      PaletteTypeCaption(TCvPaletteType::ptColoredLinear),
                                      PaletteTypeCaption(TCvPaletteType::ptAlone)}));
  // The palette list shows all three types without scrolling.
  EXPECT_EQ(form->PaletteCombo()->maxVisibleItems(), 3);
  EXPECT_EQ(Items(form->VariantCombo()), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Items(form->CalculationCombo()), (std::vector<std::string>{"Standard", "Linear"}));
  // Calculation 3 starts on the second item, "Linear".
  EXPECT_EQ(form->CalculationCombo()->currentIndex(), 1);

  // Each choice goes to the reader and decodes again.
  const TColor32 before = form->Preview()->ScanLine(0)[0];
  Choose(form->PaletteCombo(), 2);
  EXPECT_EQ(engine.PaletteType(), TCvPaletteType::ptAlone);
  EXPECT_NE(form->Preview()->ScanLine(0)[0], before);
  EXPECT_EQ(form->PaletteCombo()->currentIndex(), 2);
  Choose(form->VariantCombo(), 1);
  EXPECT_EQ(engine.PaletteVariant(), "B");
  EXPECT_EQ(form->VariantCombo()->currentIndex(), 1);
  Choose(form->CalculationCombo(), 0);
  EXPECT_EQ(engine.Calculation(), 0);
  EXPECT_EQ(form->CalculationCombo()->currentIndex(), 0);
}

// The comment block is wrapped at 16 characters, and a block of spaces alone hides the memo. The
// info line joins the trimmed author and comment with " / " and is hidden when both are blank.
TEST_F(ImportDialog, CommentBlockAndInfoLine) {
  struct TCase {
    std::string Author, Comment, Block;
    bool MemoShown;
    std::string Memo;
    bool InfoShown;
    std::string Info;
    std::string ImportedComment;
  };
  // The imported author is kept exactly as given. The imported comment is the comment when it is
  // not empty, otherwise the block.
  const TCase cases[] = {
      {" Me ", " Note ", "0123456789ABCDEFxyz", true, "0123456789ABCDEF\nxyz", true, "Me / Note", " Note "},
      {"", "Note", "   ", false, "", true, "Note", "Note"},
      {"Me", "", "Block", true, "Block", true, "Me", "Block"},
      {" ", "", "", false, "", false, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Info);
    TReaderSetup setup;
    setup.Author = c.Author;
    setup.Comment = c.Comment;
    setup.CommentBlock = c.Block;
    TCandidates candidates("pic.tst", {setup});
    auto form = Open(candidates);
    EXPECT_EQ(!form->CommentMemo()->isHidden(), c.MemoShown);
    if (c.MemoShown) {
      EXPECT_EQ(form->CommentMemo()->toPlainText().toStdString(), c.Memo);
    }
    EXPECT_EQ(!form->InfoEdit()->isHidden(), c.InfoShown);
    EXPECT_EQ(form->InfoEdit()->text().toStdString(), c.Info);
    TCvImportResult result;
    EXPECT_TRUE(Run(*form, result, [&] { form->ImportButton()->click(); }));
    EXPECT_EQ(result.Author, c.Author);
    EXPECT_EQ(result.Comment, c.ImportedComment);
  }
}

// 200 colours, an author, a block and two readers make every control appear at once.
TEST_F(ImportDialog, LayoutKeepsTheColumnsAndThePreviewArea) {
  TReaderSetup setup;
  setup.Colors = 200;
  setup.Author = "Me";
  setup.CommentBlock = "A comment block of a file";
  TCandidates candidates("pic.tst", {setup, TReaderSetup{}});
  auto form = Open(candidates);
  const QRect memo = form->CommentMemo()->geometry();
  const QRect preview = form->PreviewImage()->geometry();
  const QRect info = form->InfoEdit()->geometry();
  const QRect bar = form->PixelWidthBar()->geometry();
  const QRect edit = form->PixelWidthBar()->Edit()->geometry();
  // The comment block at the top left, the preview beside it, the info line
  // under the preview as wide as it; the area is three quarters as high as wide.
  EXPECT_EQ(memo.top(), preview.top());
  EXPECT_GT(preview.left(), memo.right());
  EXPECT_EQ(info.left(), preview.left());
  EXPECT_EQ(info.width(), preview.width());
  EXPECT_GT(info.top(), preview.bottom());
  // The preview area, from the preview's top to the info line's bottom, is 3 / 4 of its width
  // high.
  EXPECT_EQ(info.bottom() + 1 - preview.top(), preview.width() * 3 / 4);
  // The lists start where the track bars do; the value edits end the column.
  for (QWidget* combo : std::initializer_list<QWidget*>{form->TypeCombo(), form->PaletteCombo(), form->VariantCombo(),
                                                         form->CalculationCombo()}) {
    EXPECT_EQ(combo->x(), bar.x());
    EXPECT_EQ(combo->geometry().right(), edit.right());
  }
  EXPECT_EQ(form->PixelHeightBar()->x(), bar.x());
  for (QWidget* label : std::initializer_list<QWidget*>{form->TypeLabel(), form->PixelWidthLabel(),
                                                         form->PaletteLabel(), form->CalculationLabel()})
    EXPECT_LT(label->geometry().right(), bar.left());
  // 200 colours at 16 columns make a strip of 13 rows, which must still end above the buttons.
  EXPECT_GT(form->PaletteStrip()->y(), form->CalculationCombo()->geometry().bottom());
  // Nothing runs into the button row, not even a strip of 13 rows.
  const int buttons = form->ImportButton()->y();
  for (QWidget* control : std::initializer_list<QWidget*>{form->PreviewImage(), form->InfoEdit(), form->CommentMemo(),
                                                           form->PaletteStrip()})
    EXPECT_LT(control->geometry().bottom(), buttons);
}

// The strip has min(Colors, Columns) columns and as many rows as needed: 20 colours at 8 columns
// give 8 x 3, and 32 at 16 give 16 x 2.
TEST_F(ImportDialog, PaletteStripRowsAndColumns) {
  struct TCase {
    int32_t Colors, Columns;
    int32_t StripColumns, StripRows;
  };
  const TCase cases[] = {{4, 16, 4, 1}, {16, 16, 16, 1}, {32, 16, 16, 2}, {8, 4, 4, 2}, {20, 8, 8, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Colors);
    TReaderSetup setup;
    setup.Colors = c.Colors;
    setup.Columns = c.Columns;
    TCandidates candidates("pic.tst", {setup});
    auto form = Open(candidates);
    EXPECT_FALSE(form->PaletteStrip()->isHidden());
    EXPECT_EQ(form->PaletteStrip()->Columns(), c.StripColumns);
    EXPECT_EQ(form->PaletteStrip()->Rows(), c.StripRows);
    EXPECT_EQ(form->PaletteStrip()->Palette().Count(), c.Colors);
    // The strip only shows the file's palette, so it takes no drops.
    EXPECT_TRUE(form->PaletteStrip()->RefuseDrops());
  }
}

// Each button gets a new form over the same candidates. Pixel width 3 turns the 4 x 2 picture into
// 12 x 2.
TEST_F(ImportDialog, ImportGivesThePictureItsPalettesAndTexts) {
  TReaderSetup setup;
  setup.Author = "Me";
  TCandidates candidates("pic.tst", {setup});
  for (auto button : {&TLoadScrForm::ImportButton, &TLoadScrForm::ImportBothButton, &TLoadScrForm::CancelButton}) {
    auto form = Open(candidates);
    TCvImportResult result;
    const bool imported = Run(*form, result, [&] {
      form->PixelWidthBar()->setValue(3);
      (form.get()->*button)()->click();
    });
    // Cancel makes Execute return false and leaves the result untouched.
    if (button == &TLoadScrForm::CancelButton) {
      EXPECT_FALSE(imported);
      EXPECT_EQ(result.Picture, nullptr);
      EXPECT_EQ(result.FilePalette, nullptr);
      EXPECT_EQ(result.Author, "");
      continue;
    }
    ASSERT_TRUE(imported);
    ASSERT_NE(result.Picture, nullptr);
    EXPECT_EQ(result.Picture->Width(), 12);
    EXPECT_EQ(result.Picture->Height(), 2);
    // The imported picture is handed over rather than copied, so the form no longer holds a
    // preview.
    EXPECT_EQ(form->Preview(), nullptr);  // handed over
    ASSERT_NE(result.FilePalette, nullptr);
    EXPECT_EQ(result.FilePalette->Count(), 4);
    ASSERT_NE(result.UsedPalette, nullptr);
    // The 4 x 2 picture uses the values 0..3 of (x + y) mod 4: all four.
    EXPECT_EQ(result.UsedPalette->Count(), 4);
    EXPECT_EQ(result.Author, "Me");
  }
}

// Importing palettes twice must replace the three variant palettes, not add three more. The
// source's picture and name stay.
TEST_F(ImportDialog, ImportPaletteAddsOnePalettePerVariantAndReplacesThemAgain) {
  TReaderSetup setup;
  setup.Variants = {"Dark", "Mid", "Light"};
  TCandidates candidates("three.tst", {setup});
  TReaderSetup single;
  TCandidates plain("plain.tst", {single});

  // A source that holds a picture: importing palettes leaves it alone.
  TCvSource source;
  source.LoadFromStream("four.png", EncodePng(components::FourColorPicture().View()));
  const TBitmap32* picture = source.Picture();
  // From here, source imports open the Import dialog; the answers are queued before each import
  // call.
  InstallImportDialog();
  const int32_t count = PaletteLibrary()->Count();
  for (int round = 0; round < 2; ++round) {
    AnswerImportDialog([](TLoadScrForm& AForm) { AForm.ImportPaletteButton()->click(); });
    source.Import(candidates.Source, candidates.Engines);
    EXPECT_EQ(source.Picture(), picture);
    EXPECT_EQ(source.Name(), "four.png");
    EXPECT_EQ(PaletteLibrary()->Count(), count + 3);
    EXPECT_EQ(ImportedPalettes("three.tst"),
              (std::vector<std::string>{"three.tst Dark", "three.tst Mid", "three.tst Light"}));
  }
  // Each palette holds its variant's colours.
  for (int32_t i = 0; i < PaletteLibrary()->Count(); ++i)
    if (PaletteLibrary()->GetItem(i)->Name() == "three.tst Light") {
      EXPECT_EQ(PaletteLibrary()->GetItem(i)->Count(), 3);
    }

  // Without variants: one copy of the reader's palette named after the file,
  // and "Import image and palette" also brings the picture.
  AnswerImportDialog([](TLoadScrForm& AForm) { AForm.ImportBothButton()->click(); });
  source.Import(plain.Source, plain.Engines);
  EXPECT_EQ(ImportedPalettes("plain.tst"), std::vector<std::string>{"plain.tst"});
  EXPECT_EQ(PaletteLibrary()->Count(), count + 4);
  EXPECT_EQ(source.Name(), "plain.tst");
  ASSERT_NE(source.Picture(), nullptr);
  EXPECT_EQ(source.Picture()->Width(), 4);
}

// With no palette, GIF saving and both palette imports are disabled and the strip is hidden.
TEST_F(ImportDialog, ATrueColourPictureBringsNoPalettesAndCannotBeAGif) {
  TReaderSetup setup;
  setup.Colors = 0;
  TCandidates candidates("deep.tst", {setup});
  auto form = Open(candidates);
  EXPECT_FALSE(form->SaveAction(TCvImportSaveFormat::sfGif)->isEnabled());
  EXPECT_TRUE(form->SaveAction(TCvImportSaveFormat::sfPng)->isEnabled());
  EXPECT_FALSE(form->ImportPaletteButton()->isEnabled());
  EXPECT_FALSE(form->ImportBothButton()->isEnabled());
  EXPECT_TRUE(form->PaletteStrip()->isHidden());

  // Reached anyway, the GIF save refuses with a warning and writes nothing.
  const fs::path gif = fs::path(Temp.path().toStdString()) / "deep.gif";
  // The script answers a name, so only the format check can stop the save.
  Dialogs.Answers = {QString::fromStdString(gif.string())};
  EXPECT_THROW(form->SaveImage(TCvImportSaveFormat::sfGif), EWarning);
  EXPECT_FALSE(fs::exists(gif));

  TCvImportResult result;
  ASSERT_TRUE(Run(*form, result, [&] { form->ImportButton()->click(); }));
  ASSERT_NE(result.Picture, nullptr);
  EXPECT_EQ(result.FilePalette, nullptr);
  EXPECT_EQ(result.UsedPalette, nullptr);
}

// At 1 x 2 with width 3 the preview is 12 x 4. Each format is saved through its menu action and
// decoded with the matching netpbm tool.
TEST_F(ImportDialog, SavesBmpPngAndGifThroughTheDialogService) {
  TReaderSetup setup;
  setup.Aspect = TCvPixelAspect::pa1x2;
  TCandidates candidates("pic.tst", {setup});
  auto form = Open(candidates);
  form->PixelWidthBar()->setValue(3);
  ASSERT_NE(form->Preview(), nullptr);
  const std::vector<uint32_t> expected = PicturePixels(*form->Preview());
  ASSERT_EQ(expected.size(), size_t(12 * 4));

  struct TCase {
    TCvImportSaveFormat Format;
    const char* Name;
    const char* Decoder;
  };
  const TCase cases[] = {{TCvImportSaveFormat::sfBmp, "out.bmp", "bmptopnm"},
                         {TCvImportSaveFormat::sfPng, "out.png", "pngtopnm"},
                         {TCvImportSaveFormat::sfGif, "out", "giftopnm"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path chosen = fs::path(Temp.path().toStdString()) / c.Name;
    Dialogs.Answers = {QString::fromStdString(chosen.string())};
    Dialogs.Filters.clear();
    Dialogs.StartNames.clear();
    // Through the menu item, as the user reaches it.
    form->SaveAction(c.Format)->trigger();
    // The filter is "*" plus the format's extension, and the start name is the source's base name
    // with that extension. "out" typed without extension is saved as "out.gif".
    const std::string extension = c.Format == TCvImportSaveFormat::sfBmp   ? ".bmp"
                                  : c.Format == TCvImportSaveFormat::sfPng ? ".png"
                                                                           : ".gif";
    ASSERT_EQ(Dialogs.Filters.size(), 1u);
    EXPECT_EQ(Dialogs.Filters[0].toStdString(), "*" + extension);
    EXPECT_EQ(Dialogs.StartNames[0].toStdString(), "pic" + extension);
    // A name typed without extension gets the format's.
    const fs::path saved = chosen.has_extension() ? chosen : fs::path(chosen.string() + extension);
    ASSERT_TRUE(fs::exists(saved));
    int width = 0, height = 0;
    EXPECT_EQ(NetpbmPixels(c.Decoder, saved, width, height), expected);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 4);
  }
  // pngcheck -t prints the PNG's text chunks, which must carry a Software entry naming the
  // program.
  std::string text;
  EXPECT_TRUE(RunTool("pngcheck -t '" + (fs::path(Temp.path().toStdString()) / "out.png").string() + "'", text))
      << text;
  EXPECT_NE(text.find("Software"), std::string::npos) << text;
  EXPECT_NE(text.find("Chromavert"), std::string::npos) << text;

  // A cancelled dialog saves nothing and leaves the dialog as it was.
  Dialogs.Answers = {QString()};
  EXPECT_FALSE(form->SaveImage(TCvImportSaveFormat::sfBmp));
}

// The window saves such pictures; the dialog must save them as well.
TEST_F(ImportDialog, SavesAPictureWhoseColourTableStopsBeforeItsIndexes) {
  TReaderSetup setup;
  setup.TableColors = 2;
  TCandidates candidates("pic.tst", {setup});
  auto form = Open(candidates);
  ASSERT_NE(form->Preview(), nullptr);
  const std::vector<uint32_t> expected = PicturePixels(*form->Preview());
  ASSERT_EQ(expected[3], 0u);  // pixel (3, 0) has index 3: black
  const struct {
    TCvImportSaveFormat Format;
    const char* Name;
    const char* Decoder;
  } cases[] = {{TCvImportSaveFormat::sfBmp, "short.bmp", "bmptopnm"},
               {TCvImportSaveFormat::sfPng, "short.png", "pngtopnm"},
               {TCvImportSaveFormat::sfGif, "short.gif", "giftopnm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path saved = fs::path(Temp.path().toStdString()) / c.Name;
    Dialogs.Answers = {QString::fromStdString(saved.string())};
    ASSERT_TRUE(form->SaveImage(c.Format));
    int width = 0, height = 0;
    EXPECT_EQ(NetpbmPixels(c.Decoder, saved, width, height), expected);
  }
}

// A 6912-byte file is picked up by the real readers. The start name is the file's folder with
// "screen.png", and the empty answer cancels the save.
TEST_F(ImportDialog, SaveStartsInTheFolderOfTheFile) {
  const fs::path file = File("screen.scr", Bytes(6912, 0x55));
  TCvFileLoadSource source(file);
  auto engines = source.FindEngines();
  ASSERT_GT(engines->GetCount(), 0);
  auto form = ShellCreateForm<TLoadScrForm>(source, *engines);
  Dialogs.Answers = {QString()};
  EXPECT_FALSE(form->SaveImage(TCvImportSaveFormat::sfPng));
  ASSERT_EQ(Dialogs.StartNames.size(), 1u);
  EXPECT_EQ(fs::path(Dialogs.StartNames[0].toStdU16String()), file.parent_path() / "screen.png");
}

// Height factor 2 makes the 4 x 2 picture 4 x 4. Rows 2 and 3 of the copy both come from the
// doubled preview row.
TEST_F(ImportDialog, CopyPutsTheEnlargedPictureOnTheClipboard) {
  TCandidates candidates("pic.tst", {TReaderSetup{}});
  auto form = Open(candidates);
  form->PixelHeightBar()->setValue(2);
  QApplication::clipboard()->clear();
  form->CopyButton()->click();
  const QImage image = QApplication::clipboard()->image();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(4, 4));
  EXPECT_EQ(image.pixel(1, 2) & 0xFFFFFF, form->Preview()->ScanLine(2)[1] & 0xFFFFFF);
  EXPECT_EQ(image.pixel(1, 3) & 0xFFFFFF, form->Preview()->ScanLine(2)[1] & 0xFFFFFF);
}

// The copied picture outlives the copy: read after the memory it was made
// in has been given out again, it is still the picture the dialog decoded.
TEST_F(ImportDialog, CopyHandsTheClipboardItsOwnPixels) {
  TReaderSetup setup;
  setup.Width = 24;
  setup.Height = 10;
  setup.Colors = 5;
  TCandidates candidates("pic.tst", {setup});
  auto form = Open(candidates);
  form->PixelWidthBar()->setValue(2);
  ASSERT_NE(form->Preview(), nullptr);
  const TBitmap32 expected = *form->Preview();
  QApplication::clipboard()->clear();
  form->CopyButton()->click();
  const auto reused = components::ReuseFreedMemory(size_t(expected.Width()) * size_t(expected.Height()) * 4);
  EXPECT_EQ(PicturePixels(components::ClipboardPicture()), PicturePixels(expected));
  EXPECT_EQ(expected.Width(), 48);
}

// The second type fails. Emitting activated directly takes the path a real pick takes.
TEST_F(ImportDialog, ADecodeErrorAfterAChoiceIsShownAndLeavesAnEmptyPreview) {
  TReaderSetup setup;
  setup.Types = {TCvPaletteType::ptPulsar, TCvPaletteType::ptAlone};
  setup.FailOnSecondType = true;
  TCandidates candidates("pic.tst", {setup});
  auto form = Open(candidates);
  ASSERT_NE(form->Preview(), nullptr);
  components::TBoxCloser closer;
  TCvImportResult result;
  // The failing choice, then a good one again, then import.
  const bool imported = Run(*form, result, [&] {
    form->PaletteCombo()->setCurrentIndex(1);
    emit form->PaletteCombo()->activated(1);
    // One error box is shown, and the preview and its view are emptied while the dialog stays
    // open.
    EXPECT_EQ(closer.Count(), 1);
    EXPECT_EQ(form->Preview(), nullptr);
    EXPECT_EQ(form->PreviewImage()->Picture(), nullptr);
    EXPECT_TRUE(form->isVisible());
    // Going back to the first type decodes again, so the import succeeds.
    Choose(form->PaletteCombo(), 0);
    EXPECT_NE(form->Preview(), nullptr);
    form->ImportButton()->click();
  });
  EXPECT_TRUE(imported);
  EXPECT_NE(result.Picture, nullptr);

  // While the dialog is made, the error ends the import for the caller.
  TReaderSetup broken = setup;
  broken.Types = {TCvPaletteType::ptAlone, TCvPaletteType::ptAlone};
  TCandidates failing("bad.tst", {broken});
  EXPECT_THROW(Open(failing), Exception);
}

// The 3:14 aspect multiplies each height by 5. 2000 x 40000 is 80 million pixels, over 64
// megapixels, and is refused before Load runs. 8 x 40 is small, so Load runs and its bad_alloc
// becomes the memory message.
TEST_F(ImportDialog, APictureBeyondTheLimitOrTheMemoryIsRefusedInWords) {
  struct TCase {
    int32_t Width;
    int32_t Height;
    std::string Message;
  };
  // "3:14" makes every pixel five high; the reader's Load runs out of memory
  // if it is ever called.
  const TCase cases[] = {
      {2000, 8000, "The picture is too large (2000 x 40000 pixels; at most 64 megapixels are accepted)"},
      {8, 8, "Not enough memory to open an 8 x 40 picture"},
  };
  for (const TCase& test : cases) {
    TReaderSetup setup;
    setup.Width = test.Width;
    setup.Height = test.Height;
    setup.Aspect = TCvPixelAspect::pa3x14;
    setup.OutOfMemory = true;
    TCandidates candidates("big.tst", {setup});
    try {
      Open(candidates);
      ADD_FAILURE() << test.Message;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), test.Message);
    }
  }
}

// Real ZX Spectrum and Scorpion GMX files through the registry.
TEST_F(ImportDialog, RealReadersStartWithTheirPixelSize) {
  // A GMX file of 16128 bytes whose first 128 bytes are a header made by the platform code.
  Bytes gmx160(16128, 0x47);
  CvPlatformScorpionGMX::InitScorpionGMXHeader(std::span<uint8_t>(gmx160.data(), 128));
  struct TCase {
    std::string Name;
    Bytes Data;
    int32_t Width, Height;
    const char* Geometry;
  };
  // A 6912-byte screen starts at 1 x 1, a 32768-byte file at 1 x 2 and the GMX file at 2 x 1. The
  // type list appears only when several readers accept the file.
  const TCase cases[] = {
      {"screen.scr", Bytes(6912, 0x38), 1, 1, "256x192x4"},
      {"big.c", Bytes(32768, 0x38), 1, 2, "640x400x4"},
      {"small.c", gmx160, 2, 1, "320x200x4"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCvFileLoadSource source(File(c.Name, c.Data));
    auto engines = source.FindEngines();
    ASSERT_GT(engines->GetCount(), 0);
    auto form = ShellCreateForm<TLoadScrForm>(source, *engines);
    EXPECT_EQ(form->PixelWidthBar()->value(), c.Width);
    EXPECT_EQ(form->PixelHeightBar()->value(), c.Height);
    EXPECT_EQ(Caption(form->GeometryLabel()), c.Geometry);
    EXPECT_EQ(form->TypeCombo() != nullptr, engines->GetCount() > 1);
    // The ZX palette kinds are offered; the choice decodes again.
    EXPECT_TRUE(form->PaletteCombo()->isEnabled());
    EXPECT_EQ(form->PaletteCombo()->count(), 3);
    // The chosen palette kind matches the first reader's palette type.
    EXPECT_EQ(form->PaletteCombo()->currentData().toInt(), int(engines->GetEngine(0)->PaletteType()));
  }
}

// Two screens' worth of bytes, 13824, are read as gigascreen first. That reader has calculation
// setting 3, so the list is on and starts at its current value.
TEST_F(ImportDialog, GigascreenOffersTheCalculationAndOtherCandidates) {
  TCvFileLoadSource source(File("giga.img", Bytes(2 * 6912, 0x47)));
  auto engines = source.FindEngines();
  ASSERT_GT(engines->GetCount(), 1);
  auto form = ShellCreateForm<TLoadScrForm>(source, *engines);
  ASSERT_NE(form->TypeCombo(), nullptr);
  EXPECT_EQ(form->TypeCombo()->count(), engines->GetCount());
  TCvSourceEngine& giga = *engines->GetEngine(0);
  ASSERT_EQ(giga.Calculations(), 3);
  EXPECT_TRUE(form->CalculationCombo()->isEnabled());
  EXPECT_EQ(Items(form->CalculationCombo()), (std::vector<std::string>{"Standard", "Linear"}));
  EXPECT_EQ(form->CalculationCombo()->currentIndex(), int(giga.Calculation()));
  Choose(form->CalculationCombo(), 1);
  EXPECT_EQ(giga.Calculation(), 1);
  ASSERT_NE(form->Preview(), nullptr);

  // Every other candidate can be chosen and decodes.
  for (int i = 1; i < engines->GetCount(); ++i) {
    Choose(form->TypeCombo(), i);
    EXPECT_EQ(form->Engine(), engines->GetEngine(i));
    EXPECT_NE(form->Preview(), nullptr);
    if (engines->GetEngine(i)->Calculations() != 3) {
      EXPECT_FALSE(form->CalculationCombo()->isEnabled());
    }
  }
}

// Pattern 0xAA alternates set and clear pixels, and attribute 0x07 is ink 7 on paper 0.
TEST_F(ImportDialog, TheSourceImportsAZxScreenAtPixelWidthTwo) {
  // Ink 7 on paper 0 in every cell, every other pixel set.
  Bytes screen(6912, 0xAA);
  std::fill(screen.begin() + 6144, screen.end(), uint8_t(0x07));
  const fs::path file = File("stripes.scr", screen);
  InstallImportDialog();
  TCvSource source;
  std::string geometry;
  AnswerImportDialog([&](TLoadScrForm& AForm) {
    // Pixel width 2 doubles each screen pixel to 512 x 192.
    AForm.PixelWidthBar()->setValue(2);
    geometry = Caption(AForm.GeometryLabel());
    AForm.ImportButton()->click();
  });
  source.LoadNative(file);
  EXPECT_EQ(geometry, "512x192x4");
  EXPECT_EQ(source.Name(), "stripes.scr");
  ASSERT_NE(source.Picture(), nullptr);
  EXPECT_EQ(source.Picture()->Width(), 512);
  EXPECT_EQ(source.Picture()->Height(), 192);
  // Each screen pixel is two picture pixels: ink, ink, paper, paper, ...
  const TColor32* row = source.Picture()->ScanLine(0);
  EXPECT_EQ(row[0], row[1]);
  EXPECT_EQ(row[2], row[3]);
  EXPECT_NE(row[1], row[2]);
  // The file palette holds the 16 ZX colours, but only the two that are used, ink and paper,
  // appear in the used palette.
  ASSERT_NE(source.FilePalette(), nullptr);
  EXPECT_EQ(source.FilePalette()->Count(), 16);
  ASSERT_NE(source.UsedPalette(), nullptr);
  EXPECT_EQ(source.UsedPalette()->Count(), 2);

  // Cancelled, the source keeps its picture.
  const TBitmap32* picture = source.Picture();
  // Cancelling a second load keeps the same picture object.
  AnswerImportDialog([](TLoadScrForm& AForm) { AForm.CancelButton()->click(); });
  source.LoadNative(file);
  EXPECT_EQ(source.Picture(), picture);
}

}  // namespace
