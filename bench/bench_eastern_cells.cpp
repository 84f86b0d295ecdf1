// The Elektronika MS 0515, PMD 85 and Specialist attribute-cell writers on
// one photo resized to each mode's native size, whole Convert calls with a
// fresh copy of the options as the workers make: MS 0515 "Сolor" with cell
// methods V1 and V2, PMD 85 "Standard" and "Color TV", ColorAce, Specialist
// "8 colors" and "MX" "Сolor" with V1 (136 candidates per cell).
#include <benchmark/benchmark.h>

#include "bench/BenchConvert.h"
#include "core/CvStream.h"
#include "platforms/eastern/CvSavePlatformElectronikaMS0515.h"
#include "platforms/eastern/CvSavePlatformPMD85.h"
#include "platforms/eastern/CvSavePlatformSpecialist.h"

namespace {

void BM_MS0515ColorV1(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformElectronikaMS0515::TCvMS0515Engine>(
      AState, [](TCvDestEngineOptions& O) { O.SetCellMethod(TCvCellMethod::cmV1); });
}
void BM_MS0515ColorV2(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformElectronikaMS0515::TCvMS0515Engine>(
      AState, [](TCvDestEngineOptions& O) { O.SetCellMethod(TCvCellMethod::cmV2); });
}
void BM_PMD85Standard(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformPMD85::TCvPMD85Engine>(
      AState, [](TCvDestEngineOptions& O) { O.SetPaletteType(TCvPaletteType::ptPMD85A); });
}
void BM_PMD85ColorTV(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformPMD85::TCvPMD85Engine>(
      AState, [](TCvDestEngineOptions& O) { O.SetPaletteType(TCvPaletteType::ptPMD85F); });
}
void BM_PMD85ColorAce(benchmark::State& AState) { RunWriterConvert<CvSavePlatformPMD85::TCvPMD85CAEngine>(AState); }
void BM_Specialist8Colors(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformSpecialist::TCvSpecialistEngine>(
      AState, [](TCvDestEngineOptions& O) { O.SetPaletteMode(TCvPaletteMode::pmColors8); });
}
void BM_SpecialistMXColorV1(benchmark::State& AState) {
  RunWriterConvert<CvSavePlatformSpecialist::TCvSpecialistMXEngine>(AState, [](TCvDestEngineOptions& O) {
    O.SetPaletteMode(TCvPaletteMode::pmColor);
    O.SetCellMethod(TCvCellMethod::cmV1);
  });
}

BENCHMARK(BM_MS0515ColorV1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MS0515ColorV2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PMD85Standard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PMD85ColorTV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PMD85ColorAce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Specialist8Colors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecialistMXColorV1)->Unit(benchmark::kMillisecond);

}  // namespace
