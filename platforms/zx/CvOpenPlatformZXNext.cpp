/*
 * Reads ZX Spectrum Next layer-2 and LoRes screen dumps, choosing each reader by exact file size.
 * Each reader's constructor maps its size to a geometry through Setup, which fixes the width,
 * height, depth, byte layout and the pixel and palette offsets. The shared Load builds the palette
 * from the stored two-byte entries, or from the fixed RGB332 palette when none are stored, then
 * places the pixels in row or column order. Detect and the constructor must list the same sizes,
 * because a size the constructor does not list raises an internal error.
 */
#include "platforms/zx/CvOpenPlatformZXNext.h"

#include "core/CvExceptions.h"
#include "platforms/zx/CvPlatformZXNext.h"

namespace CvOpenPlatformZXNext {

namespace {

// 49664 is a 512-byte palette (256 entries x 2) followed by 256 x 192 pixel bytes.
constexpr int64_t NxiSize = 49664;
// 81920 bytes of packed nibbles are followed by 16 two-byte palette entries, 32 bytes in all.
constexpr int64_t Wide4Size = 81952;
// 81920 pixel bytes are followed by 256 two-byte palette entries, 512 bytes in all.
constexpr int64_t Wide8Size = 82432;
constexpr int64_t Sl2Size = 49152;
constexpr int64_t Sl2WideSize = 81920;
constexpr int64_t LoResSize = 12288;

// The caller has already checked the size; this only sets the flags.
TCvDetectResult DetectSize(TCvLoadSource& ASource, const char* AExtension, const char* AOtherExtension = nullptr) {
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == AExtension || (AOtherExtension && ASource.Extension() == AOtherExtension))
    result |= TCvDetectFlag::Extension;
  return result;
}

}  // namespace

TCvZxSpectrumNextEngine::TCvZxSpectrumNextEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = CvPlatformZXNext::ZXNextPlatformName;
}

void TCvZxSpectrumNextEngine::Setup(int32_t AWidth, int32_t AHeight, int32_t ABits, TLayout ALayout, int64_t ASize,
                                    int64_t APixelOffset, int64_t APaletteOffset, int32_t APaletteEntries,
                                    const char* AExtension) {
  FWidth = AWidth;
  FHeight = AHeight;
  FBits = ABits;
  FLayout = ALayout;
  FPixelOffset = APixelOffset;
  FPaletteOffset = APaletteOffset;
  FPaletteEntries = APaletteEntries;
  FDefaultExtension = AExtension;
  FData = Source().Bytes().Sub(0, ASize);
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumNextEngine::Load() {
  FPalette->Clear();
  if (FPaletteEntries > 0) {
    // Each entry takes two bytes, and both are passed to DecodeNextPaletteWord.
    const uint8_t* words = FData.Ptr(FPaletteOffset, 2 * int64_t(FPaletteEntries));
    for (int32_t i = 0; i < FPaletteEntries; ++i)
      FPalette->AddStdRGB(CvPlatformZXNext::DecodeNextPaletteWord(words[2 * i], words[2 * i + 1]));
  } else {
    CvPlatformZXNext::GetNextRGB332Palette(*FPalette);
  }
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  switch (FLayout) {
    case TLayout::Rows: {
      // In Rows layout, pixel (x, y) is byte y * width + x.
      const uint8_t* pixels = FData.Ptr(FPixelOffset, int64_t(FWidth) * FHeight);
      for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, pixels[int64_t(y) * FWidth + x]);
      break;
    }
    case TLayout::Columns8: {
      const uint8_t* pixels = FData.Ptr(FPixelOffset, int64_t(FWidth) * FHeight);
      for (int32_t x = 0; x < FWidth; ++x)
        for (int32_t y = 0; y < FHeight; ++y) bitmap->SetPixel(x, y, pixels[int64_t(x) * FHeight + y]);
      break;
    }
    case TLayout::Columns4: {
      // In Columns4 layout, each byte holds two horizontally adjacent pixels, high nibble on the
      // left. Its 320 columns of 256 bytes fill 640 pixels.
      const uint8_t* pixels = FData.Ptr(FPixelOffset, int64_t(FWidth / 2) * FHeight);
      for (int32_t i = 0; i < FWidth / 2; ++i)
        for (int32_t y = 0; y < FHeight; ++y) {
          const uint8_t b = pixels[int64_t(i) * FHeight + y];
          bitmap->SetPixel(2 * i, y, b >> 4);
          bitmap->SetPixel(2 * i + 1, y, b & 0x0F);
        }
      break;
    }
  }
  return bitmap;
}

