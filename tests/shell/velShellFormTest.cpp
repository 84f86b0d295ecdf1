/*
 * Checks TvelShellUI, which turns a font's measured text at a given DPI into base units, spacing
 * metrics and control sizes, and TvelShellUIForm, which sizes a form from its minimum and the work
 * area. Most tests hold a TFixedMeasure for their whole body, and under it the expected numbers
 * follow 6-pixel characters and 16-pixel lines. Compact first shrinks the metrics step by step and
 * then the font. A form that does not fit compacts until Compact returns false.
 */
#include "ShellUiTestSupport.h"

#include "shell/velShellFormEx.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

TEST(ShellUI, MetricsOfTheExampleFont) {
  TFixedMeasure measure;
  std::unique_ptr<TvelShellUI> ui = TvelShellUI::Create(nullptr, 96, 96);
  EXPECT_EQ(ui->BaseUnitX(), 6);
  EXPECT_EQ(ui->BaseUnitY(), 16);
  EXPECT_DOUBLE_EQ(ui->CharWidth(), 6.0);
  const int32_t metrics[] = {ui->MarginX(),     ui->MarginY(),       ui->InsetTop(),      ui->InsetSideX(),
                             ui->InsetBottom(), ui->LabelGapX(),     ui->LabelGapY(),     ui->RelatedGapX(),
                             ui->RelatedGapY(), ui->UnrelatedGapX(), ui->UnrelatedGapY(), ui->ButtonGapX(),
                             ui->ButtonGapY()};
  // MinMetric is the smallest of these thirteen: LabelGapX, at 5.
  const int32_t expected[] = {11, 14, 22, 9, 14, 5, 6, 6, 8, 11, 14, 6, 8};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(metrics[i], expected[i]) << "metric " << i;
  EXPECT_EQ(ui->MinMetric(), 5);

  QPushButton button(QStringLiteral("OK"));
  ui->SizeButton(&button);
  EXPECT_EQ(button.width(), 75);
  EXPECT_EQ(button.height(), 28);
  QPushButton wide(QString(12, u'x'));  // 72 + 3 * 6 = 90
  QPushButton middle(QString(10, u'x'));
  // SizeButtons gives every button the widest width and returns it: the 12 letters make 90, which
  // beats the 75 of "OK".
  EXPECT_EQ(ui->SizeButtons({&button, &wide, &middle}), 90);
  EXPECT_EQ(button.width(), 90);
  EXPECT_EQ(middle.width(), 90);
}

// Each Compact lowers the metrics by one pixel: MarginX goes from 11 to 10, and MinMetric from 5
// to 4 to 3. The third call shrinks the font by one instead, resets CompactCount and recomputes
// the metrics, so MarginX is 11 again.
TEST(ShellUI, CompactionShrinksMetricsThenTheFont) {
  TFixedMeasure measure;
  std::unique_ptr<TvelShellUI> ui = TvelShellUI::Create(nullptr, 96, 96);
  ui->SetFontHeight(-12);
  ASSERT_EQ(ui->MinMetric(), 5);
  ASSERT_TRUE(ui->Compact());
  EXPECT_EQ(ui->MarginX(), 10);
  EXPECT_EQ(ui->MinMetric(), 4);
  ASSERT_TRUE(ui->Compact());
  EXPECT_EQ(ui->MinMetric(), 3);
  ASSERT_TRUE(ui->Compact());  // now the font
  EXPECT_EQ(ui->FontHeight(), -11);
  EXPECT_EQ(ui->CompactCount(), 0);
  EXPECT_EQ(ui->MarginX(), 11);
  ui->SetFontHeight(-10);
  while (ui->MinMetric() >= 4) ASSERT_TRUE(ui->Compact());
  // At font height -10, once MinMetric is below 4, Compact has nothing left to shrink and returns
  // false.
  EXPECT_FALSE(ui->Compact());
}

// CharsToWidth takes the character width from one 52-letter measurement: 338/52 = 6.5 rounds to 6,
// and 390/52 = 7.5 rounds to 8.
TEST(ShellUI, CharsToWidthRoundsHalvesToEven) {
  // 52 letters of 338 and 390 pixels: character widths 6.5 and 7.5.
  struct TCase {
    int Width;
    int32_t Expected;
  } cases[] = {{338, 6}, {390, 8}};
  for (const TCase& c : cases) {
    // It is static so that the lambda, which captures nothing, can read the current case's width.
    static int width;
    width = c.Width;
    SetShellTextMeasure([](const QFont&, const QString& AText) {
      return SIZE{AText.size() == 52 ? width : int32_t(AText.size()) * 6, 16};
    });
    EXPECT_EQ(TvelShellUI::Create(nullptr, 96, 96)->CharsToWidth(1), c.Expected);
  }
  // Clears the measure hook set inside the loop.
  SetShellTextMeasure(nullptr);
}

// The width is the glyph alone (measured on an empty box), plus the caption measured with a
// leading space, plus 2. The height is the larger of the 16-pixel line and the glyph.
TEST(ShellUI, CheckBoxIsGlyphPlusCaption) {
  TFixedMeasure measure;
  std::unique_ptr<TvelShellUI> ui = TvelShellUI::Create(nullptr, 96, 96);
  QCheckBox empty;
  ui->SizeCheckBox(&empty);
  const int glyph = empty.width();
  QCheckBox box(QStringLiteral("Again"));
  ui->SizeCheckBox(&box);
  EXPECT_EQ(box.width(), glyph + 6 * 6 + 2);  // " Again" and 2
  EXPECT_EQ(box.height(), std::max(16, empty.height()));
}

namespace {

// Reports a settable minimum size and counts ArrangeControls calls, so the fitting can be driven
// without real controls.
class TMinimumForm : public TvelShellUIForm {
public:
  TSize Minimum = 0;
  int Arranged = 0;
  TSize GetMinimumSize() override { return Minimum; }
  void ArrangeControls() override { ++Arranged; }
};

}  // namespace

TEST(ShellUIForm, FitsTheWorkAreaAndCompacts) {
  TFixedMeasure measure;
  TFixedWorkArea area;
  auto form = ShellCreateForm<TMinimumForm>();
  // A sizeable form starts on the whole work area and keeps it.
  EXPECT_EQ(form->GetLayoutWidth(), 1000);
  EXPECT_EQ(form->GetLayoutHeight(), 760);
  EXPECT_GT(form->Arranged, 0);
  EXPECT_EQ(form->GetUI()->CompactCount(), 0);

  // A minimum wider than the work area: the window takes the minimum, then
  // compacts until nothing shrinks any more.
  form->Minimum = MakeSize(1200, 100);
  form->FitToMonitor();
  EXPECT_EQ(form->GetLayoutWidth(), 1200);
  EXPECT_EQ(form->GetUI()->FontHeight(), -10);
  EXPECT_FALSE(form->GetUI()->Compact());
  // minimumWidth is that of the client area; adding the frame thickness gives 1200, so the minimum
  // applies to the outer window.
  EXPECT_EQ(form->minimumWidth() + form->frameGeometry().width() - form->width(), 1200);  // of the frame
}
