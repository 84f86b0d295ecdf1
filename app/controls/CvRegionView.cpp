/*
 * Shows a source picture with a draggable rectangle: outside it the picture is a darkened gray,
 * inside it keeps its colours, and destination cells can be marked in a slightly darker tone.
 * CvRegionArea turns the region, destination size, pixel aspect and position mode into target and
 * used rectangles. CvBuildRegionOverlay paints these from two shade images computed once per
 * picture, in parallel jobs when more than one processor is present. TCvSourceImage caches the
 * shade images, the overlay and the composed display, and the shape setters drop only the last
 * two. Presses hit-test nine handles, moves drag through CvRegionDragTo, and the frame and handles
 * are drawn by inverting pixels.
 */
#include "app/controls/CvRegionView.h"

#include "app/controls/CvControls.h"
#include "core/CvColor.h"
#include "core/CvRound.h"
#include "core/CvThreadJob.h"
#include "shell/velShellForm.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// No edge comes closer than this to its opposite one by dragging.
constexpr int32_t MinRegionSide = 8;
// Handle squares reach this far from their point (the outline is 9 pixels).
constexpr int32_t HandleReach = 4;
// The dash of the outline: a cosmetic dashed pen's pattern.
constexpr int32_t DashOn = 18;
// With a 24-pixel period and 18 on, each run of 18 inverted outline pixels is followed by 6 left
// as they are, counted along the walk from the top-left corner.
constexpr int32_t DashPeriod = 24;

// OR-ed into copied picture pixels so the overlay's coloured area is fully opaque whatever alpha
// the source carries.
constexpr TColor32 Opaque = 0xFF000000;

// Makes ARegion's sides lie inside 0..AWidth and 0..AHeight.
void ClampToPicture(TRect& ARegion, int32_t AWidth, int32_t AHeight) {
  // Each side is limited on its own; the sides are not reordered.
  ARegion.Left = std::max(ARegion.Left, 0);
  ARegion.Top = std::max(ARegion.Top, 0);
  ARegion.Right = std::min(ARegion.Right, AWidth);
  ARegion.Bottom = std::min(ARegion.Bottom, AHeight);
}

// Any empty overlap comes back as the default TRect, so callers can test IsEmpty and loop over the
// result without inverted sides.
TRect Intersect(const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  if (r.IsEmpty()) return TRect{};
  return r;
}

// ---------------------------------------------------------------------------
// Jobs

class TCvSourceImagePrepareGrayImageJob : public TCvJob {
 public:
  // The job keeps only pointers, so the picture and both bitmaps must live until it has run.
  TCvSourceImagePrepareGrayImageJob(const TBitmap32* APicture, TBitmap32* AGray, TBitmap32* AMark, int32_t AFirst,
                                    int32_t ALast)
      : FPicture(APicture), FGray(AGray), FMark(AMark), FFirst(AFirst), FLast(ALast) {}
  void Execute() override { CvShadeRows(*FPicture, *FGray, *FMark, FFirst, FLast); }

 private:
  const TBitmap32* FPicture;
  TBitmap32* FGray;
  TBitmap32* FMark;
  int32_t FFirst, FLast;
};

// What marking cells needs: the images, the shape and the target rectangle.
struct TMarkContext {
  const TBitmap32* Mark;
  TBitmap32* Overlay;
  const TCvRegionShape* Shape;
  TRect Target;
};

