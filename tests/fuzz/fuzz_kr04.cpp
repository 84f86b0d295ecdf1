// The Elektronika KR-04 reader over arbitrary bytes named as a .krs file:
// the header and size check, and for files it takes the palette and pixels
// of every variant (1 or 2 bits, one or two frames).
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/eastern/CvOpenPlatformElektronikaKR04.h"

using namespace CvOpenPlatformElektronikaKR04;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 16)) return 0;
  TCvMemoryLoadSource source("fuzz.krs", AData, int32_t(ASize));
  const TCvSourceEngineClassList classes{SourceEngineClass<TCvKR04Engine>("TCvKR04Engine")};
  FuzzReaders(source, classes);
  return 0;
}
