/*
 * Writes and checks the four-byte tag at the start of a PC8000 screen file, and builds the
 * machine's palettes in two variants. The Linear variant is computed from channel levels with
 * AddLinRGB, and the DDp variant comes from a fixed table of 8-bit colours. LoadPC8000Palette
 * checks the type, clears the palette and hands the mode to one of the two helpers. Each helper
 * raises on a mode it does not know.
 */
#include "platforms/other/CvPlatformPC8000.h"

#include <cstring>

#include "core/CvExceptions.h"

namespace CvPlatformPC8000 {

namespace {

constexpr uint8_t PC8000Tag[PC8000TagSize] = {'P', 'C', '8', 0};

constexpr TCvStdRGBColor PC8000DDpColors[16] = {
    {8, 8, 8},       {8, 8, 8},     {8, 223, 7},     {7, 247, 7},     {7, 9, 220},   {6, 9, 246},
    {8, 231, 231},   {7, 245, 245}, {222, 9, 6},     {248, 9, 8},     {234, 232, 8}, {248, 246, 7},
    {232, 9, 232},   {247, 9, 245}, {235, 235, 235}, {246, 246, 246}};

void LoadPC8000Linear(TCvPalette256& APalette, TCvPaletteMode AMode) {
  // Levels run from 0 to 1 in linear RGB, so 0.5 is the dim level and 1 the bright one.
  const auto gray = [&APalette](double ALevel) { APalette.AddLinRGB({ALevel, ALevel, ALevel}); };
  switch (AMode) {
    case TCvPaletteMode::pmBlackWhite:
      gray(0);
      gray(1);
      break;
    case TCvPaletteMode::pmGray:
      gray(0);
      gray(0.5);
      gray(1);
      break;
    case TCvPaletteMode::pmColor:
      gray(0);
      // Numbers 0 and 1 are both black, so the dim and bright forms of c = 0 are both level 0.
      gray(0);
      // Colour c in the order of its number: (red, blue, green) counting up.
      for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j)
          for (int32_t k = 0; k < 2; ++k) {
            // Black (c = 0) and white (c = 7) are skipped here: their entries are added before and
            // after the loop. Example: i = 0, j = 1, k = 0 is c = 2 (blue), which gives entries 4
            // and 5 as (0, 0, 0.5) and (0, 0, 1).
            if (i + j + k == 0 || i + j + k == 3) continue;
            for (const double level : {0.5, 1.0}) APalette.AddLinRGB({i * level, k * level, j * level});
          }
      gray(0.5);
      gray(1);
      break;
    default: RaiseOSError(87);
  }
}

void LoadPC8000DDp(TCvPalette256& APalette, TCvPaletteMode AMode) {
  switch (AMode) {
    case TCvPaletteMode::pmBlackWhite:
      // Uses the same values as table entries 0 and 15; the gray mode below adds entry 14 between
      // them.
      APalette.AddRGB(8, 8, 8);
      APalette.AddRGB(246, 246, 246);
      break;
    case TCvPaletteMode::pmGray:
      APalette.AddRGB(8, 8, 8);
      APalette.AddRGB(235, 235, 235);
      APalette.AddRGB(246, 246, 246);
      break;
    case TCvPaletteMode::pmColor:
      for (const TCvStdRGBColor& c : PC8000DDpColors) APalette.AddStdRGB(c);
      break;
    default: RaiseOSError(87);
  }
}

}  // namespace

void WritePC8000Tag(std::span<uint8_t> AData) {
  // A span shorter than the tag raises the internal error instead of being written past its end.
  if (AData.size() < size_t(PC8000TagSize)) RaiseInternalError();
  std::memcpy(AData.data(), PC8000Tag, PC8000TagSize);
}

bool IsPC8000Tag(std::span<const uint8_t> AData) {
  // The size test comes first, so memcmp never reads beyond the span; data shorter than the tag is
  // not a tag.
  return AData.size() >= size_t(PC8000TagSize) && std::memcmp(AData.data(), PC8000Tag, PC8000TagSize) == 0;
}

void LoadPC8000Palette(TCvPalette256& APalette, TCvPaletteType AType, TCvPaletteMode AMode) {
  // The type is checked before Clear, so an unknown type leaves APalette untouched. An unknown
  // mode is caught in the helper after Clear, so it leaves APalette empty.
  if (AType != TCvPaletteType::ptColoredLinear && AType != TCvPaletteType::ptColoredDDp) RaiseOSError(87);
  APalette.Clear();
  if (AType == TCvPaletteType::ptColoredLinear)
    LoadPC8000Linear(APalette, AMode);
  else
    LoadPC8000DDp(APalette, AMode);
}

}  // namespace CvPlatformPC8000
