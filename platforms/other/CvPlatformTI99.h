#pragma once
// What the TI-99/4A writers and readers share: the four tables of the
// TMS9918A's 16 colours. Colour codes run 0 (transparent), 1 black ...
// 15 white; a table's entry i is colour code i.
#include <cstdint>

#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformTI99 {

constexpr int32_t TI99ColorCount = 16;

// Clears APalette, then by AMode: "Black/white" black and white (codes 1
// and 15), "Gray" black, gray and white (1, 14, 15), "Сolor" all 16 codes
// with entry 0 flagged skip (transparent); any other mode leaves it empty.
// A palette kind other than the four TI tables raises the system error 87.
void LoadTI99Palette(TCvPalette256& APalette, TCvPaletteType AType, TCvPaletteMode AMode);

}  // namespace CvPlatformTI99
