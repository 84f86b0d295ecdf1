/*
 * Turns a palette port byte into four colours, optionally sorted, and loads them into a palette.
 * Each channel of every colour is 0x00 or 0xFF. Colour 2 comes straight from port bits, and the
 * other three come from it by inverting chosen channels.
 */
#include "platforms/eastern/CvPlatformLvov.h"

#include <utility>

namespace CvPlatformLvov {

const std::array<uint8_t, LvovPortCount> LvovPorts = {
    15, 30, 83,  79,  19, 94, 13, 77, 14, 67, 31,  45, 44, 37, 33,  36,  12, 47,  69,  46,  35,
    3,  78, 95, 5,   76, 109, 1,  101, 108, 100, 111, 99, 110, 4, 62, 68, 51, 63, 115, 126, 127};

namespace {

// Complementing swaps 0x00 and 0xFF, so colours stay fully on or off.
TCvStdRGBColor LvovInvert(TCvStdRGBColor AColor, bool AR, bool AG, bool AB) {
  if (AR) AColor.R = uint8_t(~AColor.R);
  if (AG) AColor.G = uint8_t(~AColor.G);
  if (AB) AColor.B = uint8_t(~AColor.B);
  return AColor;
}

uint32_t LvovSortKey(const TCvStdRGBColor& AColor) {
  return (uint32_t(AColor.G) << 16) | (uint32_t(AColor.R) << 8) | AColor.B;
}

}  // namespace

void DecodeLvovPalettePort(TCvLvovColors& AColors, uint8_t APort, bool ASort) {
  const auto bit = [APort](int ABit) { return ((APort >> ABit) & 1) != 0; };
  // Bit 4 sets red, bit 6 sets blue, and green is on when bit 5 is clear.
  const TCvStdRGBColor c2{uint8_t(bit(4) ? 0xFF : 0), uint8_t(bit(5) ? 0 : 0xFF), uint8_t(bit(6) ? 0xFF : 0)};
  TCvStdRGBColor c0 = c2;
  switch ((APort >> 2) & 3) {
    case 0: c0 = LvovInvert(c2, true, true, true); break;
    case 1: c0 = LvovInvert(c2, true, true, false); break;
    case 2: c0 = LvovInvert(c2, false, true, true); break;
    default: c0 = LvovInvert(c2, false, true, false); break;
  }
  // Example, port 15: c2 is green; bits 2-3 give 3, so c0 is black; bit 1 makes c3 red; bit 0
  // makes c1 blue.
  const TCvStdRGBColor c3 = LvovInvert(c2, true, bit(1), false);
  const TCvStdRGBColor c1 = bit(0) ? LvovInvert(c2, false, true, true) : LvovInvert(c2, true, true, true);
  AColors = {c0, c1, c2, c3};
  if (!ASort) return;
  // A bubble sort of the four entries by the green, red, blue key.
  for (size_t pass = 0; pass + 1 < AColors.size(); ++pass)
    for (size_t i = 0; i + 1 < AColors.size() - pass; ++i)
      if (LvovSortKey(AColors[i]) > LvovSortKey(AColors[i + 1])) std::swap(AColors[i], AColors[i + 1]);
}

void LoadLvovPalette(const TCvLvovColors& AColors, TCvPalette256& APalette) {
  APalette.Clear();
  for (const TCvStdRGBColor& color : AColors) APalette.AddStdRGB(color);
}

}  // namespace CvPlatformLvov
