// Readers of Atari ST pictures with palettes changing along the screen.
#include "platforms/amiga-atari/CvOpenPlatformAtariSTLinePalettes.h"

#include <array>
#include <vector>

#include "core/CvColor.h"

namespace CvOpenPlatformAtariSTLinePalettes {

using CvOpenPlatformAtariST::TCvAtariSTLayout;

namespace {

// Builds engines for three Atari ST picture formats whose colours change down or along the screen;
// Detect recognises each one by its exact file size plus palette checks. GFA Artist and
// PaletteMaster only set up views of their pixels and palettes and leave drawing to the base
// engine, with GetLinePalette giving the palette for a line. GFA Artist's Load chooses between
// that per-line layout and a single-palette one according to the selected variant. HighresMedium
// draws itself. It splits 400 source lines into two 200-line frames, picks a palette word for each
// pixel from a staggered register scheme, and averages the frames in linear light.
constexpr int64_t PaletteSize = 32;  // 16 words

// ---------------------------------------------------------------------------
// GFA Artist 1000 colours

constexpr int64_t GfaSize = 34360;
// Word 0, which must be 4, comes first; 32000 bytes of pixels start at byte 4, the main palette at
// 32004, and the 69 line palettes straight after it at 32036.
constexpr int64_t GfaPixels = 4;
constexpr int64_t GfaPalette = 32004;
constexpr int64_t GfaLinePalettes = 32036;
constexpr int32_t GfaLinePaletteCount = 69;
constexpr const char* GfaVariantOff = "1000-Colors OFF";
constexpr const char* GfaVariantOn = "1000-Colors ON";

// ---------------------------------------------------------------------------
// PaletteMaster

constexpr int64_t PaletteMasterSize = 36864;
// 100 palettes of 32 bytes end at 35968, where Detect expects the word 0xFFFF.
constexpr int64_t PaletteMasterPalettes = 32768;
constexpr int32_t PaletteMasterPaletteCount = 100;
constexpr int64_t PaletteMasterMarker = 35968;

// ---------------------------------------------------------------------------
// HighresMedium

constexpr int64_t HrmSize = 92000;
// 64000 bytes hold 400 lines of 160 bytes (640 pixels, 2 planes). The 28000 bytes of palette words
// that follow give 140 bytes to each of the 200 output lines.
constexpr int64_t HrmPalette = 64000;
constexpr int32_t HrmPaletteWords = 14000;
constexpr int32_t HrmLineBytes = 140;  // two half-lines of 35 words
constexpr int32_t HrmHalfLineBytes = 70;

}  // namespace

// ---------------------------------------------------------------------------
// GFA Artist 1000 colours

TCvAtariSTGFAArtistEngine::TCvAtariSTGFAArtistEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  FWidth = 320;
  FHeight = 200;
  FBits = 4;
  FFormatName = "GFA Artist";
  FDefaultExtension = ".art";
  FPixelData = bytes.Sub(GfaPixels, 32000);
  FPaletteData = bytes.Sub(GfaPalette, PaletteSize);
  FLinePalettes = bytes.Sub(GfaLinePalettes, GfaLinePaletteCount * PaletteSize);
  // The main and the line palettes decide together between ST and STE.
  DetectPaletteType(bytes.Sub(GfaPalette, PaletteSize * (GfaLinePaletteCount + 1)), 16 * (GfaLinePaletteCount + 1));
  FPaletteVariants = std::make_shared<TCvPaletteVariantList>(TCvPaletteVariantList{GfaVariantOff, GfaVariantOn});
  // The line palettes are shown by default.
  FPaletteVariant = GfaVariantOn;
  SetLowResAspect();
}

TCvDetectResult TCvAtariSTGFAArtistEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != GfaSize || ASource.Bytes().WordBE(0) != 4 || !IsAtariPaletteAt(ASource, GfaPalette, 16) ||
      !IsAtariPaletteAt(ASource, GfaLinePalettes, 16 * GfaLinePaletteCount))
    return {};
  return SizeEvidence(ASource, ".art");
}

std::unique_ptr<TCvBitmap> TCvAtariSTGFAArtistEngine::Load() {
  // The variant is read at every Load: the user may switch between them.
  const bool single = FPaletteVariants && !FPaletteVariants->empty() && FPaletteVariant == FPaletteVariants->front();
  FLayout = single ? TCvAtariSTLayout::alLowInterleaved : TCvAtariSTLayout::alLowLinePalettes;
  return TCvAtariSTBaseEngine::Load();
}

void TCvAtariSTGFAArtistEngine::SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) {
  if (!APalette || !FPaletteVariants || AIndex < 0 || size_t(AIndex) >= FPaletteVariants->size())
    RaiseInternalError();
  // Index 0 is the main palette, and every other valid index collects colours from the line
  // palettes. A null palette or an index outside the list raises an internal error.
  if (AIndex == 0) LoadAtariPalette(FPaletteData, *APalette, 16);
  else CollectLinePaletteColors(*APalette);
}

void TCvAtariSTGFAArtistEngine::GetLinePalette(int32_t ALine, TCvPalette256& APalette) {
  LoadAtariPalette(FLinePalettes.Sub((int64_t(ALine) + 5) / 3 * PaletteSize, PaletteSize), APalette, 16);
}

// ---------------------------------------------------------------------------
// PaletteMaster

