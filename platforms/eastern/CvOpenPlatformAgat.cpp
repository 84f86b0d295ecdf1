/*
 * Reads Agat screen images, and the Apple II screens the Agat stores, into bitmaps. A reader's
 * constructor finds the data area behind the header and, for complete .fil files, the trailer with
 * mode byte, flags, palette levels and comment. SetupMode then turns the mode byte and flags into
 * size, depth, frame count, pixel aspects, the palette types to offer and a name suffix, so it
 * must run before Load. Load dispatches on the stored mode byte to one decoder, which builds its
 * palette from FPaletteType or the trailer and writes pixels line by line. Two mode bytes 13 apart
 * share a geometry, the higher one holding two frames stored one after the other.
 */
#include "platforms/eastern/CvOpenPlatformAgat.h"

#include <string>
#include <utility>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformAgat.h"

namespace CvOpenPlatformAgat {

using namespace CvPlatformAgat;
using P = TCvPixelAspect;
using T = TCvPaletteType;

namespace {

// The Apple II high-resolution screen has 192 lines of 40 bytes spread over one 8192-byte page;
// the band image keeps 32 bands of 24 bytes behind its pixels.
constexpr int32_t AgatHiResLines = 192;
constexpr int32_t AgatHiResLineBytes = 40;
constexpr int32_t AgatHiResPage = 8192;
constexpr int32_t AgatBandCount = 32;
constexpr int32_t AgatBandBytes = 24;

// The start of Apple II high-resolution line Y in its 8 KB page.
int32_t AgatHiResLine(int32_t Y) { return (Y % 8) * 1024 + ((Y / 8) % 8) * 128 + ((Y / 64) % 4) * 40; }

// Interleaved screens hold the even lines in their first half.
int32_t AgatInterleavedLine(int32_t ARow, int32_t AHalfRows) {
  return (ARow % AHalfRows) * 2 + ARow / AHalfRows;
}

// The colours of the high-resolution bit pairs, without and with the colour shift (+4).
constexpr int32_t AgatHiResColorTable[8] = {0, 3, 12, 15, 0, 6, 9, 15};

// True as soon as any shown byte has bit 7 set. Lines are found through AgatHiResLine, e.g. Y = 65
// gives 1 * 1024 + 0 * 128 + 1 * 40 = 1064; the last 8 bytes of each 128-byte block belong to no
// line and are not looked at.
bool AgatHiResHasBit7(const TCvByteView& AData) {
  for (int32_t y = 0; y < AgatHiResLines; ++y) {
    const uint8_t* line = AData.Ptr(AgatHiResLine(y), AgatHiResLineBytes);
    for (int32_t j = 0; j < AgatHiResLineBytes; ++j)
      if (line[j] & 0x80) return true;
  }
  return false;
}

// Callers reach this only after their size and content checks passed, so both of these flags are
// always set; the extension flag is added only when Extension() returns exactly ".fil".
TCvDetectResult AgatEvidence(const TCvLoadSource& ASource) {
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (ASource.Extension() == ".fil") result |= TCvDetectFlag::Extension;
  return result;
}

// High nibbles 0, 8 and 15 select the colour, gray and trailer-palette variants of a 4-bit mode;
// the low nibble is not checked.
bool AgatStandardFlags(uint8_t AFlags) {
  const int32_t high = AFlags >> 4;
  return high == 0 || high == 8 || high == 15;
}

// The 2-bit modes also accept nibbles 1 and 9, which Setup2Bit maps to the WRGB palettes.
bool AgatTwoBitFlags(uint8_t AFlags) {
  const int32_t high = AFlags >> 4;
  return high == 0 || high == 1 || high == 8 || high == 9 || high == 15;
}

// Whether the mode byte and flags suit the data size from the header. Example: 8960 = 8192 pixel
// bytes plus 32 bands * 24 bytes, so it fits only mode 80 with flags nibble $E, the band palette,
// while mode 80 with standard flags needs exactly 8192.
bool AgatModeFits(int32_t ASize, uint8_t AMode, uint8_t AFlags) {
  switch (ASize) {
    case 1024: return AMode == 0xCA;
    case 2048: return (AMode == 64 && AgatStandardFlags(AFlags)) || AMode == 0xDA;
    case 4096: return AMode == 77 && AgatStandardFlags(AFlags);
    case 8192: return AMode == 16 || AMode == 0x9A || (AMode == 80 && AgatStandardFlags(AFlags));
    case 8960: return AMode == 80 && (AFlags >> 4) == 0xE;
    case 16384:
      return AMode == 29 || AMode == 112 || AMode == 0xEA || AMode == 0xFA ||
             ((AMode == 93 || AMode == 128) && AgatStandardFlags(AFlags)) || (AMode == 96 && AgatTwoBitFlags(AFlags));
    case 32768:
      return (AMode == 109 && AgatTwoBitFlags(AFlags)) || AMode == 125 || (AMode == 141 && AgatStandardFlags(AFlags));
    default: return false;
  }
}

// The comment area as text: "*" (the fill $AA) and then blanks at its end dropped.
std::string AgatCommentText(const TCvByteView& ATrailer) {
  const uint8_t* bytes = ATrailer.Ptr(FilCommentOffset, FilCommentSize);
  // Bytes are mapped through AgatCodeToChar first, so trimming works on characters. Stars go
  // before blanks: "AB *" becomes "AB", but "AB* " becomes "AB*".
  std::u16string text;
  for (int32_t i = 0; i < FilCommentSize; ++i) text += AgatCodeToChar(bytes[i]);
  while (!text.empty() && text.back() == u'*') text.pop_back();
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return AgatUnitsToUtf8(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared decoders

TCvAgatBaseSourceEngine::TCvAgatBaseSourceEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  // Apple II modes overwrite this platform name later in SetupMode.
  FPlatformName = "Agat";
  FDefaultExtension = ".fil";
}

// The aspect set is reset to AAspect alone, so SetupMode may add a second aspect only after
// calling this.
void TCvAgatBaseSourceEngine::SetAgatGeometry(int32_t AWidth, int32_t AHeight, int32_t ABits, int32_t AFrames,
                                               TCvPixelAspect AAspect) {
  FWidth = AWidth;
  FHeight = AHeight;
  FBits = ABits;
  FFrameCount = AFrames;
  FPixelAspects.reset();
  FPixelAspects.set(size_t(AAspect));
  FDefaultPixelAspect = AAspect;
}

// All frames' bytes are scanned; mask $88 tests bit 3 of both nibbles. If no nibble uses it, the
// picture needs only 3 bits and the 8-colour palettes are offered too. Example: mode 64 with one
// frame scans 64 * 64 / 2 = 2048 bytes.
void TCvAgatBaseSourceEngine::Setup4Bit(int32_t AWidth, int32_t AHeight, int32_t AFrames, uint8_t AFlags) {
  const int64_t count = int64_t(AFrames) * AWidth * AHeight / 2;
  const uint8_t* bytes = FData.Ptr(0, count);
  bool high = false;
  for (int64_t i = 0; i < count && !high; ++i) high = (bytes[i] & 0x88) != 0;
  auto offerStandard = [&] {
    if (high) {
      AddPaletteType(T::ptColored16);
      AddPaletteType(T::ptGray16);
    } else {
      for (T type : {T::ptColored16, T::ptColored8, T::ptGray16, T::ptGray8}) AddPaletteType(type);
    }
  };
  // Depth from the scan; nibbles $E and $F override it with 4.
  FBits = high ? 4 : 3;
  switch (AFlags >> 4) {
    case 0x0:
      FPaletteType = high ? T::ptColored16 : T::ptColored8;
      offerStandard();
      FSuffix = " image";
      break;
    case 0x8:
      FPaletteType = high ? T::ptGray16 : T::ptGray8;
      offerStandard();
      FSuffix = " gray image";
      break;
    // No palette type is offered here: the colours come from the bands behind the pixels, read by
    // LoadBands.
    case 0xE:
      FBits = 4;
      FPaletteType = T::ptColored4096;
      FBandPalette = true;
      FSuffix = " palette PCHG image";
      break;
    // The trailer's palette is offered first, then the standard ones.
    case 0xF:
      FBits = 4;
      FPaletteType = T::ptColored4096;
      AddPaletteType(T::ptColored4096);
      offerStandard();
      FSuffix = " palette image";
      break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

// Whatever the nibble, the four BRGB and WRGB types are offered at the end, after ptColored4096
// for nibble $F.
void TCvAgatBaseSourceEngine::Setup2Bit(int32_t, int32_t, int32_t, uint8_t AFlags) {
  FBits = 2;
  FSuffix = " image";
  switch (AFlags >> 4) {
    case 0x0: FPaletteType = T::ptColoredBRGB; break;
    case 0x1: FPaletteType = T::ptColoredWRGB; break;
    case 0x8:
      FPaletteType = T::ptGrayBRGB;
      FSuffix = " gray image";
      break;
    case 0x9:
      FPaletteType = T::ptGrayWRGB;
      FSuffix = " gray image";
      break;
    case 0xF:
      FPaletteType = T::ptColored4096;
      FSuffix = " palette image";
      AddPaletteType(T::ptColored4096);
      break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  for (T type : {T::ptColoredBRGB, T::ptColoredWRGB, T::ptGrayBRGB, T::ptGrayWRGB}) AddPaletteType(type);
}

// FMode is stored first because Load dispatches on it. The FData.Ptr calls ask for the full data
// of all frames before any decoding, e.g. mode 29 asks for 2 * 8192 bytes.
void TCvAgatBaseSourceEngine::SetupMode(uint8_t AMode, uint8_t AFlags, THiResKind AHiRes) {
  FMode = AMode;
  switch (AMode) {
    case 16:
    case 29:
      SetAgatGeometry(256, 256, 1, AMode == 29 ? 2 : 1, P::pa4x3);
      FData.Ptr(0, int64_t(FFrameCount) * 8192);
      break;
    case 112:
    case 125:
      SetAgatGeometry(512, 256, 1, AMode == 125 ? 2 : 1, P::pa2x3);
      FData.Ptr(0, int64_t(FFrameCount) * 16384);
      break;
    case 64:
    case 77:
      SetAgatGeometry(64, 64, 4, AMode == 77 ? 2 : 1, P::pa4x3);
      Setup4Bit(64, 64, FFrameCount, AFlags);
      break;
    case 80:
    case 93:
      SetAgatGeometry(128, 128, 4, AMode == 93 ? 2 : 1, P::pa4x3);
      Setup4Bit(128, 128, FFrameCount, AFlags);
      // The band image also asks for its 768 band bytes behind the 8192 pixel bytes.
      if (FBandPalette) FData.Ptr(0, 8192 + AgatBandCount * AgatBandBytes);
      break;
    case 96:
    case 109:
      SetAgatGeometry(256, 256, 2, AMode == 109 ? 2 : 1, P::pa4x3);
      FData.Ptr(0, int64_t(FFrameCount) * 16384);
      Setup2Bit(256, 256, FFrameCount, AFlags);
      break;
    case 128:
    case 141:
      SetAgatGeometry(128, 256, 4, AMode == 141 ? 2 : 1, P::pa8x3);
      Setup4Bit(128, 256, FFrameCount, AFlags);
      break;
    case 0x9A:
      FPlatformName = "Apple II";
      // BlackWhite and Color force the choice; ByContent, used by the .fil reader, takes black and
      // white only when no byte has bit 7 set. Black and white sets 1 bit, colour 2.
      FHiResBlackWhite = AHiRes == THiResKind::BlackWhite ||
                         (AHiRes == THiResKind::ByContent && !AgatHiResHasBit7(FData));
      SetAgatGeometry(280, 192, FHiResBlackWhite ? 1 : 2, 1, P::pa32x35);
      FData.Ptr(0, AgatHiResPage);
      FSuffix = FHiResBlackWhite ? " HR B/W image" : " HR image";
      break;
    case 0xCA:
      SetAgatGeometry(40, 48, 4, 1, P::pa8x5);
      // Added after SetAgatGeometry reset the aspect set, so both aspects stay offered.
      FPixelAspects.set(size_t(P::pa3x2));
      FData.Ptr(0, 1024);
      FSuffix = " LR image";
      break;
    case 0xDA:
      FPlatformName = "Apple II";
      SetAgatGeometry(80, 48, 4, 1, P::pa4x5);
      FData.Ptr(0, 2048);
      FSuffix = " DLR image";
      break;
    case 0xEA:
      FPlatformName = "Apple II";
      SetAgatGeometry(140, 192, 4, 1, P::pa64x35);
      FPixelAspects.set(size_t(P::pa2x1));
      // Double screens take two 8192-byte pages, read as one 16384-byte block.
      FData.Ptr(0, 2 * AgatHiResPage);
      FSuffix = " DHR image";
      break;
    case 0xFA:
      FPlatformName = "Apple II";
      SetAgatGeometry(560, 192, 1, 1, P::pa16x35);
      FPixelAspects.set(size_t(P::pa1x2));
      FData.Ptr(0, 2 * AgatHiResPage);
      FSuffix = " DHR B/W image";
      break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

// Standard types come from MakeAgatPalette. ptColored4096 reads 16 colours from the trailer, where
// each channel has its own 8-byte table of nibbles, even entries high and odd entries low.
// Example: entry 3 reads the low nibble of byte 1 of each table, and level 10 becomes 10 * 17 =
// 170, so 15 gives 255.
void TCvAgatBaseSourceEngine::LoadAgatPalette16() {
  if (FPaletteType != T::ptColored4096) {
    MakeAgatPalette(*FPalette, FPaletteType);
    return;
  }
  FPalette->Clear();
  const uint8_t* t = FTrailer.Ptr(0, FilTrailerSize);
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t shift = i % 2 == 0 ? 4 : 0;
    auto level = [&](int32_t AOffset) { return uint8_t(((t[AOffset + i / 2] >> shift) & 15) * 17); };
    FPalette->AddRGB(level(FilRedLevels), level(FilGreenLevels), level(FilBlueLevels));
  }
}

// For the trailer palette the 2-bit modes keep entries 0, 1, 2 and 4 of the 16; they are copied
// out before FPalette is cleared and refilled.
void TCvAgatBaseSourceEngine::LoadAgatPalette4() {
  if (FPaletteType != T::ptColored4096) {
    MakeAgatPalette(*FPalette, FPaletteType);
    return;
  }
  LoadAgatPalette16();
  TCvPalette256 all;
  all.Assign(FPalette.get());
  FPalette->Clear();
  for (int32_t i : {0, 1, 2, 4}) FPalette->AddStdRGB(all.GetStdRGB(i));
}

// Each two-frame mode goes to its Pairs decoder. Modes 64 and 80 go to LoadBands when flags nibble
// $E set FBandPalette.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::Load() {
  switch (FMode) {
    case 16: return Load1Bit(false);
    case 112: return Load1Bit(true);
    case 29: return Load1BitPairs(false);
    case 125: return Load1BitPairs(true);
    case 64:
    case 80: return FBandPalette ? LoadBands() : Load4Bit(false);
    case 128: return Load4Bit(true);
    case 77:
    case 93: return Load4BitPairs(false);
    case 141: return Load4BitPairs(true);
    case 96: return Load2Bit();
    case 109: return Load2BitPairs();
    case 0xCA: return LoadLoRes();
    case 0xDA: return LoadDoubleLoRes();
    case 0x9A: return FHiResBlackWhite ? LoadHiResBlackWhite() : LoadHiResColor();
    case 0xEA: return LoadDoubleHiRes(false);
    case 0xFA: return LoadDoubleHiRes(true);
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

// Most significant bit leftmost. Example: FWidth 512 gives 64 bytes per row, and pixel 10 is bit 5
// of byte 1; mode 112 places its rows through AgatInterleavedLine.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::Load1Bit(bool AInterleaved) {
  SetBlackWhitePalette(false);
  const int32_t rowBytes = FWidth / 8;
  const uint8_t* data = FData.Ptr(0, int64_t(rowBytes) * FHeight);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  for (int32_t r = 0; r < FHeight; ++r) {
    const int32_t y = AInterleaved ? AgatInterleavedLine(r, FHeight / 2) : r;
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, (data[r * rowBytes + x / 8] >> (7 - x % 8)) & 1);
  }
  return bitmap;
}

// The two frames lie one after the other, each rowBytes * FHeight bytes, 8192 for 256x256. Each
// row of both goes to PutBytePairs1bpp together with the 4-bit main bitmap and the two frame
// bitmaps using FPalette2.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::Load1BitPairs(bool AInterleaved) {
  SetBlackWhiteGigascreenPalette();
  const int32_t rowBytes = FWidth / 8;
  const int64_t frameBytes = int64_t(rowBytes) * FHeight;
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame0 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvByteView a = FData.Sub(0, frameBytes), b = FData.Sub(frameBytes, frameBytes);
  for (int32_t r = 0; r < FHeight; ++r) {
    const int32_t y = AInterleaved ? AgatInterleavedLine(r, FHeight / 2) : r;
    PutBytePairs1bpp(*bitmap, frame0, frame1, a, b, 0, y, rowBytes);
  }
  return bitmap;
}

// The palette is loaded first because the bitmap is created on FPalette. Two pixels per byte, high
// nibble on the left; mode 128 stores its lines interleaved.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::Load4Bit(bool AInterleaved) {
  LoadAgatPalette16();
  const int32_t rowBytes = FWidth / 2;
  const uint8_t* data = FData.Ptr(0, int64_t(rowBytes) * FHeight);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t r = 0; r < FHeight; ++r) {
    const int32_t y = AInterleaved ? AgatInterleavedLine(r, FHeight / 2) : r;
    for (int32_t j = 0; j < rowBytes; ++j) {
      const uint8_t v = data[r * rowBytes + j];
      bitmap->SetPixel(2 * j, y, v >> 4);
      bitmap->SetPixel(2 * j + 1, y, v & 15);
    }
  }
  return bitmap;
}

// LoadAgatPalette16 runs before MakeGigascreenPalette, and the count of FPalette2 afterwards, 8 or
// not, chooses between PutBytePairs4bpp8 and PutBytePairs4bpp16.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::Load4BitPairs(bool AInterleaved) {
  LoadAgatPalette16();
  MakeGigascreenPalette();
  const int32_t rowBytes = FWidth / 2;
  const int64_t frameBytes = int64_t(rowBytes) * FHeight;
  const bool eight = FPalette2->Count() == 8;
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame0 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvByteView a = FData.Sub(0, frameBytes), b = FData.Sub(frameBytes, frameBytes);
  for (int32_t r = 0; r < FHeight; ++r) {
    const int32_t y = AInterleaved ? AgatInterleavedLine(r, FHeight / 2) : r;
    if (eight) PutBytePairs4bpp8(*bitmap, frame0, frame1, a, b, 0, y, rowBytes);
    else PutBytePairs4bpp16(*bitmap, frame0, frame1, a, b, 0, y, rowBytes);
  }
  return bitmap;
}

// Four pixels per byte, 64 bytes per row. Mode 96 always stores its lines interleaved, with a half
// height of 256 / 2 = 128.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::Load2Bit() {
  LoadAgatPalette4();
  const int32_t rowBytes = FWidth / 4;
  TCvByteView data = FData.Sub(0, int64_t(rowBytes) * FHeight);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t r = 0; r < FHeight; ++r) PutBytes2bpp(*bitmap, data, 0, AgatInterleavedLine(r, FHeight / 2), rowBytes);
  return bitmap;
}