// Rows AFirstRow..ALastRow (limited to the target) of every cell column
// whose evenness differs from AEven take the marked pixels, where they lie
// inside the region and the picture.
void MarkCells(const TMarkContext& AContext, int32_t AFirstRow, int32_t ALastRow, bool AEven) {
  // Example: DestWidth 320 with CellWidth 8 gives 40 columns. Over a 640-pixel target the step is
  // 640 * 8 / 320 = 16, so column 3 spans target.Left + 48 to + 63 before clipping to the region,
  // the target and the overlay.
  const TCvRegionShape& shape = *AContext.Shape;
  const TRect& target = AContext.Target;
  const TRect inside = Intersect(shape.Region, TRect{0, 0, AContext.Overlay->Width(), AContext.Overlay->Height()});
  if (inside.IsEmpty()) return;
  const int32_t firstRow = std::max(AFirstRow, inside.Top);
  const int32_t lastRow = std::min({ALastRow, target.Bottom - 1, inside.Bottom - 1});
  // Integer division drops a partial last cell column.
  const int32_t columns = shape.DestWidth / shape.CellWidth;
  const double step = double(target.Width()) * shape.CellWidth / shape.DestWidth;
  for (int32_t i = 0; i < columns; ++i) {
    // With AEven true the odd columns are copied; with it false, the even ones are.
    if (AEven == (i % 2 == 0)) continue;
    const int32_t first = std::max(target.Left + CvRound(i * step), inside.Left);
    const int32_t last = std::min({target.Left + CvRound((i + 1) * step) - 1, target.Right - 1, inside.Right - 1});
    if (first > last) continue;
    // Mark pixels replace the overlay's full-colour pixels, so marked cells show the slightly
    // darker mark tone.
    for (int32_t y = firstRow; y <= lastRow; ++y)
      std::copy(AContext.Mark->ScanLine(y) + first, AContext.Mark->ScanLine(y) + last + 1,
                AContext.Overlay->ScanLine(y) + first);
  }
}

// The picture rows of cell row ARow of the target.
void CellRowSpan(const TMarkContext& AContext, int32_t ARow, int32_t& AFirst, int32_t& ALast) {
  // Rounding each boundary spreads uneven steps. For example, a 200-row target with CellHeight 8
  // and DestHeight 200 gives a step of 8, so cell row 2 covers Target.Top + 16 to + 23.
  const TCvRegionShape& shape = *AContext.Shape;
  const double step = double(AContext.Target.Height()) * shape.CellHeight / shape.DestHeight;
  AFirst = AContext.Target.Top + CvRound(ARow * step);
  ALast = AContext.Target.Top + CvRound((ARow + 1) * step) - 1;
}

// Even cell rows mark odd columns and odd rows mark even ones, which gives a checkerboard.
void MarkCellRows(const TMarkContext& AContext, int32_t AFirst, int32_t ALast) {
  for (int32_t i = AFirst; i <= ALast; ++i) {
    int32_t first = 0, last = 0;
    CellRowSpan(AContext, i, first, last);
    MarkCells(AContext, first, last, i % 2 == 0);
  }
}

// Cells at most 2 pixels high: alternate columns over the rows AFirst..ALast.
class TCvSourceImageProcessLineImageJob : public TCvJob {
 public:
  TCvSourceImageProcessLineImageJob(const TMarkContext& AContext, int32_t AFirst, int32_t ALast)
      : FContext(AContext), FFirst(AFirst), FLast(ALast) {}
  void Execute() override { MarkCells(FContext, FFirst, FLast, true); }

 private:
  TMarkContext FContext;
  int32_t FFirst, FLast;
};

// Higher cells: a checkerboard over the cell rows AFirst..ALast.
class TCvSourceImageProcessLineImageJob2 : public TCvJob {
 public:
  TCvSourceImageProcessLineImageJob2(const TMarkContext& AContext, int32_t AFirst, int32_t ALast)
      : FContext(AContext), FFirst(AFirst), FLast(ALast) {}
  void Execute() override { MarkCellRows(FContext, FFirst, FLast); }

 private:
  TMarkContext FContext;
  int32_t FFirst, FLast;
};

// Flips the red, green and blue bits and keeps the top byte, so inverting a pixel twice restores
// it. Points outside the image are ignored, and the image is read as 32 bits per pixel.
void XorPixel(QImage& AImage, int32_t AX, int32_t AY) {
  if (AX < 0 || AY < 0 || AX >= AImage.width() || AY >= AImage.height()) return;
  reinterpret_cast<uint32_t*>(AImage.scanLine(AY))[AX] ^= 0x00FFFFFF;
}

