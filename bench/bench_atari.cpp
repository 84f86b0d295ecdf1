// Atari ST readers: detection over the whole reader registry (as the program
// registers it) for a DEGAS file and for 1 MiB of random bytes, Load of a
// NEOchrome picture whose raster file gives every line its own palette,
// detection of a one-plane GEM page of the largest accepted size, the
// making and Load of a Spectrum 512 picture (the ST/STE scan of every
// pixel's palette word, the per-pixel set choice and the reduction to
// indexed), and Load of two Falcon pictures of 640 x 480: Music Compile 2
// and DelmPaint ".dph".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "app/sources/CvSourceEngines.h"
#include "core/CvPictureCodec.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariFalcon.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariFalconDepths.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPages.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSP512.h"
#include "platforms/zx/CvOpenPlatformZX.h"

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

// A Music Compile 2 picture of 640 x 480 in 8 planes stored a byte per
// pixel: Load first weighs the bit-plane reading against the byte reading.
void BM_LoadMusicCompile2(benchmark::State& AState) {
  constexpr uint32_t width = 640, height = 480;
  std::vector<uint8_t> file = {'R', 'A', 'G', '-', 'D', '!', 0, 0};
  auto put = [&](uint32_t AValue, int ABytes) {
    for (int i = ABytes - 1; i >= 0; --i) file.push_back(uint8_t(AValue >> (8 * i)));
  };
  put(width / 8 * (height - 1) * 8, 4);
  put(width, 2);
  put(height - 1, 2);
  put(8, 2);
  put(1024, 4);
  put(0xFFFFFFFF, 4);
  put(0xFFFFFFFF, 4);
  for (uint32_t i = 0; i < 256; ++i) file.insert(file.end(), {uint8_t(i), uint8_t(i), 0, uint8_t(255 - i)});
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) file.push_back(uint8_t((x / 3 + y / 2) & 255));
  TCvMemoryLoadSource source("music.rag", file.data(), int32_t(file.size()));
  CvOpenPlatformAtariFalcon::TCvAtariFalconRagDEngine engine(source);
  for (auto _ : AState) {
    std::unique_ptr<TCvBitmap> bitmap = engine.Load();
    benchmark::DoNotOptimize(bitmap.get());
  }
}

// A DelmPaint ".dph" picture: 640 x 480 gathered from four quarters of planes.
void BM_LoadDelmPaintDph(benchmark::State& AState) {
  const std::vector<uint8_t> file =
      ReadPictureFile(std::filesystem::path(CV_TEST_DATA_DIR) / "atari-falcon" / "delm.dph");
  TCvMemoryLoadSource source("picture.dph", file.data(), int32_t(file.size()));
  CvOpenPlatformAtariFalcon::TCvAtariFalconDelmPaintDphEngine engine(source);
  for (auto _ : AState) {
    std::unique_ptr<TCvBitmap> bitmap = engine.Load();
    benchmark::DoNotOptimize(bitmap.get());
  }
}

void BM_LoadSpectrumSPU(benchmark::State& AState) {
  using CvOpenPlatformAtariSTSP512::TCvAtariSTSpectrum512SPUEngine;
  const std::vector<uint8_t> file = ReadPictureFile(CvAtariData / "netpbm_sp512.spu");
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
BENCHMARK(BM_LoadMusicCompile2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDelmPaintDph)->Unit(benchmark::kMillisecond);

}  // namespace
