// Cells in pairs that share a layer of candidates.
#include <gtest/gtest.h>

#include "CellTestSupport.h"
#include "core/CvExceptions.h"

using namespace CellTest;
using enum TCvDitherMethod;

namespace {

// Layer 0 holds the four dark colours, layer 1 the four bright ones.
std::vector<TLayer> DarkAndBright() { return {{AllPairs({0, 1, 2, 3})}, {AllPairs({4, 5, 6, 7})}}; }

// 24 x 16 in cells of 8 x 8: three cells across, so the last one of each row
// is a pair of its own. Row 0 pairs cells 0 and 1 (dark) with cell 2
// (bright) alone; row 1 is bright throughout, so that it pairs correctly
// from either side.
const std::pair<int32_t, int32_t> kCells[2][3] = {{{0, 1}, {2, 3}, {4, 7}}, {{5, 6}, {4, 7}, {6, 7}}};

int32_t CellColour(int32_t x, int32_t y) {
  const auto& [paper, ink] = kCells[y / 8][x / 8];
  return (x + 2 * y) % 3 == 0 ? paper : ink;
}

TBitmap32 PairPicture() {
  TBitmap32 b(24, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x) b.SetPixel(x, y, Color32(CellColour(x, y)));
  return b;
}

struct TDoubleCase {
  const char* Name;
  TCvDitherMethod Method;
  int32_t ProgressTotal;
};

void PrintTo(const TDoubleCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class DoubleCellExact : public ::testing::TestWithParam<TDoubleCase> {};

TEST_P(DoubleCellExact, PairsShareALayerAndTheLoneLastCellIsWritten) {
  const TDoubleCase& c = GetParam();
  // The "Cell method:" option is not read: ordered means V2, anything else V1.
  auto options = Options(c.Method, TCvCellMethod::cmV2, true);
  TTestDoubleCellImage image(8, 8, PairPicture(), options.get(), DarkAndBright());
  TTestCellScreen screen(24, 16, 8, 8);
  TCvDestProgress progress;
  std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, &progress, &screen);
  std::vector<int32_t> expected;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x) expected.push_back(CellColour(x, y));
  EXPECT_EQ(Pixels(*result), expected);
  for (int32_t cy = 0; cy < 2; ++cy)
    for (int32_t cx = 0; cx < 3; ++cx)
      EXPECT_EQ(screen.GetAttr(cx, cy), kCells[cy][cx].first * 16 + kCells[cy][cx].second);
  int32_t total = 0, done = 0;
  progress.GetProgress(total, done);
  EXPECT_EQ(total, c.ProgressTotal);
  EXPECT_EQ(done, c.ProgressTotal);
  EXPECT_EQ(image.PaletteListCount(), 0);  // the layers belong to one conversion
}

INSTANTIATE_TEST_SUITE_P(Methods, DoubleCellExact,
                         ::testing::Values(TDoubleCase{"V1PerCell", dmFloydSteinberg, 6},
                                           TDoubleCase{"V2PerPair", dmOrdered2x2, 4}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(DoubleCell, OneLayerConvertsAsSingleCellsInV1) {
  // Five cells across: the lone last cell chooses as any other.
  const TPairs pairs = AllPairs({0, 1, 2, 3, 4, 5, 6, 7});
  auto singleOptions = Options(dmFloydSteinberg, TCvCellMethod::cmV1);
  TTestCellImage single(8, 8, PhotoLike(36, 20), singleOptions.get(), pairs);
  TTestCellScreen singleScreen(36, 20, 8, 8);
  std::unique_ptr<TCvBitmap> singleResult = single.Convert(nullptr, *singleOptions, nullptr, &singleScreen);
  auto doubleOptions = Options(dmFloydSteinberg, TCvCellMethod::cmV1);
  TTestDoubleCellImage paired(8, 8, PhotoLike(36, 20), doubleOptions.get(), {{pairs}});
  TTestCellScreen pairedScreen(36, 20, 8, 8);
  std::unique_ptr<TCvBitmap> pairedResult = paired.Convert(nullptr, *doubleOptions, nullptr, &pairedScreen);
  EXPECT_EQ(Pixels(*pairedResult), Pixels(*singleResult));
  EXPECT_EQ(pairedScreen.Attrs(), singleScreen.Attrs());
}

TEST(DoubleCell, LayerWithoutEnabledCandidatesIsNotChosen) {
  // Both cells of the pair hold red and magenta, which both layers offer;
  // only the second layer's candidates are enabled.
  TBitmap32 picture(16, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) picture.SetPixel(x, y, Color32((x + y) % 2 ? 2 : 3));
  auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV1);
  TTestDoubleCellImage image(8, 8, picture, options.get(),
                             {{AllPairs({0, 1, 2, 3}), false}, {{{0, 7}, {2, 3}}, true}});
  TTestCellScreen screen(16, 8, 8, 8);
  std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, nullptr, &screen);
  EXPECT_EQ(screen.Attrs(), (std::vector<int32_t>{2 * 16 + 3, 2 * 16 + 3}));
}

TEST(DoubleCell, HugePairWithoutATotalBelowTheStartStillGetsColours) {
  // Two cells of 11,000 pixels, each half white and half black: every layer
  // totals 11,000, above the search's start value.
  TBitmap32 picture(220, 100);
  picture.FillRect(0, 0, 220, 50, Color32(7));
  picture.FillRect(0, 50, 220, 100, Color32(0));
  auto options = Options(dmOrdered2x2, TCvCellMethod::cmV2);
  TTestDoubleCellImage image(110, 100, picture, options.get(), {{{{7, 7}, {0, 0}}}});
  TTestCellScreen screen(220, 100, 110, 100);
  std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, nullptr, &screen);
  EXPECT_EQ(screen.Attrs(), (std::vector<int32_t>{7 * 16 + 7, 7 * 16 + 7}));
  EXPECT_EQ(Pixels(*result), std::vector<int32_t>(220 * 100, 7));
}

TEST(DoubleCell, SerialAndParallelRunsAgree) {
  const std::vector<TLayer> layers = {{AllPairs({0, 1, 2, 3, 4})}, {AllPairs({0, 3, 5, 6, 7})}};
  for (const TCvDitherMethod method : {dmFloydSteinberg, dmOrdered4x4}) {
    std::vector<int32_t> pixels[2];
    std::vector<int32_t> attrs[2];
    for (const int32_t processors : {1, 4}) {
      TProcessorCount count(processors);
      // 36 across in cells of 4: nine cells, the last one alone.
      auto options = Options(method, TCvCellMethod::cmV1, true, true, false);
      TTestDoubleCellImage image(4, 8, PhotoLike(36, 20), options.get(), layers);
      TTestCellScreen screen(36, 20, 4, 8);
      std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, nullptr, &screen);
      pixels[processors == 1 ? 0 : 1] = Pixels(*result);
      attrs[processors == 1 ? 0 : 1] = screen.Attrs();
    }
    EXPECT_EQ(pixels[0], pixels[1]) << DitherMethodCaption(method);
    EXPECT_EQ(attrs[0], attrs[1]) << DitherMethodCaption(method);
    EXPECT_EQ(std::count(attrs[0].begin(), attrs[0].end(), -1), 0) << "every cell written";
  }
}

}  // namespace
