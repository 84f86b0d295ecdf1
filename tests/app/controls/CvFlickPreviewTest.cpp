/*
 * Checks TCvFlickBox, which scales a list of 1-bit frames to its own size and shows them in turn
 * on each tick of a frame pacer. TFakePacers supplies the pacer and lets the tests tick it by
 * hand. Without it HasDwmFlush is false and the box does not play.
 */
#include "app/controls/CvFlickPreview.h"

#include "FakePacer.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Two 4 x 2 frames: black, then white.
std::unique_ptr<TCvBitmapList> BlackThenWhite(int32_t AWidth = 4, int32_t AHeight = 2) {
  auto frames = std::make_unique<TCvBitmapList>();
  // The first frame is left as made, which the tests read back as black; the second has every
  // pixel set to 1.
  frames->Add(std::make_unique<TCvBitmap1>(AWidth, AHeight, nullptr));
  auto white = std::make_unique<TCvBitmap1>(AWidth, AHeight, nullptr);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) white->SetPixel(x, y, 1);
  frames->Add(std::move(white));
  return frames;
}

QRgb Centre(QWidget& AWidget) {
  const QImage image = AWidget.grab().toImage();
  return image.pixel(image.width() / 2, image.height() / 2);
}

TEST(TCvFlickBox, NoPacerOffscreen) {
  EXPECT_FALSE(HasDwmFlush());
  const auto frames = BlackThenWhite();
  TCvFlickBox box(nullptr, 4, 2, *frames, 1);
  EXPECT_FALSE(box.Playing());
}

TEST(TCvFlickBox, TicksShowTheFramesInTurn) {
  TFakePacers pacers;
  EXPECT_TRUE(HasDwmFlush());
  const auto frames = BlackThenWhite();
  // A scale of 3 makes the 4 x 2 box 12 x 6, and the frames are resized to match.
  TCvFlickBox box(nullptr, 4, 2, *frames, 3);
  EXPECT_EQ(box.size(), QSize(12, 6));
  ASSERT_EQ(box.Frames().Count(), 2);
  EXPECT_EQ(box.Frames().GetBitmap(0)->Width(), 12);
  std::vector<int32_t> shown;
  std::vector<QRgb> colours;
  for (int i = 0; i < 4; ++i) {
    pacers.Tick();
    shown.push_back(box.ShownFrame());
    colours.push_back(Centre(box));
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 0, 1}));
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  EXPECT_EQ(colours, (std::vector<QRgb>{black, white, black, white}));
}

TEST(TCvFlickBox, FramesOfAnotherSizeAreStretchedToTheBox) {
  TFakePacers pacers;
  // Shown at a 2:1 pixel aspect: the 4 x 2 frames fill an 8 x 2 box.
  const auto frames = BlackThenWhite();
  // 8 x 2 at scale 2 gives 16 x 4, so the 4 x 2 frames are stretched four times across and twice
  // down.
  TCvFlickBox box(nullptr, 8, 2, *frames, 2);
  EXPECT_EQ(box.size(), QSize(16, 4));
  EXPECT_EQ(box.Frames().GetBitmap(1)->Width(), 16);
  EXPECT_EQ(box.Frames().GetBitmap(1)->Height(), 4);
}

TEST(TCvFlickBox, PacerStopsWithTheBox) {
  TFakePacers pacers;
  const auto frames = BlackThenWhite();
  {
    TCvFlickBox box(nullptr, 4, 2, *frames, 1);
    EXPECT_TRUE(box.Playing());
  }
  EXPECT_EQ(pacers.Log, (std::vector<std::string>{"start 1", "stop 1"}));
}

}  // namespace
