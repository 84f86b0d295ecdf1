#pragma once
// What the PC8000 writer and reader share: the "vm2" screen file and the
// machine's colours.
//
// A colour number is 4 bits: 2 x c + b, b = 1 the bright and b = 0 the dim
// variant of the 3-bit colour c (bit 0 green, bit 1 blue, bit 2 red).
// Numbers 0 and 1 are both black, 14 is gray and 15 white.
//
// The "vm2" file: the tag "PC8" and a zero byte, 6144 pixel bytes (one per
// 8 x 1 cell: character row r, column c and line k at 4 + r x 256 + c x 8
// + k, bit 7 the leftmost pixel, a set bit ink) and 6144 attribute bytes at
// the same positions plus 6144 (high nibble paper, low nibble ink).
#include <cstdint>
#include <span>

#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformPC8000 {

constexpr int32_t PC8000TagSize = 4;
constexpr int32_t PC8000PixelBytes = 6144;

constexpr int32_t GetPC8000StreamSize() { return PC8000TagSize + 2 * PC8000PixelBytes; }  // 12292
// The offset of the pixel byte of cell column ACellX on line AY.
constexpr int32_t PC8000ByteOffset(int32_t ACellX, int32_t AY) {
  return PC8000TagSize + (AY / 8) * 256 + ACellX * 8 + AY % 8;
}

void WritePC8000Tag(std::span<uint8_t> AData);
bool IsPC8000Tag(std::span<const uint8_t> AData);

// The colours of palette type "Linear" or "DDp" in palette mode
// "Black/white" (2), "Gray" (black, gray, white) or "Сolor" (16, by colour
// number); anything else raises the system error 87.
void LoadPC8000Palette(TCvPalette256& APalette, TCvPaletteType AType, TCvPaletteMode AMode);

}  // namespace CvPlatformPC8000
