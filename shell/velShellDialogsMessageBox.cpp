// Message boxes from the system's flag word, and the exception message box.
#include "shell/velShellDialogs.h"

#include "shell/velShellLang.h"
#include "shell/velShellMessageBoxWatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>

TvelShellMessageBoxForm::TvelShellMessageBoxForm(IUnknown* ASite, HWND AWnd) : TvelShellCustomDialogForm(ASite, AWnd) {}

// One dialog button is created per description, in list order, with its tag copied, so the widths
// are grouped as the list asked.
void TvelShellMessageBoxForm::Fill(const QString& ACaption, const QString& AMainInstruction, const QString& AContent,
                                   const QString& AVerificationText, uint8_t AIconKind,
                                   const TvelShellButtonList& AButtons, const QStringList* ALog) {
  setWindowTitle(ACaption);
  FMainInstruction = AMainInstruction;
  SetContentText(AContent);
  CheckBox()->setText(AVerificationText);
  FIconKind = AIconKind;
  bool cancelButton = false;
  for (int i = 0; i < AButtons.Count(); ++i) {
    const TvelShellButton* description = AButtons.GetItem(i);
    TvelShellDialogButton* button =
        AddButton(description->Caption, description->ModalResult, description->Default, description->Cancel);
    button->Tag = description->Tag;
    if (description->ModalResult == 9) {
      // Help asks the owner window and leaves the box open.
      button->ModalResult = 0;
      button->setProperty("velHelp", true);
    }
    // 2 is the result that DialogKeyEscape also sets, so any button with that result counts as a
    // cancel button.
    cancelButton = cancelButton || description->ModalResult == 2;
  }
  FAllowCancel = AButtons.AllowCancel;
  // A box counts as cancellable when it has a result-2 button, when cancelling is allowed, when it
  // has no buttons at all, or when it has a single button with result 1, such as the lone OK of
  // flag set 0. closeEvent refuses to close any other box.
  FCancellable = cancelButton || FAllowCancel || ButtonCount() == 0 ||
                 (ButtonCount() == 1 && GetButton(0)->ModalResult == 1);
  // Without a way to cancel, the window's Close command is disabled.
  if (!FCancellable) setWindowFlag(Qt::WindowCloseButtonHint, false);
  AddOperationLog(ALog);
}

// Fill runs before AfterConstruction, so the construction-time setup already sees the texts, the
// check box text and the buttons.
std::unique_ptr<TvelShellMessageBoxForm> TvelShellMessageBoxForm::CreateWithButtons(
    void*, IUnknown* ASite, HWND AWnd, const QString& ACaption, const QString& AMainInstruction,
    const QString& AContent, const QString& AVerificationText, uint8_t AIconKind, const TvelShellButtonList& AButtons,
    const QStringList* ALog) {
  std::unique_ptr<TvelShellMessageBoxForm> form(new TvelShellMessageBoxForm(ASite, AWnd));
  form->Fill(ACaption, AMainInstruction, AContent, AVerificationText, AIconKind, AButtons, ALog);
  form->AfterConstruction();
  return form;
}

