// The SR readers (Screens 5, 7 and 8) over arbitrary bytes named as a .sr5
// file: detection, and for the readers that take the file the run-coded
// stream's decoding into each screen's picture.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/msx/CvOpenPlatformMSXFiles.h"

using namespace CvOpenPlatformMSX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 16)) return 0;
  TCvMemoryLoadSource source("fuzz.sr5", AData, int32_t(ASize));
  auto list = source.MatchEngines({SourceEngineClass<TCvSR5Engine>("TCvSR5Engine"),
                                   SourceEngineClass<TCvSR7Engine>("TCvSR7Engine"),
                                   SourceEngineClass<TCvSR8Engine>("TCvSR8Engine")});
  FuzzLoadEngines(*list);
  return 0;
}
