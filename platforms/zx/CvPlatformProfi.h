#pragma once
// Profi picture files (".grf"): a 128-byte header with the picture size, the
// line layout and an optional 16-entry palette from the Profi's 256 colours,
// then the lines top to bottom. Monochrome lines hold one bit per pixel;
// colour lines hold a pixel byte and an attribute byte per 8-pixel column.
#include <cstdint>
#include <span>

#include "core/CvPalette.h"

namespace CvPlatformProfi {

constexpr int32_t ProfiGrfHeaderSize = 128;
// Palette flag: the 16 bytes at ProfiGrfPaletteOffset are the palette.
constexpr uint8_t ProfiGrfPaletteFlag = 0x13;
constexpr int32_t ProfiGrfPaletteOffset = 10;
constexpr int32_t ProfiGrfPaletteCount = 16;

// Header fields.
struct TCvProfiGrfHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t PixelsPerByte = 0;
  int32_t BytesPerLine = 0;
  int32_t HeaderSize = 0;  // in bytes
  uint8_t PaletteFlag = 0;
};
// Reads the fields of the first 128 bytes; shorter data is an internal error.
TCvProfiGrfHeader ReadProfiGrfHeader(std::span<const uint8_t> AHeader);

int32_t GetProfiGrfMonoSize(int32_t AWidth, int32_t AHeight);
int32_t GetProfiGrfColorSize(int32_t AWidth, int32_t AHeight);
int32_t GetProfiGrfPaletteSize(int32_t AWidth, int32_t AHeight);

// The header's 128 bytes := zeros, then the fields of a monochrome, colour or
// palette picture of AWidth x AHeight (1..65535 each). A buffer shorter than
// the header is an internal error.
void InitProfiGrfMonoHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight);
void InitProfiGrfColorHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight);
// The colour header with the palette flag and, for every colour of
// APalette, the palette byte of its entry in AProfiPalette (the 256-colour
// space, matched by exact sRGB). More than 16 colours raise EOSError 13 (invalid
// data); a colour outside AProfiPalette is an internal error.
void InitProfiGrfPaletteHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight,
                               const TCvPalette256& AProfiPalette, const TCvPalette256& APalette);

// True when the header describes a picture that AFileSize bytes hold: non-zero
// size, 8 (monochrome) or 4 (colour) pixels per byte, a stride no shorter
// than a line, palette flag 0 or 0x13. The size sum is worked out in 64 bits,
// so no field values can wrap it round. False for data shorter than 128 bytes.
bool IsProfiGrfHeader(std::span<const uint8_t> AHeader, int64_t AFileSize);
// The header length byte times 128; 0 counts as 1.
int32_t GetProfiGrfHeaderSize(std::span<const uint8_t> AHeader);

// The channel levels of the 256 colours.
extern const uint8_t ProfiLevels8[8];
extern const uint8_t ProfiLevels4[4];
// APalette := the 256 colours, index R * 32 + G * 4 + B.
void MakeProfiPalette(TCvPalette256& APalette);
// The header palette byte (G * 32 + R * 4 + B) of Profi colour AIndex, and back.
uint8_t ProfiIndexToPaletteByte(int32_t AIndex);
TCvStdRGBColor ProfiPaletteByteToStdRGB(uint8_t AByte);

}  // namespace CvPlatformProfi
