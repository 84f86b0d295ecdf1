/*
 * Converts between the Next's 3-bit colour levels and their bytes, builds the fixed 256-colour
 * palette and its gray subset, and packs or unpacks two-byte palette words. Every conversion reads
 * the single LevelBytes table, and NextLevelOf is its exact inverse, which EncodeNextPaletteWord
 * relies on to refuse channels that fall between levels.
 */
#include "platforms/zx/CvPlatformZXNext.h"

namespace CvPlatformZXNext {

namespace {

constexpr uint8_t LevelBytes[8] = {0, 36, 73, 109, 146, 182, 219, 255};
// The 3-bit blue level of each of the fixed palette's two blue bits.
constexpr int32_t BlueLevels[4] = {0, 3, 5, 7};

}  // namespace

// ALevel & 7 keeps any input inside the table, so 9 gives level 1's byte 36.
uint8_t NextLevelByte(int32_t ALevel) { return LevelBytes[ALevel & 7]; }

// Linear search with exact match only: 37 returns -1, 36 returns 1.
int32_t NextLevelOf(uint8_t AByte) {
  for (int32_t level = 0; level < 8; ++level)
    if (LevelBytes[level] == AByte) return level;
  return -1;
}

TCvStdRGBColor NextRGB332Color(uint8_t ACode) {
  // Code 0x6D is r 3, g 3, blue bits 1, and blue bits 1 map to level 3, giving the gray (109, 109,
  // 109).
  return {LevelBytes[ACode >> 5], LevelBytes[(ACode >> 2) & 7], LevelBytes[BlueLevels[ACode & 3]]};
}

void GetNextRGB332Palette(TCvPalette256& APalette) {
  APalette.Clear();
  for (int32_t code = 0; code < 256; ++code) APalette.AddStdRGB(NextRGB332Color(uint8_t(code)));
}

void GetNextRGB332Grays(TCvPalette256& APalette) {
  APalette.Clear();
  // Red and green can take any level, but blue only these four, so these are the only grays; they
  // are added in rising order.
  for (const int32_t level : BlueLevels) APalette.AddStdRGB({LevelBytes[level], LevelBytes[level], LevelBytes[level]});
}

TCvStdRGBColor DecodeNextPaletteWord(uint8_t AByte0, uint8_t AByte1) {
  // Blue's two high bits come from byte 0 and its low bit from bit 0 of byte 1; the rest of byte 1
  // is ignored.
  const int32_t blue = ((AByte0 & 3) << 1) | (AByte1 & 1);
  return {LevelBytes[AByte0 >> 5], LevelBytes[(AByte0 >> 2) & 7], LevelBytes[blue]};
}

bool EncodeNextPaletteWord(const TCvStdRGBColor& AColor, uint8_t& AByte0, uint8_t& AByte1) {
  const int32_t r = NextLevelOf(AColor.R), g = NextLevelOf(AColor.G), b = NextLevelOf(AColor.B);
  if (r < 0 || g < 0 || b < 0) return false;
  // (255, 0, 146) gives r 7, g 0, b 4: byte 0 = 0xE0 | 0 | 2 = 0xE2, byte 1 = 0.
  AByte0 = uint8_t((r << 5) | (g << 2) | (b >> 1));
  AByte1 = uint8_t(b & 1);
  return true;
}

}  // namespace CvPlatformZXNext
