/*
 * Computes the SAM Coupé's 128 colours at compile time and uses them in both directions. It fills
 * palettes from the table, and it turns palette entries back into colour numbers by exact match,
 * for CLUT bytes and for the 41-byte palette blocks of screen files. A block holds two 20-byte
 * halves, each of 16 CLUT bytes and 4 pen bytes, followed by an end marker at offset 40. Every
 * writer first checks that its destination span is long enough.
 */
#include "platforms/other/CvPlatformSAMCoupe.h"

#include "core/CvExceptions.h"

namespace CvPlatformSAMCoupe {

namespace {

constexpr uint8_t ChannelLevel(int32_t ANumber, int32_t ALowBit, int32_t AHighBit) {
  // Example: number 127 sets every bit, so each level is 4 + 2 + 1 = 7. Number 8 sets only the
  // bright bit, which gives level 1 in every channel.
  const int32_t level = 4 * ((ANumber >> AHighBit) & 1) + 2 * ((ANumber >> ALowBit) & 1) + ((ANumber >> 3) & 1);
  // level x 255 / 7 to the nearest integer (never a half).
  return uint8_t((level * 255 * 2 + 7) / 14);
}

constexpr std::array<TCvStdRGBColor, SAMColorCount> MakeColors() {
  std::array<TCvStdRGBColor, SAMColorCount> colors{};
  for (int32_t n = 0; n < SAMColorCount; ++n)
    colors[size_t(n)] = TCvStdRGBColor{ChannelLevel(n, 1, 5), ChannelLevel(n, 2, 6), ChannelLevel(n, 0, 4)};
  return colors;
}

constexpr uint8_t DefaultPens[4] = {0, 17, 34, 127};

// Returns exactly the first ACount bytes, or raises the internal error for a shorter span, so
// later writes stay inside it.
std::span<uint8_t> Need(std::span<uint8_t> ADest, size_t ACount) {
  if (ADest.size() < ACount) RaiseInternalError();
  return ADest.first(ACount);
}

}  // namespace

const std::array<TCvStdRGBColor, SAMColorCount> SAMCoupeColors = MakeColors();

void LoadSAMCoupePalette(TCvPalette256& APalette) {
  APalette.Clear();
  for (const TCvStdRGBColor& c : SAMCoupeColors) APalette.AddStdRGB(c);
}

void LoadSAMCoupeGrayPalette(TCvPalette256& APalette) {
  APalette.Clear();
  for (const TCvStdRGBColor& c : SAMCoupeColors)
    if (c.R == c.G && c.G == c.B) APalette.AddStdRGB(c);
  // Sorting changes the order from colour-number order to darkest first.
  APalette.SortByLuminance(0);
}

void LoadSAMCoupeCornerPalette(TCvPalette256& APalette) {
  TCvPalette256 all;
  LoadSAMCoupePalette(all);
  APalette.FillCorners16(&all);
}

int32_t FindSAMCoupeColor(const TCvStdRGBColor& AColor) {
  for (int32_t n = 0; n < SAMColorCount; ++n) {
    const TCvStdRGBColor& c = SAMCoupeColors[size_t(n)];
    if (c.R == AColor.R && c.G == AColor.G && c.B == AColor.B) return n;
  }
  // Reached only when no table colour matches all three channels exactly; a near colour is not
  // accepted.
  RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
}

void WriteSAMCoupeColors(const TCvPalette256& APalette, std::span<uint8_t> ADest, int32_t ACount) {
  WriteSAMCoupeClut(APalette, ADest, ACount, false);
}

void WriteSAMCoupeClut(const TCvPalette256& APalette, std::span<uint8_t> ADest, int32_t ACount, bool ASwap) {
  const std::span<uint8_t> dest = Need(ADest, size_t(ACount));
  for (int32_t i = 0; i < ACount; ++i) {
    int32_t entry = i;
    // With ASwap, positions 0, 1, 2, 3 take entries 0, 2, 1, 3; entries from 4 on are unaffected.
    if (ASwap && (i == 1 || i == 2)) entry = 3 - i;
    // A missing entry writes colour 0. Each present entry must be an exact SAM colour, or
    // FindSAMCoupeColor raises.
    dest[size_t(i)] = entry < APalette.Count() ? uint8_t(FindSAMCoupeColor(APalette.GetStdRGB(entry))) : 0;
  }
}

void WriteSAMCoupeMode3PaletteBlock(const TCvPalette256& APalette, std::span<uint8_t> ADest, bool ASwap) {
  const std::span<uint8_t> dest = Need(ADest, SAMPaletteBlockSize);
  for (size_t half = 0; half < 2; ++half) {
    // Half 0 covers bytes 0-19 and half 1 bytes 20-39; both get the same colours.
    WriteSAMCoupeClut(APalette, dest.subspan(half * 20, 16), 16, ASwap);
    WriteSAMCoupeClut(APalette, dest.subspan(half * 20 + 16, 4), 4, ASwap);
  }
  dest[SAMLineTableOffset] = 0xFF;
}

void WriteSAMCoupeMode4PaletteBlock(const TCvPalette256& APalette, std::span<uint8_t> ADest) {
  const std::span<uint8_t> dest = Need(ADest, SAMPaletteBlockSize);
  for (size_t half = 0; half < 2; ++half) {
    WriteSAMCoupeColors(APalette, dest.subspan(half * 20, 16), 16);
    // The pens are always the fixed DefaultPens, whatever APalette holds.
    for (size_t i = 0; i < 4; ++i) dest[half * 20 + 16 + i] = DefaultPens[i];
  }
  dest[SAMLineTableOffset] = 0xFF;
}

}  // namespace CvPlatformSAMCoupe
