/*
 * Describes dialog buttons, and implements a task-dialog-style form with fixed borders that shows
 * an icon, a main instruction, content blocks, separators, an optional checkbox and log, and a row
 * of buttons. A button list owns its TvelShellButton entries, and each entry adds itself to the
 * list and removes itself again. Captions come from the user32 string table and fall back to
 * built-in text. The form splits the content text into blocks and records separator positions. It
 * paints the content area, the separator line and the button area from rectangles and positions
 * held in its fields. It also handles Enter, Escape, Ctrl+C copying, key preview and changes of
 * system colours or fonts.
 */
#include "shell/velShellDialogs.h"

#include "shell/velShellLang.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>

#include <algorithm>

// ---------------------------------------------------------------------------
// Button descriptions

TvelShellButton::TvelShellButton(TvelShellButtonList* AList, const QString& ACaption, int AModalResult, bool ADefault,
                                 bool ACancel)
    : List(AList), Caption(ACaption), ModalResult(AModalResult), Default(ADefault), Cancel(ACancel) {
  // A button with a list registers itself there. Its destructor erases it again, so deleting a
  // single button keeps the list consistent.
  if (List) List->FItems.push_back(this);
}

TvelShellButton::~TvelShellButton() {
  if (List) std::erase(List->FItems, this);
}

TvelShellButtonList::~TvelShellButtonList() {
  while (!FItems.empty()) delete FItems.back();
}

// The string source is made on first use only.
TvelUser32Strings& TvelShellButtonList::Strings() {
  if (!FStrings) FStrings = std::make_unique<TvelUser32Strings>();
  return *FStrings;
}

TvelShellButton* TvelShellButtonList::Add(const QString& ACaption, int AModalResult, bool ADefault, bool ACancel) {
  return new TvelShellButton(this, ACaption, AModalResult, ADefault, ACancel);
}

TvelShellButton* TvelShellButtonList::AddTyped(const QString& ACaption, int AModalResult, UINT AStringID,
                                               const char* AFallback, bool ADefault, bool ACancel) {
  // Caption order: the given text, then the string table entry AStringID, then the Latin-1
  // fallback. For example, AddOk with an empty caption shows string 800, or "OK" when that is
  // empty.
  QString caption = ACaption;
  if (caption.isEmpty()) caption = Strings().GetString(AStringID);
  if (caption.isEmpty()) caption = QString::fromLatin1(AFallback);
  return Add(caption, AModalResult, ADefault, ACancel);
}

// Each typed adder fixes the modal result: Ok 1, Cancel 2, Abort 3, Retry 4, Ignore 5, Yes 6, No 7
// and Help 9.
TvelShellButton* TvelShellButtonList::AddOk(const QString& C, bool D, bool X) { return AddTyped(C, 1, 800, "OK", D, X); }
TvelShellButton* TvelShellButtonList::AddCancel(const QString& C, bool D, bool X) {
  return AddTyped(C, 2, 801, "Cancel", D, X);
}
TvelShellButton* TvelShellButtonList::AddAbort(const QString& C, bool D, bool X) {
  return AddTyped(C, 3, 802, "&Abort", D, X);
}
TvelShellButton* TvelShellButtonList::AddRetry(const QString& C, bool D, bool X) {
  return AddTyped(C, 4, 803, "&Retry", D, X);
}
TvelShellButton* TvelShellButtonList::AddIgnore(const QString& C, bool D, bool X) {
  return AddTyped(C, 5, 804, "&Ignore", D, X);
}
TvelShellButton* TvelShellButtonList::AddYes(const QString& C, bool D, bool X) {
  return AddTyped(C, 6, 805, "&Yes", D, X);
}
TvelShellButton* TvelShellButtonList::AddNo(const QString& C, bool D, bool X) { return AddTyped(C, 7, 806, "&No", D, X); }
TvelShellButton* TvelShellButtonList::AddHelp(const QString& C, bool D, bool X) {
  return AddTyped(C, 9, 808, "&Help", D, X);
}

// Skip shares modal result 5 with Ignore. Above OSMajorVersion 5 its caption comes from shell32
// string 13602, otherwise from entry 7 of dialog table 1010.
TvelShellButton* TvelShellButtonList::AddSkip(const QString& ACaption, bool ADefault, bool ACancel) {
  QString caption = ACaption;
  if (caption.isEmpty())
    caption = OSMajorVersion > 5 ? GetShell32String(13602) : TvelShell32DialogStrings(1010).GetString(7);
  if (caption.isEmpty()) caption = QStringLiteral("&Skip");
  return Add(caption, 5, ADefault, ACancel);
}

