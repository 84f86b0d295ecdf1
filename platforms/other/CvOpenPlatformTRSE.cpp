/*
 * Reads TRSE ".flf" images. ProbeTRSE checks the "FLUFF64" signature, splits off an optional
 * 256-byte trailer that starts with the bytes 0x40 0x45, and accepts the data block only when its
 * size and the platform byte fit the image type. Detect and the constructor both run the probe.
 * The constructor then sets the machine, size, depth, aspects and palette source, and moves FData
 * past each type's sub-header. Load sets the type's palette and then calls one decoder: C64 colour
 * cells, C64 characters drawn from the character ROM, or one byte per pixel masked to the depth.
 */
#include "platforms/other/CvOpenPlatformTRSE.h"

#include <optional>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformBK0010.h"
#include "platforms/other/CvPlatformIBM.h"
#include "platforms/western/CvOpenPlatformCommodore64.h"
#include "platforms/western/CvPlatformAmstradCPC.h"
#include "platforms/western/CvPlatformBBCMicro.h"
#include "platforms/western/CvPlatformCommodore64.h"
#include "platforms/zx/CvPlatformZX.h"

namespace CvOpenPlatformTRSE {

using namespace CvPlatformAmstradCPC;
using namespace CvPlatformBBCMicro;
using namespace CvPlatformBK0010;
using namespace CvPlatformCommodore64;
using namespace CvPlatformIBM;
using namespace CvPlatformZxSpectrum;

namespace {

// The signature fills bytes 0 to 6, the image type is byte 11 and the platform byte is byte 12, so
// the data starts at offset 13.
constexpr int64_t TrseHeaderSize = 13;
// The palette helpers read ink bytes from offset 192 of the trailer, and a file palette's count
// byte from offset 0.
constexpr int64_t TrseTrailerSize = 256;

// The values of header byte 11 that ProbeTRSE accepts; any other type is refused.
enum : int32_t {
  TrseC64Multicolor = 1,
  TrseC64Multicolor4 = 4,
  TrseC64Multicolor5 = 5,
  TrseC64Hires = 6,
  TrseC64Characters = 7,
  TrseCGA = 11,
  TrseAmigaNTSC = 12,
  TrseAmigaPAL = 13,
  TrseAtariST = 22,
  TrseCPC = 24,
  TrseCPCSized = 25,
  TrseBBCMicro = 26,
  TrseEGA = 27,
  TrseZX = 28,
  TrseCGASized = 36,
  TrseBK = 43,
};

// Where the parts of a file lie, as far as the image type's rules accept it.
struct TTrseLayout {
  int32_t Type = 0;
  TCvByteView Data;     // n bytes after the header, the trailer excluded
  TCvByteView Trailer;  // empty when there is none
};

// The colour count of a file palette: the byte after the pixels, 0 meaning 256.
int64_t TrseColorCount(uint8_t AByte) { return AByte == 0 ? 256 : AByte; }

// n >= P, and a longer data block is exactly the count byte and its triples.
bool TrsePaletteRule(const TCvByteView& AData, int64_t APixels) {
  // For example, with P = 64000 and a count byte of 16, n must be 64000 or 64000 + 1 + 48 = 64049;
  // a count byte of 0 means 256 colours, so n must be 64769.
  const int64_t n = AData.Size();
  if (n < APixels) return false;
  return n == APixels || n == APixels + 1 + 3 * TrseColorCount(AData[APixels]);
}

// A 32-bit width and height of 1..2048 pixels followed by exactly their pixel bytes.
bool TrseSizedRule(const TCvByteView& AData, int64_t ASubHeader) {
  // Requiring n to exceed the sub-header keeps both long words inside the data. With w = 320 and h
  // = 200 and the 8-byte sub-header, n must be exactly 64008.
  const int64_t n = AData.Size();
  if (n <= ASubHeader) return false;
  const uint32_t w = AData.LongWord(0), h = AData.LongWord(4);
  if (w < 1 || w > 2048 || h < 1 || h > 2048) return false;
  return n == ASubHeader + int64_t(w) * h;
}

std::optional<TTrseLayout> ProbeTRSE(const TCvByteView& ABytes) {
  const int64_t size = ABytes.Size();
  // The size must exceed the header, so the data block always holds at least one byte for the type
  // checks.
  if (size <= TrseHeaderSize || !ABytes.Matches(0, "FLUFF64", 7)) return std::nullopt;
  TTrseLayout layout;
  // A short file is never probed for a trailer: it would start before the data.
  const bool trailer = size >= TrseHeaderSize + TrseTrailerSize && ABytes[size - TrseTrailerSize] == 0x40 &&
                       ABytes[size - TrseTrailerSize + 1] == 0x45;
  if (trailer) layout.Trailer = ABytes.Sub(size - TrseTrailerSize, TrseTrailerSize);
  // The data is everything between the header and the trailer, or up to the end of the file when
  // there is no trailer.
  layout.Data = ABytes.Sub(TrseHeaderSize, size - TrseHeaderSize - (trailer ? TrseTrailerSize : 0));
  layout.Type = ABytes[11];
  const uint8_t platform = ABytes[12];
  const TCvByteView& data = layout.Data;
  const int64_t n = data.Size();
  bool accepted = false;
  switch (layout.Type) {
    // Each of the 1000 cells takes 12 bytes, so the pixels take 12000 bytes. The sub-header is 2
    // bytes for this type (12002) and 5 bytes for the three types below (12005).
    case TrseC64Multicolor: accepted = platform == 0 && n == 12002; break;
    case TrseC64Multicolor4:
    case TrseC64Multicolor5:
    case TrseC64Hires: accepted = platform == 0 && n == 12005; break;
    case TrseC64Characters:
      if (platform == 0 && n > 16) {
        // The sub-header is 16 bytes, with the columns at byte 2 and the rows at byte 3. It is
        // followed by w*h colour bytes and then w*h character codes, so 40 x 25 needs at least
        // 2016 bytes; extra bytes are allowed.
        const int32_t w = data[2], h = data[3];
        accepted = w >= 1 && w <= 250 && h >= 1 && h <= 250 && n >= 2 * int64_t(w) * h + 16;
      }
      break;
    case TrseCGA: accepted = platform == 3 && n == 64000; break;
    case TrseAmigaNTSC:
    case TrseAtariST: accepted = TrsePaletteRule(data, 64000); break;
    case TrseAmigaPAL: accepted = TrsePaletteRule(data, 81920); break;
    // Only a file with a trailer is accepted, because the inks are read from the trailer.
    case TrseCPC: accepted = platform == 11 && trailer && n == 32000; break;
    case TrseCPCSized:
      // Checking n > 12 first keeps the three long words at offsets 0, 4 and 8 inside the data.
      if (platform == 11 && trailer && n > 12) {
        const uint32_t w = data.LongWord(0), h = data.LongWord(4);
        accepted = w >= 1 && w <= 2048 && h >= 1 && h <= 2048 && data.LongWord(8) == 0 &&
                   n == 12 + int64_t(w) * h;
      }
      break;
    case TrseBBCMicro:
      // Exactly 32000 bytes means mode 2 with no mode byte. Otherwise a leading mode byte of 4
      // needs 1 + 320*256 bytes and a mode byte of 5 needs 1 + 160*256 bytes.
      accepted = platform == 12 &&
                 (n == 32000 || (data[0] == 4 && n == 81921) || (data[0] == 5 && n == 40961));
      break;
    // Exactly 64000 bytes, with no palette, is read as black and white by the constructor.
    case TrseEGA: accepted = platform == 13 && TrsePaletteRule(data, 64000); break;
    case TrseZX: accepted = platform == 14 && n == 49152; break;
    case TrseCGASized: accepted = platform == 16 && TrseSizedRule(data, 8); break;
    case TrseBK: accepted = platform == 17 && TrseSizedRule(data, 8); break;
    default: break;
  }
  if (!accepted) return std::nullopt;
  return layout;
}

// The bits a palette of AColors needs: 1 for two colours, 8 for 129 to 256.
int32_t TrseBitsFor(int64_t AColors) {
  // The loop starts at 1 bit, so one colour also gives 1. For example, 16 colours give 4 bits, 17
  // give 5 and 256 give 8.
  int32_t bits = 1;
  while ((int64_t(1) << bits) < AColors) ++bits;
  return bits;
}

void SetTrseAspects(TCvPixelAspects& AAspects, std::initializer_list<TCvPixelAspect> AList) {
  // Clearing the set first means each call replaces the aspects that an earlier call set.
  AAspects.reset();
  for (const TCvPixelAspect a : AList) AAspects.set(size_t(a));
}

}  // namespace

TCvTRSEEngine::TCvTRSEEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  // The constructor runs the same probe as Detect, so every field below rests on a layout that the
  // type's size rules accepted.
  const std::optional<TTrseLayout> layout = ProbeTRSE(ASource.Bytes());
  // Made without detection (a chosen reader), a layout that does not fit
  // the file is refused as damaged.
  if (!layout) RaiseTruncatedData();
  FImageType = layout->Type;
  FTrailer = layout->Trailer;
  FData = layout->Data;
  FFormatName = "TRSE";
  FDefaultExtension = ".flf";
  SetTrseAspects(FPixelAspects, {TCvPixelAspect::pa1x1});
  FDefaultPixelAspect = TCvPixelAspect::pa1x1;
  // The picture types whose palette is the file's own: its pixel count P.
  int64_t filePalettePixels = 0;
  switch (FImageType) {
    case TrseC64Multicolor:
    case TrseC64Multicolor4:
    case TrseC64Multicolor5:
    case TrseC64Hires:
    case TrseC64Characters:
      FPlatformName = "Commodore 64";
      SetTrseAspects(FPixelAspects, {TCvPixelAspect::pa0_7500NTSC, TCvPixelAspect::pa0_7617NTSCOld,
                                     TCvPixelAspect::pa0_9077PALN, TCvPixelAspect::pa0_9365PAL,
                                     TCvPixelAspect::pa1x1});
      FDefaultPixelAspect = TCvPixelAspect::pa0_9365PAL;
      FBits = 4;
      FUsesBitmap4 = true;
      if (FImageType == TrseC64Characters) {
        // The background is the low nibble of data byte 0, read before the 16-byte sub-header is
        // skipped.
        FBackground = FData[0] & 15;
        FCharColumns = FData[2];
        FCharRows = FData[3];
        FWidth = 8 * FCharColumns;
        FHeight = 8 * FCharRows;
        FData.Skip(16);
      } else {
        FWidth = 320;
        FHeight = 200;
        // After the skip, FData starts at the 12000 cell bytes for every cell type.
        FData.Skip(FImageType == TrseC64Multicolor ? 2 : 5);
      }
      break;
    case TrseCGA:
      FPlatformName = "IBM";
      FSuffix = " CGA image";
      SetTrseAspects(FPixelAspects, {TCvPixelAspect::pa5x6});
      FDefaultPixelAspect = TCvPixelAspect::pa5x6;
      FWidth = 320;
      FHeight = 200;
      FBits = 2;
      FUsesBitmap4 = true;
      break;
    case TrseAmigaNTSC:
    case TrseAmigaPAL:
    case TrseAtariST: {
      const bool pal = FImageType == TrseAmigaPAL;
      FPlatformName = FImageType == TrseAtariST ? "Atari ST" : "Amiga";
      if (FImageType == TrseAmigaNTSC) FSuffix = " NTSC";
      if (pal) FSuffix = " PAL";
      const TCvPixelAspect aspect = FImageType == TrseAmigaNTSC ? TCvPixelAspect::pa6x7
                                    : pal                       ? TCvPixelAspect::pa26x25
                                                                : TCvPixelAspect::pa5x6;
      SetTrseAspects(FPixelAspects, {aspect});
      FDefaultPixelAspect = aspect;
      FWidth = 320;
      FHeight = pal ? 256 : 200;
      // This equals the P that the probe gave TrsePaletteRule: 64000 for NTSC and Atari ST, 81920
      // for PAL.
      filePalettePixels = int64_t(FWidth) * FHeight;
      break;
    }
    case TrseCPC:
    case TrseCPCSized:
      FPlatformName = "Amstrad CPC";
      FSuffix = " mode 0 image";
      SetTrseAspects(FPixelAspects, {TCvPixelAspect::pa5x3, TCvPixelAspect::pa2x1});
      FDefaultPixelAspect = TCvPixelAspect::pa5x3;
      FPaletteTypes = {TCvPaletteType::ptCPCGateArray, TCvPaletteType::ptCPCGateArrayRGB, TCvPaletteType::ptCPCASIC,
                       TCvPaletteType::ptCPCASICRGB};
      FPaletteType = TCvPaletteType::ptCPCGateArray;
      FBits = 4;
      FUsesBitmap4 = true;
      if (FImageType == TrseCPCSized) {
        // The size is read before the 12-byte sub-header is skipped; the probe has already limited
        // both values to 1..2048.
        FWidth = int32_t(FData.LongWord(0));
        FHeight = int32_t(FData.LongWord(4));
        FData.Skip(12);
      } else {
        FWidth = 160;
        FHeight = 200;
      }
      break;
    case TrseBBCMicro:
      FPlatformName = "BBC Micro";
      if (FData.Size() == 32000) {
        FBBCMode = 2;
      } else {
        // The leading mode byte (4 or 5) is taken from the data, so FData then holds only the
        // pixel bytes.
        FBBCMode = FData.TakeByte();
      }
      FSuffix = " mode " + std::to_string(FBBCMode) + " image";
      // Mode 2 gives 160 x 200 at 3 bits, mode 4 gives 320 x 256 at 1 bit, and mode 5 gives 160 x
      // 256 at 2 bits.
      FHeight = FBBCMode == 2 ? 200 : 256;
      FWidth = FBBCMode == 4 ? 320 : 160;
      FBits = FBBCMode == 2 ? 3 : FBBCMode == 4 ? 1 : 2;
      if (FBBCMode == 4) {
        SetTrseAspects(FPixelAspects, {TCvPixelAspect::pa16x15, TCvPixelAspect::pa13x12});
        FDefaultPixelAspect = TCvPixelAspect::pa13x12;
      } else {
        SetTrseAspects(FPixelAspects, {TCvPixelAspect::pa2x1, TCvPixelAspect::pa32x15, TCvPixelAspect::pa13x6});
        FDefaultPixelAspect = TCvPixelAspect::pa13x6;
      }
      break;
    case TrseEGA:
      FPlatformName = "IBM";
      FSuffix = " EGA image";
      SetTrseAspects(FPixelAspects, {TCvPixelAspect::pa5x6});
      FDefaultPixelAspect = TCvPixelAspect::pa5x6;
      FWidth = 320;
      FHeight = 200;
      if (FData.Size() == 64000)
        FBits = 1;  // no palette: black and white
      else
        filePalettePixels = 64000;
      break;
    case TrseZX:
      FPlatformName = "ZX Spectrum";
      FWidth = 256;
      FHeight = 192;
      FBits = 4;
      FUsesBitmap4 = true;
      FPaletteType = SetZxSpectrumPaletteTypes();
      break;
    case TrseCGASized:
    case TrseBK:
      if (FImageType == TrseCGASized) {
        FPlatformName = "IBM";
        FSuffix = " CGA image";
        SetTrseAspects(FPixelAspects, {TCvPixelAspect::pa5x6});
        FDefaultPixelAspect = TCvPixelAspect::pa5x6;
      }
      // The size is read before the 8-byte sub-header is skipped.
      FWidth = int32_t(FData.LongWord(0));
      FHeight = int32_t(FData.LongWord(4));
      FBits = FImageType == TrseBK ? 2 : 4;
      FUsesBitmap4 = true;
      FData.Skip(8);
      break;
    default: RaiseInternalError();
  }
  // The count byte lies at offset P of the data when the data runs past the pixels, and at trailer
  // byte 0 otherwise. A count of 16 gives 4 bits; a file with no palette gets 8 bits for its 256
  // grays.
  if (filePalettePixels > 0) {
    if (FData.Size() > filePalettePixels)
      FFilePaletteCount = int32_t(TrseColorCount(FData[filePalettePixels]));
    else if (!FTrailer.Empty())
      FFilePaletteCount = int32_t(TrseColorCount(FTrailer[0]));  // the count byte is the trailer's first
    else
      FFilePaletteCount = 0;  // no palette in the file: grays
    FBits = TrseBitsFor(FFilePaletteCount == 0 ? 256 : FFilePaletteCount);
  }
  // The cell and character types hold fewer bytes than pixels.
  const bool cells = FImageType == TrseC64Multicolor || FImageType == TrseC64Multicolor4 ||
                     FImageType == TrseC64Multicolor5 || FImageType == TrseC64Hires ||
                     FImageType == TrseC64Characters;
  CheckPictureFillable({FWidth, FHeight, cells ? FData.Size() : int64_t(FWidth) * FHeight, FData.Size(), 1});
}

