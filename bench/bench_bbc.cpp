// The BBC Micro writers on one photo resized to each mode's native size,
// whole Convert calls with a fresh copy of the options as the workers make:
// mode 1 choosing its four colours (70 trial sets on the job pool), mode 2,
// the NuLA file (16 colours of 4096), and mode 1 with palettes per line
// (a search per line on the conversion thread, inherently slower).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/western/CvSavePlatformBBCMicro.h"

namespace {

using namespace CvSavePlatformBBCMicro;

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

void BM_BBCMicroMode1Optimized(benchmark::State& AState) { RunConvert<TCvBBCMicro1Engine>(AState); }
void BM_BBCMicroMode2(benchmark::State& AState) { RunConvert<TCvBBCMicro2Engine>(AState); }
void BM_BBCMicroMode2NuLA(benchmark::State& AState) { RunConvert<TCvBBCMicro2NuLaEngine>(AState); }
void BM_BBCMicroMode1PerLine(benchmark::State& AState) { RunConvert<TCvBBCMicro1PCHGEngine>(AState); }

BENCHMARK(BM_BBCMicroMode1Optimized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BBCMicroMode2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BBCMicroMode2NuLA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BBCMicroMode1PerLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
