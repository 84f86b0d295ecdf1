#include "app/controls/CvImageViews.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

TBitmap32 SolidPicture(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 picture(AWidth, AHeight);
  picture.Clear(AColor);
  return picture;
}

// A view of a fixed client size (inside its border) for the bar rules.
struct TView {
  explicit TView(int32_t AClientWidth = 200, int32_t AClientHeight = 100) {
    View.resize(AClientWidth + 2 * View.frameWidth(), AClientHeight + 2 * View.frameWidth());
    View.show();
  }
  TCvSourceDestImage View;
};

int64_t GTicks = 0;
int64_t TestTicks() { return GTicks; }

TEST(TCvSourceDestImage, SmallPictureCentredWithoutBars) {
  TView v;
  const TBitmap32 small = SolidPicture(100, 50, CvColor32(0xFF, 0, 0));
  v.View.SetPicture(&small);
  EXPECT_FALSE(v.View.HorzBarVisible());
  EXPECT_FALSE(v.View.VertBarVisible());
  EXPECT_EQ(v.View.PicturePosition(), QPoint(50, 25));
  EXPECT_EQ(v.View.ClientToContent(50, 25), QPoint(0, 0));

  // Wider than the client area: the horizontal bar starts centred.
  const TBitmap32 wide = SolidPicture(400, 50, CvColor32(0, 0xFF, 0));
  v.View.SetPicture(&wide);
  EXPECT_TRUE(v.View.HorzBarVisible());
  EXPECT_FALSE(v.View.VertBarVisible());
  EXPECT_EQ(v.View.ClientWidth(), 200);
  EXPECT_EQ(v.View.GetHorzPos(), 100);
  EXPECT_EQ(v.View.ContentToClient(100, 0).x(), 0);
  EXPECT_EQ(v.View.PicturePosition().x(), -100);

  // Without content no bar shows.
  v.View.SetPicture(nullptr);
  EXPECT_FALSE(v.View.HorzBarVisible());
  EXPECT_FALSE(v.View.VertBarVisible());
}

TEST(TCvSourceDestImage, TallContentNeedsBothBarsOnceTheVerticalOneNarrowsTheClient) {
  TView v;
  const int32_t extent = v.View.verticalScrollBar()->sizeHint().width();
  // Exactly as wide as the client area, but too high: the vertical bar
  // takes width, and then the horizontal bar is needed too.
  const TBitmap32 picture = SolidPicture(200, 300, 0xFF000000);
  v.View.SetPicture(&picture);
  EXPECT_TRUE(v.View.VertBarVisible());
  EXPECT_TRUE(v.View.HorzBarVisible());
  EXPECT_EQ(v.View.ClientWidth(), 200 - extent);
  EXPECT_EQ(v.View.verticalScrollBar()->pageStep(), v.View.ClientHeight());

  v.View.SetScrollBars(TCvScrollBars::ssNone);
  EXPECT_FALSE(v.View.VertBarVisible());
  EXPECT_FALSE(v.View.HorzBarVisible());
}

TEST(TCvSourceDestImage, ZoomKeepsTheRelativePosition) {
  TView v;
  const TBitmap32 picture = SolidPicture(400, 50, 0xFF000000);
  v.View.SetPicture(&picture);
  v.View.SetHorzPos(40);
  const TBitmap32 zoomed = SolidPicture(800, 100, 0xFF000000);
  v.View.SetPicture(&zoomed);
  EXPECT_EQ(v.View.GetHorzPos(), 80);
}

