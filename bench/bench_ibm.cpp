// The IBM PC and Pico-8 writers on one photo resized to each mode's native
// size, whole Convert calls with a fresh copy of the options as the workers
// make: CGA 320x200 with "Auto" (three trial ditherings before the result),
// EGA 640x350 and VGA 640x480 (16 colours chosen from the adapter's), VGA
// 320x200 (a 256-colour quantisation) and the Pico-8's fixed 16 colours.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchConvert.h"
#include "core/CvStream.h"
#include "platforms/other/CvSavePlatformIBM.h"
#include "platforms/other/CvSavePlatformPico8.h"

namespace {

using namespace CvSavePlatformIBM;

void BM_IBMCGA320x200Auto(benchmark::State& AState) { RunWriterConvert<TCvCGA320x200Engine>(AState); }
void BM_IBMEGA640x350(benchmark::State& AState) { RunWriterConvert<TCvEGA640x350Engine>(AState); }
void BM_IBMVGA320x200x8(benchmark::State& AState) { RunWriterConvert<TCvVGA320x200Engine>(AState); }
void BM_IBMVGA640x480(benchmark::State& AState) { RunWriterConvert<TCvVGA640x480Engine>(AState); }
void BM_Pico8(benchmark::State& AState) { RunWriterConvert<CvSavePlatformPico8::TCvPico8Engine>(AState); }

BENCHMARK(BM_IBMCGA320x200Auto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IBMEGA640x350)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IBMVGA320x200x8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IBMVGA640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pico8)->Unit(benchmark::kMillisecond);

}  // namespace
