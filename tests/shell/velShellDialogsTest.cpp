/*
 * Tests the shell dialog forms: content text split into blocks on lines holding a lone 0x01
 * character, the pixel layout of blocks, separators and footer buttons, copying the dialog as text
 * with Ctrl+C, layout relations at two font sizes, width limits, stock icons, and saved pictures.
 * Each form is configured through its setters and AddButton, and AfterConstruction comes last,
 * before any geometry is read. The TFixedMeasure and TFixedWorkArea helpers are created before the
 * form, so they stay alive while it is built and measured.
 */
#include "ShellUiTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>

namespace {

// The line of 40 hyphens that stands for each block separator in the copied text.
const QString Hyphens(40, u'-');

// Builds a dialog with a title, a main instruction, three content blocks and two buttons returning
// 6 and 7, then finishes it with AfterConstruction.
std::unique_ptr<TvelShellCustomDialogForm> MakeDialog() {
  auto dialog = std::make_unique<TvelShellCustomDialogForm>();
  dialog->setWindowTitle(QStringLiteral("T"));
  dialog->SetMainInstruction(QStringLiteral("Main"));
  dialog->SetContentText(QStringLiteral("Alpha\r\n\x01\r\nBeta\r\n\x01\r\nGamma"));
  dialog->AddButton(QStringLiteral("&Yes"), 6, true, false);
  dialog->AddButton(QStringLiteral("&No"), 7, false, true);
  dialog->AfterConstruction();
  return dialog;
}

}  // namespace

TEST(DialogForm, ContentTextSplitsIntoBlocks) {
  TvelShellCustomDialogForm dialog;
  // Only a line holding 0x01 splits blocks; an empty line stays inside its block.
  dialog.SetContentText(QStringLiteral("One\r\n\r\nstill one\r\n\x01\r\nTwo"));
  ASSERT_EQ(dialog.ContentBlockCount(), 2);
  EXPECT_EQ(dialog.ContentBlock(0), QStringLiteral("One\r\n\r\nstill one"));
  EXPECT_EQ(dialog.ContentBlock(1), QStringLiteral("Two"));
  dialog.SetContentText(QStringLiteral("Only"));
  ASSERT_EQ(dialog.ContentBlockCount(), 2);  // the second block stays, empty
  EXPECT_EQ(dialog.ContentBlock(1), QString());
}

TEST(DialogForm, LaysOutBlocksSeparatorsAndButtons) {
  TFixedMeasure measure;
  TFixedWorkArea area;
  auto dialog = MakeDialog();
  TvelShellUI* ui = dialog->GetUI();
  ASSERT_EQ(ui->MarginX(), 11);
  // At 75 average characters the width is 450, which is 6 pixels per character.
  EXPECT_EQ(dialog->width(), 450);  // 75 average characters
  // The main instruction starts at the margin, 11, and at top 14, is 24 wide and ends at 30, where
  // the first block begins.
  EXPECT_EQ(dialog->MainInstructionRect(), (TRect{11, 14, 24 + 11, 30}));
  ASSERT_EQ(dialog->ContentBlockCount(), 3);
  EXPECT_EQ(dialog->ContentBlockRect(0).Top, 30);
  // A separator between blocks with UnrelatedGapY above and below.
  ASSERT_EQ(dialog->Separators(), (std::vector<int32_t>{60, 105}));
  // Each block is 16 high: block 0 spans 30 to 46, a 1-pixel separator sits at 60, block 1 spans
  // 75 to 91, the next separator is at 105, and block 2 spans 120 to 136.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(dialog->Separators()[size_t(i)] - dialog->ContentBlockRect(i).Bottom, 14);
    EXPECT_EQ(dialog->ContentBlockRect(i + 1).Top - dialog->Separators()[size_t(i)] - 1, 14);
  }
  // The content ends 14 below the last block, at 150.
  EXPECT_EQ(dialog->ContentBottom(), 136 + 14);
  // Buttons right-aligned in the footer, last one at the right margin.
  TvelShellDialogButton* yes = dialog->GetButton(0);
  TvelShellDialogButton* no = dialog->GetButton(1);
  // The footer starts 1 + 14 below the content, at 165; No sits at 450 - 11 - 75 = 364 and Yes 6
  // pixels to its left, at 283.
  EXPECT_EQ(no->geometry(), QRect(450 - 11 - 75, 150 + 1 + 14, 75, 28));
  EXPECT_EQ(yes->geometry(), QRect(450 - 11 - 75 - 6 - 75, 165, 75, 28));
  // The height is 165 + 28 + 14 = 207.
  EXPECT_EQ(dialog->height(), 150 + 1 + 14 + 28 + 14);

  TRect cursor{0, 200, 10, 200};
  // The second AddSeparator at the same spot leaves the cursor where the first one moved it, 1 +
  // 14 further down.
  dialog->AddSeparator(cursor);
  dialog->AddSeparator(cursor);
  EXPECT_EQ(dialog->Separators().size(), 3u);  // not doubled
  EXPECT_EQ(cursor.Bottom, 200 + 1 + 14);
}

