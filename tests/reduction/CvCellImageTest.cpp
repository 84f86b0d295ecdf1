// The attribute-cell conversion: geometry and scan order, both methods, the
// per-cell colour limit, serial against parallel runs, and the cells that
// would otherwise be left without colours.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CellTestSupport.h"
#include "core/CvExceptions.h"

using namespace CellTest;
using enum TCvDitherMethod;

namespace {

// --- Geometry ---

struct TGeometryCase {
  int32_t Width, Height, CellWidth, CellHeight;
  int32_t Across, Down, LastWidth, LastHeight;
  TRect ScanCell0, ScanCell1;  // of the top row scanned from the right
};

class CellGeometry : public ::testing::TestWithParam<TGeometryCase> {};

TEST_P(CellGeometry, LastColumnAndRowTakeTheRest) {
  const TGeometryCase& c = GetParam();
  auto options = Options(dmNone, TCvCellMethod::cmV1);
  TTestCellImage image(c.CellWidth, c.CellHeight, TBitmap32(c.Width, c.Height), options.get(), {});
  EXPECT_EQ(image.CellsAcross(), c.Across);
  EXPECT_EQ(image.CellsDown(), c.Down);
  EXPECT_EQ(image.LastCellWidth(), c.LastWidth);
  EXPECT_EQ(image.LastCellHeight(), c.LastHeight);
  EXPECT_EQ(image.CellRect(c.Across - 1, c.Down - 1),
            (TRect{(c.Across - 1) * c.CellWidth, (c.Down - 1) * c.CellHeight, c.Width, c.Height}));
  image.SetMirrored(true);
  EXPECT_EQ(image.CellRect(0, 0), c.ScanCell0);
  if (c.Across > 1) {
    EXPECT_EQ(image.CellRect(1, 0), c.ScanCell1);
  }
  EXPECT_THROW(image.CellRect(c.Across, 0), Exception);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CellGeometry,
    ::testing::Values(TGeometryCase{20, 12, 8, 8, 3, 2, 4, 4, {0, 0, 4, 8}, {4, 0, 12, 8}},
                      TGeometryCase{16, 16, 8, 8, 2, 2, 8, 8, {0, 0, 8, 8}, {8, 0, 16, 8}},
                      TGeometryCase{13, 5, 4, 1, 4, 5, 1, 1, {0, 0, 1, 1}, {1, 0, 5, 1}},
                      TGeometryCase{3, 7, 8, 16, 1, 1, 3, 7, {0, 0, 3, 7}, {}}));

// --- A picture whose every cell holds exactly two palette colours ---

// 20 x 12 in cells of 8 x 8: the last column is 4 wide, the last row 4 high.
// Paper < ink in every pair, as in the candidates.
const std::pair<int32_t, int32_t> kCellColours[2][3] = {{{0, 7}, {1, 6}, {2, 5}}, {{3, 4}, {0, 2}, {6, 7}}};

int32_t ExactColour(int32_t x, int32_t y) {
  const auto& [paper, ink] = kCellColours[y / 8][x / 8];
  return (x * 7 + y * 3) % 5 < 2 ? paper : ink;
}

TBitmap32 TwoColourPicture() {
  TBitmap32 b(20, 12);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) b.SetPixel(x, y, Color32(ExactColour(x, y)));
  return b;
}

struct TMethodCase {
  std::string Name;
  TCvDitherMethod Method;
  TCvCellMethod CellMethod;
  bool Serpentine, LimitInside, LimitBoundary;
};

