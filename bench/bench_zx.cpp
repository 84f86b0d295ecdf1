// The ZX Spectrum standard screen writer ("256x192x4", 6912-byte file) on
// one photo resized to 256 x 192: Floyd-Steinberg dithering with the cell
// methods V1 and V2, whole Convert calls (options clone, cell search,
// screen and preview). Also the Scorpion GMX "640x200x4" writer with its
// default options, the conversion step of the command-line mode.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "core/CvStream.h"
#include "platform/CvResampler.h"
#include "platforms/zx/CvSavePlatformScorpionGMX.h"
#include "platforms/zx/CvSavePlatformZX.h"

namespace {

const TBitmap32& Photo() {
  static const TBitmap32 picture = BenchPhoto(256, 192);
  return picture;
}

void BM_ZxStandardScreen(benchmark::State& AState, TCvCellMethod AMethod) {
  CvSavePlatformZxSpectrum::TCvZxSpectrumEngine engine;
  std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
  options->BeginUpdate();
  options->SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
  options->SetCellMethod(AMethod);
  options->EndUpdate();
  const TBitmap32& photo = Photo();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    // Every conversion gets its own copy of the options, as the workers do.
    std::unique_ptr<TCvDestEngineOptions> copy = engine.CreateOptions();
    copy->Assign(options.get());
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, copy.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

BENCHMARK_CAPTURE(BM_ZxStandardScreen, FloydSteinbergV1, TCvCellMethod::cmV1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZxStandardScreen, FloydSteinbergV2, TCvCellMethod::cmV2)->Unit(benchmark::kMillisecond);

void BM_Gmx640(benchmark::State& AState) {
  CvSavePlatformScorpionGMX::TCvScorpionGMX640Engine engine;
  static const TBitmap32 photo = BenchPhoto(640, 200);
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

BENCHMARK(BM_Gmx640)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
