// Readers of ZX Spectrum screen files. A few decodings serve them all: one
// attribute screen (INK and PAPER per cell, the pixel bits choosing between
// them), two attribute screens shown in turn (the picture is the pair of
// colours, one per frame), attribute bytes read as two pixels each, and
// plain bitmaps. Screens with border add coloured 8-pixel blocks around.
#include "platforms/zx/CvOpenPlatformZXScreens.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "core/CvAnsi.h"
#include "core/CvExceptions.h"
#include "platforms/zx/CvOpenPlatformZXEvolution.h"
#include "platforms/zx/CvOpenPlatformZXNext.h"
#include "platforms/zx/CvPlatformZX.h"

namespace CvOpenPlatformZxSpectrumScreens {

namespace {

using CvPlatformZxSpectrum::IsBspFile;
using CvPlatformZxSpectrum::IsChrFile;
using CvPlatformZxSpectrum::IsHlrViewerFile;
using CvPlatformZxSpectrum::MakeZxLinearMixedPalette;
using CvPlatformZxSpectrum::MakeZxMixedPalette;
using CvPlatformZxSpectrum::ZxAttrOffset;
using CvPlatformZxSpectrum::ZxAttrSize;
using CvPlatformZxSpectrum::MakeZxSpectrumPalette;
using CvPlatformZxSpectrum::ZxBitmapSize;
using CvPlatformZxSpectrum::ZxLineOffset;
using CvPlatformZxSpectrum::ZxScreenSize;

// Pixels across the screen: ZxBytesPerLine bytes of 8 pixels each make one line.
constexpr int32_t ZxWidth = CvPlatformZxSpectrum::ZxScreenWidth;
// Screen lines; the decoders below loop over this count and derive cell rows from it.
constexpr int32_t ZxHeight = CvPlatformZxSpectrum::ZxScreenHeight;
// Each screen line is 32 bytes, and each attribute row is 32 cells, one per byte column.
constexpr int32_t ZxBytesPerLine = 32;

// The lines of one attribute screen onto ABitmap: ALineBits(y) and
// ALineAttrs(y) give the 32 pixel bytes and the 32 attributes of screen line
// y (0..191), which becomes picture row y * ARowStep + ARowOffset, starting
// at byte column AColOffset.
template <class TLineBits, class TLineAttrs>
void DecodeAttributeLines(TCvData& ABitmap, TLineBits ALineBits, TLineAttrs ALineAttrs, int32_t ARowStep,
                          int32_t ARowOffset, int32_t AColOffset) {
  // Lines are visited in picture order, so the callbacks handle any interleaving of the source
  // bytes.
  for (int32_t y = 0; y < ZxHeight; ++y) {
    const uint8_t* line = ALineBits(y);
    const uint8_t* lineAttrs = ALineAttrs(y);
    const int32_t row = y * ARowStep + ARowOffset;
    for (int32_t c = 0; c < ZxBytesPerLine; ++c) {
      int32_t paper, ink;
      // The attribute byte is split into paper and ink colour indices; set pixel bits take ink and
      // clear bits take paper.
      TCvSourceEngine::DecodeZxAttribute(lineAttrs[c], paper, ink);
      // The last argument 8 is the pixels per byte column. A border screen passes AColOffset 8,
      // which puts byte column 0 at pixel x 64.
      TCvSourceEngine::PutInkPaperByte(ABitmap, line[c], paper, ink, c + AColOffset, row, 8);
    }
  }
}

// One attribute screen onto ABitmap: ABits is the interleaved 6144-byte
// bitmap, AAttrs holds 32 attributes per cell row of ACellHeight lines.
// Screen line y becomes picture row y * ARowStep + ARowOffset.
void DecodeAttributeScreen(TCvData& ABitmap, const TCvByteView& ABits, const TCvByteView& AAttrs,
                           int32_t ACellHeight, int32_t ARowStep = 1, int32_t ARowOffset = 0) {
  // The whole interleaved bitmap is requested at once, so every ZxLineOffset(y) used below falls
  // inside the requested span.
  const uint8_t* bits = ABits.Ptr(0, ZxBitmapSize);
  // The attribute area shrinks as cells grow. A cell height of 8 needs 24 rows of 32 bytes (768),
  // 2 needs 3072 and 1 needs 6144.
  const uint8_t* attrs = AAttrs.Ptr(0, (ZxHeight / ACellHeight) * ZxBytesPerLine);
  // Pixel lines come through the interleaved line map. Attribute rows advance once per ACellHeight
  // lines and are not interleaved.
  DecodeAttributeLines(
      ABitmap, [bits](int32_t y) { return bits + ZxLineOffset(y); },
      [attrs, ACellHeight](int32_t y) { return attrs + (y / ACellHeight) * ZxBytesPerLine; }, ARowStep, ARowOffset,
      0);
}

// Two attribute screens shown in turn, pixel line by pixel line:
// ABits(f, y) gives the 32 pixel bytes of line y of frame f (0 or 1),
// AAttr(f, y, c) the attribute of byte column c on that line.
template <class TBits, class TAttr>
void DecodeGigaLines(TCvData& AComb, TCvData& AFrame1, TCvData& AFrame2, TBits ABits, TAttr AAttr) {
  // Both frames are read in step, so the combined bitmap and each frame get the same (c, y) in one
  // pass.
  for (int32_t y = 0; y < ZxHeight; ++y) {
    const uint8_t* bits1 = ABits(0, y);
    const uint8_t* bits2 = ABits(1, y);
    for (int32_t c = 0; c < ZxBytesPerLine; ++c) {
      int32_t paper1, ink1, paper2, ink2;
      // The two attributes are decoded separately, because each frame keeps its own paper and ink.
      TCvSourceEngine::DecodeZxAttribute(AAttr(0, y, c), paper1, ink1);
      TCvSourceEngine::DecodeZxAttribute(AAttr(1, y, c), paper2, ink2);
      // Frame 1 and frame 2 receive the plain colours. The combined picture AComb gets the pair of
      // colours, one from each frame, for each pixel.
      TCvSourceEngine::PutInkPaperBytePair(AComb, &AFrame1, &AFrame2, bits1[c], bits2[c], paper1, ink1, paper2, ink2,
                                           c, y, 8);
    }
  }
}

// Two standard screens shown in turn: frame 1 from AScreen1, frame 2 from
// AScreen2, the combined picture their pair colour. The screen's top-left
// pixel lands at (AColOffset * 8, ARowOffset).
void DecodeGigaScreens(TCvData& AComb, TCvData& AFrame1, TCvData& AFrame2, const TCvByteView& AScreen1,
                       const TCvByteView& AScreen2, int32_t AColOffset = 0, int32_t ARowOffset = 0) {
  // Each screen must hold a full bitmap plus attributes, ZxScreenSize bytes.
  const uint8_t* screen1 = AScreen1.Ptr(0, ZxScreenSize);
  const uint8_t* screen2 = AScreen2.Ptr(0, ZxScreenSize);
  for (int32_t y = 0; y < ZxHeight; ++y) {
    // The same interleaved offset applies to both screens, since they share one layout.
    const int32_t line = ZxLineOffset(y);
    // Attributes follow the bitmap, one row of 32 per 8 lines. For example, y = 100 reads
    // attributes from 6144 + 12 * 32 = 6528.
    const int32_t attrs = ZxBitmapSize + (y / 8) * ZxBytesPerLine;
    for (int32_t c = 0; c < ZxBytesPerLine; ++c) {
      int32_t paper1, ink1, paper2, ink2;
      TCvSourceEngine::DecodeZxAttribute(screen1[attrs + c], paper1, ink1);
      TCvSourceEngine::DecodeZxAttribute(screen2[attrs + c], paper2, ink2);
      // Both the column and the row offsets are applied, so a bordered picture places the screen
      // at (AColOffset * 8, ARowOffset).
      TCvSourceEngine::PutInkPaperBytePair(AComb, &AFrame1, &AFrame2, screen1[line + c], screen2[line + c], paper1,
                                           ink1, paper2, ink2, c + AColOffset, y + ARowOffset, 8);
    }
  }
}

// Screens with border: 384 x 304, the screen's top-left pixel at (64, 64).
constexpr int32_t BorderWidth = 384;
// Worked height: 64 lines above the screen, 192 screen lines, and 48 below.
constexpr int32_t BorderHeight = 304;
// The left border is 64 pixels, which is 8 byte columns and 4 border bytes of two 8-pixel blocks.
constexpr int32_t BorderLeft = 64;
// Screen line y becomes picture row y + 64.
constexpr int32_t BorderTop = 64;
// Worked size: 64 top lines * 24 bytes (1536), plus 192 side lines * 8 bytes (1536), plus 48
// bottom lines * 24 bytes (1152), gives 4224.
constexpr int32_t BorderDataSize = 4224;

// Border colours picture line by picture line: each byte holds two blocks of
// 8 pixels, bits 0-2 the left block's colour and bits 3-5 the right one's.
// Lines above and below the screen have 48 blocks across; the lines beside
// it have 8 on the left and 8 on the right.
void DecodeBorder(TCvData& ABitmap, const TCvByteView& ABorder) {
  // The pointer is moved forward by putBlocks itself. The order of calls below must therefore
  // follow the order the bytes are stored in.
  const uint8_t* data = ABorder.Ptr(0, BorderDataSize);
  // AX is the pixel x of the first block and ABytes is the number of bytes to use. Each byte
  // covers 16 pixels, so k * 16 steps across.
  auto putBlocks = [&ABitmap, &data](int32_t AX, int32_t AY, int32_t ABytes) {
    for (int32_t k = 0; k < ABytes; ++k, ++data) {
      // Only 3 bits are kept per block, so colours stay in 0..7, the non-bright part of the
      // palette; bits 6 and 7 are ignored.
      const int32_t colours[2] = {*data & 7, (*data >> 3) & 7};
      for (int32_t block = 0; block < 2; ++block)
        for (int32_t i = 0; i < 8; ++i) ABitmap.SetPixel(AX + k * 16 + block * 8 + i, AY, colours[block]);
    }
  };
  // Each border line is written once from the running pointer. The 4224 bytes are used up exactly
  // when y reaches 304.
  for (int32_t y = 0; y < BorderHeight; ++y) {
    if (y < BorderTop || y >= BorderTop + ZxHeight) {
      // 384 / 16 = 24 bytes, which is 48 blocks of 8 pixels across.
      putBlocks(0, y, BorderWidth / 16);
    } else {
      // The left strip takes 4 bytes and covers x 0..63.
      putBlocks(0, y, BorderLeft / 16);
      // The right strip takes the next 4 bytes and starts at x 64 + 256 = 320, covering 320..383.
      // No screen pixel is written here.
      putBlocks(BorderLeft + ZxWidth, y, BorderLeft / 16);
    }
  }
}

// 8-bit text of a fixed-size field: up to the first zero byte, as UTF-8,
// without the blanks and control characters at either end.
std::string FieldText(const TCvByteView& AField) {
  // The field is read in place, so its size bounds the text even with no zero byte.
  const char* text = reinterpret_cast<const char*>(AField.Data());
  // Size is cast to size_t. A negative size is not checked here.
  std::string_view raw(text, size_t(AField.Size()));
  // When there is no zero byte, find returns npos and substr keeps the whole field.
  raw = raw.substr(0, raw.find('\0'));
  // Both ends are trimmed of bytes at or below ' ' (space and control codes), compared as
  // unsigned. Bytes 128..255 therefore stay in the text.
  size_t first = 0;
  // An empty or all-blank field leaves first == last and gives an empty string.
  size_t last = raw.size();
  while (first < last && uint8_t(raw[first]) <= ' ') ++first;
  while (last > first && uint8_t(raw[last - 1]) <= ' ') --last;
  // Trimming happens before the conversion, so it works on the 8-bit bytes.
  return AnsiToUtf8(raw.substr(first, last - first));
}

}  // namespace

// ---------------------------------------------------------------------------
// Bases

TCvZxSpectrumEngine::TCvZxSpectrumEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  // Every reader derived from this base reports this platform name.
  FPlatformName = "ZX Spectrum";
}

