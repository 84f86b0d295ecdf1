// Atari ST readers: detection over the whole reader registry (as the program
// registers it) for a DEGAS file and for 1 MiB of random bytes, Load of a
// NEOchrome picture whose raster file gives every line its own palette,
// detection of a one-plane GEM page of the largest accepted size, the
// making and Load of a Spectrum 512 picture (the ST/STE scan of every
// pixel's palette word, the per-pixel set choice and the reduction to
// indexed), the making and Load of a two-frame PhotoChrome picture and of a
// packed two-frame QuantumPaint picture (32 colours per line), and Load of
// two Falcon pictures of 640 x 480: Music Compile 2 and DelmPaint ".dph".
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
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPhotoChrome.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTQuantumPaint.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTSpectrum512.h"
#include "platforms/zx/CvOpenPlatformZX.h"

namespace {

const std::filesystem::path CvAtariData = std::filesystem::path(CV_TEST_DATA_DIR) / "atari-st";

void RegisterReaders() {
  static const bool registered = [] {
    CvOpenPlatformZX::RegisterZXSourceEngines();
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
  using CvOpenPlatformAtariSTSpectrum512::TCvAtariSTSpectrum512SPUEngine;
  const std::vector<uint8_t> file = ReadPictureFile(CvAtariData / "netpbm_spectrum512.spu");
  const TCvSourceEngineClass engineClass =
      SourceEngineClass<TCvAtariSTSpectrum512SPUEngine>("TCvAtariSTSpectrum512SPUEngine");
  for (auto _ : AState) {
    TCvMemoryLoadSource source("picture.spu", file.data(), int32_t(file.size()));
    std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(source);
    std::unique_ptr<TCvBitmap> bitmap = engine->Load();
    benchmark::DoNotOptimize(bitmap.get());
  }
}

// Made once and loaded anew each time: the reader's constructor unpacks.
template <class T>
void LoadMadeFile(benchmark::State& AState, const std::vector<uint8_t>& AFile, const char* AName) {
  const TCvSourceEngineClass engineClass = SourceEngineClass<T>(AName);
  for (auto _ : AState) {
    TCvMemoryLoadSource source(AName, AFile.data(), int32_t(AFile.size()));
    std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(source);
    std::unique_ptr<TCvBitmap> bitmap = engine->Load();
    benchmark::DoNotOptimize(bitmap.get());
  }
}

// A varied byte or palette word; palette words stay within 12 bits.
uint8_t PatternByte(size_t AIndex) { return uint8_t(AIndex * 37 + AIndex / 113); }
uint16_t PatternWord(size_t AIndex) { return uint16_t((AIndex * 0x135 + AIndex / 48) & 0x0FFF); }

// A two-frame PhotoChrome file: each frame a screen block and a palette
// block of literal controls, both frames stored directly (flags 3).
std::vector<uint8_t> PhotoChromeFile() {
  std::vector<uint8_t> file = {0x01, 0x40, 0x00, 0xC8, 3, 0};
  auto block = [&](size_t AUnits, bool AWords, size_t ASeed) {
    const size_t controls = (AUnits + 127) / 128;
    file.push_back(uint8_t(controls >> 8));
    file.push_back(uint8_t(controls));
    for (size_t i = 0; i < AUnits; i += 128) {
      const size_t n = std::min<size_t>(128, AUnits - i);
      file.push_back(uint8_t(256 - n));
      for (size_t k = i; k < i + n; ++k) {
        if (AWords) {
          const uint16_t w = PatternWord(k + ASeed);
          file.push_back(uint8_t(w >> 8));
          file.push_back(uint8_t(w));
        } else {
          file.push_back(PatternByte(k + ASeed));
        }
      }
    }
  };
  for (size_t frame = 0; frame < 2; ++frame) {
    block(32000, false, frame * 7);
    block(9616, true, frame * 11);
  }
  return file;
}

// A packed mode-129 QuantumPaint file: 2 x 6400 palette words, then the
// screen down its plane-word columns, all as literal PackBits pieces.
std::vector<uint8_t> QuantumPaintFramesFile() {
  std::vector<uint8_t> body;
  for (size_t i = 0; i < 12800; ++i) {
    const uint16_t w = PatternWord(i);
    body.push_back(uint8_t(w >> 8));
    body.push_back(uint8_t(w));
  }
  for (size_t plane = 0; plane < 8; plane += 2)
    for (size_t column = plane; column < 160; column += 8)
      for (size_t y = 0; y < 200; ++y)
        for (size_t k = 0; k < 2; ++k) body.push_back(PatternByte(y * 160 + column + k));
  std::vector<uint8_t> file(128, 0);
  file[3] = 129;
  file[4] = 0x80;
  file[5] = 0x01;
  for (size_t i = 0; i < body.size(); i += 128) {
    const size_t n = std::min<size_t>(128, body.size() - i);
    file.push_back(uint8_t(n - 1));
    file.insert(file.end(), body.begin() + long(i), body.begin() + long(i + n));
  }
  return file;
}

void BM_LoadPhotoChromeTwoFrames(benchmark::State& AState) {
  LoadMadeFile<CvOpenPlatformAtariSTPhotoChrome::TCvAtariSTPhotoChromeEngine>(AState, PhotoChromeFile(),
                                                                               "picture.pcs");
}

void BM_LoadQuantumPaintFrames(benchmark::State& AState) {
  LoadMadeFile<CvOpenPlatformAtariSTQuantumPaint::TCvAtariSTQuantumPaintEngine>(AState, QuantumPaintFramesFile(),
                                                                                  "picture.pbx");
}

BENCHMARK(BM_DetectDegas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectRandomMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadNeoWithRaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSpectrumSPU)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPhotoChromeTwoFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadQuantumPaintFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectGemAtLimit)->Arg(255)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMusicCompile2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDelmPaintDph)->Unit(benchmark::kMillisecond);

}  // namespace
