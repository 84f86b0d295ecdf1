#pragma once
// What the PMD 85 writers and readers share: the palettes of the attribute
// mode (entry 0 black, attribute a showing entry a + 1) and the eight
// colours of the ColorAce extension with their cell codes.
#include <array>
#include <cstdint>

#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformPMD85 {

// Clears APalette, appends black and the entries of AType ("Standard" has
// three entries in all, the others five); the custom colours come from
// AOptions (may be null for the other types). Any type outside
// ptPMD85A..ptPMD85GCustom raises the system error 87.
void LoadPMD85Palette(const TCvDestEngineOptions* AOptions, TCvPalette256& APalette, TCvPaletteType AType);

// The eight ColorAce colours in index order.
void LoadPMD85ColorAcePalette(TCvPalette256& APalette);

// The cell code c of each ColorAce colour index.
constexpr std::array<uint8_t, 8> PMD85ColorAceCodes{0, 10, 5, 15, 0, 8, 4, 12};

// The colour index of a set pixel: row = its own line's attribute, column =
// the attribute of the other line of its cell.
constexpr uint8_t PMD85ColorAceTable[4][4] = {{4, 6, 5, 7}, {6, 2, 3, 3}, {5, 3, 1, 3}, {7, 3, 3, 3}};

// The extension letter of a palette type ('A' for ptPMD85A .. 'H').
char PMD85PaletteLetter(TCvPaletteType AType);

}  // namespace CvPlatformPMD85
