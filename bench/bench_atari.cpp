// Atari ST readers: detection over the whole reader registry (as the program
// registers it) for a DEGAS file and for 1 MiB of random bytes, Load of a
// NEOchrome picture whose raster file gives every line its own palette, and
// detection of a one-plane GEM page of the largest accepted size, and the
// making and Load of a Spectrum 512 picture (the ST/STE scan of every pixel's
// palette word, the per-pixel set choice and the reduction to indexed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "app/sources/CvSourceEngines.h"
#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPages.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSpectrum.h"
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

// A GEM header of 8192 x 8192 pixels (the picture limit) whose line repeats
// (of the argument's count) and white runs fill the whole page: the trial
// decoding runs through every line the repeats do not cover.
void BM_DetectGemAtLimit(benchmark::State& AState) {
  constexpr int64_t size = 8192;
  const int64_t repeat = AState.range(0);
  std::vector<uint8_t> file;
  for (uint32_t word : {1u, 8u, 1u, 1u, 372u, 372u, uint32_t(size), uint32_t(size)}) {
    file.push_back(uint8_t(word >> 8));
    file.push_back(uint8_t(word));
  }
  for (int64_t y = 0; y < size; y += repeat) {
    file.insert(file.end(), {0x00, 0x00, 0xFF, uint8_t(repeat)});
    for (int64_t left = size / 8; left > 0; left -= 127) file.push_back(uint8_t(std::min<int64_t>(left, 127)));
  }
  for (auto _ : AState) {
    TCvMemoryLoadSource source("page.img", file.data(), int32_t(file.size()));
    benchmark::DoNotOptimize(CvOpenPlatformAtariSTPages::TCvAtariSTGEMBitImage::Detect(source).Bits());
  }
}

void BM_LoadSpectrumSPU(benchmark::State& AState) {
  using CvOpenPlatformAtariSTSpectrum::TCvAtariSTSpectrum512SPUEngine;
  const std::vector<uint8_t> file = ReadPictureFile(CvAtariData / "netpbm_spectrum.spu");
  const TCvSourceEngineClass engineClass =
      SourceEngineClass<TCvAtariSTSpectrum512SPUEngine>("TCvAtariSTSpectrum512SPUEngine");
  for (auto _ : AState) {
    TCvMemoryLoadSource source("picture.spu", file.data(), int32_t(file.size()));
    std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(source);
    std::unique_ptr<TCvBitmap> bitmap = engine->Load();
    benchmark::DoNotOptimize(bitmap.get());
  }
}

BENCHMARK(BM_DetectDegas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectRandomMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadNeoWithRaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSpectrumSPU)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectGemAtLimit)->Arg(255)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
