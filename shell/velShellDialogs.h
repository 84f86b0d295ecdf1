#pragma once
// Dialogs in the manner of the task dialog (icon, main instruction, content
// texts between thin lines, room for a derived dialog's controls, an
// operation log, a verification check box and a footer with the buttons),
// message boxes built from the system's flag word, and the exception
// message box that every command uses.
#include "shell/velShellFormEx.h"
#include "shell/velShellLabel.h"
#include "shell/velShellStrings.h"

#include <QPushButton>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class TvelShellButtonList;

// One button description.
class TvelShellButton {
public:
  TvelShellButton(TvelShellButtonList* AList, const QString& ACaption, int AModalResult, bool ADefault, bool ACancel);
  ~TvelShellButton();
  TvelShellButton(const TvelShellButton&) = delete;
  TvelShellButton& operator=(const TvelShellButton&) = delete;

  TvelShellButtonList* List = nullptr;
  QString Caption;
  int ModalResult = 0;
  bool Default = false;
  bool Cancel = false;
  int Tag = 0;  // buttons of one tag get one width
};

class TvelShellButtonList {
public:
  TvelShellButtonList() = default;
  ~TvelShellButtonList();
  TvelShellButtonList(const TvelShellButtonList&) = delete;
  TvelShellButtonList& operator=(const TvelShellButtonList&) = delete;

  TvelShellButton* Add(const QString& ACaption, int AModalResult, bool ADefault, bool ACancel);
  // An empty caption takes the system's text, or the fallback literal.
  TvelShellButton* AddOk(const QString& ACaption, bool ADefault, bool ACancel);
  TvelShellButton* AddCancel(const QString& ACaption, bool ADefault, bool ACancel);
  TvelShellButton* AddAbort(const QString& ACaption, bool ADefault, bool ACancel);
  TvelShellButton* AddRetry(const QString& ACaption, bool ADefault, bool ACancel);
  TvelShellButton* AddIgnore(const QString& ACaption, bool ADefault, bool ACancel);
  TvelShellButton* AddYes(const QString& ACaption, bool ADefault, bool ACancel);
  TvelShellButton* AddNo(const QString& ACaption, bool ADefault, bool ACancel);
  TvelShellButton* AddSkip(const QString& ACaption, bool ADefault, bool ACancel);
  TvelShellButton* AddHelp(const QString& ACaption, bool ADefault, bool ACancel);
  int Count() const { return int(FItems.size()); }
  TvelShellButton* GetItem(int AIndex) const { return FItems.at(size_t(AIndex)); }
  TvelUser32Strings& Strings();

  bool AllowCancel = false;

private:
  friend class TvelShellButton;
  TvelShellButton* AddTyped(const QString& ACaption, int AModalResult, UINT AStringID, const char* AFallback,
                            bool ADefault, bool ACancel);
  std::vector<TvelShellButton*> FItems;
  std::unique_ptr<TvelUser32Strings> FStrings;
};

// A push button of the dialog's button row.
class TvelShellDialogButton : public QPushButton {
public:
  explicit TvelShellDialogButton(QWidget* AParent) : QPushButton(AParent) {}
  bool LeftAligned = false;
  int ModalResult = 0;
  bool Default = false;
  bool Cancel = false;
  int Tag = 0;
};

class TvelShellCustomDialogForm : public TvelShellUIForm {
public:
  // Create (no windows) and CreateForWindows.
  explicit TvelShellCustomDialogForm(HWND AWnd = nullptr, HWND AMonitorWnd = nullptr);
  // CreateForSite: the owner window comes from the site when it can give
  // one, else AWnd.
  TvelShellCustomDialogForm(IUnknown* ASite, HWND AWnd);
  ~TvelShellCustomDialogForm() override;

  void AfterConstruction() override;
  void UpdateSizes() override;
  void ArrangeControls() override;
  void OpenThemes() override;
  void CloseThemes() override;

  virtual int ShowModalChecked(bool* AChecked);
  virtual int32_t GetMinContentWidth();
  // 0 asks for a width fitted to the texts.
  virtual int32_t GetContentWidth();
  virtual HICON GetIcon(int32_t AWidth, int32_t AHeight);
  virtual void ArrangeContent(TRect& ARect);

  TvelShellDialogButton* AddButton(const QString& ACaption, int AModalResult, bool ADefault, bool ACancel);
  TvelShellDialogButton* AddOkButton(const QString& ACaption, bool ADefault, bool ACancel);
  TvelShellDialogButton* AddCancelButton(const QString& ACaption, bool ADefault, bool ACancel);
  int ButtonCount() const { return int(FButtons.size()); }
  TvelShellDialogButton* GetButton(int AIndex) const { return FButtons.at(size_t(AIndex)); }
  void SetContentText(const QString& AText);
  void AddSeparator(TRect& ARect);
  // Kinds 1 error, 2 question, 3 warning, 4 information; null for others.
  static HICON LoadStockIcon(int AKind, int32_t AWidth, int32_t AHeight);
  // Ctrl+C: the dialog as text on the clipboard and a beep; the key is not
  // consumed.
  void CopyKeyDown(int& AKey, Qt::KeyboardModifiers AShift);
  // The dialog as the text that Ctrl+C copies.
  QString GetCopyText() const;
  void AddOperationLog(const QStringList* ALog);
  void HelpButtonClick();

