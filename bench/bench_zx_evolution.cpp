// The ZX Evolution "360x288x8" writer on the shared photo resized to its
// native size: whole Convert calls (palette choice over the level set,
// dithering, the SXG file) with the EGA 25-step set and the 32-level DAC.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformZXEvolution.h"

namespace {

using namespace CvSavePlatformZxEvolution;

const TBitmap32& Photo() {
  static const TBitmap32 picture = BenchPhoto(360, 288);
  return picture;
}

void BM_ZxEvolution360x288x8(benchmark::State& AState, TCvPaletteType AType) {
  TCvZxEvolution360x288x8Engine engine;
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    options->BeginUpdate();
    options->SetPaletteType(AType);
    options->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, Photo(), nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

BENCHMARK_CAPTURE(BM_ZxEvolution360x288x8, EgaPwm3, TCvPaletteType::ptEvoEGAPWM3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ZxEvolution360x288x8, VideoDac, TCvPaletteType::ptVideoDAC)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
