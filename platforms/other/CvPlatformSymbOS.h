#pragma once
// The SymbOS colours: the 16-entry table of three-level colours that the
// ".sgx" files of 16 colours index, shown by a palette type, and the four
// grays of the 4-colour files.
#include <array>
#include <cstdint>

#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformSymbOS {

// Red, green and blue levels (0, 1 or 2) of each table entry.
struct TCvSymbOSLevels {
  uint8_t R, G, B;
};
extern const std::array<TCvSymbOSLevels, 16> SymbOSColorTable;

// Black, 85, 170, white as bytes; the palette is cleared first.
void LoadSymbOSGrayPalette(TCvPalette256& APalette);
// The 16 table colours through the levels of ptColoredLinear, ptColoredMSX
// or ptColoredCPC; another type raises the operating system error 86. The
// palette is cleared first.
void LoadSymbOSPalette(TCvPalette256& APalette, TCvPaletteType AType);

}  // namespace CvPlatformSymbOS
