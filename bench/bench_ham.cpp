// Hold-and-modify (6 and 8 bits) and per-line palette conversion of a
// 320 x 256 photo, on one core.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <vector>

#include "bench/BenchPhoto.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "core/CvThreadJob.h"
#include "platform/CvResampler.h"
#include "reduction/CvHAM.h"
#include "reduction/CvPCHG.h"
#include "reduction/CvPCHGImage.h"

namespace {

// Picture size shared by all three benchmarks; the code buffers below are sized from it.
constexpr int32_t W = 320, H = 256;

// Built on the first call and returned by reference afterwards. The first call happens inside the
// timed loop of whichever benchmark runs first.
const TBitmap32& Picture() {
  static const TBitmap32 picture = BenchPhoto(W, H);
  return picture;
}

void BM_HAM6(benchmark::State& state) {
  // Called before each benchmark's loop, so every iteration runs with the processor count set to
  // 1.
  SetProcessorCountForTesting(1);
  // Never set; it is passed only so that Convert has a flag to check.
  std::atomic<bool> abort{false};
  // Allocated once outside the loop at one byte per pixel: 320 * 256 = 81920 bytes. The size_t
  // cast makes the multiplication unsigned.
  std::vector<uint8_t> codes(size_t(W) * H);
  for (auto _ : state) {
    // Options, screen and progress are made fresh in every iteration, so no state carries over
    // between iterations, and their construction is timed along with the conversion.
    auto options = TCvDestEngineOptions::Create();
    TCvScreen8 screen(W, H, codes);
    TCvDestProgress progress;
    auto image = TCvHAM6Image::CreateFromBitmap32(Picture(), options.get());
    auto result = image->Convert(&abort, &progress, *options, &screen, options->GetPalette());
    benchmark::DoNotOptimize(result.get());
  }
}

void BM_HAM8(benchmark::State& state) {
  SetProcessorCountForTesting(1);
  std::atomic<bool> abort{false};
  std::vector<uint8_t> codes(size_t(W) * H);
  for (auto _ : state) {
    auto options = TCvDestEngineOptions::Create();
    TCvScreen8 screen(W, H, codes);
    TCvDestProgress progress;
    auto image = TCvHAM8Image::CreateFromBitmap32(Picture(), options.get());
    // state.range(0) is 0, 1 or 2, as registered below, and it reaches Convert as its last
    // argument.
    auto result = image->Convert(&abort, &progress, *options, &screen, options->GetPalette(), uint8_t(state.range(0)));
    benchmark::DoNotOptimize(result.get());
  }
}

// 16 slots out of the 4096 colours of a 12-bit machine: the picture is
// dithered to them, the line palettes are built and the picture converted.
void BM_PerLinePalette(benchmark::State& state) {
  SetProcessorCountForTesting(1);
  std::atomic<bool> abort{false};
  auto target = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  // Half a byte per pixel, 320 * 256 / 2 = 40960 bytes, sized for the TCvScreen4 built in the
  // loop.
  std::vector<uint8_t> slots(size_t(W) * H / 2);
  // Declared outside the loop, so only the last iteration's count is reported.
  int32_t passes = 0;
  for (auto _ : state) {
    auto options = TCvDestEngineOptions::Create();
    TCvPCHGImage image(Picture(), options.get());
    image.PrecomputeColors();
    // The palette below is built from this image, so dithering must come first.
    image.DitherInPlace(&abort, *options, target.get(), false, 0, 0);
    // Asks for 16 slots, and passes the benchmark argument (1 or 3) as the fifth argument.
    TCvPCHGPalette palette(&abort, image, target.get(), 16, int32_t(state.range(0)), 0, 0, 2);
    passes = palette.PassCount();
    TCvScreen4 screen(W, H, slots);
    auto result = image.Convert(&abort, *options, &screen, palette, nullptr);
    benchmark::DoNotOptimize(result.get());
  }
  state.counters["passes"] = passes;
}

}  // namespace

BENCHMARK(BM_HAM6)->Unit(benchmark::kMillisecond);
// Registers three runs, one for each argument 0, 1 and 2.
BENCHMARK(BM_HAM8)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerLinePalette)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
