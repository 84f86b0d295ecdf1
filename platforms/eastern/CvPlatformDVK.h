#pragma once
// The DVK KCGD's 64 colours and the checks of its ".pic" file: a header of
// width and height, pixel rows bottom up as 16-bit words of four nibbles,
// and 16 palette bytes at the end.
#include <cstdint>

#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformDVK {

constexpr int32_t DvkMaxWidth = 400;
constexpr int32_t DvkMaxHeight = 240;
constexpr int32_t DvkPaletteSize = 16;

// Index B x 16 + G x 4 + R with 2-bit levels: "Linear" 0, 85, 170, 255;
// "EmuStudio" (and any other type) 0, 128, 192, 255.
void GetDvkPalette(TCvPaletteType AType, TCvPalette256& APalette);
// The size of a file of AWidth x AHeight pixels: header, rows of words, palette.
int64_t DvkPicFileSize(int64_t AWidth, int64_t AHeight);
// Width 1..400, height 1..240 and ASize the size they need.
bool IsDvkPicFile(const uint8_t* AData, int64_t ASize);
// Each of the 16 bytes names one of the 64 colours.
bool IsDvkPicPalette(const uint8_t* AData);

}  // namespace CvPlatformDVK
