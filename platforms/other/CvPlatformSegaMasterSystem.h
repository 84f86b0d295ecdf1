#pragma once
// The Sega Master System: the header check of the MSBMP screen file and the
// 64 colours of the video chip.
#include <cstdint>

#include "core/CvPalette.h"

namespace CvPlatformSegaMasterSystem {

// The size of the video state behind an MSBMP header: registers, colour
// RAM and video RAM.
constexpr int64_t MSBMPStateSize = 16 + 64 + 16384;

// "MSBMP", a text offset above 8, a state offset D above 9 and above the
// text offset, and ASize exactly D + 16464.
bool IsMSBMPHeader(const uint8_t* AData, int64_t ASize);

// The 64 colours in colour-byte order (red in bits 0-1, green 2-3, blue
// 4-5, levels 0, 85, 170, 255); APalette is cleared first.
void LoadSegaMasterSystemPalette(TCvPalette256& APalette);
// The colour of a colour byte (higher bits ignored).
TCvStdRGBColor SegaMasterSystemColor(uint8_t AByte);

}  // namespace CvPlatformSegaMasterSystem
