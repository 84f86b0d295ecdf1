// The TI-99/4A writers on one photo resized to each mode's native size,
// whole Convert calls with a fresh copy of the options as the workers make:
// the TMS9918A bitmap mode in colour with cell methods V1 and V2, the 64 x
// 192 and 64 x 48 modes, the two-frame multicolour mode; the F18A modes in
// colour (the scanline mode quantises its lines one after another, each
// needing the diffusion of the line above); the Geneve 9640 G6 and G7 modes
// of 424 lines.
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

void BM_TI99F18A(benchmark::State& AState) { RunWriterConvert<TCvTiF18AEngine>(AState); }
void BM_TI99F18AScanline(benchmark::State& AState) { RunWriterConvert<TCvTiF18AScanlineEngine>(AState); }
void BM_TI99G6Interlaced(benchmark::State& AState) { RunWriterConvert<TCvTiV9938G6_512x424Engine>(AState); }
void BM_TI99G7Interlaced(benchmark::State& AState) { RunWriterConvert<TCvTiV9938G7_256x424Engine>(AState); }

BENCHMARK(BM_TI99BitmapV1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99BitmapV2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99Tall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99Multicolor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99Dual)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99F18A)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99F18AScanline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99G6Interlaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TI99G7Interlaced)->Unit(benchmark::kMillisecond);

}  // namespace
