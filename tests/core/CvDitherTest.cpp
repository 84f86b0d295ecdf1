#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvDither.h"
#include "core/CvDitherLoop.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"
#include "core/CvReferencePaths.h"
#include "core/CvThreadJob.h"

namespace {

using enum TCvDitherMethod;

std::unique_ptr<TCvImage> GrayImage(int32_t W, int32_t H, const std::vector<double>& ALinear) {
  auto img = std::make_unique<TCvImage>(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const double v = ALinear[size_t(y * W + x)];
      img->GetPixels(x, y)->InitGray(v);  // luminance exactly v
    }
  return img;
}

std::unique_ptr<TCvImage> FilledImage(int32_t W, int32_t H, uint8_t R, uint8_t G, uint8_t B) {
  auto img = std::make_unique<TCvImage>(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) img->GetPixels(x, y)->InitStdRGBBytes(R, G, B);
  return img;
}

std::unique_ptr<TCvDestEngineOptions> Options(TCvDitherMethod AMethod, int32_t AStrength, bool ASerpentine) {
  auto o = TCvDestEngineOptions::Create();
  o->SetDitherMethod(AMethod);
  o->SetErrorDiffusion(AStrength);
  o->SetSerpentine(ASerpentine);
  return o;
}

TCvPalette256 BlackWhite() {
  TCvPalette256 p;
  p.AddLinRGB({0, 0, 0});
  p.AddLinRGB({1, 1, 1});
  return p;
}

// The pixel values row by row as a string of digits (physical columns).
std::string Pattern(TCvBitmap& ABitmap) {
  ABitmap.SetMirrored(false);
  std::string s;
  for (int32_t y = 0; y < ABitmap.Height(); ++y)
    for (int32_t x = 0; x < ABitmap.Width(); ++x) s += char('0' + ABitmap.GetPixel(x, y));
  return s;
}

}  // namespace

TEST(CvDitherKernels, OffsetsLieAheadAndWeightsAddUp) {
  // Shares of the error that reach neighbours: everything, except Atkinson's 6/8.
  const int32_t spread[CvDitherMethodCount] = {0, 16, 48, 32, 32, 16, 4, 42, 6, 0, 0, 0, 0};
  const int32_t divisor[CvDitherMethodCount] = {1, 16, 48, 32, 32, 16, 4, 42, 8, 1, 1, 1, 1};
  for (int m = 0; m < CvDitherMethodCount; ++m) {
    const TCvDitherKernel& k = DitherKernel(TCvDitherMethod(m));
    EXPECT_EQ(k.Divisor, divisor[m]) << m;
    int32_t sum = 0;
    for (int32_t i = 0; i < k.Count; ++i) {
      const TCvKernelTap& t = k.Taps[size_t(i)];
      EXPECT_TRUE(t.DY > 0 || (t.DY == 0 && t.DX > 0)) << "method " << m << " tap " << i;
      EXPECT_LE(t.DY, 2);
      EXPECT_LE(std::abs(t.DX), 2);
      EXPECT_GT(t.Weight, 0);
      sum += t.Weight;
    }
    EXPECT_EQ(sum, spread[m]) << m;
  }
}