std::string CaseName(const ::testing::TestParamInfo<TMethodCase>& AInfo) { return AInfo.param.Name; }
void PrintTo(const TMethodCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class CellExact : public ::testing::TestWithParam<TMethodCase> {};

TEST_P(CellExact, TwoColoursPerCellComeOutUnchanged) {
  const TMethodCase& c = GetParam();
  auto options = Options(c.Method, c.CellMethod, c.Serpentine, c.LimitInside, c.LimitBoundary);
  TTestCellImage image(8, 8, TwoColourPicture(), options.get(), AllPairs({0, 1, 2, 3, 4, 5, 6, 7}));
  TTestCellScreen screen(20, 12, 8, 8);
  TCvDestProgress progress;
  std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, &progress, &screen);
  ASSERT_TRUE(result);

  std::vector<int32_t> expected;
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) expected.push_back(ExactColour(x, y));
  EXPECT_EQ(Pixels(*result), expected);
  ASSERT_FALSE(screen.Mirrored());
  for (int32_t cy = 0; cy < 2; ++cy)
    for (int32_t cx = 0; cx < 3; ++cx) {
      const auto& [paper, ink] = kCellColours[cy][cx];
      EXPECT_EQ(screen.GetAttr(cx, cy), paper * 16 + ink) << "cell " << cx << "," << cy;
    }
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x)
      ASSERT_EQ(screen.GetPixel(x, y), ExactColour(x, y) == kCellColours[y / 8][x / 8].second ? 1 : 0);
  int32_t total = 0, done = 0;
  progress.GetProgress(total, done);
  EXPECT_EQ(total, 6);
  EXPECT_EQ(done, 6);
  EXPECT_EQ(image.ListsFreed, 1);
  if (options->IsOrderedDither()) {
    EXPECT_FALSE(options->Serpentine());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Methods, CellExact,
    ::testing::Values(TMethodCase{"V1FloydSerpentine", dmFloydSteinberg, TCvCellMethod::cmV1, true, true, true},
                      TMethodCase{"V1StuckiNoLimits", dmStucki, TCvCellMethod::cmV1, true, false, false},
                      TMethodCase{"V1NoDither", dmNone, TCvCellMethod::cmV1, false, true, true},
                      TMethodCase{"V2Floyd", dmFloydSteinberg, TCvCellMethod::cmV2, true, true, true},
                      TMethodCase{"OrderedMeansV2", dmOrdered4x4, TCvCellMethod::cmV1, true, true, true}),
    CaseName);

TEST(CellScan, SerpentineHandsCellsOverInScanOrder) {
  for (const bool serpentine : {true, false}) {
    auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV1, serpentine);
    TTestCellImage image(8, 8, TwoColourPicture(), options.get(), AllPairs({0, 1, 2, 3, 4, 5, 6, 7}));
    TTestCellScreen screen(20, 12, 8, 8);
    image.Convert(nullptr, *options, nullptr, &screen);
    // Scanned from the right, scan cell 0 is the 4-pixel column at the right edge.
    const std::vector<TAttrCall> expected =
        serpentine ? std::vector<TAttrCall>{{0, 0, false, 0, 0}, {1, 0, false, 8, 0}, {2, 0, false, 16, 0},
                                            {0, 1, true, 0, 8},  {1, 1, true, 4, 8},  {2, 1, true, 12, 8}}
                   : std::vector<TAttrCall>{{0, 0, false, 0, 0}, {1, 0, false, 8, 0}, {2, 0, false, 16, 0},
                                            {0, 1, false, 0, 8}, {1, 1, false, 8, 8}, {2, 1, false, 16, 8}};
    EXPECT_EQ(image.Calls, expected) << "serpentine " << serpentine;
  }
}

// --- A photo-like picture: every cell keeps to its candidate ---

struct TRun {
  std::vector<int32_t> Pixels;
  std::vector<uint8_t> Screen;
  std::vector<int32_t> Attrs;
};

TRun ConvertPhoto(const TMethodCase& c, int32_t AWidth, int32_t AHeight, int32_t ACellWidth, int32_t ACellHeight) {
  auto options = Options(c.Method, c.CellMethod, c.Serpentine, c.LimitInside, c.LimitBoundary);
  TTestCellImage image(ACellWidth, ACellHeight, PhotoLike(AWidth, AHeight), options.get(),
                       AllPairs({0, 1, 2, 3, 4, 5, 6, 7}));
  TTestCellScreen screen(AWidth, AHeight, ACellWidth, ACellHeight);
  std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, nullptr, &screen);
  return {Pixels(*result), screen.Data(), screen.Attrs()};
}

