#pragma once
// A bordered view that scrolls a content larger than its client area with
// its scroll bars, the mouse wheel (both directions) and the scroll bars'
// own commands; and the picture view built on it, which draws a 32-bit
// picture centred over a light checkerboard when it is the smaller one.
#include "app/controls/CvPaletteControls.h"
#include "platform/CvBitmap32.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QScrollBar>

enum class TCvScrollBars : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCvScrollControl : public QAbstractScrollArea {
public:
  explicit TCvScrollControl(QWidget* AParent = nullptr);

  bool HorzBarVisible() const { return FHorzVisible; }
  bool VertBarVisible() const { return FVertVisible; }
  int32_t GetHorzPos() const { return FHorzVisible ? horizontalScrollBar()->value() : 0; }
  int32_t GetVertPos() const { return FVertVisible ? verticalScrollBar()->value() : 0; }
  void SetHorzPos(int32_t APos);
  void SetVertPos(int32_t APos);
  // The client area: inside the border, less the visible bars.
  int32_t ClientWidth() const;
  int32_t ClientHeight() const;
  QPoint ContentToClient(int32_t X, int32_t Y) const;
  QPoint ClientToContent(int32_t X, int32_t Y) const;

  TCvScrollBars ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TCvScrollBars AValue);
  bool CenterHorz() const { return FCenterHorz; }
  void SetCenterHorz(bool AValue) { FCenterHorz = AValue; }
  bool CenterVert() const { return FCenterVert; }
  void SetCenterVert(bool AValue) { FCenterVert = AValue; }
  // Focus cues are always shown here (there is no keyboard-cue state).
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool AShow);
  bool PictureValid() const { return FPictureValid; }
  void SetPictureValid(bool AValue) { FPictureValid = AValue; }

  virtual int32_t GetContentWidth() const { return 0; }
  virtual int32_t GetContentHeight() const { return 0; }
  virtual int32_t GetLineSize() const { return 8; }
  virtual void FontChanged() {}
  // The content moved by ADX, ADY pixels (old minus new position).
  virtual void ScrollContent(int32_t ADX, int32_t ADY);

  void UpdateScrollBars();
  // One command of a bar: a line, a page, the track position, the top or the bottom.
  void HandleScroll(QAbstractSlider::SliderAction AAction, Qt::Orientation ABar);
  // ADelta in wheel units of 120 a notch; positive scrolls up (or left).
  void MouseWheelScroll(int32_t ADelta, bool AVertical);
  // Stand-in for the system's tick count, for the wheel's timing.
  static void SetTickSource(int64_t (*ASource)());

protected:
  void resizeEvent(QResizeEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  void focusInEvent(QFocusEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void scrollContentsBy(int ADX, int ADY) override;
  void Invalidate();

private:
  void SetBarVisible(Qt::Orientation ABar, bool AVisible);
  void MoveBar(QScrollBar* ABar, int32_t APos);
  int32_t BarExtent(Qt::Orientation ABar) const;

  TCvScrollBars FScrollBars = TCvScrollBars::ssBoth;
  bool FCenterHorz = false;
  bool FCenterVert = false;
  bool FShowFocus = true;
  bool FPictureValid = false;
  bool FHorzVisible = false;
  bool FVertVisible = false;
  bool FCreated = false;
  int32_t FWheelAccumulator[2] = {0, 0};
  int64_t FLastWheelTime[2] = {0, 0};
  bool FUpdating = false;
  bool FSettingBars = false;
};

class TCvSourceDestImage : public TCvScrollControl {
public:
  explicit TCvSourceDestImage(QWidget* AParent = nullptr);

  const TBitmap32* Picture() const { return FPicture; }
  void SetPicture(const TBitmap32* APicture);
  int32_t GetContentWidth() const override { return FPicture ? FPicture->Width() : 0; }
  int32_t GetContentHeight() const override { return FPicture ? FPicture->Height() : 0; }
  void ScrollContent(int32_t ADX, int32_t ADY) override;
  // Where the picture's top-left corner lies in the client area.
  QPoint PicturePosition() const;

protected:
  // Draws the view into the back buffer APainter paints on.
  virtual void PaintImage(QPainter& APainter);
  void paintEvent(QPaintEvent* AEvent) override;

private:
  const TBitmap32* FPicture = nullptr;
  QImage FBackBuffer;
};

// A 32-bit picture as a QImage over the same pixels (no copy), alpha ignored:
// only for painting while ABitmap lives.
QImage CvBitmap32Image(const TBitmap32& ABitmap);
// The same with pixels of its own, for whatever Qt keeps (the clipboard,
// mime data, a cached image) beyond the life of ABitmap.
QImage CvBitmap32ImageCopy(const TBitmap32& ABitmap);
