// The option-panel base: a test panel calling every group builder, on a
// destination component with a stand-in writer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "ComponentTestSupport.h"
#include "TestPanel.h"
#include "app/controls/CvDest.h"
#include "app/controls/CvDestEngineUI.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"
#include "shell/velShellForm.h"

#include <QPlainTextEdit>

namespace {

using namespace test_panel;

// A colour dialog that answers as told.
class TScriptedDialogs : public ICvDialogService {
public:
  // Counts each opening; with Confirm false it reports a cancel and leaves AColor untouched,
  // otherwise it writes Answer.
  bool SelectColor(QWidget*, const QColor&, QColor& AColor) override {
    ++Opened;
    if (!Confirm) return false;
    AColor = Answer;
    return true;
  }
  bool Confirm = true;
  QColor Answer;
  int Opened = 0;
};

class PanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDestEngineUI(CvEngineClass<TStandInEngine>(), &MakeTestPanel);
    Dest.SetEngine(CvEngineClass<TStandInEngine>());
  }
  // Unregistering keeps the test factory from reaching tests outside this fixture.
  void TearDown() override { RegisterDestEngineUI(CvEngineClass<TStandInEngine>(), nullptr); }
  void LoadPicture(int32_t AWidth, int32_t AHeight) {
    // The source reads a one-colour PNG encoded in memory, so no file is needed.
    Source.LoadFromStream("p.png", EncodePng(components::SolidPicture(AWidth, AHeight, 10, 20, 30).View()));
  }
  std::unique_ptr<TTestPanel> Attach() {
    // dynamic_cast gives null when the registered factory built another panel type.
    return std::unique_ptr<TTestPanel>(dynamic_cast<TTestPanel*>(Dest.CreateEngineUI(&Owner)));
  }
  // Runs the resize until the resized pictures are there.
  void WaitResized() {
    // At most 500 steps with 5 ms waits between them, then the resized pictures must exist.
    for (int i = 0; i < 500 && !Dest.Resized(); ++i) {
      Dest.ResizeStep();
      if (!Dest.Resized()) QTest::qWait(5);
    }
    ASSERT_NE(Dest.Resized(), nullptr);
  }
  QWidget Owner;
  TCvSource Source;
  TCvDest Dest;
};

TEST_F(PanelTest, ConstructionStartsNothingAndAttachingRunsOneFlow) {
  TStandInOptions options;
  // A panel built straight on bare options, with no source or dest, has run no flow and no options
  // update.
  std::unique_ptr<TTestPanel> bare(CvCreateEngineUI<TTestPanel>(&Owner, &options));
  EXPECT_EQ(bare->Flows, 0);
  EXPECT_EQ(bare->UpdateCount(), 0);

  LoadPicture(640, 400);
  Dest.SetSource(&Source);
  const int32_t generation = Dest.WorkGeneration();
  auto panel = Attach();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->Source(), &Source);
  EXPECT_EQ(panel->Dest(), &Dest);
  // Registering with the source delivered the region once, before Dest was linked.
  EXPECT_EQ(panel->Flows, 1);
  // Attaching must not start a conversion, so the generation stays.
  EXPECT_EQ(Dest.WorkGeneration(), generation);
  // 640 x 400 at 12:7 is 373 x 400, fitted into the mode's 512 x 384.
  EXPECT_EQ(panel->WidthEdit->GetValue(), 358);
  EXPECT_EQ(panel->HeightEdit->GetValue(), 384);
  EXPECT_EQ(Dest.Options()->GetWidth(), 358);
}

TEST_F(PanelTest, LockAloneStartsNoConversion) {
  auto panel = Attach();
  const int32_t generation = Dest.WorkGeneration();
  // Locking changes only the option: no flow and no new generation.
  panel->LockCheckBox->click();
  EXPECT_TRUE(Dest.Options()->LockSize());
  EXPECT_EQ(panel->Flows, 1);
  EXPECT_EQ(Dest.WorkGeneration(), generation);
  EXPECT_EQ(Dest.WorkGeneration(), generation);
  // A position change then runs one flow and starts one conversion.
  panel->PositionCombo->setCurrentIndex(2);
  panel->PositionCombo->Change();
  EXPECT_EQ(panel->Flows, 2);
  EXPECT_EQ(Dest.WorkGeneration(), generation + 1);
}

