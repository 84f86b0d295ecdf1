// The Amiga ILBM writers on the astronaut photo, whole Convert (palette
// choice, dithering, planes and file), on every processor: the palette path
// ("Сolor", 16 colours on OCS, 256 on AGA), extra-half-brite, HAM6 and HAM8,
// at 320 x 256 and at the largest native size of each path.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/amiga-atari/CvSavePlatformAmiga.h"

using namespace CvSavePlatformAmiga;

namespace {

// Each photo is made once, on first use, and kept for the whole run. Only four sizes come back:
// width 320 gives 320x256 when the height is 256 and 320x512 otherwise, and any other width gives
// 640x512 when the height is 512 and 640x1024 otherwise.
const TBitmap32& Picture(int32_t AWidth, int32_t AHeight) {
  static const TBitmap32 small = BenchPhoto(320, 256);
  static const TBitmap32 lowResLaced = BenchPhoto(320, 512);
  static const TBitmap32 hiResLaced = BenchPhoto(640, 512);
  static const TBitmap32 agaLaced = BenchPhoto(640, 1024);
  if (AWidth == 320) return AHeight == 256 ? small : lowResLaced;
  return AHeight == 512 ? hiResLaced : agaLaced;
}

// The engine is created once, outside the timed loop. Each iteration then times option creation,
// setup and one complete Convert.
void BM_Convert(benchmark::State& state, const TCvDestEngineClass* AClass, int32_t AWidth, int32_t AHeight,
                std::function<void(TCvDestEngineOptions&)> ASetup) {
  const TBitmap32& picture = Picture(AWidth, AHeight);
  std::unique_ptr<TCvDestEngine> engine = AClass->Create();
  // Nothing sets this flag, so every Convert runs to its end.
  const std::atomic<bool> cancel{false};
  for (auto _ : state) {
    // Options are made fresh each time, so ASetup always starts from the engine's own defaults.
    auto options = engine->CreateOptions();
    ASetup(*options);
    TCvDestProgress progress;
    std::unique_ptr<TCvStreamList> streams;
    auto result = engine->Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

// Both HAM flags are cleared before the palette mode is chosen, so the plain palette path is the
// one measured.
void Palette(TCvDestEngineOptions& AOptions) {
  AOptions.SetHAM6(false);
  AOptions.SetHAM8(false);
  AOptions.SetPaletteMode(TCvPaletteMode::pmColor);
}

// Only HAM6 is cleared here. Every EHB entry below uses an OCS engine.
void EHB(TCvDestEngineOptions& AOptions) {
  AOptions.SetHAM6(false);
  AOptions.SetEHB(true);
}

// The HAM6 and HAM8 entries pass this, so they measure whatever the engine's newly created options
// select.
void Defaults(TCvDestEngineOptions&) {}

}  // namespace

// UseRealTime reports wall-clock time rather than the main thread's CPU time, so work done on
// other threads is counted.
BENCHMARK_CAPTURE(BM_Convert, Palette64_320x256, CvEngineClass<TCvAmigaOCSPAL320x256Engine>(), 320, 256, Palette)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, Palette16_640x512, CvEngineClass<TCvAmigaOCSPAL640x512Engine>(), 640, 512, Palette)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, Palette256_320x256, CvEngineClass<TCvAmigaAGAPAL320x256Engine>(), 320, 256, Palette)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, Palette256_640x1024, CvEngineClass<TCvAmigaAGAPAL640x1024Engine>(), 640, 1024, Palette)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, EHB_320x256, CvEngineClass<TCvAmigaOCSPAL320x256Engine>(), 320, 256, EHB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, EHB_320x512, CvEngineClass<TCvAmigaOCSPAL320x512Engine>(), 320, 512, EHB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, HAM6_320x256, CvEngineClass<TCvAmigaOCSPAL320x256Engine>(), 320, 256, Defaults)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, HAM6_320x512, CvEngineClass<TCvAmigaOCSPAL320x512Engine>(), 320, 512, Defaults)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, HAM8_320x256, CvEngineClass<TCvAmigaAGAPAL320x256Engine>(), 320, 256, Defaults)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// 640x1024 is the size that falls through to Picture's last branch.
BENCHMARK_CAPTURE(BM_Convert, HAM8_640x1024, CvEngineClass<TCvAmigaAGAPAL640x1024Engine>(), 640, 1024, Defaults)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