// This is the size check that most fixed-size readers here share: only an exact size match yields
// any flag.
TCvDetectResult TCvZxSpectrumEngine::DetectSize(TCvLoadSource& ASource, int32_t ASize,
                                                const char* ADefaultExtension) {
  // Any other size gives an empty result, so the reader is not a candidate at all.
  if (ASource.Size() != ASize) return {};
  // The exact size alone is enough to be a candidate. The extension only strengthens the result.
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  // The extension must equal ADefaultExtension as given, for example ".scr".
  if (ASource.Extension() == ADefaultExtension) result |= TCvDetectFlag::Extension;
  return result;
}

// The 16-colour palette follows the chosen FPaletteType.
void TCvZxSpectrumEngine::MakeColorPalette() { MakeZxSpectrumPalette(*FPalette, FPaletteType); }

// This is the base of the two-frame readers. Each needs a plain palette for the frames and a mixed
// one for the combined picture.
TCvBaseZxSpectrumGigaEngine::TCvBaseZxSpectrumGigaEngine(TCvLoadSource& ASource) : TCvZxSpectrumEngine(ASource) {
  FPaletteType = SetZxSpectrumPaletteTypes();
  // Three mixing choices are offered. Subclasses with no mixing set this back to 0.
  FCalculations = 3;
  // The first choice is selected by default.
  FCalculation = 0;
}

// Call this before building bitmaps: the frames use FPalette2 and the combined bitmap uses
// FPalette.
void TCvBaseZxSpectrumGigaEngine::MakePairPalettes() {
  CreatePalette2();
  // Each frame shows the machine colours by plain index.
  MakeZxSpectrumPalette(*FPalette2, FPaletteType);
  // The combined palette gives each pair of colours one mixed entry. FCalculation == 1 selects a
  // variant inside MakeZxMixedPalette.
  MakeZxMixedPalette(*FPalette, FPaletteType, FCalculation == 1, false);
}

// ---------------------------------------------------------------------------
// Single-screen readers

TCvZxSpectrumBWEngine::TCvZxSpectrumBWEngine(TCvLoadSource& ASource) : TCvZxSpectrumEngine(ASource) {
  // 256 x 192 at one bit per pixel, with no attributes.
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 1;
  FDefaultExtension = ".scr";
  // Only the bitmap bytes are kept. Detect has already required the file to be exactly this size.
  FData = Source().Bytes().Sub(0, ZxBitmapSize);
}

// Reports the exact bitmap-only size, with ".scr" as the extension that strengthens a match.
TCvDetectResult TCvZxSpectrumBWEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, ZxBitmapSize, ".scr");
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumBWEngine::Load() {
  // The black-and-white palette is set before the bitmap takes a pointer to it.
  SetBlackWhitePalette(true);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  // The full bitmap span is requested once. ZxLineOffset then picks each line out of the
  // interleaved order.
  const uint8_t* bits = FData.Ptr(0, ZxBitmapSize);
  // A 1-bit bitmap row has the leftmost pixel in bit 7, as the screen does.
  for (int32_t y = 0; y < FHeight; ++y)
    std::memcpy(bitmap->GetScanline(y), bits + ZxLineOffset(y), ZxBytesPerLine);
  // No attribute colour is used, so the picture keeps the two-entry palette.
  return bitmap;
}

