/*
 * Exercises the option controls in an active window. TCvEdit and TCvIntEdit report a change
 * through OnChange once a delay passes after typing, or at once when focus leaves, and they tidy
 * their text on leaving. TCvTrackBar keeps a companion edit in step with its value, and
 * TCvComboBox enables related widgets by the selected index. The pixel-aspect combo maps its items
 * to codes, and TCvSeparator draws rules beside its caption. The fixture shortens the change delay
 * and restores it afterwards.
 */
#include "app/controls/CvOptionControls.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown window with a number edit, a text edit and a plain edit to move
// the focus to, as a user would with the Tab key or the mouse.
class TOptionWindow : public ::testing::Test {
protected:
  // The window must be active, or focus changes would not reach the edits and the firing on
  // leaving could not be tested.
  void SetUp() override {
    // Changes are reported after 2 s for a person; the tests need not wait that long.
    TCvEdit::SetDefaultChangeDelay(50);
    Window = std::make_unique<QWidget>();
    Window->resize(400, 200);
    // The number edit has the range -100 to 100; the counters record each OnChange firing.
    Number = new TCvIntEdit(Window.get(), -100, 100);
    Number->OnChange = [this] { ++NumberChanges; };
    Text = new TCvEdit(Window.get());
    Text->move(0, 40);
    Text->OnChange = [this] { ++TextChanges; };
    Other = new QLineEdit(Window.get());
    Other->move(0, 80);
    Window->show();
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  }

  // Restores the 2 s default so later tests in the process get the normal delay.
  void TearDown() override { TCvEdit::SetDefaultChangeDelay(2000); }

  void TypeInto(QWidget* AControl, const QString& AKeys) {
    AControl->setFocus();
    QTest::keyClicks(AControl, AKeys);
  }
  // Moving focus to the plain edit triggers the edits' leave handling.
  void Leave() { Other->setFocus(); }
  // Longer than the change delay several times over.
  static void WaitPastDelay() { QTest::qWait(4 * TCvEdit::DefaultChangeDelay()); }

  std::unique_ptr<QWidget> Window;
  TCvIntEdit* Number = nullptr;
  TCvEdit* Text = nullptr;
  QLineEdit* Other = nullptr;
  int NumberChanges = 0;
  int TextChanges = 0;
};

// Typing 13 over the selected 12 sets a pending change but fires nothing until the delay runs out.
// QTRY_COMPARE polls for the one firing, and the later wait shows there is no second.
TEST_F(TOptionWindow, TypedNumberFiresOnceAfterThePause) {
  Number->SetValue(12);
  Number->setFocus();
  Number->selectAll();
  QTest::keyClicks(Number, QStringLiteral("13"));
  EXPECT_EQ(NumberChanges, 0);
  EXPECT_TRUE(Number->ChangePending());
  QTRY_COMPARE(NumberChanges, 1);
  WaitPastDelay();
  EXPECT_EQ(NumberChanges, 1);
  EXPECT_EQ(Number->GetValue(), 13);
}

TEST_F(TOptionWindow, TypedNumberFiresAtOnceOnLeaving) {
  // With a one-minute delay only the focus change can fire, and leaving also stops the timer.
  Number->SetChangeDelay(60000);
  Number->SetValue(12);
  Number->setFocus();
  Number->selectAll();
  QTest::keyClicks(Number, QStringLiteral("13"));
  EXPECT_EQ(NumberChanges, 0);
  Leave();
  EXPECT_EQ(NumberChanges, 1);
  EXPECT_FALSE(Number->TimerActive());
}

// "12 " still parses as 12, so no change is pending, and leaving trims the text back to "12"
// without firing.
TEST_F(TOptionWindow, UnchangedNumberMarksNothing) {
  Number->SetValue(12);
  Number->setFocus();
  Number->end(false);
  QTest::keyClicks(Number, QStringLiteral(" "));
  EXPECT_EQ(Number->text(), QStringLiteral("12 "));
  EXPECT_FALSE(Number->ChangePending());
  Leave();
  WaitPastDelay();
  EXPECT_EQ(NumberChanges, 0);
  EXPECT_EQ(Number->text(), QStringLiteral("12"));
}

