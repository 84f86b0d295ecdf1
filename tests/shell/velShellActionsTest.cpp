/*
 * Tests how TvelShellAction handles errors and refreshes its state, using an action whose first
 * run throws an Exception and whose third throws EAbort. An error shows a one-button message box
 * and the action keeps working. A cancellation shows nothing, a disabled action does not run, and
 * a watched menu pulls the enabled state and caption before it shows.
 */
#include "ShellUiTestSupport.h"

#include "shell/velShellActions.h"

#include <gtest/gtest.h>

#include <QMenu>

namespace {

class TFailingAction : public TvelShellAction {
public:
  using TvelShellAction::TvelShellAction;
  int Runs = 0;
  bool Enabled = true;
  bool GetEnabled() override { return Enabled; }
  QString GetCaption() override { return QStringLiteral("&Convert %1").arg(Runs); }
  void DoExecute() override {
    ++Runs;
    // Runs picks the outcome: run 1 fails with an error, run 3 is a cancellation, and every other
    // run succeeds.
    if (Runs == 1) throw Exception("Disk is full");
    if (Runs == 3) throw EAbort();
  }
};

}  // namespace

TEST(ShellAction, AnErrorIsShownAndTheApplicationKeepsRunning) {
  QWidget owner;
  auto* action = new TFailingAction(&owner);
  action->AfterConstruction();
  QString shown;
  // The box is closed with result 1. The inspection checks for an icon kind of 1 and a single
  // button, and keeps the first content block.
  WhenBoxShows(
      [&shown](TvelShellMessageBoxForm* ABox) {
        ASSERT_NE(ABox, nullptr);
        EXPECT_EQ(ABox->IconKind(), 1);
        EXPECT_EQ(ABox->ButtonCount(), 1);
        shown = ABox->ContentBlock(0);
      },
      1);
  action->trigger();  // the slot shows the error and returns
  EXPECT_EQ(shown, QStringLiteral("Disk is full"));
  EXPECT_EQ(action->Runs, 1);
  action->trigger();  // still works afterwards
  EXPECT_EQ(action->Runs, 2);
  EXPECT_TRUE(action->Execute());  // a cancellation shows nothing
  EXPECT_EQ(action->Runs, 3);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  action->Enabled = false;
  // On a disabled action, Execute returns true without calling DoExecute.
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(action->Runs, 3);
}

TEST(ShellAction, RetryRunsTheWorkAgain) {
  QWidget owner;
  auto* action = new TFailingAction(&owner);
  action->SetErrorButtons(0x5);  // Retry and Cancel
  // The box is closed with result 4. The action then runs the work a second time, and that run
  // succeeds because only runs 1 and 3 throw.
  WhenBoxShows([](TvelShellMessageBoxForm* ABox) { ASSERT_NE(ABox, nullptr); }, 4);
  action->Execute();
  EXPECT_EQ(action->Runs, 2);
}

TEST(ShellAction, StatesArePulledBeforeAMenuShows) {
  QWidget owner;
  auto* action = new TFailingAction(&owner);
  TvelShellActionUpdater updater(&owner, 60000);
  QMenu menu;
  menu.addAction(action);
  updater.WatchMenu(&menu);
  action->Enabled = false;
  // Emitting aboutToShow by name makes the updater refresh at once, without waiting for its 60000
  // ms timer.
  QMetaObject::invokeMethod(&menu, "aboutToShow");
  EXPECT_FALSE(action->isEnabled());
  EXPECT_EQ(action->text(), QStringLiteral("&Convert 0"));
}
