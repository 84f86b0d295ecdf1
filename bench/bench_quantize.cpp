// Palette quantisation on a real photo: time, and the mean colour error of
// the palette (luminance-weighted linear distance of every pixel to its
// nearest entry, no dithering), beside libimagequant when it is installed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/BenchPhoto.h"
#include "core/CvImage.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "platform/CvResampler.h"
#include "reduction/CvQuantization.h"

#ifdef CV_HAVE_LIBIMAGEQUANT
#include <libimagequant.h>
#endif

namespace {

// The photo is built once, on first call, at 320 x 256; every benchmark and MeanError then share
// the same pixels, and that setup stays out of the timed loops.
const TBitmap32& Photo() {
  static const TBitmap32 photo = BenchPhoto(320, 256);
  return photo;
}

double MeanError(const TBitmap32& ABitmap, const TCvPalette256& APalette) {
  // Filled once before the lookups, so that every pixel's nearest-entry search below runs against
  // the same prepared palette.
  APalette.FillCaches();
  double sum = 0;
  for (int32_t y = 0; y < ABitmap.Height(); ++y)
    for (int32_t x = 0; x < ABitmap.Width(); ++x) {
      TCvColor c;
      const uint32_t v = ABitmap.GetPixel(x, y);
      // Only the low 24 bits are read, as $RRGGBB, so any alpha in the pixel is ignored.
      c.InitStdRGBBytes(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
      // The square root turns each squared distance into a plain distance, so the mean is of
      // distances: a squared distance of 0.04 adds 0.2.
      sum += std::sqrt(CvColorDistance2(c.GetLinRGB(), APalette.GetLinRGB(APalette.FindNearest(c.GetLinRGB()))));
    }
  // Divides by the pixel count, 320 x 256 = 81920 for this photo.
  return sum / double(ABitmap.Width() * ABitmap.Height());
}

void BM_KMeans(benchmark::State& state) {
  const int32_t colors = int32_t(state.range(0));
  TCvPalette256 result;
  for (auto _ : state) {
    // A fresh image and quantiser on each iteration, so no state carries over from one timed run
    // to the next.
    TCvImage image(Photo(), nullptr);
    TCvQuantization q;
    q.QuantizeImage(nullptr, &image, colors, false, &result, nullptr, nullptr);
  }
  // Measured after the loop on the last iteration's palette, so the error check adds nothing to
  // the timing.
  state.counters["mean_error"] = MeanError(Photo(), result);
  state.counters["colors"] = result.Count();
}
BENCHMARK(BM_KMeans)->Arg(16)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);

#ifdef CV_HAVE_LIBIMAGEQUANT
void BM_LibImageQuant(benchmark::State& state) {
  const int32_t colors = int32_t(state.range(0));
  const TBitmap32& photo = Photo();
  // The RGBA buffer is filled once, outside the timed loop, with every pixel opaque.
  std::vector<uint8_t> rgba(size_t(photo.Width()) * size_t(photo.Height()) * 4);
  for (int32_t y = 0; y < photo.Height(); ++y)
    for (int32_t x = 0; x < photo.Width(); ++x) {
      const uint32_t v = photo.GetPixel(x, y);
      uint8_t* p = &rgba[(size_t(y) * size_t(photo.Width()) + size_t(x)) * 4];
      p[0] = uint8_t(v >> 16);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v);
      p[3] = 255;
    }
  TCvPalette256 result;
  for (auto _ : state) {
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, colors);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), photo.Width(), photo.Height(), 0);
    liq_result* res = nullptr;
    if (liq_image_quantize(image, attr, &res) != LIQ_OK) state.SkipWithError("liq failed");
    const liq_palette* pal = liq_get_palette(res);
    // Cleared first so that each iteration replaces the palette and does not append to it.
    result.Clear();
    // Copying into a TCvPalette256 lets MeanError score both quantisers in the same way.
    for (unsigned i = 0; i < pal->count; ++i) result.AddRGB(pal->entries[i].r, pal->entries[i].g, pal->entries[i].b);
    liq_result_destroy(res);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
  }
  state.counters["mean_error"] = MeanError(photo, result);
  state.counters["colors"] = result.Count();
}
BENCHMARK(BM_LibImageQuant)->Arg(16)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
