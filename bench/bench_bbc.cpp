// The BBC Micro writers on one photo resized to each mode's native size,
// whole Convert calls with a fresh copy of the options as the workers make:
// mode 1 choosing its four colours (70 trial sets on the job pool), mode 2,
// the NuLA file (16 colours of 4096), and mode 1 with palettes per line
// (a search per line on the conversion thread, inherently slower).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchConvert.h"
#include "core/CvStream.h"
#include "platforms/western/CvSavePlatformBBCMicro.h"

namespace {

using namespace CvSavePlatformBBCMicro;

void BM_BBCMicroMode1Optimized(benchmark::State& AState) { RunWriterConvert<TCvBBCMicro1Engine>(AState); }
void BM_BBCMicroMode2(benchmark::State& AState) { RunWriterConvert<TCvBBCMicro2Engine>(AState); }
void BM_BBCMicroMode2NuLA(benchmark::State& AState) { RunWriterConvert<TCvBBCMicro2NuLaEngine>(AState); }
void BM_BBCMicroMode1PerLine(benchmark::State& AState) { RunWriterConvert<TCvBBCMicro1PCHGEngine>(AState); }

BENCHMARK(BM_BBCMicroMode1Optimized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BBCMicroMode2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BBCMicroMode2NuLA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BBCMicroMode1PerLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