  const QString& MainInstruction() const { return FMainInstruction; }
  void SetMainInstruction(const QString& AValue) { FMainInstruction = AValue; }
  int ContentBlockCount() const { return int(FContentBlocks.size()); }
  const QString& ContentBlock(int AIndex) const { return FContentBlocks.at(size_t(AIndex)).first; }
  const TRect& ContentBlockRect(int AIndex) const { return FContentBlocks.at(size_t(AIndex)).second; }
  const std::vector<int32_t>& Separators() const { return FSeparators; }
  int32_t SeparatorLeft() const { return FSeparatorLeft; }
  int32_t SeparatorWidth() const { return FSeparatorWidth; }
  int32_t SeparatorHeight() const { return FSeparatorHeight; }
  int32_t ContentBottom() const { return FContentBottom; }
  const TRect& MainInstructionRect() const { return FMainInstructionRect; }
  HICON Icon() const { return FIcon; }
  int32_t IconLeft() const { return FIconLeft; }
  int32_t IconTop() const { return FIconTop; }
  int32_t IconWidth() const { return FIconWidth; }
  int32_t IconHeight() const { return FIconHeight; }
  QCheckBox* CheckBox() const { return FCheckBox; }
  TLabel* LogLabel() const { return FLogLabel; }
  QPlainTextEdit* LogMemo() const { return FLogMemo; }
  IUnknown* Site() const { return FSite.Get(); }

  // Key preview: the form's key-down handler sees every key of its
  // controls before they do.
  void SetKeyPreview(bool AValue);
  std::function<void(int& AKey, Qt::KeyboardModifiers AShift)> OnKeyDown;

protected:
  TvelUser32Strings& Strings();
  void paintEvent(QPaintEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  // Escape with no Cancel button; false leaves the key unhandled.
  virtual bool DialogKeyEscape() { return false; }
  void SetActiveControl(QWidget* AControl) { FActiveControl = AControl; }
  QString FMainInstruction;

private:
  void Setup();
  int32_t FitWidthToTexts(int32_t AWidth, int32_t AX, int32_t AY);
  void ButtonClicked(TvelShellDialogButton* AButton);

  TComPtr<IUnknown> FSite;
  bool FThemeForDpi = false;
  HICON FIcon = nullptr;
  int32_t FIconLeft = 0, FIconTop = 0, FIconWidth = 0, FIconHeight = 0;
  QFont FMainInstructionFont;
  TRect FMainInstructionRect;
  QFont FContentFont;
  std::vector<std::pair<QString, TRect>> FContentBlocks;
  std::vector<int32_t> FSeparators;
  int32_t FSeparatorLeft = 0, FSeparatorWidth = 0, FSeparatorHeight = 1;
  int32_t FContentBottom = 0;
  TLabel* FLogLabel = nullptr;
  QPlainTextEdit* FLogMemo = nullptr;
  QCheckBox* FCheckBox = nullptr;
  std::vector<TvelShellDialogButton*> FButtons;
  std::unique_ptr<TvelUser32Strings> FStrings;
  QWidget* FActiveControl = nullptr;
  bool FKeyPreview = false;
};

// ---------------------------------------------------------------------------
// Message boxes

class TvelShellMessageBoxForm : public TvelShellCustomDialogForm {
public:
  static std::unique_ptr<TvelShellMessageBoxForm> CreateWithButtons(
      void* AReserved, IUnknown* ASite, HWND AWnd, const QString& ACaption, const QString& AMainInstruction,
      const QString& AContent, const QString& AVerificationText, uint8_t AIconKind, const TvelShellButtonList& AButtons,
      const QStringList* ALog);
  static std::unique_ptr<TvelShellMessageBoxForm> CreateFromFlags(void* AReserved, IUnknown* ASite, HWND AWnd,
                                                                  const QString& ACaption,
                                                                  const QString& AMainInstruction,
                                                                  const QString& AContent,
                                                                  const QString& AVerificationText, uint32_t AFlags,
                                                                  const QStringList* ALog);

  int32_t GetContentWidth() override { return 0; }
  HICON GetIcon(int32_t AWidth, int32_t AHeight) override { return LoadStockIcon(FIconKind, AWidth, AHeight); }
  int ExecuteBeep(uint32_t AFlags, bool* AChecked);

  uint8_t IconKind() const { return FIconKind; }
  bool AllowCancel() const { return FAllowCancel; }
  bool Cancellable() const { return FCancellable; }

protected:
  TvelShellMessageBoxForm(IUnknown* ASite, HWND AWnd);
  bool DialogKeyEscape() override;
  void closeEvent(QCloseEvent* AEvent) override;

private:
  void Fill(const QString& ACaption, const QString& AMainInstruction, const QString& AContent,
            const QString& AVerificationText, uint8_t AIconKind, const TvelShellButtonList& AButtons,
            const QStringList* ALog);
  uint8_t FIconKind = 0;
  bool FAllowCancel = false;
  bool FCancellable = false;
};

int ShellMessageBox(IUnknown* ASite, HWND AWnd, const QString& AMainInstruction, const QString& AContent,
                    const QString& ATitle, const QString& AVerificationText, uint32_t AFlags, bool* AChecked);
// The exception in a message box: icon kind 1 error, 3 warning; nothing is
// shown for a cancellation (the result is then 3).
int ShowExceptionMessageBox(HWND AWnd, const std::exception& AException, const QString& APrefix,
                            const QString& ASuffix, const QString& ATitle, uint32_t AButtons, uint8_t AIconKind);
QString ShellExceptionText(const std::exception& AException, const QString* AArg);
QString ShellSystemErrorMessage(int32_t ACode, const QString* AArg);
QString ShellFormatMessage(const QString& AFormat, const QString* AArg1, const QString* AArg2, const QString* AArg3);
QString ShellNoErrorDescription();
QString ShellErrorCodeMessage(int32_t ACode, const QString& AText);
uint32_t ShellIconKindToFlags(uint8_t AKind);
QString ShellGetExeName();