// This is shared by the readers whose data is an interleaved bitmap followed by attributes; they
// differ only in size and ACellHeight.
TCvZxAttributeScreenEngine::TCvZxAttributeScreenEngine(TCvLoadSource& ASource, int32_t ASize, const char* AExtension,
                                                       const char* ASuffix, int32_t ACellHeight)
    : TCvZxSpectrumEngine(ASource), FCellHeight(ACellHeight) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FDefaultExtension = AExtension;
  FSuffix = ASuffix;
  FPaletteType = SetZxSpectrumPaletteTypes();
  // ASize fixes how much of the file Load reads: 6144 bitmap bytes plus the attributes for the
  // cell height.
  FData = Source().Bytes().Sub(0, ASize);
}

// Attributes start right after the 6144-byte bitmap, whatever the cell height.
std::unique_ptr<TCvBitmap> TCvZxAttributeScreenEngine::Load() {
  // The palette must exist before the bitmap is constructed with it.
  MakeColorPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // Cell height comes from the subclass: 8 for a standard screen, 1 for ".mlt" and 2 for ".ifl".
  DecodeAttributeScreen(*bitmap, FData, FData.From(ZxBitmapSize), FCellHeight);
  return bitmap;
}

// The standard screen has one attribute per 8x8 cell.
TCvZxSpectrumColorEngine::TCvZxSpectrumColorEngine(TCvLoadSource& ASource)
    : TCvZxAttributeScreenEngine(ASource, ZxScreenSize, ".scr", " image", 8) {}

// Shares the exact size with the FlashColor reader, which adds a compound-extension flag on top.
TCvDetectResult TCvZxSpectrumColorEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, ZxScreenSize, ".scr");
}

// 12288 = 6144 bitmap + 192 * 32 attributes, one attribute row per pixel line.
TCvZxSpectrumMulticolorMLTEngine::TCvZxSpectrumMulticolorMLTEngine(TCvLoadSource& ASource)
    : TCvZxAttributeScreenEngine(ASource, 12288, ".mlt", " multicolor image", 1) {}

// Matches only files of exactly 12288 bytes.
TCvDetectResult TCvZxSpectrumMulticolorMLTEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 12288, ".mlt");
}

// ".mc" stores both bitmap and attributes in plain line order, unlike the interleaved ".mlt".
TCvZxSpectrumMulticolorMCEngine::TCvZxSpectrumMulticolorMCEngine(TCvLoadSource& ASource)
    : TCvZxSpectrumEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FDefaultExtension = ".mc";
  FSuffix = " multicolor image";
  FPaletteType = SetZxSpectrumPaletteTypes();
  // The file holds two blocks of ZxBitmapSize bytes.
  FData = Source().Bytes().Sub(0, 2 * ZxBitmapSize);
}

// Matches only files of exactly 2 * ZxBitmapSize bytes.
TCvDetectResult TCvZxSpectrumMulticolorMCEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 2 * ZxBitmapSize, ".mc");
}

// Line y uses pixel bytes y * 32 and attribute bytes at the same offset in the second block.
std::unique_ptr<TCvBitmap> TCvZxSpectrumMulticolorMCEngine::Load() {
  MakeColorPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // The bitmap is in plain order, not interleaved, so the lambdas below step by 32 bytes a line.
  const uint8_t* bits = FData.Ptr(0, ZxBitmapSize);
  // Attributes are read from ZxAttrOffset, one per line and byte column.
  const uint8_t* attrs = FData.Ptr(ZxAttrOffset, ZxBitmapSize);
  DecodeAttributeLines(
      *bitmap, [bits](int32_t y) { return bits + y * ZxBytesPerLine; },
      [attrs](int32_t y) { return attrs + y * ZxBytesPerLine; }, 1, 0, 0);
  return bitmap;
}

// This is the two-frame form of ".mc": two halves, each a plain-order bitmap followed by per-line
// attributes.
TCvZxSpectrumMultiGigascreenMCEngine::TCvZxSpectrumMultiGigascreenMCEngine(TCvLoadSource& ASource)
    : TCvBaseZxSpectrumGigaEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".mcx";
  FSuffix = " multicolor gigascreen image";
  // Four blocks of ZxBitmapSize bytes are read: bitmap and attributes for each of the two frames.
  FData = Source().Bytes().Sub(0, 4 * ZxBitmapSize);
}

// Matches only files of exactly 4 * ZxBitmapSize bytes.
TCvDetectResult TCvZxSpectrumMultiGigascreenMCEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 4 * ZxBitmapSize, ".mcx");
}

// Both palettes must exist before the bitmap and its frames are created.
std::unique_ptr<TCvBitmap> TCvZxSpectrumMultiGigascreenMCEngine::Load() {
  MakePairPalettes();
  // The combined picture is 8-bit, because a pair index can reach 15 * 16 + 15.
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  // Both frames share FPalette2, so they show plain colours.
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  // Each half: the bitmap in plain line order, then one attribute per line and byte column.
  const uint8_t* halves[2] = {FData.Ptr(0, 2 * ZxBitmapSize), FData.Ptr(2 * ZxBitmapSize, 2 * ZxBitmapSize)};
  // The lambdas capture halves by reference. They are only called inside DecodeGigaLines, while
  // the array still exists.
  DecodeGigaLines(
      *bitmap, *frame1, *frame2, [&halves](int32_t f, int32_t y) { return halves[f] + y * ZxBytesPerLine; },
      [&halves](int32_t f, int32_t y, int32_t c) { return halves[f][ZxBitmapSize + y * ZxBytesPerLine + c]; });
  return bitmap;
}

// 9216 = 6144 bitmap + 96 * 32 attributes, one attribute row per 2 lines.
TCvZxSpectrumMulticolor2Engine::TCvZxSpectrumMulticolor2Engine(TCvLoadSource& ASource)
    : TCvZxAttributeScreenEngine(ASource, 9216, ".ifl", " multicolor image", 2) {}

// Matches only files of exactly 9216 bytes.
TCvDetectResult TCvZxSpectrumMulticolor2Engine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 9216, ".ifl");
}

// Two standard screens make one picture of twice the height.
TCvZxSpectrumColorInterlacedEngine::TCvZxSpectrumColorInterlacedEngine(TCvLoadSource& ASource)
    : TCvZxSpectrumEngine(ASource) {
  FWidth = ZxWidth;
  // 384 rows, which is why a 2x1 pixel aspect is set below.
  FHeight = 2 * ZxHeight;
  FBits = 4;
  FDefaultExtension = ".lce";
  FSuffix = " interlaced image";
  FDefaultPixelAspect = TCvPixelAspect::pa2x1;
  FPaletteType = SetZxSpectrumPaletteTypes();
  // Both standard screens are read back to back.
  FData = Source().Bytes().Sub(0, 2 * ZxScreenSize);
}

// Matches only files of exactly 2 * ZxScreenSize bytes.
TCvDetectResult TCvZxSpectrumColorInterlacedEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 2 * ZxScreenSize, ".lce");
}

