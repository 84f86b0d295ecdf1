// Detect, Create and Load of every registered Amiga reader (IFF forms and
// AMOS banks) over arbitrary bytes. An input that starts like an IFF or
// AMOS file ("F" or "A") is a file as it stands, so the reader fixtures of
// tests/data/amiga serve as seeds:
//   scripts/fuzz fuzz_amiga_iff <new corpus folder> tests/data/amiga
// Otherwise the first byte picks the file name's extension (which also
// selects evidence and naming) and the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzReaders.h"
#include "platforms/amiga-atari/CvOpenPlatformAmiga.h"

namespace {

const char* const Extensions[] = {".iff", ".ilbm", ".lbm", ".bl1", ".bl2", ".bl3", ".acbm", ".dat", ".abk", ".anim"};

const TCvSourceEngineClassList& Classes() {
  static const TCvSourceEngineClassList classes = [] {
    CvOpenPlatformAmiga::RegisterAmigaSourceEngines();
    return SourceEngineRegistry();
  }();
  return classes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1 || ASize > 200000) return 0;
  const bool whole = AData[0] == 'F' || AData[0] == 'A';
  const std::string name = whole ? std::string(AData[0] == 'F' ? "fuzz.iff" : "fuzz.abk")
                                 : FuzzFileName(AData[0], Extensions);
  const size_t skip = whole ? 0 : 1;
  TCvMemoryLoadSource source(name, AData + skip, int32_t(ASize - skip));
  FuzzReaders(source, Classes());
  return 0;
}