TEST_F(PanelTest, WithoutDestControlsAreReadAndNothingStarts) {
  TStandInOptions options;
  std::unique_ptr<TTestPanel> panel(CvCreateEngineUI<TTestPanel>(&Owner, &options));
  panel->WidthEdit->setText("300");
  // Without a dest the edit still writes its value into the options and runs one flow.
  panel->WidthEdit->FireChange();
  EXPECT_EQ(options.GetWidth(), 300);
  EXPECT_EQ(panel->Flows, 1);
}

// Builds the size group only.
class TPlainPanel : public TCvDestEngineUIEx {
public:
  TPlainPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvDestEngineUIEx(AOwner, AOptions) {
    // Only the size group is built, no comment controls.
    CreateDimensionControls(false);
  }
};

TEST_F(PanelTest, AuthorAndCommentReachTheOptionsWithoutACommentGroup) {
  std::unique_ptr<TPlainPanel> panel(CvCreateEngineUI<TPlainPanel>(&Owner, Dest.Options()));
  TBitmap32 region(64, 48);
  // Author and comment arrive with the region and must reach the options even though no control
  // shows them.
  panel->RegionTextsChanged(&region, nullptr, nullptr, "Ann", "Hello");
  EXPECT_EQ(Dest.Options()->Author(), "Ann");
  EXPECT_EQ(Dest.Options()->Comment(), "Hello");
}

TEST_F(PanelTest, EachControlReachesItsOption) {
  auto panel = Attach();
  TCvDestEngineOptions& o = *Dest.Options();
  struct TCase {
    const char* Name;
    std::function<void()> Edit;
    std::function<bool()> Check;
  };
  // The cases run in order on one panel. Toggle checks take the option's value when this array is
  // built, before any case runs, so each assumes no earlier case changed that option. The width
  // clamp case expects 9999 cut to the mode's 512 in both the option and the edit's text; the
  // author case expects the blanks trimmed.
  const TCase cases[] = {
      {"width", [&] { panel->WidthEdit->setText("100"); panel->WidthEdit->FireChange(); },
       [&] { return o.GetWidth() == 100; }},
      {"height", [&] { panel->HeightEdit->setText("90"); panel->HeightEdit->FireChange(); },
       [&] { return o.GetHeight() == 90; }},
      {"width clamped", [&] { panel->WidthEdit->setText("9999"); panel->WidthEdit->FireChange(); },
       [&] { return o.GetWidth() == 512 && panel->WidthEdit->text() == "512"; }},
      {"lock", [&] { panel->LockCheckBox->click(); }, [&] { return o.LockSize(); }},
      {"position", [&] { panel->PositionCombo->setCurrentIndex(3); panel->PositionCombo->Change(); },
       [&] { return o.Position() == TCvPositionMode::poCentred; }},
      {"aspect", [&] { panel->AspectCombo->SetAspect(TCvPixelAspect::pa2x1); panel->AspectCombo->Change(); },
       [&] { return o.PixelAspect() == TCvPixelAspect::pa2x1; }},
      {"fill as border", [&] { panel->FillAsBorderCheckBox->click(); }, [&] { return o.FillAsBorder(); }},
      {"max flickering", [&] { panel->MaxFlickeringTrackBar->setValue(77); }, [&] { return o.MaxFlickering() == 77; }},
      {"style", [&] { panel->StyleCombo->setCurrentIndex(1); panel->StyleCombo->Change(); },
       [&] { return o.FlickerStyle() == TCvFlickerStyle::fsChessboard; }},
      {"safe mode", [&] { panel->SafeModeCheckBox->click(); }, [&] { return o.SafeMode(); }},
      {"extra lines", [&] { panel->PrevLinesTrackBar->setValue(4); }, [&] { return o.PrevLines() == 4; }},
      {"error diffusion", [&] { panel->ErrorDiffusionTrackBar->setValue(40); },
       [&] { return o.ErrorDiffusion() == 40; }},
      {"method", [&] { panel->MethodCombo->setCurrentIndex(1); panel->MethodCombo->Change(); },
       [&] { return o.DitherMethod() == TCvDitherMethod(1); }},
      {"limit inside", [&] { panel->LimitInsideBlockCheckBox->click(); },
       [&, was = o.LimitErrorInsideBlock()] { return o.LimitErrorInsideBlock() != was; }},
      {"limit boundary", [&] { panel->LimitAtBoundaryCheckBox->click(); },
       [&, was = o.LimitErrorAtBlockBoundary()] { return o.LimitErrorAtBlockBoundary() != was; }},
      {"serpentine", [&] { panel->SerpentineCheckBox->click(); },
       [&, was = o.Serpentine()] { return o.Serpentine() != was; }},
      {"cell method", [&] { panel->CellMethodCombo->setCurrentIndex(1); panel->CellMethodCombo->Change(); },
       [&] { return o.CellMethod() == TCvCellMethod::cmV2; }},
      {"lightness", [&] { panel->LightnessFixTrackBar->Edit()->setText("-90"); panel->LightnessFixTrackBar->Edit()->FireChange(); },
       [&] { return o.LightnessFix() == -90; }},
      {"file format", [&] { panel->FileFormatCheckBox->click(); },
       [&, was = o.AmsdosHeader()] { return o.AmsdosHeader() != was; }},
      {"author", [&] { panel->AuthorEdit->setText("  Bo  "); panel->AuthorEdit->FireChange(); },
       [&] { return o.Author() == "Bo"; }},
      {"saturation", [&] { panel->SaturationFixTrackBar->setValue(90); }, [&] { return o.SaturationFix() == 90; }},
  };
  for (const TCase& c : cases) {
    c.Edit();
    EXPECT_TRUE(c.Check()) << c.Name;
  }
}

