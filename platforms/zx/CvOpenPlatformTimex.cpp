/*
 * Reads Timex screen dumps into indexed bitmaps, choosing each reader by exact file size, with the
 * extension only adding a flag. Hi-colour files pair a ZX-interleaved bitmap with an attribute
 * block laid out the same way, which DecodeHiColor turns into paper and ink per 8 x 1 cell; the
 * interlaced form runs it twice onto alternate rows. Hi-res files splice two interleaved bitmaps
 * byte by byte into 512-pixel rows and take their two colours from the trailing video mode byte.
 * The two-screen hi-res form builds a four-colour mixed palette plus a two-colour palette for each
 * frame. Each Load rebuilds FPalette before creating the bitmap that uses it.
 */
#include "platforms/zx/CvOpenPlatformTimex.h"

#include "core/CvExceptions.h"
#include "platforms/zx/CvPlatformZX.h"

namespace CvOpenPlatformTimex {

namespace {

using CvPlatformZxSpectrum::MakeZxSpectrumPalette;
using CvPlatformZxSpectrum::ZxBitmapSize;
using CvPlatformZxSpectrum::ZxLineOffset;

constexpr int32_t ZxWidth = CvPlatformZxSpectrum::ZxScreenWidth;
constexpr int32_t ZxHeight = CvPlatformZxSpectrum::ZxScreenHeight;
constexpr int32_t BytesPerHalfLine = 32;
// A hi-colour screen is two bitmap-sized blocks, pixels then attributes.
constexpr int32_t HiColorSize = 2 * ZxBitmapSize;
// A hi-res screen is two bitmap-sized blocks plus one trailing video mode byte.
constexpr int32_t HiResSize = 2 * ZxBitmapSize + 1;

TCvDetectResult DetectSize(TCvLoadSource& ASource, int32_t ASize, const char* AExtension,
                           const char* AOtherExtension = nullptr) {
  // Only an exact size match is offered.
  if (ASource.Size() != ASize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  // AOtherExtension is optional; null skips the second comparison.
  if (ASource.Extension() == AExtension || (AOtherExtension && ASource.Extension() == AOtherExtension))
    result |= TCvDetectFlag::Extension;
  return result;
}

// One hi-colour screen (12288 bytes at AScreen) onto ABitmap: screen line y
// becomes picture row y * ARowStep + ARowOffset.
void DecodeHiColor(TCvData& ABitmap, const TCvByteView& AScreen, int32_t ARowStep, int32_t ARowOffset) {
  const uint8_t* bits = AScreen.Ptr(0, ZxBitmapSize);
  const uint8_t* attrs = AScreen.Ptr(ZxBitmapSize, ZxBitmapSize);
  for (int32_t y = 0; y < ZxHeight; ++y) {
    // ZxLineOffset maps a picture row to its place in the interleaved screen. The attribute block
    // uses the same offset, giving every 8 x 1 cell its own attribute.
    const int32_t line = ZxLineOffset(y);
    for (int32_t c = 0; c < BytesPerHalfLine; ++c) {
      int32_t paper, ink;
      TCvSourceEngine::DecodeZxAttribute(attrs[line + c], paper, ink);
      TCvSourceEngine::PutInkPaperByte(ABitmap, bits[line + c], paper, ink, c, y * ARowStep + ARowOffset, 8);
    }
  }
}

// The eight full-intensity colours: bit 0 blue, bit 1 red, bit 2 green.
TCvStdRGBColor FullColor(int32_t AColor) {
  // For example, colour 6 gives (255, 255, 0), and its complement 7 - 6 = 1 gives (0, 0, 255).
  return {uint8_t(AColor & 2 ? 255 : 0), uint8_t(AColor & 4 ? 255 : 0), uint8_t(AColor & 1 ? 255 : 0)};
}

// The ink colour a video mode byte names in bits 3-5; the paper is its complement.
int32_t ModeInk(uint8_t AMode) { return (AMode >> 3) & 7; }

}  // namespace

TCvTimexBaseEngine::TCvTimexBaseEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = "Timex";
}

// ---------------------------------------------------------------------------
// Hi-colour

TCvTimexEngine::TCvTimexEngine(TCvLoadSource& ASource) : TCvTimexBaseEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FDefaultExtension = ".scr";
  FSuffix = " HiColor image";
  FPaletteType = SetZxSpectrumPaletteTypes();
  // Only the first 12288 bytes are viewed.
  FData = Source().Bytes().Sub(0, HiColorSize);
}

