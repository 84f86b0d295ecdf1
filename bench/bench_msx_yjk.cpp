// The YJK, YJK+YAE and YUV encoders on the astronaut photo at 256 x 212 on
// every processor, and the building of one range table (done once per run
// of the program, on first use).
#include <benchmark/benchmark.h>

#include <atomic>

#include "bench/BenchPhoto.h"
#include "platforms/msx/CvMSXEncoders.h"

using namespace CvPlatformMSX;

namespace {

const TBitmap32& Picture() {
  static const TBitmap32 picture = BenchPhoto(256, 212);
  return picture;
}

enum class TKind { YJK, YJKEven, YJKYAE, YUV };

void BM_Encode(benchmark::State& state, TKind AKind) {
  const std::atomic<bool> cancel{false};
  // Tables are built outside the timing.
  MsxYJKTable();
  MsxYJKPTable();
  MsxYUVTable();
  int32_t passes = 0;
  for (auto _ : state) {
    TCvDestEngineOptions options;
    TCvMSXScreen8 screen(256, 212);
    TCvDestProgress progress;
    std::unique_ptr<TCvBitmap24> preview;
    switch (AKind) {
      case TKind::YJK: preview = TCvYJKImage(Picture(), &options).Convert(&cancel, &progress, options, screen); break;
      case TKind::YUV: preview = TCvYUVImage(Picture(), &options).Convert(&cancel, &progress, options, screen); break;
      case TKind::YJKEven:
        preview = TCvYJKYAEImage(Picture(), &options).ConvertYJK(&cancel, &progress, options, screen);
        break;
      case TKind::YJKYAE: {
        TCvYJKYAEImage image(Picture(), &options);
        preview = image.ConvertYJKYAE(&cancel, &progress, options, screen);
        passes = image.PassCount();
        break;
      }
    }
    benchmark::DoNotOptimize(preview.get());
  }
  if (AKind == TKind::YJKYAE) state.counters["passes"] = passes;
}

void BM_BuildTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BuildMsxRangeTable(DecodeYJK15, 1).get());
}

BENCHMARK_CAPTURE(BM_Encode, Screen12YJK, TKind::YJK)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, Screen10YJK, TKind::YJKEven)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, Screen10YJKYAE, TKind::YJKYAE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, YUV, TKind::YUV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMillisecond);

}  // namespace
