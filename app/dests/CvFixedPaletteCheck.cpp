#include "app/dests/CvFixedPaletteCheck.h"

#include <string>

#include "core/CvDestEngineOptions.h"
#include "core/CvExceptions.h"

void CheckFixedPalette(const TCvDestEngineOptions& AOptions, int32_t AMaxColors) {
  const int32_t count = AOptions.GetFixedPalette()->Count();
  if (count > AMaxColors)
    throw Exception("The fixed palette has " + std::to_string(count) + " colors, more than the " +
                    std::to_string(AMaxColors) + " this mode can show.");
}