void TCvTRSEEngine::AfterConstruction() {
  // A BK picture names no platform, so its description begins with its
  // size; the registry gives nameless readers their class name before this.
  if (FImageType == TrseBK) FPlatformName.clear();
}

TCvDetectResult TCvTRSEEngine::Detect(TCvLoadSource& ASource) {
  if (!ProbeTRSE(ASource.Bytes())) return {};
  // The probe compares sizes exactly, so a match also vouches for the file's size.
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".flf") result |= TCvDetectFlag::Extension;
  return result;
}

void TCvTRSEEngine::LoadFilePalette() {
  FPalette->Clear();
  const int64_t pixels = int64_t(FWidth) * FHeight;
  // With no file palette, a 256-step gray ramp is used and each pixel byte is its own level.
  if (FFilePaletteCount == 0) {
    for (int32_t i = 0; i < 256; ++i) FPalette->AddRGB(uint8_t(i), uint8_t(i), uint8_t(i));
    return;
  }
  // Past the pixels the count byte and its triples, or the trailer's bytes
  // when the data ends with the pixels.
  const TCvByteView triples = FData.Size() > pixels ? FData.Sub(pixels + 1, 3 * int64_t(FFilePaletteCount))
                                                    : FTrailer.Sub(1, 3 * int64_t(FFilePaletteCount));
  for (int32_t i = 0; i < FFilePaletteCount; ++i)
    FPalette->AddRGB(triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]);
}

