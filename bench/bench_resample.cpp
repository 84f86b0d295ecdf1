// Lanczos resizing of a full-HD picture to two typical screen-mode sizes.
#include <benchmark/benchmark.h>

#include "core/CvPictureCodec.h"
#include "platform/CvResampler.h"

namespace {

const TBitmap32& FullHd() {
  static const TBitmap32 B = [] {
    TBitmap32 LSource;
    try {
      const TCvPicture P = LoadPictureFromFile(CV_SHARED_DATA_DIR "/astronaut.png");
      LSource.SetSize(P.Width(), P.Height());
      for (int32_t Y = 0; Y < P.Height(); ++Y)
        for (int32_t X = 0; X < P.Width(); ++X) LSource.SetPixel(X, Y, 0xFF000000u | P.GetPixel(X, Y));
    } catch (const Exception&) {
      LSource.SetSize(640, 360);
      for (int32_t Y = 0; Y < 360; ++Y)
        for (int32_t X = 0; X < 640; ++X) LSource.SetPixel(X, Y, CvColor32(uint8_t(X), uint8_t(Y), uint8_t(X ^ Y)));
    }
    return LanczosResize(LSource, 1920, 1080);
  }();
  return B;
}

void BM_Lanczos(benchmark::State& AState) {
  const TBitmap32& S = FullHd();
  const int32_t W = int32_t(AState.range(0)), H = int32_t(AState.range(1));
  for (auto _ : AState) benchmark::DoNotOptimize(LanczosResize(S, W, H));
}
BENCHMARK(BM_Lanczos)->ArgNames({"w", "h"})->Args({320, 200})->Args({640, 512})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
