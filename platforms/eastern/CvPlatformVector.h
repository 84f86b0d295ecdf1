#pragma once
// Vector-06C tables shared by its writers and readers: the 256-colour master
// palettes of the three palette kinds (index = the machine's colour code,
// bits 0-2 red, 3-5 green, 6-7 blue) and the screen layout of its four bit
// planes.
#include <cstdint>

#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformVector {

constexpr int32_t VectorScreenSize = 32768;
constexpr int32_t VectorPlaneSize = 8192;

// The byte of plane 0 holding pixel (X, Y) of the 256 x 256 screen; bit
// 7 - X mod 8 of it. Columns of 8 pixels, bottom line first.
constexpr int32_t VectorScreenOffset(int32_t X, int32_t Y) { return (X >> 3) * 256 + (255 - Y); }

// Clears APalette and fills the master palette of AType (Linear, EMU or
// Virtual Vector); any other kind raises the operating system's error 87
// with the palette left empty.
void LoadVectorPalette(TCvPaletteType AType, TCvPalette256& APalette);

}  // namespace CvPlatformVector