// Walks the outline through AP and AQ clockwise from AP, every pixel once.
template <class F>
void WalkOutline(const QPoint& AP, const QPoint& AQ, F&& AVisit) {
  // AP must be the top-left point and AQ the bottom-right one. A flat outline is walked as a
  // filled line. Otherwise each side stops one short of its end, where the next side starts;
  // P(0,0) and Q(3,2) give 3 + 2 + 3 + 2 = 10 pixels.
  if (AP.x() == AQ.x() || AP.y() == AQ.y()) {
    for (int32_t y = AP.y(); y <= AQ.y(); ++y)
      for (int32_t x = AP.x(); x <= AQ.x(); ++x) AVisit(x, y);
    return;
  }
  for (int32_t x = AP.x(); x < AQ.x(); ++x) AVisit(x, AP.y());
  for (int32_t y = AP.y(); y < AQ.y(); ++y) AVisit(AQ.x(), y);
  for (int32_t x = AQ.x(); x > AP.x(); --x) AVisit(x, AQ.y());
  for (int32_t y = AQ.y(); y > AP.y(); --y) AVisit(AP.x(), y);
}

}  // namespace

// ---------------------------------------------------------------------------
// Geometry

TCvRegionArea CvRegionArea(const TRect& ARegion, int32_t ADestWidth, int32_t ADestHeight, uint64_t APixelAspect,
                           TCvPositionMode APosition) {
  // Used starts as the whole region. Without a positive destination size, the function returns
  // before HasTarget and Target are set.
  TCvRegionArea area;
  area.Used = ARegion;
  if (ADestWidth <= 0 || ADestHeight <= 0) return area;
  // The pixel aspect holds two factors, a low one and a high one; if either is not positive, the
  // aspect becomes 1:1.
  int32_t x = CvPairLow(APixelAspect), y = CvPairHigh(APixelAspect);
  if (x <= 0 || y <= 0) x = y = 1;
  const double m = std::min(x, y);
  // The target in square picture pixels.
  const int32_t dw = CvRound(ADestWidth * (y / m));
  const int32_t dh = CvRound(ADestHeight * (x / m));
  TRect target;
  // Centres a size, packed as low width and high height, inside the region; integer division
  // rounds the offsets.
  auto centred = [&](uint64_t ASize) {
    const int32_t w = CvPairLow(ASize), h = CvPairHigh(ASize);
    return TRect::Bounds(ARegion.Left + (ARegion.Width() - w) / 2, ARegion.Top + (ARegion.Height() - h) / 2, w, h);
  };
  switch (APosition) {
    case TCvPositionMode::poStretched:
      target = ARegion;
      break;
    case TCvPositionMode::poCentred:
      // The target keeps its computed size around the region's centre and may reach outside the
      // region.
      target = TRect::Bounds((ARegion.Left + ARegion.Right) / 2 - dw / 2, (ARegion.Top + ARegion.Bottom) / 2 - dh / 2,
                             dw, dh);
      break;
    case TCvPositionMode::poFitResultInSource:
      target = centred(FitInside(dw, dh, ARegion.Width(), ARegion.Height()));
      break;
    case TCvPositionMode::poFitSourceInResult:
    // Any mode not listed takes the same path as poFitSourceInResult.
    default:
      target = centred(FitCover(dw, dh, ARegion.Width(), ARegion.Height()));
      break;
  }
  area.HasTarget = true;
  area.Target = target;
  // Used is the part of the target inside the region; stretching gives the region itself.
  area.Used = Intersect(target, ARegion);
  return area;
}

// Handles are numbered 1 to 9 row by row: corners 1, 3, 7 and 9, edge midpoints 2, 4, 6 and 8, and
// the centre 5. CvRegionHitTest, CvRegionHandleCursor and CvRegionDragTo all rely on this order.
std::array<QPoint, CvRegionHandleCount> CvRegionHandlePoints(const QPoint& AP, const QPoint& AQ) {
  const int32_t mx = (AP.x() + AQ.x()) / 2, my = (AP.y() + AQ.y()) / 2;
  return {QPoint(AP.x(), AP.y()), QPoint(mx, AP.y()),     QPoint(AQ.x(), AP.y()), QPoint(AP.x(), my),    QPoint(mx, my),
          QPoint(AQ.x(), my),     QPoint(AP.x(), AQ.y()), QPoint(mx, AQ.y()),     QPoint(AQ.x(), AQ.y())};
}

