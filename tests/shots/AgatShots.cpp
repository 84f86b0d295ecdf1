// A picture of the Agat comment dialog for a person to look at: a full
// comment of Latin and Cyrillic letters with the caret in a middle cell.
// Part of the cv_shots tool; it needs a real display (xcb) and CV_SHOTS_DIR.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

#include "platforms/eastern/CvSavePlatformAgatUI.h"
#include "shell/velShellForm.h"

namespace agat_shots {

using CvSavePlatformAgat::TCvAgatEditCommentForm;

TEST(AgatShots, CommentDialog) {
  const QString folder = qEnvironmentVariable("CV_SHOTS_DIR");
  if (folder.isEmpty() || QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "needs the xcb platform and CV_SHOTS_DIR";
  QDir().mkpath(folder);
  // 12 lines of 16: Latin and Cyrillic letters, digits and signs.
  const QString lines[] = {
      QStringLiteral("AGAT-7 & AGAT-9 "), QStringLiteral("Агат: компьютер "), QStringLiteral("The quick brown "),
      QStringLiteral("fox jumps over  "), QStringLiteral("СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ"), QStringLiteral("мягких булок,   "),
      QStringLiteral("да выпей чаю.   "), QStringLiteral("0123456789 +-*/ "), QStringLiteral("{|} `abc` [\\]^_ "),
      QStringLiteral("ЮАБЦДЕФГХИЙКЛМНО"), QStringLiteral("юабцдефгхийклмно"), QStringLiteral("192 characters! ")};
  QString text;
  for (const QString& line : lines) text += line.left(16).leftJustified(16);
  auto form = ShellCreateForm<TCvAgatEditCommentForm>(nullptr);
  bool saved = false;
  QTimer::singleShot(0, [&] {
    if (QTest::qWaitForWindowExposed(form.get())) {
      form->activateWindow();
      form->Memo()->setFocus();
      form->Memo()->SetCursorPos(5 * 16 + 7);
      QTest::qWait(200);
      const QPixmap shot = form->screen()->grabWindow(form->winId());
      saved = shot.save(folder + QStringLiteral("/agat-comment.png"));
    }
    form->SetModalResult(2);
  });
  form->Execute(text);
  EXPECT_TRUE(saved);
}

}  // namespace agat_shots