// Screen 0 fills even rows and screen 1 odd rows.
std::unique_ptr<TCvBitmap> TCvZxSpectrumColorInterlacedEngine::Load() {
  MakeColorPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t half = 0; half < 2; ++half) {
    const TCvByteView screen = FData.Sub(half * ZxScreenSize, ZxScreenSize);
    // Each half passes its own attribute block, taken right after its own bitmap.
    DecodeAttributeScreen(*bitmap, screen, screen.From(ZxBitmapSize), 8, 2, half);
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Two-frame readers

TCvZxSpectrumBWGigaEngine::TCvZxSpectrumBWGigaEngine(TCvLoadSource& ASource)
    : TCvBaseZxSpectrumGigaEngine(ASource) {
  // Two monochrome bitmaps are shown in turn.
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 1;
  FFrameCount = 2;
  FDefaultExtension = ".lcm";
  // Black and white have no palette types and nothing to mix by choice.
  FPaletteTypes.clear();
  // With no calculations to choose, the mixing choice of the base does not apply.
  FCalculations = 0;
  // Frame 1 is the first bitmap and frame 2 the second, both interleaved.
  FData = Source().Bytes().Sub(0, 2 * ZxBitmapSize);
}

// Matches only files of exactly 2 * ZxBitmapSize bytes.
TCvDetectResult TCvZxSpectrumBWGigaEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 2 * ZxBitmapSize, ".lcm");
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumBWGigaEngine::Load() {
  // White, black; then white, gray, gray, black: a set bit is black in either frame.
  SetBlackWhitePalette(true);
  // This builds FPalette2 and the combined gray palette after the black-and-white one, so it
  // depends on that palette being set first.
  MakeGigascreenPalette();
  // 4 bits are enough, since a pair of two 1-bit values has only four combinations.
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  // Both bitmaps are read with the same interleaved line offset.
  const uint8_t* bits1 = FData.Ptr(0, ZxBitmapSize);
  const uint8_t* bits2 = FData.Ptr(ZxBitmapSize, ZxBitmapSize);
  // Each call writes 8 pixels to the combined bitmap and to each frame.
  for (int32_t y = 0; y < FHeight; ++y) {
    const int32_t line = ZxLineOffset(y);
    for (int32_t c = 0; c < ZxBytesPerLine; ++c)
      PutBytePair1bpp(*bitmap, frame1, frame2, bits1[line + c], bits2[line + c], c, y, 8);
  }
  // Frames are owned by the combined bitmap, which is returned.
  return bitmap;
}

// Two standard screens, with attributes, are shown in turn.
TCvZxSpectrumGigaEngine::TCvZxSpectrumGigaEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumGigaEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".img";
  // The file must hold both full screens.
  FData = Source().Bytes().Sub(0, 2 * ZxScreenSize);
}

// Matches only files of exactly 2 * ZxScreenSize bytes.
TCvDetectResult TCvZxSpectrumGigaEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, 2 * ZxScreenSize, ".img");
}

// Combined pixel colours come from the mixed palette of the base.
std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaEngine::Load() {
  MakePairPalettes();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  // No offset is passed: the screens sit at the top-left of the picture.
  DecodeGigaScreens(*bitmap, *frame1, *frame2, FData.Sub(0, ZxScreenSize), FData.Sub(ZxScreenSize, ZxScreenSize));
  return bitmap;
}

// ---------------------------------------------------------------------------
// Read-only formats

TCvZxSpectrumFlashColorEngine::TCvZxSpectrumFlashColorEngine(TCvLoadSource& ASource)
    : TCvZxSpectrumEngine(ASource) {
  // A standard screen in which the FLASH bit marks cells shown as a colour mixture.
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FDefaultExtension = ".flash.scr";
  FSuffix = " FlashColor image";
  FPaletteType = SetZxSpectrumPaletteTypes();
  // Only the standard screen size is read.
  FData = Source().Bytes().Sub(0, ZxScreenSize);
}

// Size and ".scr" are checked the same way as for the standard colour screen.
TCvDetectResult TCvZxSpectrumFlashColorEngine::Detect(TCvLoadSource& ASource) {
  TCvDetectResult result = DetectSize(ASource, ZxScreenSize, ".scr");
  // The compound flag is only added on top of a ".scr" match, so ".flash" alone does not raise the
  // result.
  if (result.Contains(TCvDetectFlag::Extension) && ASource.CompoundExtension() == ".flash")
    result |= TCvDetectFlag::CompoundExtension;
  return result;
}

// The linear mixed palette holds 256 entries, one per pair a * 16 + b.
std::unique_ptr<TCvBitmap> TCvZxSpectrumFlashColorEngine::Load() {
  MakeZxLinearMixedPalette(*FPalette, FPaletteType);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  // The bitmap is interleaved, as in a standard screen.
  const uint8_t* bits = FData.Ptr(0, ZxBitmapSize);
  // One attribute row covers each 8 lines.
  const uint8_t* attrs = FData.Ptr(ZxAttrOffset, ZxAttrSize);
  for (int32_t y = 0; y < ZxHeight; ++y) {
    const uint8_t* line = bits + ZxLineOffset(y);
    const uint8_t* lineAttrs = attrs + (y / 8) * ZxBytesPerLine;
    for (int32_t c = 0; c < ZxBytesPerLine; ++c) {
      int32_t paper, ink;
      DecodeZxAttribute(lineAttrs[c], paper, ink);
      // Pair index a * 16 + b is the mixture of colours a and b; a colour
      // with itself is the plain colour.
      if (lineAttrs[c] & CvPlatformZxSpectrum::ZxAttrFlash)
        PutInkPaperByte(*bitmap, line[c], 0, paper * 16 + ink, c, y, 8);
      else
        PutInkPaperByte(*bitmap, line[c], paper * 17, ink * 17, c, y, 8);
    }
  }
  return bitmap;
}

// These readers treat each attribute byte as two pixels: paper on the left, ink on the right.
TCvZxAttributePixelsEngine::TCvZxAttributePixelsEngine(TCvLoadSource& ASource, int32_t AHeight,
                                                       const char* AExtension, TCvPixelAspect AAspect)
    : TCvZxSpectrumEngine(ASource) {
  // 64 pixels across, two per attribute byte.
  FWidth = 2 * ZxBytesPerLine;
  FHeight = AHeight;
  FBits = 4;
  FDefaultExtension = AExtension;
  FSuffix = " multicolor image";
  FDefaultPixelAspect = AAspect;
  FPaletteType = SetZxSpectrumPaletteTypes();
  // One row of 32 attribute bytes per picture row. The product is taken in 64 bits.
  FData = Source().Bytes().Sub(0, int64_t(AHeight) * ZxBytesPerLine);
}

// Bytes are read in order, one picture row after another, with no interleaving.
std::unique_ptr<TCvBitmap> TCvZxAttributePixelsEngine::Load() {
  MakeColorPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // The span requested covers every byte the loop reads.
  const uint8_t* data = FData.Ptr(0, int64_t(FHeight) * ZxBytesPerLine);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t c = 0; c < ZxBytesPerLine; ++c) {
      int32_t paper, ink;
      DecodeZxAttribute(*data++, paper, ink);
      // Paper takes the even pixel of the pair.
      bitmap->SetPixel(2 * c, y, paper);
      // Ink takes the odd pixel of the pair.
      bitmap->SetPixel(2 * c + 1, y, ink);
    }
  return bitmap;
}

// 192 rows, or 6144 bytes, shown at a 4x1 aspect.
TCvZxSpectrumMulticolorMTLEngine::TCvZxSpectrumMulticolorMTLEngine(TCvLoadSource& ASource)
    : TCvZxAttributePixelsEngine(ASource, ZxHeight, ".mtl", TCvPixelAspect::pa4x1) {}

// 192 * 32 = 6144 bytes exactly.
TCvDetectResult TCvZxSpectrumMulticolorMTLEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, ZxHeight * ZxBytesPerLine, ".mtl");
}

// 96 rows, or 3072 bytes, shown at a 2x1 aspect.
TCvZxSpectrumMulticolor2AFLEngine::TCvZxSpectrumMulticolor2AFLEngine(TCvLoadSource& ASource)
    : TCvZxAttributePixelsEngine(ASource, ZxHeight / 2, ".afl", TCvPixelAspect::pa2x1) {}

// 96 * 32 = 3072 bytes exactly.
TCvDetectResult TCvZxSpectrumMulticolor2AFLEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, ZxHeight / 2 * ZxBytesPerLine, ".afl");
}

