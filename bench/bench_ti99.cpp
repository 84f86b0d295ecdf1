// The TI-99/4A TMS9918A writers on one photo resized to each mode's native
// size, whole Convert calls with a fresh copy of the options as the workers
// make: the bitmap mode in colour with cell methods V1 and V2, the 64 x 192
// and 64 x 48 modes, and the two-frame multicolour mode.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchConvert.h"
#include "core/CvStream.h"
#include "platforms/other/CvSavePlatformTI99.h"

namespace {

using namespace CvSavePlatformTI99;

template <class TEngine>
void RunConvert(benchmark::State& AState, TCvCellMethod AMethod) {
  RunWriterConvert<TEngine>(AState, [AMethod](TCvDestEngineOptions& AOptions) { AOptions.SetCellMethod(AMethod); });
}

void BM_TI99BitmapV1(benchmark::State& AState) { RunConvert<TCvTi9918AEngine>(AState, TCvCellMethod::cmV1); }
void BM_TI99BitmapV2(benchmark::State& AState) { RunConvert<TCvTi9918AEngine>(AState, TCvCellMethod::cmV2); }
void BM_TI99Tall(benchmark::State& AState) { RunConvert<TCvTi9918A64Engine>(AState, TCvCellMethod::cmV1); }
void BM_TI99Multicolor(benchmark::State& AState) { RunConvert<TCvTi9918A6448Engine>(AState, TCvCellMethod::cmV1); }
void BM_TI99Dual(benchmark::State& AState) { RunConvert<TCvTi9918A6448GigaEngine>(AState, TCvCellMethod::cmV1); }

BENCHMARK(BM_TI99BitmapV1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99BitmapV2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99Tall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99Multicolor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99Dual)->Unit(benchmark::kMillisecond);

}  // namespace
