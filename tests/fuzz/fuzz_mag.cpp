// The MAG reader over arbitrary bytes named as a .mag file: its detection,
// and when it takes the file, the reader and the load of the picture.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/msx/CvOpenPlatformMAG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 16)) return 0;
  TCvMemoryLoadSource source("fuzz.mag", AData, int32_t(ASize));
  auto list = source.MatchEngines({SourceEngineClass<CvOpenPlatformMAG::TCvMAGv2Engine>("TCvMAGv2Engine")});
  FuzzLoadEngines(*list);
  return 0;
}
