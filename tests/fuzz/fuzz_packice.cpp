// Pack-Ice unpacking of arbitrary bytes, sized by the header as the unwrapping does.
#include "app/sources/CvDepack.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize > (1u << 20)) return 0;
  const int32_t Size = int32_t(ASize);
  if (!IsIceHeader(AData, Size)) return 0;
  // The header allows up to 64 MiB; keep runs quick with a smaller output.
  const uint32_t Unpacked = GetIceUnpackedSize(AData);
  if (Unpacked > (1u << 22)) return 0;
  std::unique_ptr<uint8_t[]> Dest(new uint8_t[Unpacked]);
  TCvBackwardBitReader Reader;
  DepackIce(Reader, AData, Size, Dest.get(), int32_t(Unpacked));
  return 0;
}
