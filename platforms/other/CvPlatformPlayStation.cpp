/*
 * Walks a TIM header: an ID word of 16, a flags word whose low four bits give the kind, then a
 * lookup-table block for the 4- and 8-bit kinds, then the image block. Each block starts with a
 * little-endian length that must equal its declared contents plus 12, and each block must fit in
 * the bytes that remain.
 */
#include "platforms/other/CvPlatformPlayStation.h"

namespace CvPlatformPlayStation {

namespace {

// Little-endian reads; every caller checks first that the bytes exist.
uint32_t Long(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }
uint32_t Word(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8; }

}  // namespace

int64_t CheckTimHeader(const uint8_t* AData, int64_t ASize) {
  if (!AData || ASize < 8 || Long(AData) != 16) return -1;
  const uint32_t kind = Long(AData + 4) & 15;
  int64_t rest = ASize - 8;
  const uint8_t* block = AData + 8;
  if (kind == TimKind4 || kind == TimKind8) {
    if (rest <= 12) return -1;
    const uint32_t entries = kind == TimKind4 ? 16 : 256;
    const int64_t rows = Word(block + 10);
    if (Word(block + 8) != entries || rows == 0) return -1;
    const int64_t length = Long(block);
    // Example: kind 8 with one row of 16 entries needs a length of 1 x 16 x 2 + 12 = 44. The
    // length must be less than what remains, so that an image block can follow.
    if (length != rows * entries * 2 + 12 || length >= rest) return -1;
    block += length;
    rest -= length;
  } else if (kind != TimKind15 && kind != TimKind24) {
    return -1;
  }
  if (rest <= 12) return -1;
  const int64_t width = Word(block + 8), height = Word(block + 10);
  if (width == 0 || height == 0) return -1;
  const int64_t length = Long(block);
  // Each width unit takes 2 bytes. The image may end exactly at the end of the file, and the count
  // of bytes after it is returned.
  if (length != width * height * 2 + 12 || rest < length) return -1;
  return rest - length;
}

}  // namespace CvPlatformPlayStation
