// The Sinclair QL and PC8000 writers on the astronaut photo, whole Convert
// calls with a fresh copy of the options as the workers make: QL modes 4 and
// 8 and the three GD2 modes at 512 x 512, the PC8000 with cell methods V1
// and V2 at its 256 x 192, and the GD2 16-bit modes at 1920 x 1080, whose
// error diffusion runs serially over every pixel.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <memory>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/other/CvSavePlatformPC8000.h"
#include "platforms/other/CvSavePlatformSinclairQL.h"

namespace {

using namespace CvSavePlatformSinclairQL;

template <class TEngine>
void RunQLConvert(benchmark::State& AState, int32_t AWidth, int32_t AHeight,
                  const std::function<void(TCvDestEngineOptions&)>& ASetup = {}) {
  TEngine engine;
  const TBitmap32 photo = BenchPhoto(AWidth, AHeight);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    if (ASetup) {
      options->BeginUpdate();
      ASetup(*options);
      options->EndUpdate();
    }
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

void BM_QL4(benchmark::State& AState) { RunQLConvert<TCvSinclairQL4Engine>(AState, 512, 512); }
void BM_QL8(benchmark::State& AState) { RunQLConvert<TCvSinclairQL8Engine>(AState, 512, 512); }
void BM_QLGD2_16(benchmark::State& AState) { RunQLConvert<TCvSinclairQL16Engine>(AState, 512, 512); }
void BM_QLGD2_32(benchmark::State& AState) { RunQLConvert<TCvSinclairQL32Engine>(AState, 512, 512); }
void BM_QLGD2_33(benchmark::State& AState) { RunQLConvert<TCvSinclairQL33Engine>(AState, 512, 512); }
void BM_QLGD2_32_FullHD(benchmark::State& AState) { RunQLConvert<TCvSinclairQL32Engine>(AState, 1920, 1080); }
void BM_QLGD2_33_FullHD(benchmark::State& AState) { RunQLConvert<TCvSinclairQL33Engine>(AState, 1920, 1080); }
void BM_PC8000(benchmark::State& AState, TCvCellMethod AMethod) {
  RunQLConvert<CvSavePlatformPC8000::TCvPC8000Engine>(
      AState, 256, 192, [AMethod](TCvDestEngineOptions& AOptions) { AOptions.SetCellMethod(AMethod); });
}

BENCHMARK(BM_QL4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QL8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QLGD2_16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QLGD2_32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QLGD2_33)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PC8000, V1, TCvCellMethod::cmV1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PC8000, V2, TCvCellMethod::cmV2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QLGD2_32_FullHD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QLGD2_33_FullHD)->Unit(benchmark::kMillisecond);

}  // namespace
