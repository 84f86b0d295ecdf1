// The eastern writers on one photo resized to each mode's native size,
// whole Convert calls with a fresh copy of the options as the workers make:
// Corvette "8 colors" at 512 x 256 (with the packed ".grf"), DVK KCGD in
// colour, Soyuz-Neon with 256 colours at 832 x 300, and the Soyuz-Neon
// 4-colour search over every set of corner colours, brute force by design.
#include <benchmark/benchmark.h>

#include "bench/BenchConvert.h"
#include "platforms/eastern/CvSavePlatformCorvette.h"
#include "platforms/eastern/CvSavePlatformDVK.h"
#include "platforms/eastern/CvSavePlatformSoyuzNeon.h"

namespace {

void BM_Corvette8Colors(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformCorvette::TCvCorvetteEngine>(AState);
}
void BM_DVKColor(benchmark::State& AState) { RunWriterConvert<CvSavePlatformDVK::TCvDvkEngine>(AState); }
void BM_SoyuzNeon8(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformSoyuzNeon::TCvSoyuzNeon8Engine>(AState);
}
void BM_SoyuzNeon2BruteForce(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformSoyuzNeon::TCvSoyuzNeon2Engine>(AState);
}

BENCHMARK(BM_Corvette8Colors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DVKColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoyuzNeon8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoyuzNeon2BruteForce)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
