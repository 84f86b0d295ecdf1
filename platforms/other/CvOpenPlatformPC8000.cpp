/*
 * Reads the PC8000 "vm2" stream. Detect needs both the exact stream size and a passing IsPC8000Tag
 * check. The constructor fixes a 256 x 192 picture with 4 bits per pixel, four pixel aspects and
 * two palette types. Load fills the palette in the chosen type, then draws each 8-pixel cell from
 * its pixel byte and its attribute byte.
 */
#include "platforms/other/CvOpenPlatformPC8000.h"

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/other/CvPlatformPC8000.h"

namespace CvOpenPlatformPC8000 {

using namespace CvPlatformPC8000;

TCvPC8000SourceEngine::TCvPC8000SourceEngine(TCvLoadSource& ASource)
    : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  using A = TCvPixelAspect;
  FPlatformName = "PC8000";
  FDefaultExtension = ".vm2";
  FWidth = 256;
  FHeight = 192;
  FBits = 4;
  // The set lists the aspects that can be chosen; pa1x1 is the default.
  for (const A aspect : {A::pa1x1, A::pa4x3, A::pa7x5, A::pa3x2}) FPixelAspects.set(size_t(aspect));
  FDefaultPixelAspect = A::pa1x1;
  FPaletteTypes = {TCvPaletteType::ptColoredLinear, TCvPaletteType::ptColoredDDp};
  FPaletteType = TCvPaletteType::ptColoredLinear;
}

TCvDetectResult TCvPC8000SourceEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != GetPC8000StreamSize() || !IsPC8000Tag({ASource.Data(), size_t(ASource.Size())})) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize | TCvDetectFlag::Content;
  if (ASource.Extension() == ".vm2") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvPC8000SourceEngine::Load() {
  const uint8_t* data = FData.Ptr(0, GetPC8000StreamSize());
  LoadPC8000Palette(*FPalette, FPaletteType, TCvPaletteMode::pmColor);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < 32; ++c) {
      const int32_t offset = PC8000ByteOffset(c, y);
      // The attribute byte lies PC8000PixelBytes past its pixel byte. Its high nibble and its low
      // nibble are passed as the cell's two colours.
      const uint8_t attr = data[offset + PC8000PixelBytes];
      PutInkPaperByte(*bitmap, data[offset], attr >> 4, attr & 15, c, y, 8);
    }
  return bitmap;
}

}  // namespace CvOpenPlatformPC8000

void RegisterPC8000SourceEngines() {
  RegisterSourceEngine(
      SourceEngineClass<CvOpenPlatformPC8000::TCvPC8000SourceEngine>("TCvPC8000SourceEngine"));
}