// ---------------------------------------------------------------------------
// The dialog form

TvelShellCustomDialogForm::TvelShellCustomDialogForm(HWND AWnd, HWND AMonitorWnd) : TvelShellUIForm(AWnd, AMonitorWnd) {
  Setup();
}

TvelShellCustomDialogForm::TvelShellCustomDialogForm(IUnknown* ASite, HWND AWnd)
    // No interface of this platform gives a site's window, so the owner is AWnd.
    : TvelShellUIForm(AWnd, AWnd), FSite(ASite) {
  Setup();
}

void TvelShellCustomDialogForm::Setup() {
  // The dialog border: fixed size, no maximise box.
  SetSizeable(false);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The checkbox stays hidden until a caller gives it a text and shows it.
  setAutoFillBackground(false);
  FCheckBox = new QCheckBox(this);
  FCheckBox->setBackgroundRole(QPalette::Button);
  FCheckBox->hide();
}

TvelShellCustomDialogForm::~TvelShellCustomDialogForm() {
  if (FIcon) DestroyIcon(FIcon);
}

TvelUser32Strings& TvelShellCustomDialogForm::Strings() {
  if (!FStrings) FStrings = std::make_unique<TvelUser32Strings>();
  return *FStrings;
}

void TvelShellCustomDialogForm::AfterConstruction() {
  TvelShellUIForm::AfterConstruction();
  // The string source is dropped after construction. Strings() makes a new one if it is needed
  // later.
  FStrings.reset();
}

void TvelShellCustomDialogForm::OpenThemes() {
  if (UxUseThemes()) {
    // The DPI-aware theme is tried first, and FThemeForDpi records whether it opened. Otherwise
    // the plain theme is used, and with themes off FTheme is null.
    FTheme = UxOpenThemeDataForDpi(this, u"TASKDIALOG", UiGetDpiForWindow(this), false);
    FThemeForDpi = FTheme != nullptr;
    if (!FTheme) FTheme = UxOpenThemeData(this, u"TASKDIALOG");
  } else {
    FTheme = nullptr;
  }
}

void TvelShellCustomDialogForm::CloseThemes() { TvelShellUIForm::CloseThemes(); }

int TvelShellCustomDialogForm::ShowModalChecked(bool* AChecked) {
  // The checkbox is read from and written back to *AChecked only when a pointer is given.
  if (AChecked) FCheckBox->setChecked(*AChecked);
  const int result = ShowModal();
  if (AChecked) *AChecked = FCheckBox->isChecked();
  return result;
}

int32_t TvelShellCustomDialogForm::GetMinContentWidth() {
  // A sizeable form without a log follows its layout width. Otherwise the minimum is 75 average
  // characters.
  if (IsSizeable() && !FLogMemo) return GetLayoutClientWidth();
  return GetUI()->CharsToWidth(75);
}

int32_t TvelShellCustomDialogForm::GetContentWidth() {
  return IsSizeable() ? GetLayoutClientWidth() : GetUI()->CharsToWidth(75);
}

HICON TvelShellCustomDialogForm::GetIcon(int32_t, int32_t) { return nullptr; }

// The default arrangement adds no content: the rectangle ends where it starts.
void TvelShellCustomDialogForm::ArrangeContent(TRect& ARect) { ARect.Bottom = ARect.Top; }

TvelShellDialogButton* TvelShellCustomDialogForm::AddButton(const QString& ACaption, int AModalResult, bool ADefault,
                                                            bool ACancel) {
  auto* button = new TvelShellDialogButton(this);
  FButtons.push_back(button);
  // With key preview on, every new button gets the filter too, because SetKeyPreview reached only
  // the children that existed when it ran.
  if (FKeyPreview) button->installEventFilter(this);
  button->setText(ACaption);
  button->ModalResult = AModalResult;
  button->Default = ADefault;
  button->Cancel = ACancel;
  button->setDefault(ADefault);
  // autoDefault is turned off so focus does not move the default role. Enter is handled in
  // keyPressEvent instead.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, this, [this, button] { ButtonClicked(button); });
  // The default button becomes FActiveControl, and showEvent focuses it.
  if (ADefault) FActiveControl = button;
  RefreshUI();
  return button;
}

TvelShellDialogButton* TvelShellCustomDialogForm::AddOkButton(const QString& ACaption, bool ADefault, bool ACancel) {
  return AddButton(ACaption.isEmpty() ? Strings().GetString(800) : ACaption, 1, ADefault, ACancel);
}

