// The ZX and Scorpion GMX writers give the same files and previews with the
// fast V1 candidate search as with the plain search (every enabled candidate
// trial-dithered in full), on photos and on crafted pictures, in colour and
// gray, with both settings of "Limit error at block boundary"; serial and
// parallel alike.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "SharedPhoto.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvSavePlatformScorpionGMX.h"
#include "platforms/zx/CvSavePlatformZX.h"
#include "platforms/zx/CvSavePlatformZXSpectra.h"
#include "reduction/CellSearchReference.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_cell_search_test {

using namespace CellSearchReference;

namespace {

TBitmap32 Painted(int32_t AWidth, int32_t AHeight, const std::function<TColor32(int32_t, int32_t)>& AColor) {
  TBitmap32 b(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) b.SetPixel(x, y, AColor(x, y));
  return b;
}

// The pictures, at the mode's width and a few rows of cells (the plain
// search is slow): two photos, one flat colour that no ZX
// colour matches, two colours in blocks that straddle the cells, and noise.
std::vector<std::pair<std::string, TBitmap32>> Pictures(int32_t AWidth, int32_t AHeight) {
  std::vector<std::pair<std::string, TBitmap32>> result;
  result.emplace_back("astronaut", SampledPhoto("astronaut.png", AWidth, AHeight));
  result.emplace_back("coffee", SampledPhoto("coffee.png", AWidth, AHeight));
  result.emplace_back("flat", Painted(AWidth, AHeight, [](int32_t, int32_t) { return CvColor32(150, 90, 60); }));
  result.emplace_back("two colours", Painted(AWidth, AHeight, [](int32_t x, int32_t y) {
                        return ((x / 5 + y / 3) % 3 == 0) ? CvColor32(230, 40, 40) : CvColor32(30, 200, 210);
                      }));
  uint32_t seed = 12345;
  result.emplace_back("noise", Painted(AWidth, AHeight, [&](int32_t, int32_t) {
                        seed = seed * 1664525u + 1013904223u;
                        return CvColor32(uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8));
                      }));
  return result;
}

// Every byte of every stream, then every preview pixel.
std::vector<int32_t> ConvertAll(TCvDestEngine& AEngine, const TBitmap32& APicture,
                         const std::function<void(TCvDestEngineOptions&)>& ASetup) {
  std::unique_ptr<TCvDestEngineOptions> options = AEngine.CreateOptions();
  ASetup(*options);
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  std::unique_ptr<TCvBitmap> result =
      AEngine.Convert(&cancel, APicture, nullptr, nullptr, options.get(), &progress, streams);
  std::vector<int32_t> out;
  for (int32_t s = 0; s < streams->Count(); ++s) {
    const TCvStream* stream = streams->GetStream(s);
    out.insert(out.end(), stream->Memory(), stream->Memory() + stream->Size());
  }
  result->SetMirrored(false);
  for (int32_t y = 0; y < result->Height(); ++y)
    for (int32_t x = 0; x < result->Width(); ++x) out.push_back(result->GetPixel(x, y));
  return out;
}

// Sets the processor count and the pool threshold of the cell search for
// one scope.
class TProcessors {
public:
  explicit TProcessors(int32_t ACount) : FSaved(ProcessorCount()) {
    SetProcessorCountForTesting(ACount);
    SetCellSearchGrainForTesting(ACount > 1 ? 0 : CvCellSearchGrainDefault);
  }
  ~TProcessors() {
    SetProcessorCountForTesting(FSaved);
    SetCellSearchGrainForTesting(CvCellSearchGrainDefault);
  }
  TProcessors(const TProcessors&) = delete;
  TProcessors& operator=(const TProcessors&) = delete;

private:
  int32_t FSaved;
};

struct TModeCase {
  const char* Name;
  std::function<std::unique_ptr<TCvDestEngine>()> Engine;
  int32_t Width, Height;
  TCvPaletteMode PaletteMode;
  bool LimitBoundary;
};

void PrintTo(const TModeCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class ZXCellSearch : public ::testing::TestWithParam<TModeCase> {};

TEST_P(ZXCellSearch, FilesAndPreviewMatchThePlainSearch) {
  const TModeCase& c = GetParam();
  const std::unique_ptr<TCvDestEngine> engine = c.Engine();
  const auto setup = [&](TCvDestEngineOptions& AOptions) {
    AOptions.SetPaletteMode(c.PaletteMode);
    AOptions.SetCellMethod(TCvCellMethod::cmV1);
    AOptions.SetLimitErrorAtBlockBoundary(c.LimitBoundary);
  };
  for (const auto& [name, picture] : Pictures(c.Width, c.Height)) {
    std::vector<int32_t> plain;
    {
      TProcessors one(1);
      TSearch search(CheckedSearch);
      plain = ConvertAll(*engine, picture, setup);
      EXPECT_GT(Tally().Cells, 0) << name;
      EXPECT_EQ(Tally().Mismatches, 0) << name << ": " << Tally().First;
    }
    for (const int32_t processors : {1, 4}) {
      TProcessors count(processors);
      EXPECT_EQ(ConvertAll(*engine, picture, setup), plain) << name << ", " << processors << " processors";
    }
  }
}

using CvSavePlatformScorpionGMX::TCvScorpionGMX160Engine;
using CvSavePlatformScorpionGMX::TCvScorpionGMX640Engine;
using CvSavePlatformZxSpectrum::TCvZxSpectrumEngine;
using CvSavePlatformZXSpectra::TCvZxSpectrumSpectra8x4Engine;
using CvSavePlatformZXSpectra::TCvZxSpectrumSpectra8x8Engine;

template <class T>
std::unique_ptr<TCvDestEngine> Make() {
  return std::make_unique<T>();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ZXCellSearch,
    ::testing::Values(TModeCase{"Zx8x8", Make<TCvZxSpectrumEngine>, 256, 96, TCvPaletteMode::pmColor, true},
                      TModeCase{"Zx8x8NoBoundary", Make<TCvZxSpectrumEngine>, 256, 96, TCvPaletteMode::pmColor, false},
                      TModeCase{"Zx8x8Gray", Make<TCvZxSpectrumEngine>, 256, 96, TCvPaletteMode::pmGray, false},
                      TModeCase{"Gmx640", Make<TCvScorpionGMX640Engine>, 640, 24, TCvPaletteMode::pmColor, true},
                      TModeCase{"Gmx640NoBoundary", Make<TCvScorpionGMX640Engine>, 640, 24, TCvPaletteMode::pmColor,
                                false},
                      TModeCase{"Gmx640Gray", Make<TCvScorpionGMX640Engine>, 640, 40, TCvPaletteMode::pmGray, true},
                      TModeCase{"Gmx160", Make<TCvScorpionGMX160Engine>, 160, 40, TCvPaletteMode::pmColor, true},
                      TModeCase{"Gmx160Gray", Make<TCvScorpionGMX160Engine>, 160, 40, TCvPaletteMode::pmGray, true},
                      // "64 colors (double byte)": 2080 candidates per cell.
                      TModeCase{"Spectra8x8", Make<TCvZxSpectrumSpectra8x8Engine>, 256, 24, TCvPaletteMode::pmColor,
                                true},
                      TModeCase{"Spectra8x4NoBoundary", Make<TCvZxSpectrumSpectra8x4Engine>, 256, 16,
                                TCvPaletteMode::pmColor, false}),
    [](const ::testing::TestParamInfo<TModeCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace

}  // namespace zx_cell_search_test
