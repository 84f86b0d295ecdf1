#pragma once
// What the Okean-240 writers and readers share: the seven fixed four-colour
// palettes (numbered 0..6 in the files, 1..7 in the options), the eight
// background colours four of them take in place of their black, and the
// palettes and pair mixes built from them.
#include <array>
#include <cstdint>

#include "core/CvColor.h"
#include "core/CvPalette.h"

namespace CvPlatformOkean240 {

constexpr int32_t OkeanPaletteCount = 7;
constexpr int32_t OkeanBackgroundCount = 8;
// One screen: 32 columns of 512 bytes (colour) or 64 of 256 (black and white).
constexpr int32_t OkeanScreenSize = 16384;

extern const std::array<std::array<TCvStdRGBColor, 4>, OkeanPaletteCount> OkeanPalettes;
// Index b: bit 0 red, bit 1 blue, bit 2 green, at linear level 0.5.
extern const std::array<TCvLinRGBColor, OkeanBackgroundCount> OkeanBackgrounds;

// Each routine clears the palette it fills. AIndex counts palettes from 1
// (0: none) and must lie in 0..7; ABackground in 0..7.

// True for the palettes 1, 4, 5 and 6, whose black a background replaces.
bool OkeanPaletteHasBackground(int32_t AIndex);
// AIndex 0 leaves APalette empty; else the four colours of palette AIndex - 1.
void LoadOkeanPalette(int32_t AIndex, TCvPalette256& APalette);
// The same, entry 0 being background ABackground where the palette takes one.
void LoadOkeanPaletteWithBackground(int32_t AIndex, int32_t ABackground, TCvPalette256& APalette);
// The 16 pair mixes of the palette, entry i * 4 + j.
void MakeOkeanMixPalette(int32_t AIndex, int32_t AMaxFlickering, TCvPalette256& APalette);
void MakeOkeanMixPaletteWithBackground(int32_t AIndex, int32_t ABackground, int32_t AMaxFlickering,
                                       TCvPalette256& APalette);

}  // namespace CvPlatformOkean240