TvelShellDialogButton* TvelShellCustomDialogForm::AddCancelButton(const QString& ACaption, bool ADefault,
                                                                  bool ACancel) {
  return AddButton(ACaption.isEmpty() ? Strings().GetString(801) : ACaption, 2, ADefault, ACancel);
}

void TvelShellCustomDialogForm::ButtonClicked(TvelShellDialogButton* AButton) {
  ShellGuardedCall(this, [this, AButton] {
    // A nonzero modal result closes the dialog with that result. A result of 0 with the velHelp
    // property set opens help instead.
    if (AButton->ModalResult != 0)
      SetModalResult(AButton->ModalResult);
    else if (AButton->property("velHelp").toBool())
      HelpButtonClick();
  });
}

void TvelShellCustomDialogForm::SetContentText(const QString& AText) {
  // Existing blocks keep their rectangles and only lose their text. Blocks left over from a longer
  // earlier text stay in the vector with empty text, and paintEvent skips them.
  for (auto& block : FContentBlocks) block.first.clear();
  // The lines as a string list reads them: a final line break ends the
  // last line and starts no new one.
  QString text = AText + QStringLiteral("\r\n");
  // CRLF becomes LF first, so that the later replacement of lone CRs does not turn one CRLF into
  // two breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  QStringList lines = text.split(u'\n');
  // The appended break always leaves an empty last piece, which is dropped, so "a\r\nb" gives
  // ["a", "b"].
  lines.removeLast();
  size_t index = 0;
  QStringList block;
  auto endBlock = [&] {
    if (block.isEmpty()) return;
    const QString joined = block.join(QStringLiteral("\r\n"));
    if (index < FContentBlocks.size())
      FContentBlocks[index].first = joined;
    else
      FContentBlocks.emplace_back(joined, TRect{});
    ++index;
    block.clear();
  };
  // A line starting with character 1 or 2 closes the current block and is itself dropped. For
  // example, the lines "a", "b", "\x01", "c" give the blocks "a\r\nb" and "c". Empty blocks are
  // never stored.
  for (const QString& line : lines) {
    if (!line.isEmpty() && (line[0] == QChar(1) || line[0] == QChar(2)))
      endBlock();
    else
      block << line;
  }
  endBlock();
}

void TvelShellCustomDialogForm::AddSeparator(TRect& ARect) {
  const int32_t step = FSeparatorHeight + GetUI()->UnrelatedGapY();
  // A separator directly after the previous one is skipped. With step 10 and a last separator at
  // 50, a request at Bottom 60 does nothing.
  if (!FSeparators.empty() && FSeparators.back() + step == ARect.Bottom) return;
  FSeparators.push_back(ARect.Bottom);
  ARect.Bottom += step;
}

namespace {

// The system's icons (LoadIconW) are the style's message-box icons here.
HICON LoadSystemIcon(int AKind, int32_t AWidth, int32_t AHeight) {
  static constexpr QStyle::StandardPixmap pixmaps[4] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion,
                                                        QStyle::SP_MessageBoxWarning,
                                                        QStyle::SP_MessageBoxInformation};
  // Without a QApplication there is no style, so no icon is made.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  // AKind runs from 1 to 4, which LoadStockIcon has checked, and indexes the four pixmaps.
  const QIcon icon = QApplication::style()->standardIcon(pixmaps[AKind - 1]);
  if (AWidth <= 0) AWidth = GetSystemMetrics(SM_CXICON);
  if (AHeight <= 0) AHeight = GetSystemMetrics(SM_CYICON);
  const QImage image = icon.pixmap(QSize(AWidth, AHeight), 1.0).toImage();
  if (image.isNull()) return nullptr;
  // The colour bitmap comes from the image and the mask is a blank 1-bit DIB. Both temporary
  // bitmaps are deleted once the icon exists.
  ICONINFO info{true, 0, 0, nullptr, CreateBitmapFromImage(image)};
  if (!info.hbmColor) return nullptr;
  info.hbmMask = CreateDibSection(image.width(), image.height(), 1, nullptr, nullptr);
  HICON result = CreateIconIndirect(&info);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return result;
}

