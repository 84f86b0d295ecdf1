/*
 * Tests the region editor at three levels. The first is the free geometry functions, which drag a
 * region by one of nine handles, place a target rectangle inside it and hit-test its handles. The
 * second is the shading that builds the gray, marked and overlay images, compared between one and
 * eight processors. The third is the TCvSourceImage widget, shown in a real window: mouse events
 * are sent to its viewport and on-screen pixels are read back through ContentToClient, so every
 * probe uses picture coordinates.
 */
#include "app/controls/CvRegionView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <random>

#include "app/controls/ComponentTestSupport.h"
#include "core/CvThreadJob.h"

namespace {

// Formats a rectangle as {Left,Top,Right,Bottom}, e.g. {40,30,140,110}, so a failed comparison
// prints all four edges; each value is followed by a comma and the last comma is overwritten by
// the brace.
std::string Show(const TRect& R) {
  std::string text = "{";
  for (const int32_t value : {R.Left, R.Top, R.Right, R.Bottom}) text.append(std::to_string(value)).append(",");
  text.back() = '}';
  return text;
}

// ---------------------------------------------------------------------------
// Dragging

struct TDragCase {
  const char* Name;
  // Handles are numbered 1 to 9 in reading order (1 top-left, 2 top-middle, 3 top-right, 4
  // middle-left, 5 centre, 6 middle-right, 7 bottom-left, 8 bottom-middle, 9 bottom-right), with 0
  // for none, as the hit and cursor tests below confirm.
  int32_t Handle;
  QPoint Point;
  TRect Expected;
  // An edge pushed past the opposite one swaps roles, so the handle held after the drag can differ
  // from the one grabbed.
  int32_t ExpectedHandle;
};

TEST(CvRegionDragTo, EdgesFollowFlipAndKeepEightPixels) {
  // A 320 x 200 picture with the region 40..140 x 30..110.
  const TRect region{40, 30, 140, 110};
  const TDragCase cases[] = {
      {"top-left inside", 1, {50, 40}, {50, 40, 140, 110}, 1},
      {"top-left below the bottom edge", 1, {60, 150}, {60, 110, 140, 150}, 7},
      {"top-left beyond both edges", 1, {200, 150}, {140, 110, 200, 150}, 9},
      {"top-left beyond the right edge", 1, {200, 50}, {140, 50, 200, 110}, 3},
      {"top-left onto the bottom edge", 1, {50, 110}, {50, 102, 140, 110}, 1},
      {"top-right left of the left edge", 3, {10, 20}, {10, 20, 40, 110}, 1},
      {"top-right below the bottom edge", 3, {100, 130}, {40, 110, 100, 130}, 9},
      {"top-middle one pixel above the bottom", 2, {0, 109}, {40, 102, 140, 110}, 2},
      {"top-middle below the bottom edge", 2, {0, 115}, {40, 110, 140, 118}, 8},
      {"middle-left near the right edge", 4, {138, 0}, {132, 30, 140, 110}, 4},
      {"middle-left beyond the right edge", 4, {300, 0}, {140, 30, 300, 110}, 6},
      {"middle-right near the left edge", 6, {43, 70}, {40, 30, 48, 110}, 6},
      {"middle-right beyond the left edge", 6, {0, 70}, {0, 30, 40, 110}, 4},
      {"bottom-left above the top edge", 7, {60, 5}, {60, 5, 140, 30}, 1},
      {"bottom-left beyond the right edge", 7, {150, 100}, {140, 30, 150, 100}, 9},
      {"bottom-middle above the top edge", 8, {0, 10}, {40, 10, 140, 30}, 2},
      {"bottom-right outside the picture", 9, {1000, -1000}, {40, 0, 320, 30}, 3},
      {"bottom-right far outside", 9, {1000, 1000}, {40, 30, 320, 200}, 9},
      {"bottom-right above and left", 9, {10, 10}, {10, 10, 40, 30}, 1},
  };
  // Each case starts afresh from the same region. The drag holds the handle, an empty start point
  // and the region as it was when the drag began.
  for (const TDragCase& c : cases) {
    TRect r = region;
    TCvRegionDrag drag{c.Handle, {}, region};
    EXPECT_TRUE(CvRegionDragTo(320, 200, r, drag, c.Point)) << c.Name;
    EXPECT_EQ(Show(r), Show(c.Expected)) << c.Name;
    EXPECT_EQ(drag.Handle, c.ExpectedHandle) << c.Name;
    EXPECT_GE(r.Width(), 8) << c.Name;
    EXPECT_GE(r.Height(), 8) << c.Name;
  }
}

// The centre handle shifts the start region by the point's offset from (90,70): (100,75) is
// +10,+5, giving {50,35,150,115}. A shift past the picture is pushed back with the 100 x 80 size
// kept: (400,300) asks for right 450 and bottom 340, so the region ends at 320 and 200 and starts
// at 220 and 120.
TEST(CvRegionDragTo, CentreMovesTheStartRegionAndStopsAtTheBorder) {
  const TRect region{40, 30, 140, 110};
  struct {
    QPoint Point;
    TRect Expected;
  } cases[] = {
      {{100, 75}, {50, 35, 150, 115}},
      {{0, 0}, {0, 0, 100, 80}},           // pushed back at the top-left
      {{400, 300}, {220, 120, 320, 200}},  // pushed back at the bottom-right
      {{-50, 70}, {0, 30, 100, 110}},
  };
  for (const auto& c : cases) {
    TRect r = region;
    TCvRegionDrag drag{5, {90, 70}, region};
    CvRegionDragTo(320, 200, r, drag, c.Point);
    EXPECT_EQ(Show(r), Show(c.Expected));
    EXPECT_EQ(drag.Handle, 5);
  }
  // The move is measured from the drag's start, not from the last step.
  TRect r = region;
  TCvRegionDrag drag{5, {90, 70}, region};
  CvRegionDragTo(320, 200, r, drag, {0, 0});
  CvRegionDragTo(320, 200, r, drag, {100, 75});
  EXPECT_EQ(Show(r), Show(TRect{50, 35, 150, 115}));
}

// Handle 2 moves only the top edge, so a point at y 30, the current top, changes nothing whatever
// its x, and the call returns false. Handle 0 drags nothing.
TEST(CvRegionDragTo, NoChangeAndNoHandle) {
  TRect r{40, 30, 140, 110};
  TCvRegionDrag drag{2, {}, r};
  EXPECT_FALSE(CvRegionDragTo(320, 200, r, drag, {77, 30}));
  drag.Handle = 0;
  EXPECT_FALSE(CvRegionDragTo(320, 200, r, drag, {0, 0}));
  EXPECT_EQ(Show(r), Show(TRect{40, 30, 140, 110}));
}

// ---------------------------------------------------------------------------
// Target rectangle

TEST(CvRegionArea, TargetByPositionAndAspect) {
  // A 512 x 400 region.
  const TRect region{10, 20, 522, 420};
  // The aspect pair scales the target: CvMakePair(1,2) doubles its width and CvMakePair(2,1) its
  // height, so 256 x 192 becomes 512 x 192 or 256 x 384 in the centred cases.
  const uint64_t square = CvMakePair(1, 1);
  // Target is where the W x H result lands; Used is the part of it that lies inside the region.
  struct {
    const char* Name;
    int32_t W, H;
    uint64_t Aspect;
    TCvPositionMode Position;
    TRect Target, Used;
  } cases[] = {
      {"stretched", 256, 192, square, TCvPositionMode::poStretched, region, region},
      {"fit result in source",
       256,
       192,
       square,
       TCvPositionMode::poFitResultInSource,
       {10, 28, 522, 412},
       {10, 28, 522, 412}},
      {"fit source in result", 256, 192, square, TCvPositionMode::poFitSourceInResult, {0, 20, 533, 420}, region},
      {"centred", 256, 192, square, TCvPositionMode::poCentred, {138, 124, 394, 316}, {138, 124, 394, 316}},
      {"centred, wide pixels 2:1",
       256,
       192,
       CvMakePair(1, 2),
       TCvPositionMode::poCentred,
       {10, 124, 522, 316},
       {10, 124, 522, 316}},
      {"centred, tall pixels 1:2",
       256,
       192,
       CvMakePair(2, 1),
       TCvPositionMode::poCentred,
       {138, 28, 394, 412},
       {138, 28, 394, 412}},
      {"centred, larger than the region", 640, 480, square, TCvPositionMode::poCentred, {-54, -20, 586, 460}, region},
  };
  // The 512 x 400 region is centred at (266,220). Centred 256 x 192 spans 266 ± 128 and 220 ± 96.
  // Fitting the result in the source scales by 2 to 512 x 384, at 28..412. Fitting the source in
  // the result scales by 400/192 to about 533 wide, past the region, so Used falls back to the
  // region itself.
  for (const auto& c : cases) {
    const TCvRegionArea area = CvRegionArea(region, c.W, c.H, c.Aspect, c.Position);
    EXPECT_TRUE(area.HasTarget) << c.Name;
    EXPECT_EQ(Show(area.Target), Show(c.Target)) << c.Name;
    EXPECT_EQ(Show(area.Used), Show(c.Used)) << c.Name;
  }
  // Without a target size the region is used whole and there is no target.
  const TCvRegionArea none = CvRegionArea(region, 0, 192, square, TCvPositionMode::poCentred);
  EXPECT_FALSE(none.HasTarget);
  EXPECT_EQ(Show(none.Used), Show(region));
}

// ---------------------------------------------------------------------------
// Handles

TEST(CvRegionHitTest, SquaresInHandleOrder) {
  // Handles sit at x 9, 54, 100 and y 19, 49, 80. Each is a square reaching 4 pixels either way,
  // so (5,15) and (13,23) hit handle 1 while (4,19) and (14,19) miss.
  const QPoint p(9, 19), q(100, 80);  // middles at (54, 49)
  struct {
    QPoint Point;
    int32_t Handle;
  } cases[] = {
      {{9, 19}, 1},   {{5, 15}, 1},   {{13, 23}, 1},  {{4, 19}, 0},   {{14, 19}, 0}, {{54, 19}, 2},
      {{100, 19}, 3}, {{9, 49}, 4},   {{54, 49}, 5},  {{104, 53}, 6}, {{9, 80}, 7},  {{54, 84}, 8},
      {{104, 84}, 9}, {{105, 80}, 0}, {{100, 85}, 0}, {{30, 30}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CvRegionHitTest(p, q, c.Point), c.Handle) << c.Point.x() << "," << c.Point.y();
  // Overlapping squares of a small region: the lower number wins.
  EXPECT_EQ(CvRegionHitTest({0, 0}, {8, 8}, {4, 4}), 1);
  EXPECT_EQ(CvRegionHitTest({0, 0}, {8, 8}, {9, 4}), 3);
}

TEST(CvRegionHitTest, CursorsByHandle) {
  // Corners get the diagonal resize cursor matching their diagonal (1 and 9 one way, 3 and 7 the
  // other), 2 and 8 vertical, 4 and 6 horizontal, the centre the move cursor, and 0 the arrow.
  const Qt::CursorShape expected[] = {Qt::ArrowCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                      Qt::SizeHorCursor, Qt::SizeAllCursor,   Qt::SizeHorCursor, Qt::SizeBDiagCursor,
                                      Qt::SizeVerCursor, Qt::SizeFDiagCursor};
  for (int32_t handle = 0; handle <= 9; ++handle) EXPECT_EQ(CvRegionHandleCursor(handle), expected[handle]) << handle;
}

// ---------------------------------------------------------------------------
// Shading

TBitmap32 RandomPicture(int32_t AWidth, int32_t AHeight, uint32_t ASeed) {
  // The fixed seed gives both runs the same picture. Every third column takes a fresh random
  // opaque colour, and the two columns after it copy it.
  std::mt19937 random(ASeed);
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      // Runs of equal pixels, as pictures have them.
      picture.SetPixel(x, y, x % 3 == 0 || x == 0 ? (random() | 0xFF000000) : picture.GetPixel(x - 1, y));
  return picture;
}

// One pixel each of white, black, strong red and transparent white, shaded as one row into a gray
// image and a marked-colour image.
TEST(CvShadeRows, DarkerGrayAndDarkerColour) {
  TBitmap32 picture(4, 1);
  picture.SetPixel(0, 0, CvColor32(255, 255, 255));
  picture.SetPixel(1, 0, CvColor32(0, 0, 0));
  picture.SetPixel(2, 0, CvColor32(220, 40, 30));
  picture.SetPixel(3, 0, CvColor32(255, 255, 255, 0));  // alpha plays no part
  TBitmap32 gray(4, 1), mark(4, 1);
  CvShadeRows(picture, gray, mark, 0, 0);
  // White: L* 100 becomes 75 (sRGB 184.6) and 90 (sRGB 226.3).
  EXPECT_EQ(gray.GetPixel(0, 0), CvColor32(185, 185, 185));
  EXPECT_EQ(mark.GetPixel(0, 0), CvColor32(226, 226, 226));
  EXPECT_EQ(gray.GetPixel(3, 0), gray.GetPixel(0, 0));
  // Black cannot get darker.
  EXPECT_EQ(gray.GetPixel(1, 0), CvColor32(0, 0, 0));
  EXPECT_EQ(mark.GetPixel(1, 0), CvColor32(0, 0, 0));
  // Red: the gray is gray and darker; the marked colour keeps its hue.
  const TColor32 g = gray.GetPixel(2, 0), m = mark.GetPixel(2, 0);
  EXPECT_EQ(RedComponent(g), GreenComponent(g));
  EXPECT_EQ(RedComponent(g), BlueComponent(g));
  EXPECT_LT(RedComponent(g), 100);
  EXPECT_LT(RedComponent(m), 220);
  EXPECT_GT(RedComponent(m), 3 * GreenComponent(m));
  EXPECT_EQ(AlphaComponent(m), 0xFF);
}

// Shading and overlay are built once with one processor and once with eight, for a 4 x 8-cell
// stretched shape and a one-row-cell fit shape. All three outputs must match bit for bit, so
// splitting the work may not change a pixel.
TEST(CvShadeRows, SerialAndParallelShadingAndMarkingAgree) {
  const TBitmap32 picture = RandomPicture(97, 61, 7);
  TCvRegionShape shapes[2];
  shapes[0].Region = {5, 3, 90, 58};
  shapes[0].DestWidth = 40;
  shapes[0].DestHeight = 24;
  shapes[0].CellWidth = 4;
  shapes[0].CellHeight = 8;
  shapes[1] = shapes[0];
  shapes[1].CellHeight = 1;
  shapes[1].Position = TCvPositionMode::poFitResultInSource;
  const int32_t processors = ProcessorCount();
  for (const TCvRegionShape& shape : shapes) {
    TBitmap32 gray[2], mark[2], overlay[2];
    for (int32_t run = 0; run < 2; ++run) {
      SetProcessorCountForTesting(run == 0 ? 1 : 8);
      CvPrepareShadeImages(picture, gray[run], mark[run]);
      CvBuildRegionOverlay(picture, gray[run], mark[run], shape, overlay[run]);
    }
    SetProcessorCountForTesting(processors);
    // 97 * 61 is each bitmap's pixel count, so whole buffers are compared.
    EXPECT_TRUE(std::equal(gray[0].Bits(), gray[0].Bits() + 97 * 61, gray[1].Bits()));
    EXPECT_TRUE(std::equal(mark[0].Bits(), mark[0].Bits() + 97 * 61, mark[1].Bits()));
    EXPECT_TRUE(std::equal(overlay[0].Bits(), overlay[0].Bits() + 97 * 61, overlay[1].Bits()));
  }
}

// ---------------------------------------------------------------------------
// The view

// A shown view large enough for a 128 x 96 picture without bars.
struct TShownView {
  TShownView() {
    View.resize(200, 160);
    View.show();
  }
  // The view's pixel at picture point (X, Y), as the screen would show it.
  TColor32 Shown(int32_t AX, int32_t AY) {
    // Grabs the painted viewport as 32-bit RGB, reads the client pixel that the picture point maps
    // to, and forces alpha to 0xFF so it compares with opaque TColor32 values.
    const QImage image = View.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = View.ContentToClient(AX, AY);
    return image.pixel(at) | 0xFF000000;
  }
  void Mouse(QEvent::Type AType, const QPoint& AContent, Qt::MouseButton AButton, Qt::MouseButtons AButtons) {
    const QPoint at = View.ContentToClient(AContent.x(), AContent.y());
    // sendEvent delivers the event synchronously, so the view's drag state can be checked right
    // after this returns.
    QMouseEvent event(AType, QPointF(at), View.viewport()->mapToGlobal(QPointF(at)), AButton, AButtons, Qt::NoModifier);
    QApplication::sendEvent(View.viewport(), &event);
  }
  TCvSourceImage View;
};

constexpr TColor32 Colour = CvColor32(200, 120, 40);

TEST(TCvSourceImage, OverlayShowsGrayOutsideOriginalInsideAndMarkedCells) {
  TBitmap32 picture(128, 96);
  picture.Clear(Colour);
  TBitmap32 one(1, 1), gray(1, 1), mark(1, 1);
  one.SetPixel(0, 0, Colour);
  CvShadeRows(one, gray, mark, 0, 0);
  // Shading one pixel of the same colour gives the reference gray G and marked M that the overlay
  // must show; O is the untouched original.
  const TColor32 G = gray.GetPixel(0, 0), M = mark.GetPixel(0, 0), O = Colour;

  TShownView v;
  v.View.OriginalChanged(&picture);
  // Region 96 x 64; handles at x 15, 63, 112 and y 15, 47, 80 stay clear of the probes.
  const TRect region{16, 16, 112, 80};
  struct {
    const char* Name;
    int32_t W, H;
    TCvPositionMode Position;
    int32_t CellW, CellH;
    // Probes: (x, y) and the colour expected there.
    std::vector<std::tuple<int32_t, int32_t, TColor32>> Probes;
  } cases[] = {
      {"no mode", 0, 0, TCvPositionMode::poStretched, 8, 8, {{5, 5, G}, {28, 28, O}, {36, 28, O}, {120, 90, G}}},
      {"8x8 cells, a checkerboard",
       96,
       64,
       TCvPositionMode::poStretched,
       8,
       8,
       {{5, 5, G}, {20, 20, O}, {28, 20, M}, {20, 28, M}, {28, 28, O}, {36, 28, M}, {28, 36, M}, {36, 36, O}}},
      {"8x1 cells, alternate columns",
       96,
       64,
       TCvPositionMode::poStretched,
       8,
       1,
       {{20, 20, O}, {28, 20, M}, {28, 28, M}, {36, 28, O}, {28, 36, M}}},
      {"cells 2 wide, no marks", 96, 64, TCvPositionMode::poStretched, 2, 8, {{28, 20, O}, {20, 28, O}}},
      // A square target in a wide region: bands left and right show gray.
      {"fit result in source",
       48,
       48,
       TCvPositionMode::poFitResultInSource,
       1,
       1,
       {{24, 40, G}, {40, 40, O}, {90, 40, O}, {100, 40, G}}},
      // The target 16..112 x 0..96 reaches beyond the region; its 16-pixel
      // cells start at its top, and its part outside the region stays gray.
      {"fit source in result",
       48,
       48,
       TCvPositionMode::poFitSourceInResult,
       8,
       8,
       {{40, 8, G}, {20, 20, M}, {40, 20, O}, {56, 20, M}, {40, 40, M}, {56, 40, O}, {40, 88, G}}},
  };
  // One shown view is reconfigured with all four settings per case, so nothing carries over.
  for (const auto& c : cases) {
    v.View.SetRegion(region);
    v.View.SetDestSize(CvMakePair(c.W, c.H));
    v.View.SetPosition(c.Position);
    v.View.SetCellSize(c.CellW, c.CellH);
    for (const auto& [x, y, colour] : c.Probes) EXPECT_EQ(v.Shown(x, y), colour) << c.Name << " at " << x << "," << y;
  }
}

// Frame and handle outlines invert the RGB of what lies beneath, so the expected colours are the
// picture colour or the outside gray XOR 0x00FFFFFF.
TEST(TCvSourceImage, DashedFrameAndHandlesAreInverted) {
  TBitmap32 picture(128, 96);
  picture.Clear(Colour);
  TShownView v;
  v.View.OriginalChanged(&picture);
  v.View.SetRegion({16, 16, 112, 80});
  const TColor32 G = v.View.Overlay()->GetPixel(0, 0);  // outside the region
  const TColor32 inside = Colour ^ 0x00FFFFFF, outside = G ^ 0x00FFFFFF;
  // The frame runs one pixel outside the region: from x = 15, 18 pixels
  // drawn, 6 left out.
  EXPECT_EQ(v.Shown(30, 15), outside);
  EXPECT_EQ(v.Shown(35, 15), G);
  EXPECT_EQ(v.Shown(30, 16), Colour);
  EXPECT_EQ(v.Shown(112, 30), outside);
  EXPECT_EQ(v.Shown(15, 40), outside);
  EXPECT_EQ(v.Shown(45, 80), outside);
  // The handle outlines, 9 pixels wide, unfilled: here the top-middle one
  // around (63, 15) and the bottom-right one around (112, 80).
  EXPECT_EQ(v.Shown(59, 11), outside);
  EXPECT_EQ(v.Shown(67, 19), inside);
  EXPECT_EQ(v.Shown(63, 11), outside);
  EXPECT_EQ(v.Shown(63, 18), Colour);
  EXPECT_EQ(v.Shown(108, 84), outside);
}

// A 320 x 240 picture in a 400 x 320 view. The region starts as the whole picture and the text
// stays empty until a drag.
TEST(TCvSourceImage, DragByMouseSetsRegionAndText) {
  TBitmap32 picture(320, 240);
  picture.Clear(Colour);
  TShownView v;
  v.View.resize(400, 320);
  v.View.OriginalChanged(&picture);
  EXPECT_EQ(Show(v.View.Region()), Show(TRect{0, 0, 320, 240}));
  EXPECT_TRUE(v.View.Text().isEmpty());

  // The bottom-right handle, dragged to (256, 192).
  v.Mouse(QEvent::MouseButtonPress, {320, 240}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(v.View.Dragging());
  EXPECT_EQ(v.View.DragHandle(), 9);
  v.Mouse(QEvent::MouseMove, {256, 192}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Show(v.View.Region()), Show(TRect{0, 0, 256, 192}));
  EXPECT_EQ(v.View.Text(), QStringLiteral("Region 256x192"));
  // Another button ends the drag; moving then changes nothing.
  v.Mouse(QEvent::MouseButtonPress, {256, 192}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  EXPECT_FALSE(v.View.Dragging());
  v.Mouse(QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Show(v.View.Region()), Show(TRect{0, 0, 256, 192}));

  // Away from the handles nothing starts; the centre handle moves.
  v.Mouse(QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(v.View.Dragging());
  v.Mouse(QEvent::MouseButtonRelease, {60, 60}, Qt::LeftButton, Qt::NoButton);
  // (128,96) is the centre of the 256 x 192 region, so handle 5 takes it. The move to (200,150)
  // shifts by +72,+54 to {72,54,328,246}, which is pushed back inside as {64,48,320,240}, with
  // size and text unchanged.
  v.Mouse(QEvent::MouseButtonPress, {128, 96}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(v.View.DragHandle(), 5);
  v.Mouse(QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton);
  v.Mouse(QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(v.View.Dragging());
  EXPECT_EQ(Show(v.View.Region()), Show(TRect{64, 48, 320, 240}));
  EXPECT_EQ(v.View.Text(), QStringLiteral("Region 256x192"));
}

// Loading into the source resets the region to the whole new picture and rebuilds the overlay at
// its width. Switching sources shows the other picture, and a destroyed source is unlinked, after
// which painting must still work with no picture.
TEST(TCvSourceImage, FollowsItsSource) {
  TCvSource source;
  source.LoadFromStream("a.bmp", EncodeBmp(components::SolidPicture(40, 30, 1, 2, 3).View()));
  auto source2 = std::make_unique<TCvSource>();
  source2->LoadFromStream("b.bmp", EncodeBmp(components::SolidPicture(20, 10, 1, 2, 3).View()));
  TShownView v;
  v.View.SetSource(&source);
  ASSERT_NE(v.View.Picture(), nullptr);
  EXPECT_EQ(Show(v.View.Region()), Show(TRect{0, 0, 40, 30}));
  v.View.SetRegion({5, 5, 20, 20});
  // A new picture of the source: the whole of it.
  source.LoadFromStream("c.bmp", EncodeBmp(components::SolidPicture(50, 20, 1, 2, 3).View()));
  EXPECT_EQ(Show(v.View.Region()), Show(TRect{0, 0, 50, 20}));
  ASSERT_NE(v.View.Overlay(), nullptr);
  EXPECT_EQ(v.View.Overlay()->Width(), 50);

  v.View.SetSource(source2.get());
  EXPECT_EQ(v.View.Picture(), source2->Picture());
  EXPECT_EQ(Show(v.View.Region()), Show(TRect{0, 0, 20, 10}));
  // The source goes: its picture is no longer shown.
  source2.reset();
  EXPECT_EQ(v.View.Source(), nullptr);
  EXPECT_EQ(v.View.Picture(), nullptr);
  EXPECT_EQ(v.View.Overlay(), nullptr);
  v.View.viewport()->grab();
}

}  // namespace
