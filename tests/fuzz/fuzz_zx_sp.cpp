// The ZX SP reader over arbitrary bytes named as a .sp file.
#include "FuzzZxContainer.h"
#include "platforms/zx/CvOpenPlatformZXSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  return FuzzZxContainer<CvOpenPlatformZxSpectrumSnapshot::TCvZxSpectrumSPEngine>(AData, ASize, "fuzz.sp");
}
