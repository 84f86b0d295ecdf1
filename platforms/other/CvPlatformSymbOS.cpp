/*
 * Fills a palette with the SymbOS colours: either four evenly spaced grays, or the 16 entries of
 * SymbOSColorTable mapped through one of three sets of level values.
 */
#include "platforms/other/CvPlatformSymbOS.h"

#include "core/CvExceptions.h"

namespace CvPlatformSymbOS {

const std::array<TCvSymbOSLevels, 16> SymbOSColorTable{{
    {2, 2, 1}, {0, 0, 0}, {2, 1, 0}, {1, 0, 0}, {0, 2, 2}, {0, 0, 1}, {1, 1, 2}, {0, 0, 2},
    {2, 2, 2}, {0, 1, 0}, {0, 2, 0}, {2, 0, 2}, {2, 2, 0}, {1, 1, 1}, {2, 1, 1}, {2, 0, 0},
}};

void LoadSymbOSGrayPalette(TCvPalette256& APalette) {
  APalette.Clear();
  for (uint8_t v : {0, 85, 170, 255}) APalette.AddRGB(v, v, v);
}

void LoadSymbOSPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  APalette.Clear();
  switch (AType) {
    case TCvPaletteType::ptColoredLinear: {
      static constexpr double linear[3] = {0.0, 0.5, 1.0};
      // Each level 0, 1 or 2 picks a linear-light value, so entry 0 with levels {2, 2, 1} becomes
      // (1.0, 1.0, 0.5).
      for (const TCvSymbOSLevels& c : SymbOSColorTable) APalette.AddLinRGB({linear[c.R], linear[c.G], linear[c.B]});
      break;
    }
    case TCvPaletteType::ptColoredMSX:
    case TCvPaletteType::ptColoredCPC: {
      // 3-bit levels 0, 4, 7 (v / 7 of full scale) or 4-bit levels 0, 8, 15 (v x 17).
      static constexpr uint8_t msx[3] = {0, 146, 255};
      static constexpr uint8_t cpc[3] = {0, 136, 255};
      // With the MSX levels that same entry gives the bytes (255, 255, 146), and with the CPC
      // levels it gives (255, 255, 136).
      const uint8_t* level = AType == TCvPaletteType::ptColoredMSX ? msx : cpc;
      for (const TCvSymbOSLevels& c : SymbOSColorTable) APalette.AddRGB(level[c.R], level[c.G], level[c.B]);
      break;
    }
    default: RaiseOSError(ERROR_INVALID_PASSWORD_CODE);
  }
}

}  // namespace CvPlatformSymbOS