const auto kPhotoCases =
    ::testing::Values(TMethodCase{"V1FloydLimits", dmFloydSteinberg, TCvCellMethod::cmV1, true, true, true},
                      TMethodCase{"V1JarvisNoLimits", dmJarvisJudiceNinke, TCvCellMethod::cmV1, true, false, false},
                      TMethodCase{"V1AtkinsonInsideOnly", dmAtkinson, TCvCellMethod::cmV1, false, true, false},
                      TMethodCase{"V2Floyd", dmFloydSteinberg, TCvCellMethod::cmV2, true, true, true},
                      TMethodCase{"V2Ordered8", dmOrdered8x8, TCvCellMethod::cmV2, false, true, true});

class CellPhoto : public ::testing::TestWithParam<TMethodCase> {};

TEST_P(CellPhoto, EveryCellUsesOnlyItsTwoColours) {
  const TRun run = ConvertPhoto(GetParam(), 37, 21, 8, 8);
  std::set<int32_t> attrs;
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 37; ++x) {
      const int32_t attr = run.Attrs[size_t((y / 8) * 5 + x / 8)];
      const int32_t colour = run.Pixels[size_t(y * 37 + x)];
      ASSERT_TRUE(colour == attr / 16 || colour == attr % 16) << "pixel " << x << "," << y;
      attrs.insert(attr);
    }
  EXPECT_GT(attrs.size(), 3u);  // the picture needs different colours in different places
}

TEST_P(CellPhoto, SerialAndParallelRunsAgree) {
  for (const auto& [cw, ch] : {std::pair{8, 8}, std::pair{4, 1}}) {
    TRun serial, parallel;
    {
      TProcessorCount one(1);
      serial = ConvertPhoto(GetParam(), 45, 27, cw, ch);
    }
    {
      TProcessorCount four(4);
      parallel = ConvertPhoto(GetParam(), 45, 27, cw, ch);
    }
    EXPECT_EQ(serial.Pixels, parallel.Pixels) << cw << "x" << ch;
    EXPECT_EQ(serial.Screen, parallel.Screen) << cw << "x" << ch;
    EXPECT_EQ(serial.Attrs, parallel.Attrs) << cw << "x" << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, CellPhoto, kPhotoCases, CaseName);

// --- Method V2 against its plain form ---

// Every cell takes the first candidate of strictly least ScoreCellV2 on the
// dithered picture, whether the scores come from the term table (pictures
// with many pixels per union colour) or pixel by pixel (the 6 x 4 picture
// has fewer than four pixels per colour), in colour and in gray.
struct TV2Case {
  const char* Name;
  int32_t Width, Height, CellWidth, CellHeight;
  TCvDitherMethod Method;
  bool Gray;
};

class CellV2 : public ::testing::TestWithParam<TV2Case> {};

TEST_P(CellV2, ChoosesAsThePlainScore) {
  const TV2Case& c = GetParam();
  const TPairs pairs = AllPairs({0, 1, 2, 3, 4, 5, 6, 7});
  auto options = Options(c.Method, TCvCellMethod::cmV2);
  options->SetGrayPalette(c.Gray);
  TTestCellImage image(c.CellWidth, c.CellHeight, PhotoLike(c.Width, c.Height), options.get(), pairs);
  TTestCellScreen screen(c.Width, c.Height, c.CellWidth, c.CellHeight);
  image.Convert(nullptr, *options, nullptr, &screen);
  // The conversion leaves the picture as dithered to the union colours.
  const auto list = MakeList(&Palette8(), pairs);
  std::vector<int32_t> expected;
  for (int32_t cy = 0; cy < image.CellsDown(); ++cy)
    for (int32_t cx = 0; cx < image.CellsAcross(); ++cx) {
      int32_t best = -1;
      double bestScore = 10000.0;
      for (int32_t i = 0; i < list->Count(); ++i) {
        const double score = image.ScoreCellV2(image.CellRect(cx, cy), TCvCellColors(*list->GetPalette(i)), 1e300);
        if (score < bestScore) best = i, bestScore = score;
      }
      expected.push_back(pairs[size_t(best)].first * 16 + pairs[size_t(best)].second);
    }
  EXPECT_EQ(screen.Attrs(), expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, CellV2,
                         ::testing::Values(TV2Case{"Table", 64, 48, 8, 8, dmFloydSteinberg, false},
                                           TV2Case{"TableGray", 64, 48, 8, 8, dmFloydSteinberg, true},
                                           TV2Case{"TableRows", 64, 16, 8, 1, dmNone, false},
                                           TV2Case{"PixelByPixel", 6, 4, 2, 2, dmFloydSteinberg, false}),
                         [](const ::testing::TestParamInfo<TV2Case>& AInfo) { return AInfo.param.Name; });

// --- Cells that must still get colours ---

TEST(CellFallback, NoEnabledCandidateTakesTheFirst) {
  TBitmap32 white(16, 8);
  white.FillRect(0, 0, 16, 8, Color32(7));
  for (const int32_t processors : {1, 4}) {
    TProcessorCount count(processors);
    auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV1);
    TTestCellImage image(8, 8, white, options.get(), {{0, 1}, {0, 7}}, false);
    TTestCellScreen screen(16, 8, 8, 8);
    std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, nullptr, &screen);
    EXPECT_EQ(screen.Attrs(), (std::vector<int32_t>{1, 1}));
    for (const int32_t colour : Pixels(*result)) ASSERT_TRUE(colour == 0 || colour == 1);
  }
}

