/*
 * Builds and inspects the 16-byte G9B header. InitG9BHeader fills a header from a mode and a size,
 * the getters read offsets and the data size back from it, and IsG9BImage checks a file's bytes
 * before they are read. PaletteEntries is the one table of valid modes, consulted by the writer's
 * size routines and by the check; MaxPaletteEntries bounds the stored palette count separately.
 * All sizes derive from G9BRowBytes, whose rows round up to a whole byte.
 */
#include "platforms/msx/CvPlatformG9B.h"

#include <algorithm>

#include "core/CvExceptions.h"

namespace CvPlatformG9B {

namespace {

// The header size field counts the header bytes after itself: 16 minus the 3-byte magic and the
// 2-byte field gives 11.
constexpr int32_t FieldsAfterSize = 11;

// The palette entries of a mode; -1 when the format has no such mode.
int32_t PaletteEntries(int32_t ABits, int32_t AColorType) {
  // Only colour type 0 is valid at 2, 4 and 16 bits; 8 bits also takes the three direct-colour
  // types, which have no palette (0 entries).
  switch (ABits) {
    case 2: return AColorType == 0 ? 4 : -1;
    case 4: return AColorType == 0 ? 16 : -1;
    case 8:
      if (AColorType == G9BColorPalette) return 64;
      return AColorType == G9BColorBD8 || AColorType == G9BColorYJK || AColorType == G9BColorYUV ? 0 : -1;
    case 16: return AColorType == 0 ? 0 : -1;
    default: return -1;
  }
}

// The largest palette the check lets pass for a pixel depth.
int32_t MaxPaletteEntries(int32_t ABits) {
  // Unlike PaletteEntries this ignores the colour type, so an 8-bit direct-colour file may still
  // declare up to 64 entries and pass the check.
  switch (ABits) {
    case 2: return 4;
    case 4: return 16;
    case 8: return 64;
    default: return 0;
  }
}

int32_t Word(const TCvG9BHeader& AHeader, size_t AOffset) { return AHeader[AOffset] | (AHeader[AOffset + 1] << 8); }

}  // namespace

// Rows round up: a width of 5 needs (5+3)/4 = 2 bytes at 2 bits and 3 bytes at 4 bits; any other
// depth gives 0.
int32_t G9BRowBytes(int32_t ABits, int32_t AWidth) {
  switch (ABits) {
    case 2: return (AWidth + 3) / 4;
    case 4: return (AWidth + 1) / 2;
    case 8: return AWidth;
    case 16: return AWidth * 2;
    default: return 0;
  }
}

int64_t G9BRawDataSize(int32_t ABits, int32_t AWidth, int32_t AHeight) {
  return int64_t(G9BRowBytes(ABits, AWidth)) * AHeight;
}

// Example: 4 bits, colour type 0, 256 x 212 gives 16 + 48 + 128 * 212 = 27200 bytes.
int64_t G9BRawFileSize(int32_t ABits, int32_t AColorType, int32_t AWidth, int32_t AHeight) {
  const int32_t entries = PaletteEntries(ABits, AColorType);
  if (entries < 0) return 0;
  return G9BHeaderSize + 3 * entries + G9BRawDataSize(ABits, AWidth, AHeight);
}

int32_t InitG9BHeader(TCvG9BHeader& AHeader, int32_t ABits, int32_t AColorType, int32_t AWidth, int32_t AHeight) {
  AHeader.fill(0);
  const int32_t entries = PaletteEntries(ABits, AColorType);
  // The 16-bit header fields cap width and height at 65535; the width checks below keep every row
  // free of a partial byte.
  if (entries < 0 || AWidth < 1 || AHeight < 1 || AWidth > 0xFFFF || AHeight > 0xFFFF) RaiseInternalError();
  if ((ABits == 2 && AWidth % 4 != 0) || (ABits == 4 && AWidth % 2 != 0)) RaiseInternalError();
  AHeader[0] = 'G';
  AHeader[1] = '9';
  AHeader[2] = 'B';
  // Byte 4, the high byte of this word, and byte 12, the compression byte, stay 0 from the fill,
  // so the header says raw.
  AHeader[3] = FieldsAfterSize;
  AHeader[5] = uint8_t(ABits);
  AHeader[6] = uint8_t(AColorType);
  AHeader[7] = uint8_t(entries);
  AHeader[8] = uint8_t(AWidth);
  AHeader[9] = uint8_t(AWidth >> 8);
  AHeader[10] = uint8_t(AHeight);
  AHeader[11] = uint8_t(AHeight >> 8);
  // A raw size above 24 bits raises in SetG9BDataSize: 4096 x 4096 at 8 bits is 16,777,216 bytes,
  // one too many.
  const int64_t size = G9BRawDataSize(ABits, AWidth, AHeight);
  SetG9BDataSize(AHeader, size);
  return int32_t(size);
}

int32_t GetG9BHeaderSize(const TCvG9BHeader& AHeader) { return Word(AHeader, 3); }

int32_t GetG9BPaletteOffset(const TCvG9BHeader& AHeader) { return GetG9BHeaderSize(AHeader) + 5; }

// Each palette entry takes 3 bytes; with header size 11 and 16 entries the pixel data starts at 16
// + 48 = 64.
int32_t GetG9BDataOffset(const TCvG9BHeader& AHeader) { return GetG9BHeaderSize(AHeader) + 3 * AHeader[7] + 5; }

int32_t GetG9BDataSize(const TCvG9BHeader& AHeader) {
  return AHeader[13] | (AHeader[14] << 8) | (AHeader[15] << 16);
}

void SetG9BDataSize(TCvG9BHeader& AHeader, int64_t ASize) {
  if (ASize < 0 || ASize > 0xFFFFFF) RaiseInternalError();
  AHeader[13] = uint8_t(ASize);
  AHeader[14] = uint8_t(ASize >> 8);
  AHeader[15] = uint8_t(ASize >> 16);
}

bool IsG9BImage(const TCvByteView& AData) {
  // All 16 bytes must exist before any fixed field is read.
  if (!AData.Matches(0, "G9B", 3) || !AData.Has(0, G9BHeaderSize)) return false;
  const int64_t headerSize = AData.Word(3);
  if (headerSize < FieldsAfterSize || headerSize + 5 > AData.Size()) return false;
  const int32_t width = AData.Word(8), height = AData.Word(10);
  if (width < 1 || width > G9BMaxDimension || height < 1 || height > G9BMaxDimension) return false;
  const int32_t bits = AData.Byte(5), colorType = AData.Byte(6), entries = AData.Byte(7);
  if (PaletteEntries(bits, colorType) < 0 || entries > MaxPaletteEntries(bits)) return false;
  const int64_t paletteOffset = headerSize + 5;
  const int64_t dataOffset = paletteOffset + 3 * int64_t(entries);
  // At least one data byte must follow the palette, so a file of header and palette alone is
  // rejected.
  if (dataOffset >= AData.Size()) return false;
  for (int64_t i = 0; i < 3 * int64_t(entries); ++i)
    if (AData.Byte(paletteOffset + i) > 31) return false;
  return true;
}

}  // namespace CvPlatformG9B
