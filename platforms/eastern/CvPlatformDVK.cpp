/*
 * Fills the 64-colour KCGD palette and checks a ".pic" file by its header values and its exact
 * size.
 */
#include "platforms/eastern/CvPlatformDVK.h"

namespace CvPlatformDVK {

void GetDvkPalette(TCvPaletteType AType, TCvPalette256& APalette) {
  APalette.Clear();
  if (AType == TCvPaletteType::ptColoredLinear)
    APalette.FillBGR222();
  else
    APalette.FillBGR222Levels({0, 128, 192, 255});
}

// Rows round up to whole words of four pixels; the 20 are the 4 header and 16 palette bytes, so
// 400 x 240 gives 100 x 2 x 240 + 20 = 48020.
int64_t DvkPicFileSize(int64_t AWidth, int64_t AHeight) { return (AWidth + 3) / 4 * 2 * AHeight + 20; }

bool IsDvkPicFile(const uint8_t* AData, int64_t ASize) {
  if (ASize < 4) return false;
  const int32_t width = AData[0] | (AData[1] << 8);
  const int32_t height = AData[2] | (AData[3] << 8);
  return width >= 1 && width <= DvkMaxWidth && height >= 1 && height <= DvkMaxHeight &&
         ASize == DvkPicFileSize(width, height);
}

// Reads 16 bytes with no size check, so AData must hold them.
bool IsDvkPicPalette(const uint8_t* AData) {
  for (int32_t i = 0; i < DvkPaletteSize; ++i)
    if (AData[i] > 63) return false;
  return true;
}

}  // namespace CvPlatformDVK
