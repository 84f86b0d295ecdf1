#pragma once
// What the Apple II and Apple IIGS writers and readers share: the ten
// 16-colour palettes of the 8-bit machines with the subsets the monochrome
// and gray modes use, and the PackBytes compression of super-high-resolution
// scan lines. No state: every function works on what it is given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformApple {

// Colours of an 8-bit Apple II palette; colour number i is entry i.
constexpr int32_t AppleIIColorCount = 16;

// Each clears APalette first; a kind outside the ten Apple II kinds then
// raises the system error 87, leaving APalette empty.

// The 16 colours in colour-number order, duplicates kept.
void GetAppleIIPalette(TCvPalette256& APalette, TCvPaletteType AType);
// Colours 0, 5, 10 and 15, each added once: three entries where the two
// grays are one colour.
void GetAppleII4ColorPalette(TCvPalette256& APalette, TCvPaletteType AType);
// Colours 0 and 15: black and white.
void GetAppleII2ColorPalette(TCvPalette256& APalette, TCvPaletteType AType);

// Appends the PackBytes form of ALength bytes at AData to AOut. A flag byte
// holds the kind in bits 6-7 and the count minus 1 in bits 0-5: 00 literal
// bytes follow, 01 one byte repeated, 10 four bytes repeated, 11 one byte
// repeated four times the count.
void PackBytes(std::vector<uint8_t>& AOut, const uint8_t* AData, size_t ALength);

}  // namespace CvPlatformApple
