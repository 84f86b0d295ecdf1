/*
 * Checks the MSBMP file header and maps colour bytes to RGB at two bits per channel, each scaled
 * by 85.
 */
#include "platforms/other/CvPlatformSegaMasterSystem.h"

#include <cstring>

namespace CvPlatformSegaMasterSystem {

bool IsMSBMPHeader(const uint8_t* AData, int64_t ASize) {
  if (!AData || ASize < 9 || std::memcmp(AData, "MSBMP", 5) != 0) return false;
  const int64_t text = AData[6];
  const int64_t state = int64_t(AData[7]) | int64_t(AData[8]) << 8;
  // Byte 6 is the text offset and bytes 7-8 the little-endian state offset. Example: a state
  // offset of 100 requires a file of exactly 16564 bytes.
  return text > 8 && state > 9 && state > text && ASize == state + MSBMPStateSize;
}

TCvStdRGBColor SegaMasterSystemColor(uint8_t AByte) {
  return {uint8_t((AByte & 3) * 85), uint8_t((AByte >> 2 & 3) * 85), uint8_t((AByte >> 4 & 3) * 85)};
}

void LoadSegaMasterSystemPalette(TCvPalette256& APalette) {
  APalette.Clear();
  for (int32_t i = 0; i < 64; ++i) APalette.AddStdRGB(SegaMasterSystemColor(uint8_t(i)));
}

}  // namespace CvPlatformSegaMasterSystem