void TCvTRSEEngine::LoadAmstradCPCInks() {
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, FPaletteType);
  FPalette->Clear();
  for (int32_t i = 0; i < 16; ++i) {
    // The 16 inks lie at trailer offsets 192 to 207. An ink number above 26 falls back to entry 0
    // of the machine palette.
    const uint8_t ink = FTrailer[192 + i];
    FPalette->AddColor(*inks.PColors(ink <= 26 ? ink : 0));
  }
}

void TCvTRSEEngine::LoadBBCMicroColors() {
  // Mode 2 uses 8 colours, mode 4 uses 2 and mode 5 uses 4.
  const int32_t count = FBBCMode == 2 ? 8 : FBBCMode == 4 ? 2 : 4;
  bool ownColors = !FTrailer.Empty();
  bool anyColor = false;
  // The trailer's colours are used only when every entry is 0..7 and at least one is nonzero.
  // Otherwise the mode's standard palette is used.
  for (int32_t i = 0; ownColors && i < count; ++i) {
    const uint8_t c = FTrailer[192 + i];
    if (c > 7) ownColors = false;
    if (c != 0) anyColor = true;
  }
  FPalette->Clear();
  if (ownColors && anyColor) {
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t c = FTrailer[192 + i];
      // Bit 0 is red, bit 1 green and bit 2 blue, each fully on or off, so a value of 5 gives red
      // plus blue.
      FPalette->AddLinRGB({double(c & 1), double((c >> 1) & 1), double((c >> 2) & 1)});
    }
  } else if (FBBCMode == 2) {
    GetBBCMicro8ColorPalette(*FPalette);
  } else if (FBBCMode == 4) {
    SetBlackWhitePalette(false);
  } else {
    GetBBCMicro4ColorPalette(*FPalette);
  }
}

