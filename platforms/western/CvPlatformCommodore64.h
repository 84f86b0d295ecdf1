#pragma once
// The Commodore 64's 16 colours under the two palette kinds, and the
// subsets its writers' palette modes use. Colour numbers are those the
// machine keeps in its screen and colour memories. Writers and readers of
// Commodore 64 files share these tables.
#include <cstdint>

#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformCommodore64 {

constexpr int32_t Commodore64ColorCount = 16;

// Each clears APalette first; a kind other than "Dark" and "Light" then
// raises "Internal error" with the palette left empty.

// The 16 colours: entry i is colour number i.
void GetCommodore64Palette(TCvPalette256& APalette, TCvPaletteType AType);
// The 13 colours other than the grays 11, 12 and 15, in number order.
void GetCommodore64NoGrayPalette(TCvPalette256& APalette, TCvPaletteType AType);
// Colours 0, 11, 12, 15, 1: black, the grays from dark to light, white.
void GetCommodore64Gray5Palette(TCvPalette256& APalette, TCvPaletteType AType);
// Colours 0, 12, 15, 1.
void GetCommodore64Gray4Palette(TCvPalette256& APalette, TCvPaletteType AType);
// Colours 11, 12 and 15.
bool IsCommodore64Gray(int32_t AColor);

}  // namespace CvPlatformCommodore64
