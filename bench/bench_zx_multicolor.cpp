// The ZX Spectrum "256x192x4 Multicolor 8x1" and "256x384x4@2 Interlaced v1"
// writers at their default options on the astronaut photo resized to the
// mode's size: whole Convert calls (cell search over 6144 one-line cells or
// 384 tall cells, screen and preview), each on a fresh options object as the
// workers make it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformZXInterlaced.h"
#include "platforms/zx/CvSavePlatformZXMulticolor.h"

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

void BM_ZxMulticolor8x1(benchmark::State& AState) {
  RunDefaults<CvSavePlatformZxSpectrum::TCvZxSpectrumMultiColor1Engine>(AState, 192);
}
void BM_ZxInterlacedV1(benchmark::State& AState) {
  RunDefaults<CvSavePlatformZxSpectrum::TCvZxSpectrumInterlacedEngine>(AState, 384);
}

BENCHMARK(BM_ZxMulticolor8x1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZxInterlacedV1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
