/*
 * Provides the comment editor for the Agat writers: a grid of fixed-size character cells with a
 * caret, a dialog that hosts it, and the engine UI call that opens the dialog. EditComment creates
 * the form, and Execute loads the text into the memo. Keys and clicks then edit FText and move
 * FCursor, and on Ok the text is cut to the grid. The memo draws its text into FBuffer only when a
 * change to the text, size or font has marked the buffer invalid. The caret is painted over that
 * image on every paint, so moving it never redraws the text.
 */
#include "platforms/eastern/CvSavePlatformAgatUI.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/CvRound.h"
#include "shell/velShellForm.h"

namespace CvSavePlatformAgat {

namespace {

// What the cell size is measured on: digits and wide capitals.
const QString AgatCellSample = QStringLiteral("0123456789ABCDEW");
// The caret sits this many pixels below the top of its cell; CaretRect caps it at the cell height
// minus one so it stays inside the cell.
constexpr int32_t AgatCaretOffset = 14;
// Setters and FitToCells keep both cell sizes at least this large, so the divisions in
// mousePressEvent never divide by zero.
constexpr int32_t AgatMinCellSize = 5;

}  // namespace

// ---------------------------------------------------------------------------
// TCvAgatMemo

TCvAgatMemo::TCvAgatMemo(QWidget* AParent) : TCvBorderControl(AParent), FText(QStringLiteral("Test only text")) {
  setFocusPolicy(Qt::StrongFocus);
  // With input methods off, typed characters reach keyPressEvent as key text.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  resize(100, 100);
  FontChanged();
}

void TCvAgatMemo::SetText(const QString& AText) {
  if (AText == FText) return;
  FText = AText;
  Invalidate();
}

void TCvAgatMemo::SetCellWidth(int32_t AValue) {
  // The value is clamped before the comparison, so any too-small value leaves a cell already at
  // the minimum unchanged and causes no refit.
  AValue = std::max(AValue, AgatMinCellSize);
  if (AValue == FCellWidth) return;
  FCellWidth = AValue;
  FitToCells();
}

void TCvAgatMemo::SetCellHeight(int32_t AValue) {
  AValue = std::max(AValue, AgatMinCellSize);
  if (AValue == FCellHeight) return;
  FCellHeight = AValue;
  FitToCells();
}

void TCvAgatMemo::FitToCells() {
  const int frame = 2 * frameWidth();
  // The widget is the cell grid plus the frame on both sides.
  resize(AgatMemoColumns * std::max(FCellWidth, AgatMinCellSize) + frame,
         AgatMemoRows * std::max(FCellHeight, AgatMinCellSize) + frame);
  Invalidate();
}

void TCvAgatMemo::SetCursorPos(int32_t AValue) {
  // Moves past either end stop at the first or last cell; for example, Down in the last row jumps
  // to the last cell.
  AValue = std::clamp(AValue, 0, AgatMemoCells - 1);
  if (AValue == FCursor) return;
  FCursor = AValue;
  // The cursor is only visible through the caret, so a repaint is needed only while the caret is
  // shown.
  if (FCaretShown) update();
}

QRect TCvAgatMemo::CaretRect() const {
  if (!FCaretShown) return {};
  // With 10-pixel cells the caret lies 9 pixels down; with 20-pixel cells it lies 14 pixels down.
  const int32_t dy = std::min(AgatCaretOffset, FCellHeight - 1);
  return QRect((FCursor % AgatMemoColumns) * FCellWidth, (FCursor / AgatMemoColumns) * FCellHeight + dy, FCellWidth,
               1);
}

void TCvAgatMemo::Invalidate() {
  FBufferValid = false;
  update();
}

void TCvAgatMemo::FontChanged() {
  const QFontMetrics metrics(font());
  // The cell width is the average advance of the 16 sample characters; a total advance of 130
  // gives 8.125, which rounds to 8.
  SetCellWidth(CvRound(metrics.horizontalAdvance(AgatCellSample) / 16.0));
  SetCellHeight(metrics.height());
  // The glyphs change even when the cell sizes do not, so the buffer is always redrawn.
  Invalidate();
}

void TCvAgatMemo::changeEvent(QEvent* AEvent) {
  TCvBorderControl::changeEvent(AEvent);
  if (AEvent->type() == QEvent::FontChange) FontChanged();
}

void TCvAgatMemo::resizeEvent(QResizeEvent* AEvent) {
  TCvBorderControl::resizeEvent(AEvent);
  Invalidate();
}

void TCvAgatMemo::RenderBuffer() {
  const QRect client = contentsRect();
  const qreal ratio = devicePixelRatioF();
  // The buffer is sized in device pixels and is at least 1 x 1, so an empty client area still
  // yields a usable image.
  FBuffer = QImage(std::max(1, CvRound(client.width() * ratio)), std::max(1, CvRound(client.height() * ratio)),
                   QImage::Format_RGB32);
  FBuffer.setDevicePixelRatio(ratio);
  FBuffer.fill(palette().color(QPalette::Base));
  QPainter painter(&FBuffer);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  // Character i goes into column i % columns and row i / columns; text past the last cell is not
  // drawn.
  const int32_t count = std::min<int32_t>(int32_t(FText.size()), AgatMemoCells);
  for (int32_t i = 0; i < count; ++i) {
    const QRect cell((i % AgatMemoColumns) * FCellWidth, (i / AgatMemoColumns) * FCellHeight, FCellWidth,
                     FCellHeight);
    painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, QString(FText.at(i)));
  }
  FBufferValid = true;
}

