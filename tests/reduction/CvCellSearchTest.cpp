// The fast V1 candidate search gives the plain search's answers exactly:
// cell by cell (candidate, score bits, range) and in the whole result, for
// candidates of one, two and four colours, disabled ones, every diffusion
// kernel, gray pictures, partial cells and both scan directions; serial and
// parallel runs alike.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CellSearchReference.h"
#include "CellTestSupport.h"

using namespace CellTest;
using namespace CellSearchReference;
using enum TCvDitherMethod;

namespace {

// Candidates of every shape the search meets: one-colour solids, pairs
// (some disabled, one of equal colours), four-colour cells with a repeated
// colour, and a cell of three distinct colours and one repeat.
class TMixedImage : public TCvCellImage {
public:
  using TCvCellImage::TCvCellImage;

  std::vector<int32_t> Attrs;         // list position of each cell's candidate, in processing order
  std::vector<int32_t> LocalIndexes;  // every pixel's local index, in processing order

  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override {
    auto list = std::make_unique<TCvCellPaletteList>();
    const TCvPalette256* p = MainPalette();
    list->Add(TCvCellPaperIncPalette::CreateEx(p, -1, 0, true, false));
    list->Add(TCvCellPalette4::CreateSolid(p, 7));
    int32_t n = 0;
    for (const auto& [paper, ink] : AllPairs({0, 1, 2, 3, 4, 5, 6, 7})) {
      auto pair = std::make_unique<TCvCellPaperIncPalette>(p, paper, ink);
      pair->SetEnabled(++n % 5 != 0);
      list->Add(std::move(pair));
    }
    list->Add(std::make_unique<TCvCellPaperIncPalette>(p, 5, 5));
    list->Add(std::make_unique<TCvCellPalette4>(p, 0, 1, 2, 4));
    list->Add(std::make_unique<TCvCellPalette4>(p, 7, 3, 3, 6));
    list->Add(std::make_unique<TCvCellPalette4>(p, 0, 7, 5, 2));
    return list;
  }
  std::unique_ptr<TCvBitmap> CreateBitmap() override {
    return std::make_unique<TCvBitmap8>(Width(), Height(), MainPalette());
  }
  int32_t WriteCellAttr(TCvCellScreen*, int32_t, int32_t, TCvCellPalette* ACellPalette) override {
    for (int32_t i = 0; i < PaletteList()->Count(); ++i)
      if (PaletteList()->GetPalette(i) == ACellPalette) Attrs.push_back(i);
    return 0;
  }
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override {
    ABitmap->SetPixel(X, Y, MainPalette()->FindStdRGB(ACellPalette->Palette()->GetStdRGB(AIndex)));
  }
  void WriteScreenPixel(TCvCellScreen*, int32_t, int32_t, TCvCellPalette*, int32_t AIndex) override {
    LocalIndexes.push_back(AIndex);
  }
};

TBitmap32 Noise(int32_t AWidth, int32_t AHeight) {
  TBitmap32 b(AWidth, AHeight);
  uint32_t seed = 77;
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      b.SetPixel(x, y, CvColor32(uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)));
    }
  return b;
}

struct TSearchCase {
  const char* Name;
  TCvDitherMethod Method;
  bool Gray, Serpentine, LimitBoundary;
  int32_t CellWidth, CellHeight;
};

struct TResult {
  std::vector<int32_t> Pixels, Attrs, LocalIndexes;
};

TResult Convert(const TSearchCase& c, const TBitmap32& APicture) {
  auto options = Options(c.Method, TCvCellMethod::cmV1, c.Serpentine, true, c.LimitBoundary);
  options->SetGrayPalette(c.Gray);
  options->SetErrorDiffusion(85);
  TMixedImage image(c.CellWidth, c.CellHeight, APicture, options.get());
  std::unique_ptr<TCvBitmap> result = image.Convert(nullptr, *options, nullptr, nullptr);
  return {Pixels(*result), image.Attrs, image.LocalIndexes};
}

void PrintTo(const TSearchCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class CellSearch : public ::testing::TestWithParam<TSearchCase> {};

TEST_P(CellSearch, SameAnswersAsThePlainSearch) {
  const TSearchCase& c = GetParam();
  for (const TBitmap32& picture : {PhotoLike(37, 21), Noise(29, 19)}) {
    TResult plain;
    {
      TProcessorCount one(1);
      TSearch search(CheckedSearch);
      plain = Convert(c, picture);
      EXPECT_GT(Tally().Cells, 0);
      EXPECT_EQ(Tally().Mismatches, 0) << Tally().First;
    }
    for (const int32_t processors : {1, 4}) {
      TProcessorCount count(processors);  // with 4, every search goes to the pool
      const TResult fast = Convert(c, picture);
      EXPECT_EQ(fast.Pixels, plain.Pixels) << processors << " processors";
      EXPECT_EQ(fast.Attrs, plain.Attrs) << processors << " processors";
      EXPECT_EQ(fast.LocalIndexes, plain.LocalIndexes) << processors << " processors";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, CellSearch,
    ::testing::Values(TSearchCase{"None", dmNone, false, true, true, 8, 8},
                      TSearchCase{"Floyd", dmFloydSteinberg, false, true, true, 8, 8},
                      TSearchCase{"FloydNoBoundary", dmFloydSteinberg, false, true, false, 8, 8},
                      TSearchCase{"Jarvis8x1", dmJarvisJudiceNinke, false, true, true, 8, 1},
                      TSearchCase{"BurkesGray", dmBurkes, true, true, true, 4, 4},
                      TSearchCase{"Sierra3x5", dmSierra, false, false, true, 3, 5},
                      TSearchCase{"TwoRowSierraNoBoundary", dmTwoRowSierra, false, true, false, 2, 1},
                      TSearchCase{"SierraLiteGrayNoBoundary", dmSierraLite, true, false, false, 8, 16},
                      TSearchCase{"Stucki", dmStucki, false, true, true, 6, 2},
                      TSearchCase{"Atkinson1x1", dmAtkinson, false, true, true, 1, 1}),
    [](const ::testing::TestParamInfo<TSearchCase>& AInfo) { return std::string(AInfo.param.Name); });

// The double-cell image chooses a layer per pair of cells with the same
// search, and adds the scores of its two cells.
TEST(CellSearchDouble, SameAnswersAsThePlainSearch) {
  const std::vector<TLayer> layers{{AllPairs({0, 1, 2, 3}), true}, {AllPairs({0, 4, 5, 6, 7}), true}};
  for (const bool boundary : {true, false}) {
    auto convert = [&] {
      auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV1, true, true, boundary);
      TTestDoubleCellImage image(4, 2, PhotoLike(30, 10), options.get(), layers);
      return Pixels(*image.Convert(nullptr, *options, nullptr, nullptr));
    };
    std::vector<int32_t> plain;
    {
      TSearch search(CheckedSearch);
      plain = convert();
      EXPECT_EQ(Tally().Mismatches, 0) << Tally().First;
    }
    EXPECT_EQ(convert(), plain) << "boundary " << boundary;
  }
}

}  // namespace
