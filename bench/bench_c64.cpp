// The Commodore 64 writers on one photo resized to each mode's native size,
// whole Convert calls with a fresh copy of the options as the workers make:
// hires and multicolour in colour with cell methods V1 and V2, and the
// multicolour background pass alone (1000 small quantisations in turn on
// the converting thread, ahead of the cell conversion on the pool).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchConvert.h"
#include "core/CvStream.h"
#include "platforms/western/CvPlatformCommodore64.h"
#include "platforms/western/CvSavePlatformCommodore64.h"

namespace {

using namespace CvSavePlatformCommodore64;

template <class TEngine>
void RunConvert(benchmark::State& AState, TCvCellMethod AMethod) {
  RunWriterConvert<TEngine>(AState, [AMethod](TCvDestEngineOptions& AOptions) { AOptions.SetCellMethod(AMethod); });
}

void BM_C64HiresV1(benchmark::State& AState) { RunConvert<TCvCommandore320x200Engine>(AState, TCvCellMethod::cmV1); }
void BM_C64HiresV2(benchmark::State& AState) { RunConvert<TCvCommandore320x200Engine>(AState, TCvCellMethod::cmV2); }
void BM_C64MulticolorV1(benchmark::State& AState) {
  RunConvert<TCvCommandore160x200Engine>(AState, TCvCellMethod::cmV1);
}
void BM_C64MulticolorV2(benchmark::State& AState) {
  RunConvert<TCvCommandore160x200Engine>(AState, TCvCellMethod::cmV2);
}

void BM_C64MulticolorBackground(benchmark::State& AState) {
  const TBitmap32 photo = BenchPhoto(160, 200);
  TCvPalette256 colors;
  CvPlatformCommodore64::GetCommodore64Palette(colors, TCvPaletteType::ptCommandore64Dark);
  colors.FillCaches();
  std::atomic<bool> cancel{false};
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = TCvCommandore160x200Engine().CreateOptions();
    TCvCommandore160x200ColorImage image(4, 8, photo, options.get());
    image.PrecomputeColors();
    const std::unique_ptr<TCvImage> copy = TCvImage::CreateCopy(image);
    benchmark::DoNotOptimize(image.CollectCellColors(&cancel, *options, colors, *copy));
  }
}

BENCHMARK(BM_C64HiresV1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C64HiresV2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C64MulticolorV1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C64MulticolorV2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_C64MulticolorBackground)->Unit(benchmark::kMillisecond);

}  // namespace
