// The Agat comment editor: the 16 x 12 memo driven by keys and the mouse,
// its dialog run modally and ended by Enter, Escape and "&Ok", and the
// comment edit of an Agat panel taking the confirmed text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "app/controls/CvDestEngineUI.h"
#include "core/CvDestEngineOptions.h"
#include "platforms/eastern/CvSavePlatformAgatUI.h"
#include "shell/velShellForm.h"

namespace cvagatpanelstest {

using namespace CvSavePlatformAgat;

namespace {

// A key as the platform delivers it: the code and the text it types.
struct TKey {
  // The Qt key code; Qt::Key_unknown when only the text matters.
  int Key;
  // What the key types; empty for keys that type nothing.
  QString Text;
};
// A press of the left button at a client point of the grid.
struct TClick {
  // Measured from the top-left of contentsRect, so the widget's border is left out.
  int X, Y;
};
using TStep = std::variant<TKey, TClick>;

// sendEvent delivers at once, so the memo's state can be read right after without running the
// event loop.
void Press(TCvAgatMemo& AMemo, const TKey& AKey) {
  QKeyEvent event(QEvent::KeyPress, AKey.Key, Qt::NoModifier, AKey.Text);
  QApplication::sendEvent(&AMemo, &event);
}

// Adds the contents origin to the grid point before sending, so (0, 0) is the first cell's corner.
void Click(TCvAgatMemo& AMemo, const TClick& AClick) {
  const QPointF local(AMemo.contentsRect().topLeft() + QPoint(AClick.X, AClick.Y));
  QMouseEvent event(QEvent::MouseButtonPress, local, AMemo.mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&AMemo, &event);
}

// Char sends no key code, so the memo must go by the text alone. Key sends a code with no text.
TKey Char(const QString& AText) { return {Qt::Key_unknown, AText}; }
TKey Key(int AKey) { return {AKey, QString()}; }

// A to Z repeated. Letters(192) fills all 16 x 12 cells.
QString Letters(int ACount) {
  QString text;
  for (int i = 0; i < ACount; ++i) text += QChar(u'A' + i % 26);
  return text;
}

TEST(AgatMemo, KeysAndClicksEditTheGrid) {
  struct TCase {
    const char* Name;
    QString Text;
    int Cursor;
    std::vector<TStep> Steps;
    QString ExpectedText;
    int ExpectedCursor;
  };
  // 18 letters run past the 16-cell first row, so an insert at 3 pushes characters across the row
  // boundary.
  const QString row = Letters(18);
  QString inserted = row;
  inserted.insert(3, u'z');
  // Cursor numbers count cells row by row, 16 to a row. For example, 37 is row 2, column 5, so
  // Home gives 32, End 47, and Down, Down, Up gives 53 to 69 to 53. 180 is on row 11, the last
  // one, so Down goes to 191.
  const TCase cases[] = {
      {"typing behind the end pads with blanks", "", 40, {Char("x")}, QString(40, u' ') + "x", 41},
      {"typing inserts and shifts the next rows", row, 3, {Char("z")}, inserted, 4},
      {"Cyrillic letters are characters too", "ab", 1, {Char(QStringLiteral("Ж"))}, QStringLiteral("aЖb"), 2},
      {"typing in the last cell stays there", Letters(192), 191, {Char("!")}, Letters(191) + "!" + Letters(192).right(1),
       191},
      {"Backspace at 0 does nothing", "ABC", 0, {Key(Qt::Key_Backspace)}, "ABC", 0},
      {"Backspace removes the character before", "ABCDE", 3, {Key(Qt::Key_Backspace)}, "ABDE", 2},
      {"Backspace behind the end only moves", "AB", 10, {Key(Qt::Key_Backspace)}, "AB", 9},
      {"Delete removes the character under the cursor", "ABC", 0, {Key(Qt::Key_Delete)}, "BC", 0},
      {"Delete behind the end does nothing", "AB", 2, {Key(Qt::Key_Delete)}, "AB", 2},
      {"Delete's own text is no character", "ABC", 1, {TKey{Qt::Key_Delete, QStringLiteral("\x7f")}}, "AC", 1},
      {"Right stops at 191", "", 191, {Key(Qt::Key_Right)}, "", 191},
      {"Left stops at 0", "", 0, {Key(Qt::Key_Left)}, "", 0},
      {"Down on the last row goes to 191", "", 180, {Key(Qt::Key_Down)}, "", 191},
      {"Up on the first row goes to 0", "", 5, {Key(Qt::Key_Up)}, "", 0},
      {"Up and Down move a row", "", 37, {Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Up)}, "", 53},
      {"Home and End: the row's ends", "", 37, {Key(Qt::Key_Home)}, "", 32},
      {"End", "", 37, {Key(Qt::Key_End)}, "", 47},
      {"Page Up and Page Down: the grid's ends", "", 37, {Key(Qt::Key_PageDown)}, "", 191},
      {"Page Up", "", 37, {Key(Qt::Key_PageUp)}, "", 0},
      {"Enter, Escape and Tab type nothing", "AB", 1,
       {TKey{Qt::Key_Return, "\r"}, TKey{Qt::Key_Escape, "\x1b"}, TKey{Qt::Key_Tab, "\t"}}, "AB", 1},
  };
  // A fresh memo per case, so no cursor or text carries over between cases.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCvAgatMemo memo;
    memo.SetText(c.Text);
    memo.SetCursorPos(c.Cursor);
    for (const TStep& step : c.Steps) {
      if (const TKey* key = std::get_if<TKey>(&step)) Press(memo, *key);
      else Click(memo, std::get<TClick>(step));
    }
    EXPECT_EQ(memo.Text(), c.ExpectedText);
    EXPECT_EQ(memo.CursorPos(), c.ExpectedCursor);
  }
}

