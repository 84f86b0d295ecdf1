/*
 * Reads Irisha screen dumps whose geometry comes from the file size alone: 8000 bytes give 320 x
 * 200 pixels, any other size 640 x 200, at 1 bit a pixel. Detect admits only 8000 or 16000 bytes,
 * and Load copies each row of width/8 bytes unchanged into a 1-bit bitmap with a black-and-white
 * palette.
 */
#include "platforms/eastern/CvOpenPlatformIrisha.h"

#include <cstring>

namespace CvOpenPlatformIrisha {

TCvIrishaEngine::TCvIrishaEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Irisha";
  FDefaultExtension = ".pic";
  if (ASource.Size() == 8000) {
    FWidth = 320;
    FDefaultPixelAspect = TCvPixelAspect::pa5x6;
  } else {
    FWidth = 640;
    FDefaultPixelAspect = TCvPixelAspect::pa5x12;
  }
  FHeight = 200;
  FBits = 1;
}

TCvDetectResult TCvIrishaEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 8000 && ASource.Size() != 16000) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".pic") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvIrishaEngine::Load() {
  SetBlackWhitePalette(false);
  const int32_t rowBytes = FWidth / 8;
  // Takes exactly rowBytes * FHeight bytes, e.g. 40 * 200 = 8000, which is the whole file, with
  // rows stored back to back.
  const uint8_t* data = FData.Ptr(0, int64_t(rowBytes) * FHeight);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    std::memcpy(bitmap->ScanLines(y), data + size_t(y) * size_t(rowBytes), size_t(rowBytes));
  return bitmap;
}

}  // namespace CvOpenPlatformIrisha

void RegisterIrishaSourceEngines() {
  using namespace CvOpenPlatformIrisha;
  RegisterSourceEngine(SourceEngineClass<TCvIrishaEngine>("TCvIrishaEngine"));
}
