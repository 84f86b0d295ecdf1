// The MSX writers on one photo resized to each mode's native size, whole
// Convert calls with a fresh copy of the options as the workers make:
// Screen 5 in colour, Screen 8, Screen 2 with the cell methods V1 and V2,
// the Screen 2 gigascreen (its default method V2),
// and Screen 6 with the exhaustive four-colour search (up to C(16, 4) =
// 1820 trial dithers of 512 x 212 pixels, inherently slow).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/msx/CvSavePlatformMSXBitmap.h"
#include "platforms/msx/CvSavePlatformMSXGigascreen.h"
#include "platforms/msx/CvSavePlatformMSXScreen2.h"

namespace {

using namespace CvSavePlatformMSX;

template <class TEngine>
void RunConvert(benchmark::State& AState, int32_t AWidth, int32_t AHeight, TCvPaletteMode AMode,
                TCvCellMethod AMethod) {
  TEngine engine;
  const TBitmap32 photo = BenchPhoto(AWidth, AHeight);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    options->BeginUpdate();
    options->SetPaletteMode(AMode);
    options->SetCellMethod(AMethod);
    options->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

void BM_MSXScreen5Color(benchmark::State& AState) {
  RunConvert<TCvMSXScr5Engine>(AState, 256, 212, TCvPaletteMode::pmColor, TCvCellMethod::cmV1);
}
void BM_MSXScreen8(benchmark::State& AState) {
  RunConvert<TCvMSXScr8Engine>(AState, 256, 212, TCvPaletteMode::pmColor, TCvCellMethod::cmV1);
}
void BM_MSXScreen2(benchmark::State& AState, TCvCellMethod AMethod) {
  RunConvert<TCvMSXScr2Engine>(AState, 256, 192, TCvPaletteMode::pmColor, AMethod);
}
void BM_MSXGigascreen(benchmark::State& AState) {
  RunConvert<TCvMSXScr2GigaScreenEngine>(AState, 128, 192, TCvPaletteMode::pmColor, TCvCellMethod::cmV2);
}
void BM_MSXScreen6Exhaustive(benchmark::State& AState) {
  RunConvert<TCvMSXScr6Engine>(AState, 512, 212, TCvPaletteMode::pmColorBrightBruteforce, TCvCellMethod::cmV1);
}

BENCHMARK(BM_MSXScreen5Color)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSXScreen8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MSXScreen2, V1, TCvCellMethod::cmV1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MSXScreen2, V2, TCvCellMethod::cmV2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSXGigascreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSXScreen6Exhaustive)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
