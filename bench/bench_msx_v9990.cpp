// The V9990 writers on the astronaut photo at 256 x 212, each a whole
// conversion with its G9B file (compression tried with a plain search over
// the 2048-byte window): BP6, BD8, BD16 and BYJK in their default modes,
// and BP2 in its default mode, the exhaustive search for the best four
// colours, which tries up to 1820 palettes. The compressor alone on the
// BD16 screen, for the share the file takes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <vector>

#include "bench/BenchPhoto.h"
#include "platforms/msx/CvMSXEncoders.h"
#include "platforms/msx/CvSavePlatformV9990.h"

using namespace CvSavePlatformMSX;

namespace {

const TBitmap32& Picture() {
  static const TBitmap32 picture = BenchPhoto(256, 212);
  return picture;
}

template <class TEngine>
void BM_Convert(benchmark::State& state) {
  const std::atomic<bool> cancel{false};
  // The YJK range table is built once per program run, outside the timing.
  CvPlatformMSX::MsxYJKTable();
  TEngine engine;
  int64_t fileSize = 0;
  for (auto _ : state) {
    const std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    TCvDestProgress progress;
    std::unique_ptr<TCvStreamList> streams;
    const std::unique_ptr<TCvBitmap> preview =
        engine.Convert(&cancel, Picture(), nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(preview.get());
    fileSize = streams->GetStream(0)->Size();
  }
  state.counters["file bytes"] = double(fileSize);
}

void BM_CompressBD16Screen(benchmark::State& state) {
  const std::atomic<bool> cancel{false};
  TCvBD16Engine engine;
  const std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
  TCvBD16Image image(Picture(), options.get());
  TCvBP16Screen screen(256, 212);
  const std::unique_ptr<TCvPaletteRGB> levels = TCvPaletteRGB::Create(TCvPaletteType::ptRGB555, false);
  image.DitherToRGB555(&cancel, *options, screen, *levels);
  std::vector<uint8_t> output(2 * 256 * 212 * 2);
  int32_t size = 0;
  for (auto _ : state) {
    size = TCvBaseBPEngine::CompressG9BData(screen.GetScanline(0), 256 * 212 * 2, output.data(),
                                             int32_t(output.size()));
    benchmark::DoNotOptimize(output.data());
  }
  state.counters["compressed bytes"] = size;
}

BENCHMARK(BM_Convert<TCvBP6Engine>)->Name("V9990/BP6")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert<TCvBD8Engine>)->Name("V9990/BD8")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert<TCvBD16Engine>)->Name("V9990/BD16")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert<TCvBYKJEngine>)->Name("V9990/BYJK")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert<TCvBP2Engine>)->Name("V9990/BP2 mode 14")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompressBD16Screen)->Name("V9990/compress BD16 screen")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
