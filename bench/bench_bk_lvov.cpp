// The BK-0011 and Lvov writers on one photo resized to each mode's native
// size, whole Convert calls with a fresh copy of the options as the workers
// make: the BK "Auto" palette search in colour and on two frames, the
// per-line palettes, and the Lvov "Auto" port search.
#include <benchmark/benchmark.h>

#include "bench/BenchConvert.h"
#include "platforms/eastern/CvSavePlatformBK0010.h"
#include "platforms/eastern/CvSavePlatformLvov.h"

namespace {

using namespace CvSavePlatformBK0010;

void AutoColor(TCvDestEngineOptions& AOptions) {
  AOptions.SetPaletteIndex(0);
  AOptions.SetPaletteMode(TCvPaletteMode::pmColor);
}

void BM_BKAutoColor(benchmark::State& AState) { RunWriterConvert<TCvBK1Engine>(AState, AutoColor); }
void BM_BKAutoGigascreen(benchmark::State& AState) { RunWriterConvert<TCvBK2Engine>(AState, AutoColor); }
void BM_BKLinePalettes(benchmark::State& AState) { RunWriterConvert<TCvBK1PCHGEngine>(AState); }
void BM_LvovAuto(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformLvov::TCvLvovEngine>(AState, [](TCvDestEngineOptions& O) { O.SetPaletteIndex(0); });
}

BENCHMARK(BM_BKAutoColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BKAutoGigascreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BKLinePalettes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LvovAuto)->Unit(benchmark::kMillisecond);

}  // namespace
