// Readers of ZX Spectrum screen files. Three decodings serve them all: one
// attribute screen (INK and PAPER per cell, the pixel bits choosing between
// them), two attribute screens shown in turn (the picture is the pair of
// colours, one per frame), and plain bitmaps.
#include "platforms/zx/CvOpenPlatformZxSpectrumScreens.h"

#include <cstring>
#include <span>
#include <string>

#include "core/CvExceptions.h"
#include "platforms/zx/CvPlatformZxSpectrum.h"

namespace CvOpenPlatformZxSpectrumScreens {

namespace {

using CvPlatformZxSpectrum::MakeZxMixedPalette;
using CvPlatformZxSpectrum::MakeZxSpectrumPalette;
using CvPlatformZxSpectrum::ZxBitmapSize;
using CvPlatformZxSpectrum::ZxLineOffset;
using CvPlatformZxSpectrum::ZxScreenSize;

constexpr int32_t ZxWidth = CvPlatformZxSpectrum::ZxScreenWidth;
constexpr int32_t ZxHeight = CvPlatformZxSpectrum::ZxScreenHeight;
// 256 pixels at one bit each make 32 bytes per screen line.
constexpr int32_t ZxBytesPerLine = 32;

// One attribute screen onto ABitmap: ABits is the interleaved 6144-byte
// bitmap, AAttrs holds 32 attributes per cell row of ACellHeight lines.
// Screen line y becomes picture row y * ARowStep + ARowOffset.
void DecodeAttributeScreen(TCvData& ABitmap, const TCvByteView& ABits, const TCvByteView& AAttrs,
                           int32_t ACellHeight, int32_t ARowStep = 1, int32_t ARowOffset = 0) {
  const uint8_t* bits = ABits.Ptr(0, ZxBitmapSize);
  // The attribute block needs 192 / ACellHeight rows of 32 bytes: 768 for 8-line cells, 3072 for
  // 2-line cells and 6144 for 1-line cells.
  const uint8_t* attrs = AAttrs.Ptr(0, (ZxHeight / ACellHeight) * ZxBytesPerLine);
  for (int32_t y = 0; y < ZxHeight; ++y) {
    // Screen lines are stored interleaved, so ZxLineOffset gives where line y starts in the
    // bitmap.
    const uint8_t* line = bits + ZxLineOffset(y);
    const uint8_t* lineAttrs = attrs + (y / ACellHeight) * ZxBytesPerLine;
    const int32_t row = y * ARowStep + ARowOffset;
    for (int32_t c = 0; c < ZxBytesPerLine; ++c) {
      int32_t paper, ink;
      // Splits the attribute into the paper and ink palette indices that the pixel bits choose
      // between.
      TCvSourceEngine::DecodeZxAttribute(lineAttrs[c], paper, ink);
      TCvSourceEngine::PutInkPaperByte(ABitmap, line[c], paper, ink, c, row, 8);
    }
  }
}

// Two standard screens shown in turn: frame 1 from AScreen1, frame 2 from
// AScreen2, the combined picture their pair colour.
void DecodeGigaScreens(TCvData& AComb, TCvData& AFrame1, TCvData& AFrame2, const TCvByteView& AScreen1,
                       const TCvByteView& AScreen2) {
  const uint8_t* screen1 = AScreen1.Ptr(0, ZxScreenSize);
  const uint8_t* screen2 = AScreen2.Ptr(0, ZxScreenSize);
  for (int32_t y = 0; y < ZxHeight; ++y) {
    const int32_t line = ZxLineOffset(y);
    // Attributes of line y start after the 6144-byte bitmap, one row per 8 lines. For example, y =
    // 100 reads from 6144 + 12 * 32 = 6528.
    const int32_t attrs = ZxBitmapSize + (y / 8) * ZxBytesPerLine;
    for (int32_t c = 0; c < ZxBytesPerLine; ++c) {
      int32_t paper1, ink1, paper2, ink2;
      TCvSourceEngine::DecodeZxAttribute(screen1[attrs + c], paper1, ink1);
      TCvSourceEngine::DecodeZxAttribute(screen2[attrs + c], paper2, ink2);
      // Both frames' bytes and colours go in one call. The combined bitmap gets the pair index
      // (frame-1 colour * 16 + frame-2 colour), and each frame gets its own plain colour.
      TCvSourceEngine::PutInkPaperBytePair(AComb, &AFrame1, &AFrame2, screen1[line + c], screen2[line + c], paper1,
                                           ink1, paper2, ink2, c, y, 8);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Bases

TCvZxSpectrumEngine::TCvZxSpectrumEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = "ZX Spectrum";
}

TCvDetectResult TCvZxSpectrumEngine::DetectSize(TCvLoadSource& ASource, int32_t ASize,
                                                const char* ADefaultExtension) {
  // Any size other than ASize returns an empty result, whatever the extension is.
  if (ASource.Size() != ASize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ADefaultExtension) result |= TCvDetectFlag::Extension;
  return result;
}

// Called at the start of each colour Load, so the palette follows the palette type selected by
// then.
void TCvZxSpectrumEngine::MakeColorPalette() { MakeZxSpectrumPalette(*FPalette, FPaletteType); }

TCvBaseZxSpectrumGigaEngine::TCvBaseZxSpectrumGigaEngine(TCvLoadSource& ASource) : TCvZxSpectrumEngine(ASource) {
  // Takes the palette type that SetZxSpectrumPaletteTypes returns as the initial selection.
  FPaletteType = SetZxSpectrumPaletteTypes();
  // Three calculations are offered and the first is selected. MakePairPalettes only tests whether
  // calculation 1 is the one chosen.
  FCalculations = 3;
  FCalculation = 0;
}

void TCvBaseZxSpectrumGigaEngine::MakePairPalettes() {
  // The frames get their own palette, holding the 16 plain colours.
  CreatePalette2();
  MakeZxSpectrumPalette(*FPalette2, FPaletteType);
  // The main palette holds the 256 pair colours. The third argument is true only when calculation
  // 1 is selected.
  MakeZxMixedPalette(*FPalette, FPaletteType, FCalculation == 1, false);
}

// ---------------------------------------------------------------------------
// Single-screen readers

TCvZxSpectrumBWEngine::TCvZxSpectrumBWEngine(TCvLoadSource& ASource) : TCvZxSpectrumEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 1;
  FDefaultExtension = ".scr";
  // The view covers just the 6144-byte bitmap.
  FData = Source().Bytes().Sub(0, ZxBitmapSize);
}

TCvDetectResult TCvZxSpectrumBWEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, ZxBitmapSize, ".scr");
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumBWEngine::Load() {
  // The palette is set before the bitmap is created over it.
  SetBlackWhitePalette(true);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  // Each picture row is a whole 32-byte screen line. The rows are copied in display order through
  // ZxLineOffset.
  const uint8_t* bits = FData.Ptr(0, ZxBitmapSize);
  // A 1-bit bitmap row has the leftmost pixel in bit 7, as the screen does.
  for (int32_t y = 0; y < FHeight; ++y)
    std::memcpy(bitmap->GetScanline(y), bits + ZxLineOffset(y), ZxBytesPerLine);
  return bitmap;
}

TCvZxAttributeScreenEngine::TCvZxAttributeScreenEngine(TCvLoadSource& ASource, int32_t ASize, const char* AExtension,
                                                       const char* ASuffix, int32_t ACellHeight)
    : TCvZxSpectrumEngine(ASource), FCellHeight(ACellHeight) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  // Four bits hold the 16 ZX colours.
  FBits = 4;
  FDefaultExtension = AExtension;
  FSuffix = ASuffix;
  FPaletteType = SetZxSpectrumPaletteTypes();
  // The view covers the whole layout. For example, 9216 = 6144 bitmap bytes + 96 attribute rows of
  // 32 for 2-line cells.
  FData = Source().Bytes().Sub(0, ASize);
}

std::unique_ptr<TCvBitmap> TCvZxAttributeScreenEngine::Load() {
  MakeColorPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // The attributes start right after the bitmap.
  DecodeAttributeScreen(*bitmap, FData, FData.From(ZxBitmapSize), FCellHeight);
  return bitmap;
}

// 6912 = 6144 + 24 attribute rows of 32 for 8-line cells.
TCvZxSpectrumColorEngine::TCvZxSpectrumColorEngine(TCvLoadSource& ASource)
    : TCvZxAttributeScreenEngine(ASource, ZxScreenSize, ".scr", " image", 8) {}

TCvDetectResult TCvZxSpectrumColorEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, ZxScreenSize, ".scr");
}

