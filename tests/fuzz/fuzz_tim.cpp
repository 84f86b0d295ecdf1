// The TIM reader over arbitrary bytes named as a .tim file: the header
// check, and for files it takes the table rows and pixels of every kind.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/other/CvOpenPlatformPlayStation.h"

using namespace CvOpenPlatformPlayStation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 16)) return 0;
  TCvMemoryLoadSource source("fuzz.tim", AData, int32_t(ASize));
  const TCvSourceEngineClassList classes{SourceEngineClass<TCvPlayStationSourceEngine>("TCvPlayStationSourceEngine")};
  FuzzReaders(source, classes);
  return 0;
}