TCvAtariSTPaletteMasterEngine::TCvAtariSTPaletteMasterEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  FWidth = 320;
  FHeight = 200;
  FBits = 4;
  FLayout = TCvAtariSTLayout::alLowLinePalettes;
  FFormatName = "PaletteMaster";
  FDefaultExtension = ".art";
  FPixelData = bytes.Sub(0, 32000);
  FLinePalettes = bytes.Sub(PaletteMasterPalettes, PaletteMasterPaletteCount * PaletteSize);
  // The first 16 colours of FPaletteData are those of line palette 0.
  FPaletteData = FLinePalettes;
  DetectPaletteType(FLinePalettes, 16 * PaletteMasterPaletteCount);
  SetLowResAspect();
}

TCvDetectResult TCvAtariSTPaletteMasterEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != PaletteMasterSize || ASource.Bytes().WordBE(PaletteMasterMarker) != 0xFFFF ||
      !IsAtariPaletteAt(ASource, PaletteMasterPalettes, 16 * PaletteMasterPaletteCount))
    return {};
  return SizeEvidence(ASource, ".art");
}

void TCvAtariSTPaletteMasterEngine::GetLinePalette(int32_t ALine, TCvPalette256& APalette) {
  LoadAtariPalette(FLinePalettes.Sub(int64_t(ALine / 2) * PaletteSize, PaletteSize), APalette, 16);
}

// ---------------------------------------------------------------------------
// HighresMedium

TCvAtariSTHighresMediumEngine::TCvAtariSTHighresMediumEngine(TCvLoadSource& ASource)
    : TCvAtariSTBaseEngine(ASource) {
  const TCvByteView bytes = Source().Bytes();
  FWidth = 640;
  FHeight = 200;
  FBits = 2;
  FFrameCount = 2;
  FFormatName = "HighresMedium";
  FDefaultExtension = ".hrm";
  // Both frames come from the 400 lines: even lines the first, odd lines the second.
  FPixelData = bytes.Sub(0, HrmPalette);
  FPaletteData = bytes.Sub(HrmPalette, 2 * int64_t(HrmPaletteWords));
  // All 14000 palette words of the file decide the palette type.
  DetectPaletteType(FPaletteData, HrmPaletteWords);
  SetMediumResAspect();
}

TCvDetectResult TCvAtariSTHighresMediumEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != HrmSize || !IsAtariPaletteAt(ASource, HrmPalette, HrmPaletteWords)) return {};
  return SizeEvidence(ASource, ".hrm");
}

int32_t TCvAtariSTHighresMediumEngine::GetHighresMediumColorIndex(int32_t X, int32_t V) {
  switch (V) {
    // For each value the register moves on by 4 every 80 columns, and the four values switch at
    // columns 0, 8, 40 and 48 of each 80. Example: X = 0 gives 3, 0, 1, 2 for V = 0..3; X = 639
    // gives 31, 32, 33, 34.
    case 0: return (X + 80) / 80 * 4 - 1;
    case 1: return (X + 72) / 80 * 4;
    case 2: return (X + 40) / 80 * 4 + 1;
    case 3: return (X + 32) / 80 * 4 + 2;
    default: RaiseInternalError();
  }
}

void TCvAtariSTHighresMediumEngine::GetPaletteColor(int32_t APos, TCvLinRGBColor& AColor) const {
  // APos is a byte offset into the 28000-byte palette area; a value outside 0..27999 raises an
  // internal error.
  if (APos < 0 || APos > 2 * HrmPaletteWords - 1) RaiseInternalError();
  AColor = AtariWordToLinRGB(FPaletteData.WordBE(APos));
}

std::unique_ptr<TCvBitmap> TCvAtariSTHighresMediumEngine::Load() {
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  TCvBitmap* frame1 = bitmap->AddFrame(nullptr);
  TCvBitmap* frame2 = bitmap->AddFrame(nullptr);
  auto rgb = [](const TCvLinRGBColor& AColor) {
    TCvColor color;
    color.InitLinRGB(AColor);
    return color.ToRGBQuad();
  };
  // Each of the 4096 palette words converted once.
  std::vector<int32_t> wordRGB(4096, -1);
  auto wordColor = [&](int32_t APos, TCvLinRGBColor& AColor) {
    // The linear colour is still filled in for every pixel, because Load averages the two frames
    // from it.
    GetPaletteColor(APos, AColor);
    int32_t& cached = wordRGB[FPaletteData.WordBE(APos) & 0x0FFF];
    if (cached < 0) cached = rgb(AColor);
    return cached;
  };
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      const auto p = int32_t(ReadInterleavedPixel(FPixelData, x, 2 * y, FBits));
      const auto q = int32_t(ReadInterleavedPixel(FPixelData, x, 2 * y + 1, FBits));
      TCvLinRGBColor a, b;
      frame1->SetPixel(x, y, wordColor(HrmLineBytes * y + 2 * GetHighresMediumColorIndex(x, p), a));
      frame2->SetPixel(x, y, wordColor(HrmLineBytes * y + HrmHalfLineBytes + 2 * GetHighresMediumColorIndex(x, q), b));
      // The main picture is the average of both frames in linear light.
      bitmap->SetPixel(x, y, rgb(LinRGBAverage(a, b)));
    }
  return bitmap;
}

}  // namespace CvOpenPlatformAtariSTLinePalettes