std::unique_ptr<TvelShellMessageBoxForm> TvelShellMessageBoxForm::CreateFromFlags(
    void* AReserved, IUnknown* ASite, HWND AWnd, const QString& ACaption, const QString& AMainInstruction,
    const QString& AContent, const QString& AVerificationText, uint32_t AFlags, const QStringList* ALog) {
  // For example, flags 0x134 give icon bits 0x30, which is icon kind 3; d is 1, so the second
  // button is the default; and button set 4 gives Yes and No, so No is the default.
  const uint32_t iconBits = AFlags & 0xF0;
  const uint8_t iconKind = iconBits == 0x10 ? 1 : iconBits == 0x20 ? 2 : iconBits == 0x30 ? 3 : iconBits == 0x40 ? 4 : 0;
  // A default index at or beyond the number of buttons in the chosen set makes no button the
  // default.
  const uint32_t d = (AFlags >> 8) & 0xF;
  TvelShellButtonList buttons;
  const QString none;
  // Low nibbles above 7 add no buttons, and a box with no buttons still counts as cancellable.
  switch (AFlags & 0xF) {
    // The lone OK is both default and cancel, so Enter and Escape both close the box.
    case 0: buttons.AddOk(none, true, true); break;
    case 1:
      buttons.AddOk(none, d == 0, false);
      buttons.AddCancel(none, d == 1, true);
      break;
    case 2:
      buttons.AddAbort(none, d == 0, false);
      buttons.AddRetry(none, d == 1, false);
      buttons.AddIgnore(none, d == 2, false);
      break;
    case 3:
      buttons.AddYes(none, d == 0, false);
      buttons.AddNo(none, d == 1, false);
      buttons.AddCancel(none, d == 2, true);
      break;
    case 4:
      buttons.AddYes(none, d == 0, false);
      buttons.AddNo(none, d == 1, false);
      break;
    case 5:
      buttons.AddRetry(none, d == 0, false);
      buttons.AddCancel(none, d == 1, true);
      break;
    case 6:
      buttons.AddSkip(none, d == 0, false);
      buttons.AddCancel(none, d == 1, true);
      break;
    case 7:
      buttons.AddRetry(none, d == 0, false);
      buttons.AddSkip(none, d == 1, false);
      buttons.AddCancel(none, d == 2, true);
      break;
    default: break;
  }
  // Help is always added last and is neither default nor cancel; Fill turns it into a button that
  // does not close the box.
  if (AFlags & 0x4000) buttons.AddHelp(none, false, false);
  std::unique_ptr<TvelShellMessageBoxForm> form = CreateWithButtons(
      AReserved, ASite, AWnd, ACaption, AMainInstruction, AContent, AVerificationText, iconKind, buttons, nullptr);
  TvelShellMessageBoxForm* box = form.get();
  // Key preview lets Ctrl+C reach CopyKeyDown before the focused button does. The raw pointer
  // stays valid because the handler is stored in the form itself.
  box->OnKeyDown = [box](int& AKey, Qt::KeyboardModifiers AShift) { box->CopyKeyDown(AKey, AShift); };
  box->SetKeyPreview(true);
  box->AddOperationLog(ALog);
  return form;
}

// Escape cancels with result 2 only when cancelling is allowed; otherwise the key is left
// unhandled.
bool TvelShellMessageBoxForm::DialogKeyEscape() {
  if (!FAllowCancel) return false;
  SetModalResult(2);
  return true;
}

// Refusing the close request matches the Close command that Fill disabled for boxes that cannot be
// cancelled.
void TvelShellMessageBoxForm::closeEvent(QCloseEvent* AEvent) {
  if (!FCancellable) {
    AEvent->ignore();
    return;
  }
  TvelShellCustomDialogForm::closeEvent(AEvent);
}

namespace {
// A function-local static is built on first use and shared by every box; SetShellMessageBoxWatch
// replaces it.
TvelShellMessageBoxWatch& MessageBoxWatch() {
  static TvelShellMessageBoxWatch watch;
  return watch;
}
}  // namespace

void SetShellMessageBoxWatch(TvelShellMessageBoxWatch AWatch) { MessageBoxWatch() = std::move(AWatch); }

// A watch can answer in place of the user. A nonzero answer is returned without a beep and without
// showing the box, while zero falls through to the real dialog.
int TvelShellMessageBoxForm::ExecuteBeep(uint32_t AFlags, bool* AChecked) {
  if (const TvelShellMessageBoxWatch& watch = MessageBoxWatch())
    if (const int result = watch(*this)) return result;
  const uint32_t icon = AFlags & 0xF0;
  if (icon == 0x10 || icon == 0x20 || icon == 0x30 || icon == 0x40) QApplication::beep();
  return ShowModalChecked(AChecked);
}

QString ShellGetExeName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

