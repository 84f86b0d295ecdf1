/*
 * Tests the shell's message box. The callback given to WhenBoxShows runs with the box while
 * ShowExceptionMessageBox is still in progress, as the flag checked afterwards shows, and it
 * inspects the box's icon, buttons, title and text. Other tests check that a cancellation shows no
 * box, that OS and OLE errors are rendered as an eight-digit hex code followed by a text, and
 * which captions, default button and cancel ability each flag word gives through CreateFromFlags.
 */
#include "ShellUiTestSupport.h"

#include <gtest/gtest.h>

TEST(ExceptionMessageBox, ShowsTheMessageWithTheErrorIconAndOnlyOk) {
  bool seen = false;
  WhenBoxShows(
      [&seen](TvelShellMessageBoxForm* ABox) {
        ASSERT_NE(ABox, nullptr);
        // The checks live inside the callback, so seen is the only proof that it ran; without the
        // check at the end, a box that never showed would pass silently.
        seen = true;
        EXPECT_EQ(ABox->IconKind(), 1);
        EXPECT_NE(ABox->Icon(), nullptr);
        ASSERT_EQ(ABox->ButtonCount(), 1);
        EXPECT_EQ(ABox->GetButton(0)->text(), QStringLiteral("OK"));
        EXPECT_EQ(ABox->GetButton(0)->ModalResult, 1);
        EXPECT_EQ(ABox->windowTitle(), QStringLiteral("Error"));
        EXPECT_EQ(ABox->MainInstruction(), QString());
        ASSERT_EQ(ABox->ContentBlockCount(), 1);
        EXPECT_EQ(ABox->ContentBlock(0), QStringLiteral("Unknown image type"));
        // The grab is saved for a person to look at, and whether the save succeeded is not
        // checked.
        ABox->grab().save(ShotFolder() + QStringLiteral("/exception-box.png"));
      },
      1);
  // The expected result 1 equals the ModalResult of the single OK button checked inside the
  // callback.
  EXPECT_EQ(ShowExceptionMessageBox(nullptr, EUnknownImageType(), QString(), QString(), QString(), 0, 1), 1);
  EXPECT_TRUE(seen);
}

TEST(ExceptionMessageBox, ShowsNothingForACancellation) {
  // A cancellation returns 3, and no modal widget is active afterwards, so no box was ever shown.
  EXPECT_EQ(ShowExceptionMessageBox(nullptr, EAbort(), QString(), QString(), QString(), 0, 1), 3);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ExceptionMessageBox, WarningIconAndSystemErrorTexts) {
  uint8_t kind = 0;
  // kind stays 0 when the box pointer is null, so a missing box fails the later comparison with 3.
  WhenBoxShows([&kind](TvelShellMessageBoxForm* ABox) { kind = ABox ? ABox->IconKind() : 0; }, 1);
  ShowExceptionMessageBox(nullptr, EWarning("Careful"), QString(), QString(), QString(), 0, 3);
  EXPECT_EQ(kind, 3);

  // OS errors show their code; the stock text is the system's.
  EXPECT_EQ(ShellExceptionText(EOSError(87, SystemErrorText(87).toStdString()), nullptr),
            QStringLiteral("Error 0x00000057: ") + SystemErrorText(87));
  // Code 87 is printed as 0x00000057, and a text given with the error replaces the system text.
  EXPECT_EQ(ShellExceptionText(EOSError(87, "Own text"), nullptr), QStringLiteral("Error 0x00000057: Own text"));
  // The OLE error carries an empty message, so the text shows the code unwrapped from the HRESULT,
  // 0x00000005, followed by the system text for 5.
  EXPECT_EQ(ShellExceptionText(EOleSysError(QString(), HResultFromWin32(5)), nullptr),
            QStringLiteral("Error 0x00000005: ") + SystemErrorText(5));
}

TEST(MessageBox, FlagWordChoosesButtonsAndDefaults) {
  struct TCase {
    uint32_t Flags;
    QStringList Captions;
    int Default;
    bool Cancellable;
  } cases[] = {
      {0x23, {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}, 0, true},
      {0x0104, {QStringLiteral("&Yes"), QStringLiteral("&No")}, 1, false},
      {0x0202, {QStringLiteral("&Abort"), QStringLiteral("&Retry"), QStringLiteral("&Ignore")}, 2, false},
      {0x4000, {QStringLiteral("OK"), QStringLiteral("Help")}, 0, false},
  };
  for (const TCase& c : cases) {
    auto box = TvelShellMessageBoxForm::CreateFromFlags(nullptr, nullptr, nullptr, QStringLiteral("T"), QString(),
                                                         QStringLiteral("Text"), QString(), c.Flags, nullptr);
    QStringList captions;
    int defaults = 0;
    // Collects the captions in order and counts the buttons marked Default: each case needs
    // exactly one, at index c.Default.
    for (int i = 0; i < box->ButtonCount(); ++i) {
      captions << box->GetButton(i)->text();
      if (box->GetButton(i)->Default) {
        ++defaults;
        EXPECT_EQ(i, c.Default) << c.Flags;
      }
    }
    EXPECT_EQ(captions, c.Captions) << c.Flags;
    EXPECT_EQ(defaults, 1) << c.Flags;
    // In this table only the case with a Cancel button is expected to be cancellable.
    EXPECT_EQ(box->Cancellable(), c.Cancellable) << c.Flags;
  }
}
