#pragma once
// ATM Turbo multicolour pictures (".grf"): a 132-byte header with a
// 16-entry palette of the machine's 64 colours written as ASCII digits, the
// picture size in cells across and lines, then one pixel byte per 8 x 1
// cell and the cells' attribute bytes packed as (count, value) runs. Pixel
// and attribute bytes run column by column: for each cell column, the bytes
// of lines 0 .. height - 1.
//
//   0    48  palette: 16 x three digits "0".."3", green, red, blue
//   48    3  "GRF"
//   51    2  border colour (palette entry), twice
//   53   77  0
//   130   1  cells across, 1..128
//   131   1  lines, 1..255
//   132      cells across x lines pixel bytes, then the pairs
#include <cstdint>
#include <span>

#include "core/CvColor.h"
#include "core/CvPalette.h"

namespace CvPlatformATMTurbo {

constexpr int32_t ATMGrfHeaderSize = 132;
constexpr int32_t ATMGrfCellsAcrossOffset = 130;
constexpr int32_t ATMGrfHeightOffset = 131;
constexpr int32_t ATMGrfPaletteCount = 16;
constexpr int32_t ATMGrfMaxCellsAcross = 128;

// Header, pixels and the worst case of one pair per attribute byte: what a
// writer allocates before it packs.
int32_t GetATMGrfFileSize(int32_t AWidth, int32_t AHeight);

// The first 132 bytes of ABuffer := zeros, "0" digits for every palette
// entry but "333" (white) for entry 1, "GRF", the cells across and the
// height. A buffer shorter than the header is an internal error.
void InitATMGrfHeader(std::span<uint8_t> ABuffer, int32_t AWidth, int32_t AHeight);
// InitATMGrfHeader, then the digits of every colour of APalette (found in
// AFullPalette, the 64 colours) and, as border, the entry of APalette
// nearest to ABorderColor. More than 16 colours raise EOSError 13 (invalid
// data); a colour outside AFullPalette is an internal error.
void FillATMGrfHeader(std::span<uint8_t> ABuffer, int32_t AWidth, int32_t AHeight, const TCvPalette256& AFullPalette,
                      const TCvPalette256& APalette, const TCvStdRGBColor& ABorderColor);
// True when AData starts with a header that ASize bytes can hold: palette
// digits "0".."3", 1..128 cells across, a height, and at least the pixel
// bytes and one pair after the header.
bool IsATMGrfHeader(std::span<const uint8_t> AData, int64_t ASize);

// The attribute byte of a cell: ink low bits 0-2, paper low bits 3-5, bit 6
// the ink's bit 3, bit 7 the paper's.
constexpr uint8_t ATMAttr(int32_t APaper, int32_t AInk) {
  return uint8_t((AInk & 7) | ((APaper & 7) << 3) | ((AInk & 8) << 3) | ((APaper & 8) << 4));
}
constexpr int32_t ATMAttrPaper(uint8_t AAttr) { return ((AAttr >> 3) & 7) | ((AAttr >> 4) & 8); }
constexpr int32_t ATMAttrInk(uint8_t AAttr) { return (AAttr & 7) | ((AAttr >> 3) & 8); }

// The channel level 0, 85, 170 or 255 of digit value 0..3.
constexpr uint8_t ATMLevel(int32_t ADigit) { return uint8_t(ADigit * 85); }

}  // namespace CvPlatformATMTurbo
