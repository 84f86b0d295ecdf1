// The ZX Spectrum Next and Radastan writers on the astronaut photo resized
// to each mode's native size: whole Convert calls in colour mode at the
// modes' default dithering, the Layer 2 modes with nine-bit colours.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformRadastan.h"
#include "platforms/zx/CvSavePlatformZXNext.h"

namespace {

using namespace CvSavePlatformZxSpectrumNext;

template <class TEngine>
void BM_ZXNext(benchmark::State& AState) {
  TEngine engine;
  std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
  const TBitmap32 photo = BenchPhoto(options->GetWidth(), options->GetHeight());
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> copy = engine.CreateOptions();
    copy->BeginUpdate();
    copy->SetPaletteType(TCvPaletteType::ptRGB333);
    copy->EndUpdate();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result = engine.Convert(&cancel, photo, nullptr, nullptr, copy.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

}  // namespace

BENCHMARK_TEMPLATE(BM_ZXNext, TCvZxSpectrumNext256x192x8Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ZXNext, TCvZxSpectrumNext320x256x8Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ZXNext, TCvZxSpectumNextLoRes4Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ZXNext, CvSavePlatformElementZX::TCvElementZXRadastanEngine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
