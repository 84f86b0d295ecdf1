// The ZX Spectrum MultiGigascreen and two-frame interlaced writers at their
// default options on the astronaut photo resized to the mode's size: whole
// Convert calls, each on a fresh options object as the workers make it;
// wall time, and the CPU time of all the pool's threads.
// Then the v3 pair search alone on one thread, over the 32 cells of one cell
// row: the separable search the writer uses against the plain search of
// every (A, B) combination it replaces.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchPhoto.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformZXGigaInterlaced.h"
#include "platforms/zx/CvSavePlatformZXMultiGigascreen.h"

namespace {

template <class TEngine>
void RunDefaults(benchmark::State& AState, int32_t AHeight) {
  TEngine engine;
  const TBitmap32 photo = BenchPhoto(256, AHeight);
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
}

using namespace CvSavePlatformZxSpectrum;

void BM_ZxMultiGigascreen8x4(benchmark::State& AState) {
  RunDefaults<TCvZxSpectrumMultiGigascreen4Engine>(AState, 192);
}
void BM_ZxMultiGigascreen8x2(benchmark::State& AState) {
  RunDefaults<TCvZxSpectrumMultiGigascreen2Engine>(AState, 192);
}
void BM_ZxMultiGigascreen8x1Middle(benchmark::State& AState) {
  RunDefaults<TCvZxSpectrumMultiGigascreen1V16Engine>(AState, 192);
}
void BM_ZxMultiGigascreen8x1(benchmark::State& AState) {
  RunDefaults<TCvZxSpectrumMultiGigascreen1V32Engine>(AState, 192);
}
void BM_ZxInterlacedV2(benchmark::State& AState) { RunDefaults<TCvZxSpectrumGigaInterlacedV1Engine>(AState, 192); }
void BM_ZxInterlacedV3(benchmark::State& AState) { RunDefaults<TCvZxSpectrumGigaInterlacedV2Engine>(AState, 384); }

// The photo dithered and its pair list made, as the writer has them before
// its cell jobs start.
struct TV3Search {
  std::unique_ptr<TCvDestEngineOptions> Options = TCvZxSpectrumGigaInterlacedV2Engine().CreateOptions();
  TBitmap32 Photo = BenchPhoto(256, 384);
  TCvZxSpectrumGigaInterlacedV2Image Image{Photo, Options.get()};
  TV3Search() {
    std::atomic<bool> cancel{false};
    Image.PreparePairs(&cancel, *Options);
    Image.PrecomputeColors();
  }
};

// The cost of every combination summed pixel by pixel; the first least wins.
TCvZxSpectrumGigaInterlacedV2Image::TChoice BruteForce(const TCvZxSpectrumGigaInterlacedV2Image& AImage,
                                                       int32_t ACellX, int32_t ACellY) {
  const std::vector<TCvZxSpectrumGigaInterlacedV2Image::TPair>& pairs = AImage.Pairs();
  TCvZxSpectrumGigaInterlacedV2Image::TChoice choice;
  double best = 10000.0;
  for (size_t a = 0; a < pairs.size(); ++a)
    for (size_t b = 0; b < pairs.size(); ++b) {
      double cost = 0.0;
      for (int32_t y = ACellY * 16; y < ACellY * 16 + 16; ++y)
        for (int32_t x = ACellX * 8; x < ACellX * 8 + 8; ++x)
          cost += AImage.Distance(x, y, pairs[(y & 1) ? b : a]);
      if (cost < best) {
        best = cost;
        choice = {int32_t(a), int32_t(b)};
      }
    }
  return choice;
}

constexpr int32_t CSearchRow = 12;

void BM_ZxInterlacedV3PairSearchSeparable(benchmark::State& AState) {
  const TV3Search search;
  for (auto _ : AState)
    for (int32_t cx = 0; cx < 32; ++cx) benchmark::DoNotOptimize(search.Image.ChooseCell(cx, CSearchRow));
}

void BM_ZxInterlacedV3PairSearchBruteForce(benchmark::State& AState) {
  const TV3Search search;
  for (auto _ : AState)
    for (int32_t cx = 0; cx < 32; ++cx) benchmark::DoNotOptimize(BruteForce(search.Image, cx, CSearchRow));
}

BENCHMARK(BM_ZxMultiGigascreen8x4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ZxMultiGigascreen8x2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ZxMultiGigascreen8x1Middle)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ZxMultiGigascreen8x1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ZxInterlacedV2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ZxInterlacedV3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ZxInterlacedV3PairSearchSeparable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZxInterlacedV3PairSearchBruteForce)->Unit(benchmark::kMillisecond);

}  // namespace