namespace {

// The pixel bytes an attribute picture is shown over: ink and paper
// alternate across a line and from one line to the next.
constexpr uint8_t CheckerEven[ZxBytesPerLine] = {
    0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
    0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
// Odd lines use the inverse bits of even lines, which gives a checkerboard inside each cell.
constexpr uint8_t CheckerOdd[ZxBytesPerLine] = {
    0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
    0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

// The exact size of an HLR file; Detect rejects any other size.
constexpr int32_t HlrSize = 1628;
// An 8-byte pixel pattern that is repeated for every cell.
constexpr int32_t HlrPattern = 84;
// The frame-1 attribute block starts here.
constexpr int32_t HlrAttrs1 = 92;
// The frame-2 attributes directly follow frame 1's.
constexpr int32_t HlrAttrs2 = HlrAttrs1 + ZxAttrSize;

// Bytes 4, 5 and 6 hold columns, rows and kind. Cell data starts at byte 7.
constexpr int32_t ChrHeaderSize = 7;

// Kind (bytes per character) 8, 9 or 18; anything else is a parameter the
// format does not have.
void CheckChrKind(int32_t AKind) {
  // Raised both from the constructor and again from Load.
  if (AKind != 8 && AKind != 9 && AKind != 18) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
}

// The comment field: 32 bytes from offset 6.
constexpr int32_t BspComment = 6;
// The author field: 32 bytes from offset 38, right after the comment.
constexpr int32_t BspAuthor = 38;
constexpr int32_t BspTextSize = 32;
// The first full screen starts at offset 72.
constexpr int32_t BspScreen1 = 72;
// The second screen follows the first directly.
constexpr int32_t BspScreen2 = BspScreen1 + ZxScreenSize;

}  // namespace

// Attribute-only screen: 24 x 32 cells, with no bitmap.
TCvZxSpectrumAtrEngine::TCvZxSpectrumAtrEngine(TCvLoadSource& ASource) : TCvZxSpectrumEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FDefaultExtension = ".atr";
  FSuffix = " attr image";
  FPaletteType = SetZxSpectrumPaletteTypes();
  // Only the attribute block is kept.
  FData = Source().Bytes().Sub(0, ZxAttrSize);
}

// Matches only files of exactly ZxAttrSize bytes.
TCvDetectResult TCvZxSpectrumAtrEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, ZxAttrSize, ".atr");
}

// Cells are drawn over a fixed checkerboard, so each cell shows both its ink and its paper.
std::unique_ptr<TCvBitmap> TCvZxSpectrumAtrEngine::Load() {
  MakeColorPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // One attribute row per 8 lines, as in a standard screen.
  const uint8_t* attrs = FData.Ptr(0, ZxAttrSize);
  DecodeAttributeLines(
      *bitmap, [](int32_t y) { return y % 2 == 0 ? CheckerEven : CheckerOdd; },
      [attrs](int32_t y) { return attrs + (y / 8) * ZxBytesPerLine; }, 1, 0, 0);
  return bitmap;
}

// Two attribute screens over one repeated 8-byte pattern, shown in turn.
TCvZxSpectrumHlrEngine::TCvZxSpectrumHlrEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumGigaEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".hlr";
  FSuffix = " attr image";
  // Only the first HlrSize bytes are read.
  FData = Source().Bytes().Sub(0, HlrSize);
}

// Requires both the exact size and a content match by IsHlrViewerFile.
TCvDetectResult TCvZxSpectrumHlrEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != HlrSize ||
      !IsHlrViewerFile(std::span<const uint8_t>(ASource.Data(), size_t(ASource.Size()))))
    return {};
  // A content match ranks above a bare size match.
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  // The ".hlr" extension strengthens the match.
  if (ASource.Extension() == ".hlr") result |= TCvDetectFlag::Extension;
  return result;
}

// Both palettes are built before the bitmap and its frames.
std::unique_ptr<TCvBitmap> TCvZxSpectrumHlrEngine::Load() {
  MakePairPalettes();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  const uint8_t* pattern = FData.Ptr(HlrPattern, 8);
  const uint8_t* attrs1 = FData.Ptr(HlrAttrs1, ZxAttrSize);
  const uint8_t* attrs2 = FData.Ptr(HlrAttrs2, ZxAttrSize);
  for (int32_t y = 0; y < ZxHeight; ++y) {
    // Line y uses pattern byte y % 8 in every cell. Both frames get the same bits, so only the
    // attributes differ between them.
    const uint8_t bits = pattern[y % 8];
    // The start of this cell row in both attribute blocks.
    const int32_t row = (y / 8) * ZxBytesPerLine;
    for (int32_t c = 0; c < ZxBytesPerLine; ++c) {
      int32_t paper1, ink1, paper2, ink2;
      DecodeZxAttribute(attrs1[row + c], paper1, ink1);
      DecodeZxAttribute(attrs2[row + c], paper2, ink2);
      // Combined colours come from the pair of frame-1 and frame-2 attributes.
      PutInkPaperBytePair(*bitmap, frame1, frame2, bits, bits, paper1, ink1, paper2, ink2, c, y, 8);
    }
  }
  return bitmap;
}

// 64 x 48 blocks, with colours taken from attribute bytes.
TCvZxSpectrumStlEngine::TCvZxSpectrumStlEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumGigaEngine(ASource) {
  FWidth = 64;
  FHeight = 48;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".stl";
  // 3072 = 48 rows * 16 groups * 4 bytes.
  FData = Source().Bytes().Sub(0, 3072);
}

// Matches only files of exactly 3072 bytes.
TCvDetectResult TCvZxSpectrumStlEngine::Detect(TCvLoadSource& ASource) { return DetectSize(ASource, 3072, ".stl"); }

// The data pointer advances 4 bytes per group of 4 pixels.
std::unique_ptr<TCvBitmap> TCvZxSpectrumStlEngine::Load() {
  MakePairPalettes();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  const uint8_t* data = FData.Ptr(0, 3072);
  // Each group of 4 bytes: frame-1 attributes of pixels 0-1 and 2-3, then
  // frame-2 attributes of the same pixels; paper on the left, ink on the right.
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; x += 4, data += 4)
      for (int32_t half = 0; half < 2; ++half) {
        // Index 0 holds paper and index 1 ink, filled by DecodeZxAttribute in that order.
        int32_t colours1[2], colours2[2];
        // half 0 reads byte 0 and half 1 reads byte 1 of the group.
        DecodeZxAttribute(data[half], colours1[0], colours1[1]);
        // Frame-2 bytes sit 2 after their frame-1 bytes.
        DecodeZxAttribute(data[2 + half], colours2[0], colours2[1]);
        for (int32_t i = 0; i < 2; ++i) {
          // Worked example: group x = 4 with half 1 and i 1 gives pixel 7.
          const int32_t px = x + 2 * half + i;
          frame1->SetPixel(px, y, colours1[i]);
          frame2->SetPixel(px, y, colours2[i]);
          // The combined index is frame-1 colour * 16 + frame-2 colour. For example, 2 and 5 give
          // 37.
          bitmap->SetPixel(px, y, colours1[i] * 16 + colours2[i]);
        }
      }
  return bitmap;
}

