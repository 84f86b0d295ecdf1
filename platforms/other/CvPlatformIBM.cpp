/*
 * Fills palettes from the fixed table of 16 CGA colours: the whole table in order, subsets chosen
 * by colour number, or a four-colour palette made of a background plus three fixed colours picked
 * by palette type. Every loader clears the target first, so the entries start at index 0 and
 * follow the order listed. LoadCGAPalette4 is BuildCGAPalette4 with table entry 0 as the
 * background.
 */
#include "platforms/other/CvPlatformIBM.h"

#include "core/CvExceptions.h"

namespace CvPlatformIBM {

const std::array<TCvStdRGBColor, CGAColorCount> CGAColors{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

const std::array<const char*, CGAColorCount> CGAColorNames{
    "Black",     "Blue",       "Green",       "Cyan",      "Red",        "Magenta",
    "Brown",     "Light gray", "Dark gray",   "Light Blue", "Light Green", "Light Cyan",
    "Light Red", "Light Magenta", "Yellow",   "White"};

namespace {

// Appends the table colours of the given numbers in list order; each number is a table index and
// must lie in 0..15.
void AddColors(TCvPalette256& APalette, std::initializer_list<int32_t> ANumbers) {
  for (int32_t n : ANumbers) APalette.AddStdRGB(CGAColors[size_t(n)]);
}

}  // namespace

void LoadCGAPalette16(TCvPalette256& APalette) {
  APalette.Clear();
  for (const TCvStdRGBColor& c : CGAColors) APalette.AddStdRGB(c);
}

void LoadCGAGrayPalette4(TCvPalette256& APalette) {
  APalette.Clear();
  AddColors(APalette, {0, 7, 8, 15});
}

void LoadCGAMonoPalette(TCvPalette256& APalette) {
  APalette.Clear();
  AddColors(APalette, {0, 15});
}

void BuildCGAPalette4(TCvPalette256& APalette, const TCvStdRGBColor& ABackground, TCvPaletteType AType) {
  using T = TCvPaletteType;
  APalette.Clear();
  // The type is resolved before anything is added, so an unknown type raises while the palette is
  // still empty from Clear.
  std::array<int32_t, 3> fixed{};
  switch (AType) {
    case T::ptBackGreenRedYellowLow: fixed = {2, 4, 6}; break;
    // Each high variant is its low variant plus 8, which selects the bright half of the table: 2,
    // 4, 6 become 10, 12, 14.
    case T::ptBackGreenRedYellowHigh: fixed = {10, 12, 14}; break;
    case T::ptBackCyanMagentaWhiteLow: fixed = {3, 5, 7}; break;
    case T::ptBackCyanMagentaWhiteHigh: fixed = {11, 13, 15}; break;
    case T::ptBackCyanRedWhiteLow: fixed = {3, 4, 7}; break;
    case T::ptBackCyanRedWhiteHigh: fixed = {11, 12, 15}; break;
    default: RaiseOSError(87);
  }
  // Entry 0 is always the caller's background, and entries 1..3 are the three fixed colours in the
  // order chosen above.
  APalette.AddStdRGB(ABackground);
  for (int32_t n : fixed) APalette.AddStdRGB(CGAColors[size_t(n)]);
}

void LoadCGAPalette4(TCvPalette256& APalette, TCvPaletteType AType) { BuildCGAPalette4(APalette, CGAColors[0], AType); }

}  // namespace CvPlatformIBM
