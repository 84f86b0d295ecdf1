// Attribute-cell conversion of a 256 x 192 picture with two colours per cell
// from a ZX-like palette of 15 colours (paper and ink of the same
// brightness), methods V1 and V2, cells of 8 x 8 and 8 x 1: on all
// processors, on one, and on all with every V1 cell search on the pool
// however small; V1 also with both error limits off.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchPhoto.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "core/CvThreadJob.h"
#include "platform/CvResampler.h"
#include "reduction/CvCellImage.h"

namespace {

// Black, then seven colours at level 205 and the same seven at 255.
const TCvPalette256& ZxPalette() {
  static const TCvPalette256 palette = [] {
    TCvPalette256 p;
    p.AddRGB(0, 0, 0);
    for (const uint8_t level : {uint8_t(205), uint8_t(255)})
      for (int32_t i = 1; i < 8; ++i)
        p.AddRGB(i & 2 ? level : 0, i & 4 ? level : 0, i & 1 ? level : 0);
    p.FillCaches();
    return p;
  }();
  return palette;
}

const TBitmap32& Picture() {
  static const TBitmap32 picture = BenchPhoto(256, 192);
  return picture;
}

// Paper and ink from the same brightness half, black in both.
class TZxLikeImage : public TCvCellImage {
public:
  using TCvCellImage::TCvCellImage;

  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override {
    auto list = std::make_unique<TCvCellPaletteList>();
    for (const int32_t first : {1, 8}) {
      int32_t group[8] = {0};
      for (int32_t i = 0; i < 7; ++i) group[i + 1] = first + i;
      for (int32_t a = 0; a < 8; ++a)
        for (int32_t b = a + 1; b < 8; ++b)
          list->Add(std::make_unique<TCvCellPaperIncPalette>(MainPalette(), group[a], group[b]));
    }
    return list;
  }
  std::unique_ptr<TCvBitmap> CreateBitmap() override {
    return std::make_unique<TCvBitmap4>(Width(), Height(), MainPalette());
  }
  int32_t WriteCellAttr(TCvCellScreen*, int32_t, int32_t, TCvCellPalette* ACellPalette) override {
    const auto* c = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
    return c->Paper() * 16 + c->Ink();
  }
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override {
    const auto* c = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
    ABitmap->SetPixel(X, Y, AIndex == 0 ? c->Paper() : c->Ink());
  }
  void WriteScreenPixel(TCvCellScreen*, int32_t, int32_t, TCvCellPalette*, int32_t) override {}
};

// Args: cell method (0 V1, 1 V2), cell height, run (0 all processors, 1 one
// processor, 2 all processors and every cell search on the pool), limits
// (1: "Limit error inside block" and "Limit error at block boundary" on, as
// by default; 0: both off, as the Scorpion GMX modes have them, so that
// error reaches each cell before its search).
void BM_CellConvert(benchmark::State& AState) {
  const auto method = TCvCellMethod(AState.range(0));
  const auto cellHeight = int32_t(AState.range(1));
  const auto run = int32_t(AState.range(2));
  const bool limits = AState.range(3) != 0;
  const int32_t saved = ProcessorCount();
  if (run == 1) SetProcessorCountForTesting(1);
  if (run == 2) SetCellSearchGrainForTesting(0);
  const TBitmap32& picture = Picture();
  for (auto _ : AState) {
    AState.PauseTiming();
    auto options = TCvDestEngineOptions::Create();
    options->SetPalette(&ZxPalette());
    options->SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
    options->SetCellMethod(method);
    options->SetLimitErrorInsideBlock(limits);
    options->SetLimitErrorAtBlockBoundary(limits);
    TZxLikeImage image(8, cellHeight, picture, options.get());
    AState.ResumeTiming();
    auto result = image.Convert(nullptr, *options, nullptr, nullptr);
    benchmark::DoNotOptimize(result.get());
  }
  SetProcessorCountForTesting(saved);
  SetCellSearchGrainForTesting(CvCellSearchGrainDefault);
  AState.SetItemsProcessed(AState.iterations() * (256 / 8) * (192 / cellHeight));
  AState.SetLabel(std::string(method == TCvCellMethod::cmV1 ? "V1" : "V2") + ", 8x" + std::to_string(cellHeight) +
                  " cells, " +
                  (run == 1 ? "1 processor"
                            : std::to_string(saved) + " processors" + (run == 2 ? ", every search pooled" : "")) +
                  (limits ? "" : ", limits off"));
}
BENCHMARK(BM_CellConvert)
    ->ArgsProduct({{0, 1}, {8, 1}, {0, 1, 2}, {1}})
    ->ArgsProduct({{0}, {8, 1}, {0, 1}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