// 12288 = 6144 + 192 attribute rows of 32, one per line.
TCvZxSpectrumMulticolorMLTEngine::TCvZxSpectrumMulticolorMLTEngine(TCvLoadSource& ASource)
    : TCvZxAttributeScreenEngine(ASource, 12288, ".mlt", " multicolor image", 1) {}

TCvDetectResult TCvZxSpectrumMulticolorMLTEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 12288, ".mlt");
}

// 9216 = 6144 + 96 attribute rows of 32, one per two lines.
TCvZxSpectrumMulticolor2Engine::TCvZxSpectrumMulticolor2Engine(TCvLoadSource& ASource)
    : TCvZxAttributeScreenEngine(ASource, 9216, ".ifl", " multicolor image", 2) {}

TCvDetectResult TCvZxSpectrumMulticolor2Engine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 9216, ".ifl");
}

TCvZxSpectrumColorInterlacedEngine::TCvZxSpectrumColorInterlacedEngine(TCvLoadSource& ASource)
    : TCvZxSpectrumEngine(ASource) {
  FWidth = ZxWidth;
  // 384 rows: one for each line of the two 192-line screens.
  FHeight = 2 * ZxHeight;
  FBits = 4;
  FDefaultExtension = ".lce";
  FSuffix = " interlaced image";
  FDefaultPixelAspect = TCvPixelAspect::pa2x1;
  FPaletteType = SetZxSpectrumPaletteTypes();
  // Two 6912-byte standard screens, back to back.
  FData = Source().Bytes().Sub(0, 2 * ZxScreenSize);
}

