// Detection over the whole reader registry, as opening or dropping a file
// runs it, for a Koala Painter file and for 1 MiB of random bytes behind
// the headers of each packed Commodore 64 format, so that every trial
// unpacking runs to its limit. Each should stay well under 50 ms in a
// release build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/sources/CvSourceEngines.h"
#include "platforms/CvPlatforms.h"

namespace {

using TBytes = std::vector<uint8_t>;

struct TFile {
  std::string Name;
  TBytes Bytes;
};

TBytes Noise(const std::string& AHeader) {
  std::mt19937 random(7);
  TBytes bytes(1 << 20);
  for (uint8_t& b : bytes) b = uint8_t(random());
  std::copy(AHeader.begin(), AHeader.end(), bytes.begin());
  return bytes;
}

std::vector<TFile> Files() {
  std::ifstream in(std::filesystem::path(CV_TEST_DATA_DIR) / "c64/koala.koa", std::ios::binary);
  std::vector<TFile> files = {{"koala.koa", TBytes(std::istreambuf_iterator<char>(in), {})}};
  files.push_back({"noise.ami", Noise(std::string("\x00\x40", 2))});
  files.push_back({"noise.gg", Noise(std::string("\x00\x60", 2))});
  files.push_back({"noise.bdp", Noise(std::string("\x00\x50" "BDP 5.00", 10))});
  files.push_back({"noise.drp", Noise(std::string("\x00\x58" "DRAZPAINT 1.4", 15))});
  files.push_back({"noise.bs", Noise("B")});
  files.push_back({"noise.pg", Noise(std::string("P\x20\x20", 3))});
  return files;
}

void RegisterReaders() {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
}

void BM_DetectC64(benchmark::State& AState, const TFile& AFile) {
  RegisterReaders();
  for (auto _ : AState) {
    TCvMemoryLoadSource source(AFile.Name, AFile.Bytes.data(), int32_t(AFile.Bytes.size()));
    std::unique_ptr<TCvSourceEngineList> engines = source.FindEngines();
    benchmark::DoNotOptimize(engines->GetCount());
  }
}

const bool Registered = [] {
  static const std::vector<TFile> files = Files();
  for (const TFile& file : files)
    benchmark::RegisterBenchmark(("BM_DetectC64/" + file.Name).c_str(), BM_DetectC64, file)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
