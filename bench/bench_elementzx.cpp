// The ElementZX writers on the astronaut photo resized to each mode's
// native size, whole Convert calls at their defaults (cell method V2 for
// the two-frame and two-layer modes, V1 for the plain screens) and with the
// other cell method.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXHGFX.h"
#include "platforms/zx/CvSavePlatformElementZXHAM.h"
#include "platforms/zx/CvSavePlatformElementZXHRXC.h"
#include "platforms/zx/CvSavePlatformElementZXHRXCLayer.h"
#include "platforms/zx/CvSavePlatformElementZXUlaPlus.h"

namespace {

using namespace CvSavePlatformElementZX;

template <class TEngine>
void BM_ElementZX(benchmark::State& AState) {
  TEngine engine;
  std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
  const TCvCellMethod method = AState.range(0) == 1 ? TCvCellMethod::cmV1 : TCvCellMethod::cmV2;
  const TBitmap32 photo = BenchPhoto(options->GetWidth(), options->GetHeight());
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> copy = engine.CreateOptions();
    copy->BeginUpdate();
    copy->SetCellMethod(method);
    copy->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result = engine.Convert(&cancel, photo, nullptr, nullptr, copy.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

// The hold-and-modify screens at their defaults: the 18-bit dithering, the
// 64 base colours and the code of every pixel (rows on the job pool).
template <class TEngine>
void BM_ElementZXHAM(benchmark::State& AState) {
  TEngine engine;
  std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
  const TBitmap32 photo = BenchPhoto(options->GetWidth(), options->GetHeight());
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> copy = engine.CreateOptions();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result = engine.Convert(&cancel, photo, nullptr, nullptr, copy.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

// The ULA+ screen in "Color (64 colors, slow)", whose palette search
// dominates.
void BM_ElementZXUlaPlus64(benchmark::State& AState) {
  TCvElementZXSCRUlaPlusEngine engine;
  const TBitmap32 photo = BenchPhoto(256, 192);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    options->BeginUpdate();
    options->SetPaletteMode(TCvPaletteMode::pmColor64);
    options->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

// A planar HGFX mode at its default plane count (8, or 4 for 512 x 384) and
// colour, or, with argument 2, two planes in the bright brute-force mode:
// 1820 trial ditherings of the whole picture, one per four-colour set of the
// sixteen corner colours, which no pool hides on a large screen.
template <class TEngine>
void BM_ElementZXHGFX(benchmark::State& AState) {
  TEngine engine;
  std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
  const TBitmap32 photo = BenchPhoto(options->GetWidth(), options->GetHeight());
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> copy = engine.CreateOptions();
    if (AState.range(0) == 2) {
      copy->BeginUpdate();
      copy->SetPaletteMode(TCvPaletteMode::pmColorBrightBruteforce);
      copy->SetPlaneCount(2);
      copy->EndUpdate();
    }
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result = engine.Convert(&cancel, photo, nullptr, nullptr, copy.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

}  // namespace

// Argument: the cell method, 1 for V1, 2 for V2.
BENCHMARK_TEMPLATE(BM_ElementZX, TCvElementZXSCREngine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ElementZX, TCvElementZXSCRGigaEngine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ElementZX, TCvElementZXSCRLayerEngine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ElementZX, TCvElementZXHRCEngine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ElementZX, TCvElementZXHRCGigaEngine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ElementZX, TCvElementZXHRCLayerEngine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ElementZX, TCvElementZXHRXCEngine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ElementZX, TCvElementZXHRXCLayerEngine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ElementZXHAM, TCvElementZXHGFXHAM256x192Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ElementZXHAM, TCvElementZXHGFXHAM512x192Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ElementZXUlaPlus64)->Unit(benchmark::kMillisecond);
// Argument: 1 the default planes in colour, 2 two planes brute-force. The
// time is the wall time, the CPU time that of every thread.
BENCHMARK_TEMPLATE(BM_ElementZXHGFX, TCvElementZXHGFX256x192Engine)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_ElementZXHGFX, TCvElementZXHGFX512x384Engine)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