// A 3 x 3 gray picture (3 rows, so that the taps two rows down count too)
// dithered into black and white at full strength. Every pixel is black or
// white by whether its value with the error received is above 0.5, and
// TotalError sums |value - choice|, so it checks every share that travelled.
// The expected figures were worked out from the kernel tables by a separate
// calculation; Sierra Lite without serpentine, by hand:
//   row 0: 0.4 -> 0 (err 0.4: right 0.2, down 0.1); 0.4 -> 0; 0.85 -> 1 (err -0.15)
//   row 1: 0.4 -> 0; 0.4625 -> 0; 0.59375 -> 1 (err -0.40625)
//   row 2: 0.465625 -> 0; 0.596875 -> 1; 0.346875 -> 0
//   pattern 001 001 010, TotalError 0.95 + 1.26875 + 1.215625 = 3.434375.
TEST(CvDither, ErrorDiffusionKernelsByHand) {
  const std::vector<double> picture = {0.4, 0.2, 0.65, 0.2, 0.2, 0.4, 0.25, 0.35, 0.65};
  struct Case {
    TCvDitherMethod method;
    bool serpentine;
    const char* pattern;
    double total;
  };
  const Case cases[] = {
      {dmFloydSteinberg, false, "001001010", 3.469999027252197},
      {dmFloydSteinberg, true, "001100011", 3.19875236293301},
      {dmJarvisJudiceNinke, false, "001000011", 3.0659155594559317},
      {dmJarvisJudiceNinke, true, "001000011", 3.109661387999634},
      {dmBurkes, false, "001001011", 3.3945056915283196},
      {dmBurkes, true, "001000011", 3.172564697265625},
      {dmSierra, false, "001000011", 3.079280575514713},
      {dmSierra, true, "001000011", 3.1225876494365368},
      {dmTwoRowSierra, false, "001001001", 2.977587890625},
      {dmTwoRowSierra, true, "001000011", 3.1691406250000003},
      {dmSierraLite, false, "001001010", 3.434375},
      {dmSierraLite, true, "001100001", 2.8076171875},
      {dmStucki, false, "001000011", 3.0946978033135757},
      {dmStucki, true, "001000011", 3.144431357703163},
      {dmAtkinson, false, "001000011", 3.0637268066406254},
      {dmAtkinson, true, "001000011", 3.1066044569015503},
  };
  const TCvPalette256 bw = BlackWhite();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << DitherMethodCaption(c.method) << (c.serpentine ? " serpentine" : ""));
    auto img = GrayImage(3, 3, picture);
    auto o = Options(c.method, 100, c.serpentine);
    auto result = img->DitherToPalette(nullptr, *o, nullptr, &bw, nullptr);
    EXPECT_EQ(Pattern(*result), c.pattern);
    EXPECT_NEAR(img->TotalError(), c.total, 1e-9);
  }
}

TEST(CvDither, SerpentineRowsRunBackwardsAndLeaveTheResultUnmirrored) {
  // Floyd-Steinberg, full strength. Row 0: 0.4 -> 0, its 7/16 (0.175) makes
  // the next 0.575 -> 1 and so on. Row 1 runs from the right: its first pixel
  // (physical column 2) is chosen first, and its 7/16 goes to column 1.
  const TCvPalette256 bw = BlackWhite();
  auto img = GrayImage(3, 2, {0.4, 0.4, 0.4, 0.3, 0.3, 0.3});
  auto o = Options(dmFloydSteinberg, 100, true);
  std::vector<uint8_t> bytes(3 * 2);
  TCvScreen8 screen(3, 2, bytes);
  auto result = img->DitherToPalette(nullptr, *o, &screen, &bw, nullptr);
  // A last row scanned from the right must not leave the result reading
  // flipped columns.
  EXPECT_FALSE(result->Mirrored());
  EXPECT_FALSE(screen.Mirrored());
  // Row 0: 0.4 -> 0 (err .4), 0.575 -> 1 (err -.425), 0.2140625 -> 0.
  // Row 1 before its scan: col 0 .3 + .125 - .0796875 = .3453125,
  // col 1 .3 + .025 - .1328125 + .0401367 = .2322754, col 2 .3 - .0265625 + .0668945 = .340332.
  // Scanned from col 2: .340332 -> 0, err 7/16 to col 1: .3811707 -> 0, err to col 0: .5121... -> 1.
  EXPECT_EQ(Pattern(*result), "010100");
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), (std::vector<uint8_t>{0, 1, 0, 1, 0, 0}));
}

TEST(CvDither, OneColumnKeepsOnlyTheShareStraightDown) {
  const TCvPalette256 bw = BlackWhite();
  auto img = GrayImage(1, 2, {0.4, 0.3});
  auto o = Options(dmFloydSteinberg, 100, false);
  auto result = img->DitherToPalette(nullptr, *o, nullptr, &bw, nullptr);
  // 0.3 + 0.4 * 5/16 = 0.425: still black, the 7, 3 and 1 sixteenths are lost.
  EXPECT_NEAR(img->TotalError(), 0.4 + 0.425, 1e-12);
  EXPECT_EQ(Pattern(*result), "00");
}

