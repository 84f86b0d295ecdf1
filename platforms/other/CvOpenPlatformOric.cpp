/*
 * Reads an 8000-byte Oric screen. The constructor fixes a 240 x 200 picture with 3 bits per pixel,
 * and Detect accepts only that exact size, adding the extension flag for ".hir" or ".hrs". Load
 * walks each row's 40 bytes from left to right. A byte with bit 6 clear changes the row's ink or
 * paper, while a byte with bit 6 set gives six pixels.
 */
#include "platforms/other/CvOpenPlatformOric.h"

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"

namespace CvOpenPlatformOric {

namespace {

constexpr int32_t Columns = 40;
constexpr int32_t Rows = 200;
// 40 bytes times 200 rows gives 8000 bytes.
constexpr int64_t ScreenSize = int64_t(Columns) * Rows;

}  // namespace

TCvOricEngine::TCvOricEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Oric";
  FWidth = Columns * 6;
  FHeight = Rows;
  FBits = 3;
}

TCvDetectResult TCvOricEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != ScreenSize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".hir" || ASource.Extension() == ".hrs") result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvOricEngine::Load() {
  FPalette->Clear();
  // Black, red, green, yellow, blue, magenta, cyan, white: bit 0 red, bit 1 green, bit 2 blue.
  for (int32_t c = 0; c < 8; ++c) FPalette->AddLinRGB({double(c & 1), double((c >> 1) & 1), double((c >> 2) & 1)});
  const uint8_t* screen = FData.Ptr(0, ScreenSize);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < Rows; ++y) {
    // Each row starts again with white ink on black paper, since an attribute lasts only to the
    // end of its own row.
    int32_t ink = 7, paper = 0;
    for (int32_t c = 0; c < Columns; ++c) {
      const uint8_t b = screen[y * Columns + c];
      const bool inverted = (b & 0x80) != 0;
      const bool pixels = (b & 0x40) != 0;
      if (!pixels) {
        // Values 0..7 set the ink and 16..23 set the paper; any other attribute value changes
        // neither.
        const int32_t v = b & 63;
        if (v < 8)
          ink = v;
        else if (v >= 16 && v < 24)
          paper = v - 16;
      }
      for (int32_t k = 0; k < 6; ++k) {
        // Bit 5 is the leftmost pixel: k = 0 tests 0x20 and k = 5 tests 0x01. An attribute byte
        // draws six pixels of paper.
        int32_t color = pixels && (b & (0x20 >> k)) != 0 ? ink : paper;
        // Inverting flips all three colour bits, so yellow 3 becomes blue 4.
        if (inverted) color = 7 - color;
        bitmap->SetPixel(c * 6 + k, y, color);
      }
    }
  }
  return bitmap;
}

}  // namespace CvOpenPlatformOric

void RegisterOricSourceEngines() {
  using namespace CvOpenPlatformOric;
  RegisterSourceEngine(SourceEngineClass<TCvOricEngine>("TCvOricEngine"));
}