TEST_F(PanelTest, ResizedPicturesDroppedOnPositionOrAspectChangeOnly) {
  LoadPicture(64, 48);
  Dest.SetSource(&Source);
  auto panel = Attach();
  WaitResized();
  const int32_t generation = Dest.WorkGeneration();
  // Fill as border starts a new conversion but keeps the resized pictures.
  panel->FillAsBorderCheckBox->click();
  EXPECT_EQ(Dest.WorkGeneration(), generation + 1);
  EXPECT_NE(Dest.Resized(), nullptr);
  panel->PositionCombo->setCurrentIndex(0);
  panel->PositionCombo->Change();
  // A position change drops them; they are rebuilt before the aspect case, so its drop is seen
  // afresh.
  EXPECT_EQ(Dest.Resized(), nullptr);
  WaitResized();
  panel->AspectCombo->SetAspect(TCvPixelAspect::pa1x1);
  panel->AspectCombo->Change();
  EXPECT_EQ(Dest.Resized(), nullptr);
}

TEST_F(PanelTest, DitheringMethodsAndTheirRow) {
  auto panel = Attach();
  TCvComboBox& method = *panel->MethodCombo;
  const auto choose = [&](int AIndex) {
    method.setCurrentIndex(AIndex);
    method.Change();
  };
  // Method 0 disables the error-diffusion row and its three check boxes; lightness stays enabled.
  choose(0);
  for (QWidget* control : std::initializer_list<QWidget*>{
           panel->ErrorDiffusionLabel, panel->ErrorDiffusionTrackBar, panel->ErrorDiffusionTrackBar->Edit(),
           panel->LimitInsideBlockCheckBox, panel->LimitAtBoundaryCheckBox, panel->SerpentineCheckBox})
    EXPECT_FALSE(control->isEnabled());
  EXPECT_TRUE(panel->LightnessFixTrackBar->isEnabled());
  // The combo index is the method's value: 7 is Stucki and 3 is Burkes.
  choose(7);
  EXPECT_EQ(Dest.Options()->DitherMethod(), TCvDitherMethod(7));
  EXPECT_EQ(method.currentText(), "Stucki");
  choose(3);
  EXPECT_EQ(Dest.Options()->DitherMethod(), TCvDitherMethod(3));
  EXPECT_EQ(method.currentText(), "Burkes");
  // Method 11 enables the error-diffusion edit and serpentine again; the combo holds 13 methods.
  choose(11);
  EXPECT_TRUE(panel->ErrorDiffusionTrackBar->Edit()->isEnabled());
  EXPECT_TRUE(panel->SerpentineCheckBox->isEnabled());
  EXPECT_EQ(method.count(), 13);
}