// The header fields are read and checked before any size is derived from them.
TCvZxSpectrumChrEngine::TCvZxSpectrumChrEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumGigaEngine(ASource) {
  // Bytes 4..6 are read from the full file view.
  const TCvByteView file = Source().Bytes();
  FColumns = file.Byte(4);
  FRows = file.Byte(5);
  FKind = file.Byte(6);
  // Kind is checked first, so FCells below is sized only for a valid kind.
  CheckChrKind(FKind);
  // A zero count would give an empty picture, so it is rejected.
  if (FColumns == 0 || FRows == 0) RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  // Cells are stored row after row: columns * rows * kind bytes after the 7-byte header.
  FCells = file.Sub(ChrHeaderSize, int64_t(FColumns) * FRows * FKind);
  // One cell is 8 pixels wide.
  FWidth = FColumns * 8;
  // One cell is 8 lines tall.
  FHeight = FRows * 8;
  FDefaultExtension = ".ch$";
  // Kind sets the bit depth and how many frames are shown.
  switch (FKind) {
    case 8:
      // Kind 8 is pixels only, shown in two colours.
      FBits = 1;
      // With no palette types, there is no palette choice to offer.
      FPaletteTypes.clear();
      FCalculations = 0;
      break;
    case 9:
      // Kind 9 is pixels plus one attribute, shown as one colour frame.
      FBits = 4;
      FCalculations = 0;
      break;
    default:  // 18: two frames, the calculation choice of the base
      FBits = 4;
      FFrameCount = 2;
      break;
  }
}

// Files under 8 bytes are rejected before the content check.
TCvDetectResult TCvZxSpectrumChrEngine::Detect(TCvLoadSource& ASource) {
  // IsChrFile receives the whole file.
  if (ASource.Size() < 8 || !IsChrFile(std::span<const uint8_t>(ASource.Data(), size_t(ASource.Size())))) return {};
  // Content matches rank higher.
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  // The ".ch$" extension strengthens the match.
  if (ASource.Extension() == ".ch$") result |= TCvDetectFlag::Extension;
  return result;
}

// Checked again here, since kind sets how far the cell pointer moves per cell.
std::unique_ptr<TCvBitmap> TCvZxSpectrumChrEngine::Load() {
  CheckChrKind(FKind);
  // The span requested covers every cell the loops visit.
  const uint8_t* cell = FCells.Ptr(0, int64_t(FColumns) * FRows * FKind);
  std::unique_ptr<TCvBitmap> bitmap;
  TCvBitmap* frame1 = nullptr;
  TCvBitmap* frame2 = nullptr;
  if (FKind == 8) {
    // Set bits show as index 1 and clear bits as index 0.
    SetBlackWhitePalette(false);
    bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  } else if (FKind == 9) {
    MakeColorPalette();
    bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  } else {
    // Kind 18 needs both palettes, like the other two-frame readers.
    MakePairPalettes();
    bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
    frame1 = bitmap->AddFrame(FPalette2.get());
    frame2 = bitmap->AddFrame(FPalette2.get());
  }
  // Cells are walked row by row, and cell moves FKind bytes per cell.
  for (int32_t cy = 0; cy < FRows; ++cy)
    for (int32_t cx = 0; cx < FColumns; ++cx, cell += FKind)
      for (int32_t line = 0; line < 8; ++line) {
        const int32_t y = cy * 8 + line;
        if (FKind == 8) {
          // Paper 0 and ink 1 are the two entries of the black-and-white palette.
          PutInkPaperByte(*bitmap, cell[line], 0, 1, cx, y, 8);
          continue;
        }
        int32_t paper1, ink1;
        // Byte 8 is the cell's attribute (kind 9), or its frame-1 attribute (kind 18).
        DecodeZxAttribute(cell[8], paper1, ink1);
        if (FKind == 9) {
          // One frame: the cell's 8 pixel bytes take the cell's colours.
          PutInkPaperByte(*bitmap, cell[line], paper1, ink1, cx, y, 8);
          continue;
        }
        int32_t paper2, ink2;
        // Byte 17 is the frame-2 attribute. Bytes 9..16 are frame 2's pixel lines.
        DecodeZxAttribute(cell[17], paper2, ink2);
        // Each line pairs frame-1 byte 'line' with frame-2 byte 9 + line.
        PutInkPaperBytePair(*bitmap, frame1, frame2, cell[line], cell[9 + line], paper1, ink1, paper2, ink2, cx, y,
                            8);
      }
  return bitmap;
}

// ASecondAttrs is the offset of a second attribute block, with 0 for none. ABorder is the offset
// of the 4224 border bytes.
TCvZxBorderScreenEngine::TCvZxBorderScreenEngine(TCvLoadSource& ASource, int32_t ASize, const char* AExtension,
                                                 int32_t ASecondAttrs, int32_t ABorder)
    : TCvZxSpectrumEngine(ASource), FSecondAttrs(ASecondAttrs), FBorder(ABorder) {
  FWidth = BorderWidth;
  FHeight = BorderHeight;
  FBits = 4;
  FDefaultExtension = AExtension;
  FPaletteType = SetZxSpectrumPaletteTypes();
  // ASize covers the screen data and the border.
  FData = Source().Bytes().Sub(0, ASize);
}

// The screen is drawn inside the border, and then the border around it.
std::unique_ptr<TCvBitmap> TCvZxBorderScreenEngine::Load() {
  MakeColorPalette();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  const uint8_t* bits = FData.Ptr(0, ZxBitmapSize);
  const uint8_t* upper = FData.Ptr(ZxAttrOffset, ZxAttrSize);
  // Without a second block, both halves of each cell use the same attributes.
  const uint8_t* lower = FSecondAttrs ? FData.Ptr(FSecondAttrs, ZxAttrSize) : upper;
  DecodeAttributeLines(
      *bitmap, [bits](int32_t y) { return bits + ZxLineOffset(y); },
      [upper, lower](int32_t y) { return ((y & 7) < 4 ? upper : lower) + (y / 8) * ZxBytesPerLine; }, 1,
      BorderTop, BorderLeft / 8);
  // DecodeBorder writes only outside the screen area, so it does not cover any pixel drawn above.
  DecodeBorder(*bitmap, FData.Sub(FBorder, BorderDataSize));
  return bitmap;
}

// A standard screen, with the border following at offset ZxScreenSize.
TCvZxSpectrumBscEngine::TCvZxSpectrumBscEngine(TCvLoadSource& ASource)
    : TCvZxBorderScreenEngine(ASource, ZxScreenSize + BorderDataSize, ".bsc", 0, ZxScreenSize) {}

// Matches only files of exactly ZxScreenSize + BorderDataSize bytes.
TCvDetectResult TCvZxSpectrumBscEngine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, ZxScreenSize + BorderDataSize, ".bsc");
}

// Bitmap, two attribute blocks with the second at ZxScreenSize, and the border after both.
TCvZxSpectrumBmc4Engine::TCvZxSpectrumBmc4Engine(TCvLoadSource& ASource)
    : TCvZxBorderScreenEngine(ASource, ZxBitmapSize + 2 * ZxAttrSize + BorderDataSize, ".bmc4", ZxScreenSize,
                              ZxBitmapSize + 2 * ZxAttrSize) {}

// Matches only files of exactly this combined size.
TCvDetectResult TCvZxSpectrumBmc4Engine::Detect(TCvLoadSource& ASource) {
  return DetectSize(ASource, ZxBitmapSize + 2 * ZxAttrSize + BorderDataSize, ".bmc4");
}

// Two screens plus a border area, with text fields in the header.
TCvZxSpectrumBspEngine::TCvZxSpectrumBspEngine(TCvLoadSource& ASource) : TCvBaseZxSpectrumGigaEngine(ASource) {
  FWidth = BorderWidth;
  FHeight = BorderHeight;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".bsp";
  // The text fields are read once at construction and kept as UTF-8.
  const TCvByteView file = Source().Bytes();
  FComment = FieldText(file.Sub(BspComment, BspTextSize));
  FAuthor = FieldText(file.Sub(BspAuthor, BspTextSize));
  // Both screens are cut from fixed offsets. File size is checked only by Detect.
  FScreen1 = file.Sub(BspScreen1, ZxScreenSize);
  FScreen2 = file.Sub(BspScreen2, ZxScreenSize);
}

