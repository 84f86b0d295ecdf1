// The conversion pipeline without a window: a full-HD photo resized to
// 320 x 200 and converted by each "Common" writer with its default options,
// and the "Palette" writer on the full-HD photo itself, before and after its
// fast paths, and that writer's final dithering alone.
#include <benchmark/benchmark.h>

#include "bench/BenchPhoto.h"
#include "app/controls/CvDestWorkers.h"
#include "app/dests/CvCommonEngines.h"
#include "core/CvImage.h"
#include "core/CvPictureCodec.h"
#include "core/CvReferencePaths.h"
#include "core/CvStream.h"
#include "platform/CvResampler.h"

namespace {

const TBitmap32& FullHd() {
  static const TBitmap32 B = BenchPhoto(1920, 1080);
  return B;
}

// A 256-colour file palette (the RGB 3-3-2 cube) standing in for an indexed picture's.
const TCvPalette256& FilePalette() {
  static const TCvPalette256 P = [] {
    TCvPalette256 LPalette;
    for (int32_t i = 0; i < 256; ++i)
      LPalette.AddRGB(uint8_t((i >> 5) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7), uint8_t((i & 3) * 85));
    LPalette.FillCaches();
    return LPalette;
  }();
  return P;
}

TBitmap32 Resize(const TBitmap32& ASource) {
  TCvDestResizeJob job(&ASource, 320, 200, CvMakePair(1, 1), TCvPositionMode::poFitResultInSource, false);
  job.Execute(0);
  return std::move(*job.Result);
}

void BM_Resize(benchmark::State& AState) {
  const TBitmap32& source = FullHd();
  for (auto _ : AState) benchmark::DoNotOptimize(Resize(source));
}
BENCHMARK(BM_Resize)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resize plus conversion, as the conversion thread would run it.
template <class TEngine>
void BM_Pipeline(benchmark::State& AState) {
  const TBitmap32& source = FullHd();
  const TCvPalette256* palette = AState.range(0) ? &FilePalette() : nullptr;
  TEngine engine;
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    const TBitmap32 resized = Resize(source);
    auto options = engine.CreateOptions();
    std::unique_ptr<TCvStreamList> streams;
    benchmark::DoNotOptimize(engine.Convert(&cancel, resized, palette, palette, options.get(), &progress, streams));
  }
}
BENCHMARK(BM_Pipeline<TCvCustomBWEngine>)->Name("BM_Pipeline/B-W")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pipeline<TCvCustomPaletteEngine>)
    ->Name("BM_Pipeline/Palette")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Pipeline<TCvCustomOriginalPaletteEngine>)
    ->Name("BM_Pipeline/OriginalPalette")
    ->ArgName("file_palette")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// "Palette" at the picture's own size, as "Common" modes convert it: with
// reference:1 the plain k-means steps and the whole trial dithering, with
// reference:0 the fast paths that stand in for them (the same result), one
// after the other in one run.
void BM_PaletteFullHd(benchmark::State& AState) {
  const TBitmap32& source = FullHd();
  TCvCustomPaletteEngine engine;
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  SetReferencePaths(AState.range(0) != 0);
  for (auto _ : AState) {
    auto options = engine.CreateOptions();
    std::unique_ptr<TCvStreamList> streams;
    benchmark::DoNotOptimize(engine.Convert(&cancel, source, nullptr, nullptr, options.get(), &progress, streams));
  }
  SetReferencePaths(false);
}
// CPU time of every thread: the quantiser and the dithering run on the job pool.
BENCHMARK(BM_PaletteFullHd)
    ->ArgName("reference")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The last step of "Palette" on the full-HD photo alone: the error diffusion
// into the 256 colours the quantiser chose (found once, outside the timing);
// reference:1 sends every pixel through the green-ordered colour search
// that the grid of cells stands in for, reference:0 uses the grid.
void BM_DitherToPaletteFullHd(benchmark::State& AState) {
  const TBitmap32& source = FullHd();
  TCvCustomPaletteEngine engine;
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  auto options = engine.CreateOptions();
  std::unique_ptr<TCvStreamList> streams;
  engine.Convert(&cancel, source, nullptr, nullptr, options.get(), &progress, streams);
  const TCvPalette256& palette = *options->GetPalette();
  std::unique_ptr<TCvImage> fitted = TCvImage::CreateFromBitmap32(source, options.get());
  fitted->FitToOptionsPalette(*options);
  SetReferencePaths(AState.range(0) != 0);
  for (auto _ : AState) {
    AState.PauseTiming();
    std::unique_ptr<TCvImage> image = TCvImage::CreateCopy(*fitted);
    AState.ResumeTiming();
    benchmark::DoNotOptimize(image->DitherToPalette(&cancel, *options, nullptr, &palette, nullptr));
  }
  SetReferencePaths(false);
  AState.SetItemsProcessed(AState.iterations() * int64_t(source.Width()) * source.Height());
  AState.SetLabel(std::to_string(palette.Count()) + " colours");
}
BENCHMARK(BM_DitherToPaletteFullHd)
    ->ArgName("reference")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
