#pragma once
// The two pictures on the result side of the main window: the resized
// source (what the writer receives) and the conversion result. Both follow
// the destination component, show their picture enlarged by its zoom with
// nearest-neighbour pixels (the result also at the machine's pixel aspect),
// cover themselves with a "Please, wait..." box and a progress bar while a
// new picture is being made, and scroll together in a group. The result
// view also plays two-frame results in the flicker preview.
#include "app/controls/CvDest.h"
#include "app/controls/CvFlickPreview.h"
#include "app/controls/CvImageViews.h"
#include "shell/velShellProgressUtils.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class TCvBaseDestImage;

// Views scrolled together.
class TCvBaseDestImageScroll : public QObject {
public:
  explicit TCvBaseDestImageScroll(QObject* AParent = nullptr) : QObject(AParent) {}
  ~TCvBaseDestImageScroll() override;
  void AddView(TCvBaseDestImage* AView);
  void RemoveView(TCvBaseDestImage* AView);
  // Every view of the group takes these positions, in the order of adding.
  void ScrollViews(int32_t AHorzPos, int32_t AVertPos);

private:
  std::unique_ptr<TCvClientList> FViews;
};

class TCvBaseDestImage : public TCvSourceDestImage, public ICvDestClient {
public:
  explicit TCvBaseDestImage(QWidget* AParent = nullptr);
  ~TCvBaseDestImage() override;

  TCvDest* Dest() const { return FDest.Get(); }
  void SetDest(TCvDest* ADest);
  TCvBaseDestImageScroll* ScrollGroup() const { return FScrollGroup.Get(); }
  void SetScrollGroup(TCvBaseDestImageScroll* AGroup);
  void SyncScroll(int32_t AHorzPos, int32_t AVertPos);
  void ScrollContent(int32_t ADX, int32_t ADY) override;

  bool Busy() const { return FBusy; }
  const TBitmap32* ZoomBuffer() const { return FZoomBuffer.get(); }
  int32_t ProgressMax() const { return FProgressMax; }
  int32_t ProgressPos() const { return FProgressPos; }
  // The text of the waiting box: "Please, wait...", or why the picture
  // could not be made.
  QString BoxText() const;
  // Where the waiting box and its progress bar lie in a client area of ASize.
  QRect BoxRect(const QSize& ASize) const;
  QRect ProgressRect(const QSize& ASize) const;
  // Where the lines of an error lie (empty without one): wrapped to fit
  // both the box and a view narrower than the one line of text.
  QRect ErrorTextRect(const QSize& ASize) const;

  // ICvDestClient: what the views make of it is in ResizedChanged and ResultChanged.
  void ResultPaletteChanged(const TCvPalette256*, int32_t, int32_t) override {}

  std::function<void()> OnDoubleClick;

protected:
  void PaintImage(QPainter& APainter) override;
  void changeEvent(QEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
  void SetZoomBuffer(std::unique_ptr<TBitmap32> ABuffer);

  bool FBusy = false;
  QString FError;
  int32_t FProgressMax = 0;
  int32_t FProgressPos = 0;

private:
  // Between the box's edges and the lines of an error.
  static constexpr int32_t ErrorMargin = 4;
  int32_t WrappedErrorHeight(int32_t AWidth) const;
  TCvPartnerLink<TCvDest> FDest;
  TCvPartnerLink<TCvBaseDestImageScroll> FScrollGroup;
  std::unique_ptr<TBitmap32> FZoomBuffer;
  std::unique_ptr<TvelShellDrawProgressBar> FProgressBar;
  bool FInScroll = false;
};

// The resized source.
class TCvDestOriginalImage : public TCvBaseDestImage {
public:
  using TCvBaseDestImage::TCvBaseDestImage;
  void ResizedChanged(int32_t AZoom, const TBitmap32* AResized, bool ABusy) override;
  void ResultChanged(uint64_t, int32_t, const TBitmap32*, const TCvBitmapList*, bool) override {}
};

// The conversion result, with the flicker preview over it.
class TCvDestImage : public TCvBaseDestImage, public ICvDestProgressClient {
public:
  using TCvBaseDestImage::TCvBaseDestImage;
  ~TCvDestImage() override;
  void ResizedChanged(int32_t, const TBitmap32*, bool) override {}
  void ResultChanged(uint64_t APixelAspect, int32_t AZoom, const TBitmap32* AResult, const TCvBitmapList* AScreens,
                     bool ABusy) override;
  void ProgressChanged(int32_t AMaximum, int32_t APosition) override;
  TCvFlickBox* FlickBox() const { return FFlickBox.get(); }
  void PlaceFlickBox();
  void ScrollContent(int32_t ADX, int32_t ADY) override;

protected:
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  std::unique_ptr<TCvFlickBox> FFlickBox;
};
