#include "platforms/zx/CvSavePlatformElementZXHGFX.h"

#include "core/CvExceptions.h"
#include "platforms/zx/CvPlatformElementZX.h"

namespace CvSavePlatformElementZX {

TCvElementZXHGFXScreen::TCvElementZXHGFXScreen(int32_t AWidth, int32_t AHeight, int32_t APlaneCount,
                                               std::span<uint8_t> ABits, int32_t APaletteCount)
    : TCvBitmapData(AWidth, AHeight, ABits),
      FPlaneCount(APlaneCount),
      FPaletteCount(APaletteCount),
      FPlaneSize(size_t(AWidth) * size_t(AHeight) / 8) {
  if (APlaneCount < 1 || APlaneCount > 8 || AWidth % 8 != 0 || APaletteCount < 0 ||
      APaletteCount > (1 << APlaneCount))
    RaiseInternalError();
  if (FPaletteCount == 0) FPaletteCount = 1 << APlaneCount;
  if (int64_t(ABits.size()) < int64_t(APlaneCount) * int64_t(FPlaneSize) + 3 * int64_t(FPaletteCount))
    RaiseInternalError();
  SetBytesPerLine(AWidth / 8);
}

void TCvElementZXHGFXScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = size_t(Y) * size_t(BytesPerLine()) + size_t(X >> 3);
  const auto mask = uint8_t(0x80 >> (X & 7));
  uint8_t* bits = Bits();
  for (int32_t p = 0; p < FPlaneCount; ++p) {
    uint8_t& b = bits[size_t(p) * FPlaneSize + offset];
    if ((AColor >> p) & 1)
      b = uint8_t(b | mask);
    else
      b = uint8_t(b & ~mask);
  }
}

void TCvElementZXHGFXScreen::WritePalette(const TCvPalette256& APalette) {
  const int32_t count = APalette.Count();
  if (count > FPaletteCount) RaiseInternalError();
  uint8_t* area = BytesAt(size_t(FPlaneCount) * FPlaneSize, size_t(count) * 3);
  for (int32_t i = 0; i < count; ++i) {
    const TCvStdRGBColor c = APalette.GetStdRGB(i);
    area[3 * i] = c.B;
    area[3 * i + 1] = c.G;
    area[3 * i + 2] = c.R;
  }
}

}  // namespace CvSavePlatformElementZX
