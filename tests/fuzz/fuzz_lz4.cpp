// LZ4 frame decoding of arbitrary bytes into a bounded output.
#include "app/sources/CvDepack.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 20)) return 0;
  // The 256 KiB buffer is static and reused on every run; only its first Filled bytes are written
  // in a run.
  static uint8_t Out[1u << 18];
  size_t Filled = 0;
  TCvLz4History State;
  DecodeLz4Frame(State, AData, int32_t(ASize), [&](const uint8_t* P, int32_t N) {
    // A chunk that would run past Out is refused: with Filled at 262000 and N at 200, 262200
    // exceeds 262144, so false is returned.
    if (Filled + size_t(N) > sizeof(Out)) return false;
    std::memcpy(Out + Filled, P, size_t(N));
    Filled += size_t(N);
    return true;
  });
  return 0;
}
