/*
 * Reads, writes and checks SXG headers, works out row sizes and turns palette words into sRGB
 * colours. IsSxgHeader parses with ReadSxgHeader, then tests the palette and pixel areas against
 * the file size through the header's PaletteCount, PaletteStart, PixelStart and RowBytes.
 * SxgWordToStdRGB passes each 5-bit field through SxgLevelByte.
 */
#include "platforms/zx/CvPlatformZXEvolution.h"

#include <algorithm>

#include "core/CvRound.h"

namespace CvPlatformZxEvolution {

namespace {

constexpr uint8_t kSignature[4] = {0x7F, 'S', 'X', 'G'};

// Little-endian word; the fixed extent of 16 keeps offsets 8..15 in range.
uint16_t Word(std::span<const uint8_t, SxgHeaderSize> AHeader, size_t AOffset) {
  return uint16_t(AHeader[AOffset] | (AHeader[AOffset + 1] << 8));
}

void PutWord(std::span<uint8_t, SxgHeaderSize> AHeader, size_t AOffset, int32_t AValue) {
  AHeader[AOffset] = uint8_t(AValue & 0xFF);
  AHeader[AOffset + 1] = uint8_t((AValue >> 8) & 0xFF);
}

}  // namespace

const std::array<uint8_t, 25> SxgEgaLevels = {0,   28,  42,  52,  60,  67,  74,  80,  85,  101, 114, 126, 136,
                                              146, 154, 162, 170, 184, 196, 207, 218, 228, 237, 246, 255};
const std::array<uint8_t, 25> SxgPentevoLevels = {0,   31,  46,  57,  66,  74,  81,  87,  93,  105, 115, 125, 133,
                                                  141, 149, 155, 162, 177, 191, 204, 215, 226, 236, 246, 255};

uint32_t TCvSxgHeader::PaletteCount() const {
  // The palette runs from byte 14 + P to byte 16 + X, which is X - P + 2 bytes; P = 2, X = 32
  // gives 16 entries. When P exceeds X + 2 the unsigned difference wraps, and std::min cuts it
  // back to the format's maximum.
  const uint32_t count = (uint32_t(PixelOffset) - uint32_t(PaletteOffset) + 2u) / 2u;
  return std::min<uint32_t>(count, Format == SxgFormat4 ? 16u : 256u);
}

int64_t TCvSxgHeader::RowBytes() const { return SxgRowBytes(Version, Width, Bits()); }

void InitSxgHeader(std::span<uint8_t, SxgHeaderSize> AHeader, int32_t AVersion, int32_t AWidth, int32_t AHeight,
                   int32_t ABits) {
  std::fill(AHeader.begin(), AHeader.end(), uint8_t(0));
  std::copy(std::begin(kSignature), std::end(kSignature), AHeader.begin());
  AHeader[4] = uint8_t(AVersion);
  // Any other bit count leaves format 0, which IsSxgHeader rejects.
  AHeader[7] = ABits == 4 ? SxgFormat4 : ABits == 8 ? SxgFormat8 : 0;
  PutWord(AHeader, 8, AWidth);
  PutWord(AHeader, 10, AHeight);
}

TCvSxgHeader ReadSxgHeader(std::span<const uint8_t, SxgHeaderSize> AHeader) {
  TCvSxgHeader header;
  header.Version = AHeader[4];
  header.Background = AHeader[5];
  header.Packing = AHeader[6];
  header.Format = AHeader[7];
  header.Width = Word(AHeader, 8);
  header.Height = Word(AHeader, 10);
  header.PaletteOffset = Word(AHeader, 12);
  header.PixelOffset = Word(AHeader, 14);
  return header;
}

int64_t SxgRowBytes(int32_t AVersion, int32_t AWidth, int32_t ABits) {
  const int64_t bits = int64_t(AWidth) * ABits;
  // For example, width 5 at 4 bits is 20 bits: version 3 rows take 4 bytes, older rows 3.
  if (AVersion >= 3) return (bits + 15) / 16 * 2;
  return (bits + 7) / 8;
}

bool IsSxgHeader(std::span<const uint8_t> AData, int64_t ASize) {
  if (AData.size() < size_t(SxgHeaderSize) || ASize < SxgHeaderSize) return false;
  if (!std::equal(std::begin(kSignature), std::end(kSignature), AData.begin())) return false;
  const TCvSxgHeader h = ReadSxgHeader(AData.first<SxgHeaderSize>());
  if (h.Version != 2 && h.Version != 3) return false;
  if (h.Packing != 0) return false;
  if (h.Format != SxgFormat4 && h.Format != SxgFormat8) return false;
  if (h.Width == 0 || h.Height == 0) return false;
  // The counts are reckoned from bytes 14 and 16, so offsets below 2 would point back into the
  // header's own fields.
  if (h.PaletteOffset < 2 || h.PixelOffset < 2) return false;
  const uint32_t count = h.PaletteCount();
  if (count == 0) return false;
  // A palette offset above the pixel offset makes the count wrap to the
  // most a format holds; such a palette must still lie inside the file.
  if (h.PaletteStart() + 2 * int64_t(count) > ASize) return false;
  // The 64-bit product holds even 65535 rows of the widest row.
  return h.PixelStart() + h.RowBytes() * int64_t(h.Height) <= ASize;
}

uint8_t SxgLevelByte(TCvPaletteType AType, int32_t ALevel) {
  // Only the low 5 bits count, so ALevel is 0..31 from here on.
  ALevel &= 31;
  switch (AType) {
    // The tables hold 25 entries; levels 25..31 return 255 without indexing past the end.
    case TCvPaletteType::ptEvoEGA: return ALevel > 24 ? 255 : SxgEgaLevels[size_t(ALevel)];
    case TCvPaletteType::ptPentevo: return ALevel > 24 ? 255 : SxgPentevoLevels[size_t(ALevel)];
    // Linear scale: level 31 gives 255, and level 16 gives 131.6 before CvRound.
    default: return uint8_t(CvRound(ALevel * 255.0 / 31.0));
  }
}

TCvStdRGBColor SxgWordToStdRGB(TCvPaletteType AType, uint16_t AWord) {
  // Red comes from bits 10-14, green from 5-9 and blue from 0-4; bit 15 is ignored.
  return {SxgLevelByte(AType, (AWord >> 10) & 31), SxgLevelByte(AType, (AWord >> 5) & 31),
          SxgLevelByte(AType, AWord & 31)};
}

}  // namespace CvPlatformZxEvolution