TEST(CvDither, StrengthZeroEqualsNoDithering) {
  TCvPalette256 pal;
  pal.FillGRBBright(205);
  auto make = [] {
    auto img = std::make_unique<TCvImage>(23, 7);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 23; ++x) img->GetPixels(x, y)->InitStdRGBBytes(uint8_t(x * 11), uint8_t(y * 37), 90);
    return img;
  };
  auto plainImg = make();
  auto none = Options(dmNone, 90, true);
  auto plain = plainImg->DitherToPalette(nullptr, *none, nullptr, &pal, nullptr);
  const std::string expected = Pattern(*plain);
  for (int m = 1; m < CvDitherMethodCount; ++m) {
    auto img = make();
    auto o = Options(TCvDitherMethod(m), 0, true);
    auto r = img->DitherToPalette(nullptr, *o, nullptr, &pal, nullptr);
    EXPECT_EQ(Pattern(*r), expected) << DitherMethodCaption(TCvDitherMethod(m));
    EXPECT_DOUBLE_EQ(img->TotalError(), plainImg->TotalError());
  }
}

TEST(CvDither, NoneAgreesWithThePalettesNearestColour) {
  // A large palette with repeated colours: the lowest index must win ties.
  TCvPalette256 pal;
  uint32_t seed = 12345;
  auto next = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
  for (int i = 0; i < 200; ++i) pal.AddRGB(next(), next(), next());
  for (int i = 0; i < 56; ++i) pal.AddStdRGB(pal.GetStdRGB(i * 3));
  auto img = std::make_unique<TCvImage>(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      img->GetPixels(x, y)->InitStdRGBBytes(next(), next(), (x + y) % 3 ? next() : pal.GetStdRGB(x).B);
  auto copy = TCvImage::CreateCopy(*img);
  auto o = Options(dmNone, 90, true);
  auto r = img->DitherToPalette(nullptr, *o, nullptr, &pal, nullptr);
  r->SetMirrored(false);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      ASSERT_EQ(r->GetPixel(x, y), pal.FindNearest(copy->GetPixels(x, y)->GetLinRGB())) << x << "," << y;
}

TEST(CvDither, NoneMapsToNearestAndSumsTheDistances) {
  const TCvPalette256 bw = BlackWhite();
  auto img = GrayImage(2, 2, {0.1, 0.7, 0.45, 0.9});
  auto o = Options(dmNone, 90, true);
  auto r = img->DitherToPalette(nullptr, *o, nullptr, &bw, nullptr);
  EXPECT_EQ(Pattern(*r), "0101");
  EXPECT_NEAR(img->TotalError(), 0.1 + 0.3 + 0.45 + 0.1, 1e-12);
  EXPECT_EQ(img->GetPixels(1, 0)->GetLinRGB(), LinRGBColor(1, 1, 1)) << "pixels become the chosen colours";
}

// The four matrices as printed rows.
TEST(CvDitherOrdered, Matrices) {
  const int m2[2][2] = {{0, 2}, {3, 1}};
  const int m4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const int m8[2][8] = {{0, 32, 8, 40, 2, 34, 10, 42}, {48, 16, 56, 24, 50, 18, 58, 26}};
  const int m16[2][16] = {{0, 192, 48, 240, 12, 204, 60, 252, 3, 195, 51, 243, 15, 207, 63, 255},
                          {128, 64, 176, 112, 140, 76, 188, 124, 131, 67, 179, 115, 143, 79, 191, 127}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(OrderedMatrixAt(dmOrdered2x2, x, y), m2[y][x]);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(OrderedMatrixAt(dmOrdered4x4, x + 4, y + 8), m4[y][x]) << "wraps";
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(OrderedMatrixAt(dmOrdered8x8, x, y), m8[y][x]);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(OrderedMatrixAt(dmOrdered16x16, x, y), m16[y][x]);
  for (TCvDitherMethod m : {dmOrdered2x2, dmOrdered4x4, dmOrdered8x8, dmOrdered16x16}) {
    const int n = 1 << OrderedMatrixLog2(m);
    std::vector<int> seen(size_t(n * n), 0);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) ++seen[size_t(OrderedMatrixAt(m, x, y))];
    EXPECT_EQ(seen, std::vector<int>(size_t(n * n), 1)) << "every value once";
  }
}

// One test per matrix size: a quarter-luminance gray through DitherMonoBits
// lights exactly the cells whose matrix value is below N^2 / 4.
TEST(CvDitherOrdered, MonoThresholdPerMatrixSize) {
  struct Case {
    TCvDitherMethod method;
    int n;
    const char* row0;
    const char* row1;
  };
  const Case cases[] = {
      {dmOrdered2x2, 2, "10", "00"},
      {dmOrdered4x4, 4, "1010", "0000"},
      {dmOrdered8x8, 8, "10101010", "00000000"},
      {dmOrdered16x16, 16, "1010101010101010", "0000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DitherMethodCaption(c.method));
    auto img = GrayImage(c.n, c.n, std::vector<double>(size_t(c.n * c.n), 0.25));
    auto o = Options(c.method, 90, true);
    std::vector<uint8_t> bytes(size_t(c.n * c.n));
    TCvScreen8 screen(c.n, c.n, bytes);
    auto r = img->DitherMonoBits(nullptr, *o, &screen, nullptr, 0, 1);
    EXPECT_FALSE(o->Serpentine()) << "ordered methods switch serpentine scanning off";
    std::string rows;
    for (int x = 0; x < c.n; ++x) rows += char('0' + bytes[size_t(x)]);
    EXPECT_EQ(rows, c.row0);
    rows.clear();
    for (int x = 0; x < c.n; ++x) rows += char('0' + bytes[size_t(c.n + x)]);
    EXPECT_EQ(rows, c.row1);
    for (int y = 0; y < c.n; ++y)
      for (int x = 0; x < c.n; ++x) {
        const bool on = OrderedMatrixAt(c.method, x, y) < c.n * c.n / 4;
        EXPECT_EQ(bytes[size_t(y * c.n + x)], on ? 1 : 0) << x << "," << y;
      }
    std::string screenPattern;
    for (uint8_t b : bytes) screenPattern += char('0' + b);
    EXPECT_EQ(Pattern(*r), screenPattern) << "the result gets the same values";
  }
}

TEST(CvDitherOrdered, ThresholdAtHalf) {
  const double expected[2][2] = {{1, 0}, {0, 1}};  // matrix 0 2 / 3 1
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      double v = 0.5;
      TCvImage::OrderedThreshold(x, y, dmOrdered2x2, v);
      EXPECT_EQ(v, expected[y][x]);
    }
  double v = 0.3;
  TCvImage::OrderedThreshold(0, 0, dmFloydSteinberg, v);
  EXPECT_EQ(v, 0.3);
}

TEST(CvDitherOrdered, OffsetSpreadsOverTheGapBetweenLevels) {
  // Grays 0, 85, 170, 255; byte 100 lies between 85 and 170. With the 2 x 2
  // matrix at full strength the offsets are -1/2, -1/6, +1/6, +1/2 of the
  // gap lin(170) - lin(85) = 0.3112: 0.1274 becomes -0.028 (black), 0.0755
  // and 0.1793 (85) and 0.2830 (170).
  TCvPalette256 pal;
  pal.FillGray4();
  auto img = FilledImage(2, 2, 100, 100, 100);
  auto o = Options(dmOrdered2x2, 100, true);
  auto r = img->DitherToPalette(nullptr, *o, nullptr, &pal, nullptr);
  EXPECT_EQ(Pattern(*r), "0121");
  // A colour on the levels stays exactly.
  auto exact = FilledImage(2, 2, 170, 170, 170);
  auto r2 = exact->DitherToPalette(nullptr, *o, nullptr, &pal, nullptr);
  EXPECT_EQ(Pattern(*r2), "2222");
  EXPECT_DOUBLE_EQ(exact->TotalError(), 0.0);
}

TEST(CvDither, MonoThresholdAndScreenBits) {
  auto img = GrayImage(3, 1, {0.5, 0.49, 0.8});
  auto o = Options(dmFloydSteinberg, 0, false);
  TCvPalette256 pal = BlackWhite();
  pal.AddRGB(255, 0, 0);
  std::vector<uint8_t> bytes(3);
  TCvScreen8 screen(3, 1, bytes);
  auto r = img->DitherMonoBits(nullptr, *o, &screen, &pal, 2, 0);
  EXPECT_EQ(Pattern(*r), "020") << "luminance 0.5 takes AIndex1";
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), (std::vector<uint8_t>{1, 0, 1}));
  auto img2 = GrayImage(3, 1, {0.5, 0.49, 0.8});
  auto r2 = img2->DitherMono(nullptr, *o, &screen, nullptr, 0, 1);
  EXPECT_EQ(r2->BitsPerPixel(), 1);
  EXPECT_EQ(Pattern(*r2), "101");
}

