// Cell candidates and lists, the trial cell and the cell-aware kernels.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CellTestSupport.h"
#include "core/CvExceptions.h"

using namespace CellTest;
using enum TCvDitherMethod;

namespace {

TCvStdRGBColor Rgb(int32_t AIndex) { return Palette8().GetStdRGB(AIndex); }

TEST(CellPalette, ConstructorsFillTheCellColours) {
  const TCvPalette256* g = &Palette8();

  // Equal paper and ink: the colour twice, every pixel maps to local 0.
  TCvCellPaperIncPalette same(g, 3, 3);
  ASSERT_EQ(same.Palette()->Count(), 2);
  EXPECT_EQ(same.Palette()->FindNearest(g->GetLinRGB(3)), 0);
  EXPECT_EQ(same.Palette()->FindNearest(g->GetLinRGB(7)), 0);
  EXPECT_TRUE(same.Enabled());
  EXPECT_FALSE(same.Solid());
  // Pool threads read the colours: the caches are filled already.
  EXPECT_TRUE(same.Palette()->PColors(1)->LinRGBValid && same.Palette()->PColors(1)->LuminanceValid);

  auto inkOnly = TCvCellPaperIncPalette::CreateEx(g, -1, 4, true, false);
  ASSERT_EQ(inkOnly->Palette()->Count(), 1);
  EXPECT_EQ(inkOnly->Palette()->GetStdRGB(0), Rgb(4));
  EXPECT_TRUE(inkOnly->Solid());
  EXPECT_FALSE(inkOnly->SolidAsPaper());
  auto paperOnly = TCvCellPaperIncPalette::CreateEx(g, 2, -1, true, true);
  ASSERT_EQ(paperOnly->Palette()->Count(), 1);
  EXPECT_EQ(paperOnly->Palette()->GetStdRGB(0), Rgb(2));
  EXPECT_TRUE(paperOnly->SolidAsPaper());
  EXPECT_EQ(TCvCellPaperIncPalette::CreateEx(g, 1, 2, true, true)->Palette()->Count(), 2);
  // Only a solid cell may leave a colour out.
  EXPECT_THROW(TCvCellPaperIncPalette(g, -1, 4), Exception);

  TCvCellPalette4 four(g, 0, 1, 1, 7);
  ASSERT_EQ(four.Palette()->Count(), 4);
  EXPECT_EQ(four.Palette()->GetStdRGB(2), Rgb(1));
  EXPECT_EQ(four.GetIndex(3), 7);
  EXPECT_THROW(four.GetIndex(4), Exception);
  EXPECT_THROW(four.GetIndex(-1), Exception);

  auto solid = TCvCellPalette4::CreateSolid(g, 5);
  ASSERT_EQ(solid->Palette()->Count(), 1);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(solid->GetIndex(i), 5);
}

// The candidates keep their few colours inline; the palette made on demand
// holds the same entries, once, whichever threads ask for it together.
TEST(CellPalette, SmallCandidatesMakeTheirPaletteOnce) {
  const TCvPalette256* g = &Palette8();
  std::vector<std::unique_ptr<TCvCellPalette>> candidates;
  candidates.push_back(std::make_unique<TCvCellPaperIncPalette>(g, 1, 6));
  candidates.push_back(TCvCellPaperIncPalette::CreateEx(g, -1, 4, true, false));
  candidates.push_back(std::make_unique<TCvCellPalette4>(g, 0, 3, 3, 7));
  candidates.push_back(TCvCellPalette4::CreateSolid(g, 5));
  for (const auto& candidate : candidates) {
    const int32_t n = candidate->ColorCount();
    ASSERT_GT(n, 0);
    // Read by pool threads: the caches are filled without the palette.
    EXPECT_TRUE(candidate->Color(n - 1).StdRGBValid && candidate->Color(n - 1).LuminanceValid);
    EXPECT_THROW(candidate->Color(n), Exception);
    std::vector<std::thread> threads;
    std::vector<const TCvPalette256*> seen(4);
    for (size_t t = 0; t < seen.size(); ++t) threads.emplace_back([&, t] { seen[t] = candidate->Palette(); });
    for (std::thread& thread : threads) thread.join();
    for (const TCvPalette256* p : seen) ASSERT_EQ(p, seen[0]);
    ASSERT_EQ(seen[0]->Count(), n);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(seen[0]->GetLinRGB(i), candidate->Color(i).GetLinRGB());
      EXPECT_EQ(seen[0]->GetStdRGB(i), candidate->Color(i).GetStdRGB());
      EXPECT_EQ(seen[0]->GetLinGray(i), candidate->Color(i).GetLuminance());
    }
  }
}

