/*
 * Implements the drawn controls: a bordered frame base, a colour swatch that turns grey when
 * disabled, the palette strip and the palette-number label. The strip holds its own copy of a
 * palette and draws grid and cells once into a cached image; that image is rebuilt only after
 * Invalidate, a resize or an enabled change has cleared the valid flag, or when its size no longer
 * matches the client area. As a destination client the strip empties its palette when a conversion
 * starts with a palette type chosen, and copies each result palette while it follows results. A
 * dropped file is loaded into the palette library and then selected in the linked combo box.
 */
#include "app/controls/CvPaletteControls.h"

#include "app/controls/CvDropTarget.h"
#include "app/controls/CvPaletteComboBoxes.h"
#include "app/controls/CvPaletteLibrary.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellForm.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

// Used both for a disabled swatch and for the strip's grid lines, so both follow the system
// palette.
QColor CvGrayTextColor() { return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText); }

// ---------------------------------------------------------------------------
// TCvBorderControl

TCvBorderControl::TCvBorderControl(QWidget* AParent) : QFrame(AParent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // Every pixel of the client area is painted; nothing shows through.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// ---------------------------------------------------------------------------
// TCvColorBox

TCvColorBox::TCvColorBox(QWidget* AParent) : TCvBorderControl(AParent) {}

void TCvColorBox::SetColor(const QColor& AColor) {
  // An equal colour returns early, so repeated sets cause no repaint.
  if (AColor == FColor) return;
  FColor = AColor;
  update();
}

TCvStdRGBColor TCvColorBox::GetStdRGB() const {
  return TCvStdRGBColor{uint8_t(FColor.red()), uint8_t(FColor.green()), uint8_t(FColor.blue())};
}

void TCvColorBox::SetStdRGB(const TCvStdRGBColor& AColor) { SetColor(QColor(AColor.R, AColor.G, AColor.B)); }

void TCvColorBox::paintEvent(QPaintEvent* AEvent) {
  QFrame::paintEvent(AEvent);
  QPainter painter(this);
  // A disabled box shows the grey of disabled text instead of its colour; changeEvent repaints on
  // the switch.
  painter.fillRect(contentsRect(), isEnabled() ? FColor : CvGrayTextColor());
}

void TCvColorBox::changeEvent(QEvent* AEvent) {
  TCvBorderControl::changeEvent(AEvent);
  if (AEvent->type() == QEvent::EnabledChange) update();
}

// ---------------------------------------------------------------------------
// TCvDestPalette

TCvDestPalette::TCvDestPalette(QWidget* AParent) : TCvBorderControl(AParent) {
  // Any change of the held palette drops the cached picture, so the next paint redraws the cells.
  FPalette.SetOnChange([this](TCvPalette256*) { Invalidate(); });
  setAcceptDrops(true);
  AdjustSize();
}

void TCvDestPalette::AdjustSize() {
  const int frame = 2 * frameWidth();
  // Cells share 1-pixel lines, so one closing line is added, plus the frame on both sides: 16
  // columns of 5 pixels with a frame width of 1 give 5*16+1+2 = 83 pixels.
  resize(FCellSize * FColumns + 1 + frame, FCellSize * FRows + 1 + frame);
  Invalidate();
}

void TCvDestPalette::Invalidate() {
  // The flag makes the next paintEvent rebuild the picture; update only schedules that paint.
  FPictureValid = false;
  update();
}

void TCvDestPalette::SetCellSize(int32_t ASize) {
  // Cells are at least 5 pixels; the column and row setters clamp to at least 1, so the grid never
  // has zero cells.
  ASize = std::max(ASize, 5);
  if (ASize == FCellSize) return;
  FCellSize = ASize;
  AdjustSize();
}

void TCvDestPalette::SetColumns(int32_t AColumns) {
  AColumns = std::max(AColumns, 1);
  if (AColumns == FColumns) return;
  FColumns = AColumns;
  AdjustSize();
}

void TCvDestPalette::SetRows(int32_t ARows) {
  ARows = std::max(ARows, 1);
  if (ARows == FRows) return;
  FRows = ARows;
  AdjustSize();
}

void TCvDestPalette::SetPalette(const TCvPalette256* APalette) {
  FPalette.Assign(APalette);
  Invalidate();
}

void TCvDestPalette::SetPaletteCombo(TCvBasePaletteComboBox* ACombo) { FPaletteCombo = ACombo; }

void TCvDestPalette::ResizedChanged(int32_t, const TBitmap32*, bool) {}

// GetPalette is null while a palette type is chosen, so a busy start clears the strip; a chosen
// library palette stays shown.
void TCvDestPalette::ResultChanged(uint64_t, int32_t, const TBitmap32*, const TCvBitmapList*, bool ABusy) {
  // A palette type chosen: the palette comes only with the result.
  if (ABusy && FPaletteCombo && !FPaletteCombo->GetPalette()) FPalette.Clear();
}

void TCvDestPalette::ResultPaletteChanged(const TCvPalette256* APalette, int32_t, int32_t) {
  // With FollowResult off, the strip keeps what SetPalette or a drop put in it.
  if (FFollowResult) SetPalette(APalette);
}

void TCvDestPalette::BuildPicture() {
  const QRect client = contentsRect();
  // Clamped to 1 so that a collapsed widget still gets a valid image.
  const int W = std::max(client.width(), 1);
  const int H = std::max(client.height(), 1);
  FPicture = QImage(W, H, QImage::Format_RGB32);
  FPicture.fill(Qt::white);
  QPainter painter(&FPicture);
  painter.setPen(CvGrayTextColor());
  painter.drawPolyline(QPolygon({QPoint(0, 0), QPoint(W - 1, 0), QPoint(W - 1, H - 1), QPoint(0, H - 1), QPoint(0, 0)}));
  // Lines fall at every multiple of the cell size: with 16 columns of 5 pixels the last one is at
  // x=80, the right edge of an 81-pixel client.
  for (int k = 1; k <= FColumns; ++k) painter.drawLine(k * FCellSize, 0, k * FCellSize, H - 1);
  for (int k = 1; k <= FRows; ++k) painter.drawLine(0, k * FCellSize, W - 1, k * FCellSize);
  if (isEnabled()) {
    // Cells run row by row: with 16 columns, index 17 is row 1, column 1, at (5,5) for 5-pixel
    // cells. Cells past the palette's count or marked Skip get a cross; a disabled strip shows
    // only the empty grid.
    for (int32_t i = 0; i < FRows * FColumns; ++i) {
      const int x = (i % FColumns) * FCellSize;
      const int y = (i / FColumns) * FCellSize;
      if (i >= FPalette.Count() || FPalette.PColors(i)->Skip) {
        painter.drawLine(x, y, x + FCellSize, y + FCellSize);
        painter.drawLine(x + FCellSize, y, x, y + FCellSize);
      } else {
        const TCvStdRGBColor color = FPalette.PColors(i)->GetStdRGB();
        // The fill starts one pixel in and is one pixel narrower, so the grid lines stay visible.
        painter.fillRect(x + 1, y + 1, FCellSize - 1, FCellSize - 1, QColor(color.R, color.G, color.B));
      }
    }
  }
  FPictureValid = true;
}

void TCvDestPalette::paintEvent(QPaintEvent* AEvent) {
  QFrame::paintEvent(AEvent);
  if (!FPictureValid || FPicture.size() != contentsRect().size()) BuildPicture();
  QPainter painter(this);
  painter.drawImage(contentsRect().topLeft(), FPicture);
}

void TCvDestPalette::resizeEvent(QResizeEvent* AEvent) {
  TCvBorderControl::resizeEvent(AEvent);
  FPictureValid = false;
}

void TCvDestPalette::changeEvent(QEvent* AEvent) {
  TCvBorderControl::changeEvent(AEvent);
  if (AEvent->type() == QEvent::EnabledChange) Invalidate();
}

bool TCvDestPalette::CanDrop(const QMimeData* AData, Qt::DropActions AActions) const {
  // RefuseDrops rejects any drop whatever it holds; otherwise the data must offer files.
  return !FRefuseDrops && CvCanDropFiles(AData, AActions);
}

void TCvDestPalette::dragEnterEvent(QDragEnterEvent* AEvent) {
  // Enter and move answer with the same test, so the answer stays the same throughout a drag.
  CvAnswerDrag(AEvent, nullptr, [this](const QMimeData* AData, Qt::DropActions AActions) { return CanDrop(AData, AActions); });
}

void TCvDestPalette::dragMoveEvent(QDragMoveEvent* AEvent) {
  CvAnswerDrag(AEvent, nullptr, [this](const QMimeData* AData, Qt::DropActions AActions) { return CanDrop(AData, AActions); });
}

void TCvDestPalette::dropEvent(QDropEvent* AEvent) {
  CvAnswerDrop(AEvent, this, [this](const QMimeData* AData, Qt::DropActions AActions) {
    if (!CanDrop(AData, AActions)) return false;
    LoadDroppedPalette(AData);
    return true;
  });
}

void TCvDestPalette::LoadDroppedPalette(const QMimeData* AData) {
  const QString file = CvFirstDroppedFile(AData);
  // Data without a file loads nothing.
  if (file.isEmpty()) return;
  TCvPaletteList* library = PaletteLibrary();
  // Outside start-up and shut-down there is no library; a drop then is an internal error.
  if (!library) RaiseInternalError();
  // A failed load raises and leaves library and combo unchanged; a success files the palette with
  // AddOrReplace, which tells the library's clients, before SetPalette selects it.
  const std::shared_ptr<TCvPalette256> palette = library->LoadFromFile(std::filesystem::path(file.toStdU16String()));
  if (FPaletteCombo) FPaletteCombo->SetPalette(palette.get());
}

// ---------------------------------------------------------------------------
// TCvPaletteIndexLabel

void TCvPaletteIndexLabel::ResultPaletteChanged(const TCvPalette256*, int32_t AIndex, int32_t AIndex2) {
  QString text = QString::number(AIndex);
  // A negative second number means there is none: "3" rather than "3, 5".
  if (AIndex2 >= 0) text += QStringLiteral(", ") + QString::number(AIndex2);
  SetCaption(text);
}
