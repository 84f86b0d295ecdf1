/*
 * Tests flicker dithering, where each pixel is drawn as a pair of colours over two frames and the
 * result bitmap shows their mix. TCvFlickMap is checked first: its table of earlier neighbours
 * sorted by squared distance, and ChooseFrame, which decides from already set cells, or from pixel
 * parity when none is lit, which frame takes the brighter colour. The DitherFlicker* methods of
 * TCvImage are then checked end to end. Each returns a bitmap of mix indexes whose Frames() hold
 * the two per-frame bitmaps, and optionally fills a TCvScreen8 with a combined byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvFlicker.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"

namespace {

using enum TCvDitherMethod;

// Every pixel gets the same linear colour through InitLinRGB.
std::unique_ptr<TCvImage> Filled(int32_t W, int32_t H, const TCvLinRGBColor& AColor) {
  auto img = std::make_unique<TCvImage>(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) img->GetPixels(x, y)->InitLinRGB(AColor);
  return img;
}

// Only method and serpentine are set; error diffusion stays at the value Create gives unless a
// test sets it.
std::unique_ptr<TCvDestEngineOptions> FlickerOptions(TCvDitherMethod AMethod, bool ASerpentine) {
  auto o = TCvDestEngineOptions::Create();
  o->SetDitherMethod(AMethod);
  o->SetSerpentine(ASerpentine);
  return o;
}

// Entries keep the list order, so a colour's list position is its index in the frame * count +
// frame pair tables built from it.
TCvPalette256 Colours(std::initializer_list<TCvLinRGBColor> AColors) {
  TCvPalette256 p;
  for (const auto& c : AColors) p.AddLinRGB(c);
  return p;
}

// Frame 0 or 1 of a flicker result, as a bitmap of base palette indexes.
TCvBitmap& Frame(TCvBitmap& AResult, int32_t AIndex) { return *AResult.Frames()->GetBitmap(AIndex); }

}  // namespace

TEST(CvFlickMap, NeighbourTable) {
  TCvFlickMap map(1, 1);
  // 628 is half of the 1256 nonzero offsets with DX^2 + DY^2 <= 400: the disc of radius 20 has
  // 1257 lattice points, and only the half before the current pixel is kept.
  ASSERT_EQ(map.NeighbourCount(), 628);
  std::set<std::pair<int, int>> seen;
  for (int32_t i = 0; i < map.NeighbourCount(); ++i) {
    const auto& n = map.Neighbour(i);
    // Only rows above, or cells to the left in the same row, are taken, so every cell read has
    // already been decided in scan order.
    EXPECT_TRUE(n.DY < 0 || (n.DY == 0 && n.DX < 0)) << "visited before the current pixel";
    EXPECT_EQ(n.D2, n.DX * n.DX + n.DY * n.DY);
    EXPECT_LE(n.D2, 400);
    if (i > 0) {
      // Ascending squared distance lets a search stop at the nearest ring that decides.
      EXPECT_LE(map.Neighbour(i - 1).D2, n.D2);
    }
    seen.insert({n.DX, n.DY});
  }
  EXPECT_EQ(seen.size(), 628u) << "no offset twice";
  // Equal distances keep the order of generation: the row above (right to
  // left), then the current row.
  EXPECT_EQ(map.Neighbour(0).DX, 0);
  EXPECT_EQ(map.Neighbour(0).DY, -1);
  EXPECT_EQ(map.Neighbour(1).DX, -1);
  EXPECT_EQ(map.Neighbour(1).DY, 0);
  EXPECT_EQ(map.Neighbour(2).DX, 1);   // (1, -1) comes before (-1, -1)
  EXPECT_EQ(map.Neighbour(3).DX, -1);
  EXPECT_EQ(map.Neighbour(627).D2, 400);
}

TEST(CvFlickMap, ChooseFrame) {
  TCvFlickMap map(4, 3);
  EXPECT_TRUE(map.ChooseFrame(0, 0)) << "no neighbours: parity of (0, 0)";
  // SetCell takes the cell's weight in frame 0, then frame 1. As the later cases show, true means
  // frame 0 takes the brighter colour, so next to a cell lit only in frame 0 the answer is false.
  map.SetCell(0, 0, 1, 0);
  EXPECT_FALSE(map.ChooseFrame(1, 0)) << "frame 0 is brighter next door";
  // Cells past either edge come back as nullptr, so lookups there find nothing.
  EXPECT_EQ(map.GetCell(-1, 0), nullptr);
  EXPECT_EQ(map.GetCell(4, 0), nullptr);
  // Tie in the three next cells: the nearest ring with flicker decides. At
  // (3, 1) the cells (2, 1), (2, 0), (3, 0) are unlit; (1, 0) lies at
  // distance^2 5, lit in frame 1 only, so frame 0 gets the brighter colour.
  map.SetCell(0, 0, 0, 0);
  map.SetCell(1, 0, 0, 1);
  EXPECT_TRUE(map.ChooseFrame(3, 1));
  map.SetCell(1, 0, 1, 0);
  EXPECT_FALSE(map.ChooseFrame(3, 1));
  // Mirrored: loop column 0 is physical column 3.
  map.SetMirrored(true);
  // While mirrored, loop column 0 is physical column 3, so the unmirrored read below finds the
  // weight at (3, 2).
  map.SetCell(0, 2, 1, 0);
  map.SetMirrored(false);
  EXPECT_EQ(map.GetCell(3, 2)->W0, 1.0);
  map.SetMirrored(true);
  // Parity follows the physical column: unmirrored, (0, 2) would be even.
  EXPECT_FALSE(map.Parity(0, 2)) << "physical 3 + 2 is odd";
}

// Both an even and an odd width are run, with and without serpentine rows, and each must give the
// same (x + y) checkerboard.
TEST(CvFlickerBW, HalfGrayBecomesACheckerboard) {
  for (bool serpentine : {false, true})
    for (int32_t w : {4, 5}) {
      SCOPED_TRACE(testing::Message() << "width " << w << (serpentine ? " serpentine" : ""));
      auto img = Filled(w, 3, {0.5, 0.5, 0.5});
      auto o = FlickerOptions(dmFloydSteinberg, serpentine);
      std::vector<uint8_t> bytes(size_t(w * 3));
      TCvScreen8 screen(w, 3, bytes);
      auto r = img->DitherFlickerBW(nullptr, *o, &screen);
      ASSERT_EQ(r->Frames()->Count(), 2);
      r->SetMirrored(false);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const int even = (x + y) % 2 == 0;
          // Index 1 is the black/white mix; 0 and 2 are solid black and white, as the next test
          // shows.
          EXPECT_EQ(r->GetPixel(x, y), 1) << x << "," << y;
          EXPECT_EQ(Frame(*r, 0).GetPixel(x, y), even) << x << "," << y;
          EXPECT_EQ(Frame(*r, 1).GetPixel(x, y), 1 - even) << x << "," << y;
          // The screen byte is 2 * frame 0 + frame 1: an even cell (white, black) gives 2, an odd
          // cell (black, white) gives 1.
          EXPECT_EQ(bytes[size_t(y * w + x)], 2 * even + (1 - even));
        }
      // Rows scanned from the right still leave the screen unmirrored.
      EXPECT_FALSE(screen.Mirrored());
    }
}

TEST(CvFlickerBW, BlackAndWhiteAreTheSameInBothFrames) {
  auto img = std::make_unique<TCvImage>(2, 1);
  img->GetPixels(0, 0)->InitGray(0.0);
  img->GetPixels(1, 0)->InitGray(1.0);
  auto o = FlickerOptions(dmNone, false);
  auto r = img->DitherFlickerBW(nullptr, *o, nullptr);
  EXPECT_EQ(r->GetPixel(0, 0), 0);
  EXPECT_EQ(r->GetPixel(1, 0), 2);
  for (int f = 0; f < 2; ++f) {
    EXPECT_EQ(Frame(*r, f).GetPixel(0, 0), 0);
    EXPECT_EQ(Frame(*r, f).GetPixel(1, 0), 1);
  }
}

// BuildCrossMixes of three colours gives nine pairs, index frame 0 * 3 + frame 1; the last two
// arguments pick the dark and bright base entries.
TEST(CvFlickerTwoColors, DarkMiddleBright) {
  // Base colours black, blue, white; the pair table of every ordered pair.
  const TCvPalette256 base = Colours({{0, 0, 0}, {0, 0, 1}, {1, 1, 1}});
  TCvPalette256 pairs;
  pairs.BuildCrossMixes(&base, &base);
  auto img = std::make_unique<TCvImage>(2, 3);
  for (int32_t x = 0; x < 2; ++x) {
    img->GetPixels(x, 0)->InitGray(0.0);
    img->GetPixels(x, 1)->InitGray(0.5);
    img->GetPixels(x, 2)->InitGray(1.0);
  }
  auto o = FlickerOptions(dmNone, false);
  std::vector<uint8_t> bytes(6);
  TCvScreen8 screen(2, 3, bytes);
  auto r = img->DitherFlickerTwoColors(nullptr, *o, &screen, &pairs, 1, 2);  // blue dark, white bright
  r->SetMirrored(false);
  for (int32_t x = 0; x < 2; ++x) {
    // 1 * 3 + 1 = 4: black shows the dark colour, blue, in both frames; white likewise gives 2 * 3
    // + 2 = 8.
    EXPECT_EQ(r->GetPixel(x, 0), 1 * 3 + 1);
    EXPECT_EQ(r->GetPixel(x, 2), 2 * 3 + 2);
    const int32_t f0 = Frame(*r, 0).GetPixel(x, 1), f1 = Frame(*r, 1).GetPixel(x, 1);
    EXPECT_NE(f0, f1) << "middle tones alternate";
    EXPECT_EQ(r->GetPixel(x, 1), f0 * 3 + f1);
    EXPECT_EQ(bytes[size_t(2 + x)], f0 * 3 + f1);
  }
  // (0, 1) sees no flicker anywhere: odd parity puts white into frame 1;
  // then (1, 1) sees frame 1 brighter next door and puts white into frame 0.
  EXPECT_EQ(Frame(*r, 0).GetPixel(0, 1), 1);
  EXPECT_EQ(Frame(*r, 0).GetPixel(1, 1), 2);
}

// Error diffusion at full strength over one colour must bring the mean of each pixel's frame
// average within 0.01 of the target per channel, and at least one pixel must flicker.
TEST(CvFlickerPalette, FramesAverageToTheResult) {
  const TCvPalette256 base = Colours({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}});
  TCvPalette256 pairs;
  pairs.BuildCrossMixes(&base, &base);
  const TCvLinRGBColor target{0.3, 0.2, 0.45};
  auto img = Filled(24, 16, target);
  auto o = FlickerOptions(dmFloydSteinberg, true);
  o->SetErrorDiffusion(100);
  auto r = img->DitherFlickerPalette(nullptr, *o, nullptr, &pairs, nullptr);
  r->SetMirrored(false);
  TCvLinRGBColor sum{0, 0, 0};
  bool flickers = false;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const int32_t a = Frame(*r, 0).GetPixel(x, y), b = Frame(*r, 1).GetPixel(x, y);
      const TCvLinRGBColor shown = LinRGBAverage(base.GetLinRGB(a), base.GetLinRGB(b));
      // Colours are compared rather than indexes, and with four base colours the pair index is
      // frame 0 * 4 + frame 1.
      EXPECT_EQ(pairs.GetStdRGB(r->GetPixel(x, y)), pairs.GetStdRGB(a * 4 + b)) << "the result shows the frames' mix";
      sum = {sum.R + shown.R, sum.G + shown.G, sum.B + shown.B};
      flickers |= a != b;
    }
  EXPECT_TRUE(flickers);
  const double n = 24 * 16;
  EXPECT_NEAR(sum.R / n, target.R, 0.01);
  EXPECT_NEAR(sum.G / n, target.G, 0.01);
  EXPECT_NEAR(sum.B / n, target.B, 0.01);
}

TEST(CvFlickerPalette, OneColourGivesNoFlicker) {
  // Black, white and linear 50 % gray: the black/white mix shows the same
  // colour as the gray, which does not flicker, so the gray picture uses it.
  const TCvPalette256 base = Colours({{0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}});
  TCvPalette256 pairs;
  pairs.BuildCrossMixes(&base, &base);
  // White is an exact base entry too, so it also needs no flicker.
  for (const TCvLinRGBColor& c : {TCvLinRGBColor{0.5, 0.5, 0.5}, TCvLinRGBColor{1, 1, 1}}) {
    auto img = Filled(6, 5, c);
    auto o = FlickerOptions(dmFloydSteinberg, true);
    auto r = img->DitherFlickerPalette(nullptr, *o, nullptr, &pairs, nullptr);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(Frame(*r, 0).GetPixel(x, y), Frame(*r, 1).GetPixel(x, y)) << x << "," << y;
  }
}

TEST(CvFlickerPalette, ExcludedPairsAreNeverWritten) {
  // Pairs (j, i) with j > i are flagged, as a display table has them; a 50 %
  // gray is exactly the excluded mix (1, 0) as well as the usable (0, 1).
  const TCvPalette256 base = Colours({{0, 0, 0}, {1, 1, 1}, {1, 0, 0}});
  TCvPalette256 pairs;
  pairs.BuildMixes(&base, 100, 0);
  auto check = [&](const TCvPalette256& APairs, TCvImage& AImage) {
    auto o = FlickerOptions(dmFloydSteinberg, true);
    std::vector<uint8_t> bytes(size_t(AImage.Width() * AImage.Height()));
    TCvScreen8 screen(AImage.Width(), AImage.Height(), bytes);
    auto r = AImage.DitherFlickerPalette(nullptr, *o, &screen, &APairs, nullptr);
    r->SetMirrored(false);
    for (int32_t y = 0; y < AImage.Height(); ++y)
      for (int32_t x = 0; x < AImage.Width(); ++x) {
        // Three base colours give the pair index frame 0 * 3 + frame 1; the Skip flag is checked
        // for the frames' pair, the result index and the screen byte.
        const int32_t k = Frame(*r, 0).GetPixel(x, y) * 3 + Frame(*r, 1).GetPixel(x, y);
        EXPECT_FALSE(APairs.PColors(k)->Skip) << "frames " << x << "," << y;
        EXPECT_FALSE(APairs.PColors(r->GetPixel(x, y))->Skip) << "result " << x << "," << y;
        EXPECT_FALSE(APairs.PColors(bytes[size_t(y * AImage.Width() + x)])->Skip) << "screen " << x << "," << y;
      }
  };
  auto gray = Filled(6, 4, {0.5, 0.5, 0.5});
  check(pairs, *gray);
  // Only pairs of equal luminance allowed: the black/white mix, although it
  // is the picture's exact colour, must not be chosen.
  TCvPalette256 strict;
  strict.BuildMixes(&base, 0, 0);
  auto gray2 = Filled(6, 4, {0.5, 0.5, 0.5});
  check(strict, *gray2);
  // With every pair flagged nothing is left to choose, and the call throws instead of writing a
  // flagged entry.
  TCvPalette256 allSkipped = strict;
  for (int32_t k = 0; k < allSkipped.Count(); ++k) allSkipped.PColors(k)->Skip = true;
  auto gray3 = Filled(2, 2, {0.5, 0.5, 0.5});
  auto o = FlickerOptions(dmNone, false);
  EXPECT_THROW(gray3->DitherFlickerPalette(nullptr, *o, nullptr, &allSkipped, nullptr), Exception);
}

// The frames palette maps base colours to the frame bitmaps' indexes: base white becomes 0 and
// base black 2.
TEST(CvFlickerPalette, FramePaletteIndexes) {
  const TCvPalette256 base = Colours({{0, 0, 0}, {1, 1, 1}});
  TCvPalette256 pairs;
  pairs.BuildCrossMixes(&base, &base);
  TCvPalette256 frames;  // white first, black third
  frames.AddRGB(255, 255, 255);
  frames.AddRGB(255, 0, 0);
  frames.AddRGB(0, 0, 0);
  auto img = Filled(2, 1, {0.5, 0.5, 0.5});
  auto o = FlickerOptions(dmNone, false);
  std::vector<uint8_t> bytes(2);
  TCvScreen8 screen(2, 1, bytes);
  auto r = img->DitherFlickerPalette(nullptr, *o, &screen, &pairs, &frames);
  // (0, 0): parity puts white into frame 0.
  EXPECT_EQ(Frame(*r, 0).GetPixel(0, 0), 0);
  EXPECT_EQ(Frame(*r, 1).GetPixel(0, 0), 2);
  // The screen byte uses the frames' indexes: (0, 0) gives 0 * 3 + 2 = 2, and (1, 0), of the other
  // parity, gives 2 * 3 + 0 = 6.
  EXPECT_EQ(bytes[0], 0 * 3 + 2);
  EXPECT_EQ(bytes[1], 2 * 3 + 0);
  // A frames palette without white cannot translate the pairs, so the call throws.
  TCvPalette256 lacking;
  lacking.AddRGB(0, 0, 0);
  auto img2 = Filled(2, 1, {0.5, 0.5, 0.5});
  EXPECT_THROW(img2->DitherFlickerPalette(nullptr, *o, nullptr, &pairs, &lacking), Exception);
}

// The pair palette must hold count * count entries: nine (3 * 3) is accepted, ten throws.
TEST(CvFlickerPalette, PairPaletteMustBeSquare) {
  TCvPalette256 nine, ten;
  for (int i = 0; i < 9; ++i) nine.AddRGB(uint8_t(i * 20), 0, 0);
  ten.Assign(&nine);
  ten.AddRGB(1, 1, 1);
  auto o = FlickerOptions(dmNone, false);
  auto img = Filled(2, 2, {0.2, 0.2, 0.2});
  EXPECT_NO_THROW(img->DitherFlickerPalette(nullptr, *o, nullptr, &nine, nullptr));
  auto img2 = Filled(2, 2, {0.2, 0.2, 0.2});
  EXPECT_THROW(img2->DitherFlickerPalette(nullptr, *o, nullptr, &ten, nullptr), Exception);
}

TEST(CvFlickerPalette, CancelFreesEverything) {
  const TCvPalette256 base = Colours({{0, 0, 0}, {1, 1, 1}});
  TCvPalette256 pairs;
  pairs.BuildCrossMixes(&base, &base);
  // The flag is set before the call, so both flicker methods throw EAbort before finishing.
  std::atomic<bool> cancel{true};
  auto img = Filled(3, 3, {0.5, 0.5, 0.5});
  auto o = FlickerOptions(dmFloydSteinberg, true);
  EXPECT_THROW(img->DitherFlickerPalette(&cancel, *o, nullptr, &pairs, nullptr), EAbort);
  EXPECT_THROW(img->DitherFlickerTwoColors(&cancel, *o, nullptr, &pairs, 0, 1), EAbort);
}
