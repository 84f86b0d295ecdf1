/*
 * Reads Okean-240 screens through four engines that share a base checking exact size and, for
 * colour files, the closing palette byte. A colour screen is 32 columns of 512 bytes: 256 bytes of
 * low bits, then 256 bytes of high bits, one byte per line, with bit K giving pixel 8c+K. A
 * black-and-white screen is 64 columns of 256 bytes. Two-frame files hold two screens back to
 * back, and Load builds a picture whose index combines both frames, plus the two frames
 * themselves. Constructors repeat Detect's test and raise an internal error when it fails.
 */
#include "platforms/eastern/CvOpenPlatformOkean240.h"

#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformOkean240.h"

namespace CvOpenPlatformOkean240 {

using namespace CvPlatformOkean240;

namespace {

// A colour file is one or two screens plus the palette byte, while a black-and-white file has no
// closing byte.
constexpr int64_t OkeanColorSize = OkeanScreenSize + 1;
constexpr int64_t OkeanColorExSize = 2 * OkeanScreenSize + 1;
constexpr int64_t OkeanBWSize = OkeanScreenSize;
constexpr int64_t OkeanBWExSize = 2 * OkeanScreenSize;

// The colour index of pixel (8c + K, Y) of the colour screen at AScreen.
int32_t OkeanColorValue(const uint8_t* AScreen, int32_t C, int32_t Y, int32_t K) {
  // For c = 1 and y = 10, the low bit comes from byte 522 and the high bit from byte 778, 256
  // bytes further on.
  const uint8_t p0 = AScreen[C * 512 + Y], p1 = AScreen[C * 512 + 256 + Y];
  return ((p1 >> K) & 1) * 2 + ((p0 >> K) & 1);
}

}  // namespace

TCvOkean240BaseEngine::TCvOkean240BaseEngine(TCvLoadSource& ASource)
    : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Okean-240";
  FDefaultExtension = ".oks";
}

std::string TCvOkean240BaseEngine::GetPaletteText(uint8_t AByte) {
  std::string text = " palette " + std::to_string(AByte & 7);
  // Bits 3..5 give the background, and it is shown only when it is nonzero: 0x1A gives " palette 2
  // background 3 image".
  if ((AByte & 0x38) != 0) text += " background " + std::to_string((AByte >> 3) & 7);
  return text + " image";
}

TCvDetectResult TCvOkean240BaseEngine::DetectSize(TCvLoadSource& ASource, int64_t ASize) {
  if (ASource.Bytes().Size() != ASize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".oks") result |= TCvDetectFlag::Extension;
  return result;
}

void TCvOkean240BaseEngine::SetGeometry(int32_t AWidth, int32_t ABits, int32_t AFrames, TCvPixelAspect AAspect) {
  FWidth = AWidth;
  FHeight = 256;
  FBits = ABits;
  FFrameCount = AFrames;
  // Adds the aspect to the offered set and also makes it the default.
  FPixelAspects.set(size_t(AAspect));
  FDefaultPixelAspect = AAspect;
}

TCvDetectResult TCvOkean240BaseEngine::DetectColor(TCvLoadSource& ASource, int64_t ASize) {
  const TCvDetectResult result = DetectSize(ASource, ASize);
  // Byte ASize-1 is read only after DetectSize has proved the source is ASize bytes long, so the
  // index is in range.
  if (result.Empty() || !IsOkeanPaletteByte(ASource.Bytes()[ASize - 1])) return {};
  return result;
}

void TCvOkean240BaseEngine::InitColor(int64_t ASize, int32_t AFrames) {
  // Raises when the engine was built for a file that DetectColor would reject.
  if (FData.Size() != ASize || !IsOkeanPaletteByte(FData[ASize - 1])) RaiseInternalError();
  SetGeometry(256, 2, AFrames, TCvPixelAspect::pa4x3);
  FSuffix = GetPaletteText(FData[ASize - 1]);
}

void TCvOkean240BaseEngine::LoadColorPalette(TCvPalette256& APalette) const {
  const uint8_t last = FData[FData.Size() - 1];
  // The palette number is passed one-based, so 0..6 becomes 1..7. IsOkeanPaletteByte keeps the
  // byte below 64, which holds the background to 0..7.
  LoadOkeanPaletteWithBackground((last & 7) + 1, last >> 3, APalette);
}

// ---------------------------------------------------------------------------
// Colour, one frame

TCvOkean240Engine::TCvOkean240Engine(TCvLoadSource& ASource) : TCvOkean240BaseEngine(ASource) {
  InitColor(OkeanColorSize, 1);
}

TCvDetectResult TCvOkean240Engine::Detect(TCvLoadSource& ASource) { return DetectColor(ASource, OkeanColorSize); }

