// The Geneve 9640 readers over arbitrary bytes: the TIFILES header checks,
// the G6/G7 run classification, the joined "FRACTALS!" records and their
// run and literal codes, and for files they take every pixel.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/other/CvOpenPlatformTI99.h"

using namespace CvOpenPlatformTI99;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 17)) return 0;
  TCvMemoryLoadSource source("fuzz.yapp", AData, int32_t(ASize));
  const TCvSourceEngineClassList classes{SourceEngineClass<TCvTiG67Engine>("TCvTiG67Engine"),
                                         SourceEngineClass<TCvTiG6FractalEngine>("TCvTiG6FractalEngine")};
  FuzzReaders(source, classes);
  return 0;
}