TCvDetectResult TCvZxSpectrumColorInterlacedEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 2 * ZxScreenSize, ".lce");
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumColorInterlacedEngine::Load() {
  MakeColorPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t half = 0; half < 2; ++half) {
    const TCvByteView screen = FData.Sub(half * ZxScreenSize, ZxScreenSize);
    // Step 2 with offset half puts the first screen's line y on row 2y and the second screen's on
    // row 2y + 1.
    DecodeAttributeScreen(*bitmap, screen, screen.From(ZxBitmapSize), 8, 2, half);
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Two-frame readers

TCvZxSpectrumBWGigaEngine::TCvZxSpectrumBWGigaEngine(TCvLoadSource& ASource)
    : TCvBaseZxSpectrumGigaEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 1;
  // Each screen becomes an attached frame beside the combined picture.
  FFrameCount = 2;
  FDefaultExtension = ".lcm";
  // Black and white have no palette types and nothing to mix by choice.
  FPaletteTypes.clear();
  FCalculations = 0;
  // Two 6144-byte bitmaps, back to back.
  FData = Source().Bytes().Sub(0, 2 * ZxBitmapSize);
}

TCvDetectResult TCvZxSpectrumBWGigaEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 2 * ZxBitmapSize, ".lcm");
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumBWGigaEngine::Load() {
  // White, black; then white, gray, gray, black: a set bit is black in either frame.
  SetBlackWhitePalette(true);
  MakeGigascreenPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // Both frames use FPalette2. The main bitmap uses the mixed palette that MakeGigascreenPalette
  // builds.
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  const uint8_t* bits1 = FData.Ptr(0, ZxBitmapSize);
  const uint8_t* bits2 = FData.Ptr(ZxBitmapSize, ZxBitmapSize);
  for (int32_t y = 0; y < FHeight; ++y) {
    // Both bitmaps share the interleaved layout, so one line offset indexes both.
    const int32_t line = ZxLineOffset(y);
    for (int32_t c = 0; c < ZxBytesPerLine; ++c)
      PutBytePair1bpp(*bitmap, frame1, frame2, bits1[line + c], bits2[line + c], c, y, 8);
  }
  return bitmap;
}

TCvZxSpectrumGigaEngine::TCvZxSpectrumGigaEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumGigaEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".img";
  // Two 6912-byte standard screens: frame 1, then frame 2.
  FData = Source().Bytes().Sub(0, 2 * ZxScreenSize);
}

TCvDetectResult TCvZxSpectrumGigaEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 2 * ZxScreenSize, ".img");
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaEngine::Load() {
  // Must come before the bitmap and frames are created, since they take the palettes by pointer.
  MakePairPalettes();
  // Eight bits cover the 256 pair colours.
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  DecodeGigaScreens(*bitmap, *frame1, *frame2, FData.Sub(0, ZxScreenSize), FData.Sub(ZxScreenSize, ZxScreenSize));
  return bitmap;
}

// ---------------------------------------------------------------------------
// MultiArtist

namespace {

// The cell height (8, 4 or 2) whose file size and header the data match; 0 for none.
int32_t FindMultiArtistCellHeight(const TCvByteView& AData) {
  // Heights are tried in this order, and the first whose size and header both match wins.
  for (const int32_t h : {8, 4, 2}) {
    // 256 header bytes + 2 * 6144 bitmap bytes = 12544, plus two attribute blocks of (192 / h) *
    // 32. That gives 14080 for h = 8, 15616 for h = 4 and 18688 for h = 2.
    const int64_t size = 12544 + int64_t(8 / h) * 1536;
    // Size is checked first, so the header is only read from a file long enough for one of the
    // layouts.
    if (AData.Size() != size) continue;
    // The header must also agree with this h. A size that fits one height is rejected if the
    // header does not match it.
    if (CvPlatformZxSpectrum::IsMultiArtistHeader(
            std::span<const uint8_t>(AData.Ptr(0, CvPlatformZxSpectrum::ZxMultiArtistHeaderSize),
                                     CvPlatformZxSpectrum::ZxMultiArtistHeaderSize),
            static_cast<uint8_t>(h)))
      return h;
  }
  // 0 makes the constructor throw and Detect return an empty result.
  return 0;
}

}  // namespace

