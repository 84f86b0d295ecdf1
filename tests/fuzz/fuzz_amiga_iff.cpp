// Detect, Create and Load of every registered Amiga reader (IFF forms and
// AMOS banks) over arbitrary bytes. An input that starts like an IFF or
// AMOS file ("F" or "A") is a file as it stands, so the reader fixtures of
// tests/data/amiga serve as seeds:
//   scripts/fuzz fuzz_amiga_iff <new corpus folder> tests/data/amiga
// Otherwise the first byte picks the file name's extension (which also
// selects evidence and naming) and the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "app/sources/CvSourceEngines.h"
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
                                 : std::string("fuzz") + Extensions[AData[0] % std::size(Extensions)];
  const size_t skip = whole ? 0 : 1;
  TCvMemoryLoadSource source(name, AData + skip, int32_t(ASize - skip));
  for (const TCvSourceEngineClass& engineClass : Classes()) {
    if (engineClass.Detect(source).Empty()) continue;
    try {
      std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(source);
      std::unique_ptr<TCvBitmap> bitmap = engine->Load();
      // A second Load reuses what the first unpacked.
      bitmap = engine->Load();
    } catch (const Exception& e) {
      // A clear error is an answer; an impossible state is a fault.
      if (e.Message() == "Internal error") std::abort();
    }
  }
  return 0;
}
