/*
 * Reads Elektronika KR-04 .krs pictures: a header with width, height, flags and three palette
 * bytes, then one or two frames of 1-bit or 2-bit pixels. The constructor validates the header and
 * fixes geometry from the flags, and Load picks one of four decoders by the 2-bit and frames
 * flags. Two-frame pictures show both frames mixed over a blended palette, and each frame alone
 * over the plain one.
 */
#include "platforms/eastern/CvOpenPlatformElektronikaKR04.h"

#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformElektronikaKR04.h"

namespace CvOpenPlatformElektronikaKR04 {

using namespace CvPlatformElektronikaKR04;

namespace {

// Two-bit channel levels spread evenly over 0..255.
constexpr uint8_t KR04Levels[4] = {0, 85, 170, 255};

TCvPictureFill KR04PictureFill(const TCvByteView& AFile) {
  TCvPictureFill fill;
  fill.Width = AFile.Word(KR04WidthOffset);
  fill.Height = AFile.Word(KR04HeightOffset);
  const uint8_t flags = AFile[KR04FlagsOffset];
  // BytesNeeded is what the header's size and flags call for past the header, BytesPresent what
  // the file holds; the fillable checks compare the two.
  fill.BytesNeeded = KR04FileSize(fill.Width, fill.Height, (flags & KR04Flag2bpp) != 0, (flags & KR04FlagFrames) != 0) -
                     KR04HeaderSize;
  fill.BytesPresent = AFile.Size() - KR04HeaderSize;
  return fill;
}

// The colour index of pixel K (0..3) of a 2-bit byte: bit K and bit K + 4.
int32_t KR04PairValue(uint8_t AByte, int32_t K) { return ((AByte >> K) & 1) | (((AByte >> (K + 4)) & 1) << 1); }

}  // namespace

TCvKR04Engine::TCvKR04Engine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  // Made without detection (a chosen reader), a header promising more than
  // the file holds is refused with its size, any other mismatch as damage.
  if (FData.Size() <= KR04HeaderSize) RaiseTruncatedData();
  CheckPictureFillable(KR04PictureFill(FData));
  if (!IsKR04File(FData)) RaiseTruncatedData();
  FPlatformName = "Elektronika KR-04";
  FDefaultExtension = ".krs";
  FFlags = FData[KR04FlagsOffset];
  FWidth = FData.Word(KR04WidthOffset);
  FHeight = FData.Word(KR04HeightOffset);
  const bool twoBits = (FFlags & KR04Flag2bpp) != 0;
  FBits = twoBits ? 2 : 1;
  FFrameCount = (FFlags & KR04FlagFrames) != 0 ? 2 : 1;
  FLineBytes = KR04LineBytes(FWidth, twoBits);
  // A 2-bit pixel is twice as wide as a 1-bit one, so its aspect doubles from 0.7375 to 1.475.
  TCvPixelAspect aspect = TCvPixelAspect::pa0_7375x1;
  if (twoBits) {
    FSuffix = (FFlags & KR04FlagPalette) != 0 ? " EGA image" : " BRGB image";
    aspect = TCvPixelAspect::pa1_475x1;
  }
  FPixelAspects.set(size_t(aspect));
  FDefaultPixelAspect = aspect;
}

TCvDetectResult TCvKR04Engine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // The same tests as the constructor, but a failure rejects the file quietly instead of raising.
  if (data.Size() <= KR04HeaderSize || !IsKR04File(data) || !IsPictureFillable(KR04PictureFill(data))) return {};
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".krs") result |= TCvDetectFlag::Extension;
  return result;
}

void TCvKR04Engine::LoadPalette(int32_t ACount) {
  FPalette->Clear();
  if ((FFlags & KR04FlagPalette) != 0) {
    const uint8_t blue = FData[KR04BlueOffset], green = FData[KR04GreenOffset], red = FData[KR04RedOffset];
    // With the palette flag, colour i takes bits 2i and 2i + 1 of each channel byte: a red byte of
    // 0x0C gives colour 1 red level 3, which is 255.
    for (int32_t i = 0; i < ACount; ++i)
      FPalette->AddRGB(KR04Levels[(red >> (2 * i)) & 3], KR04Levels[(green >> (2 * i)) & 3],
                       KR04Levels[(blue >> (2 * i)) & 3]);
  } else if (ACount == 2) {
    SetBlackWhitePalette(false);
  } else {
    FPalette->AddRGB(0, 0, 0);
    FPalette->AddRGB(0, 0, 255);
    FPalette->AddRGB(0, 255, 0);
    FPalette->AddRGB(255, 0, 0);
  }
  FPaletteColumns = ACount;
}

