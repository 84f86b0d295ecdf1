/*
 * Reads PP-01 dumps of PP01FileSize bytes, holding three planes of PP01PlaneSize bytes in the
 * order red, green, blue. Each plane has 32 bytes a line with the most significant bit leftmost. A
 * pixel's index takes blue as bit 0, red as bit 1 and green as bit 2.
 */
#include "platforms/eastern/CvOpenPlatformPP01.h"

#include "platforms/eastern/CvSavePlatformPP01.h"

namespace CvOpenPlatformPP01 {

using CvSavePlatformPP01::PP01FileSize;
using CvSavePlatformPP01::PP01PlaneSize;

TCvPP01Engine::TCvPP01Engine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "PP01";
  FDefaultExtension = ".01s";
  FWidth = 256;
  FHeight = 256;
  FBits = 3;
}

TCvDetectResult TCvPP01Engine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != PP01FileSize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".01s") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvPP01Engine::Load() {
  CvSavePlatformPP01::LoadPP01Palette(*FPalette);
  const uint8_t* red = FData.Ptr(0, PP01FileSize);
  const uint8_t* green = red + PP01PlaneSize;
  const uint8_t* blue = green + PP01PlaneSize;
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      // A line is 256 / 8 = 32 bytes, so x = 10, y = 3 reads offset 3*32 + 1 = 97 at shift 7-2 =
      // 5.
      const size_t offset = size_t(y) * 32 + size_t(x >> 3);
      const int32_t shift = 7 - (x & 7);
      // Red 1, green 0, blue 1 gives 2 | 0 | 1 = 3.
      const int32_t value = (((red[offset] >> shift) & 1) << 1) | (((green[offset] >> shift) & 1) << 2) |
                            ((blue[offset] >> shift) & 1);
      bitmap->SetPixel(x, y, value);
    }
  return bitmap;
}

}  // namespace CvOpenPlatformPP01

void RegisterPP01SourceEngines() {
  using namespace CvOpenPlatformPP01;
  RegisterSourceEngine(SourceEngineClass<TCvPP01Engine>("TCvPP01Engine"));
}