// Only files larger than offset 72 go on to the content check.
TCvDetectResult TCvZxSpectrumBspEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() <= BspScreen1 ||
      !IsBspFile(std::span<const uint8_t>(ASource.Data(), size_t(ASource.Size()))))
    return {};
  // Content matches rank higher.
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  // The ".bsp" extension strengthens the match.
  if (ASource.Extension() == ".bsp") result |= TCvDetectFlag::Extension;
  return result;
}

// Both palettes are built before the bitmap and its frames.
std::unique_ptr<TCvBitmap> TCvZxSpectrumBspEngine::Load() {
  MakePairPalettes();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  // The screens are placed at (64, 64) of the 384 x 304 picture. No border bytes are drawn here.
  DecodeGigaScreens(*bitmap, *frame1, *frame2, FScreen1, FScreen2, BorderLeft / 8, BorderTop);
  return bitmap;
}

// ---------------------------------------------------------------------------
// MultiArtist

namespace {

// The cell height (8, 4 or 2) whose file size and header the data match; 0 for none.
int32_t FindMultiArtistCellHeight(const TCvByteView& AData) {
  // Each cell height has its own size. The first height whose size and header both match is used.
  for (const int32_t h : {8, 4, 2}) {
    // Worked sizes: height 8 gives 14080, 4 gives 15616 and 2 gives 18688.
    const int64_t size = 12544 + int64_t(8 / h) * 1536;
    // A wrong size skips the header check for that height.
    if (AData.Size() != size) continue;
    if (CvPlatformZxSpectrum::IsMultiArtistHeader(
            std::span<const uint8_t>(AData.Ptr(0, CvPlatformZxSpectrum::ZxMultiArtistHeaderSize),
                                     CvPlatformZxSpectrum::ZxMultiArtistHeaderSize),
            static_cast<uint8_t>(h)))
      return h;
  }
  // No height matched; the callers treat 0 as not this format.
  return 0;
}

}  // namespace

// MultiArtist files with attribute cells 8, 4 or 2 lines tall, shown in two frames.
TCvZxSpectrumGigaMGEngine::TCvZxSpectrumGigaMGEngine(TCvLoadSource& ASource)
    : TCvBaseZxSpectrumGigaEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".mg";
  FFormatName = "MultiArtist";
  // The cell height is worked out again here rather than passed from Detect.
  FCellHeight = FindMultiArtistCellHeight(Source().Bytes());
  // A file matching no height stops construction.
  if (FCellHeight == 0) throw EUnknownImageType();
  // The suffix includes the height, for example " MG4 image".
  FSuffix = " MG" + std::to_string(FCellHeight) + " image";
  // For example, height 4 gives 48 rows * 32 = 1536 bytes per frame.
  const int32_t attrSize = (ZxHeight / FCellHeight) * ZxBytesPerLine;
  // Skips the header and keeps two bitmaps followed by two attribute blocks.
  FData = Source().Bytes().Sub(CvPlatformZxSpectrum::ZxMultiArtistHeaderSize, 2 * ZxBitmapSize + 2 * attrSize);
}

// The size and header checks are the same as in the constructor.
TCvDetectResult TCvZxSpectrumGigaMGEngine::Detect(TCvLoadSource& ASource) {
  const int32_t h = FindMultiArtistCellHeight(ASource.Bytes());
  if (h == 0) return {};
  TCvDetectResult result = TCvDetectFlag::Content;
  result |= TCvDetectFlag::ExactSize;
  // The expected extension depends on the height, for example ".mg2".
  if (ASource.Extension() == ".mg" + std::to_string(h)) result |= TCvDetectFlag::Extension;
  return result;
}

// Layout: bitmap 1, bitmap 2, attributes 1, attributes 2.
std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaMGEngine::Load() {
  MakePairPalettes();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  // Must match the size used in the constructor, since the offsets below depend on it.
  const int32_t attrSize = (ZxHeight / FCellHeight) * ZxBytesPerLine;
  const uint8_t* bits1 = FData.Ptr(0, ZxBitmapSize);
  const uint8_t* bits2 = FData.Ptr(ZxBitmapSize, ZxBitmapSize);
  const uint8_t* attrs1 = FData.Ptr(2 * ZxBitmapSize, attrSize);
  const uint8_t* attrs2 = FData.Ptr(2 * ZxBitmapSize + attrSize, attrSize);
  for (int32_t y = 0; y < ZxHeight; ++y) {
    const int32_t line = ZxLineOffset(y);
    // Attribute row for this line. For example, height 2 and y = 9 give row 4 * 32 = 128.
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

namespace {

// The exact size of an MG1 file; IsMG1File rejects any other size.
constexpr int32_t MG1Size = 19456;
// 192 lines * 16 columns: byte columns 8..23 have one attribute per line.
constexpr int32_t MG1LineAttrs = 192 * 16;  // per screen, byte columns 8..23
// 24 cell rows * 16 columns: columns 0..7 and 24..31 have one attribute per 8 lines.
constexpr int32_t MG1CellAttrs = 24 * 16;   // per screen, the side columns

// Needs the exact size and a header check with cell height 1.
bool IsMG1File(const TCvByteView& AData) {
  return AData.Size() == MG1Size &&
         CvPlatformZxSpectrum::IsMultiArtistHeader(
             std::span<const uint8_t>(AData.Ptr(0, CvPlatformZxSpectrum::ZxMultiArtistHeaderSize),
                                      CvPlatformZxSpectrum::ZxMultiArtistHeaderSize),
             1);
}

}  // namespace

// MG1: per-line attributes in the middle columns and per-cell attributes at the sides.
TCvZxSpectrumGigaMG1Engine::TCvZxSpectrumGigaMG1Engine(TCvLoadSource& ASource)
    : TCvBaseZxSpectrumGigaEngine(ASource) {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 4;
  FFrameCount = 2;
  FDefaultExtension = ".mg1";
  FFormatName = "MultiArtist";
  FSuffix = " MG1 image";
  // Keeps all bytes after the header.
  FData = Source().Bytes().Sub(CvPlatformZxSpectrum::ZxMultiArtistHeaderSize,
                               MG1Size - CvPlatformZxSpectrum::ZxMultiArtistHeaderSize);
}

// The same checks as IsMG1File.
TCvDetectResult TCvZxSpectrumGigaMG1Engine::Detect(TCvLoadSource& ASource) {
  if (!IsMG1File(ASource.Bytes())) return {};
  TCvDetectResult result = TCvDetectFlag::Content;
  result |= TCvDetectFlag::ExactSize;
  // The ".mg1" extension strengthens the match.
  if (ASource.Extension() == ".mg1") result |= TCvDetectFlag::Extension;
  return result;
}

// Layout: two bitmaps, the line attributes of both frames, then the cell attributes of both
// frames.
std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaMG1Engine::Load() {
  MakePairPalettes();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  // Both bitmaps are interleaved.
  const uint8_t* bits[2] = {FData.Ptr(0, ZxBitmapSize), FData.Ptr(ZxBitmapSize, ZxBitmapSize)};
  // Frame f's line attributes start at f * 3072.
  const uint8_t* lineAttrs = FData.Ptr(2 * ZxBitmapSize, 2 * MG1LineAttrs);
  // Frame f's cell attributes start at f * 384.
  const uint8_t* cellAttrs = FData.Ptr(2 * ZxBitmapSize + 2 * MG1LineAttrs, 2 * MG1CellAttrs);
  // The lambdas capture the pointers, and bits by reference, and are only called inside
  // DecodeGigaLines.
  DecodeGigaLines(
      *bitmap, *frame1, *frame2, [&bits](int32_t f, int32_t y) { return bits[f] + ZxLineOffset(y); },
      [lineAttrs, cellAttrs](int32_t f, int32_t y, int32_t c) {
        // Middle column example: c = 10 and y = 5 read index f * 3072 + 80 + 2.
        if (c >= 8 && c < 24) return lineAttrs[f * MG1LineAttrs + y * 16 + (c - 8)];
        // Side columns are packed as 0..7 then 24..31 becoming 8..15. For example, c = 27 and y =
        // 17 read f * 384 + 32 + 11.
        return cellAttrs[f * MG1CellAttrs + (y / 8) * 16 + (c < 8 ? c : c - 16)];
      });
  return bitmap;
}

// ---------------------------------------------------------------------------
// Tricolour planes

namespace {

// Three full interleaved bitmaps, one per colour plane.
constexpr int32_t TricolorSize = 3 * ZxBitmapSize;

}  // namespace

// The plane order depends on the extension. Only ".3" selects blue, red, green.
TCvZxSpectrumTricolorEngine::TCvZxSpectrumTricolorEngine(TCvLoadSource& ASource)
    : TCvZxSpectrumEngine(ASource), FBlueRedGreen(ASource.Extension() == ".3") {
  FWidth = ZxWidth;
  FHeight = ZxHeight;
  FBits = 3;
  FFrameCount = 3;
  FDefaultExtension = FBlueRedGreen ? ".3" : ".rgb";
  FSuffix = " tricolor image";
  // The 8-entry palette is shown in one row.
  FPaletteColumns = 8;
  FData = Source().Bytes().Sub(0, TricolorSize);
}

// Only the exact size qualifies. Either extension strengthens the match.
TCvDetectResult TCvZxSpectrumTricolorEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != TricolorSize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".3" || ASource.Extension() == ".rgb") result |= TCvDetectFlag::Extension;
  return result;
}