std::unique_ptr<TCvBitmap> TCvOkean240Engine::Load() {
  LoadColorPalette(*FPalette);
  FPaletteColumns = 4;
  auto bitmap = std::make_unique<TCvBitmap4>(256, 256, FPalette.get());
  const uint8_t* data = FData.Ptr(0, OkeanScreenSize);
  for (int32_t c = 0; c < 32; ++c)
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t k = 0; k < 8; ++k) bitmap->SetPixel(8 * c + k, y, OkeanColorValue(data, c, y, k));
  return bitmap;
}

// ---------------------------------------------------------------------------
// Colour, two frames

TCvOkean240ExEngine::TCvOkean240ExEngine(TCvLoadSource& ASource) : TCvOkean240BaseEngine(ASource) {
  InitColor(OkeanColorExSize, 2);
}

TCvDetectResult TCvOkean240ExEngine::Detect(TCvLoadSource& ASource) {
  return DetectColor(ASource, OkeanColorExSize);
}

std::unique_ptr<TCvBitmap> TCvOkean240ExEngine::Load() {
  // Must run before FPalette2 is dereferenced on the next line.
  CreatePalette2();
  LoadColorPalette(*FPalette2);
  FPalette->BuildMixes(FPalette2.get(), 100, 0);
  FPaletteColumns = 4;
  auto bitmap = std::make_unique<TCvBitmap4>(256, 256, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  const uint8_t* first = FData.Ptr(0, OkeanScreenSize);
  const uint8_t* second = FData.Ptr(OkeanScreenSize, OkeanScreenSize);
  for (int32_t c = 0; c < 32; ++c)
    for (int32_t y = 0; y < 256; ++y)
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t f = OkeanColorValue(first, c, y, k), g = OkeanColorValue(second, c, y, k);
        // Frame values f and g are each 0..3, so the combined index f*4+g covers 0..15; f = 2 and
        // g = 3 give 11.
        bitmap->SetPixel(8 * c + k, y, f * 4 + g);
        frame1->SetPixel(8 * c + k, y, f);
        frame2->SetPixel(8 * c + k, y, g);
      }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Black and white

TCvOkean240BWEngine::TCvOkean240BWEngine(TCvLoadSource& ASource) : TCvOkean240BaseEngine(ASource) {
  if (FData.Size() != OkeanBWSize) RaiseInternalError();
  SetGeometry(512, 1, 1, TCvPixelAspect::pa2x3);
}

TCvDetectResult TCvOkean240BWEngine::Detect(TCvLoadSource& ASource) { return DetectSize(ASource, OkeanBWSize); }

std::unique_ptr<TCvBitmap> TCvOkean240BWEngine::Load() {
  SetBlackWhitePalette(false);
  auto bitmap = std::make_unique<TCvBitmap1>(512, 256, FPalette.get());
  for (int32_t c = 0; c < 64; ++c) {
    // Column c is the 256 bytes from offset c*256, one per line, and fills byte c of each 64-byte
    // scanline (512 / 8).
    TCvByteView column = FData.Sub(int64_t(c) * 256, 256);
    for (int32_t y = 0; y < 256; ++y) ReadBytesReversed(bitmap->GetScanline(y) + c, column, 1);
  }
  return bitmap;
}

TCvOkean240BWExEngine::TCvOkean240BWExEngine(TCvLoadSource& ASource) : TCvOkean240BaseEngine(ASource) {
  if (FData.Size() != OkeanBWExSize) RaiseInternalError();
  SetGeometry(512, 1, 2, TCvPixelAspect::pa2x3);
}

TCvDetectResult TCvOkean240BWExEngine::Detect(TCvLoadSource& ASource) { return DetectSize(ASource, OkeanBWExSize); }

std::unique_ptr<TCvBitmap> TCvOkean240BWExEngine::Load() {
  SetBlackWhiteGigascreenPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(512, 256, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  const uint8_t* first = FData.Ptr(0, OkeanScreenSize);
  const uint8_t* second = FData.Ptr(OkeanScreenSize, OkeanScreenSize);
  for (int32_t c = 0; c < 64; ++c)
    for (int32_t y = 0; y < 256; ++y) {
      const uint8_t b = first[c * 256 + y], a = second[c * 256 + y];
      // The bytes at the same offset in both frames are passed together to draw 8 pixels from
      // column c.
      PutBytePair1bppLsbFirst(*bitmap, frame1, frame2, b, a, c, y, 8);
    }
  return bitmap;
}

}  // namespace CvOpenPlatformOkean240

void RegisterOkean240SourceEngines() {
  using namespace CvOpenPlatformOkean240;
  // The four engines are registered in this order.
  RegisterSourceEngine(SourceEngineClass<TCvOkean240Engine>("TCvOkean240Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvOkean240ExEngine>("TCvOkean240ExEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvOkean240BWEngine>("TCvOkean240BWEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvOkean240BWExEngine>("TCvOkean240BWExEngine"));
}
