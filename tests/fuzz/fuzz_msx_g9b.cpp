// The G9B reader over arbitrary bytes named as a .g9b file: its detection,
// and when it takes the file, the reader and the load of the picture (with
// the block decoder for compressed data).
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/msx/CvOpenPlatformG9B.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 16)) return 0;
  TCvMemoryLoadSource source("fuzz.g9b", AData, int32_t(ASize));
  auto list = source.MatchEngines({SourceEngineClass<CvOpenPlatformG9B::TCvG9BEngine>("TCvG9BEngine")});
  FuzzLoadEngines(*list);
  return 0;
}
