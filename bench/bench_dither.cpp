// Dithering a working image into a palette: error diffusion (Floyd-Steinberg)
// and an ordered method, at two picture sizes and two palette sizes.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "platform/CvResampler.h"

namespace {

// One cached image per slot, chosen by whether the width exceeds 320: 320 x 200 goes to slot 0 and
// 640 x 512 to slot 1. Each is built on first request with its colours precomputed.
const TCvImage& Picture(int32_t AWidth, int32_t AHeight) {
  static std::unique_ptr<TCvImage> cache[2];
  std::unique_ptr<TCvImage>& slot = cache[AWidth > 320 ? 1 : 0];
  if (!slot) {
    const TBitmap32 resized = BenchPhoto(AWidth, AHeight);
    slot = std::make_unique<TCvImage>(resized, nullptr);
    slot->PrecomputeColors();
  }
  return *slot;
}

// Built lazily while Count() is still zero: 16 selects FillGRBBright(205), any other count selects
// FillBGR233, and the caches are filled once.
const TCvPalette256& Palette(int32_t AColors) {
  static TCvPalette256 p16, p256;
  TCvPalette256& p = AColors == 16 ? p16 : p256;
  if (p.Count() == 0) {
    if (AColors == 16)
      p.FillGRBBright(205);
    else
      p.FillBGR233();
    p.FillCaches();
  }
  return p;
}

// Args: width, height, palette colours, method.
void BM_Dither(benchmark::State& state) {
  const auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
  const TCvPalette256& palette = Palette(int32_t(state.range(2)));
  const auto method = TCvDitherMethod(state.range(3));
  const TCvImage& source = Picture(w, h);
  auto options = TCvDestEngineOptions::Create();
  options->SetDitherMethod(method);
  for (auto _ : state) {
    // Each iteration dithers a fresh copy of the cached source, and making that copy is kept out
    // of the timing.
    state.PauseTiming();
    auto image = TCvImage::CreateCopy(source);
    state.ResumeTiming();
    auto result = image->DitherToPalette(nullptr, *options, nullptr, &palette, nullptr);
    benchmark::DoNotOptimize(result.get());
  }
  // Items are pixels; for example, 640 x 512 counts 327680 per iteration.
  state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
  state.SetLabel(std::string(DitherMethodCaption(method)) + ", " + std::to_string(state.range(2)) + " colours");
}

// The enum values are held as int64_t to fit the Args lists, then cast back to TCvDitherMethod
// from range(3).
constexpr int64_t FS = int64_t(TCvDitherMethod::dmFloydSteinberg);
constexpr int64_t O8 = int64_t(TCvDitherMethod::dmOrdered8x8);

BENCHMARK(BM_Dither)
    ->Args({320, 200, 16, FS})
    ->Args({320, 200, 16, O8})
    ->Args({640, 512, 16, FS})
    ->Args({640, 512, 16, O8})
    ->Args({640, 512, 256, FS})
    ->Args({640, 512, 256, O8})
    ->Unit(benchmark::kMillisecond);

}  // namespace
