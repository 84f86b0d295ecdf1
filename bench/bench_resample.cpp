// Lanczos resizing of a full-HD picture to two typical screen-mode sizes.
#include <benchmark/benchmark.h>

#include "bench/BenchPhoto.h"
#include "core/CvPictureCodec.h"
#include "platform/CvResampler.h"

namespace {

const TBitmap32& FullHd() {
  static const TBitmap32 B = BenchPhoto(1920, 1080);
  return B;
}

// Each range pair gives the target width and height. The source is built once, and DoNotOptimize
// keeps each resized bitmap from being dropped as unused.
void BM_Lanczos(benchmark::State& AState) {
  const TBitmap32& S = FullHd();
  const int32_t W = int32_t(AState.range(0)), H = int32_t(AState.range(1));
  for (auto _ : AState) benchmark::DoNotOptimize(LanczosResize(S, W, H));
}
BENCHMARK(BM_Lanczos)->ArgNames({"w", "h"})->Args({320, 200})->Args({640, 512})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
