// Atari ST readers: detection over the whole reader registry (as the program
// registers it) for a DEGAS file and for 1 MiB of random bytes, and Load of
// a NEOchrome picture whose raster file gives every line its own palette.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "app/sources/CvSourceEngines.h"
#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/zx/CvOpenPlatformZxSpectrum.h"

namespace {

const std::filesystem::path CvAtariData = std::filesystem::path(CV_TEST_DATA_DIR) / "atari-st";

void RegisterReaders() {
  static const bool registered = [] {
    RegisterZXSourceEngines();
    CvOpenPlatformAtariST::RegisterAtariSTSourceEngines();
    return true;
  }();
  (void)registered;
}

void BM_DetectDegas(benchmark::State& AState) {
  RegisterReaders();
  const std::vector<uint8_t> file = ReadPictureFile(CvAtariData / "netpbm_low.pi1");
  for (auto _ : AState) {
    TCvMemoryLoadSource source("picture.pi1", file.data(), int32_t(file.size()));
    std::unique_ptr<TCvSourceEngineList> engines = source.FindEngines();
    benchmark::DoNotOptimize(engines->GetCount());
  }
}

void BM_DetectRandomMiB(benchmark::State& AState) {
  RegisterReaders();
  std::vector<uint8_t> file(1024 * 1024);
  std::mt19937 random(7);
  for (uint8_t& b : file) b = uint8_t(random());
  for (auto _ : AState) {
    TCvMemoryLoadSource source("noise.bin", file.data(), int32_t(file.size()));
    std::unique_ptr<TCvSourceEngineList> engines = source.FindEngines();
    benchmark::DoNotOptimize(engines->GetCount());
  }
}

void BM_LoadNeoWithRaster(benchmark::State& AState) {
  RegisterReaders();
  std::unique_ptr<TCvFileLoadSource> source;
  std::unique_ptr<TCvSourceEngineList> engines = FindNativeEngines(CvAtariData / "raster.neo", source);
  TCvSourceEngine& engine = *engines->GetEngine(0);
  for (auto _ : AState) {
    std::unique_ptr<TCvBitmap> bitmap = engine.Load();
    benchmark::DoNotOptimize(bitmap.get());
  }
}

BENCHMARK(BM_DetectDegas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectRandomMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadNeoWithRaster)->Unit(benchmark::kMillisecond);

}  // namespace