TCvZxSpectrumGigaMGEngine::TCvZxSpectrumGigaMGEngine(TCvLoadSource& ASource)
    : TCvBaseZxSpectrumGigaEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".mg";
  FFormatName = "MultiArtist";
  // The height is found again from the bytes, so a reader built without Detect still rejects files
  // that match no layout.
  FCellHeight = FindMultiArtistCellHeight(Source().Bytes());
  if (FCellHeight == 0) throw EUnknownImageType();
  // For example, " MG4 image" for 4-line cells.
  FSuffix = " MG" + std::to_string(FCellHeight) + " image";
  // For example, h = 4 gives 48 rows of 32, which is 1536 bytes per screen.
  const int32_t attrSize = (ZxHeight / FCellHeight) * ZxBytesPerLine;
  // Skips the header. For h = 4 the view is 12288 + 3072 = 15360 bytes, which ends exactly at the
  // 15616-byte file end.
  FData = Source().Bytes().Sub(CvPlatformZxSpectrum::ZxMultiArtistHeaderSize, 2 * ZxBitmapSize + 2 * attrSize);
}

TCvDetectResult TCvZxSpectrumGigaMGEngine::Detect(TCvLoadSource& ASource) {
  const int32_t h = FindMultiArtistCellHeight(ASource.Bytes());
  if (h == 0) return {};
  // A matched header is content evidence, and the match already fixed the exact size.
  TCvDetectResult result = TCvDetectFlag::Content;
  result |= TCvDetectFlag::ExactSize;
  // Only the extension naming the found height counts. For example, ".mg2" for h = 2, while plain
  // ".mg" never does.
  if (ASource.Extension() == ".mg" + std::to_string(h)) result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaMGEngine::Load() {
  MakePairPalettes();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  const int32_t attrSize = (ZxHeight / FCellHeight) * ZxBytesPerLine;
  const uint8_t* bits1 = FData.Ptr(0, ZxBitmapSize);
  const uint8_t* bits2 = FData.Ptr(ZxBitmapSize, ZxBitmapSize);
  // Screen 1's attributes follow both bitmaps at 12288, and screen 2's follow them directly.
  const uint8_t* attrs1 = FData.Ptr(2 * ZxBitmapSize, attrSize);
  const uint8_t* attrs2 = FData.Ptr(2 * ZxBitmapSize + attrSize, attrSize);
  for (int32_t y = 0; y < ZxHeight; ++y) {
    const int32_t line = ZxLineOffset(y);
    // For example, h = 2 and y = 9 read attribute row 4, starting at 128.
    const int32_t row = (y / FCellHeight) * ZxBytesPerLine;
    for (int32_t c = 0; c < ZxBytesPerLine; ++c) {
      int32_t paper1, ink1, paper2, ink2;
      DecodeZxAttribute(attrs1[row + c], paper1, ink1);
      DecodeZxAttribute(attrs2[row + c], paper2, ink2);
      PutInkPaperBytePair(*bitmap, frame1, frame2, bits1[line + c], bits2[line + c], paper1, ink1, paper2, ink2, c,
                          y, 8);
    }
  }
  return bitmap;
}

// ---------------------------------------------------------------------------

void RegisterZxSpectrumSourceEngines() {
  // The 12288-byte ".mlt" and ".lcm" readers, and the 13824-byte ".img" and ".lce" readers, accept
  // the same sizes. Within each pair, only the extension flag in Detect tells them apart.
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumBWEngine>("TCvZxSpectrumBWEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumColorEngine>("TCvZxSpectrumColorEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumMulticolorMLTEngine>("TCvZxSpectrumMulticolorMLTEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumMulticolor2Engine>("TCvZxSpectrumMulticolor2Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumBWGigaEngine>("TCvZxSpectrumBWGigaEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumGigaEngine>("TCvZxSpectrumGigaEngine"));
  RegisterSourceEngine(
      SourceEngineClass<TCvZxSpectrumColorInterlacedEngine>("TCvZxSpectrumColorInterlacedEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvZxSpectrumGigaMGEngine>("TCvZxSpectrumGigaMGEngine"));
}

}  // namespace CvOpenPlatformZxSpectrumScreens
