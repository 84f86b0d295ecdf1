// The Profi writer on the shared photo resized to 512 x 240, "16 from 256
// colors" in colour: whole Convert calls (the choice of 16 of the 256
// colours, then the cell conversion with its 136 candidates a cell).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformProfi.h"

namespace {

using CvSavePlatformProfi::TCvProfiEngine;

const TBitmap32& Photo() {
  static const TBitmap32 picture = BenchPhoto(512, 240);
  return picture;
}

void BM_Profi(benchmark::State& AState, TCvPaletteType AKind, TCvCellMethod AMethod) {
  TCvProfiEngine engine;
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    options->BeginUpdate();
    options->SetPaletteType(AKind);
    options->SetCellMethod(AMethod);
    options->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, Photo(), nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

BENCHMARK_CAPTURE(BM_Profi, From256V1, TCvPaletteType::ptColored16of256, TCvCellMethod::cmV1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Profi, From256V2, TCvPaletteType::ptColored16of256, TCvCellMethod::cmV2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Profi, Colors15V1, TCvPaletteType::ptColored15, TCvCellMethod::cmV1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