TEST(TCvSourceDestImage, CommandsAndClamping) {
  TView v;
  const TBitmap32 picture = SolidPicture(1000, 50, 0xFF000000);
  v.View.SetPicture(&picture);
  v.View.HandleScroll(QAbstractSlider::SliderToMaximum, Qt::Horizontal);
  EXPECT_EQ(v.View.GetHorzPos(), 1000 - 200);
  v.View.SetHorzPos(5000);
  EXPECT_EQ(v.View.GetHorzPos(), 800);
  v.View.SetHorzPos(-5);
  EXPECT_EQ(v.View.GetHorzPos(), 0);
  v.View.HandleScroll(QAbstractSlider::SliderPageStepAdd, Qt::Horizontal);
  EXPECT_EQ(v.View.GetHorzPos(), 200);
  v.View.HandleScroll(QAbstractSlider::SliderSingleStepAdd, Qt::Horizontal);
  EXPECT_EQ(v.View.GetHorzPos(), 200 + int32_t(ShellGetDpiForWindow(&v.View)) * 10 / 96);
  v.View.HandleScroll(QAbstractSlider::SliderToMinimum, Qt::Horizontal);
  EXPECT_EQ(v.View.GetHorzPos(), 0);
  // No vertical bar: vertical commands do nothing.
  v.View.HandleScroll(QAbstractSlider::SliderToMaximum, Qt::Vertical);
  EXPECT_EQ(v.View.GetVertPos(), 0);
}

TEST(TCvSourceDestImage, WheelNotchesAccumulate) {
  TCvScrollControl::SetTickSource(&TestTicks);
  QApplication::setWheelScrollLines(3);
  TView v;
  const TBitmap32 picture = SolidPicture(100, 1000, 0xFF000000);
  v.View.SetPicture(&picture);
  v.View.SetVertPos(500);
  const int32_t amount = 3 * v.View.GetLineSize();

  GTicks = 10000;
  v.View.MouseWheelScroll(-120, true);
  GTicks += 10;
  v.View.MouseWheelScroll(-120, true);
  EXPECT_EQ(v.View.GetVertPos(), 500 + 2 * amount);

  // Small deltas gather until they make a pixel; a reversal drops what the
  // old direction had gathered.
  v.View.SetVertPos(500);
  v.View.MouseWheelScroll(4, true);
  v.View.MouseWheelScroll(-1, true);
  v.View.MouseWheelScroll(-4, true);
  EXPECT_EQ(v.View.GetVertPos(), 501);
  // So does a pause of more than twice the double-click time.
  v.View.MouseWheelScroll(-4, true);
  GTicks += 2 * QApplication::doubleClickInterval() + 1;
  v.View.MouseWheelScroll(-1, true);
  EXPECT_EQ(v.View.GetVertPos(), 501);
  v.View.MouseWheelScroll(-4, true);
  EXPECT_EQ(v.View.GetVertPos(), 502);

  // No horizontal bar: the horizontal wheel does nothing.
  v.View.MouseWheelScroll(-120, false);
  EXPECT_EQ(v.View.GetHorzPos(), 0);
  TCvScrollControl::SetTickSource(nullptr);
}

TEST(TCvSourceDestImage, CheckerboardBehindACentredPicture) {
  TView v(64, 32);
  const TBitmap32 picture = SolidPicture(16, 8, CvColor32(0x10, 0x20, 0x30, 0x00));
  v.View.SetPicture(&picture);
  const QImage image = v.View.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(64, 32));
  const QRgb gray = qRgb(0xEE, 0xEE, 0xEE);
  const QRgb white = qRgb(0xFF, 0xFF, 0xFF);
  EXPECT_EQ(image.pixel(0, 0), gray);
  EXPECT_EQ(image.pixel(8, 0), white);
  EXPECT_EQ(image.pixel(0, 8), white);
  EXPECT_EQ(image.pixel(15, 15), gray);
  EXPECT_EQ(image.pixel(63, 31), gray);
  // The picture at (24, 12), opaque whatever its alpha.
  EXPECT_EQ(image.pixel(24, 12), qRgb(0x10, 0x20, 0x30));
  EXPECT_EQ(image.pixel(39, 19), qRgb(0x10, 0x20, 0x30));
  EXPECT_EQ(image.pixel(23, 12), white);
  EXPECT_EQ(image.pixel(40, 19), white);
  EXPECT_EQ(image.pixel(48, 16), gray);
}

}  // namespace
