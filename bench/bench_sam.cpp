// The SAM Coupé writers on one photo resized to each mode's native size,
// whole Convert calls with a fresh copy of the options as the workers make:
// mode 4 in colour, interlaced and with line changes, and mode 3 with the
// exhaustive four-colour search among the corner colours (up to 1820 sets,
// a trial dither of 512 x 192 pixels each, inherently heavier).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchConvert.h"
#include "core/CvStream.h"
#include "platforms/other/CvSavePlatformSAMCoupe.h"

namespace {

using namespace CvSavePlatformSAMCoupe;

template <class TEngine>
void RunConvert(benchmark::State& AState, TCvPaletteMode AMode) {
  RunWriterConvert<TEngine>(AState, [AMode](TCvDestEngineOptions& AOptions) { AOptions.SetPaletteMode(AMode); });
}

using M = TCvPaletteMode;

void BM_SAMMode4Color(benchmark::State& AState) { RunConvert<TCvSAMCoupeMode4Engine>(AState, M::pmColor); }
void BM_SAMMode4Interlaced(benchmark::State& AState) {
  RunConvert<TCvSAMCoupeMode4InterlacedEngine>(AState, M::pmColor);
}
void BM_SAMMode4PCHG(benchmark::State& AState) { RunConvert<TCvSAMCoupeMode4PCHGEngine>(AState, M::pmColor); }
void BM_SAMMode3Bruteforce(benchmark::State& AState) {
  RunConvert<TCvSAMCoupeMode3Engine>(AState, M::pmColorBrightBruteforce);
}

BENCHMARK(BM_SAMMode4Color)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SAMMode4Interlaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SAMMode4PCHG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SAMMode3Bruteforce)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
