#pragma once
// The Agat panels' comment editor. An Agat comment is 192 characters that
// the machine shows as 12 lines of 16, so the editor is a fixed 16 x 12
// character grid (TCvAgatMemo) in a dialog of its own; every Agat panel
// derives from TCvAgatEngineUI, whose "Edit..." opens that dialog.
#include <QImage>
#include <QString>

#include <cstdint>

#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvPaletteControls.h"
#include "shell/velShellDialogs.h"

namespace CvSavePlatformAgat {

constexpr int32_t AgatMemoColumns = 16;
constexpr int32_t AgatMemoRows = 12;
constexpr int32_t AgatMemoCells = AgatMemoColumns * AgatMemoRows;

// Character i of the text stands in cell i (row i div 16, column i mod 16).
// The text may be shorter than the grid (the cells behind it are empty) or
// longer (what lies beyond cell 191 is not shown). Arrows, Home, End, Page
// Up and Page Down move the cursor, Backspace and Delete remove, printable
// characters insert at the cursor; Enter, Escape and Tab are left to the dialog.
class TCvAgatMemo : public TCvBorderControl {
public:
  explicit TCvAgatMemo(QWidget* AParent = nullptr);

  const QString& Text() const { return FText; }
  void SetText(const QString& AText);
  int32_t CellWidth() const { return FCellWidth; }
  int32_t CellHeight() const { return FCellHeight; }
  // Below 5 becomes 5; the client area follows (16 or 12 cells).
  void SetCellWidth(int32_t AValue);
  void SetCellHeight(int32_t AValue);
  int32_t CursorPos() const { return FCursor; }
  // Clamped to 0..191.
  void SetCursorPos(int32_t AValue);
  // The caret shows while the memo has the focus: a cell wide, a pixel high,
  // 14 pixels below the top of its row but never below its cell (client
  // coordinates); empty while it is hidden.
  bool CaretShown() const { return FCaretShown; }
  QRect CaretRect() const;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void focusInEvent(QFocusEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;

private:
  void FontChanged();
  void Invalidate();
  void RenderBuffer();
  // The client size for the cells, the frame around it.
  void FitToCells();
  bool HandleKey(int AKey);
  void InsertText(const QString& AText);

  QImage FBuffer;
  bool FBufferValid = false;
  bool FCaretShown = false;
  int32_t FCellWidth = 0;
  int32_t FCellHeight = 0;
  int32_t FCursor = 0;
  QString FText;
};

// "Edit comment": the memo and "&Ok", "&Cancel".
class TCvAgatEditCommentForm : public TvelShellCustomDialogForm {
public:
  explicit TCvAgatEditCommentForm(HWND AWnd);
  // Shows AText; on "&Ok" AText becomes the memo's text cut to 192
  // characters and the result is true, else AText stays.
  bool Execute(QString& AText);
  TCvAgatMemo* Memo() const { return FMemo; }

  int32_t GetContentWidth() override;
  void UpdateSizes() override;
  void ArrangeContent(TRect& ARect) override;

private:
  // The cells follow the dialog's DPI through the fixed font.
  void UpdateMemoFont();

  TCvAgatMemo* FMemo;
};

// The base of every Agat panel: the comment is edited on the Agat's grid.
class TCvAgatEngineUI : public TCvDestEngineUIEx {
public:
  using TCvDestEngineUIEx::TCvDestEngineUIEx;
  bool EditComment(QString& AText) override;
};

}  // namespace CvSavePlatformAgat
