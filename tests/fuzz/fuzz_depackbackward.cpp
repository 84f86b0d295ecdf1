// The backward LZ format of arbitrary bytes, sized by the header.
#include "app/sources/CvDepack.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // The first four bytes are a big-endian unpacked size: bytes 00 01 00 00 give 65536.
  if (ASize < 4 || ASize > (1u << 20)) return 0;
  const uint32_t Unpacked =
      (uint32_t(AData[0]) << 24) | (uint32_t(AData[1]) << 16) | (uint32_t(AData[2]) << 8) | uint32_t(AData[3]);
  // Sizes above 4 MiB are skipped to keep runs quick.
  if (Unpacked > (1u << 22)) return 0;
  std::unique_ptr<uint8_t[]> Dest(new uint8_t[Unpacked + 1]);
  TCvBackwardBitReader Reader;
  // The packed data passed includes the four size bytes.
  DepackBackward(Reader, AData, int32_t(ASize), Dest.get(), int32_t(Unpacked));
  return 0;
}