TCvDetectResult TCvTimexEngine::Detect(TCvLoadSource& ASource) { return DetectSize(ASource, HiColorSize, ".scr"); }

std::unique_ptr<TCvBitmap> TCvTimexEngine::Load() {
  MakeZxSpectrumPalette(*FPalette, FPaletteType);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  DecodeHiColor(*bitmap, FData, 1, 0);
  return bitmap;
}

TCvTimexInterlacedEngine::TCvTimexInterlacedEngine(TCvLoadSource& ASource) : TCvTimexBaseEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = 2 * ZxHeight;
  FBits = 4;
  FDefaultExtension = ".lce";
  FSuffix = " HiColor interlaced image";
  FDefaultPixelAspect = TCvPixelAspect::pa2x1;
  FPaletteType = SetZxSpectrumPaletteTypes();
  FData = Source().Bytes().Sub(0, 2 * HiColorSize);
}

TCvDetectResult TCvTimexInterlacedEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 2 * HiColorSize, ".lce");
}

std::unique_ptr<TCvBitmap> TCvTimexInterlacedEngine::Load() {
  MakeZxSpectrumPalette(*FPalette, FPaletteType);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // Half 0 decodes the first 12288 bytes onto the even rows, and half 1 decodes the next 12288
  // onto the odd rows.
  for (int32_t half = 0; half < 2; ++half) DecodeHiColor(*bitmap, FData.Sub(half * HiColorSize, HiColorSize), 2, half);
  return bitmap;
}

// ---------------------------------------------------------------------------
// Hi-res

TCvTimexBWEngine::TCvTimexBWEngine(TCvLoadSource& ASource) : TCvTimexBaseEngine(ASource) {
  FWidth = 2 * ZxWidth;
  FHeight = ZxHeight;
  FBits = 1;
  FDefaultExtension = ".scr";
  FSuffix = " HiRes image";
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
  FPaletteColumns = 2;
  // The ".thr" extension changes only the platform name and suffix; the layout and decoding stay
  // the same.
  if (ASource.Extension() == ".thr") {
    FPlatformName = "EleMeNt ZX/MB03+";
    FSuffix = " Timex HiRes image";
  }
  FData = Source().Bytes().Sub(0, HiResSize);
}

TCvDetectResult TCvTimexBWEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, HiResSize, ".scr", ".thr");
}

std::unique_ptr<TCvBitmap> TCvTimexBWEngine::Load() {
  // The mode byte sits at offset 12288, right after both bitmap blocks. Palette index 0 is the
  // paper (7 - ink) and index 1 the ink; mode 0x30 gives ink 6 and paper 1.
  const int32_t ink = ModeInk(*FData.Ptr(2 * ZxBitmapSize, 1));
  FPalette->BeginUpdate();
  FPalette->Clear();
  FPalette->AddStdRGB(FullColor(7 - ink));
  FPalette->AddStdRGB(FullColor(ink));
  FPalette->EndUpdate();
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  const uint8_t* even = FData.Ptr(0, ZxBitmapSize);
  const uint8_t* odd = FData.Ptr(ZxBitmapSize, ZxBitmapSize);
  // A 1-bit row has its leftmost pixel in bit 7, as the screen's bytes do.
  for (int32_t y = 0; y < FHeight; ++y) {
    // Rows are written straight into scanlines, 64 bytes per 512-pixel row. Bytes from the even
    // block go to the even byte columns and bytes from the odd block to the odd ones.
    uint8_t* row = bitmap->GetScanline(y);
    const int32_t line = ZxLineOffset(y);
    for (int32_t k = 0; k < BytesPerHalfLine; ++k) {
      row[2 * k] = even[line + k];
      row[2 * k + 1] = odd[line + k];
    }
  }
  return bitmap;
}