// Like Load2Bit for two consecutive frames of 64 * 256 = 16384 bytes each, passed row by row to
// PutBytePairs2bpp.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::Load2BitPairs() {
  LoadAgatPalette4();
  MakeGigascreenPalette();
  const int32_t rowBytes = FWidth / 4;
  const int64_t frameBytes = int64_t(rowBytes) * FHeight;
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame0 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvByteView a = FData.Sub(0, frameBytes), b = FData.Sub(frameBytes, frameBytes);
  for (int32_t r = 0; r < FHeight; ++r)
    PutBytePairs2bpp(*bitmap, frame0, frame1, a, b, 0, AgatInterleavedLine(r, FHeight / 2), rowBytes);
  return bitmap;
}

// The 128x128 picture has 32 bands of FHeight / 32 = 4 lines. Each band holds 8 colours of 3
// bytes, whose low nibbles are red, green and blue levels scaled by 17. The palette gets each
// distinct colour once, at most 32 * 8 = 256, sorted by luminance.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::LoadBands() {
  const int32_t rowBytes = FWidth / 2;
  const int64_t pixelBytes = int64_t(rowBytes) * FHeight;
  const uint8_t* data = FData.Ptr(0, pixelBytes + AgatBandCount * AgatBandBytes);
  const uint8_t* bands = data + pixelBytes;
  auto bandColor = [&](int32_t ABand, int32_t AEntry) {
    const uint8_t* p = bands + ABand * AgatBandBytes + AEntry * 3;
    return TCvStdRGBColor{uint8_t((p[0] & 15) * 17), uint8_t((p[1] & 15) * 17), uint8_t((p[2] & 15) * 17)};
  };
  FPalette->Clear();
  for (int32_t b = 0; b < AgatBandCount; ++b)
    for (int32_t e = 0; e < 8; ++e) {
      const TCvStdRGBColor c = bandColor(b, e);
      FPalette->IndexOfOrAddRGB(c.R, c.G, c.B);
    }
  if (FPalette->Count() <= 256) FPalette->SortByLuminance(0);
  else FPalette->Clear();

  // The bitmap depth follows the palette size: up to 16 colours fit 4 bits, more need 8.
  std::unique_ptr<TCvBitmap> bitmap;
  if (FPalette->Count() == 0) bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  else if (FPalette->Count() <= 16) bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  else bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  const bool direct = FPalette->Count() == 0;
  const int32_t bandLines = FHeight / AgatBandCount;
  for (int32_t b = 0; b < AgatBandCount; ++b) {
    int32_t values[8];
    for (int32_t e = 0; e < 8; ++e) {
      const TCvStdRGBColor c = bandColor(b, e);
      values[e] = direct ? (c.R << 16) | (c.G << 8) | c.B : FPalette->IndexOfStdRGB(c);
    }
    for (int32_t y = b * bandLines; y < (b + 1) * bandLines; ++y)
      for (int32_t j = 0; j < rowBytes; ++j) {
        const uint8_t v = data[y * rowBytes + j];
        bitmap->SetPixel(2 * j, y, values[(v >> 4) & 7]);
        bitmap->SetPixel(2 * j + 1, y, values[v & 7]);
      }
  }
  return bitmap;
}