// The palette is rebuilt for this file's plane order before the bitmap uses it.
std::unique_ptr<TCvBitmap> TCvZxSpectrumTricolorEngine::Load() {
  // Index = plane-0 bit * 2 + plane-1 bit * 4 + plane-2 bit. A ".3" file's
  // planes are blue, red and green, any other's red, green and blue.
  static constexpr uint32_t Colors[2][8] = {
      {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF},
      {0x000000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF0000, 0xFFFF00, 0xFF00FF, 0xFFFFFF}};
  // Clear and add happen between Begin and End, so the 8 entries replace the palette in one
  // update.
  FPalette->BeginUpdate();
  FPalette->Clear();
  // Worked example: for ".rgb", index 2 (plane 0 only) is 0xFF0000, red. For ".3", index 2 is
  // 0x0000FF, blue.
  for (const uint32_t color : Colors[FBlueRedGreen ? 1 : 0])
    FPalette->AddRGB(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color));
  FPalette->EndUpdate();
  // Plane 0 adds 2, plane 1 adds 4 and plane 2 adds 1.
  constexpr int32_t planeBits[3] = {2, 4, 1};
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  // The three planes are stored back to back, each interleaved like a screen bitmap.
  const uint8_t* planes[3] = {FData.Ptr(0, ZxBitmapSize), FData.Ptr(ZxBitmapSize, ZxBitmapSize),
                              FData.Ptr(2 * ZxBitmapSize, ZxBitmapSize)};
  for (int32_t y = 0; y < FHeight; ++y) {
    const int32_t line = ZxLineOffset(y);
    for (int32_t x = 0; x < FWidth; ++x) {
      // The byte holding pixel x. For example, x = 13 is in byte column 1.
      const int32_t offset = line + (x >> 3);
      // Bit 7 is the leftmost pixel. For example, x = 13 uses shift 2.
      const int32_t shift = 7 - (x & 7);
      int32_t index = 0;
      for (int32_t plane = 0; plane < 3; ++plane)
        if ((planes[plane][offset] >> shift) & 1) index |= planeBits[plane];
      bitmap->SetPixel(x, y, index);
    }
  }
  return bitmap;
}

// ---------------------------------------------------------------------------

const TCvSourceEngineClassList& ZxSpectrumScreenEngineClasses() {
  // A function-local static, built once on first call. The order here is the ranking order.
  static const TCvSourceEngineClassList classes = {
      SourceEngineClass<TCvZxSpectrumBWEngine>("TCvZxSpectrumBWEngine"),
      SourceEngineClass<TCvZxSpectrumColorEngine>("TCvZxSpectrumColorEngine"),
      SourceEngineClass<TCvZxSpectrumFlashColorEngine>("TCvZxSpectrumFlashColorEngine"),
      SourceEngineClass<TCvZxSpectrumMulticolorMLTEngine>("TCvZxSpectrumMulticolorMLTEngine"),
      SourceEngineClass<TCvZxSpectrumMulticolorMTLEngine>("TCvZxSpectrumMulticolorMTLEngine"),
      SourceEngineClass<TCvZxSpectrumMulticolorMCEngine>("TCvZxSpectrumMulticolorMCEngine"),
      SourceEngineClass<TCvZxSpectrumMultiGigascreenMCEngine>("TCvZxSpectrumMultiGigascreenMCEngine"),
      SourceEngineClass<TCvZxSpectrumMulticolor2Engine>("TCvZxSpectrumMulticolor2Engine"),
      SourceEngineClass<TCvZxSpectrumMulticolor2AFLEngine>("TCvZxSpectrumMulticolor2AFLEngine"),
      SourceEngineClass<TCvZxSpectrumBWGigaEngine>("TCvZxSpectrumBWGigaEngine"),
      SourceEngineClass<TCvZxSpectrumGigaEngine>("TCvZxSpectrumGigaEngine"),
      SourceEngineClass<TCvZxSpectrumColorInterlacedEngine>("TCvZxSpectrumColorInterlacedEngine"),
      SourceEngineClass<TCvZxSpectrumGigaMGEngine>("TCvZxSpectrumGigaMGEngine"),
      SourceEngineClass<TCvZxSpectrumGigaMG1Engine>("TCvZxSpectrumGigaMG1Engine"),
      SourceEngineClass<TCvZxSpectrumAtrEngine>("TCvZxSpectrumAtrEngine"),
      SourceEngineClass<TCvZxSpectrumHlrEngine>("TCvZxSpectrumHlrEngine"),
      SourceEngineClass<TCvZxSpectrumStlEngine>("TCvZxSpectrumStlEngine"),
      SourceEngineClass<TCvZxSpectrumTricolorEngine>("TCvZxSpectrumTricolorEngine"),
      SourceEngineClass<TCvZxSpectrumChrEngine>("TCvZxSpectrumChrEngine"),
      SourceEngineClass<CvOpenPlatformZxEvolution::TCvZxSpectrumSxgEngine>("TCvZxSpectrumSxgEngine"),
      SourceEngineClass<TCvZxSpectrumBscEngine>("TCvZxSpectrumBscEngine"),
      SourceEngineClass<TCvZxSpectrumBmc4Engine>("TCvZxSpectrumBmc4Engine"),
      SourceEngineClass<TCvZxSpectrumBspEngine>("TCvZxSpectrumBspEngine"),
      // The ZX Spectrum Next files.
      CvOpenPlatformZXNext::ZxSpectrumNextEngineClasses()[0],
      CvOpenPlatformZXNext::ZxSpectrumNextEngineClasses()[1],
      CvOpenPlatformZXNext::ZxSpectrumNextEngineClasses()[2],
  };
  // Callers get a reference to the same list on every call.
  return classes;
}

void RegisterZxSpectrumSourceEngines() {
  // Registers each class in the order of the list.
  for (const TCvSourceEngineClass& engineClass : ZxSpectrumScreenEngineClasses()) RegisterSourceEngine(engineClass);
}

}  // namespace CvOpenPlatformZxSpectrumScreens
