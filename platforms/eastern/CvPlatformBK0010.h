#pragma once
// What the BK-0010/0011 writers, their readers and other readers of BK
// pictures share: the 16 fixed four-colour palettes of the BK-0011 (a file
// stores the palette number 0..15), the candidate lists of the automatic
// palette choice, and the 4-byte load header of ".bin" files. No state.
#include <array>
#include <cstdint>
#include <span>

#include "core/CvColor.h"
#include "core/CvPalette.h"

namespace CvPlatformBK0010 {

constexpr int32_t BK0011PaletteCount = 16;
constexpr int32_t BKScreenSize = 16384;
constexpr int32_t BKBinHeaderSize = 4;

// Entries 0..3 of palette n (0..15), in the order a pixel value selects them.
extern const std::array<std::array<TCvStdRGBColor, 4>, BK0011PaletteCount> BK0011Palettes;

// Palette numbers counted from 1 (n + 1). The ordered list leaves out the
// one-hue palettes 5 to 8, which an ordered method cannot tell apart from
// gray levels; the line list leaves out palette 5 (black and three whites).
extern const std::array<int32_t, 12> BK0011OrderedCandidates;
extern const std::array<int32_t, 15> BK0011LineCandidates;

// Clears APalette; AIndex 1..16 then appends the four colours of palette
// AIndex - 1, AIndex 0 leaves it empty. Another index is an internal error.
void GetBK0011Palette(int32_t AIndex, TCvPalette256& APalette);
// The 16 two-frame mixes of palette AIndex (1..16): entry i * 4 + j mixes
// colour i of the first frame with colour j of the second; pairs with
// j < i or a luminance difference above AMaxFlickering percent are skipped.
void GetBK0011MixPalette(int32_t AIndex, int32_t AMaxFlickering, TCvPalette256& APalette);
// Every colour of the 16 palettes once (14 colours), by rising luminance.
void GetBK0011AllPalettes(TCvPalette256& APalette);
// AAddress and ALength high byte first, then the 16384 screen bytes of AData.
// AHeader must hold 16388 bytes and AData 16384; fewer is an internal error.
void InitBKBinHeader(std::span<uint8_t> AHeader, uint16_t AAddress, uint16_t ALength,
                     std::span<const uint8_t> AData);

}  // namespace CvPlatformBK0010
