/*
 * Reads 16000-byte Elektronika MS 0515 screens of 200 lines of 80 bytes, either as 320 x 200
 * colour cells or as a 640 x 200 bit image. The black-and-white reader inherits Detect from the
 * colour reader and so accepts the same files.
 */
#include "platforms/eastern/CvOpenPlatformElectronikaMS0515.h"

#include <algorithm>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"

namespace CvOpenPlatformElectronikaMS0515 {

namespace {
// 200 lines of 80 bytes.
constexpr int64_t MS0515FileSize = 16000;
constexpr int32_t MS0515LineBytes = 80;
}  // namespace

TCvMS0515Engine::TCvMS0515Engine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Elektronika MC 0515";
  FDefaultExtension = ".scr";
  FWidth = 320;
  FHeight = 200;
  FBits = 4;
}

TCvDetectResult TCvMS0515Engine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != MS0515FileSize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".scr") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvMS0515Engine::Load() {
  SetZxSpectrumPalette(188);
  const uint8_t* data = FData.Ptr(0, MS0515FileSize);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t cx = 0; cx < 40; ++cx) {
      // A line is 40 cells of two bytes: eight pixels, then the attribute that gives their paper
      // and ink.
      const uint8_t* cell = data + MS0515LineBytes * y + 2 * cx;
      int32_t paper = 0, ink = 0;
      DecodeZxAttribute(cell[1], paper, ink);
      PutInkPaperByte(*bitmap, cell[0], paper, ink, cx, y, 8);
    }
  return bitmap;
}

TCvMS0515BWEngine::TCvMS0515BWEngine(TCvLoadSource& ASource) : TCvMS0515Engine(ASource) {
  FWidth = 640;
  FBits = 1;
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
}

std::unique_ptr<TCvBitmap> TCvMS0515BWEngine::Load() {
  SetBlackWhitePalette(false);
  const uint8_t* data = FData.Ptr(0, MS0515FileSize);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    std::copy(data + MS0515LineBytes * y, data + MS0515LineBytes * (y + 1), bitmap->GetScanline(y));
  return bitmap;
}

}  // namespace CvOpenPlatformElectronikaMS0515

void RegisterElectronikaMS0515SourceEngines() {
  using namespace CvOpenPlatformElectronikaMS0515;
  RegisterSourceEngine(SourceEngineClass<TCvMS0515Engine>("TCvMS0515Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvMS0515BWEngine>("TCvMS0515BWEngine"));
}
