// The Spectra writers on the astronaut photo resized to 256 x 192: whole
// Convert calls of the 8 x 8 and 8 x 1 modes in kind
// "64 colors (double byte)", the heaviest candidate search (2080 pairs per
// cell with cell method V1), with cell methods V1 and V2; and the 4-pixel
// cells: "(4x1)" in kind "15 colors (double byte)" (four layers of up to 64
// candidates per pair, 10240 cells in mixed rows) with Floyd-Steinberg (V1)
// and ordered dithering (V2), and "(4x8)" in kind "15 colors (single byte)".
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformZXSpectra.h"

namespace {

using namespace CvSavePlatformZXSpectra;

template <class TEngine>
void BM_ZxSpectra(benchmark::State& AState) {
  TEngine engine;
  const TCvCellMethod method = AState.range(0) == 1 ? TCvCellMethod::cmV1 : TCvCellMethod::cmV2;
  const TBitmap32 photo = BenchPhoto(256, 192);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    options->BeginUpdate();
    options->SetPaletteType(TCvPaletteType::ptColored64x2);
    options->SetCellMethod(method);
    options->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

// Argument: the dithering method (1 Floyd-Steinberg, 10 ordered 4 x 4).
template <class TEngine, TCvPaletteType AKind>
void BM_ZxSpectraFourWide(benchmark::State& AState) {
  TEngine engine;
  const auto dither = static_cast<TCvDitherMethod>(AState.range(0));
  const TBitmap32 photo = BenchPhoto(256, 192);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    options->BeginUpdate();
    options->SetPaletteType(AKind);
    options->SetDitherMethod(dither);
    options->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

}  // namespace

// Argument: the cell method, 1 for V1, 2 for V2. CPU time counts every
// thread of the process (the searches run on the job pool).
BENCHMARK_TEMPLATE(BM_ZxSpectra, TCvZxSpectrumSpectra8x8Engine)
    ->Arg(1)
    ->Arg(2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ZxSpectra, TCvZxSpectrumSpectra8x1Engine)
    ->Arg(1)
    ->Arg(2)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ZxSpectraFourWide, TCvZxSpectrumSpectra4x1Engine, TCvPaletteType::ptColored15x2)
    ->Arg(int(TCvDitherMethod::dmFloydSteinberg))
    ->Arg(int(TCvDitherMethod::dmOrdered4x4))
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ZxSpectraFourWide, TCvZxSpectrumSpectra4x8Engine, TCvPaletteType::ptColored15x1)
    ->Arg(int(TCvDitherMethod::dmFloydSteinberg))
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