void TCvAgatMemo::paintEvent(QPaintEvent*) {
  if (!FBufferValid) RenderBuffer();
  QPainter painter(this);
  const QRect client = contentsRect();
  painter.drawImage(client.topLeft(), FBuffer);
  if (FCaretShown) painter.fillRect(CaretRect().translated(client.topLeft()), palette().color(QPalette::Text));
  drawFrame(&painter);
}

bool TCvAgatMemo::HandleKey(int AKey) {
  switch (AKey) {
    case Qt::Key_Backspace:
      if (FCursor > 0) {
        // The cursor may sit past the end of the text, so a character is removed only if one
        // stands before the cursor; the cursor moves left either way.
        if (FText.size() >= FCursor) {
          FText.remove(FCursor - 1, 1);
          Invalidate();
        }
        SetCursorPos(FCursor - 1);
      }
      return true;
    case Qt::Key_Delete:
      if (FText.size() >= FCursor + 1) {
        FText.remove(FCursor, 1);
        Invalidate();
      }
      return true;
    case Qt::Key_PageUp: SetCursorPos(0); return true;
    case Qt::Key_PageDown: SetCursorPos(AgatMemoCells - 1); return true;
    // Home goes to the first cell of the cursor's row, and End to the last cell of the same row.
    case Qt::Key_Home: SetCursorPos((FCursor / AgatMemoColumns) * AgatMemoColumns); return true;
    case Qt::Key_End: SetCursorPos((FCursor / AgatMemoColumns) * AgatMemoColumns + AgatMemoColumns - 1); return true;
    case Qt::Key_Left: SetCursorPos(FCursor - 1); return true;
    case Qt::Key_Right: SetCursorPos(FCursor + 1); return true;
    case Qt::Key_Up: SetCursorPos(FCursor - AgatMemoColumns); return true;
    case Qt::Key_Down: SetCursorPos(FCursor + AgatMemoColumns); return true;
    default: return false;
  }
}

void TCvAgatMemo::InsertText(const QString& AText) {
  for (const QChar c : AText) {
    // Typing past the end pads the text with spaces up to the cursor. For example, "AB" with the
    // cursor at 5 becomes "AB" plus three spaces before the character is inserted.
    if (FText.size() < FCursor) FText.append(QString(FCursor - FText.size(), QLatin1Char(' ')));
    // Characters are inserted, not overwritten, so the text after the cursor shifts right and can
    // run past the grid.
    FText.insert(FCursor, c);
    Invalidate();
    SetCursorPos(FCursor + 1);
  }
}

