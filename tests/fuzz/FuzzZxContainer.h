#pragma once
// One ZX tape or snapshot reader over arbitrary bytes: its detection, and
// when it takes the file, the reader and the load of the screen it found.
#include <cstddef>
#include <cstdint>

#include "FuzzReaders.h"
#include "platforms/zx/CvOpenPlatformZX.h"

template <class T>
int FuzzZxContainer(const uint8_t* AData, size_t ASize, const char* AFileName) {
  // Room for the largest snapshot (147487 bytes) and a little more.
  if (ASize > (1u << 18)) return 0;
  static const bool registered = [] {
    CvOpenPlatformZX::RegisterZXSourceEngines();  // fills the screen readers the tape reader chooses from
    return true;
  }();
  (void)registered;
  TCvMemoryLoadSource source(AFileName, AData, int32_t(ASize));
  auto list = source.MatchEngines({SourceEngineClass<T>("reader")});
  FuzzLoadEngines(*list);
  return 0;
}