TEST(CellPaletteList, ContainsColorsAsksOneAndTheSameCandidate) {
  auto list = MakeList(&Palette8(), {{0, 1}, {2, 3}});
  list->Add(std::make_unique<TCvCellPalette4>(&Palette8(), 4, 5, 6, 7));
  EXPECT_EQ(list->Count(), 3);
  EXPECT_TRUE(list->ContainsColor(Rgb(2)));
  EXPECT_FALSE(list->ContainsColor(StdRGBColor(1, 2, 3)));
  EXPECT_TRUE(list->ContainsColors2(Rgb(0), Rgb(1)));
  EXPECT_FALSE(list->ContainsColors2(Rgb(0), Rgb(2)));  // in two different candidates
  EXPECT_TRUE(list->ContainsColors2(Rgb(3), Rgb(3)));
  EXPECT_TRUE(list->ContainsColors3(Rgb(1), Rgb(0), Rgb(1)));
  EXPECT_TRUE(list->ContainsColors4(Rgb(7), Rgb(6), Rgb(5), Rgb(4)));
  EXPECT_FALSE(list->ContainsColors4(Rgb(0), Rgb(1), Rgb(2), Rgb(3)));
  EXPECT_THROW(list->GetPalette(3), Exception);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_FALSE(list->ContainsColor(Rgb(0)));
}

// --- The trial cell ---

struct TRangeCase {
  std::vector<int32_t> Pixels;  // colours of a 4 x 1 cell
  std::pair<int32_t, int32_t> Candidate;
  TCvLinRGBColor Range;
};

class CellHelperRange : public ::testing::TestWithParam<TRangeCase> {};

TEST_P(CellHelperRange, IsTheSpreadOfTheColoursTheTrialUsed) {
  const TRangeCase& c = GetParam();
  TBitmap32 picture(4, 1);
  for (int32_t x = 0; x < 4; ++x) picture.SetPixel(x, 0, Color32(c.Pixels[size_t(x)]));
  auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV1);
  TTestCellImage image(4, 1, picture, options.get(), {});
  TCvCellPaperIncPalette candidate(&Palette8(), c.Candidate.first, c.Candidate.second);
  const TRect cell{0, 0, 4, 1};
  image.EvaluatePalette(cell, *options, candidate.Palette(), image.Helper());
  EXPECT_EQ(image.Helper()->Range(), c.Range);
  // Every pixel is one of the candidate's colours: no error, nothing leaves the cell.
  EXPECT_EQ(image.Helper()->CellError(cell), 0.0);
  EXPECT_EQ(image.Helper()->BorderError(cell), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cells, CellHelperRange,
                         ::testing::Values(TRangeCase{{7, 7, 7, 7}, {0, 7}, {0, 0, 0}},
                                           TRangeCase{{0, 7, 7, 0}, {0, 7}, {1, 1, 1}},
                                           TRangeCase{{1, 0, 1, 1}, {0, 1}, {0, 0, 1}}));

