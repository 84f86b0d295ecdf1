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
BENCHMARK(BM_ElementZXUlaPlus64)->Unit(benchmark::kMillisecond);
