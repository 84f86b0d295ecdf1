// The IBM PC and Pico-8 writers on one photo resized to each mode's native
// size, whole Convert calls with a fresh copy of the options as the workers
// make: CGA 320x200 with "Auto" (three trial ditherings before the result),
// EGA 640x350 and VGA 640x480 (16 colours chosen from the adapter's), VGA
// 320x200 (a 256-colour quantisation) and the Pico-8's fixed 16 colours.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/other/CvSavePlatformIBM.h"
#include "platforms/other/CvSavePlatformPico8.h"

namespace {

using namespace CvSavePlatformIBM;

template <class TEngine>
void RunConvert(benchmark::State& AState) {
  TEngine engine;
  const std::unique_ptr<TCvDestEngineOptions> sizes = engine.CreateOptions();
  const TBitmap32 photo = BenchPhoto(sizes->GetWidth(), sizes->GetHeight());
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

void BM_IBMCGA320x200Auto(benchmark::State& AState) { RunConvert<TCvCGA320x200Engine>(AState); }
void BM_IBMEGA640x350(benchmark::State& AState) { RunConvert<TCvEGA640x350Engine>(AState); }
void BM_IBMVGA320x200x8(benchmark::State& AState) { RunConvert<TCvVGA320x200Engine>(AState); }
void BM_IBMVGA640x480(benchmark::State& AState) { RunConvert<TCvVGA640x480Engine>(AState); }
void BM_Pico8(benchmark::State& AState) { RunConvert<CvSavePlatformPico8::TCvPico8Engine>(AState); }

BENCHMARK(BM_IBMCGA320x200Auto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IBMEGA640x350)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IBMVGA320x200x8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IBMVGA640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pico8)->Unit(benchmark::kMillisecond);

}  // namespace