TEST(DialogForm, CtrlCCopiesTheDialogAsText) {
  TFixedMeasure measure;
  auto dialog = MakeDialog();
  // Key preview lets the form see a key sent to a button, and OnKeyDown passes it on to
  // CopyKeyDown.
  dialog->OnKeyDown = [&dialog](int& AKey, Qt::KeyboardModifiers AShift) { dialog->CopyKeyDown(AKey, AShift); };
  dialog->SetKeyPreview(true);
  QGuiApplication::clipboard()->clear();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
  QApplication::sendEvent(dialog->GetButton(0), &press);
  // The copy uses CRLF lines: the title section, then the content section with the main
  // instruction and the blocks separated by hyphen lines, then the button captions in brackets
  // with the '&' removed.
  const QString expected = QStringLiteral("[Window Title]\r\nT\r\n\r\n[Content]\r\nMain\r\nAlpha\r\n") + Hyphens +
                           QStringLiteral("\r\nBeta\r\n") + Hyphens +
                           QStringLiteral("\r\nGamma\r\n\r\n[Yes] [No]\r\n");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
  QGuiApplication::clipboard()->clear();
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
  QApplication::sendEvent(dialog->GetButton(0), &plain);
  // Without Ctrl the same key copies nothing.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

TEST(DialogForm, LayoutRelationsHoldAtTwoFontSizes) {
  TFixedWorkArea area;
  const QFont original = QApplication::font();
  int widths[2] = {};
  int index = 0;
  // Each font size is applied application-wide before the message box is built, and the original
  // font is restored after the loop.
  for (int pixels : {12, 20}) {
    QFont font = original;
    font.setPixelSize(pixels);
    QApplication::setFont(font);
    auto box = TvelShellMessageBoxForm::CreateFromFlags(nullptr, nullptr, nullptr, QStringLiteral("Sizes"),
                                                         QStringLiteral("Main instruction"),
                                                         QStringLiteral("First block of text.\r\n\x01\r\nSecond."),
                                                         QStringLiteral("Do not ask again"), 0x33, nullptr);
    TvelShellUI* ui = box->GetUI();
    // FontHeight is the pixel size negated.
    EXPECT_EQ(ui->FontHeight(), -pixels);
    // Texts start right of the icon; the panel holds the icon.
    ASSERT_GT(box->IconWidth(), 0);
    EXPECT_EQ(box->IconLeft(), ui->MarginX());
    EXPECT_EQ(box->MainInstructionRect().Left, box->IconLeft() + box->IconWidth() + ui->UnrelatedGapX());
    EXPECT_EQ(box->MainInstructionRect().Top, ui->MarginY());
    // The content area reaches at least the bottom of the icon plus the vertical margin, and ends
    // that margin below the second block.
    EXPECT_GE(box->ContentBottom(), box->IconTop() + box->IconHeight() + ui->MarginY());
    EXPECT_EQ(box->ContentBottom(), box->ContentBlockRect(1).Bottom + ui->MarginY());
    // The footer: check box row, then buttons ending at the right margin,
    // ButtonGapX apart, and MarginY below the last row.
    const int last = box->ButtonCount() - 1;
    EXPECT_EQ(box->GetButton(last)->geometry().right() + 1, box->width() - ui->MarginX());
    for (int i = 0; i < last; ++i)
      EXPECT_EQ(box->GetButton(i + 1)->x() - (box->GetButton(i)->geometry().right() + 1), ui->ButtonGapX());
    EXPECT_EQ(box->CheckBox()->x(), ui->MarginX());
    EXPECT_GE(box->CheckBox()->y(), box->ContentBottom() + 1 + ui->MarginY());
    EXPECT_EQ(box->height(), box->GetButton(0)->geometry().bottom() + 1 + ui->MarginY());
    EXPECT_EQ(box->GetButton(0)->y(), box->GetButton(last)->y());
    EXPECT_GE(box->width(), ui->CharsToWidth(75));
    // The widths are compared after the loop, where the larger font must give the wider box.
    widths[index++] = box->width();
    box->grab().save(ShotFolder() + QStringLiteral("/message-box-%1px.png").arg(pixels));
  }
  QApplication::setFont(original);
  EXPECT_GT(widths[1], widths[0]);
}

TEST(DialogForm, ShortTextKeepsTheMinimumWidthLongTextWrapsAtHalfTheWorkArea) {
  TFixedMeasure measure;
  TFixedWorkArea area;
  auto small = TvelShellMessageBoxForm::CreateFromFlags(nullptr, nullptr, nullptr, QStringLiteral("T"), QString(),
                                                         QStringLiteral("Short."), QString(), 0, nullptr);
  // Short text keeps the 450-pixel minimum width.
  EXPECT_EQ(small->width(), 450);
  QStringList words;
  for (int i = 0; i < 40; ++i) words << QStringLiteral("word");
  auto large = TvelShellMessageBoxForm::CreateFromFlags(nullptr, nullptr, nullptr, QStringLiteral("T"), QString(),
                                                         words.join(u' '), QString(), 0, nullptr);
  // Forty words push the width past the minimum but not over 500, and the first block grows taller
  // than one 16-pixel line, so the text wrapped.
  EXPECT_GT(large->width(), 450);
  EXPECT_LE(large->width(), 500);
  EXPECT_GT(large->ContentBlockRect(0).Height(), 16);  // wrapped
}

TEST(DialogForm, StockIcons) {
  for (int kind = 1; kind <= 4; ++kind) {
    // Kinds 1 to 4 give 32×32 icons, which the test destroys; kind 5 gives nullptr.
    HICON icon = TvelShellCustomDialogForm::LoadStockIcon(kind, 32, 32);
    ASSERT_NE(icon, nullptr) << kind;
    EXPECT_EQ(GetIconSize(icon), MakeSize(32, 32));
    DestroyIcon(icon);
  }
  EXPECT_EQ(TvelShellCustomDialogForm::LoadStockIcon(5, 32, 32), nullptr);
}

TEST(DialogForm, RenderedForAPerson) {
  // Builds an OK/Cancel dialog with a check box, saves its picture to ShotFolder and prints the
  // path.
  auto dialog = std::make_unique<TvelShellCustomDialogForm>();
  dialog->setWindowTitle(QStringLiteral("Import"));
  dialog->SetMainInstruction(QStringLiteral("Choose how to read the file"));
  dialog->SetContentText(QStringLiteral("The file could be read by several readers.\r\n\x01\r\n"
                                        "Pick one below; the preview follows your choice."));
  dialog->AddOkButton(QString(), true, false);
  dialog->AddCancelButton(QString(), false, true);
  dialog->CheckBox()->setText(QStringLiteral("Remember this choice"));
  dialog->AfterConstruction();
  const QString file = ShotFolder() + QStringLiteral("/dialog.png");
  ASSERT_TRUE(dialog->grab().save(file));
  std::cout << "dialog picture: " << file.toStdString() << "\n";
}