TCvZxSpectrumNextNxiEngine::TCvZxSpectrumNextNxiEngine(TCvLoadSource& ASource) : TCvZxSpectrumNextEngine(ASource) {
  switch (ASource.Size()) {
    case NxiSize: Setup(256, 192, 8, TLayout::Rows, NxiSize, 512, 0, 256, ".nxi"); break;
    case Wide4Size:
      // The 16-entry palette sits right after the 81920 pixel bytes.
      Setup(640, 256, 4, TLayout::Columns4, Wide4Size, 0, 81920, 16, ".sl2");
      FDefaultPixelAspect = TCvPixelAspect::pa1x2;
      break;
    case Wide8Size: Setup(320, 256, 8, TLayout::Columns8, Wide8Size, 0, 81920, 256, ".sl2"); break;
    // Sizes that Detect does not accept raise an internal error here.
    default: RaiseInternalError();
  }
}

TCvDetectResult TCvZxSpectrumNextNxiEngine::Detect(TCvLoadSource& ASource) {
  switch (ASource.Size()) {
    case NxiSize: return DetectSize(ASource, ".nxi");
    case Wide4Size:
    case Wide8Size: return DetectSize(ASource, ".sl2");
    default: return {};
  }
}

TCvZxSpectrumNextSl2Engine::TCvZxSpectrumNextSl2Engine(TCvLoadSource& ASource) : TCvZxSpectrumNextEngine(ASource) {
  switch (ASource.Size()) {
    case Sl2Size: Setup(256, 192, 8, TLayout::Rows, Sl2Size, 0, 0, 0, ".sl2"); break;
    case Sl2WideSize: Setup(320, 256, 8, TLayout::Columns8, Sl2WideSize, 0, 0, 0, ".sl2"); break;
    default: RaiseInternalError();
  }
}

TCvDetectResult TCvZxSpectrumNextSl2Engine::Detect(TCvLoadSource& ASource) {
  switch (ASource.Size()) {
    // A 49152-byte file named ".nxi" also gets the extension flag.
    case Sl2Size: return DetectSize(ASource, ".sl2", ".nxi");
    case Sl2WideSize: return DetectSize(ASource, ".sl2");
    default: return {};
  }
}

TCvZxSpectrumNextLoRes256Engine::TCvZxSpectrumNextLoRes256Engine(TCvLoadSource& ASource)
    : TCvZxSpectrumNextEngine(ASource) {
  // 128 x 96 one-byte pixels fill 12288 bytes with no palette, so Load uses the RGB332 palette.
  Setup(128, 96, 8, TLayout::Rows, LoResSize, 0, 0, 0, ".slr");
  FSuffix = " LoRes image";
}

TCvDetectResult TCvZxSpectrumNextLoRes256Engine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != LoResSize) return {};
  return DetectSize(ASource, ".slr");
}

const TCvSourceEngineClassList& ZxSpectrumNextEngineClasses() {
  // The readers are listed in the order NXI, SL2, then LoRes.
  static const TCvSourceEngineClassList classes = {
      SourceEngineClass<TCvZxSpectrumNextNxiEngine>("TCvZxSpectrumNextNxiEngine"),
      SourceEngineClass<TCvZxSpectrumNextSl2Engine>("TCvZxSpectrumNextSl2Engine"),
      SourceEngineClass<TCvZxSpectrumNextLoRes256Engine>("TCvZxSpectrumNextLoRes256Engine"),
  };
  return classes;
}

}  // namespace CvOpenPlatformZXNext