// The clicks run in order on one memo. The outside clicks expect 191 because that is where the
// click before them left the cursor, and the last click proves clicks still work.
TEST(AgatMemo, ClicksInsideTheGridMoveTheCursor) {
  TCvAgatMemo memo;
  memo.SetCursorPos(7);
  // Read once; the font does not change in this test.
  const int w = memo.CellWidth(), h = memo.CellHeight();
  struct TCase {
    TClick At;
    int Expected;
  };
  const TCase cases[] = {
      {{5 * w + 1, 2 * h + 1}, 37},
      {{16 * w - 1, 12 * h - 1}, 191},
      // Outside the grid (the border, or past the last cell): no move.
      {{-1, 0}, 191},
      {{16 * w, 0}, 191},
      {{0, 12 * h}, 191},
      {{0, 0}, 0},
  };
  for (const TCase& c : cases) {
    Click(memo, c.At);
    EXPECT_EQ(memo.CursorPos(), c.Expected) << c.At.X << "," << c.At.Y;
  }
}

// A cell is the rounded sixteenth of the width of "0123456789ABCDEW" and the font's line height,
// each at least 5 pixels, and the contents hold exactly 16 x 12 cells.
TEST(AgatMemo, CellsFollowTheFont) {
  TCvAgatMemo memo;
  for (int pixels : {2, 13, 27}) {
    SCOPED_TRACE(pixels);
    QFont font = memo.font();
    font.setPixelSize(pixels);
    memo.setFont(font);
    const QFontMetrics metrics(font);
    const int width = std::max(5, int(std::nearbyint(metrics.horizontalAdvance("0123456789ABCDEW") / 16.0)));
    const int height = std::max(5, metrics.height());
    EXPECT_EQ(memo.CellWidth(), width);
    EXPECT_EQ(memo.CellHeight(), height);
    EXPECT_EQ(memo.contentsRect().width(), 16 * width);
    EXPECT_EQ(memo.contentsRect().height(), 12 * height);
  }
}

// Cursor 17 is row 1, column 1. Every pixel that differs after typing must fall inside that cell's
// rectangle.
TEST(AgatMemo, ATypedCharacterRepaintsOnlyItsCell) {
  QWidget owner;
  // The owner takes the memo and deletes it when it goes out of scope.
  auto* memo = new TCvAgatMemo(&owner);
  QFont font = memo->font();
  font.setPixelSize(16);
  memo->setFont(font);
  memo->SetText("Agat");
  memo->SetCursorPos(17);
  const QImage before = memo->grab().toImage();
  Press(*memo, Char("W"));
  const QImage after = memo->grab().toImage();
  ASSERT_EQ(before.size(), after.size());
  const QRect client = memo->contentsRect();
  const QRect cell(client.left() + memo->CellWidth(), client.top() + memo->CellHeight(), memo->CellWidth(),
                   memo->CellHeight());
  int changed = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) {
        ++changed;
        EXPECT_TRUE(cell.contains(x, y)) << x << "," << y;
      }
  EXPECT_GT(changed, 0);
}

// The caret rectangle is checked against a cell with no contents offset, so it is in grid
// coordinates.
TEST(AgatMemo, TheCaretStaysInItsCell) {
  TCvAgatMemo memo;
  EXPECT_TRUE(memo.CaretRect().isNull());
  QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
  QApplication::sendEvent(&memo, &in);
  memo.SetCursorPos(37);
  for (int pixels : {6, 40}) {
    QFont font = memo.font();
    font.setPixelSize(pixels);
    memo.setFont(font);
    const QRect caret = memo.CaretRect();
    const QRect cell(5 * memo.CellWidth(), 2 * memo.CellHeight(), memo.CellWidth(), memo.CellHeight());
    EXPECT_TRUE(cell.contains(caret)) << pixels;
    EXPECT_EQ(caret.height(), 1);
    EXPECT_EQ(caret.width(), memo.CellWidth());
    EXPECT_EQ(caret.top(), cell.top() + std::min(14, memo.CellHeight() - 1));
  }
  // Losing focus hides the caret again.
  QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(&memo, &out);
  EXPECT_FALSE(memo.CaretShown());
}