// setText on a text edit counts as a change, but SetValue on a number edit does not.
TEST_F(TOptionWindow, TextSetByProgramMarksAChangeValueSetByProgramDoesNot) {
  Text->setText(QStringLiteral("Title"));
  EXPECT_TRUE(Text->ChangePending());
  EXPECT_EQ(TextChanges, 0);
  QTRY_COMPARE(TextChanges, 1);

  Number->SetValue(42);
  EXPECT_FALSE(Number->ChangePending());
  WaitPastDelay();
  EXPECT_EQ(NumberChanges, 0);
}

TEST_F(TOptionWindow, BlanksAtTheEndsAreNoChange) {
  Text->setText(QStringLiteral("Title"));
  // FireChange reports at once and clears the pending state before the blanks are typed.
  Text->FireChange();
  ASSERT_EQ(TextChanges, 1);
  Text->setFocus();
  Text->end(false);
  QTest::keyClicks(Text, QStringLiteral("  "));
  Text->home(false);
  // Blanks at both ends are trimmed before comparing, so the text still counts as "Title"; with
  // leading blanks kept, only the trailing ones go.
  QTest::keyClicks(Text, QStringLiteral(" "));
  EXPECT_FALSE(Text->ChangePending());
  EXPECT_EQ(Text->GetTrimmedText(), QStringLiteral("Title"));
  Text->SetKeepLeadingBlanks(true);
  EXPECT_EQ(Text->GetTrimmedText(), QStringLiteral(" Title"));
}

TEST_F(TOptionWindow, LeavingNonNumberShowsDefault) {
  Number->SetDefaultValue(7);
  Number->SetValue(12);
  Number->setFocus();
  Number->selectAll();
  // Text that is no number becomes the default 7 on leaving, and the change fires once.
  QTest::keyClicks(Number, QStringLiteral("abc"));
  EXPECT_TRUE(Number->ChangePending());
  Leave();
  EXPECT_EQ(Number->text(), QStringLiteral("7"));
  EXPECT_EQ(NumberChanges, 1);

  // Nothing pending: leaving only tidies the text.
  Number->setFocus();
  // " 7" holds the same value, so nothing is pending and leaving only rewrites the text.
  Number->setText(QStringLiteral(" 7"));
  Leave();
  EXPECT_EQ(Number->text(), QStringLiteral("7"));
  EXPECT_EQ(NumberChanges, 1);
}

TEST(TCvIntEdit, EmptyBelowAndClamping) {
  TCvIntEdit edit(nullptr, 0, 10);
  edit.SetEmptyBelow(1);
  edit.SetDefaultValue(5);
  // With empty-below set to 1, the values 0 and 1 show as empty text and read back as the default
  // 5.
  for (int32_t value : {0, 1}) {
    edit.SetValue(value);
    EXPECT_EQ(edit.text(), QString()) << value;
    EXPECT_EQ(edit.GetValue(), 5);
  }
  edit.SetValue(2);
  EXPECT_EQ(edit.text(), QStringLiteral("2"));
  // Values above the range read as 10 and values below read as 0. "99999999999" exceeds the 32-bit
  // range and reads as the default.
  edit.setText(QStringLiteral("99"));
  EXPECT_EQ(edit.GetValue(), 10);
  edit.setText(QStringLiteral("-3"));
  EXPECT_EQ(edit.GetValue(), 0);
  edit.setText(QStringLiteral("99999999999"));
  EXPECT_EQ(edit.GetValue(), 5);
}