TEST_F(PanelTest, ColorUsageAndLinePaletteRows) {
  Dest.Options()->SetColorUsage(TCvColorUsage::cuBrightOnly);
  auto panel = Attach();
  EXPECT_EQ(panel->ColorUsageCombo->currentText(), "Dark and bright");
  ASSERT_EQ(panel->ColorUsageCombo->count(), 3);
  // Index 2 is "Bright only" and writes cuBrightOnly into the options.
  panel->ColorUsageCombo->setCurrentIndex(2);
  panel->ColorUsageCombo->Change();
  EXPECT_EQ(panel->ColorUsageCombo->currentText(), "Bright only");
  EXPECT_EQ(Dest.Options()->ColorUsage(), TCvColorUsage::cuBrightOnly);
  EXPECT_EQ(panel->PrevLinesLabel->Caption(), "Extra lines:");
  // Only one line-palette row is built: its label reads "Extra lines:" and there is no next-lines
  // bar.
  EXPECT_EQ(panel->NextLinesTrackBar, nullptr);
}

// Answers the comment editor once it shows: types ATyped and confirms, or
// cancels; tells whether the text had the focus.
void AnswerCommentEditor(const QString* ATyped, QString* ASeen, bool* ATextFocused = nullptr) {
  // Runs once the event loop turns; while the comment form is not yet the active modal widget it
  // schedules itself again, so it waits however long the form takes.
  QTimer::singleShot(0, [ATyped, ASeen, ATextFocused] {
    auto* form = dynamic_cast<TCvEditCommentForm*>(QApplication::activeModalWidget());
    if (!form) {
      AnswerCommentEditor(ATyped, ASeen, ATextFocused);
      return;
    }
    // The text is read before typing, so ASeen holds what the editor opened with.
    if (ATextFocused) *ATextFocused = form->focusWidget() == form->Memo();
    *ASeen = form->Memo()->toPlainText();
    if (ATyped) form->Memo()->setPlainText(*ATyped);
    // Result 1 confirms the typed text, 2 cancels.
    form->SetModalResult(ATyped ? 1 : 2);
  });
}

TEST_F(PanelTest, CommentEditor) {
  auto panel = Attach();
  TCvEdit& edit = *panel->CommentEdit;
  edit.setText("old");
  edit.FireChange();
  ASSERT_EQ(Dest.Options()->Comment(), "old");
  const int32_t generation = Dest.WorkGeneration();
  QString seen;

  bool textFocused = false;
  AnswerCommentEditor(nullptr, &seen, &textFocused);
  // Cancelling leaves the edit's text, marks no change pending and starts no conversion; the
  // editor opens with the old comment and the focus in its text.
  panel->EditCommentButton->click();
  EXPECT_TRUE(textFocused);
  EXPECT_EQ(seen, "old");
  EXPECT_EQ(edit.text(), "old");
  EXPECT_FALSE(edit.ChangePending());
  EXPECT_EQ(Dest.WorkGeneration(), generation);

  struct TCase {
    bool KeepLeadingBlanks;
    QString Typed;
    std::string Comment;
  } const cases[] = {
      {false, "first line\nsecond line  ", "first line\nsecond line"},
      {false, "   indented\n  more  ", "indented\n  more"},
      {true, "   kept\n  more  ", "   kept\n  more"},
  };
  for (const TCase& c : cases) {
    edit.SetKeepLeadingBlanks(c.KeepLeadingBlanks);
    AnswerCommentEditor(&c.Typed, &seen);
    panel->EditCommentButton->click();
    // The confirmed text lands in the edit; FireChange then writes it to the options.
    edit.FireChange();
    EXPECT_EQ(Dest.Options()->Comment(), c.Comment) << c.Typed.toStdString();
  }
}

// Its reading fails once asked to.
class TFailingPanel : public TCvDestEngineUIEx {
public:
  using TCvDestEngineUIEx::TCvDestEngineUIEx;
  void ReadControls() override {
    TCvDestEngineUIEx::ReadControls();
    // Throws only after the base class has read every control.
    if (Fail) throw Exception("Reading failed");
  }
  void Build() { CreateSafeModeControls(); }
  bool Fail = false;
};

