/*
 * Builds the ElementZX base and two-frame palettes, and finds a pixel's byte in either screen
 * layout. The two-frame palette is built from the base palette and fills all 256 slots in order,
 * skipped or not, so entry i * 16 + j always mixes base colours i and j.
 */
#include "platforms/zx/CvPlatformElementZX.h"

#include "platforms/zx/CvPlatformZX.h"

namespace CvPlatformElementZX {

void LoadElementZXPalette(TCvPalette256& APalette) {
  APalette.Clear();
  APalette.FillGRBBright(ElementZXLevel);
}

void BuildElementZXGigaPalette(TCvPalette256& APalette) {
  TCvPalette256 base;
  LoadElementZXPalette(base);
  // BeginUpdate and EndUpdate bracket the refill; the catch still calls EndUpdate when an add
  // throws, then rethrows.
  APalette.BeginUpdate();
  try {
    APalette.Clear();
    for (int32_t i = 0; i < 16; ++i)
      for (int32_t j = 0; j < 16; ++j) {
        const TCvStdRGBColor a = base.GetStdRGB(i), b = base.GetStdRGB(j);
        // sRGB bytes, not linear light: the files were drawn for this mix.
        APalette.AddStdRGB({uint8_t((a.R + b.R) / 2), uint8_t((a.G + b.G) / 2), uint8_t((a.B + b.B) / 2)});
        // The flag goes on the entry just appended. For example, i = 3, j = 1 is entry 49, which
        // holds the same average as entry 19.
        if (j < i) APalette.PColors(i * 16 + j)->Skip = true;
      }
  } catch (...) {
    APalette.EndUpdate();
    throw;
  }
  APalette.EndUpdate();
}

size_t TCvElementZXLayout::PixelOffset(int32_t X, int32_t Y) const {
  // HRC rows follow one another, Width / 8 = 64 bytes each, so X = 16, Y = 2 gives 2 * 64 + 2 =
  // 130. The standard screen ORs the column byte into the interleaved line offset instead, which
  // works because that offset's low five bits are zero and X >> 3 is 0..31.
  if (Linear) return size_t(Y) * size_t(Width / 8) + size_t(X >> 3);
  return size_t(CvPlatformZxSpectrum::ZxLineOffset(Y) | (X >> 3));
}

}  // namespace CvPlatformElementZX