void TCvAgatMemo::keyPressEvent(QKeyEvent* AEvent) {
  if (HandleKey(AEvent->key())) {
    AEvent->accept();
    return;
  }
  // Control characters (Enter, Escape, Tab, Ctrl+letter) and Delete's own
  // text type nothing; Enter and Escape go on to the dialog.
  const QString text = AEvent->text();
  const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
    return c.unicode() >= 32 && c.unicode() != 0x7F;
  });
  if (printable) {
    InsertText(text);
    AEvent->accept();
    return;
  }
  TCvBorderControl::keyPressEvent(AEvent);
}

void TCvAgatMemo::mousePressEvent(QMouseEvent* AEvent) {
  TCvBorderControl::mousePressEvent(AEvent);
  const QPoint p = AEvent->position().toPoint() - contentsRect().topLeft();
  // The click is measured from the content area, and clicks outside the cell grid leave the cursor
  // where it is.
  if (p.x() >= 0 && p.x() < AgatMemoColumns * FCellWidth && p.y() >= 0 && p.y() < AgatMemoRows * FCellHeight)
    SetCursorPos((p.y() / FCellHeight) * AgatMemoColumns + p.x() / FCellWidth);
}

void TCvAgatMemo::focusInEvent(QFocusEvent* AEvent) {
  TCvBorderControl::focusInEvent(AEvent);
  FCaretShown = true;
  update();
}

void TCvAgatMemo::focusOutEvent(QFocusEvent* AEvent) {
  FCaretShown = false;
  update();
  TCvBorderControl::focusOutEvent(AEvent);
}

// ---------------------------------------------------------------------------
// TCvAgatEditCommentForm

TCvAgatEditCommentForm::TCvAgatEditCommentForm(HWND AWnd) : TvelShellCustomDialogForm(AWnd, AWnd) {
  setWindowTitle(QStringLiteral("Edit comment"));
  FMemo = new TCvAgatMemo(this);
  AddOkButton(QStringLiteral("&Ok"), true, false);
  AddCancelButton(QStringLiteral("&Cancel"), false, true);
  SetActiveControl(FMemo);
}

bool TCvAgatEditCommentForm::Execute(QString& AText) {
  FMemo->SetText(AText);
  // Any result other than 1 leaves AText untouched.
  if (ShowModalChecked(nullptr) != 1) return false;
  // Insertions can push characters past the last cell, so only the cells the grid holds are
  // returned.
  AText = FMemo->Text().left(AgatMemoCells);
  return true;
}

// Setting the font makes the memo measure its cells again and resize itself.
void TCvAgatEditCommentForm::UpdateMemoFont() { FMemo->setFont(GetUI()->CreateFixedFont()); }

int32_t TCvAgatEditCommentForm::GetContentWidth() {
  // The font is set first because the memo's width depends on it.
  UpdateMemoFont();
  return FMemo->width() + 2 * GetUI()->MarginX();
}

void TCvAgatEditCommentForm::UpdateSizes() {
  TvelShellCustomDialogForm::UpdateSizes();
  UpdateMemoFont();
}

void TCvAgatEditCommentForm::ArrangeContent(TRect& ARect) {
  TvelShellCustomDialogForm::ArrangeContent(ARect);
  // The memo is centred horizontally below the content already placed, and the rect's bottom is
  // then moved past it plus a gap.
  FMemo->move(ARect.Left + (ARect.Width() - FMemo->width()) / 2, ARect.Bottom);
  ARect.Bottom += FMemo->height() + GetUI()->UnrelatedGapY();
}

// ---------------------------------------------------------------------------
// TCvAgatEngineUI

bool TCvAgatEngineUI::EditComment(QString& AText) {
  auto form = ShellCreateForm<TCvAgatEditCommentForm>(this);
  return form->Execute(AText);
}

}  // namespace CvSavePlatformAgat
