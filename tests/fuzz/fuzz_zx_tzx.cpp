// The ZX TZX reader over arbitrary bytes named as a .tzx file.
#include "FuzzZxContainer.h"
#include "platforms/zx/CvOpenPlatformZXSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  return FuzzZxContainer<CvOpenPlatformZxSpectrumSnapshot::TCvZxSpectrumTZXEngine>(AData, ASize, "fuzz.tzx");
}