TEST(CvDither, DisplayPaletteTranslatesIndexes) {
  const TCvPalette256 bw = BlackWhite();
  TCvPalette256 display;
  display.AddRGB(255, 0, 0);
  display.AddRGB(255, 255, 255);
  display.AddRGB(0, 0, 0);
  auto img = GrayImage(2, 1, {0.1, 0.9});
  auto o = Options(dmNone, 90, true);
  std::vector<uint8_t> bytes(2);
  TCvScreen8 screen(2, 1, bytes);
  auto r = img->DitherToPalette(nullptr, *o, &screen, &bw, &display);
  EXPECT_EQ(Pattern(*r), "21");
  EXPECT_EQ(bytes[0], 2);
  TCvPalette256 lacking;
  lacking.AddRGB(0, 0, 0);
  auto img2 = GrayImage(2, 1, {0.1, 0.9});
  EXPECT_THROW(img2->DitherToPalette(nullptr, *o, nullptr, &bw, &lacking), Exception);
}

TEST(CvDither, AutoChoosesTheResultKind) {
  auto o = Options(dmFloydSteinberg, 90, true);
  auto rgb444 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  auto img = FilledImage(4, 3, 10, 200, 90);
  auto r = img->DitherToPaletteAuto(nullptr, *o, rgb444.get(), nullptr);
  ASSERT_EQ(r->BitsPerPixel(), 24);
  r->SetMirrored(false);
  EXPECT_EQ(r->GetPixel(0, 0), rgb444->GetRGBQuad(rgb444->FindNearestStdRGB({10, 200, 90})));
  TCvPalette256 pal16;
  pal16.FillGRBBright(205);
  auto img2 = FilledImage(4, 3, 10, 200, 90);
  EXPECT_EQ(img2->DitherToPaletteAuto(nullptr, *o, &pal16, nullptr)->BitsPerPixel(), 4);
}

