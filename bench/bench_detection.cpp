// Detection over the whole reader registry, as opening or dropping a file
// runs it, for small hostile files of every family: headers that declare
// the largest pictures from a few bytes, run codes that stand for millions
// of pixels, a Pack-Ice file that unpacks to megabytes, and every extension
// of the test fixtures on 4 KiB of 0xFF bytes and of random bytes. Each
// should stay well under 50 ms in a release build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/sources/CvSourceEngines.h"
#include "platforms/CvPlatforms.h"

namespace {

using TBytes = std::vector<uint8_t>;

struct THostileFile {
  std::string Name;
  TBytes Bytes;
};

void PutWordBE(TBytes& AFile, size_t AOffset, uint32_t AValue) {
  AFile[AOffset] = uint8_t(AValue >> 8);
  AFile[AOffset + 1] = uint8_t(AValue);
}

void PutLongBE(TBytes& AFile, size_t AOffset, uint32_t AValue) {
  PutWordBE(AFile, AOffset, AValue >> 16);
  PutWordBE(AFile, AOffset + 2, AValue & 0xFFFF);
}

void PutWordLE(TBytes& AFile, size_t AOffset, uint32_t AValue) {
  AFile[AOffset] = uint8_t(AValue);
  AFile[AOffset + 1] = uint8_t(AValue >> 8);
}

TBytes Text(const std::string& AText) { return TBytes(AText.begin(), AText.end()); }

// Spooky Sprites: 8000 x 8000 words in pairs of an empty literal and the longest repeat.
TBytes SpookyRuns() {
  TBytes file = Text("tre1");
  file.resize(12);
  PutWordBE(file, 4, 8000);
  PutWordBE(file, 6, 8000);
  PutLongBE(file, 8, 2042);
  for (int32_t i = 0; i < 1021; ++i) file.insert(file.end(), {0, 255, 0xFF, 0xFF});
  return file;
}

// G9B: 8000 x 8000 of 16 bits, compressed, 255 blocks promised.
TBytes G9BHuge() {
  TBytes file = {'G', '9', 'B', 11, 0, 16, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 255, 0, 0, 0};
  PutWordLE(file, 8, 8000);
  PutWordLE(file, 10, 8000);
  return file;
}

TBytes Fixture(const std::string& AName) {
  std::ifstream in(std::filesystem::path(CV_TEST_DATA_DIR) / AName, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Find(const TBytes& AFile, const std::string& ATag) {
  return size_t(std::search(AFile.begin(), AFile.end(), ATag.begin(), ATag.end()) - AFile.begin());
}

// A MAG picture whose header grows to 8000 x 8000.
TBytes MAGHuge() {
  TBytes file = Fixture("msx/screen5.mag");
  const size_t header = Find(file, std::string(1, '\x1A')) + 1;
  PutWordLE(file, header + 4, 0);
  PutWordLE(file, header + 6, 0);
  PutWordLE(file, header + 8, 7999);
  PutWordLE(file, header + 10, 7999);
  return file;
}

// An AMOS picture bank of 1000 bytes a row and 1000 lumps of 8 lines.
TBytes AMOSHuge() {
  TBytes file = Fixture("amiga/hand_amos_4planes.abk");
  PutWordBE(file, 110 + 8, 1000);
  PutWordBE(file, 110 + 10, 1000);
  PutWordBE(file, 110 + 12, 8);
  return file;
}

// An ILBM picture whose BMHD grows to 8000 x 8000.
TBytes ILBMHuge() {
  TBytes file = Fixture("amiga/netpbm_8.iff");
  const size_t bmhd = Find(file, "BMHD") + 8;
  PutWordBE(file, bmhd, 8000);
  PutWordBE(file, bmhd + 2, 8000);
  return file;
}

// GEM bit image: one plane of the largest page, each line repeated 255 times
// and made of solid runs.
TBytes GemHuge() {
  TBytes file(16, 0);
  PutWordBE(file, 0, 1);
  PutWordBE(file, 2, 8);
  PutWordBE(file, 4, 1);
  PutWordBE(file, 6, 2);
  PutWordBE(file, 8, 85);
  PutWordBE(file, 10, 85);
  PutWordBE(file, 12, 8192);
  PutWordBE(file, 14, 8192);
  while (file.size() < 4096) {
    file.insert(file.end(), {0x00, 0x00, 0xFF, 0xFF});
    for (int32_t i = 0; i < 8; ++i) file.push_back(0xFF);
  }
  return file;
}

// Pack-Ice whose header promises far more than a native file can be.
TBytes IceHuge() {
  TBytes file(65536, 0xA5);
  const TBytes id = Text("Ice!");
  std::copy(id.begin(), id.end(), file.begin());
  PutLongBE(file, 4, uint32_t(file.size()));
  PutLongBE(file, 8, 22u * 1024u * 1024u);
  return file;
}

std::vector<THostileFile> HostileFiles() {
  std::vector<THostileFile> files = {
      {"spooky.tre", SpookyRuns()}, {"spooky.dat", SpookyRuns()}, {"huge.g9b", G9BHuge()},
      {"huge.mag", MAGHuge()},      {"huge.abk", AMOSHuge()},     {"huge.iff", ILBMHuge()},
      {"huge.img", GemHuge()},      {"packed.ice", IceHuge()},
  };
  // Every extension of the fixtures on bytes that make header fields as
  // large as they go, and on noise.
  std::set<std::string> extensions = {".dat", ".scr", ".tap", ".tzx", ".z80", ".sna", ".szx", ".rzx"};
  const std::filesystem::path data = CV_TEST_DATA_DIR;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
    if (entry.is_regular_file() && entry.path().extension() != ".png" && entry.path().extension() != ".py" &&
        entry.path().extension() != ".md")
      extensions.insert(LowerExtension(entry.path().filename().string()));
  std::mt19937 random(81);
  for (const std::string& extension : extensions) {
    files.push_back({"ff" + extension, TBytes(4098, 0xFF)});
    TBytes noise(4098);
    for (uint8_t& b : noise) b = uint8_t(random());
    files.push_back({"noise" + extension, noise});
  }
  return files;
}

void RegisterReaders() {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
}

void BM_Detect(benchmark::State& AState, const THostileFile& AFile) {
  RegisterReaders();
  for (auto _ : AState) {
    TCvMemoryLoadSource source(AFile.Name, AFile.Bytes.data(), int32_t(AFile.Bytes.size()));
    std::unique_ptr<TCvSourceEngineList> engines = source.FindEngines();
    benchmark::DoNotOptimize(engines->GetCount());
  }
}

const bool Registered = [] {
  static const std::vector<THostileFile> files = HostileFiles();
  for (const THostileFile& file : files)
    benchmark::RegisterBenchmark(("BM_Detect/" + file.Name).c_str(), BM_Detect, file)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
