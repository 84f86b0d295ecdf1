// The modes whose default conversion tries many palettes and keeps the one
// with the least dithering error: each converts the astronaut photo resized
// to its size, with its default options, once through the plain search
// (every candidate dithered in full on a copy of the picture: "Before/") and
// once through the search the program uses ("After/"). The CPU column is
// the whole process's time, the search's jobs on the pool included.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "bench/BenchModes.h"
#include "bench/BenchPhoto.h"
#include "core/CvBitmap.h"
#include "core/CvPaletteTrial.h"
#include "core/CvReferencePaths.h"
#include "core/CvStream.h"
#include "platforms/CvPlatforms.h"

namespace {

struct TMode {
  const char* Platform;
  const char* Mode;
};

constexpr TMode Modes[] = {
    {"Soyuz Neon", "832x300x2"},
    {"MSX", "6 512x424x2 Interlaced"},
    {"Amiga ECS", "1280x512x2 PAL SuperHiRes Laced"},
    {"Amstrad CPC", "B1 384x272x4"},
    {"MSX", "6 512x212x2"},
    {"SAM Coupé", "3 512x192x2"},
    {"Amstrad CPC", "1 384x272x2 overscan"},
    {"Amstrad CPC", "1 320x200x2"},
    {"Elektronika KR-04", "240x224x2 EGA"},
    {"Elektronika KR-04", "240x224x2@2 EGA Gigascreen"},
    {"MSX V9990 VDP", "BP2 256x212x2"},
};

void BM_Convert(benchmark::State& AState, const TCvDestEngineClass* AClass, bool AExhaustive) {
  const std::unique_ptr<TCvDestEngine> engine = AClass->Create();
  const std::unique_ptr<TCvDestEngineOptions> sizes = engine->CreateOptions();
  const TBitmap32 photo = BenchPhoto(sizes->GetWidth(), sizes->GetHeight());
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  SetReferencePaths(AExhaustive);
  for (auto _ : AState) {
    std::unique_ptr<TCvDestEngineOptions> options = engine->CreateOptions();
    std::unique_ptr<TCvStreamList> streams;
    std::unique_ptr<TCvBitmap> result = engine->Convert(&cancel, photo, nullptr, nullptr, options.get(), &progress, streams);
    benchmark::DoNotOptimize(result.get());
  }
  SetReferencePaths(false);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  for (const char* pass : {"Before", "After"}) {
    const bool exhaustive = std::string(pass) == "Before";
    for (const TMode& mode : Modes) {
      const TCvDestEngineClass* engineClass = FindBenchMode(mode.Platform, mode.Mode);
      if (!engineClass) continue;
      const std::string name = std::string(pass) + "/" + mode.Platform + " " + mode.Mode;
      benchmark::RegisterBenchmark(name.c_str(), BM_Convert, engineClass, exhaustive)
          ->Unit(benchmark::kSecond)
          ->MeasureProcessCPUTime()
          ->UseRealTime()
          ->Iterations(1);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EngineList().Clear();
  return 0;
}
