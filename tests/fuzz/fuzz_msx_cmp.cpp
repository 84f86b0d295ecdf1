// The CMP reader over arbitrary bytes named as a .cmp file: detection (which
// decodes the whole stream) and the load of the picture it takes.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/msx/CvOpenPlatformMSXFiles.h"

using namespace CvOpenPlatformMSX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 16)) return 0;
  TCvMemoryLoadSource source("fuzz.cmp", AData, int32_t(ASize));
  auto list = source.MatchEngines({SourceEngineClass<TCvCMPEngine>("TCvCMPEngine")});
  FuzzLoadEngines(*list);
  return 0;
}
