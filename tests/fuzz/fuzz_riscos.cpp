// The RISC OS sprite reader over arbitrary bytes named as an ".acorn" file:
// the file and header checks, and for files it takes every pixel format,
// the palettes and the mask.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/other/CvOpenPlatformRiscOS.h"

using namespace CvOpenPlatformRiscOS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 16)) return 0;
  TCvMemoryLoadSource source("fuzz.acorn", AData, int32_t(ASize));
  const TCvSourceEngineClassList classes{SourceEngineClass<TCvAcornSpriteEngine>("TCvAcornSpriteEngine")};
  FuzzReaders(source, classes);
  return 0;
}
