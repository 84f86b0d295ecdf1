// The Dynamic Publisher reader over arbitrary bytes named as a .pct file:
// detection, and when it takes the file the run-coded page's decoding.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/msx/CvOpenPlatformMSXFiles.h"

using namespace CvOpenPlatformMSX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 16)) return 0;
  TCvMemoryLoadSource source("fuzz.pct", AData, int32_t(ASize));
  auto list = source.MatchEngines({SourceEngineClass<TCvPCTEngine>("TCvPCTEngine")});
  FuzzLoadEngines(*list);
  return 0;
}
