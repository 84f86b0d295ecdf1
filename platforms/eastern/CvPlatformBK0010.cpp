/*
 * Holds the BK-0011 palette table and fills TCvPalette256 objects from it in three ways: one
 * four-colour palette by its 1-based number, the two-frame mixes of that single palette, or every
 * colour of all palettes merged and sorted by luminance. The candidate lists use the same 1-based
 * numbering into the same table. InitBKBinHeader stands apart and only lays out a load header
 * followed by a copy of one screen.
 */
#include "platforms/eastern/CvPlatformBK0010.h"

#include <algorithm>

#include "core/CvExceptions.h"

namespace CvPlatformBK0010 {

namespace {

constexpr TCvStdRGBColor BKBlack{0x00, 0x00, 0x00};
constexpr TCvStdRGBColor BKBlue{0x00, 0x00, 0xFF};
constexpr TCvStdRGBColor BKGreen{0x00, 0xFF, 0x00};
constexpr TCvStdRGBColor BKRed{0xFF, 0x00, 0x00};
constexpr TCvStdRGBColor BKYellow{0xFF, 0xFF, 0x00};
constexpr TCvStdRGBColor BKMagenta{0xFF, 0x00, 0xFF};
constexpr TCvStdRGBColor BKCyan{0x00, 0xFF, 0xFF};
constexpr TCvStdRGBColor BKWhite{0xFF, 0xFF, 0xFF};

}  // namespace

// Row n is palette number n + 1 for the Get routines, and every row starts with black, so entry 0
// is the same in all of them.
const std::array<std::array<TCvStdRGBColor, 4>, BK0011PaletteCount> BK0011Palettes = {{
    {BKBlack, BKBlue, BKGreen, BKRed},
    {BKBlack, BKYellow, BKMagenta, BKRed},
    {BKBlack, BKCyan, BKBlue, BKMagenta},
    {BKBlack, BKGreen, BKCyan, BKYellow},
    {BKBlack, BKMagenta, BKCyan, BKWhite},
    {BKBlack, BKWhite, BKWhite, BKWhite},
    {BKBlack, {0xC0, 0x00, 0x00}, {0x90, 0x00, 0x00}, BKRed},
    {BKBlack, {0xC0, 0xFF, 0x00}, {0x90, 0xFF, 0x00}, BKYellow},
    {BKBlack, {0xC0, 0x00, 0xFF}, {0x90, 0x00, 0xFF}, BKMagenta},
    {BKBlack, {0x90, 0xFF, 0x00}, {0x90, 0x00, 0xFF}, {0x90, 0x00, 0x00}},
    {BKBlack, {0xC0, 0xFF, 0x00}, {0xC0, 0x00, 0xFF}, {0xC0, 0x00, 0x00}},
    {BKBlack, BKCyan, BKYellow, BKRed},
    {BKBlack, BKRed, BKGreen, BKCyan},
    {BKBlack, BKCyan, BKYellow, BKWhite},
    {BKBlack, BKYellow, BKGreen, BKWhite},
    {BKBlack, BKCyan, BKGreen, BKWhite},
}};

const std::array<int32_t, 12> BK0011OrderedCandidates = {1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16};
const std::array<int32_t, 15> BK0011LineCandidates = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The check lets AIndex reach BK0011PaletteCount because row AIndex - 1 is read: 16 reads row 15,
// while 0 returns right after Clear with an empty palette.
void GetBK0011Palette(int32_t AIndex, TCvPalette256& APalette) {
  if (AIndex < 0 || AIndex > BK0011PaletteCount) RaiseInternalError();
  APalette.Clear();
  if (AIndex == 0) return;
  for (const TCvStdRGBColor& color : BK0011Palettes[size_t(AIndex - 1)]) APalette.AddStdRGB(color);
}

// The mixes come from one palette built into a local, so an out-of-range AIndex raises in
// GetBK0011Palette before BuildMixes runs.
void GetBK0011MixPalette(int32_t AIndex, int32_t AMaxFlickering, TCvPalette256& APalette) {
  TCvPalette256 base;
  GetBK0011Palette(AIndex, base);
  APalette.BuildMixes(&base, AMaxFlickering, 0);
}

// IndexOfOrAddStdRGB adds a colour only when it is not yet present, so black, which opens all 16
// rows, appears once.
void GetBK0011AllPalettes(TCvPalette256& APalette) {
  APalette.Clear();
  for (const auto& palette : BK0011Palettes)
    for (const TCvStdRGBColor& color : palette) APalette.IndexOfOrAddStdRGB(color);
  APalette.SortByLuminance(0);
}

void InitBKBinHeader(std::span<uint8_t> AHeader, uint16_t AAddress, uint16_t ALength,
                     std::span<const uint8_t> AData) {
  // Both sizes are checked before any write, so a short span leaves AHeader untouched.
  if (AHeader.size() < size_t(BKBinHeaderSize + BKScreenSize) || AData.size() < size_t(BKScreenSize))
    RaiseInternalError();
  // High byte first: address 0x4000 gives the bytes 0x40 then 0x00.
  AHeader[0] = uint8_t(AAddress >> 8);
  AHeader[1] = uint8_t(AAddress);
  AHeader[2] = uint8_t(ALength >> 8);
  AHeader[3] = uint8_t(ALength);
  std::copy_n(AData.begin(), BKScreenSize, AHeader.begin() + BKBinHeaderSize);
}

}  // namespace CvPlatformBK0010
