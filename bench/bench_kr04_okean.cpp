// The Elektronika KR-04 and Okean-240 writers on one photo resized to each
// mode's native size, whole Convert calls with a fresh copy of the options
// as the workers make: the KR-04 EGA modes in plain colour and with the
// brute-force search of every four corner colours (1365 sets, one trial
// dithering each), and the Okean modes with palette and background "Auto"
// (35 trial ditherings on the job pool).
#include <benchmark/benchmark.h>

#include "bench/BenchConvert.h"
#include "platforms/eastern/CvSavePlatformElektronikaKR04.h"
#include "platforms/eastern/CvSavePlatformOkean240.h"

namespace {

using namespace CvSavePlatformElektronikaKR04;
using namespace CvSavePlatformOkean240;

template <class TEngine>
void RunPaletteMode(benchmark::State& AState, TCvPaletteMode AMode) {
  RunWriterConvert<TEngine>(AState, [AMode](TCvDestEngineOptions& AOptions) { AOptions.SetPaletteMode(AMode); });
}

void BM_KR04EGAColor(benchmark::State& AState) {
  RunPaletteMode<TCvElektronikaKR04EGAEngine>(AState, TCvPaletteMode::pmColor);
}
void BM_KR04EGAGigaColor(benchmark::State& AState) {
  RunPaletteMode<TCvElektronikaKR04EGAGigaEngine>(AState, TCvPaletteMode::pmColor);
}
void BM_KR04EGABruteforce(benchmark::State& AState) {
  RunPaletteMode<TCvElektronikaKR04EGAEngine>(AState, TCvPaletteMode::pmColorBrightBruteforce);
}
void BM_KR04EGAGigaBruteforce(benchmark::State& AState) {
  RunPaletteMode<TCvElektronikaKR04EGAGigaEngine>(AState, TCvPaletteMode::pmColorBrightBruteforce);
}
// The defaults are "Auto" for palette and background, with error diffusion.
void BM_OkeanAuto(benchmark::State& AState) { RunWriterConvert<TCvOkean1Engine>(AState); }
void BM_OkeanGigaAuto(benchmark::State& AState) { RunWriterConvert<TCvOkean2Engine>(AState); }

BENCHMARK(BM_KR04EGAColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KR04EGAGigaColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KR04EGABruteforce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KR04EGAGigaBruteforce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OkeanAuto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OkeanGigaAuto)->Unit(benchmark::kMillisecond);

}  // namespace
