#include "platforms/eastern/CvPlatformVector.h"

#include <array>

#include "core/CvExceptions.h"

namespace CvPlatformVector {

namespace {

// Red and green take eight levels, blue four; the master palettes are
// separable, so a kind is its two level lists.
struct TVectorLevels {
  std::array<uint8_t, 8> RedGreen;
  std::array<uint8_t, 4> Blue;
};

constexpr TVectorLevels VectorEMULevels{{0x00, 0x32, 0x5C, 0x7F, 0x9F, 0xBF, 0xDF, 0xFF}, {0x00, 0x7F, 0xBF, 0xFF}};
constexpr TVectorLevels VectorVirtualLevels{{0x00, 0x26, 0x4B, 0x71, 0x8E, 0xB4, 0xD9, 0xFF},
                                            {0x00, 0x58, 0xA7, 0xFF}};

void FillVectorLevels(TCvPalette256& APalette, const TVectorLevels& ALevels) {
  for (int32_t code = 0; code < 256; ++code)
    APalette.AddRGB(ALevels.RedGreen[code & 7], ALevels.RedGreen[(code >> 3) & 7], ALevels.Blue[code >> 6]);
}

}  // namespace

void LoadVectorPalette(TCvPaletteType AType, TCvPalette256& APalette) {
  APalette.Clear();
  switch (AType) {
    case TCvPaletteType::ptColoredLinear: APalette.FillBGR233(); break;
    case TCvPaletteType::ptColoredEMU: FillVectorLevels(APalette, VectorEMULevels); break;
    case TCvPaletteType::ptColoredVirtualVector: FillVectorLevels(APalette, VectorVirtualLevels); break;
    default: RaiseOSError(87);
  }
}

}  // namespace CvPlatformVector
