#pragma once
// ZX Evolution SXG pictures: a 16-byte header, a palette of 15-bit level
// words and rows of packed 4-bit or 8-bit palette indexes.
//
// Header (words little-endian): 0x7F "SXG", version, background index,
// packing, pixel format (1 = 4 bits, 2 = 8 bits), width, height, the palette
// offset counted from byte 14 and the pixel offset counted from byte 16. A
// palette word holds red in bits 10-14, green in bits 5-9 and blue in bits
// 0-4, each a step of the type's output scale. Rows of version 3 files are
// padded to an even byte count, rows of older versions are not.
#include <array>
#include <cstdint>
#include <span>

#include "core/CvPaletteRGB.h"

namespace CvPlatformZxEvolution {

constexpr int32_t SxgHeaderSize = 16;
constexpr int32_t SxgWriterVersion = 3;
constexpr uint8_t SxgFormat4 = 1;
constexpr uint8_t SxgFormat8 = 2;

struct TCvSxgHeader {
  uint8_t Version = 0;
  uint8_t Background = 0;
  uint8_t Packing = 0;
  uint8_t Format = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint16_t PaletteOffset = 0;
  uint16_t PixelOffset = 0;

  int32_t Bits() const { return Format == SxgFormat4 ? 4 : 8; }
  // The palette entries: (pixel offset - palette offset + 2) div 2 in
  // unsigned 32-bit arithmetic, at most 16 (format 1) or 256 entries.
  uint32_t PaletteCount() const;
  int64_t PaletteStart() const { return 14 + int64_t(PaletteOffset); }
  int64_t PixelStart() const { return 16 + int64_t(PixelOffset); }
  int64_t RowBytes() const;
};

// Zeroes the 16 bytes and stores the signature, AVersion, the format of
// ABits (1 for 4, 2 for 8, else 0), AWidth and AHeight.
void InitSxgHeader(std::span<uint8_t, SxgHeaderSize> AHeader, int32_t AVersion, int32_t AWidth, int32_t AHeight,
                   int32_t ABits);
TCvSxgHeader ReadSxgHeader(std::span<const uint8_t, SxgHeaderSize> AHeader);

// Bytes of one pixel row: ceil(width * bits / 8) below version 3, rounded up
// to an even count from version 3 on.
int64_t SxgRowBytes(int32_t AVersion, int32_t AWidth, int32_t ABits);

// A header this program reads: the signature, version 2 or 3, no packing,
// format 1 or 2, a picture of at least one pixel, both offsets at least 2,
// a palette of at least one entry that lies within ASize bytes, and the
// pixel rows within ASize. Sizes are reckoned in 64 bits: the header's
// fields reach 65535.
bool IsSxgHeader(std::span<const uint8_t> AData, int64_t ASize);

// The 25 bytes of the EGA and Pentevo output scales (steps 0..24, the type
// 80 and type 84 level sets) as a file's palette words are shown.
extern const std::array<uint8_t, 25> SxgEgaLevels;
extern const std::array<uint8_t, 25> SxgPentevoLevels;

// The byte of level ALevel (0..31) of a palette word under AType: the EGA
// and Pentevo tables show levels above 24 at 255; "Video DAC" (and any
// other type) scales 0..31 to 0..255.
uint8_t SxgLevelByte(TCvPaletteType AType, int32_t ALevel);
TCvStdRGBColor SxgWordToStdRGB(TCvPaletteType AType, uint16_t AWord);

}  // namespace CvPlatformZxEvolution
