// Readers of the Scorpion GMX screen files.
#include "platforms/zx/CvOpenPlatformScorpionGMX.h"

#include <span>

#include "platforms/zx/CvPlatformScorpionGMX.h"
#include "platforms/zx/CvPlatformZX.h"

namespace CvOpenPlatformScorpionGMX {

namespace {

// The file is two 16384-byte halves, pixel bytes in the first and attributes in the second. Each
// half uses 16000 bytes (200 lines x 80).
constexpr int32_t Gmx640FileSize = 32768;
// The 160 file is the header followed by 16000 picture bytes.
constexpr int32_t Gmx160FileSize = 16128;
constexpr int32_t Gmx160HeaderSize = CvPlatformScorpionGMX::ScorpionGMXHeaderSize;
constexpr int32_t GmxLines = 200;
constexpr int32_t GmxBytesPerLine = 80;
constexpr int32_t GmxPictureBytes = GmxLines * GmxBytesPerLine;
constexpr int32_t Gmx640AttrOffset = 16384;

// Adds only the extension flag, for ".c"; the other flags come from the caller.
TCvDetectResult WithExtension(TCvLoadSource& ASource, TCvDetectResult AResult) {
  if (ASource.Extension() == ".c") AResult |= TCvDetectFlag::Extension;
  return AResult;
}

}  // namespace

TCvScorpiorGMX640Engine::TCvScorpiorGMX640Engine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = "Scorpion GMX";
  FDefaultExtension = ".c";
  FWidth = 640;
  FHeight = GmxLines;
  FBits = 4;
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
  FPaletteType = SetZxSpectrumPaletteTypes();
  // The view ends at 16384 + 16000 = 32384, so the file's last 384 bytes are not read.
  FData = Source().Bytes().Sub(0, Gmx640AttrOffset + GmxPictureBytes);
}

TCvDetectResult TCvScorpiorGMX640Engine::Detect(TCvLoadSource& ASource) {
  // Only the exact size is checked.
  if (ASource.Size() != Gmx640FileSize) return {};
  return WithExtension(ASource, TCvDetectFlag::ExactSize);
}

std::unique_ptr<TCvBitmap> TCvScorpiorGMX640Engine::Load() {
  CvPlatformZxSpectrum::MakeZxSpectrumPalette(*FPalette, FPaletteType);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  const uint8_t* bits = FData.Ptr(0, GmxPictureBytes);
  const uint8_t* attrs = FData.Ptr(Gmx640AttrOffset, GmxPictureBytes);
  for (int32_t y = 0; y < GmxLines; ++y) {
    for (int32_t c = 0; c < GmxBytesPerLine; ++c) {
      // A pixel byte and its attribute share one offset, so cell c of line y has its attribute
      // 16384 bytes after its pixels. Lines are in plain top-to-bottom order, not the ZX screen
      // interleave.
      const int32_t offset = y * GmxBytesPerLine + c;
      int32_t paper, ink;
      DecodeZxAttribute(attrs[offset], paper, ink);
      // The width is always 8 because 80 cells x 8 fill the 640 columns exactly.
      PutInkPaperByte(*bitmap, bits[offset], paper, ink, c, y, 8);
    }
  }
  return bitmap;
}

TCvScorpiorGMX160Engine::TCvScorpiorGMX160Engine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = "Scorpion GMX";
  FDefaultExtension = ".c";
  FWidth = 160;
  FHeight = GmxLines;
  FBits = 4;
  FDefaultPixelAspect = TCvPixelAspect::pa2x1;
  FPaletteType = SetZxSpectrumPaletteTypes();
  // The picture starts right after the header and spans 16000 bytes.
  FData = Source().Bytes().Sub(Gmx160HeaderSize, GmxPictureBytes);
}

TCvDetectResult TCvScorpiorGMX160Engine::Detect(TCvLoadSource& ASource) {
  // Both the size and the header check must pass before anything is offered.
  if (ASource.Size() != Gmx160FileSize) return {};
  if (!CvPlatformScorpionGMX::IsScorpionGMXHeader(std::span<const uint8_t>(ASource.Data(), size_t(ASource.Size()))))
    return {};
  return WithExtension(ASource, TCvDetectFlag::Content | TCvDetectFlag::ExactSize);
}

std::unique_ptr<TCvBitmap> TCvScorpiorGMX160Engine::Load() {
  CvPlatformZxSpectrum::MakeZxSpectrumPalette(*FPalette, FPaletteType);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  const uint8_t* pairs = FData.Ptr(0, GmxPictureBytes);
  for (int32_t y = 0; y < GmxLines; ++y) {
    for (int32_t c = 0; c < GmxBytesPerLine; ++c) {
      // The left pixel is the paper field, the right one the ink field.
      int32_t left, right;
      DecodeZxAttribute(pairs[y * GmxBytesPerLine + c], left, right);
      // Each byte yields two pixels, so 80 bytes give the 160 columns; for example, byte c = 10
      // fills columns 20 and 21.
      bitmap->SetPixel(2 * c, y, left);
      bitmap->SetPixel(2 * c + 1, y, right);
    }
  }
  return bitmap;
}

void RegisterScorpionGMXSourceEngines() {
  // The 640 reader is registered first, then the 160 reader.
  RegisterSourceEngine(SourceEngineClass<TCvScorpiorGMX640Engine>("TCvScorpiorGMX640Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvScorpiorGMX160Engine>("TCvScorpiorGMX160Engine"));
}

}  // namespace CvOpenPlatformScorpionGMX
