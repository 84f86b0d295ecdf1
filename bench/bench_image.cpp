// The working image of a full-HD picture: made from the 32-bit picture with
// a lightness and saturation fix, and its caches filled for the pool jobs.
#include <benchmark/benchmark.h>

#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"

namespace {

// Fills 1920 x 1080 with opaque pseudo-random colours from a linear congruential generator seeded
// at 12345, so every run gets the same picture.
TBitmap32 Picture() {
  TBitmap32 b(1920, 1080);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < b.Height(); ++y) {
    TColor32* row = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x) {
      // Unsigned 32-bit wrap-around serves as the generator's modulus.
      seed = seed * 1664525u + 1013904223u;
      // Shifts the seed's top 24 bits into the colour bits and forces the alpha byte to 0xFF.
      row[x] = 0xFF000000u | (seed >> 8);
    }
  }
  return b;
}

const TBitmap32& SharedPicture() {
  static const TBitmap32 picture = Picture();
  return picture;
}

void BM_CreateFromBitmap32WithFix(benchmark::State& AState) {
  const TBitmap32& picture = SharedPicture();
  // Created once; both fixes are set again in each iteration before the image is constructed.
  auto options = TCvDestEngineOptions::Create();
  for (auto _ : AState) {
    options->SetLightnessFix(20);
    options->SetSaturationFix(-30);
    TCvImage image(picture, options.get());
    benchmark::DoNotOptimize(image.PixelData());
  }
  // Items are pixels: 2,073,600 per iteration.
  AState.SetItemsProcessed(AState.iterations() * picture.Width() * picture.Height());
}
BENCHMARK(BM_CreateFromBitmap32WithFix)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreateFromBitmap32Plain(benchmark::State& AState) {
  const TBitmap32& picture = SharedPicture();
  for (auto _ : AState) {
    TCvImage image(picture, nullptr);
    benchmark::DoNotOptimize(image.PixelData());
  }
  AState.SetItemsProcessed(AState.iterations() * picture.Width() * picture.Height());
}
BENCHMARK(BM_CreateFromBitmap32Plain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrecomputeColors(benchmark::State& AState) {
  const TBitmap32& picture = SharedPicture();
  for (auto _ : AState) {
    // The image is rebuilt in every iteration with the timer paused, so only PrecomputeColors is
    // measured.
    AState.PauseTiming();
    TCvImage image(picture, nullptr);
    AState.ResumeTiming();
    image.PrecomputeColors();
    benchmark::DoNotOptimize(image.PixelData());
  }
  AState.SetItemsProcessed(AState.iterations() * picture.Width() * picture.Height());
}
BENCHMARK(BM_PrecomputeColors)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
