#pragma once
// Small drawn controls of the option panels and views: the bordered base of
// all of them, a colour swatch, the palette strip (a grid of colour cells
// that shows a palette, follows the palette of every finished conversion and
// takes a palette file dropped on it into the palette library) and the label
// of the palette numbers the last conversion chose.
#include "app/controls/CvPaletteComboBoxes.h"
#include "core/CvColor.h"
#include "core/CvPalette.h"

#include <QFrame>
#include <QImage>
#include <QPointer>

class QMimeData;

// The system's colour of disabled text.
QColor CvGrayTextColor();

// A control with a thin sunken border that paints its client area (the
// contents rectangle) itself; the background is never erased separately.
class TCvBorderControl : public QFrame {
public:
  explicit TCvBorderControl(QWidget* AParent = nullptr);
  // The client area, inside the border.
  int ClientWidth() const { return contentsRect().width(); }
  int ClientHeight() const { return contentsRect().height(); }
};

class TCvColorBox : public TCvBorderControl {
public:
  explicit TCvColorBox(QWidget* AParent = nullptr);
  QColor Color() const { return FColor; }
  void SetColor(const QColor& AColor);
  TCvStdRGBColor GetStdRGB() const;
  void SetStdRGB(const TCvStdRGBColor& AColor);

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;

private:
  QColor FColor = Qt::black;
};

class TCvDestPalette : public TCvBorderControl, public ICvWantDest, public ICvDestClient {
  CV_WANT_DEST_MEMBERS
  explicit TCvDestPalette(QWidget* AParent = nullptr);

  int32_t CellSize() const { return FCellSize; }
  void SetCellSize(int32_t ASize);
  int32_t Columns() const { return FColumns; }
  void SetColumns(int32_t AColumns);
  int32_t Rows() const { return FRows; }
  void SetRows(int32_t ARows);
  const TCvPalette256& Palette() const { return FPalette; }
  // A copy of APalette; null empties it.
  void SetPalette(const TCvPalette256* APalette);
  bool FollowResult() const { return FFollowResult; }
  void SetFollowResult(bool AValue) { FFollowResult = AValue; }
  bool RefuseDrops() const { return FRefuseDrops; }
  void SetRefuseDrops(bool AValue) { FRefuseDrops = AValue; }
  TCvBasePaletteComboBox* PaletteCombo() const { return FPaletteCombo; }
  void SetPaletteCombo(TCvBasePaletteComboBox* ACombo);

  // What the destination tells.
  void ResizedChanged(int32_t AZoom, const TBitmap32* AResized, bool ABusy) override;
  void ResultChanged(uint64_t APixelAspect, int32_t AZoom, const TBitmap32* AResult, const TCvBitmapList* AScreens,
                     bool ABusy) override;
  void ResultPaletteChanged(const TCvPalette256* APalette, int32_t AIndex, int32_t AIndex2) override;

  // Whether a drag of AData with the allowed actions may drop here.
  bool CanDrop(const QMimeData* AData, Qt::DropActions AActions) const;
  // Loads the first dropped file into the palette library and selects it in
  // the linked palette combo box.
  void LoadDroppedPalette(const QMimeData* AData);

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  void dragEnterEvent(QDragEnterEvent* AEvent) override;
  void dragMoveEvent(QDragMoveEvent* AEvent) override;
  void dropEvent(QDropEvent* AEvent) override;

private:
  void AdjustSize();
  void Invalidate();
  void BuildPicture();

  int32_t FCellSize = 5;
  int32_t FColumns = 16;
  int32_t FRows = 16;
  TCvPalette256 FPalette;
  bool FFollowResult = true;
  bool FRefuseDrops = false;
  QPointer<TCvBasePaletteComboBox> FPaletteCombo;
  QImage FPicture;
  bool FPictureValid = false;
};

// Shows the palette numbers the finished conversion chose: "3", or "3, 5"
// with a second number.
class TCvPaletteIndexLabel : public TCvLabel, public ICvDestClient {
public:
  using TCvLabel::TCvLabel;
  void ResizedChanged(int32_t, const TBitmap32*, bool) override {}
  void ResultChanged(uint64_t, int32_t, const TBitmap32*, const TCvBitmapList*, bool) override {}
  void ResultPaletteChanged(const TCvPalette256* APalette, int32_t AIndex, int32_t AIndex2) override;
};
