#pragma once
// Pictures and palettes the HRXC writer tests share: plain colours, bands of
// colours across the 512 x 192 screen, and a photo-like gradient.
#include <cstdint>
#include <vector>

#include "WriterTestSupport.h"
#include "core/CvPalette.h"

namespace hrxc_test {

inline TCvStdRGBColor Grey(int32_t A) { return {uint8_t(A), uint8_t(A), uint8_t(A)}; }

inline TCvPalette256 PaletteOf(const std::vector<TCvStdRGBColor>& AColours) {
  TCvPalette256 palette;
  for (const TCvStdRGBColor& c : AColours) palette.AddStdRGB(c);
  return palette;
}

inline TBitmap32 Bands(const std::vector<TColor32>& AColours) {
  TBitmap32 picture(512, 192);
  const int32_t width = 512 / int32_t(AColours.size());
  for (size_t i = 0; i < AColours.size(); ++i)
    writer_test::Fill(picture, int32_t(i) * width, 0, width, 192, AColours[i]);
  return picture;
}

inline TBitmap32 Photo() {
  TBitmap32 picture(512, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 512; ++x)
      picture.ScanLine(y)[x] =
          CvColor32(uint8_t(x / 2), uint8_t(y * 255 / 191), uint8_t(((x / 7) * 53 + (y / 5) * 31) & 0xFF));
  return picture;
}

}  // namespace hrxc_test
