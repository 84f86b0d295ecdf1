// The Vector-06C and UKNC writers on one photo resized to each mode's native
// size, whole Convert calls with a fresh copy of the options as the workers
// make: the 16-colour Vector screen in colour (its ".spr" packed), the two
// per-line palette modes, and the UKNC screen with its PCX file.
#include <benchmark/benchmark.h>

#include "bench/BenchConvert.h"
#include "platforms/eastern/CvSavePlatformUKNC.h"
#include "platforms/eastern/CvSavePlatformVector.h"

namespace {

void BM_VectorColor(benchmark::State& AState) { RunWriterConvert<CvSavePlatformVector::TCvVectorEngine>(AState); }
void BM_VectorPCHG1(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformVector::TCvVectorPCHG1Engine>(AState);
}
void BM_VectorPCHG2(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformVector::TCvVectorPCHG2Engine>(AState);
}
void BM_UKNC640(benchmark::State& AState) { RunWriterConvert<CvSavePlatformUKNC::TCvUKNC640Engine>(AState); }

BENCHMARK(BM_VectorColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorPCHG1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorPCHG2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UKNC640)->Unit(benchmark::kMillisecond);

}  // namespace
