// The Profi ".grf" reader over arbitrary bytes: its detection and, when it
// takes the file, the load of the picture. It is made over a file it
// declined too: that may raise, but must never read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzReaders.h"
#include "platforms/zx/CvOpenPlatformProfi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 20)) return 0;
  TCvMemoryLoadSource source("fuzz.grf", AData, int32_t(ASize));
  const TCvSourceEngineClass& engineClass = CvOpenPlatformProfi::ProfiEngineClasses().front();
  const bool taken = !engineClass.Detect(source).Empty();
  try {
    std::unique_ptr<TCvSourceEngine> engine = engineClass.Create(source);
    if (FuzzLoads(*engine)) engine->Load();
  } catch (const Exception&) {
    if (taken) std::abort();
  }
  return 0;
}
