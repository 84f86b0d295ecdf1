/*
 * Tests TvelShellDrawProgressBar by drawing a 100 by 12 bar onto a white image and scanning a
 * single row for one colour. Runs merges neighbouring matching pixels into spans, so the number
 * and positions of the spans show how many blocks were drawn and where.
 */
#include "shell/velShellProgressUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

namespace {

// Runs of the colour along one row: (first, last) pixel of each.
std::vector<std::pair<int, int>> Runs(const QImage& AImage, int AY, QRgb AColor) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < AImage.width(); ++x) {
    if (AImage.pixel(x, AY) != AColor) continue;
    // A matching pixel extends the last run only when it is adjacent to that run's end (x - 1);
    // otherwise it starts a new run.
    if (!runs.empty() && runs.back().second == x - 1)
      runs.back().second = x;
    else
      runs.emplace_back(x, x);
  }
  return runs;
}

QImage DrawBar(int32_t AMin, int32_t AMax, int32_t APosition, uint8_t AState = 0) {
  QImage image(100, 12, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  TvelShellDrawProgressBar bar;
  bar.Draw(&painter, TRect{0, 0, 100, 12}, AMin, AMax, APosition, AState);
  return image;
}

}  // namespace

TEST(ProgressBar, ClassicBlocksAtHalf) {
  const QRgb highlight = QApplication::palette().color(QPalette::Highlight).rgb();
  const auto runs = Runs(DrawBar(0, 100, 50), 6, highlight);
  // Bar area 96 by 8 from x 2: blocks of 5 every 7 pixels, the last from 42 to 47.
  ASSERT_EQ(runs.size(), 7u);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].first, 2 + 7 * int(i));
    EXPECT_EQ(runs[i].second, 2 + 7 * int(i) + 4);
  }
  EXPECT_EQ(Runs(DrawBar(0, 100, 50), 1, highlight).size(), 0u);  // rows 2..9 only
}

TEST(ProgressBar, PositionIsLimitedAndStatesHaveColours) {
  const QRgb highlight = QApplication::palette().color(QPalette::Highlight).rgb();
  // A position below the minimum draws no blocks at all.
  EXPECT_TRUE(Runs(DrawBar(0, 100, -5), 6, highlight).empty());
  EXPECT_EQ(Runs(DrawBar(0, 100, 500), 6, highlight).size(), 14u);  // ceiling(96 / 7)
  EXPECT_EQ(Runs(DrawBar(10, 10, 10), 6, highlight).size(), 14u);   // range 9..10, full
  // State 2 draws its blocks in yellow instead of the highlight colour, still 7 blocks at half.
  EXPECT_EQ(Runs(DrawBar(0, 100, 50, 2), 6, qRgb(255, 255, 0)).size(), 7u);
}