int32_t CvRegionHitTest(const QPoint& AP, const QPoint& AQ, const QPoint& APoint) {
  const auto points = CvRegionHandlePoints(AP, AQ);
  for (int32_t i = 0; i < CvRegionHandleCount; ++i) {
    const QPoint& c = points[size_t(i)];
    // Each handle covers a 9x9 square around its point. The first match wins, so when handles
    // overlap on a small region the lower number is taken; 0 means no handle.
    if (APoint.x() >= c.x() - HandleReach && APoint.x() < c.x() + HandleReach + 1 &&
        APoint.y() >= c.y() - HandleReach && APoint.y() < c.y() + HandleReach + 1)
      return i + 1;
  }
  return 0;
}

// Opposite corners share a diagonal cursor and opposite edge midpoints a straight one, the centre
// moves the region, and 0 or any other value gets the arrow.
Qt::CursorShape CvRegionHandleCursor(int32_t AHandle) {
  switch (AHandle) {
    case 1:
    case 9:
      return Qt::SizeFDiagCursor;
    case 2:
    case 8:
      return Qt::SizeVerCursor;
    case 3:
    case 7:
      return Qt::SizeBDiagCursor;
    case 4:
    case 6:
      return Qt::SizeHorCursor;
    case 5:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// Moves the dragged edges of ARegion to APoint, clamped to the picture. When an edge is pulled
// past its opposite edge, the region flips and the handle becomes its mirror. Returns true when
// the region or the handle changed, so callers update the cursor even after a flip with no visible
// size change.
bool CvRegionDragTo(int32_t AWidth, int32_t AHeight, TRect& ARegion, TCvRegionDrag& ADrag, QPoint APoint) {
  const TRect before = ARegion;
  bool flipped = false;
  const int32_t px = std::clamp(APoint.x(), 0, std::max(AWidth, 0));
  const int32_t py = std::clamp(APoint.y(), 0, std::max(AHeight, 0));
  // A flip writes the moved edges into the region and runs the step again
  // with the mirrored handle; after it the pointer lies beyond the edge it
  // crossed, so each direction flips at most once.
  for (int32_t pass = 0; pass < 3; ++pass) {
    // Three passes cover the worst case: dragging handle 1 below and to the right of the region
    // flips down to 7, then right to 9, and the third pass moves the bottom-right corner.
    const TRect r = ARegion;
    TRect n = r;
    bool left = false, right = false, top = false, bottom = false;
    int32_t flipTo = 0;
    auto flipDown = [&](int32_t AHandle) {  // the top edge crossed the bottom one
      // The old bottom becomes the top and the pointer becomes the new bottom, so the region keeps
      // a positive height.
      ARegion.Top = r.Bottom;
      ARegion.Bottom = py;
      flipTo = AHandle;
    };
    auto flipUp = [&](int32_t AHandle) {  // the bottom edge crossed the top one
      ARegion.Bottom = r.Top;
      ARegion.Top = py;
      flipTo = AHandle;
    };
    auto flipRight = [&](int32_t AHandle) {  // the left edge crossed the right one
      ARegion.Left = r.Right;
      ARegion.Right = px;
      flipTo = AHandle;
    };
    auto flipLeft = [&](int32_t AHandle) {  // the right edge crossed the left one
      ARegion.Right = r.Left;
      ARegion.Left = px;
      flipTo = AHandle;
    };
    switch (ADrag.Handle) {
      case 1:
        if (py > r.Bottom)
          flipDown(7);
        else if (px > r.Right)
          flipRight(3);
        else
          n.Left = px, n.Top = py, left = top = true;
        break;
      case 2:
        if (py > r.Bottom)
          flipDown(8);
        else
          n.Top = py, top = true;
        break;
      case 3:
        if (py > r.Bottom)
          flipDown(9);
        else if (px < r.Left)
          flipLeft(1);
        else
          n.Right = px, n.Top = py, right = top = true;
        break;
      case 4:
        if (px > r.Right)
          flipRight(6);
        else
          n.Left = px, left = true;
        break;
      case 5: {
        // The move is measured from the press point, applied to the region saved at the press,
        // then shifted back inside the picture without changing its size.
        n = ADrag.Region;
        n.Offset(px - ADrag.Start.x(), py - ADrag.Start.y());
        if (n.Left < 0) n.Offset(-n.Left, 0);
        if (n.Top < 0) n.Offset(0, -n.Top);
        if (n.Right > AWidth) n.Offset(AWidth - n.Right, 0);
        if (n.Bottom > AHeight) n.Offset(0, AHeight - n.Bottom);
        break;
      }
      case 6:
        if (px < r.Left)
          flipLeft(4);
        else
          n.Right = px, right = true;
        break;
      case 7:
        if (py < r.Top)
          flipUp(1);
        else if (px > r.Right)
          flipRight(9);
        else
          n.Left = px, n.Bottom = py, left = bottom = true;
        break;
      case 8:
        if (py < r.Top)
          flipUp(2);
        else
          n.Bottom = py, bottom = true;
        break;
      case 9:
        if (py < r.Top)
          flipUp(3);
        else if (px < r.Left)
          flipLeft(7);
        else
          n.Right = px, n.Bottom = py, right = bottom = true;
        break;
      default:
        // Handle 0 or any unknown value leaves the region alone and reports no change.
        return false;
    }
    if (flipTo != 0) {
      ADrag.Handle = flipTo;
      flipped = true;
      continue;
    }
    // The side the handle moved is pushed back to 8 pixels from the fixed side; for example, a
    // right edge dragged to Left + 3 ends at Left + 8. Clamping to the picture comes last.
    if (n.Width() < MinRegionSide) {
      if (left) n.Left = n.Right - MinRegionSide;
      if (right) n.Right = n.Left + MinRegionSide;
    }
    if (n.Height() < MinRegionSide) {
      if (top) n.Top = n.Bottom - MinRegionSide;
      if (bottom) n.Bottom = n.Top + MinRegionSide;
    }
    ClampToPicture(n, AWidth, AHeight);
    ARegion = n;
    break;
  }
  return flipped || !(ARegion == before);
}

// ---------------------------------------------------------------------------
// Shading

void CvShadeRows(const TBitmap32& APicture, TBitmap32& AGray, TBitmap32& AMark, int32_t AFirst, int32_t ALast) {
  // Rows are clipped to the picture, and alpha is ignored. For each pixel, gray gets the gray
  // level of the colour with its first Lab component lowered by 25, and mark gets the colour with
  // it lowered by 10; neither goes below 0.
  const int32_t width = APicture.Width();
  AFirst = std::max(AFirst, 0);
  ALast = std::min(ALast, APicture.Height() - 1);
  // Neighbouring pixels are often equal: the last colour's shades are kept.
  bool known = false;
  // The cache of the last colour carries across rows, not just within one row.
  TColor32 lastColor = 0, lastGray = 0, lastMark = 0;
  for (int32_t y = AFirst; y <= ALast; ++y) {
    const TColor32* src = APicture.ScanLine(y);
    TColor32* gray = AGray.ScanLine(y);
    TColor32* mark = AMark.ScanLine(y);
    for (int32_t x = 0; x < width; ++x) {
      const TColor32 color = src[x] & 0x00FFFFFF;
      if (!known || color != lastColor) {
        TCvColor c;
        c.InitStdRGBBytes(RedComponent(color), GreenComponent(color), BlueComponent(color));
        const TCvLinRGBColor lab = c.GetLab();
        TCvColor darker = c;
        darker.SetLab({std::max(lab.R - 25, 0.0), lab.G, lab.B});
        const uint8_t g = darker.GetGray();
        lastGray = CvColor32(g, g, g);
        TCvColor marked = c;
        marked.SetLab({std::max(lab.R - 10, 0.0), lab.G, lab.B});
        const TCvStdRGBColor m = marked.GetStdRGB();
        lastMark = CvColor32(m.R, m.G, m.B);
        lastColor = color;
        known = true;
      }
      gray[x] = lastGray;
      mark[x] = lastMark;
    }
  }
}

void CvPrepareShadeImages(const TBitmap32& APicture, TBitmap32& AGray, TBitmap32& AMark) {
  // Both outputs are sized to the picture first, so they match it even when it is empty and
  // nothing is shaded.
  AGray.SetSize(APicture.Width(), APicture.Height());
  AMark.SetSize(APicture.Width(), APicture.Height());
  if (APicture.Empty()) return;
  // With one processor, all rows are shaded in one call. Otherwise TCvJobRange splits the rows
  // into spans, with one job per span.
  if (ProcessorCount() < 2) {
    CvShadeRows(APicture, AGray, AMark, 0, APicture.Height() - 1);
    return;
  }
  TCvJobList jobs;
  TCvJobRange range;
  range.Init(APicture.Height(), 0);
  int32_t first = 0, last = 0;
  while (range.Next(first, last))
    jobs.AddNew<TCvSourceImagePrepareGrayImageJob>(&APicture, &AGray, &AMark, first, last);
  jobs.Run(nullptr);
}

void CvBuildRegionOverlay(const TBitmap32& APicture, const TBitmap32& AGray, const TBitmap32& AMark,
                          const TCvRegionShape& AShape, TBitmap32& AOverlay) {
  const int32_t width = APicture.Width(), height = APicture.Height();
  // Gray and mark must have the picture's size, as CvPrepareShadeImages makes them; a mismatch
  // raises an internal error.
  if (AGray.Width() != width || AGray.Height() != height || AMark.Width() != width || AMark.Height() != height)
    RaiseInternalError();
  AOverlay.SetSize(width, height);
  // The whole overlay starts as the gray shade, and only the used area is replaced by the
  // picture's own colours.
  std::copy_n(AGray.Bits(), size_t(width) * size_t(height), AOverlay.Bits());
  const TCvRegionArea area =
      CvRegionArea(AShape.Region, AShape.DestWidth, AShape.DestHeight, AShape.PixelAspect, AShape.Position);
  const TRect used = Intersect(area.Used, TRect{0, 0, width, height});
  for (int32_t y = used.Top; y < used.Bottom; ++y) {
    const TColor32* src = APicture.ScanLine(y);
    TColor32* dst = AOverlay.ScanLine(y);
    for (int32_t x = used.Left; x < used.Right; ++x) dst[x] = src[x] | Opaque;
  }
  // Cells are marked only when there is a target and cell columns are wider than 2 pixels.
  if (!area.HasTarget || AShape.CellWidth <= 2) return;
  // The cell grid lies over the target, not over the used area.
  const TMarkContext context{&AMark, &AOverlay, &AShape, area.Target};
  // Cells under 3 pixels high mark columns over every row of the target inside the region. Taller
  // cells are marked as a checkerboard, by cell rows.
  if (AShape.CellHeight < 3) {
    const TRect rows = Intersect(area.Target, AShape.Region);
    if (rows.IsEmpty()) return;
    if (ProcessorCount() < 2) {
      MarkCells(context, rows.Top, rows.Bottom - 1, true);
      return;
    }
    TCvJobList jobs;
    TCvJobRange range;
    // The range covers rows.Height() rows starting at rows.Top, so each job receives picture row
    // numbers.
    range.Init(rows.Height(), rows.Top);
    int32_t first = 0, last = 0;
    while (range.Next(first, last)) jobs.AddNew<TCvSourceImageProcessLineImageJob>(context, first, last);
    jobs.Run(nullptr);
    return;
  }
  // For example, DestHeight 200 with CellHeight 8 gives 25 cell rows; a destination shorter than
  // one cell marks nothing.
  const int32_t cellRows = AShape.DestHeight / AShape.CellHeight;
  if (cellRows <= 0) return;
  if (ProcessorCount() < 2) {
    MarkCellRows(context, 0, cellRows - 1);
    return;
  }
  TCvJobList jobs;
  TCvJobRange range;
  range.Init(cellRows, 0);
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) jobs.AddNew<TCvSourceImageProcessLineImageJob2>(context, first, last);
  jobs.Run(nullptr);
}

// The dash count runs on across the whole outline, and each handle gets a 9x9 square outline.
// Because this is XOR, a pixel hit by both the frame and a handle is inverted twice and keeps its
// colour.
void CvXorRegionFrame(QImage& AImage, const QPoint& AP, const QPoint& AQ) {
  int32_t step = 0;
  WalkOutline(AP, AQ, [&](int32_t AX, int32_t AY) {
    if (step % DashPeriod < DashOn) XorPixel(AImage, AX, AY);
    ++step;
  });
  for (const QPoint& c : CvRegionHandlePoints(AP, AQ))
    WalkOutline(QPoint(c.x() - HandleReach, c.y() - HandleReach), QPoint(c.x() + HandleReach, c.y() + HandleReach),
                [&](int32_t AX, int32_t AY) { XorPixel(AImage, AX, AY); });
}

// ---------------------------------------------------------------------------
// TCvSourceImage

TCvSourceImage::TCvSourceImage(QWidget* AParent) : TCvSourceDestImage(AParent) { viewport()->setMouseTracking(true); }

// Detaches from the source before the cached images are freed.
TCvSourceImage::~TCvSourceImage() {
  SetSource(nullptr);
  FreeImages();
}

// Clears the picture and all caches, and leaves the old source's client list before registering
// with the new one; a null source just detaches. The callback given to FSource clears the picture,
// the caches and the region when the source goes away.
void TCvSourceImage::SetSource(TCvSource* ASource) {
  if (ASource == FSource.Get()) return;
  SetPicture(nullptr);
  FreeImages();
  if (TCvSource* old = FSource.Get()) old->RemoveClient(this);
  FSource.Set(nullptr, nullptr);
  if (!ASource) return;
  FSource.Set(ASource, [this] {
    // The source is going, and its picture with it.
    SetPicture(nullptr);
    FreeImages();
    FShape.Region = TRect{};
  });
  ASource->AddClient(this);
}

// A new picture ends any drag and drops the shade images of the old picture. It resets the region
// to the whole picture, or to an empty region without a picture.
void TCvSourceImage::OriginalChanged(const TBitmap32* APicture) {
  FDragging = false;
  FreeImages();
  SetPicture(APicture);
  FShape.Region = APicture ? TRect{0, 0, APicture->Width(), APicture->Height()} : TRect{};
  ShapeChanged();
}

// Unlike ShapeChanged, this also drops the gray and mark images, which depend only on the picture,
// so the next PrepareOverlay recomputes them.
void TCvSourceImage::FreeImages() {
  FGrayImage.reset();
  FMarkImage.reset();
  FOverlay.reset();
  FDisplay = QImage();
  FOverlayReady = false;
  FDisplayReady = false;
}

// Shape edits keep the shade images and only make the overlay and the display rebuild at the next
// paint.
void TCvSourceImage::ShapeChanged() {
  FOverlayReady = false;
  FDisplayReady = false;
  viewport()->update();
}

void TCvSourceImage::SetRegion(const TRect& ARegion) {
  if (ARegion == FShape.Region) return;
  FShape.Region = ARegion;
  ShapeChanged();
}

// The size is packed with the width in the low half and the height in the high half.
void TCvSourceImage::SetDestSize(uint64_t ASize) {
  FShape.DestWidth = CvPairLow(ASize);
  FShape.DestHeight = CvPairHigh(ASize);
  ShapeChanged();
}

void TCvSourceImage::SetPixelAspect(uint64_t APixelAspect) {
  FShape.PixelAspect = APixelAspect;
  ShapeChanged();
}

void TCvSourceImage::SetPosition(TCvPositionMode APosition) {
  FShape.Position = APosition;
  ShapeChanged();
}

void TCvSourceImage::SetCellSize(int32_t ACellWidth, int32_t ACellHeight) {
  FShape.CellWidth = ACellWidth;
  FShape.CellHeight = ACellHeight;
  ShapeChanged();
}

// Built lazily, and only when invalid. The shade images are computed into locals and moved in only
// when both are done, so if shading throws the members stay empty and the next call tries again.
void TCvSourceImage::PrepareOverlay() {
  const TBitmap32* picture = Picture();
  if (FOverlayReady || !picture) return;
  if (!FGrayImage || !FMarkImage) {
    auto gray = std::make_unique<TBitmap32>();
    auto mark = std::make_unique<TBitmap32>();
    CvPrepareShadeImages(*picture, *gray, *mark);
    FGrayImage = std::move(gray);
    FMarkImage = std::move(mark);
  }
  // The overlay bitmap is kept and refilled, since CvBuildRegionOverlay resizes it.
  if (!FOverlay) FOverlay = std::make_unique<TBitmap32>();
  CvBuildRegionOverlay(*picture, *FGrayImage, *FMarkImage, FShape, *FOverlay);
  FOverlayReady = true;
}

const TBitmap32* TCvSourceImage::Overlay() {
  PrepareOverlay();
  // Returns null when there is no picture to build from.
  return FOverlayReady ? FOverlay.get() : nullptr;
}

// P lies one pixel up and to the left of the region, and Q at its exclusive right and bottom, so
// the frame runs just outside the region's pixels.
QPoint TCvSourceImage::CornerP() const { return ContentToClient(FShape.Region.Left - 1, FShape.Region.Top - 1); }
QPoint TCvSourceImage::CornerQ() const { return ContentToClient(FShape.Region.Right, FShape.Region.Bottom); }

void TCvSourceImage::PaintImage(QPainter& APainter) {
  // The cached display is rebuilt when it is invalid, when the picture is no longer valid, or when
  // the paint device has changed size.
  if (!PictureValid()) FDisplayReady = false;
  const QSize size(APainter.device()->width(), APainter.device()->height());
  if (!FDisplayReady || FDisplay.size() != size) {
    // The display takes the background the back buffer would show, then
    // the overlay in place of the picture and the inverted frame.
    FDisplay = QImage(size, QImage::Format_RGB32);
    {
      // The scope ends this painter before the frame is written pixel by pixel into FDisplay.
      QPainter painter(&FDisplay);
      TCvSourceDestImage::PaintImage(painter);
      if (const TBitmap32* overlay = Overlay()) {
        // Source mode makes the overlay replace the background beneath it instead of blending with
        // it.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(PicturePosition(), CvBitmap32Image(*overlay));
      }
    }
    if (Picture()) CvXorRegionFrame(FDisplay, CornerP(), CornerQ());
    FDisplayReady = true;
  }
  // The display is copied as it is, and the default mode is restored afterwards for later painting
  // on APainter.
  APainter.setCompositionMode(QPainter::CompositionMode_Source);
  APainter.drawImage(0, 0, FDisplay);
  APainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

int32_t TCvSourceImage::HitTest(const QPoint& AClient) const {
  // Without a picture, no handle can be hit.
  if (!Picture()) return 0;
  return CvRegionHitTest(CornerP(), CornerQ(), AClient);
}

void TCvSourceImage::SetHandleCursor(int32_t AHandle) { viewport()->setCursor(CvRegionHandleCursor(AHandle)); }

void TCvSourceImage::DragTo(const QPoint& APoint) {
  const TBitmap32* picture = Picture();
  if (!picture) return;
  const int32_t handle = FDrag.Handle;
  // Returns when nothing changed, so nothing is repainted. The cursor is set again only when a
  // flip changed the handle.
  if (!CvRegionDragTo(picture->Width(), picture->Height(), FShape.Region, FDrag, APoint)) return;
  if (FDrag.Handle != handle) SetHandleCursor(FDrag.Handle);
  // For example, a 320 by 200 region shows as Region 320x200.
  setWindowTitle(QStringLiteral("Region %1x%2").arg(FShape.Region.Width()).arg(FShape.Region.Height()));
  ShapeChanged();
}

void TCvSourceImage::mousePressEvent(QMouseEvent* AEvent) {
  ShellGuardedCall(this, [&] {
    // A press during a drag, such as from a second button, only ends the drag.
    if (FDragging) {
      FDragging = false;
      return;
    }
    if (AEvent->button() != Qt::LeftButton) return;
    const QPoint point = AEvent->position().toPoint();
    const int32_t handle = HitTest(point);
    if (handle == 0) return;
    // The press point and the region are kept for handle 5, which moves the region relative to
    // them.
    FDrag.Handle = handle;
    FDrag.Start = ClientToContent(point.x(), point.y());
    FDrag.Region = FShape.Region;
    FDragging = true;
  });
}

void TCvSourceImage::mouseMoveEvent(QMouseEvent* AEvent) {
  ShellGuardedCall(this, [&] {
    const QPoint point = AEvent->position().toPoint();
    // While dragging, pointer positions go to DragTo in content coordinates. Otherwise the cursor
    // shows the handle under the pointer, or the arrow.
    if (FDragging) {
      DragTo(ClientToContent(point.x(), point.y()));
      return;
    }
    SetHandleCursor(HitTest(point));
  });
}

// Releasing any button ends the drag.
void TCvSourceImage::mouseReleaseEvent(QMouseEvent*) { FDragging = false; }
