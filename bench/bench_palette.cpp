// Nearest-colour search: the inner loop of every dithering and mapping pass.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace {

// The fixed seed gives both benchmarks the same colours, with each channel uniform in [0, 1).
std::vector<TCvLinRGBColor> RandomColors(size_t ACount) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> d(0.0, 1.0);
  std::vector<TCvLinRGBColor> v(ACount);
  for (auto& c : v) c = {d(rng), d(rng), d(rng)};
  return v;
}

void BM_FindNearest256(benchmark::State& state) {
  TCvPalette256 pal;
  std::mt19937 rng(7);
  // Adds 256 random entries from seed 7, then fills the caches once before any search.
  for (int i = 0; i < 256; ++i) pal.AddRGB(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
  pal.FillCaches();
  const auto colors = RandomColors(1000000);
  for (auto _ : state) {
    int64_t sum = 0;
    // Summing the returned indices keeps the searches from being optimised away.
    for (const auto& c : colors) sum += pal.FindNearest(c);
    benchmark::DoNotOptimize(sum);
  }
  // Items are searches: one million per iteration.
  state.SetItemsProcessed(state.iterations() * int64_t(colors.size()));
}
BENCHMARK(BM_FindNearest256)->Unit(benchmark::kMillisecond);

void BM_FindNearestRGB888(benchmark::State& state) {
  auto pal = TCvPaletteRGB::Create(TCvPaletteType::ptRGB888, false);
  const auto colors = RandomColors(1000000);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const auto& c : colors) sum += pal->FindNearest(c);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(colors.size()));
}
BENCHMARK(BM_FindNearestRGB888)->Unit(benchmark::kMillisecond);

}  // namespace
