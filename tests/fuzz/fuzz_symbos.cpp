// The SymbOS reader over arbitrary bytes named as a ".sgx" file: the tile
// parser, and for 16-colour tiles the depacker of compressed rows.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/other/CvOpenPlatformSymbOS.h"

using namespace CvOpenPlatformSymbOS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 16)) return 0;
  TCvMemoryLoadSource source("fuzz.sgx", AData, int32_t(ASize));
  const TCvSourceEngineClassList classes{SourceEngineClass<TCvSymbOS4Engine>("TCvSymbOS4Engine")};
  FuzzReaders(source, classes);
  return 0;
}
