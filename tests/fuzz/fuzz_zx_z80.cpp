// The ZX Z80 reader over arbitrary bytes named as a .z80 file.
#include "FuzzZxContainer.h"
#include "platforms/zx/CvOpenPlatformZXSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  return FuzzZxContainer<CvOpenPlatformZxSpectrumSnapshot::TCvZxSpectrumZ80Engine>(AData, ASize, "fuzz.z80");
}