// Runs AAnswer on the comment dialog once it is showing.
void WhenShown(std::function<void(TCvAgatEditCommentForm&)> AAnswer) {
  // A zero-delay timer fires inside Execute's modal loop. Until the dialog is the active modal
  // widget it schedules itself again, so the answer runs only once the form shows. AAnswer is
  // copied in, since the timer outlives this call.
  QTimer::singleShot(0, [AAnswer] {
    auto* form = dynamic_cast<TCvAgatEditCommentForm*>(QApplication::activeModalWidget());
    if (!form) {
      WhenShown(AAnswer);
      return;
    }
    AAnswer(*form);
  });
}

// Enter confirms and the typed "!" at 2 reaches the text. Escape returns false and leaves "Hi" as
// it was.
TEST(AgatEditCommentForm, EnterConfirmsAndEscapeCancels) {
  struct TCase {
    int Key;
    bool Confirmed;
    QString Expected;
  };
  const TCase cases[] = {{Qt::Key_Return, true, "Hi!"}, {Qt::Key_Escape, false, "Hi"}};
  for (const TCase& c : cases) {
    auto form = ShellCreateForm<TCvAgatEditCommentForm>(nullptr);
    EXPECT_EQ(form->windowTitle(), "Edit comment");
    QString text = "Hi";
    // Runs while Execute is blocking, so c and text are still alive when the reference captures
    // are used.
    WhenShown([&](TCvAgatEditCommentForm& AForm) {
      AForm.Memo()->SetCursorPos(2);
      QTest::keyClick(AForm.Memo(), Qt::Key_Exclam, Qt::NoModifier);
      QTest::keyClick(AForm.Memo(), Qt::Key(c.Key));
    });
    EXPECT_EQ(form->Execute(text), c.Confirmed);
    EXPECT_EQ(text, c.Expected);
  }
}

// 200 letters go in and Ok keeps the first 192, the grid's size. The memo must hold focus when the
// dialog shows.
TEST(AgatEditCommentForm, OkCutsTheTextTo192Characters) {
  auto form = ShellCreateForm<TCvAgatEditCommentForm>(nullptr);
  ASSERT_EQ(form->ButtonCount(), 2);
  EXPECT_EQ(form->GetButton(0)->text(), "&Ok");
  EXPECT_EQ(form->GetButton(1)->text(), "&Cancel");
  QString text = Letters(200);
  bool focused = false;
  WhenShown([&](TCvAgatEditCommentForm& AForm) {
    focused = AForm.focusWidget() == AForm.Memo();
    AForm.GetButton(0)->click();
  });
  EXPECT_TRUE(form->Execute(text));
  EXPECT_TRUE(focused);
  EXPECT_EQ(text, Letters(192));
  // The memo sits inside the dialog with the 16 x 12 grid.
  EXPECT_TRUE(form->rect().contains(form->Memo()->geometry()));
  EXPECT_EQ(form->Memo()->contentsRect().width(), 16 * form->Memo()->CellWidth());
}

// Both the default and the largest size are 64 x 64.
class TAgatCommentOptions : public TCvDestEngineOptions {
public:
  uint64_t GetDefaultSize() const override { return CvMakePair(64, 64); }
  uint64_t GetMaxSize() const override { return CvMakePair(64, 64); }
};

// An Agat panel with nothing but the comment row.
class TAgatCommentPanel : public TCvAgatEngineUI {
public:
  TAgatCommentPanel(QWidget* AOwner, TCvDestEngineOptions* AOptions) : TCvAgatEngineUI(AOwner, AOptions) {
    CreateCommentControls(false);
    // Without this, the three leading blanks checked below would not reach the edit.
    CommentEdit->SetKeepLeadingBlanks(true);
  }
};

// Modal result 1 copies the memo's text into the edit. Result 2 leaves the edit as it was, and the
// memo opens with the edit's current text.
TEST(AgatPanel, EditCommentPutsTheConfirmedTextIntoTheCommentEdit) {
  QWidget owner;
  const auto options = TCvDestEngineOptions::Create<TAgatCommentOptions>();
  std::unique_ptr<TAgatCommentPanel> panel(CvCreateEngineUI<TAgatCommentPanel>(&owner, options.get()));
  panel->CommentEdit->setText("old");
  QString seen;
  WhenShown([&](TCvAgatEditCommentForm& AForm) {
    seen = AForm.Memo()->Text();
    AForm.Memo()->SetText("   three blanks first");
    AForm.SetModalResult(1);
  });
  panel->EditCommentButton->click();
  EXPECT_EQ(seen, "old");
  EXPECT_EQ(panel->CommentEdit->text(), "   three blanks first");

  WhenShown([&](TCvAgatEditCommentForm& AForm) {
    AForm.Memo()->SetText("dropped");
    AForm.SetModalResult(2);
  });
  panel->EditCommentButton->click();
  EXPECT_EQ(panel->CommentEdit->text(), "   three blanks first");
}

}  // namespace
}  // namespace cvagatpanelstest
