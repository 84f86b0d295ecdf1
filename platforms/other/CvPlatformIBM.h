#pragma once
// The palettes of the IBM PC display adapters: the 16 CGA colours and the
// CGA palettes built from them (four-colour, gray and mono). The writers
// show their pictures with them, and so does the TRSE reader's CGA mode.
#include <array>
#include <cstdint>

#include "core/CvColor.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformIBM {

constexpr int32_t CGAColorCount = 16;

// R, G, B of each CGA colour number.
extern const std::array<TCvStdRGBColor, CGAColorCount> CGAColors;
// The colour names of the border list, in colour-number order.
extern const std::array<const char*, CGAColorCount> CGAColorNames;

// The 16 CGA colours in order.
void LoadCGAPalette16(TCvPalette256& APalette);
// Black, light gray, dark gray, white: the order the CGA's gray mode maps its pixel values to.
void LoadCGAGrayPalette4(TCvPalette256& APalette);
// Black, white.
void LoadCGAMonoPalette(TCvPalette256& APalette);
// ABackground, then the three fixed colours of AType (one of the six
// four-colour CGA palettes); any other type leaves APalette empty and raises
// the system error 87.
void BuildCGAPalette4(TCvPalette256& APalette, const TCvStdRGBColor& ABackground, TCvPaletteType AType);
// BuildCGAPalette4 on a black background.
void LoadCGAPalette4(TCvPalette256& APalette, TCvPaletteType AType);

}  // namespace CvPlatformIBM
