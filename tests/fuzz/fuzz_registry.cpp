// Detect, Create and Load of every reader in the registry, of every family,
// over arbitrary bytes: a reader registered later is fuzzed here with no
// list to keep. The first bytes name the file. A first byte below C0 hex and
// the byte after it pick one of the extensions of the fixtures under
// tests/data (the readers with a fixture; the folder is read once at start);
// from C0 hex on, its low three bits give the length of an extension spelt
// by the bytes after it, which the fuzzer's comparison tracing fills in for
// readers without a fixture.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzReaders.h"
#include "platforms/CvPlatforms.h"

namespace {

// ".scr", and ".flash.scr" for "pic.flash.scr": the last extension and the
// last two, lower-case. The expected pictures (".png"), scripts and notes
// are no native files.
void AddExtensions(const std::string& AFileName, std::vector<std::string>& AExtensions) {
  std::string name = AFileName;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const size_t last = name.rfind('.');
  if (last == std::string::npos || last == 0) return;
  const std::string extension = name.substr(last);
  if (extension == ".png" || extension == ".py" || extension == ".md") return;
  AExtensions.push_back(extension);
  const size_t before = name.rfind('.', last - 1);
  if (before != std::string::npos && before > 0) AExtensions.push_back(name.substr(before));
}

const std::vector<std::string>& FixtureExtensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> found = {".bin"};
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(CV_TEST_DATA_DIR, error), end; !error && it != end;
         it.increment(error))
      if (it->is_regular_file(error)) AddExtensions(it->path().filename().string(), found);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }();
  return extensions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static const bool registered = [] {
    RegisterPlatformSourceEngines();
    return true;
  }();
  (void)registered;
  if (ASize < 2 || ASize > 70000) return 0;
  std::string name = "fuzz";
  size_t skip = 1;
  if (AData[0] < 0xC0) {
    const std::vector<std::string>& extensions = FixtureExtensions();
    name += extensions[(size_t(AData[0]) << 8 | AData[1]) % extensions.size()];
    skip = 2;
  } else {
    const size_t length = std::min<size_t>(AData[0] & 7, ASize - 1);
    name += '.';
    name.append(reinterpret_cast<const char*>(AData + 1), length);
    skip += length;
  }
  TCvMemoryLoadSource source(name, AData + skip, int32_t(ASize - skip));
  FuzzReaders(source, SourceEngineRegistry());
  return 0;
}