// Twenty-four rows of 40 bytes; each byte gives two pixels stacked vertically, the low nibble on
// the upper line. Rows sit at (i % 8) * 128 + (i / 8) * 40, e.g. row 9 at 128 + 40 = 168.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::LoadLoRes() {
  MakeAgatLoResPalette(*FPalette);
  const uint8_t* data = FData.Ptr(0, 1024);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t i = 0; i < 24; ++i) {
    const uint8_t* row = data + (i % 8) * 128 + ((i / 8) % 4) * 40;
    for (int32_t j = 0; j < 40; ++j) {
      bitmap->SetPixel(j, 2 * i, row[j] & 15);
      bitmap->SetPixel(j, 2 * i + 1, row[j] >> 4);
    }
  }
  return bitmap;
}

// Same row layout over two 1024-byte halves: the second half gives the even columns and the first
// half the odd ones, so 40 bytes of each make 80 columns.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::LoadDoubleLoRes() {
  MakeAgatLoResPalette(*FPalette);
  const uint8_t* data = FData.Ptr(0, 2048);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t i = 0; i < 24; ++i) {
    const int32_t row = (i % 8) * 128 + ((i / 8) % 4) * 40;
    for (int32_t j = 0; j < 40; ++j) {
      const uint8_t odd = data[row + j], even = data[1024 + row + j];
      bitmap->SetPixel(2 * j + 1, 2 * i, odd & 15);
      bitmap->SetPixel(2 * j + 1, 2 * i + 1, odd >> 4);
      bitmap->SetPixel(2 * j, 2 * i, even & 15);
      bitmap->SetPixel(2 * j, 2 * i + 1, even >> 4);
    }
  }
  return bitmap;
}

