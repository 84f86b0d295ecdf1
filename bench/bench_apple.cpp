// The Apple II and IIGS writers on one photo resized to each mode's native
// size, whole Convert calls with a fresh copy of the options as the workers
// make: the four 8-bit colour and monochrome dumps, the IIGS picture with
// one palette, and the IIGS picture with a palette per line (one palette
// search per line on the conversion thread, inherently slower) with 4 and
// 10 extra lines around each line.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/western/CvSavePlatformAppleII.h"

namespace {

using namespace CvSavePlatformAppleII;

template <class TEngine>
void RunConvert(benchmark::State& AState, int32_t AExtraLines = 4) {
  TEngine engine;
  const std::unique_ptr<TCvDestEngineOptions> sizes = engine.CreateOptions();
  const TBitmap32 photo = BenchPhoto(sizes->GetWidth(), sizes->GetHeight());
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    options->BeginUpdate();
    options->SetPrevLines(AExtraLines);
    options->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

void BM_AppleIILowRes(benchmark::State& AState) { RunConvert<TCvAppleII40x48Engine>(AState); }
void BM_AppleIIDoubleLowRes(benchmark::State& AState) { RunConvert<TCvAppleII80x48Engine>(AState); }
void BM_AppleIIHighRes(benchmark::State& AState) { RunConvert<TCvAppleII280x192x1Engine>(AState); }
void BM_AppleIIDoubleHighResMono(benchmark::State& AState) { RunConvert<TCvAppleII560x192x1Engine>(AState); }
void BM_AppleIIDoubleHighResColor(benchmark::State& AState) { RunConvert<TCvAppleII140x192x4Engine>(AState); }
void BM_AppleIIGSOnePalette(benchmark::State& AState) { RunConvert<TCvAppleIIGS320x200x4Engine>(AState); }
void BM_AppleIIGS3200Colors(benchmark::State& AState) {
  RunConvert<TCvAppleIIGS320x200x4x3200Engine>(AState, int32_t(AState.range(0)));
}

BENCHMARK(BM_AppleIILowRes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIDoubleLowRes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIHighRes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIDoubleHighResMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIDoubleHighResColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIGSOnePalette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIGS3200Colors)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
