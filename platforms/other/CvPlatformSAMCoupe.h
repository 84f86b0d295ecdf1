#pragma once
// What the SAM Coupé writers and readers share: the machine's 128 colours
// and the routines that turn a palette into SAM colour numbers and the
// 41-byte palette block of its screen files.
//
// A colour number is 7 bits: blue, red, green low (bits 0-2), bright for all
// three channels (bit 3), blue, red, green high (bits 4-6). A channel's level
// 4 x high + 2 x low + bright (0..7) scales to 0..255.
#include <array>
#include <cstdint>
#include <span>

#include "core/CvColor.h"
#include "core/CvPalette.h"

namespace CvPlatformSAMCoupe {

constexpr int32_t SAMColorCount = 128;
constexpr int32_t SAMScreenSize = 24576;
constexpr int32_t SAMPaletteBlockSize = 41;
// Where the line records of a palette block begin (its 0xFF end marker).
constexpr int32_t SAMLineTableOffset = 40;
constexpr int32_t SAMMaxLineRecords = 127;

// R, G, B of each colour number.
extern const std::array<TCvStdRGBColor, SAMColorCount> SAMCoupeColors;

// The 128 colours in colour-number order.
void LoadSAMCoupePalette(TCvPalette256& APalette);
// The eight grays, darkest first.
void LoadSAMCoupeGrayPalette(TCvPalette256& APalette);
// The 16 colours nearest to the corners of the RGB cube.
void LoadSAMCoupeCornerPalette(TCvPalette256& APalette);
// The first colour number of exactly AColor; any other colour raises the
// system error 87.
int32_t FindSAMCoupeColor(const TCvStdRGBColor& AColor);
// ADest[i] := the colour number of palette entry i, 0 beyond the palette.
void WriteSAMCoupeColors(const TCvPalette256& APalette, std::span<uint8_t> ADest, int32_t ACount);
// The same; with ASwap positions 1 and 2 take entries 2 and 1.
void WriteSAMCoupeClut(const TCvPalette256& APalette, std::span<uint8_t> ADest, int32_t ACount, bool ASwap);
// Two halves of 16 CLUT and 4 pen colour numbers, all from APalette, and 0xFF.
void WriteSAMCoupeMode3PaletteBlock(const TCvPalette256& APalette, std::span<uint8_t> ADest, bool ASwap);
// Two halves of 16 CLUT colour numbers and the pens 0, 17, 34, 127, and 0xFF.
void WriteSAMCoupeMode4PaletteBlock(const TCvPalette256& APalette, std::span<uint8_t> ADest);

}  // namespace CvPlatformSAMCoupe
