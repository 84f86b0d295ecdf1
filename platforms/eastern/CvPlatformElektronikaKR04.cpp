/*
 * Writes and checks the ".krs" header and its size rule. InitKR04Header calls SetKR04HeaderMode
 * after it stores the flags byte, so the fill index is merged into AFlags rather than overwritten
 * by it.
 */
#include "platforms/eastern/CvPlatformElektronikaKR04.h"

#include <cstring>

#include "core/CvExceptions.h"

namespace CvPlatformElektronikaKR04 {

namespace {
constexpr uint8_t KR04Magic[4] = {'K', 'R', '0', '4'};
}  // namespace

void InitKR04Header(std::span<uint8_t> AHeader, uint8_t AFlags, int32_t AFillIndex, int32_t AWidth, int32_t AHeight) {
  if (AHeader.size() < size_t(KR04HeaderSize)) RaiseInternalError();
  // Zeroing first leaves the three palette level bytes at 0 until a caller writes them.
  std::memset(AHeader.data(), 0, size_t(KR04HeaderSize));
  std::memcpy(AHeader.data(), KR04Magic, 4);
  AHeader[KR04FlagsOffset] = AFlags;
  SetKR04HeaderMode(AHeader, AFillIndex);
  AHeader[KR04WidthOffset] = uint8_t(AWidth);
  AHeader[KR04WidthOffset + 1] = uint8_t(AWidth >> 8);
  AHeader[KR04HeightOffset] = uint8_t(AHeight);
  AHeader[KR04HeightOffset + 1] = uint8_t(AHeight >> 8);
}

void SetKR04HeaderMode(std::span<uint8_t> AHeader, int32_t AFillIndex) {
  if (AHeader.size() < size_t(KR04HeaderSize)) RaiseInternalError();
  // 0xE7 clears only bits 3 and 4: flags 0x1D with fill index 2 give 0x05 | 0x10 = 0x15.
  AHeader[KR04FlagsOffset] = uint8_t((AHeader[KR04FlagsOffset] & 0xE7) | ((AFillIndex & 3) << 3));
}

bool IsKR04File(const TCvByteView& AFile) {
  // Has guarantees the 12 header bytes before the flags and the two words are read.
  if (!AFile.Matches(0, KR04Magic, 4) || !AFile.Has(0, KR04HeaderSize)) return false;
  const uint8_t flags = AFile[KR04FlagsOffset];
  const int64_t width = AFile.Word(KR04WidthOffset), height = AFile.Word(KR04HeightOffset);
  if (width == 0 || height == 0) return false;
  // The size must match exactly: 10 x 2 pixels, one bit, one frame gives 12 + 2 x 2 = 16 bytes.
  return AFile.Size() ==
         KR04FileSize(width, height, (flags & KR04Flag2bpp) != 0, (flags & KR04FlagFrames) != 0);
}

}  // namespace CvPlatformElektronikaKR04