TEST(CvDither, GrayModeMatchesByLuminance) {
  TCvPalette256 pal;
  pal.AddRGB(0, 0, 0);
  pal.AddRGB(0, 255, 0);  // luminance 0.715
  pal.AddRGB(255, 255, 255);
  auto img = FilledImage(1, 1, 180, 180, 180);  // luminance 0.456: nearest by luminance is green
  auto o = Options(dmNone, 90, true);
  o->SetGrayPalette(true);
  auto r = img->DitherToPalette(nullptr, *o, nullptr, &pal, nullptr);
  EXPECT_EQ(Pattern(*r), "1");
}

TEST(CvDither, InPlaceContinuesALargerPicture) {
  const TCvPalette256 bw = BlackWhite();
  // Starting mirrored, the single row runs from the right: 0.3 -> 0 sends
  // 7/16 of 0.3 to the left neighbour, 0.4 + 0.13125 -> 1.
  auto img = GrayImage(2, 1, {0.4, 0.3});
  auto o = Options(dmFloydSteinberg, 100, true);
  img->DitherInPlace(nullptr, *o, &bw, true, 0, 0);
  EXPECT_FALSE(img->Mirrored()) << "one row later the toggle is back";
  EXPECT_EQ(img->GetPixels(0, 0)->GetStdRGB(), StdRGBColor(255, 255, 255));
  EXPECT_EQ(img->GetPixels(1, 0)->GetStdRGB(), StdRGBColor(0, 0, 0));
  EXPECT_NEAR(img->TotalError(), 0.3 + (1 - 0.53125), 1e-12);

  // Ordered: the matrix is placed at the offset; the start flag is ignored.
  TCvPalette256 gray4;
  gray4.FillGray4();
  auto ord = FilledImage(1, 1, 100, 100, 100);
  auto oo = Options(dmOrdered2x2, 100, true);
  ord->DitherInPlace(nullptr, *oo, &gray4, true, 0, 1);  // matrix value 3: up to 170
  EXPECT_EQ(ord->GetPixels(0, 0)->GetStdRGB(), StdRGBColor(170, 170, 170));
  EXPECT_FALSE(ord->Mirrored());
}

