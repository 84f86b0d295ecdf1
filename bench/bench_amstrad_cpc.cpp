// The Amstrad CPC writers on one photo resized to each mode's native size,
// whole Convert calls with a fresh copy of the options as the workers make:
// mode 0 and mode 1 in colour, mode 2, overscan mode 0 with the 4096 CPC
// Plus colours, and mode 1 with the exhaustive four-ink search among the
// corner inks (a trial dither of 320 x 200 pixels per set, inherently heavier);
// the two-frame modes B0 and B1 in colour, and B1 with the exhaustive search
// (a trial flicker dither of 384 x 272 pixels per set of four corner inks).
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bench/BenchConvert.h"
#include "core/CvStream.h"
#include "platforms/western/CvSavePlatformAmstradCPC.h"

namespace {

using namespace CvSavePlatformAmstradCPC;

template <class TEngine>
void RunConvert(benchmark::State& AState, TCvPaletteType AKind, TCvPaletteMode AMode) {
  RunWriterConvert<TEngine>(AState, [AKind, AMode](TCvDestEngineOptions& AOptions) {
    AOptions.SetPaletteType(AKind);
    AOptions.SetPaletteMode(AMode);
  });
}

using T = TCvPaletteType;
using M = TCvPaletteMode;

void BM_CPCMode0Color(benchmark::State& AState) {
  RunConvert<TCvAmstradCPCMode0Engine>(AState, T::ptCPCGateArray, M::pmColor);
}
void BM_CPCMode1Color(benchmark::State& AState) {
  RunConvert<TCvAmstradCPCMode1Engine>(AState, T::ptCPCGateArray, M::pmColor);
}
void BM_CPCMode2(benchmark::State& AState) {
  RunConvert<TCvAmstradCPCMode2Engine>(AState, T::ptCPCGateArray, M::pmColor);
}
void BM_CPCMode0OverscanPlus(benchmark::State& AState) {
  RunConvert<TCvAmstradCPCMode0ExEngine>(AState, T::ptCPCPlus, M::pmColor);
}
void BM_CPCMode1Exhaustive(benchmark::State& AState) {
  RunConvert<TCvAmstradCPCMode1Engine>(AState, T::ptCPCGateArray, M::pmColorBrightBruteforce);
}
void BM_CPCModeB0Color(benchmark::State& AState) {
  RunConvert<TCvAmstradCPCModeB0Engine>(AState, T::ptCPCGateArray, M::pmColor);
}
void BM_CPCModeB1Color(benchmark::State& AState) {
  RunConvert<TCvAmstradCPCModeB1Engine>(AState, T::ptCPCGateArray, M::pmColor);
}
void BM_CPCModeB1Exhaustive(benchmark::State& AState) {
  RunConvert<TCvAmstradCPCModeB1Engine>(AState, T::ptCPCGateArray, M::pmColorBrightBruteforce);
}

BENCHMARK(BM_CPCMode0Color)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CPCMode1Color)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CPCMode2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CPCMode0OverscanPlus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CPCMode1Exhaustive)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CPCModeB0Color)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CPCModeB1Color)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CPCModeB1Exhaustive)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