TEST_F(PanelTest, AReadingErrorClosesTheBracketAndIsShown) {
  // Controls are built before AfterConstruction, then the unique_ptr takes ownership.
  auto* raw = new TFailingPanel(&Owner, Dest.Options());
  raw->Build();
  raw->AfterConstruction();
  std::unique_ptr<TFailingPanel> panel(raw);
  panel->Fail = true;
  components::TBoxCloser closer;
  // The click reads controls, the read throws, and exactly one message box shows; an options
  // update count of 0 means the update bracket was closed despite the error.
  panel->SafeModeCheckBox->click();
  EXPECT_EQ(closer.Count(), 1);
  EXPECT_EQ(Dest.Options()->UpdateCount(), 0);
}

TEST_F(PanelTest, AnEmptyPaletteOpensNoEditor) {
  int opened = 0;
  // The hook stands in for the palette editor and counts each opening.
  TCvDestEngineUIEx::EditPaletteHook = [&](TCvDestEngineUIEx&, TCvPalette256&, int32_t) { ++opened; };
  auto panel = Attach();
  TCvPalette256 palette;
  // An empty palette opens nothing; one colour is enough to open it.
  panel->EditPalette(palette, 0);
  EXPECT_EQ(opened, 0);
  palette.AddRGB(1, 2, 3);
  panel->EditPalette(palette, 0);
  EXPECT_EQ(opened, 1);
  // Cleared so later tests get no counting hook.
  TCvDestEngineUIEx::EditPaletteHook = nullptr;
}

TEST(PanelSizeTables, SourceSizeForAspect) {
  struct TCase {
    int32_t Width, Height;
    uint64_t Aspect, Max;
    int32_t W, H;
  } const cases[] = {
      {640, 400, CvMakePair(1, 2), CvMakePair(2048, 2048), 320, 400},
      {640, 400, CvMakePair(1, 2), CvMakePair(320, 200), 160, 200},
      {640, 400, CvMakePair(1, 1), CvMakePair(2048, 2048), 640, 400},
      {100, 100, CvMakePair(7, 12), CvMakePair(2048, 2048), 58, 100},
      {3, 2, CvMakePair(1, 1), CvMakePair(2048, 2048), 8, 8},
  };
  for (const TCase& c : cases) {
    // 640 x 400 at 1:2 halves the width to 320 x 400; with a 320 x 200 limit it shrinks to 160 x
    // 200. 100 x 100 at 7:12 gives 100 x 7 / 12 = 58.3, so 58. A 3 x 2 picture is raised to the 8
    // x 8 minimum.
    const auto [w, h] = SourceSizeForAspect(c.Width, c.Height, c.Aspect, CvMakePair(8, 8), c.Max);
    EXPECT_EQ(w, c.W) << c.Width << "x" << c.Height;
    EXPECT_EQ(h, c.H) << c.Width << "x" << c.Height;
  }
}

TEST(PanelSizeTables, OfferedPixelAspects) {
  using A = TCvPixelAspect;
  const auto offered = [](int ACode) { return OfferedPixelAspects({}, static_cast<A>(ACode)); };
  struct TCase {
    int Code;
    int Simple;
  } const cases[] = {{0, 1}, {2, 1}, {5, 9}, {10, 9}, {13, 9}, {45, 49}, {50, 49}, {53, 49}, {57, 58}, {59, 58}, {62, 58}};
  // Each listed code is offered with its group's simpler code and 1:1; code 28 offers only 1:1.
  for (const TCase& c : cases)
    EXPECT_EQ(offered(c.Code), (std::set<A>{static_cast<A>(c.Code), static_cast<A>(c.Simple), A::pa1x1})) << c.Code;
  EXPECT_EQ(offered(28), std::set<A>{A::pa1x1});
  // The writer's own set is kept, with "1:1" and the current code.
  EXPECT_EQ(OfferedPixelAspects({A::pa4x3}, A::pa2x1), (std::set<A>{A::pa4x3, A::pa2x1, A::pa1x1}));
}

