// The Okean-240 readers over arbitrary bytes named as an .oks file: the
// size and palette-byte checks, and for files they take the column layout
// of every variant.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/eastern/CvOpenPlatformOkean240.h"

using namespace CvOpenPlatformOkean240;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 16)) return 0;
  TCvMemoryLoadSource source("fuzz.oks", AData, int32_t(ASize));
  const TCvSourceEngineClassList classes{
      SourceEngineClass<TCvOkean240Engine>("TCvOkean240Engine"),
      SourceEngineClass<TCvOkean240ExEngine>("TCvOkean240ExEngine"),
      SourceEngineClass<TCvOkean240BWEngine>("TCvOkean240BWEngine"),
      SourceEngineClass<TCvOkean240BWExEngine>("TCvOkean240BWExEngine"),
  };
  FuzzReaders(source, classes);
  return 0;
}
