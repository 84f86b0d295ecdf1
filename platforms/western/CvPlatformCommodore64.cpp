/*
 * Builds Commodore 64 palettes by copying chosen colour numbers, in the order given, out of one of
 * two fixed 16-entry RGB tables. The palette kind selects the table, and each public getter only
 * supplies its own list of colour numbers. IsCommodore64Gray names the three numbers that the
 * no-gray list leaves out.
 */
#include "platforms/western/CvPlatformCommodore64.h"

#include <array>
#include <initializer_list>

#include "core/CvExceptions.h"

namespace CvPlatformCommodore64 {

namespace {

using TColors = std::array<uint32_t, Commodore64ColorCount>;

// $RRGGBB by colour number.
constexpr TColors DarkColors = {0x000000, 0xFFFFFF, 0x68372B, 0x70A4B2, 0x6F3D86, 0x588D43, 0x352879, 0xB8C76F,
                                0x6F4F25, 0x433900, 0x9A6759, 0x444444, 0x6C6C6C, 0x9AD284, 0x6C5EB5, 0x959595};
// The same 16 colour numbers as DarkColors, with different RGB values.
constexpr TColors LightColors = {0x000000, 0xFFFFFF, 0x880000, 0xAAFFEE, 0xCC44CC, 0x00CC55, 0x0000AA, 0xEEEE77,
                                 0xDD8855, 0x664400, 0xFF7777, 0x333333, 0x777777, 0xAAFF66, 0x0088FF, 0xBBBBBB};

// Unknown kinds raise instead of returning a table, so Fill never reads a third table.
const TColors& ColorsOf(TCvPaletteType AType) {
  switch (AType) {
    case TCvPaletteType::ptCommandore64Dark: return DarkColors;
    case TCvPaletteType::ptCommandore64Light: return LightColors;
    default: RaiseInternalError();
  }
}

// The palette entries follow ANumbers in order. A number that appears twice is added twice.
template <class TNumbers>
void Fill(TCvPalette256& APalette, TCvPaletteType AType, const TNumbers& ANumbers) {
  APalette.Clear();
  const TColors& colors = ColorsOf(AType);
  for (const int32_t n : ANumbers) {
    // Each number must be below Commodore64ColorCount, because the array index is not checked.
    const uint32_t c = colors[size_t(n)];
    // The $RRGGBB value is split by shifting. For example, 0x123456 gives R 0x12, G 0x34 and B
    // 0x56.
    APalette.AddStdRGB({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  }
}

}  // namespace

void GetCommodore64Palette(TCvPalette256& APalette, TCvPaletteType AType) {
  Fill(APalette, AType, std::initializer_list<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
}

void GetCommodore64NoGrayPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  Fill(APalette, AType, std::initializer_list<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14});
}

void GetCommodore64Gray5Palette(TCvPalette256& APalette, TCvPaletteType AType) {
  Fill(APalette, AType, std::initializer_list<int32_t>{0, 11, 12, 15, 1});
}

void GetCommodore64Gray4Palette(TCvPalette256& APalette, TCvPaletteType AType) {
  Fill(APalette, AType, std::initializer_list<int32_t>{0, 12, 15, 1});
}

// These are the three numbers that GetCommodore64NoGrayPalette skips.
bool IsCommodore64Gray(int32_t AColor) { return AColor == 11 || AColor == 12 || AColor == 15; }

}  // namespace CvPlatformCommodore64
