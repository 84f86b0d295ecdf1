/*
 * Checks TLabel: AutoSize and ellipsis excluding each other, auto-sizing to the caption under a
 * measure of 6 pixels a character and 16 a line, trimming wrapped text with an ellipsis, and
 * drawing when disabled. TRecordingLabel overrides DrawPlainText to keep each text that is
 * actually drawn, and the tests render into an image so that those texts can be compared.
 */
#include "ShellUiTestSupport.h"

#include "shell/velShellLabel.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// Keeps the text that reaches the drawing routine.
class TRecordingLabel : public TLabel {
public:
  using TLabel::TLabel;
  QStringList Drawn;

protected:
  void DrawPlainText(QPainter* APainter, const QString& AText, TRect& ARect, uint32_t AFlags) override {
    // Calls with DT_CALCRECT only measure, so only real drawing is recorded.
    if (!(AFlags & DT_CALCRECT)) Drawn << AText;
    TLabel::DrawPlainText(APainter, AText, ARect, AFlags);
  }
};

}  // namespace

// A new label auto-sizes. Choosing an ellipsis turns AutoSize off, and turning AutoSize on resets
// the ellipsis to none.
TEST(Label, AutoSizeAndEllipsisExcludeEachOther) {
  TFixedMeasure measure;
  TLabel label;
  ASSERT_TRUE(label.AutoSize());
  label.SetEllipsisPosition(TEllipsisPosition::epEndEllipsis);
  EXPECT_FALSE(label.AutoSize());
  label.SetAutoSize(true);
  EXPECT_EQ(label.EllipsisPosition(), TEllipsisPosition::epNone);
}

TEST(Label, SizesItselfToItsText) {
  TFixedMeasure measure;
  TLabel label;
  label.SetCaption(QString());
  label.AutoSizeToText();
  EXPECT_EQ(label.height(), 16);  // an empty caption measures one line
  EXPECT_EQ(label.width(), 6);
  label.SetCaption(QStringLiteral("&"));
  EXPECT_EQ(label.width(), 6);  // "&" with a space: the space only
  label.SetCaption(QStringLiteral("&Palette:"));
  EXPECT_EQ(label.width(), 8 * 6);  // the accelerator mark takes no room

  // When right-justified, auto-sizing keeps the right edge fixed and grows to the left.
  label.SetAlignment(TAlignment::taRightJustify);
  label.move(200, 10);
  const int right = label.x() + label.width();
  label.SetCaption(QStringLiteral("Much longer caption"));
  EXPECT_EQ(label.x() + label.width(), right);

  label.SetAlignment(TAlignment::taLeftJustify);
  label.resize(60, 16);
  label.SetWordWrap(true);
  label.SetCaption(QStringLiteral("one two three"));  // 78 pixels: wrapped
  // Two 16-pixel lines.
  EXPECT_EQ(label.height(), 32);
}

TEST(Label, WrappedEllipsisDropsWordsUntilItFits) {
  TFixedMeasure measure;
  struct TCase {
    QString Caption;
    QString Shown;
  } cases[] = {
      // 60 pixels wide, two lines high; 18 pixels go to "..." while measuring.
      {QStringLiteral("alpha beta gamma delta epsilon"), QStringLiteral("alpha beta...")},
      // No blank or tab: a character per step.
      {QStringLiteral("abcdefghij\r\nklmnop\r\nqrst"), QStringLiteral("abcdefghij\r\nklmnop...")},
      {QStringLiteral("short"), QStringLiteral("short")},
  };
  for (const TCase& c : cases) {
    TRecordingLabel label;
    label.SetEllipsisPosition(TEllipsisPosition::epEndEllipsis);
    label.SetWordWrap(true);
    label.SetCaption(c.Caption);
    label.resize(60, 32);
    QImage image(label.size(), QImage::Format_ARGB32);
    label.render(&image);
    // The last text recorded is what the final paint showed.
    ASSERT_FALSE(label.Drawn.isEmpty());
    EXPECT_EQ(label.Drawn.last(), c.Shown) << c.Caption.toStdString();
  }
}

TEST(Label, DisabledWithoutStylesIsDrawnEngraved) {
  TFixedMeasure measure;
  TRecordingLabel label;
  label.SetCaption(QStringLiteral("Off"));
  label.setEnabled(false);
  QImage image(label.size(), QImage::Format_ARGB32);
  label.render(&image);
  // Without styles, a disabled caption is drawn twice, once for each layer of the engraved look.
  EXPECT_EQ(label.Drawn, (QStringList{QStringLiteral("Off"), QStringLiteral("Off")}));
}