// Seven pixels per byte, least significant bit leftmost, so 40 bytes give 280 pixels. x % 7 never
// reaches 7, so bit 7 is ignored.
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::LoadHiResBlackWhite() {
  SetBlackWhitePalette(false);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* line = FData.Ptr(AgatHiResLine(y), AgatHiResLineBytes);
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, (line[x / 7] >> (x % 7)) & 1);
  }
  return bitmap;
}

std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::LoadHiResColor() {
  MakeAgatLoResPalette(*FPalette);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* line = FData.Ptr(AgatHiResLine(y), AgatHiResLineBytes);
    for (int32_t p = 0; p < AgatHiResLineBytes / 2; ++p) {
      const uint8_t a = line[2 * p], b = line[2 * p + 1];
      uint32_t v = uint32_t(a & 0x7F) | (uint32_t(b & 0x7F) << 7);
      const int32_t pa = (a & 0x80) ? 4 : 0, pb = (b & 0x80) ? 4 : 0;
      for (int32_t k = 0; k < 7; ++k) {
        const int32_t bits = int32_t(v & 3);
        v >>= 2;
        const int32_t x = 14 * p + 2 * k;
        // Pair k holds bits 2k and 2k+1. For k = 3, bit 6 comes from the first byte and bit 7 from
        // the second, so the left pixel still takes the first byte's shift (k < 4) and the right
        // one the second's (k < 3).
        bitmap->SetPixel(x, y, AgatHiResColorTable[bits + (k < 4 ? pa : pb)]);
        bitmap->SetPixel(x + 1, y, AgatHiResColorTable[bits + (k < 3 ? pa : pb)]);
      }
    }
  }
  return bitmap;
}

