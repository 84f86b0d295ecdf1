// The ZX Spectrum MultiGigascreen and two-frame interlaced writers at their
// default options on the astronaut photo resized to the mode's size: whole
// Convert calls, each on a fresh options object as the workers make it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformZXGigaInterlaced.h"
#include "platforms/zx/CvSavePlatformZXMultiGigascreen.h"

namespace {

template <class TEngine>
void RunDefaults(benchmark::State& AState, int32_t AHeight) {
  TEngine engine;
  const TBitmap32 photo = BenchPhoto(256, AHeight);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

using namespace CvSavePlatformZxSpectrum;

void BM_ZxMultiGigascreen8x4(benchmark::State& AState) {
  RunDefaults<TCvZxSpectrumMultiGigascreen4Engine>(AState, 192);
}
void BM_ZxMultiGigascreen8x2(benchmark::State& AState) {
  RunDefaults<TCvZxSpectrumMultiGigascreen2Engine>(AState, 192);
}
void BM_ZxMultiGigascreen8x1Middle(benchmark::State& AState) {
  RunDefaults<TCvZxSpectrumMultiGigascreen1V16Engine>(AState, 192);
}
void BM_ZxMultiGigascreen8x1(benchmark::State& AState) {
  RunDefaults<TCvZxSpectrumMultiGigascreen1V32Engine>(AState, 192);
}
void BM_ZxInterlacedV2(benchmark::State& AState) { RunDefaults<TCvZxSpectrumGigaInterlacedV1Engine>(AState, 192); }
void BM_ZxInterlacedV3(benchmark::State& AState) { RunDefaults<TCvZxSpectrumGigaInterlacedV2Engine>(AState, 384); }

BENCHMARK(BM_ZxMultiGigascreen8x4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZxMultiGigascreen8x2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZxMultiGigascreen8x1Middle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZxMultiGigascreen8x1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZxInterlacedV2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZxInterlacedV3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