TEST_F(PanelTest, LockHoldsWithAnEmptiedEdit) {
  LoadPicture(64, 48);
  Dest.SetSource(&Source);
  auto panel = Attach();
  panel->WidthEdit->setText("");
  // The lock is set while the width edit is empty, and must still hold the size.
  panel->LockCheckBox->click();
  LoadPicture(200, 100);
  // Locked, the 64 x 48 size stays for the new picture: 64 x 7 / 12 = 37.3, so 37 by 48.
  EXPECT_EQ(Dest.Options()->GetWidth(), 37);
  EXPECT_EQ(Dest.Options()->GetHeight(), 48);
  panel->LockCheckBox->click();
  LoadPicture(200, 100);
  // Unlocked, the size follows the new picture: 200 x 7 / 12 = 116.7, so 117.
  EXPECT_EQ(Dest.Options()->GetWidth(), 117);
}

TEST_F(PanelTest, NativeImageToggle) {
  auto panel = Attach();
  // Without a picture the button sets the mode's native width of 256 and its caption does not
  // change.
  panel->NativeDimensionButton->click();
  EXPECT_EQ(Dest.Options()->GetWidth(), 256);
  EXPECT_EQ(panel->NativeDimensionButton->text(), "&Native dimension");
  EXPECT_FALSE(panel->ShowsNativeDimension());

  LoadPicture(64, 48);
  Dest.SetSource(&Source);
  panel->SetSource(&Source);
  Source.SetRegion(TRect{0, 0, 32, 24});
  panel->AspectCombo->SetAspect(TCvPixelAspect::pa2x1);
  // With a 32 x 24 region at 2:1, the native size sets height 192 and aspect 12:7; a second click
  // returns to 64 x 48 at 1:1.
  panel->NativeDimensionButton->click();
  EXPECT_EQ(panel->NativeDimensionButton->text(), "&Image dimension");
  EXPECT_EQ(Dest.Options()->GetHeight(), 192);
  EXPECT_EQ(Dest.Options()->PixelAspect(), TCvPixelAspect::pa12x7);
  panel->NativeDimensionButton->click();
  EXPECT_EQ(panel->NativeDimensionButton->text(), "&Native dimension");
  EXPECT_EQ(Dest.Options()->GetWidth(), 64);
  EXPECT_EQ(Dest.Options()->GetHeight(), 48);
  EXPECT_EQ(Dest.Options()->PixelAspect(), TCvPixelAspect::pa1x1);
}