TEST_F(TOptionWindow, EmptiedTrackBarEditShowsDefaultAndMovesTheBar) {
  auto* bar = new TCvTrackBar(Window.get(), 0);
  bar->show();
  bar->Edit()->show();
  bar->setRange(-90, 90);
  bar->setValue(-90);
  EXPECT_EQ(bar->Edit()->text(), QStringLiteral("-90"));
  EXPECT_EQ(bar->Edit()->parentWidget(), Window.get());
  bar->setValue(30);
  EXPECT_EQ(bar->Edit()->text(), QStringLiteral("30"));

  // Emptying the edit leaves the bar at 30 until focus leaves; then the edit shows 0 and the bar
  // follows.
  bar->Edit()->setFocus();
  bar->Edit()->selectAll();
  QTest::keyClick(bar->Edit(), Qt::Key_Delete);
  EXPECT_EQ(bar->value(), 30);
  Leave();
  EXPECT_EQ(bar->Edit()->text(), QStringLiteral("0"));
  EXPECT_EQ(bar->value(), 0);

  // Typed values move the bar, clamped to its range.
  TypeInto(bar->Edit(), QStringLiteral("500"));
  Leave();
  EXPECT_EQ(bar->value(), 90);
  EXPECT_EQ(bar->Edit()->text(), QStringLiteral("90"));

  bar->setEnabled(false);
  EXPECT_FALSE(bar->Edit()->isEnabled());
  bar->move(10, 120);
  bar->resize(100, 20);
  // The edit sits to the right of the bar, at 10 + 100 plus the gap.
  EXPECT_EQ(bar->Edit()->x(), 110 + bar->Gap());
}

TEST_F(TOptionWindow, RelatedControlsFollowTheSelection) {
  auto* combo = new TCvComboBox(Window.get());
  combo->addItems({QStringLiteral("None"), QStringLiteral("Some"), QStringLiteral("All")});
  combo->setCurrentIndex(0);
  auto* some = new QWidget(Window.get());
  auto* notNone = new QWidget(Window.get());
  int changes = 0;
  combo->OnChange = [&] { ++changes; };
  // "some" is enabled only at index 1; with the true flag, "notNone" is disabled at index 0 and
  // enabled at index 1.
  combo->AddRelated(1, some, false);
  combo->AddRelated(0, notNone, true);
  // Applied when added.
  EXPECT_FALSE(some->isEnabled());
  EXPECT_FALSE(notNone->isEnabled());

  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(some->isEnabled());
  EXPECT_TRUE(notNone->isEnabled());

  // A selection by program alone is no change.
  combo->setCurrentIndex(2);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(some->isEnabled());
  // Change applies the rules and fires OnChange. The count therefore reaches 3: one key press,
  // this call, and one more key press.
  combo->Change();
  EXPECT_FALSE(some->isEnabled());

  // A related control freed first leaves the combo working.
  delete some;
  // Deleting a related widget removes it from the combo's list, so the next key press still
  // updates and fires as usual.
  EXPECT_EQ(combo->RelatedCount(), 1);
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(changes, 3);
}

TEST(TCvPixelAspectRatioComboBox, ItemsCarryCodes) {
  TCvPixelAspectRatioComboBox combo;
  combo.AddAspect(TCvPixelAspect(0));
  combo.AddAspect(TCvPixelAspect(3));
  EXPECT_EQ(combo.itemText(1), QString::fromUtf8(PixelAspectCaption(TCvPixelAspect(3))));
  combo.SetAspect(TCvPixelAspect(3));
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(combo.GetAspect(), TCvPixelAspect(3));
  // Code 5 was never added, so no item is selected.
  combo.SetAspect(TCvPixelAspect(5));
  EXPECT_EQ(combo.currentIndex(), -1);
}

}  // namespace

namespace {

TEST(TCvSeparator, RulesBesideTheCentredCaption) {
  TCvSeparator separator;
  separator.resize(200, 10);
  separator.SetCaption(QStringLiteral("Palette"));
  separator.AutoSizeToText();
  ASSERT_GT(separator.TextWidth(), 0);
  const QImage image = separator.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int y = separator.height() / 2;
  const QRgb ink = separator.palette().color(QPalette::WindowText).rgb();
  // The rules stop 5 pixels short of the caption on each side. A 40-pixel caption ends the left
  // rule at 75 and starts the right one at 125.
  const int gapLeft = (200 - separator.TextWidth()) / 2 - 5;
  EXPECT_EQ(image.pixel(0, y), ink);
  EXPECT_EQ(image.pixel(gapLeft, y), ink);
  EXPECT_NE(image.pixel(gapLeft + 2, y), ink);
  EXPECT_EQ(image.pixel(gapLeft + separator.TextWidth() + 10, y), ink);
  EXPECT_EQ(image.pixel(199, y), ink);
}

}  // namespace
