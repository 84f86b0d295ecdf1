// The Agat writers on one photo resized to each mode's native size, whole
// Convert calls with a fresh copy of the options as the workers make: the
// 128 x 256 4-bit screen and its two-frame form with the standard and the
// computed palette, the band-palette mode, and the 256 x 256 2-bit screen
// with the computed palette, quantised and by trying every corner set.
#include <benchmark/benchmark.h>

#include "bench/BenchConvert.h"
#include "platforms/eastern/CvSavePlatformAgat.h"

namespace {

using namespace CvSavePlatformAgat;
using T = TCvPaletteType;
using M = TCvPaletteMode;

template <class TEngine>
void RunAgat(benchmark::State& AState, T AType, M AMode) {
  RunWriterConvert<TEngine>(AState, [=](TCvDestEngineOptions& AOptions) {
    AOptions.SetPaletteType(AType);
    AOptions.SetPaletteMode(AMode);
  });
}

void BM_Agat128x256x4(benchmark::State& S) { RunAgat<TCvAgat7Engine128x256>(S, T::ptColored16, M::pmColor); }
void BM_Agat128x256x4_4096(benchmark::State& S) { RunAgat<TCvAgat7Engine128x256>(S, T::ptColored4096, M::pmColor); }
void BM_Agat128x256x4Giga(benchmark::State& S) { RunAgat<TCvAgat7Engine128x256Ex>(S, T::ptColored16, M::pmColor); }
void BM_Agat128x256x4Giga_4096(benchmark::State& S) {
  RunAgat<TCvAgat7Engine128x256Ex>(S, T::ptColored4096, M::pmColor);
}
void BM_Agat128x128x4Bands(benchmark::State& S) { RunWriterConvert<TCvAgat7Engine128x128PCHG>(S); }
void BM_Agat256x256x2_4096(benchmark::State& S) { RunAgat<TCvAgat9Engine256x256>(S, T::ptColored4096, M::pmColor); }
// Brute force by design: every 4-colour set of the 16 corner colours.
void BM_Agat256x256x2_4096Search(benchmark::State& S) {
  RunAgat<TCvAgat9Engine256x256>(S, T::ptColored4096, M::pmColorBrightBruteforce);
}
void BM_Agat256x256x2Giga_4096Search(benchmark::State& S) {
  RunAgat<TCvAgat9Engine256x256Ex>(S, T::ptColored4096, M::pmColorBrightBruteforce);
}

BENCHMARK(BM_Agat128x256x4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agat128x256x4_4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agat128x256x4Giga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agat128x256x4Giga_4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agat128x128x4Bands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agat256x256x2_4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Agat256x256x2_4096Search)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Agat256x256x2Giga_4096Search)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
