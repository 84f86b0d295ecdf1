// The ZX TAP reader over arbitrary bytes named as a .tap file.
#include "FuzzZxContainer.h"
#include "platforms/zx/CvOpenPlatformZXSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  return FuzzZxContainer<CvOpenPlatformZxSpectrumSnapshot::TCvZxSpectrumTAPEngine>(AData, ASize, "fuzz.tap");
}