TEST(CellHelper, NarrowCellMeasuresItsOwnMargin) {
  // Nine pixels across in cells of eight: the last cell is one pixel wide.
  TBitmap32 picture(9, 1);
  auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV1);
  TTestCellImage image(8, 1, picture, options.get(), {});
  ASSERT_EQ(image.LastCellWidth(), 1);
  image.GetPixels(8, 0)->InitGray(0.25);
  TCvCellPaperIncPalette blackWhite(&Palette8(), 0, 7);
  const TRect cell{8, 0, 9, 1};
  const double score = image.EvaluatePalette(cell, *options, blackWhite.Palette(), image.Helper());
  // The pixel becomes black; 7/16, 5/16 and 1/16 of its error land right of
  // and below the one-pixel cell, the 3/16 going down-left leaves the helper.
  EXPECT_NEAR(image.Helper()->CellError(cell), 0.25, 1e-12);
  EXPECT_NEAR(image.Helper()->BorderError(cell), 0.25 * 13.0 / 16.0, 1e-12);
  EXPECT_NEAR(score, 0.25 + 0.25 * 13.0 / 16.0, 1e-12);
  EXPECT_EQ(image.Helper()->Range(), (TCvLinRGBColor{0, 0, 0}));
  // The trial result goes back to the picture only on request.
  EXPECT_EQ(image.GetPixels(8, 0)->GetLinRGB(), (TCvLinRGBColor{0.25, 0.25, 0.25}));
  image.Helper()->StoreCell(cell);
  EXPECT_EQ(image.GetPixels(8, 0)->GetLinRGB(), (TCvLinRGBColor{0, 0, 0}));
}

// --- The cell-aware kernels ---

TEST(CellKernel, DefersSharesForLaterCellsAndScalesTheRest) {
  // Four by two in cells of two by two: cell 0 is being dithered.
  TBitmap32 picture(4, 2);
  auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV1);
  TTestCellImage image(2, 2, picture, options.get(), {});
  image.PrecomputeColors();
  image.SetCurrentCell(0, 0);
  image.SetLimitInside(true);
  image.DiffuseCellErrorRGB(1, 0, dmFloydSteinberg, {16, 32, 64}, {0.5, 0.25, 1});
  const TCvCellDiffusion& d = *image.Diffusion();
  // Right into cell 1: waits unscaled, and the pixels there stay black.
  EXPECT_EQ(d.Entry(2, 0), (TCvLinRGBColor{7, 14, 28}));
  EXPECT_EQ(d.Entry(2, 1), (TCvLinRGBColor{1, 2, 4}));
  EXPECT_EQ(image.GetPixels(2, 0)->GetLinRGB(), (TCvLinRGBColor{0, 0, 0}));
  // Inside cell 0: at once, scaled channel by channel.
  EXPECT_EQ(image.GetPixels(0, 1)->GetLinRGB(), (TCvLinRGBColor{1.5, 1.5, 12}));
  EXPECT_EQ(image.GetPixels(1, 1)->GetLinRGB(), (TCvLinRGBColor{2.5, 2.5, 20}));
  EXPECT_EQ(d.Entry(0, 1), (TCvLinRGBColor{0, 0, 0}));

  // The gray kernel scales by the red factor only and feeds all three channels.
  image.DiffuseCellErrorGray(1, 0, dmSierraLite, 8, {0.5, 0, 0});
  EXPECT_EQ(d.Entry(2, 0), (TCvLinRGBColor{11, 18, 32}));
  EXPECT_EQ(image.GetPixels(0, 1)->GetLinRGB(), (TCvLinRGBColor{2.5, 2.5, 13}));
}

TEST(CellKernel, MirroredRowCountsCellsFromTheRight) {
  // Five across in cells of two: scanned from the right, scan cell 0 is the
  // one-pixel column at the right edge.
  TBitmap32 picture(5, 2);
  auto options = Options(dmFloydSteinberg, TCvCellMethod::cmV1);
  TTestCellImage image(2, 1, picture, options.get(), {});
  image.PrecomputeColors();
  image.SetMirrored(true);
  image.Diffusion()->SetMirrored(true);
  image.SetCurrentCell(0, 0);
  image.SetLimitInside(false);
  image.DiffuseCellErrorRGB(0, 0, dmFloydSteinberg, {16, 16, 16}, {1, 1, 1});
  TCvCellDiffusion& d = *image.Diffusion();
  d.SetMirrored(false);
  // Scan column 1 is image column 3, in the next scan cell; row 1 is the next row of cells.
  EXPECT_EQ(d.Entry(3, 0), (TCvLinRGBColor{7, 7, 7}));
  EXPECT_EQ(d.Entry(4, 1), (TCvLinRGBColor{5, 5, 5}));
  EXPECT_EQ(d.Entry(3, 1), (TCvLinRGBColor{1, 1, 1}));
  image.SetMirrored(false);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(image.GetPixels(x, y)->GetLinRGB(), (TCvLinRGBColor{0, 0, 0}));
}

}  // namespace