TEST_F(PanelTest, FillColourThroughTheDialog) {
  TScriptedDialogs dialogs;
  SetDialogService(&dialogs);
  LoadPicture(64, 48);
  Dest.SetSource(&Source);
  auto panel = Attach();
  // Fitting 64 x 48 into 64 x 64 leaves fill rows, so the top-left resized pixel shows the fill
  // colour.
  panel->PositionCombo->setCurrentIndex(int(TCvPositionMode::poFitSourceInResult));
  panel->PositionCombo->Change();
  panel->WidthEdit->setText("64");
  panel->WidthEdit->FireChange();
  panel->HeightEdit->setText("64");
  panel->HeightEdit->FireChange();
  WaitResized();
  const TBitmap32* resized = Dest.Resized();
  const int32_t generation = Dest.WorkGeneration();

  // A cancelled dialog keeps the fill colour at 0 and starts nothing.
  dialogs.Confirm = false;
  panel->FillColorButton->click();
  EXPECT_EQ(dialogs.Opened, 1);
  EXPECT_EQ(Dest.WorkGeneration(), generation);
  EXPECT_EQ(Dest.FillColor(), 0);

  dialogs.Confirm = true;
  dialogs.Answer = QColor(0x12, 0x34, 0x56);
  panel->FillColorButton->click();
  // A confirmed colour repaints the same resized picture in place, sets the colour on both dest
  // and options, and starts one conversion.
  EXPECT_EQ(Dest.Resized(), resized);
  EXPECT_EQ(Dest.FillColor(), 0x123456);
  EXPECT_EQ(Dest.Options()->FillColor(), 0x123456);
  EXPECT_EQ(Dest.Resized()->ScanLine(0)[0] & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(Dest.WorkGeneration(), generation + 1);
  SetDialogService(nullptr);
}

TEST_F(PanelTest, LayoutAtTwoFontSizes) {
  auto panel = Attach();
  panel->resize(600, 900);
  // Layout is checked at two font heights, each with fresh metrics from its own shell UI.
  for (int32_t height : {-12, -20}) {
    std::unique_ptr<TvelShellUI> ui = TvelShellUI::Create(nullptr, 96, 96);
    ui->SetFontHeight(height);
    panel->setFont(ui->Font());
    panel->UpdateMetrics(*ui);
    int32_t top = 0;
    panel->ArrangeControls(*ui, top);
    const int32_t column = panel->LabelColumn();
    // Edits, combos and bars start at the label column, and each label sits at the margin and ends
    // before it.
    EXPECT_EQ(panel->WidthEdit->x(), column);
    EXPECT_EQ(panel->PositionCombo->x(), column);
    EXPECT_EQ(panel->AspectCombo->x(), column);
    EXPECT_EQ(panel->FillColorBox->x(), column);
    for (QWidget* label : {static_cast<QWidget*>(panel->PositionLabel), static_cast<QWidget*>(panel->AspectLabel),
                           static_cast<QWidget*>(panel->FillColorLabel)}) {
      EXPECT_EQ(label->x(), ui->MarginX());
      EXPECT_LE(label->x() + label->width(), column);
    }
    // Rows stand one below the other.
    EXPECT_LE(panel->WidthEdit->geometry().bottom(), panel->PositionCombo->y());
    EXPECT_LE(panel->PositionCombo->geometry().bottom(), panel->AspectCombo->y());
    EXPECT_LE(panel->AspectCombo->geometry().bottom(), panel->FillColorButton->y());
    EXPECT_GE(panel->LockCheckBox->x(), panel->NativeDimensionButton->geometry().right());
    EXPECT_GE(panel->FillAsBorderCheckBox->x(), panel->FillColorButton->geometry().right());
    EXPECT_GT(top, panel->CommentEdit->geometry().bottom());
    // The edit-comment button ends at the right margin, with the comment edit ending before it.
    EXPECT_EQ(panel->EditCommentButton->geometry().right() + 1, panel->width() - ui->MarginX());
    EXPECT_LT(panel->CommentEdit->geometry().right(), panel->EditCommentButton->x());
    for (QWidget* box : std::initializer_list<QWidget*>{panel->SafeModeCheckBox, panel->SerpentineCheckBox,
                                                        panel->LimitInsideBlockCheckBox})
      EXPECT_EQ(box->x(), ui->MarginX());
    for (TCvSeparator* separator : {panel->PchgSeparator, panel->DitheringSeparator, panel->FileFormatSeparator,
                                    panel->CommentSeparator}) {
      EXPECT_EQ(separator->x(), ui->MarginX());
      EXPECT_EQ(separator->geometry().right() + 1, panel->width() - ui->MarginX());
    }
    for (TCvTrackBar* bar : {panel->MaxFlickeringTrackBar, panel->PrevLinesTrackBar, panel->LightnessFixTrackBar}) {
      EXPECT_EQ(bar->x(), column);
      EXPECT_GT(bar->Edit()->x(), bar->geometry().right());
      EXPECT_LE(bar->Edit()->y(), bar->geometry().center().y());
      EXPECT_GE(bar->Edit()->geometry().bottom(), bar->geometry().center().y());
    }
    // Every row of the panel below the one before it.
    std::vector<QWidget*> rows = {panel->PositionCombo, panel->AspectCombo, panel->FillColorButton,
                                  panel->ColorUsageCombo, panel->MaxFlickeringTrackBar, panel->StyleCombo,
                                  panel->SafeModeCheckBox, panel->PchgSeparator, panel->PrevLinesTrackBar,
                                  panel->DitheringSeparator, panel->MethodCombo, panel->ErrorDiffusionTrackBar,
                                  panel->LimitInsideBlockCheckBox, panel->LimitAtBoundaryCheckBox,
                                  panel->SerpentineCheckBox, panel->CellMethodCombo, panel->LightnessFixTrackBar,
                                  panel->SaturationFixTrackBar, panel->FileFormatSeparator,
                                  panel->FileFormatCheckBox, panel->CommentSeparator, panel->AuthorEdit,
                                  panel->CommentEdit};
    // Each row must start below the bottom of the row before it, in this order.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1]->geometry().bottom(), rows[i]->y()) << i;
  }
}

}  // namespace
