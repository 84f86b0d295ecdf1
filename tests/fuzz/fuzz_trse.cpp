// Detect, Create and Load of the TRSE image reader over arbitrary bytes,
// every input a file named ".flf". Inputs that do not begin with "FLUFF64"
// get it put in front, so the fuzzer spends its time past the signature:
//   scripts/fuzz fuzz_trse <new corpus folder> tests/data/trse
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzReaders.h"
#include "platforms/other/CvOpenPlatformTRSE.h"

namespace {

const TCvSourceEngineClassList& Classes() {
  static const TCvSourceEngineClassList classes = [] {
    RegisterTRSESourceEngines();
    return SourceEngineRegistry();
  }();
  return classes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > 200000) return 0;
  const size_t prefix = ASize < 7 || std::memcmp(AData, "FLUFF64", 7) != 0 ? 7 : 0;
  // A block of exactly the file's size, so a read past its end is caught.
  const size_t size = prefix + ASize;
  std::unique_ptr<uint8_t[]> file(new uint8_t[size]);
  std::memcpy(file.get(), "FLUFF64", prefix);
  if (ASize) std::memcpy(file.get() + prefix, AData, ASize);
  TCvMemoryLoadSource source("fuzz.flf", file.get(), int32_t(size));
  FuzzReaders(source, Classes());
  return 0;
}
