/*
 * Holds the Okean-240 palette and background tables and loads palettes from them. A loader can put
 * a background in place of entry 0, and the pair mixes can be built from either kind of palette.
 * Every loader first validates through CheckOkeanArguments, then clears the palette, and index 0
 * leaves it empty.
 */
#include "platforms/eastern/CvPlatformOkean240.h"

#include "core/CvExceptions.h"

namespace CvPlatformOkean240 {

// Row n is palette AIndex n + 1; rows 0, 3, 4 and 5 begin with black and are the ones
// OkeanPaletteHasBackground accepts by their 1-based numbers.
const std::array<std::array<TCvStdRGBColor, 4>, OkeanPaletteCount> OkeanPalettes{{
    {{{0x00, 0x00, 0x00}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}}},
    {{{0xFF, 0xFF, 0xFF}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}}},
    {{{0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00}}},
    {{{0x00, 0x00, 0x00}, {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF}}},
    {{{0x00, 0x00, 0x00}, {0xFF, 0x00, 0x00}, {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0xFF}}},
    {{{0x00, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00}}},
    {{{0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0xFF}}},
}};

// Linear values, added with AddLinRGB instead of being converted from 8-bit colours.
const std::array<TCvLinRGBColor, OkeanBackgroundCount> OkeanBackgrounds{{
    {0, 0, 0},
    {0.5, 0, 0},
    {0, 0, 0.5},
    {0.5, 0, 0.5},
    {0, 0.5, 0},
    {0.5, 0.5, 0},
    {0, 0.5, 0.5},
    {0.5, 0.5, 0.5},
}};

namespace {
void CheckOkeanArguments(int32_t AIndex, int32_t ABackground) {
  // AIndex may equal OkeanPaletteCount because it counts from 1; ABackground is a plain 0-based
  // index.
  if (AIndex < 0 || AIndex > OkeanPaletteCount || ABackground < 0 || ABackground >= OkeanBackgroundCount)
    RaiseInternalError();
}
}  // namespace

bool OkeanPaletteHasBackground(int32_t AIndex) { return AIndex == 1 || AIndex == 4 || AIndex == 5 || AIndex == 6; }

void LoadOkeanPalette(int32_t AIndex, TCvPalette256& APalette) {
  // Passing background 0 means only AIndex is really checked here.
  CheckOkeanArguments(AIndex, 0);
  APalette.Clear();
  if (AIndex == 0) return;
  for (const TCvStdRGBColor& c : OkeanPalettes[size_t(AIndex - 1)]) APalette.AddStdRGB(c);
}

void LoadOkeanPaletteWithBackground(int32_t AIndex, int32_t ABackground, TCvPalette256& APalette) {
  CheckOkeanArguments(AIndex, ABackground);
  APalette.Clear();
  if (AIndex == 0) return;
  const auto& colors = OkeanPalettes[size_t(AIndex - 1)];
  // Only entry 0 differs between the two branches; entries 1..3 always come from the table.
  if (OkeanPaletteHasBackground(AIndex))
    APalette.AddLinRGB(OkeanBackgrounds[size_t(ABackground)]);
  else
    APalette.AddStdRGB(colors[0]);
  for (size_t i = 1; i < colors.size(); ++i) APalette.AddStdRGB(colors[i]);
}

// The mixes are built from one palette loaded into a local, so a bad argument raises before
// BuildMixes.
void MakeOkeanMixPalette(int32_t AIndex, int32_t AMaxFlickering, TCvPalette256& APalette) {
  TCvPalette256 base;
  LoadOkeanPalette(AIndex, base);
  APalette.BuildMixes(&base, AMaxFlickering, 0);
}

void MakeOkeanMixPaletteWithBackground(int32_t AIndex, int32_t ABackground, int32_t AMaxFlickering,
                                       TCvPalette256& APalette) {
  TCvPalette256 base;
  LoadOkeanPaletteWithBackground(AIndex, ABackground, base);
  APalette.BuildMixes(&base, AMaxFlickering, 0);
}

}  // namespace CvPlatformOkean240
