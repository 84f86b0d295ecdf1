// The ULAplus writers on the shared photo resized to 256 x 192: "Color (17
// colors)" and "Color (64 colors, slow)" with cells of 8 x 8 and 8 x 1,
// whole Convert calls (palette choice or search, cell conversion, colour
// table). The 64-colour search also runs on one processor, for the figure
// the job pool is measured against.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvSavePlatformZXUlaPlus.h"

namespace {

using namespace CvSavePlatformZxSpectrumULAPlus;

const TBitmap32& Photo() {
  static const TBitmap32 picture = BenchPhoto(256, 192);
  return picture;
}

void BM_ULAPlus(benchmark::State& AState, bool ATimex, TCvPaletteMode AMode, int32_t AProcessors) {
  TCvULAPlusEngine plain;
  TCvULAPlusTimexEngine timex;
  TCvULAPlusEngine& engine = ATimex ? timex : plain;
  const int32_t processors = ProcessorCount();
  if (AProcessors > 0) SetProcessorCountForTesting(AProcessors);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    options->BeginUpdate();
    options->SetPaletteMode(AMode);
    options->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, Photo(), nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
  SetProcessorCountForTesting(processors);
}

BENCHMARK_CAPTURE(BM_ULAPlus, Colors17Cells8x8, false, TCvPaletteMode::pmColor17, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ULAPlus, Colors17Cells8x1, true, TCvPaletteMode::pmColor17, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ULAPlus, Colors64Cells8x8, false, TCvPaletteMode::pmColor64, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_ULAPlus, Colors64Cells8x1, true, TCvPaletteMode::pmColor64, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_ULAPlus, Colors64Cells8x8OneProcessor, false, TCvPaletteMode::pmColor64, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ULAPlus, Colors64Cells8x1OneProcessor, true, TCvPaletteMode::pmColor64, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
