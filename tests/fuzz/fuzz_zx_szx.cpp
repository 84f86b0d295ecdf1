// The ZX SZX reader over arbitrary bytes named as a .szx file.
#include "FuzzZxContainer.h"
#include "platforms/zx/CvOpenPlatformZXSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  return FuzzZxContainer<CvOpenPlatformZxSpectrumSnapshot::TCvZxSpectrumSZXEngine>(AData, ASize, "fuzz.szx");
}
