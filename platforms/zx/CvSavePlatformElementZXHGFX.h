#pragma once
// The ElementZX HGFX screens: up to eight bit planes of the whole picture,
// no attribute cells, followed by the palette of free 24-bit colours. The
// planar writers and the hold-and-modify writers (which store their 8-bit
// codes as eight planes) share this screen.
#include <cstdint>
#include <span>

#include "core/CvBitmap.h"
#include "core/CvPalette.h"

namespace CvSavePlatformElementZX {

// Plane p holds bit p of each pixel's value (plane 0 the least significant
// bit): H rows of W / 8 bytes, the leftmost pixel in bit 7. Written only:
// reads answer 0; Mirrored maps X to W - 1 - X.
class TCvElementZXHGFXScreen : public TCvBitmapData {
public:
  // ABits must hold the planes and APaletteCount palette entries (0: the
  // 2^APlaneCount a planar file has; the hold-and-modify files keep 64 after
  // their 8 planes).
  TCvElementZXHGFXScreen(int32_t AWidth, int32_t AHeight, int32_t APlaneCount, std::span<uint8_t> ABits,
                         int32_t APaletteCount = 0);

  int32_t PlaneCount() const { return FPlaneCount; }
  size_t PlaneSize() const { return FPlaneSize; }

  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  // After the last plane: B, G, R of each entry of APalette (only its
  // entries; the rest of the area stays as it is). More entries than the
  // area holds is an internal error.
  void WritePalette(const TCvPalette256& APalette);

private:
  int32_t FPlaneCount;
  int32_t FPaletteCount;
  size_t FPlaneSize;
};

}  // namespace CvSavePlatformElementZX
