#pragma once
// The ZX Spectrum Next colour model shared by its writers and readers.
// A colour is three 3-bit levels, each shown as the byte round(255 * v / 7)
// (0, 36, 73, 109, 146, 182, 219, 255). The fixed 256-colour palette
// ("RGB332") is entry n = r * 32 + g * 4 + b with blue level {0, 3, 5, 7}[b];
// a programmable entry ("RGB333") is a 9-bit palette word of two bytes:
// byte 0 = R shl 5 | G shl 2 | B shr 1, bit 0 of byte 1 = B and 1.
#include <cstdint>

#include "core/CvColor.h"
#include "core/CvPalette.h"

namespace CvPlatformZXNext {

inline constexpr const char* ZXNextPlatformName = "ZX Spectrum Next";

// The byte of 3-bit level ALevel (0..7).
uint8_t NextLevelByte(int32_t ALevel);
// The 3-bit level whose byte is AByte exactly; -1 for a byte between levels.
int32_t NextLevelOf(uint8_t AByte);
// Colour n of the fixed 256-colour palette.
TCvStdRGBColor NextRGB332Color(uint8_t ACode);
// APalette := the 256 colours of the fixed palette, entry n being code n.
void GetNextRGB332Palette(TCvPalette256& APalette);
// APalette := the four grays of the fixed palette (codes 0, 0x6D, 0xB6, 0xFF).
void GetNextRGB332Grays(TCvPalette256& APalette);
// The colour of a palette word.
TCvStdRGBColor DecodeNextPaletteWord(uint8_t AByte0, uint8_t AByte1);
// The palette word of a colour whose channels are all level bytes; False
// (the bytes untouched) for any other colour.
bool EncodeNextPaletteWord(const TCvStdRGBColor& AColor, uint8_t& AByte0, uint8_t& AByte1);

}  // namespace CvPlatformZXNext
