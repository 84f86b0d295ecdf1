/*
 * Builds the PMD 85 palettes, each a black entry followed by the entries of the chosen type or of
 * the user's custom colours, and the ColorAce palette. Every colour passes through AddPMD85Color.
 * PMD85PaletteLetter maps a palette type to a letter by its distance from ptPMD85A.
 */
#include "platforms/eastern/CvPlatformPMD85.h"

#include "core/CvExceptions.h"

namespace CvPlatformPMD85 {

namespace {

using T = TCvPaletteType;

// White and black go in as exact linear values.
void AddPMD85Color(TCvPalette256& APalette, const TCvStdRGBColor& AColor) {
  // Only exact matches become linear; any other colour, even one close to white, goes in as an
  // 8-bit colour.
  if (AColor == TCvStdRGBColor{0xFF, 0xFF, 0xFF})
    APalette.AddLinRGB({1.0, 1.0, 1.0});
  else if (AColor == TCvStdRGBColor{0, 0, 0})
    APalette.AddLinRGB({0.0, 0.0, 0.0});
  else
    APalette.AddStdRGB(AColor);
}

void AddPMD85Colors(TCvPalette256& APalette, std::initializer_list<uint32_t> AColors) {
  // Each value is 0xRRGGBB: 0x50FF50 gives red 0x50, green 0xFF, blue 0x50.
  for (const uint32_t c : AColors) AddPMD85Color(APalette, {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
}

}  // namespace

void LoadPMD85Palette(const TCvDestEngineOptions* AOptions, TCvPalette256& APalette, TCvPaletteType AType) {
  APalette.Clear();
  // Black comes first for every type, so attribute a selects entry a + 1.
  AddPMD85Colors(APalette, {0x000000});
  switch (AType) {
    case T::ptPMD85A: AddPMD85Colors(APalette, {0xFFFFFF, 0xBFBFBF}); break;
    case T::ptPMD85B: AddPMD85Colors(APalette, {0xFFFFFF, 0xDFDFDF, 0xBFBFBF, 0xA0A0A0}); break;
    case T::ptPMD85C: AddPMD85Colors(APalette, {0xA0A0A0, 0xBFBFBF, 0xDFDFDF, 0xFFFFFF}); break;
    case T::ptPMD85D: AddPMD85Colors(APalette, {0x50FF50, 0xFFFF50, 0x50FFFF, 0xFFFFFF}); break;
    case T::ptPMD85E: AddPMD85Colors(APalette, {0x50FF50, 0xFF5050, 0x5050FF, 0xFF50FF}); break;
    case T::ptPMD85F: AddPMD85Colors(APalette, {0xFFFFFF, 0x00A000, 0xFF5050, 0xA00000}); break;
    case T::ptPMD85GCustom:
      // Only the custom type reads AOptions; a null one raises after black was added, so APalette
      // then holds just black.
      if (!AOptions) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
      for (const TCvStdRGBColor& c : AOptions->CustomColors()) AddPMD85Color(APalette, c);
      break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

void LoadPMD85ColorAcePalette(TCvPalette256& APalette) {
  APalette.Clear();
  AddPMD85Colors(APalette, {0x000000, 0x5050FF, 0xFF5050, 0xFF50FF, 0x50FF50, 0x50FFFF, 0xFFFF00, 0xFFFFFF});
}

char PMD85PaletteLetter(TCvPaletteType AType) {
  // Counted from the numeric value of ptPMD85A: an offset of 3 gives 'D', and an offset outside
  // 0..7 raises.
  const int32_t i = int32_t(AType) - int32_t(T::ptPMD85A);
  if (i < 0 || i > 7) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  return char('A' + i);
}

}  // namespace CvPlatformPMD85
