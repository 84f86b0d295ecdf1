// The ZX gigascreen writers on the astronaut photo resized to 256 x 192,
// whole Convert calls: "256x192x4@2 Gigascreen" at its defaults (V2,
// "Linear", dark and bright: about 1500 candidates per cell), with V1 and
// Floyd-Steinberg, in gray, and "256x192x1@2 B/W Gigascreen".
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformZXGigascreen.h"

namespace {

// Built once, at the standard screen's 256 x 192, and shared by every benchmark in this file.
const TBitmap32& Photo() {
  static const TBitmap32 picture = BenchPhoto(256, 192);
  return picture;
}

// Options are configured once. Each timed iteration then copies them into a fresh object with
// Assign and converts with that copy, so no conversion reuses an options object that an earlier
// run touched, and the copy's cost is part of the time.
void Run(benchmark::State& AState, TCvDestEngine& AEngine, const std::function<void(TCvDestEngineOptions&)>& ASetUp) {
  std::unique_ptr<TCvDestEngineOptions> options = AEngine.CreateOptions();
  options->BeginUpdate();
  // A null setup leaves the engine's default options unchanged.
  if (ASetUp) ASetUp(*options);
  options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> copy = AEngine.CreateOptions();
    copy->Assign(options.get());
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        AEngine.Convert(&cancel, Photo(), nullptr, nullptr, copy.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

// Default options, the heaviest cell search of these runs.
void BM_Gigascreen(benchmark::State& AState) {
  CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenEngine engine;
  Run(AState, engine, nullptr);
}

void BM_GigascreenV1FloydSteinberg(benchmark::State& AState) {
  CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenEngine engine;
  Run(AState, engine, [](TCvDestEngineOptions& o) {
    o.SetCellMethod(TCvCellMethod::cmV1);
    o.SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
  });
}

// Only the palette mode changes; the cell and dither methods keep their defaults.
void BM_GigascreenGray(benchmark::State& AState) {
  CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenEngine engine;
  Run(AState, engine, [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmGray); });
}

// The black-and-white engine, with its default options.
void BM_BWGigascreen(benchmark::State& AState) {
  CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumBWGigascreenEngine engine;
  Run(AState, engine, nullptr);
}

}  // namespace

BENCHMARK(BM_Gigascreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GigascreenV1FloydSteinberg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GigascreenGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BWGigascreen)->Unit(benchmark::kMillisecond);
