// The ATM Turbo "640x200x4" writer on the photo at its native size, whole
// Convert calls with a fresh copy of the options as the workers make: the
// colour mode with the cell methods V1 (the default) and V2.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformATMTurbo.h"

namespace {

void BM_ATMMultiColor(benchmark::State& AState, TCvCellMethod AMethod) {
  CvSavePlatformATMTurbo::TCvATMMultiColorEngine engine;
  const TBitmap32 photo = BenchPhoto(640, 200);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    options->BeginUpdate();
    options->SetPaletteMode(TCvPaletteMode::pmColor);
    options->SetCellMethod(AMethod);
    options->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

BENCHMARK_CAPTURE(BM_ATMMultiColor, V1, TCvCellMethod::cmV1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ATMMultiColor, V2, TCvCellMethod::cmV2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
