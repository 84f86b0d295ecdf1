/*
 * Loads the Specialist palette of a mode and maps colour codes to ink indexes through the
 * SpecialistCodes5 and SpecialistCodes8 tables. The Is routines tell whether a code appears
 * anywhere in their table. The Ink routines return its position and give 0 both for entry 0 and
 * for a code not found.
 */
#include "platforms/eastern/CvPlatformSpecialist.h"

#include <algorithm>

#include "core/CvExceptions.h"

namespace CvPlatformSpecialist {

namespace {

// Each value is 0xRRGGBB, added as an 8-bit colour.
void AddSpecialistColors(TCvPalette256& APalette, std::initializer_list<uint32_t> AColors) {
  for (const uint32_t c : AColors) APalette.AddStdRGB({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
}

}  // namespace

void LoadSpecialistPalette(TCvPaletteMode AMode, TCvPalette256& APalette) {
  APalette.Clear();
  // Any mode other than the five handled raises, leaving APalette empty after Clear.
  switch (AMode) {
    case TCvPaletteMode::pmBlackWhite: APalette.SetBlackWhite(); break;
    case TCvPaletteMode::pmGray: AddSpecialistColors(APalette, {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF}); break;
    // Runs from white to black, the opposite of the gray mode, which runs from dark to light.
    case TCvPaletteMode::pmColors5:
      AddSpecialistColors(APalette, {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x000000});
      break;
    case TCvPaletteMode::pmColors8:
      AddSpecialistColors(APalette,
                          {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000});
      break;
    case TCvPaletteMode::pmColor:
      AddSpecialistColors(APalette, {0x000000, 0x0000C0, 0x00C000, 0x00C0C0, 0xC00000, 0xC000C0, 0xC0C000, 0xC0C0C0,
                                     0x808080, 0x8080FF, 0x80FF80, 0x80FFFF, 0xFF8080, 0xFF80FF, 0xFFFF80, 0xFFFFFF});
      break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

// A linear search over the whole table, entry 0 included.
bool IsSpecialistCode5(uint8_t ACode) {
  return std::find(SpecialistCodes5.begin(), SpecialistCodes5.end(), ACode) != SpecialistCodes5.end();
}

bool IsSpecialistCode8(uint8_t ACode) {
  return std::find(SpecialistCodes8.begin(), SpecialistCodes8.end(), ACode) != SpecialistCodes8.end();
}

// Looks only at entries 1..3: a code matching entry 0 or none returns 0, and when codes repeat the
// first matching entry wins.
int32_t SpecialistInk5(uint8_t ACode) {
  // $00 is white; black ink shares it.
  for (int32_t i = 1; i < 4; ++i)
    if (SpecialistCodes5[size_t(i)] == ACode) return i;
  return 0;
}

// Looks only at entries 1..7; a code found in none of them gives ink 0.
int32_t SpecialistInk8(uint8_t ACode) {
  for (int32_t i = 1; i < 8; ++i)
    if (SpecialistCodes8[size_t(i)] == ACode) return i;
  return 0;
}

}  // namespace CvPlatformSpecialist
