/*
 * Checks the fixed palette in a mode's options against what that mode can show, and throws an
 * Exception with a message at the first breach. It returns nothing when the palette passes.
 */
#include "app/dests/CvFixedPaletteCheck.h"

#include <cstdio>
#include <string>

#include "core/CvDestEngineOptions.h"
#include "core/CvExceptions.h"
#include "core/CvPalette.h"

void CheckFixedPalette(const TCvDestEngineOptions& AOptions, int32_t AMaxColors) {
  const int32_t count = AOptions.GetFixedPalette()->Count();
  if (count > AMaxColors)
    throw Exception("The fixed palette has " + std::to_string(count) + " colors, more than the " +
                    std::to_string(AMaxColors) + " this mode can show.");
}

void CheckFixedColors(const TCvDestEngineOptions& AOptions, const TCvPalette& AColors) {
  const TCvPalette256& fixed = *AOptions.GetFixedPalette();
  for (int32_t i = 0; i < fixed.Count(); ++i) {
    const TCvStdRGBColor c = fixed.GetStdRGB(i);
    // A fixed colour counts as shown only when the nearest colour in AColors equals it exactly. An
    // empty AColors refuses the first fixed colour, and an empty fixed palette always passes.
    if (AColors.GetCount() > 0 && AColors.GetStdRGB(AColors.FindNearestStdRGB(c)) == c) continue;
    char hex[8];
    // Six hex digits and the terminator fill the 8-byte buffer; for example R=255, G=0, B=16
    // prints FF0010.
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.R, c.G, c.B);
    throw Exception("The fixed palette has the color " + std::string(hex) + ", which this mode cannot show.");
  }
}
