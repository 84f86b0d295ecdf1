#pragma once
// The base of every user command: its state is pulled from virtual getters
// whenever the actions are updated, and an exception of its work is shown in
// the exception message box (offering Retry when the action says so).
// Qt has no idle update cycle, so an updater pulls the states on a timer and
// before a menu shows.
#include "shell/velShellDialogs.h"

#include <QAction>
#include <QPointer>
#include <QTimer>

class QMenu;

class TvelShellAction : public QAction {
public:
  explicit TvelShellAction(QObject* AOwner);
  ~TvelShellAction() override;

  // Remembers the caption and shortcut a derived constructor set.
  virtual void AfterConstruction();

  virtual HWND GetOwnerWindow();
  virtual HWND GetErrorOwnerWindow() { return GetOwnerWindow(); }
  virtual QString GetCaption() { return text(); }
  virtual bool GetChecked() { return isChecked(); }
  virtual bool GetEnabled() { return isEnabled(); }
  virtual int GetImageIndex() { return FImageIndex; }
  virtual QKeySequence GetShortCut() { return shortcut(); }
  virtual bool GetVisible() { return isVisible(); }
  virtual void ReservedHook() {}
  virtual void DoExecute() {}
  virtual bool IsCaptionStored() { return text() != FRememberedCaption; }
  virtual bool IsShortCutStored() { return shortcut() != FRememberedShortCut; }

  // Pulls caption, enabled, checked, visible, image index and shortcut.
  virtual bool Update();
  // Runs the work when enabled; an exception is shown, and the work repeated
  // while the user chooses Retry. Nothing escapes.
  virtual bool Execute();

  uint32_t ErrorButtons() const { return FErrorButtons; }
  void SetErrorButtons(uint32_t AValue) { FErrorButtons = AValue; }
  QAction* AdditionalAction() const { return FAdditionalAction; }
  void SetAdditionalAction(QAction* AValue) { FAdditionalAction = AValue; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int AValue) { FImageIndex = AValue; }

private:
  QString FRememberedCaption;
  QKeySequence FRememberedShortCut;
  uint32_t FErrorButtons = 0;
  // Cleared by Qt when the linked action is destroyed.
  QPointer<QAction> FAdditionalAction;
  int FImageIndex = -1;
};

// Updates every TvelShellAction among the descendants of an owner, on a
// timer and before each watched menu shows.
class TvelShellActionUpdater : public QObject {
public:
  explicit TvelShellActionUpdater(QObject* AOwner, int AInterval = 250);
  void UpdateActions();
  void WatchMenu(QMenu* AMenu);

private:
  QObject* FOwner;
  QTimer FTimer;
};