// Each of the 20 groups per line reads bytes from the first page, second page, first page and
// second page, packing their low 7 bits into 28 bits, the first byte lowest. Black and white shows
// all 28 bits (20 * 28 = 560 pixels); colour reads them as 7 nibbles (20 * 7 = 140).
std::unique_ptr<TCvBitmap> TCvAgatBaseSourceEngine::LoadDoubleHiRes(bool ABlackWhite) {
  const uint8_t* d = FData.Ptr(0, 2 * AgatHiResPage);
  std::unique_ptr<TCvBitmap> bitmap;
  if (ABlackWhite) {
    SetBlackWhitePalette(false);
    bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  } else {
    MakeAgatLoResPalette(*FPalette);
    bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  }
  for (int32_t y = 0; y < FHeight; ++y) {
    const int32_t line = AgatHiResLine(y);
    for (int32_t k = 0; k < 20; ++k) {
      const int32_t j = line + 2 * k;
      const uint32_t v = uint32_t(d[j] & 0x7F) | (uint32_t(d[j + AgatHiResPage] & 0x7F) << 7) |
                         (uint32_t(d[j + 1] & 0x7F) << 14) | (uint32_t(d[j + AgatHiResPage + 1] & 0x7F) << 21);
      if (ABlackWhite) {
        for (int32_t n = 0; n < 28; ++n) bitmap->SetPixel(28 * k + n, y, int32_t((v >> n) & 1));
      } else {
        for (int32_t n = 0; n < 7; ++n) {
          const uint32_t c = (v >> (4 * n)) & 15;
          // The nibble is rotated left by one bit before it indexes the palette. Example: 9 (1001)
          // becomes 3 (0011).
          bitmap->SetPixel(7 * k + n, y, int32_t(((c << 1) | (c >> 3)) & 15));
        }
      }
    }
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Complete .fil files

TCvAgatSourceEngine::TCvAgatSourceEngine(TCvLoadSource& ASource) : TCvAgatBaseSourceEngine(ASource) {
  // The header's size word gives the data length; the data starts right behind the header and the
  // trailer right behind the data.
  const TCvByteView file = ASource.Bytes();
  const int32_t size = file.Word(FilSizeOffset);
  FData = file.Sub(FilHeaderSize, size);
  FTrailer = file.Sub(FilHeaderSize + int64_t(size), FilTrailerSize);
  // A comment is set only when the trailer's comment area is not empty. Trailer bytes 2 and 3 are
  // the mode byte and the flags, and the hi-res kind is left to content.
  if (!IsFilCommentEmpty({FTrailer.Data(), size_t(FilTrailerSize)})) FComment = AgatCommentText(FTrailer);
  SetupMode(FTrailer.Byte(2), FTrailer.Byte(3));
}

// The file must be longer than 43 bytes and carry one of the seven data sizes. Its length must be
// exactly that size plus FilFrameSize, the two signature bytes must open the trailer, and the mode
// byte and flags must fit the size.
TCvDetectResult TCvAgatSourceEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  if (file.Size() <= 43) return {};
  const int32_t size = file.Word(FilSizeOffset);
  switch (size) {
    case 1024:
    case 2048:
    case 4096:
    case 8192:
    case 8960:
    case 16384:
    case 32768: break;
    default: return {};
  }
  if (file.Size() != int64_t(size) + FilFrameSize) return {};
  const int64_t trailer = FilHeaderSize + int64_t(size);
  if (file.Byte(trailer) != FilSignature0 || file.Byte(trailer + 1) != FilSignature1) return {};
  if (!AgatModeFits(size, file.Byte(trailer + 2), file.Byte(trailer + 3))) return {};
  return AgatEvidence(ASource);
}

// ---------------------------------------------------------------------------
// Files without a trailer

TCvAgatSourceFixedEngine::TCvAgatSourceFixedEngine(TCvLoadSource& ASource) : TCvAgatBaseSourceEngine(ASource) {}

// ASize 0, the base class's expected size, never matches, so only the size-specific classes
// detect. The header's size word must equal ASize, and the file must end right after the data.
TCvDetectResult TCvAgatSourceFixedEngine::DetectFixed(TCvLoadSource& ASource, int32_t ASize) {
  const TCvByteView file = ASource.Bytes();
  if (ASize <= 0 || file.Size() <= 43) return {};
  if (file.Word(FilSizeOffset) != ASize || file.Size() != int64_t(ASize) + FilHeaderSize) return {};
  return AgatEvidence(ASource);
}

// Flags 0 always picks the colour variants and standard palettes, since these files have no
// trailer to give flags or palette levels.
void TCvAgatSourceFixedEngine::SetupFixed(int32_t ASize, uint8_t AMode, THiResKind AHiRes) {
  FData = Source().Bytes().Sub(FilHeaderSize, ASize);
  SetupMode(AMode, 0, AHiRes);
}

// Mode 64 reads the 2048 bytes as one 64x64 frame of 4 bits.
TCvAgatSource64x64x4Engine::TCvAgatSource64x64x4Engine(TCvLoadSource& ASource) : TCvAgatSourceFixedEngine(ASource) {
  SetupFixed(GetExpectedSize(), 64);
}

TCvAgatSource128x128x4Engine::TCvAgatSource128x128x4Engine(TCvLoadSource& ASource)
    : TCvAgatSourceFixedEngine(ASource) {
  SetupFixed(GetExpectedSize(), 80);
}

TCvAgatSource128x256x4Engine::TCvAgatSource128x256x4Engine(TCvLoadSource& ASource)
    : TCvAgatSourceFixedEngine(ASource) {
  SetupFixed(GetExpectedSize(), 128);
}

TCvAgatSource256x256x1Engine::TCvAgatSource256x256x1Engine(TCvLoadSource& ASource)
    : TCvAgatSourceFixedEngine(ASource) {
  // Mode 16 reads the 8192 bytes as 256x256 at one bit per pixel, rows not interleaved.
  SetupFixed(GetExpectedSize(), 16);
}

TCvAgatSource256x256x2Engine::TCvAgatSource256x256x2Engine(TCvLoadSource& ASource)
    : TCvAgatSourceFixedEngine(ASource) {
  SetupFixed(GetExpectedSize(), 96);
}

TCvAgatSource512x256x1Engine::TCvAgatSource512x256x1Engine(TCvLoadSource& ASource)
    : TCvAgatSourceFixedEngine(ASource) {
  SetupFixed(GetExpectedSize(), 112);
}

TCvAgatSource40x48x4EngineLR::TCvAgatSource40x48x4EngineLR(TCvLoadSource& ASource)
    : TCvAgatSourceFixedEngine(ASource) {
  SetupFixed(GetExpectedSize(), 0xCA);
}

TCvAgatSource80x48x4EngineDLR::TCvAgatSource80x48x4EngineDLR(TCvLoadSource& ASource)
    : TCvAgatSourceFixedEngine(ASource) {
  SetupFixed(GetExpectedSize(), 0xDA);
}

TCvAgatSource280x192x4EngineHRBW::TCvAgatSource280x192x4EngineHRBW(TCvLoadSource& ASource)
    : TCvAgatSourceFixedEngine(ASource) {
  SetupFixed(GetExpectedSize(), 0x9A, THiResKind::BlackWhite);
}

// An 8192-byte screen with any bit-7 byte is refused here. The colour reader does no such check,
// so a screen without one matches both readers.
TCvDetectResult TCvAgatSource280x192x4EngineHRBW::Detect(TCvLoadSource& ASource) {
  const TCvDetectResult result = DetectFixed(ASource, GetExpectedSize());
  if (result.Empty() || AgatHiResHasBit7(ASource.Bytes().Sub(FilHeaderSize, GetExpectedSize()))) return {};
  return result;
}

TCvAgatSource280x192x4EngineHRColor::TCvAgatSource280x192x4EngineHRColor(TCvLoadSource& ASource)
    : TCvAgatSourceFixedEngine(ASource) {
  SetupFixed(GetExpectedSize(), 0x9A, THiResKind::Color);
}

TCvAgatSource140x192x4EngineDHR::TCvAgatSource140x192x4EngineDHR(TCvLoadSource& ASource)
    : TCvAgatSourceFixedEngine(ASource) {
  SetupFixed(GetExpectedSize(), 0xEA);
}

// The .fil reader comes first. Several fixed readers share a size: 8192 has four, 16384 four and
// 2048 two, so a detection result alone doesn't pick among them.
TCvSourceEngineClassList AgatSourceEngineClasses() {
  return {
      SourceEngineClass<TCvAgatSourceEngine>("TCvAgatSourceEngine"),
      SourceEngineClass<TCvAgatSource64x64x4Engine>("TCvAgatSource64x64x4Engine"),
      SourceEngineClass<TCvAgatSource128x128x4Engine>("TCvAgatSource128x128x4Engine"),
      SourceEngineClass<TCvAgatSource128x256x4Engine>("TCvAgatSource128x256x4Engine"),
      SourceEngineClass<TCvAgatSource256x256x1Engine>("TCvAgatSource256x256x1Engine"),
      SourceEngineClass<TCvAgatSource256x256x2Engine>("TCvAgatSource256x256x2Engine"),
      SourceEngineClass<TCvAgatSource512x256x1Engine>("TCvAgatSource512x256x1Engine"),
      SourceEngineClass<TCvAgatSource40x48x4EngineLR>("TCvAgatSource40x48x4EngineLR"),
      SourceEngineClass<TCvAgatSource80x48x4EngineDLR>("TCvAgatSource80x48x4EngineDLR"),
      SourceEngineClass<TCvAgatSource280x192x4EngineHRBW>("TCvAgatSource280x192x4EngineHRBW"),
      SourceEngineClass<TCvAgatSource280x192x4EngineHRColor>("TCvAgatSource280x192x4EngineHRColor"),
      SourceEngineClass<TCvAgatSource140x192x4EngineDHR>("TCvAgatSource140x192x4EngineDHR"),
  };
}

void RegisterAgatSourceEngines() {
  for (TCvSourceEngineClass& engineClass : AgatSourceEngineClasses()) RegisterSourceEngine(std::move(engineClass));
}

}  // namespace CvOpenPlatformAgat