TEST(CvDither, CancelBeforeTheFirstPixel) {
  std::atomic<bool> cancel{true};
  const TCvPalette256 bw = BlackWhite();
  auto o = Options(dmFloydSteinberg, 90, true);
  auto img = GrayImage(2, 2, {0.1, 0.2, 0.3, 0.4});
  EXPECT_THROW(img->DitherToPalette(&cancel, *o, nullptr, &bw, nullptr), EAbort);
  EXPECT_THROW(img->DitherMono(&cancel, *o, nullptr, nullptr, 0, 1), EAbort);
  EXPECT_THROW(img->DitherToRGB(&cancel, *o, &bw), EAbort);
  EXPECT_THROW(img->DitherInPlace(&cancel, *o, &bw, false, 0, 0), EAbort);
  EXPECT_THROW(img->DitherFlickerBW(&cancel, *o, nullptr), EAbort);
}

TEST(CvDither, CreateBitmapForPalette) {
  TCvPalette256 p;
  p.AddRGB(1, 2, 3);
  EXPECT_EQ(TCvImage::CreateBitmapForPalette(2, 2, &p, true)->BitsPerPixel(), 1);
  EXPECT_EQ(TCvImage::CreateBitmapForPalette(2, 2, &p, false)->BitsPerPixel(), 4);
  p.FillBGR233();
  EXPECT_EQ(TCvImage::CreateBitmapForPalette(2, 2, &p, false)->BitsPerPixel(), 8);
  auto big = TCvPaletteRGB::Create(TCvPaletteType::ptRGB333, false);
  EXPECT_THROW(TCvImage::CreateBitmapForPalette(2, 2, big.get(), false), Exception);
}

// Pool jobs that share one options object: prepared once, every job only
// reads it (run under ThreadSanitizer by scripts/test --tsan).
TEST(CvDither, JobsShareOptionsWithoutWriting) {
  auto o = Options(dmOrdered4x4, 90, true);
  o->BeginUpdate();  // clears Modified
  o->EndUpdate();
  TCvImage::PrepareDitherOptions(*o);
  EXPECT_FALSE(o->Serpentine());
  EXPECT_TRUE(o->Modified());
  o->BeginUpdate();
  o->EndUpdate();
  TCvPalette256 pal;
  pal.FillGRBBright(205);
  pal.FillCaches();

  class TLineJob : public TCvJob {
  public:
    TLineJob(TCvDestEngineOptions& AOptions, const TCvPalette256& APalette, int32_t ARow)
        : FOptions(AOptions), FPalette(APalette), FRow(ARow), FImage(FilledImage(64, 4, uint8_t(ARow * 9), 120, 30)) {}
    void Execute() override { FImage->DitherInPlace(nullptr, FOptions, &FPalette, (FRow & 1) != 0, 0, FRow); }
    double Error() const { return FImage->TotalError(); }

  private:
    TCvDestEngineOptions& FOptions;
    const TCvPalette256& FPalette;
    int32_t FRow;
    std::unique_ptr<TCvImage> FImage;
  };
  TCvJobList jobs;
  for (int32_t row = 0; row < 8; ++row) jobs.AddNew<TLineJob>(*o, pal, row);
  jobs.Run(nullptr);
  // Each job's result equals the same work done alone.
  for (int32_t row = 0; row < 8; ++row) {
    auto alone = FilledImage(64, 4, uint8_t(row * 9), 120, 30);
    alone->DitherInPlace(nullptr, *o, &pal, (row & 1) != 0, 0, row);
    EXPECT_DOUBLE_EQ(static_cast<TLineJob*>(jobs.GetJob(row))->Error(), alone->TotalError());
  }
  EXPECT_FALSE(o->Modified()) << "no job wrote to the options";
}