TCvTimexBWGigaEngine::TCvTimexBWGigaEngine(TCvLoadSource& ASource) : TCvTimexBaseEngine(ASource) {
  FWidth = 2 * ZxWidth;
  FHeight = ZxHeight;
  FBits = 2;
  FFrameCount = 2;
  FDefaultExtension = ".hgr";
  FSuffix = " HiRes image";
  FDefaultPixelAspect = TCvPixelAspect::pa1x2;
  FPaletteColumns = 4;
  FData = Source().Bytes().Sub(0, 2 * HiResSize);
}

TCvDetectResult TCvTimexBWGigaEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 2 * HiResSize, ".hgr");
}

std::unique_ptr<TCvBitmap> TCvTimexBWGigaEngine::Load() {
  const int32_t ink1 = ModeInk(*FData.Ptr(2 * ZxBitmapSize, 1));
  // The second screen's mode byte is at 12289 + 12288 = 24577, the file's last byte.
  const int32_t ink2 = ModeInk(*FData.Ptr(HiResSize + 2 * ZxBitmapSize, 1));
  // Frame colours: paper1, ink1, paper2, ink2, with their linear values.
  TCvPalette256 plain;
  for (const int32_t color : {7 - ink1, ink1, 7 - ink2, ink2}) plain.AddStdRGB(FullColor(color));
  FPalette->BeginUpdate();
  FPalette->Clear();
  // The loop order gives mix index first * 2 + (second - 2): 0 is paper1 with paper2, 1 is paper1
  // with ink2, 2 is ink1 with paper2, and 3 is ink1 with ink2. Each pair is averaged in linear
  // values.
  for (int32_t first = 0; first < 2; ++first)
    for (int32_t second = 2; second < 4; ++second) {
      const TCvLinRGBColor a = plain.GetLinRGB(first), b = plain.GetLinRGB(second);
      FPalette->AddLinRGB({(a.R + b.R) / 2, (a.G + b.G) / 2, (a.B + b.B) / 2});
    }
  FPalette->EndUpdate();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // Each frame gets its own paper and ink; the frame copies the palette.
  CreatePalette2();
  TCvBitmap* frames[2] = {nullptr, nullptr};
  for (int32_t frame = 0; frame < 2; ++frame) {
    FPalette2->BeginUpdate();
    FPalette2->Clear();
    FPalette2->AddStdRGB(plain.GetStdRGB(2 * frame));
    FPalette2->AddStdRGB(plain.GetStdRGB(2 * frame + 1));
    FPalette2->EndUpdate();
    frames[frame] = bitmap->AddFrame(FPalette2.get());
  }
  const uint8_t* screen1 = FData.Ptr(0, 2 * ZxBitmapSize);
  const uint8_t* screen2 = FData.Ptr(HiResSize, 2 * ZxBitmapSize);
  for (int32_t y = 0; y < FHeight; ++y) {
    const int32_t line = ZxLineOffset(y);
    for (int32_t k = 0; k < BytesPerHalfLine; ++k) {
      const int32_t o = line + k;
      // Screen offset o feeds byte column 2k from the even block and byte column 2k + 1 from the
      // odd block at ZxBitmapSize + o. The same byte of screen 1 and screen 2 is passed together
      // with both frames.
      PutBytePair1bpp(*bitmap, frames[0], frames[1], screen1[o], screen2[o], 2 * k, y, 8);
      PutBytePair1bpp(*bitmap, frames[0], frames[1], screen1[ZxBitmapSize + o], screen2[ZxBitmapSize + o],
                      2 * k + 1, y, 8);
    }
  }
  return bitmap;
}

// ---------------------------------------------------------------------------

const TCvSourceEngineClassList& TimexEngineClasses() {
  // The list order is the order in which RegisterTimexSourceEngines registers the readers.
  static const TCvSourceEngineClassList classes = {
      SourceEngineClass<TCvTimexEngine>("TCvTimexEngine"),
      SourceEngineClass<TCvTimexInterlacedEngine>("TCvTimexInterlacedEngine"),
      SourceEngineClass<TCvTimexBWEngine>("TCvTimexBWEngine"),
      SourceEngineClass<TCvTimexBWGigaEngine>("TCvTimexBWGigaEngine"),
  };
  return classes;
}

void RegisterTimexSourceEngines() {
  for (const TCvSourceEngineClass& engineClass : TimexEngineClasses()) RegisterSourceEngine(engineClass);
}

}  // namespace CvOpenPlatformTimex
