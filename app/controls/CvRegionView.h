#pragma once
// The picture view of the Region dialog: the whole source picture with the
// chosen region as a dashed rectangle with nine handles that the mouse
// drags. Outside the part of the region that the mode will use, the picture
// shows gray and darker; with attribute cells wider than 2 pixels every
// other cell of that part is slightly darker, so the user sees where the
// cells of the target fall.
//
// The geometry (the target rectangle, the handles, the drag rules) and the
// shading are free functions, so that they can be checked without a window.
#include "app/controls/CvClientList.h"
#include "app/controls/CvImageViews.h"
#include "app/controls/CvSource.h"
#include "core/CvDestEngineOptions.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

// ---------------------------------------------------------------------------
// Geometry

// What the mode makes of a region: Target, the rectangle the target screen
// covers in square picture pixels (it can reach beyond the region), and
// Used, the part of the region inside it. Without a target size Used is the
// region itself and there is no Target.
struct TCvRegionArea {
  bool HasTarget = false;
  TRect Target;
  TRect Used;
  bool operator==(const TCvRegionArea&) const = default;
};

// The target rectangle for ADestWidth x ADestHeight native pixels of the
// pixel aspect APixelAspect (packed as GetPixelAspect gives it) placed over
// ARegion by the fit rule APosition.
TCvRegionArea CvRegionArea(const TRect& ARegion, int32_t ADestWidth, int32_t ADestHeight, uint64_t APixelAspect,
                           TCvPositionMode APosition);

// Handles: 0 none; 1 top-left, 2 top-middle, 3 top-right, 4 middle-left,
// 5 centre, 6 middle-right, 7 bottom-left, 8 bottom-middle, 9 bottom-right.
constexpr int32_t CvRegionHandleCount = 9;

// The nine handle points of the rectangle through AP (top-left) and AQ
// (bottom-right), in handle order.
std::array<QPoint, CvRegionHandleCount> CvRegionHandlePoints(const QPoint& AP, const QPoint& AQ);
// The first handle whose square (4 pixels left and above, 5 right and below,
// exclusive) holds APoint; 0 when none.
int32_t CvRegionHitTest(const QPoint& AP, const QPoint& AQ, const QPoint& APoint);
Qt::CursorShape CvRegionHandleCursor(int32_t AHandle);

// The state of a mouse drag: the handle, where it started (picture pixels)
// and the region at its start.
struct TCvRegionDrag {
  int32_t Handle = 0;
  QPoint Start;
  TRect Region;
};

// One step of a drag to APoint (picture pixels) in a picture of AWidth x
// AHeight. The dragged edges follow the pointer; an edge pulled across the
// opposite one flips the handle to its mirror (ADrag.Handle changes) instead
// of inverting the region; an edge never comes closer than 8 pixels to its
// opposite one, and the region stays inside the picture. ARegion takes the
// result; true when it changed or the handle flipped.
bool CvRegionDragTo(int32_t AWidth, int32_t AHeight, TRect& ARegion, TCvRegionDrag& ADrag, QPoint APoint);

// ---------------------------------------------------------------------------
// Shading

// Rows AFirst..ALast of AGray (the picture 25 L* darker, as opaque gray) and
// AMark (the picture 10 L* darker) from APicture. Both have its size.
void CvShadeRows(const TBitmap32& APicture, TBitmap32& AGray, TBitmap32& AMark, int32_t AFirst, int32_t ALast);
// The whole of AGray and AMark, on the job pool when there are processors.
void CvPrepareShadeImages(const TBitmap32& APicture, TBitmap32& AGray, TBitmap32& AMark);

// What the overlay shows besides the picture.
struct TCvRegionShape {
  TRect Region;
  int32_t DestWidth = 0;
  int32_t DestHeight = 0;
  uint64_t PixelAspect = CvMakePair(1, 1);
  TCvPositionMode Position = TCvPositionMode::poFitSourceInResult;
  int32_t CellWidth = 1;
  int32_t CellHeight = 1;
};

// AOverlay := AGray with the picture's own pixels inside the used area and,
// for cells wider than 2 pixels, every other cell of the target (inside the
// region) taken from AMark. The cell marks run on the job pool when there
// are processors.
void CvBuildRegionOverlay(const TBitmap32& APicture, const TBitmap32& AGray, const TBitmap32& AMark,
                          const TCvRegionShape& AShape, TBitmap32& AOverlay);

// The dashed outline through AP and AQ (both included) and the nine handle
// squares, each drawn by inverting the pixels of AImage (exclusive or with
// white); what lies outside AImage is left out.
void CvXorRegionFrame(QImage& AImage, const QPoint& AP, const QPoint& AQ);

// ---------------------------------------------------------------------------
// The view

class TCvSourceImage : public TCvSourceDestImage, public ICvSourceClient {
 public:
  explicit TCvSourceImage(QWidget* AParent = nullptr);
  ~TCvSourceImage() override;

  TCvSource* Source() const { return FSource.Get(); }
  void SetSource(TCvSource* ASource);

  const TRect& Region() const { return FShape.Region; }
  void SetRegion(const TRect& ARegion);
  int32_t DestWidth() const { return FShape.DestWidth; }
  int32_t DestHeight() const { return FShape.DestHeight; }
  // A packed size, width in the low half; a zero half means none.
  void SetDestSize(uint64_t ASize);
  uint64_t PixelAspect() const { return FShape.PixelAspect; }
  void SetPixelAspect(uint64_t APixelAspect);
  TCvPositionMode Position() const { return FShape.Position; }
  void SetPosition(TCvPositionMode APosition);
  int32_t CellWidth() const { return FShape.CellWidth; }
  int32_t CellHeight() const { return FShape.CellHeight; }
  void SetCellSize(int32_t ACellWidth, int32_t ACellHeight);

  // The view's text: "Region WxH" once the region was dragged.
  QString Text() const { return windowTitle(); }

  // The handle under a client point, 0 when none.
  int32_t HitTest(const QPoint& AClient) const;
  bool Dragging() const { return FDragging; }
  int32_t DragHandle() const { return FDrag.Handle; }
  // One step of the drag to a point in picture pixels.
  void DragTo(const QPoint& APoint);

  // The combined picture, prepared when stale (null without a picture).
  const TBitmap32* Overlay();

  // ICvSourceClient
  void OriginalChanged(const TBitmap32* APicture) override;
  void RegionChanged(const TBitmap32*, const TCvPalette256*, const TCvPalette256*) override {}
  void RegionTextsChanged(const TBitmap32*, const TCvPalette256*, const TCvPalette256*, const std::string&,
                          const std::string&) override {}

 protected:
  void PaintImage(QPainter& APainter) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

 private:
  void ShapeChanged();
  void FreeImages();
  void PrepareOverlay();
  // The rectangle's corners in client coordinates.
  QPoint CornerP() const;
  QPoint CornerQ() const;
  void SetHandleCursor(int32_t AHandle);

  TCvPartnerLink<TCvSource> FSource;
  TCvRegionShape FShape;
  std::unique_ptr<TBitmap32> FGrayImage;
  std::unique_ptr<TBitmap32> FMarkImage;
  std::unique_ptr<TBitmap32> FOverlay;
  QImage FDisplay;
  bool FOverlayReady = false;
  bool FDisplayReady = false;
  bool FDragging = false;
  TCvRegionDrag FDrag;
};