QImage IconImage(HICON AIcon) {
  // Only 32-bit colour bitmaps can be drawn. Rows are copied one by one because the bitmap's
  // stride may exceed Width * 4 bytes.
  if (!AIcon || !AIcon->Info.hbmColor || AIcon->Info.hbmColor->BitCount != 32) return QImage();
  const TGdiBitmap& bitmap = *AIcon->Info.hbmColor;
  QImage image(bitmap.Width, bitmap.Height, QImage::Format_ARGB32);
  for (int y = 0; y < bitmap.Height; ++y)
    std::copy_n(bitmap.Bits.data() + size_t(y) * bitmap.Stride, size_t(bitmap.Width) * 4, image.scanLine(y));
  return image;
}

}  // namespace

HICON TvelShellCustomDialogForm::LoadStockIcon(int AKind, int32_t AWidth, int32_t AHeight) {
  static constexpr UINT stockIDs[4] = {80, 23, 78, 79};
  // Kinds outside 1 to 4 give no icon. Inside that range, AKind indexes stockIDs and the style
  // pixmaps in the same order.
  if (AKind < 1 || AKind > 4) return nullptr;
  HICON icon = nullptr;
  if (OSMajorVersion > 5) {
    SHSTOCKICONINFO info{};
    info.cbSize = 544;
    // A nonnegative result means success, and the icon is then loaded from "path,index". An
    // exception falls back to the style icon.
    if (ShellGetStockIconInfo(stockIDs[AKind - 1], 0, &info) >= 0) {
      try {
        const QString location = QString::fromUtf16(info.szPath) + u',' + QString::number(info.iIcon);
        icon = IconFromLocation(location, AWidth, AHeight, 32);
      } catch (const std::exception&) {
        icon = nullptr;
      }
    }
  }
  if (!icon) icon = LoadSystemIcon(AKind, AWidth, AHeight);
  return icon;
}

// The text has a fixed layout: title, content with 40-dash lines between blocks, the checkbox
// text, then the button captions in brackets with their '&' markers removed. Every line ends with
// CRLF.
QString TvelShellCustomDialogForm::GetCopyText() const {
  QStringList lines;
  lines << QStringLiteral("[Window Title]");
  if (!windowTitle().isEmpty()) lines << windowTitle();
  lines << QString() << QStringLiteral("[Content]");
  if (!FMainInstruction.isEmpty()) lines << FMainInstruction;
  for (size_t i = 0; i < FContentBlocks.size(); ++i) {
    if (!FContentBlocks[i].first.isEmpty()) lines << FContentBlocks[i].first;
    if (i + 1 < FContentBlocks.size()) lines << QString(40, u'-');
  }
  lines << QString();
  if (!FCheckBox->text().isEmpty()) lines << FCheckBox->text() << QString();
  if (!FButtons.empty()) {
    QStringList captions;
    for (const TvelShellDialogButton* button : FButtons)
      captions << u'[' + QString(button->text()).remove(u'&') + u']';
    lines << captions.join(u' ');
  }
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

void TvelShellCustomDialogForm::CopyKeyDown(int& AKey, Qt::KeyboardModifiers AShift) {
  // Only Ctrl+C with no Shift, Alt or Meta copies, and it beeps as a sign.
  if ((AShift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) !=
          Qt::ControlModifier ||
      AKey != Qt::Key_C)
    return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(GetCopyText());
  QApplication::beep();
}

void TvelShellCustomDialogForm::AddOperationLog(const QStringList* ALog) {
  // A null or empty log adds nothing. Once FLogMemo exists, GetMinContentWidth no longer uses the
  // layout width of a sizeable form.
  if (!ALog || ALog->isEmpty()) return;
  FLogLabel = new TLabel(this);
  FLogLabel->SetCaption(ShellLangText(11));
  FLogMemo = new QPlainTextEdit(this);
  FLogMemo->setReadOnly(true);
  FLogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FLogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FLogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FLogMemo->setPlainText(ALog->join(u'\n'));
}

void TvelShellCustomDialogForm::HelpButtonClick() {
  // The help request goes to the window the dialog belongs to.
  if (HWND owner = OwnerWnd()) {
    QHelpEvent event(QEvent::WhatsThis, QPoint(), QCursor::pos());
    QCoreApplication::sendEvent(owner, &event);
  }
}

void TvelShellCustomDialogForm::SetKeyPreview(bool AValue) {
  FKeyPreview = AValue;
  // The filter is added to or removed from only the children that exist now. AddButton covers
  // buttons added later.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (AValue)
      child->installEventFilter(this);
    else
      child->removeEventFilter(this);
  }
}