void TCvKR04Engine::LoadMixPalette(int32_t ACount) {
  LoadPalette(ACount);
  CreatePalette2();
  FPalette2->Assign(FPalette.get());
  // FPalette2 keeps the plain colours for the frames, while FPalette is rebuilt as their mixes for
  // the combined picture.
  FPalette->BuildMixes(FPalette2.get(), 100, 0);
}

std::unique_ptr<TCvBitmap> TCvKR04Engine::Load() {
  const bool twoBits = (FFlags & KR04Flag2bpp) != 0, frames = (FFlags & KR04FlagFrames) != 0;
  if (twoBits) return frames ? Load2bppFrames() : Load2bpp();
  return frames ? Load1bppFrames() : Load1bpp();
}

std::unique_ptr<TCvBitmap> TCvKR04Engine::Load1bpp() {
  LoadPalette(2);
  auto bitmap =
      MakeOpenedPicture(FWidth, FHeight, [&] { return std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get()); });
  TCvByteView p = FData.Sub(KR04HeaderSize, FLineBytes * FHeight);
  for (int32_t y = 0; y < FHeight; ++y) ReadBytesReversed(bitmap->GetScanline(y), p, FLineBytes);
  return bitmap;
}

std::unique_ptr<TCvBitmap4> TCvKR04Engine::NewFramesPicture(int32_t ACount, TCvBitmap*& AFrame1,
                                                             TCvBitmap*& AFrame2, const uint8_t*& AFirst,
                                                             const uint8_t*& ASecond) {
  LoadMixPalette(ACount);
  auto bitmap =
      MakeOpenedPicture(FWidth, FHeight, [&] { return std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get()); });
  AFrame1 = bitmap->AddFrame(FPalette2.get());
  AFrame2 = bitmap->AddFrame(FPalette2.get());
  // Each frame is FLineBytes * FHeight bytes, and the second follows the first directly.
  const int64_t n = FLineBytes * FHeight;
  AFirst = FData.Ptr(KR04HeaderSize, n);
  ASecond = FData.Ptr(KR04HeaderSize + n, n);
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvKR04Engine::Load1bppFrames() {
  TCvBitmap *frame1 = nullptr, *frame2 = nullptr;
  const uint8_t *a = nullptr, *b = nullptr;
  auto bitmap = NewFramesPicture(2, frame1, frame2, a, b);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c * 8 < FWidth; ++c) {
      const int64_t offset = int64_t(y) * FLineBytes + c;
      // The last argument is the pixels left in the line from this column: for a width of 20,
      // column 2 gets 4.
      PutBytePair1bppLsbFirst(*bitmap, frame1, frame2, a[offset], b[offset], c, y, FWidth - c * 8);
    }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvKR04Engine::Load2bpp() {
  LoadPalette(4);
  auto bitmap =
      MakeOpenedPicture(FWidth, FHeight, [&] { return std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get()); });
  const uint8_t* data = FData.Ptr(KR04HeaderSize, FLineBytes * FHeight);
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* line = data + int64_t(y) * FLineBytes;
    // Four pixels a byte: pixel x = 6 is pair 2 of byte 1, its bits 2 and 6.
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, KR04PairValue(line[x >> 2], x & 3));
  }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvKR04Engine::Load2bppFrames() {
  TCvBitmap *frame1 = nullptr, *frame2 = nullptr;
  const uint8_t *first = nullptr, *second = nullptr;
  auto bitmap = NewFramesPicture(4, frame1, frame2, first, second);
  for (int32_t y = 0; y < FHeight; ++y) {
    const int64_t line = int64_t(y) * FLineBytes;
    for (int32_t x = 0; x < FWidth; ++x) {
      const int32_t f = KR04PairValue(first[line + (x >> 2)], x & 3);
      const int32_t g = KR04PairValue(second[line + (x >> 2)], x & 3);
      // The composite pairs both frames' values: f = 3 and g = 1 give 13.
      bitmap->SetPixel(x, y, f * 4 + g);
      frame1->SetPixel(x, y, f);
      frame2->SetPixel(x, y, g);
    }
  }
  return bitmap;
}

}  // namespace CvOpenPlatformElektronikaKR04

void RegisterElektronikaKR04SourceEngines() {
  using namespace CvOpenPlatformElektronikaKR04;
  RegisterSourceEngine(SourceEngineClass<TCvKR04Engine>("TCvKR04Engine"));
}
