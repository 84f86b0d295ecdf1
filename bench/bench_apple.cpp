// The Apple II and IIGS writers on one photo resized to each mode's native
// size, whole Convert calls with a fresh copy of the options as the workers
// make: the four 8-bit colour and monochrome dumps, the IIGS picture with
// one palette, and the IIGS picture with a palette per line (one palette
// search per line on the conversion thread, inherently slower) with 4 and
// 10 extra lines around each line. And the IIGS readers' Load (with the
// reader made over the file, as opening it does) of the 3200-colour
// writer's per-line file of the photo and of a 200-palette ".3201" file of
// 3200 distinct colours.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <vector>

#include "bench/BenchConvert.h"
#include "core/CvStream.h"
#include "platforms/western/CvOpenPlatformAppleII.h"
#include "platforms/western/CvPlatformApple.h"
#include "platforms/western/CvSavePlatformAppleII.h"

namespace {

using namespace CvSavePlatformAppleII;

template <class TEngine>
void RunConvert(benchmark::State& AState, int32_t AExtraLines = 4) {
  RunWriterConvert<TEngine>(AState, [AExtraLines](TCvDestEngineOptions& AOptions) { AOptions.SetPrevLines(AExtraLines); });
}

void BM_AppleIILowRes(benchmark::State& AState) { RunConvert<TCvAppleII40x48Engine>(AState); }
void BM_AppleIIDoubleLowRes(benchmark::State& AState) { RunConvert<TCvAppleII80x48Engine>(AState); }
void BM_AppleIIHighRes(benchmark::State& AState) { RunConvert<TCvAppleII280x192x1Engine>(AState); }
void BM_AppleIIDoubleHighResMono(benchmark::State& AState) { RunConvert<TCvAppleII560x192x1Engine>(AState); }
void BM_AppleIIDoubleHighResColor(benchmark::State& AState) { RunConvert<TCvAppleII140x192x4Engine>(AState); }
void BM_AppleIIGSOnePalette(benchmark::State& AState) { RunConvert<TCvAppleIIGS320x200x4Engine>(AState); }
void BM_AppleIIGS3200Colors(benchmark::State& AState) {
  RunConvert<TCvAppleIIGS320x200x4x3200Engine>(AState, int32_t(AState.range(0)));
}

template <class TReader>
void RunLoad(benchmark::State& AState, const std::vector<uint8_t>& AFile, const char* AName) {
  TCvMemoryLoadSource source(AName, AFile.data(), int32_t(AFile.size()));
  for (auto _ : AState) {
    auto reader = SourceEngineClass<TReader>(AName).Create(source);
    std::unique_ptr<TCvBitmap> bitmap = reader->Load();
    benchmark::DoNotOptimize(bitmap.get());
  }
}

void BM_AppleIIGSLoadPerLineFile(benchmark::State& AState) {
  TCvAppleIIGS320x200x4x3200Engine engine;
  std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  engine.Convert(&cancel, BenchPhoto(320, 200), nullptr, nullptr, options.get(), &progress, streams);
  const TCvStream& stream = *streams->GetStream(0);
  RunLoad<CvOpenPlatformAppleII::TCvAppleIIGSAPFEngine>(
      AState, std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size()), "photo.32k");
}

void BM_AppleIIGSLoad3201(benchmark::State& AState) {
  // Row y's entry i is colour 16 y + i, stored in reverse; pixels x % 16.
  std::vector<uint8_t> file = {0xC1, 0xD0, 0xD0, 0x00};
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t i = 15; i >= 0; --i) {
      const int32_t colour = 16 * y + i;
      file.push_back(uint8_t(colour));
      file.push_back(uint8_t(colour >> 8));
    }
  std::vector<uint8_t> pixels;
  for (int32_t i = 0; i < 32000; ++i) pixels.push_back(uint8_t((2 * i % 16) << 4 | ((2 * i + 1) % 16)));
  CvPlatformApple::PackBytes(file, pixels.data(), pixels.size());
  RunLoad<CvOpenPlatformAppleII::TCvAppleIIGS3201Engine>(AState, file, "colours.3201");
}

BENCHMARK(BM_AppleIILowRes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIDoubleLowRes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIHighRes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIDoubleHighResMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIDoubleHighResColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIGSOnePalette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIGS3200Colors)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AppleIIGSLoadPerLineFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppleIIGSLoad3201)->Unit(benchmark::kMillisecond);

}  // namespace