bool TvelShellCustomDialogForm::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (FKeyPreview && AEvent->type() == QEvent::KeyPress && OnKeyDown) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    int code = key->key();
    ShellGuardedCall(this, [&] { OnKeyDown(code, key->modifiers()); });
    // A handler that sets the key code to 0 swallows the key press.
    if (code == 0) return true;
  }
  return TvelShellUIForm::eventFilter(AObject, AEvent);
}

void TvelShellCustomDialogForm::keyPressEvent(QKeyEvent* AEvent) {
  if (FKeyPreview && OnKeyDown) {
    int code = AEvent->key();
    ShellGuardedCall(this, [&] { OnKeyDown(code, AEvent->modifiers()); });
    // Preview runs before the dialog keys, so a handler that zeroes the code also stops Enter and
    // Escape.
    if (code == 0) return;
  }
  // The dialog keys: Enter presses the focused or the default button,
  // Escape the Cancel button.
  if (AEvent->modifiers() == Qt::NoModifier || AEvent->modifiers() == Qt::KeypadModifier) {
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
      // Enter clicks the focused button. If none has focus, it clicks the first visible, enabled
      // default button.
      auto* focused = dynamic_cast<TvelShellDialogButton*>(focusWidget());
      for (TvelShellDialogButton* button : FButtons)
        if (!focused && button->Default && button->isVisible() && button->isEnabled()) focused = button;
      if (focused) {
        focused->click();
        return;
      }
    } else if (AEvent->key() == Qt::Key_Escape) {
      // Escape clicks the first visible, enabled Cancel button. Without one, DialogKeyEscape
      // decides.
      for (TvelShellDialogButton* button : FButtons)
        if (button->Cancel && button->isVisible() && button->isEnabled()) {
          button->click();
          return;
        }
      if (DialogKeyEscape()) return;
    }
  }
  TvelShellUIForm::keyPressEvent(AEvent);
}

void TvelShellCustomDialogForm::showEvent(QShowEvent* AEvent) {
  TvelShellUIForm::showEvent(AEvent);
  // Focus is set after the base show so that the widget is visible and can take it.
  if (FActiveControl) FActiveControl->setFocus();
  activateWindow();
}

void TvelShellCustomDialogForm::changeEvent(QEvent* AEvent) {
  TvelShellUIForm::changeEvent(AEvent);
  // New system colours or fonts: themes and layout again, back into the
  // work area.
  if (AEvent->type() == QEvent::PaletteChange || AEvent->type() == QEvent::ApplicationFontChange) {
    // Changes arriving before the UI is ready are ignored, since there is nothing to lay out yet.
    if (!IsUIReady()) return;
    ShellGuardedCall(this, [this] {
      CloseThemes();
      OpenThemes();
      RefreshUI();
      FitWindowToItsMonitor(this);
    });
    update();
  }
}

void TvelShellCustomDialogForm::paintEvent(QPaintEvent*) {
  ShellGuardedCall(this, [this] {
    QPainter painter(this);
    const QPalette& colors = palette();
    const QColor line = colors.color(QPalette::Mid);
    // Three bands: the content background down to FContentBottom, a separator line of
    // FSeparatorHeight in the Mid colour, and the button area below it in the Button colour.
    painter.fillRect(QRect(0, 0, width(), FContentBottom), colors.color(QPalette::Base));
    painter.fillRect(QRect(0, FContentBottom, width(), FSeparatorHeight), line);
    painter.fillRect(QRect(0, FContentBottom + FSeparatorHeight, width(), height() - FContentBottom - FSeparatorHeight),
                     colors.color(QPalette::Button));
    const QImage icon = IconImage(FIcon);
    if (!icon.isNull()) painter.drawImage(QRect(FIconLeft, FIconTop, FIconWidth, FIconHeight), icon);
    painter.setPen(colors.color(QPalette::Text));
    if (!FMainInstruction.isEmpty()) {
      TRect rect = FMainInstructionRect;
      // A copy of the rectangle is passed because ShellDrawText takes it by reference and may
      // change it.
      ShellDrawText(&painter, FMainInstructionFont, FMainInstruction, rect, DT_WORDBREAK | DT_NOPREFIX);
    }
    for (const auto& [text, block] : FContentBlocks) {
      if (text.isEmpty()) continue;
      TRect rect = block;
      ShellDrawText(&painter, FContentFont, text, rect, DT_WORDBREAK | DT_NOPREFIX);
    }
    for (int32_t y : FSeparators) painter.fillRect(QRect(FSeparatorLeft, y, FSeparatorWidth, FSeparatorHeight), line);
  });
}