// Entries flagged Skip (unusable pair mixes, excluded flicker pairs) are never
// chosen, by either search the dithering uses.
TEST(CvDither, SkippedEntriesAreNeverChosen) {
  for (int colors : {3, 40}) {
    SCOPED_TRACE(colors);
    TCvPalette256 pal;
    pal.AddRGB(128, 128, 128);  // the exact colour of the picture, but excluded
    for (int i = 1; i < colors; ++i) pal.AddRGB(uint8_t(i * 255 / colors), 0, uint8_t(255 - i * 255 / colors));
    pal.PColors(0)->Skip = true;
    for (TCvDitherMethod m : {dmNone, dmFloydSteinberg, dmOrdered4x4}) {
      auto img = FilledImage(4, 4, 128, 128, 128);
      auto o = Options(m, 100, false);
      auto result = img->DitherToPalette(nullptr, *o, nullptr, &pal, nullptr);
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_NE(result->GetPixel(x, y), 0u);
      auto inPlace = FilledImage(4, 4, 128, 128, 128);
      inPlace->DitherInPlace(nullptr, *o, &pal, false, 0, 0);
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_NE(inPlace->GetPixels(x, y)->GetStdRGB(), StdRGBColor(128, 128, 128));
    }
  }
}

// The colour search of the dithering passes against the plain scan in index
// order with a first strict minimum, which it stands in for: on palettes
// with exact ties (a lattice of binary fractions, whose midpoints are as far
// from two or more entries), duplicates and entries flagged Skip, below and
// above the sizes where the search changes its method, and on targets
// inside and outside the unit cube, on cell walls and not numbers at all.
// Enough targets per search that every method of it answers some.
TEST(CvDitherSearch, AgreesWithAPlainScanInIndexOrder) {
  uint32_t seed = 2024;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  auto unit = [&](int32_t ASteps) { return double(next() % uint32_t(ASteps + 1)) / ASteps; };
  struct Case {
    const char* name;
    int32_t colors;
    bool lattice;
    bool skips;
  };
  const Case cases[] = {
      {"3 colours", 3, true, false},
      {"31 on a lattice", 31, true, true},
      {"32 on a lattice", 32, true, false},
      {"256 on a lattice", 256, true, true},
      {"256 spread", 256, false, false},
      {"300 spread", 300, false, true},
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCvPalette256 pal;
    for (int32_t i = 0; i < c.colors; ++i) {
      if (i % 9 == 8) {
        pal.AddLinRGB(pal.GetLinRGB(i / 2));  // a duplicate of an earlier entry
      } else if (c.lattice) {
        pal.AddLinRGB({unit(8), unit(8), unit(8)});
      } else {
        const double r = unit(1000), g = unit(1000), b = unit(1000);
        pal.AddLinRGB({r * r, g * g, b * b});  // dense in the dark, as a photo's colours
      }
      if (c.skips && i % 7 == 3) pal.PColors(i)->Skip = true;
    }
    pal.FillCaches();
    std::vector<double> dist(size_t(pal.Count()));
    // The plain scan; dist keeps every entry's distance.
    auto plain = [&](const TCvLinRGBColor& ATarget) {
      int32_t best = -1;
      for (int32_t i = 0; i < pal.Count(); ++i) {
        const double d = dist[size_t(i)] = CvColorDistance2(pal.PColors(i)->LinRGB, ATarget);
        if (!pal.PColors(i)->Skip && (best < 0 || d < dist[size_t(best)])) best = i;
      }
      return best;
    };
    CvDitherLoop::TPaletteSearch search(&pal, true);
    int32_t ties = 0;
    for (int32_t t = 0; t < 24000; ++t) {
      TCvLinRGBColor target;
      switch (t % 5) {
        case 0:  // lattice midpoints and cell walls, also past 0 and 1
          target = {unit(32) * 1.5 - 0.25, unit(32) * 1.5 - 0.25, unit(32) * 1.5 - 0.25};
          break;
        case 1:  // beyond the grid
          target = {unit(1000) * 4 - 2, unit(1000) * 4 - 2, unit(1000) * 4 - 2};
          break;
        case 2: {  // just off an entry, in the dark corner the picture's error reaches
          const TCvLinRGBColor e = pal.GetLinRGB(int32_t(next() % uint32_t(c.colors)));
          target = {e.R + (unit(64) - 0.5) / 64, e.G - 1.0 / 1024, e.B + (unit(64) - 0.5) / 256};
          break;
        }
        case 3:
          target = {unit(4096), unit(4096), unit(4096)};
          break;
        default: {
          const TCvLinRGBColor odd[] = {{nan, 0.5, 0.5}, {0.5, nan, 0.5}, {nan, nan, nan}, {inf, 0.5, 0.5},
                                        {0.5, -inf, 0.5}, {1.5, 1.5, 1.5}, {-0.5, -0.5, -0.5}, {1.0, 1.0, 1.0},
                                        {0.0, 0.0, 0.0}, {1e300, -1e300, 0.0}, {1.5 + 1.0 / 2048, 0.5, 0.5}};
          target = odd[size_t(t / 5) % std::size(odd)];
        }
      }
      const int32_t expected = plain(target);
      ASSERT_EQ(search.Nearest(target), expected)
          << t << ": " << target.R << ", " << target.G << ", " << target.B;
      // Count the targets an answer other than the lowest index would fail.
      for (int32_t i = expected + 1; i < pal.Count(); ++i)
        if (!pal.PColors(i)->Skip && dist[size_t(i)] == dist[size_t(expected)]) {
          ++ties;
          break;
        }
    }
    EXPECT_GT(ties, 1000) << "the targets include ties to break";
  }
}