int ShellMessageBox(IUnknown* ASite, HWND AWnd, const QString& AMainInstruction, const QString& AContent,
                    const QString& ATitle, const QString& AVerificationText, uint32_t AFlags, bool* AChecked) {
  // An empty title falls back to the executable's file name.
  const QString title = ATitle.isEmpty() ? ShellGetExeName() : ATitle;
  std::unique_ptr<TvelShellMessageBoxForm> form = TvelShellMessageBoxForm::CreateFromFlags(
      nullptr, ASite, AWnd, title, AMainInstruction, AContent, AVerificationText, AFlags, nullptr);
  return form->ExecuteBeep(AFlags, AChecked);
}

uint32_t ShellIconKindToFlags(uint8_t AKind) {
  switch (AKind) {
    case 1: return 0x10;
    case 2: return 0x20;
    case 3: return 0x30;
    case 4: return 0x40;
    default: return 0;
  }
}

int ShowExceptionMessageBox(HWND AWnd, const std::exception& AException, const QString& APrefix,
                            const QString& ASuffix, const QString& ATitle, uint32_t AButtons, uint8_t AIconKind) {
  // A cancellation shows nothing and returns 3.
  if (IsCancelException(AException)) return 3;
  const QString title = ATitle.isEmpty() ? GetUser32String(2) : ATitle;
  const QString text = APrefix + ShellExceptionText(AException, nullptr) + ASuffix;
  // The mask 0xF0F keeps only the button set and the default index from AButtons; the icon comes
  // from AIconKind alone. For example, 0x104 with kind 3 gives 0x134.
  const uint32_t flags = ShellIconKindToFlags(AIconKind) | (AButtons & 0xF0F);
  bool checked = false;
  return ShellMessageBox(nullptr, AWnd, QString(), text, title, QString(), flags, &checked);
}

namespace {

QString MessageOf(const std::exception& E) { return QString::fromUtf8(E.what()); }

// The text the platform gives an OS error of that code.
QString PlatformOSErrorText(uint32_t ACode) {
  // When the system has no text for the code, a fixed English text that carries the code is used
  // instead.
  QString text = SystemErrorText(ACode);
  if (text.isEmpty()) text = QStringLiteral("System Error.  Code: %1.").arg(ACode);
  return text;
}

// The format routine for the few patterns of the error texts: "%s", "%d"
// and "%.8X" (eight upper-case hexadecimal digits).
QString FormatText(const QString& AFormat, int32_t ACode, const QString& AText) {
  QString result;
  bool codeUsed = false;
  for (qsizetype i = 0; i < AFormat.size(); ++i) {
    if (AFormat[i] != u'%' || i + 1 >= AFormat.size()) {
      result += AFormat[i];
      continue;
    }
    const QStringView rest = QStringView(AFormat).mid(i + 1);
    if (rest.startsWith(u"s")) {
      result += codeUsed ? AText : QString::number(ACode);
      codeUsed = true;
      i += 1;
    } else if (rest.startsWith(u"d")) {
      result += QString::number(ACode);
      codeUsed = true;
      i += 1;
    } else if (rest.startsWith(u".8X") || rest.startsWith(u".8x")) {
      // Negative codes are cast to unsigned first, so -1 is shown as FFFFFFFF.
      result += QStringLiteral("%1").arg(uint32_t(ACode), 8, 16, QChar(u'0')).toUpper();
      codeUsed = true;
      i += 3;
    } else if (rest.startsWith(u"%")) {
      result += u'%';
      i += 1;
    } else {
      result += AFormat[i];
    }
  }
  return result;
}

}  // namespace