std::unique_ptr<TCvBitmap> TCvTRSEEngine::MakeBitmap() const {
  return MakeOpenedPicture(FWidth, FHeight, [&]() -> std::unique_ptr<TCvBitmap> {
    // A 1-bit bitmap is made only for types without FUsesBitmap4 (BBC mode 4 and black-and-white
    // EGA). Depths up to 4 bits use TCvBitmap4 and deeper ones TCvBitmap8.
    if (FBits == 1 && !FUsesBitmap4) return std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
    if (FBits <= 4) return std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
    return std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  });
}

std::unique_ptr<TCvBitmap> TCvTRSEEngine::LoadC64Cells(bool AMulticolor) const {
  auto bitmap = MakeBitmap();
  const uint8_t* cells = FData.Ptr(0, 12000);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      // Cells run 40 to a row, 12 bytes each: 8 row bytes, then the colour bytes indexed from
      // offset 8.
      const uint8_t* cell = cells + 12 * ((y / 8) * 40 + x / 8);
      const uint8_t r = cell[y % 8];
      // Pixels are taken from the low bits first. At x = 5, a multicolour pair takes bits 4-5 (x &
      // 6 = 4) and a hires pixel takes bit 5. The value picks colour byte 8 + v.
      const int32_t v = AMulticolor ? (r >> (x & 6)) & 3 : (r >> (x & 7)) & 1;
      bitmap->SetPixel(x, y, cell[8 + v] & 15);
    }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvTRSEEngine::LoadC64Characters() const {
  auto bitmap = MakeBitmap();
  const int64_t cells = int64_t(FCharColumns) * FCharRows;
  // The w*h colour bytes come first, then the w*h character codes.
  const uint8_t* colors = FData.Ptr(0, 2 * cells);
  const uint8_t* codes = colors + cells;
  for (int32_t cy = 0; cy < FCharRows; ++cy)
    for (int32_t cx = 0; cx < FCharColumns; ++cx) {
      const int64_t i = int64_t(cy) * FCharColumns + cx;
      const int32_t ink = colors[i] & 15;
      const uint8_t* shape = &CvOpenPlatformCommodore64::Commodore64CharRom[size_t(codes[i]) * 8];
      for (int32_t py = 0; py < 8; ++py)
        for (int32_t px = 0; px < 8; ++px)
          bitmap->SetPixel(cx * 8 + px, cy * 8 + py, (shape[py] >> (7 - px)) & 1 ? ink : FBackground);
    }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvTRSEEngine::LoadPixelBytes(int32_t AMask) const {
  auto bitmap = MakeBitmap();
  // Pixel bytes run row by row, one per pixel, and the mask keeps only the bits the depth allows.
  const uint8_t* p = FData.Ptr(0, int64_t(FWidth) * FHeight);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, *p++ & AMask);
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvTRSEEngine::Load() {
  switch (FImageType) {
    case TrseC64Multicolor:
    case TrseC64Multicolor4:
    case TrseC64Multicolor5:
    case TrseC64Hires:
    case TrseC64Characters:
      // Every C64 type uses the same dark palette before it is decoded.
      GetCommodore64Palette(*FPalette, TCvPaletteType::ptCommandore64Dark);
      if (FImageType == TrseC64Characters) return LoadC64Characters();
      return LoadC64Cells(FImageType != TrseC64Hires);
    case TrseCGA:
      LoadCGAPalette4(*FPalette, TCvPaletteType::ptBackCyanMagentaWhiteHigh);
      return LoadPixelBytes(3);
    case TrseAmigaNTSC:
    case TrseAmigaPAL:
    case TrseAtariST:
      LoadFilePalette();
      return LoadPixelBytes((1 << FBits) - 1);
    case TrseCPC:
    case TrseCPCSized:
      LoadAmstradCPCInks();
      return LoadPixelBytes(15);
    case TrseBBCMicro:
      LoadBBCMicroColors();
      return LoadPixelBytes(FBBCMode == 2 ? 7 : FBBCMode == 4 ? 1 : 3);
    case TrseEGA:
      // In this black-and-white case any nonzero byte becomes colour 1 and a zero byte becomes
      // colour 0.
      if (FBits == 1 && FFilePaletteCount == 0 && FData.Size() == 64000) {
        SetBlackWhitePalette(false);
        auto bitmap = MakeBitmap();
        const uint8_t* p = FData.Ptr(0, 64000);
        for (int32_t y = 0; y < FHeight; ++y)
          for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, *p++ != 0 ? 1 : 0);
        return bitmap;
      }
      LoadFilePalette();
      return LoadPixelBytes((1 << FBits) - 1);
    case TrseZX:
      MakeZxSpectrumPalette(*FPalette, FPaletteType);
      return LoadPixelBytes(15);
    case TrseCGASized:
      LoadCGAPalette16(*FPalette);
      return LoadPixelBytes(15);
    case TrseBK:
      // The BK picture's 2-bit pixels take their colours from BK0011 palette 1.
      GetBK0011Palette(1, *FPalette);
      return LoadPixelBytes(3);
    default: RaiseInternalError();
  }
}

}  // namespace CvOpenPlatformTRSE

void RegisterTRSESourceEngines() {
  using namespace CvOpenPlatformTRSE;
  // The reader is registered under its class name, which also serves as the platform name of
  // readers that name none.
  RegisterSourceEngine(SourceEngineClass<TCvTRSEEngine>("TCvTRSEEngine"));
}