TEST(CellFallback, HugeCellWithoutAScoreBelowTheStartTakesTheFirst) {
  // One cell of 22,000 pixels, half white and half black: both solid
  // candidates score 11,000, above the search's start value.
  TBitmap32 picture(220, 100);
  picture.FillRect(0, 0, 110, 100, Color32(7));
  picture.FillRect(110, 0, 220, 100, Color32(0));
  auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV2);
  TTestCellImage image(220, 100, picture, options.get(), {{7, 7}, {0, 0}});
  TTestCellScreen screen(220, 100, 220, 100);
  std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, nullptr, &screen);
  EXPECT_EQ(screen.Attrs(), (std::vector<int32_t>{7 * 16 + 7}));
  EXPECT_EQ(Pixels(*result), std::vector<int32_t>(220 * 100, 7));
}

// --- Gray palette: the error is what the pixel received by luminance ---

TEST(CellGray, ErrorIsMeasuredByTheChosenColoursLuminance) {
  auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV1, false, false, false);
  options->SetGrayPalette(true);
  TTestCellImage image(2, 1, TBitmap32(2, 1), options.get(), {{0, 1}});
  // The first pixel has exactly blue's luminance, so blue leaves no error;
  // the second is darker than halfway to blue and stays black. Taking blue's
  // red channel as the error would push it to blue.
  image.GetPixels(0, 0)->InitGray(CvLumB);
  image.GetPixels(1, 0)->InitGray(0.03);
  std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, nullptr, nullptr);
  EXPECT_EQ(Pixels(*result), (std::vector<int32_t>{1, 0}));
}

// --- Limit error at block boundary ---

// Cells of one pixel: every winner uses one colour, so with the boundary
// limit on the error deferred to a cell is dropped and a flat gray of linear
// 0.3 stays black; with the limit off the same picture dithers to about 30 %
// white.
TEST(CellLimits, OneColourWinnerDropsTheDeferredError) {
  TBitmap32 gray(16, 8);
  gray.FillRect(0, 0, 16, 8, CvColor32(149, 149, 149));
  for (const bool boundary : {true, false}) {
    auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV1, true, true, boundary);
    TTestCellImage image(1, 1, gray, options.get(), {{0, 7}});
    std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, nullptr, nullptr);
    const std::vector<int32_t> pixels = Pixels(*result);
    const auto white = std::count(pixels.begin(), pixels.end(), 7);
    if (boundary) {
      EXPECT_EQ(white, 0);
    } else {
      EXPECT_NEAR(double(white) / double(pixels.size()), 0.3, 0.06);
    }
  }
}

// --- Cancellation ---

TEST(CellAbort, SetFlagEndsBeforeAnyCellAndStillFreesTheList) {
  for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
    const std::atomic<bool> abort{true};
    auto options = Options(dmFloydSteinberg, method);
    TTestCellImage image(8, 8, TwoColourPicture(), options.get(), AllPairs({0, 1, 2, 3}));
    EXPECT_THROW(image.Convert(&abort, *options, nullptr, nullptr), EAbort);
    EXPECT_TRUE(image.Calls.empty());
    EXPECT_EQ(image.ListsFreed, 1);
  }
}

}  // namespace
