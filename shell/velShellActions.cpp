/*
 * Connects user commands to Qt: a triggered action runs its work through Execute, and an updater
 * pulls each action's state from its virtual getters. Exceptions are caught at every slot, so none
 * reaches Qt's event loop.
 */
#include "shell/velShellActions.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

TvelShellAction::TvelShellAction(QObject* AOwner) : QAction(AOwner) {
  // Execute catches only Exception, so this outer catch takes everything else, including throws
  // from GetEnabled.
  QObject::connect(this, &QAction::triggered, this, [this] {
    // Exceptions that are not the program's own are shown here too: nothing
    // may leave a slot.
    try {
      Execute();
    } catch (...) {
      ShellShowCurrentException(GetErrorOwnerWindow());
    }
  });
}

TvelShellAction::~TvelShellAction() { FAdditionalAction = nullptr; }

void TvelShellAction::AfterConstruction() {
  FRememberedCaption = text();
  FRememberedShortCut = shortcut();
}

// Climbs to the topmost parent; a widget there gives its window, otherwise the application's
// active window, otherwise null.
HWND TvelShellAction::GetOwnerWindow() {
  QObject* top = this;
  while (top->parent()) top = top->parent();
  if (auto* widget = qobject_cast<QWidget*>(top)) return widget->window();
  if (QWidget* active = QApplication::activeWindow()) return active;
  return nullptr;
}

bool TvelShellAction::Update() {
  setText(GetCaption());
  setEnabled(GetEnabled());
  setChecked(GetChecked());
  setVisible(GetVisible());
  FImageIndex = GetImageIndex();
  setShortcut(GetShortCut());
  return true;
}

bool TvelShellAction::Execute() {
  // A disabled action does nothing and still reports success.
  if (!GetEnabled()) return true;
  while (true) {
    try {
      DoExecute();
      break;
    } catch (const Exception& E) {
      // Only an answer of 4 repeats the work; any other answer ends the loop.
      if (ShowExceptionMessageBox(GetErrorOwnerWindow(), E, QString(), QString(), QString(), FErrorButtons, 1) != 4)
        break;
    }
  }
  return true;
}

TvelShellActionUpdater::TvelShellActionUpdater(QObject* AOwner, int AInterval) : QObject(AOwner), FOwner(AOwner) {
  FTimer.setInterval(AInterval);
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { UpdateActions(); });
  FTimer.start();
}

// Only TvelShellAction descendants are updated, and one action's exception is shown without
// stopping the rest.
void TvelShellActionUpdater::UpdateActions() {
  for (QAction* item : FOwner->findChildren<QAction*>()) {
    auto* action = dynamic_cast<TvelShellAction*>(item);
    if (!action) continue;
    try {
      action->Update();
    } catch (...) {
      ShellShowCurrentException(action->GetErrorOwnerWindow());
    }
  }
}

void TvelShellActionUpdater::WatchMenu(QMenu* AMenu) {
  QObject::connect(AMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}