// Other exceptions keep their message, or the no-description text, and get no code.
QString ShellExceptionText(const std::exception& AException, const QString* AArg) {
  QString text = MessageOf(AException);
  if (dynamic_cast<const EOleSysErrorEx*>(&AException)) return text;
  int32_t code = -1;
  if (auto* ole = dynamic_cast<const EOleSysError*>(&AException)) {
    code = ole->ErrorCode();
    // A message equal to the default text for that code is cleared, so the system's own message
    // takes its place further down.
    if (QString::fromUtf8(EOleSysError(QString(), code).what()) == text) text.clear();
    // When bits 16 to 28 hold 7, only the low 16 bits are kept, so 0x80070005 becomes 5 for both
    // the lookup and the displayed code.
    if (((uint32_t(code) >> 16) & 0x1FFF) == 7) code &= 0xFFFF;
  } else if (auto* os = dynamic_cast<const EOSError*>(&AException)) {
    code = int32_t(os->ErrorCode());
    if (PlatformOSErrorText(os->ErrorCode()) == text) text.clear();
  }
  // A code of -1 means an exception that carries no OS or OLE code, so no system message is looked
  // up.
  if (text.isEmpty() && code != -1) text = ShellSystemErrorMessage(code, AArg);
  if (text.isEmpty()) text = ShellNoErrorDescription();
  if (code != -1) text = ShellErrorCodeMessage(code, text);
  return text;
}

QString ShellSystemErrorMessage(int32_t ACode, const QString* AArg) {
  QString text = SystemErrorText(uint32_t(ACode));
  // Blanks and control characters trimmed at both ends.
  while (!text.isEmpty() && text.front().unicode() <= 0x20) text.remove(0, 1);
  while (!text.isEmpty() && text.back().unicode() <= 0x20) text.chop(1);
  // Trimming happens before formatting, so only the system text's own blanks at either end are
  // removed, not any in the argument.
  if (AArg) text = ShellFormatMessage(text, AArg, nullptr, nullptr);
  return text.isEmpty() ? ShellNoErrorDescription() : text;
}

// %1 to %3 are replaced by the matching argument, and a null argument drops its placeholder;
// everything else is copied as it stands. For example, "Cannot open %1." with "a.txt" gives
// "Cannot open a.txt.".
QString ShellFormatMessage(const QString& AFormat, const QString* AArg1, const QString* AArg2, const QString* AArg3) {
  if (AFormat.isEmpty()) return QString();
  const QString* args[3] = {AArg1, AArg2, AArg3};
  QString result;
  for (qsizetype i = 0; i < AFormat.size(); ++i) {
    if (AFormat[i] == u'%' && i + 1 < AFormat.size() && AFormat[i + 1] >= u'1' && AFormat[i + 1] <= u'3') {
      const QString* arg = args[AFormat[i + 1].unicode() - u'1'];
      if (arg) result += *arg;
      ++i;
    } else {
      result += AFormat[i];
    }
  }
  return result;
}

QString ShellNoErrorDescription() { return OSMajorVersion > 5 ? GetShell32String(16874) : ShellLangText(10); }

QString ShellErrorCodeMessage(int32_t ACode, const QString& AText) {
  if (OSMajorVersion > 5) return FormatText(GetShellErrorCodeFormat(), ACode, AText);
  QString text = ShellLangText(9);
  const QString hex = QStringLiteral("0x") + QStringLiteral("%1").arg(uint32_t(ACode), 8, 16, QChar(u'0')).toUpper();
  for (const QString* value : {&hex, &AText})
    if (const qsizetype at = text.indexOf(QStringLiteral("%s")); at >= 0) text.replace(at, 2, *value);
  return text;
}

// Rethrows the exception being handled to sort it: an EWarning gets icon kind 3, any other
// std::exception gets kind 1, and anything else is shown as a generic internal error. It must be
// called from inside a catch block, because a bare throw with no active exception calls
// std::terminate.
void ShellShowCurrentException(HWND AWnd) noexcept {
  try {
    try {
      throw;
    } catch (const EWarning& E) {
      ShowExceptionMessageBox(AWnd, E, QString(), QString(), QString(), 0, 3);
    } catch (const std::exception& E) {
      ShowExceptionMessageBox(AWnd, E, QString(), QString(), QString(), 0, 1);
    } catch (...) {
      ShowExceptionMessageBox(AWnd, Exception("Internal error"), QString(), QString(), QString(), 0, 1);
    }
  } catch (...) {
    // The box itself failed; an event handler must not let anything out.
  }
}
