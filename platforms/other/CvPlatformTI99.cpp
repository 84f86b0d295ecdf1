/*
 * Builds TI-99/4A palettes from four fixed 16-entry colour tables, one per palette type, and picks
 * which colour codes to add by palette mode. LoadTI99Palette chooses the codes and AddCode looks
 * each one up in the table of the type, so a bad type is caught only when a code is added. The
 * palette holds the codes in the order they are listed.
 */
#include "platforms/other/CvPlatformTI99.h"

#include <array>

#include "core/CvExceptions.h"

namespace CvPlatformTI99 {

namespace {

using TStdTable = std::array<TCvStdRGBColor, TI99ColorCount>;

// "Calculated" is defined in linear light.
const std::array<TCvLinRGBColor, TI99ColorCount> CalculatedColors{{
    {0, 0, 0},
    {0, 0, 0},
    {0.2756, 0.7165, 0.2286},
    {0.4839, 0.8097, 0.4324},
    {0.3652, 0.3037, 1.0},
    {0.499, 0.4442, 1.0},
    {0.7112, 0.3822, 0.2776},
    {0.3619, 0.7799, 0.9275},
    {0.8406, 0.417, 0.2823},
    {0.9806, 0.557, 0.4223},
    {0.7616, 0.8023, 0.255},
    {0.8227, 0.8518, 0.4595},
    {0.2431, 0.6227, 0.1831},
    {0.7115, 0.3906, 0.7792},
    {0.8, 0.8, 0.8},
    {1.0, 1.0, 1.0},
}};

// Black is (1, 1, 1) in this table, as measured.
const TStdTable MSXColors{{{0, 0, 0},
                           {1, 1, 1},
                           {62, 184, 73},
                           {116, 208, 125},
                           {89, 85, 224},
                           {128, 118, 241},
                           {185, 94, 81},
                           {101, 219, 239},
                           {219, 101, 89},
                           {255, 137, 125},
                           {204, 195, 94},
                           {222, 208, 135},
                           {58, 162, 65},
                           {183, 102, 181},
                           {204, 204, 204},
                           {255, 255, 255}}};

const TStdTable AdamColors{{{0, 0, 0},
                            {0, 0, 0},
                            {71, 183, 59},
                            {124, 207, 111},
                            {93, 78, 255},
                            {128, 114, 255},
                            {182, 98, 71},
                            {93, 200, 237},
                            {215, 107, 72},
                            {251, 143, 108},
                            {195, 205, 65},
                            {211, 218, 118},
                            {62, 159, 47},
                            {182, 100, 199},
                            {204, 204, 204},
                            {255, 255, 255}}};

const TStdTable Convert9918Colors{{{0, 0, 0},
                                   {0, 0, 0},
                                   {32, 200, 64},
                                   {88, 216, 120},
                                   {80, 80, 232},
                                   {120, 112, 248},
                                   {208, 80, 72},
                                   {64, 232, 240},
                                   {248, 80, 80},
                                   {248, 120, 120},
                                   {208, 192, 80},
                                   {224, 200, 128},
                                   {32, 176, 56},
                                   {200, 88, 184},
                                   {200, 200, 200},
                                   {248, 248, 248}}};

// ACode indexes the table with no range check, so callers must pass 0 to 15. The Calculated table
// goes through AddLinRGB because its values are linear light; the other tables go through
// AddStdRGB as bytes.
void AddCode(TCvPalette256& APalette, TCvPaletteType AType, int32_t ACode) {
  const size_t i = size_t(ACode);
  switch (AType) {
    case TCvPaletteType::ptTI99Calculated: APalette.AddLinRGB(CalculatedColors[i]); break;
    case TCvPaletteType::ptTI99MSX: APalette.AddStdRGB(MSXColors[i]); break;
    case TCvPaletteType::ptTI99Adam: APalette.AddStdRGB(AdamColors[i]); break;
    case TCvPaletteType::ptTI99Convert9918: APalette.AddStdRGB(Convert9918Colors[i]); break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

}  // namespace

void LoadTI99Palette(TCvPalette256& APalette, TCvPaletteType AType, TCvPaletteMode AMode) {
  APalette.Clear();
  switch (AMode) {
    case TCvPaletteMode::pmBlackWhite:
      for (const int32_t code : {1, 15}) AddCode(APalette, AType, code);
      break;
    case TCvPaletteMode::pmGray:
      // Gray adds code 14 between black and white. Its entry has equal red, green and blue in
      // every table: (0.8, 0.8, 0.8) in linear light, or 204 or 200 as bytes.
      for (const int32_t code : {1, 14, 15}) AddCode(APalette, AType, code);
      break;
    case TCvPaletteMode::pmColor:
      for (int32_t code = 0; code < TI99ColorCount; ++code) AddCode(APalette, AType, code);
      // Entry 0 is code 0 here because the palette was just cleared and the codes start at 0. In
      // three of the tables codes 0 and 1 are both (0, 0, 0), and only entry 0 carries the skip
      // flag.
      APalette.PColors(0)->Skip = true;
      break;
    // An unknown mode adds nothing, so AddCode never runs and an unknown palette type raises no
    // error in that case.
    default: break;
  }
}

}  // namespace CvPlatformTI99