// A whole pass large enough for the search to change its method on the way
// gives the plain search's picture and error.
TEST(CvDitherSearch, LargePassGivesThePlainSearchsResult) {
  TCvPalette256 pal;
  for (int32_t i = 0; i < 256; ++i)
    pal.AddRGB(uint8_t((i * 37) & 255), uint8_t((i * 91 + 17) & 255), uint8_t((i * 53 + 101) & 255));
  pal.FillCaches();
  auto make = [] {
    auto img = std::make_unique<TCvImage>(200, 120);
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 200; ++x)
        img->GetPixels(x, y)->InitStdRGBBytes(uint8_t(x * 255 / 199), uint8_t((x * y) & 255), uint8_t(y * 2));
    return img;
  };
  std::vector<uint32_t> results[2];
  double errors[2] = {};
  for (const bool reference : {true, false}) {
    SetReferencePaths(reference);
    auto img = make();
    auto o = Options(dmFloydSteinberg, 100, true);
    auto r = img->DitherToPalette(nullptr, *o, nullptr, &pal, nullptr);
    r->SetMirrored(false);
    for (int32_t y = 0; y < r->Height(); ++y)
      for (int32_t x = 0; x < r->Width(); ++x) results[reference].push_back(r->GetPixel(x, y));
    errors[reference] = img->TotalError();
  }
  SetReferencePaths(false);
  ASSERT_EQ(results[0].size(), results[1].size());
  const auto differ = std::mismatch(results[0].begin(), results[0].end(), results[1].begin());
  EXPECT_EQ(differ.first, results[0].end()) << "first different pixel " << differ.first - results[0].begin();
  EXPECT_EQ(errors[0], errors[1]);
}
