/*
 * Reads Amstrad CPC pictures into bitmaps: plain and overscan screens in modes 0-2, FutureOS 512 x
 * 256 mono screens, Mode 5 colour-and-pixel file pairs, and Perfect Pix two-frame images whose
 * pens are mixed. The screen and Perfect Pix readers repeat their Detect tests in the constructor
 * and raise an internal error if those tests fail, so they are built only after detection.
 * Companion files with the same name and another extension supply palettes, pixels or frames. Each
 * Load builds the palette first, then decodes the interleaved screen bytes into pen or ink indexes
 * or into RGB.
 */
#include "platforms/western/CvOpenPlatformAmstradCPC.h"

#include <array>
#include <string>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/western/CvPlatformAmstradCPC.h"

namespace CvOpenPlatformAmstradCPC {

namespace {

using CvPlatformAmstradCPC::AmsdosHeaderSize;
using CvPlatformAmstradCPC::GetAmstradCPCPalette;
using CvPlatformAmstradCPC::IsAmsdosHeader;
using F = TCvDetectFlag;
using P = TCvPixelAspect;

// A full 16384-byte screen after the header; the short form is 48 bytes shorter.
constexpr int32_t CpcScreenSize = 16384 + AmsdosHeaderSize;
constexpr int32_t CpcShortScreenSize = 16336 + AmsdosHeaderSize;
constexpr int32_t CpcOverscanLength = 32272;
constexpr int32_t CpcPalBodySize = 239;
constexpr int32_t CpcKitBodySize = 32;
constexpr int32_t CpcHgbSize = 16384;
// One leading byte, then 8 colour bytes per line for 256 lines: 1 + 8 x 256 = 2049.
constexpr int32_t CpcMode5ColorSize = 2049;
// 72 pixel bytes per line for 256 lines: 72 x 256 = 18432.
constexpr int32_t CpcMode5PixelSize = 18432;
// Offsets into the screen body after the header: the mode byte here, and the ink bytes starting at
// the next offset.
constexpr int64_t CpcScreenModeOffset = 0x17D0;
constexpr int64_t CpcScreenInkOffset = 0x17D1;
constexpr int64_t CpcOverscanModeOffset = 20;
constexpr int64_t CpcOverscanKitFlagOffset = 60;
constexpr int64_t CpcOverscanWordOffset = 0x691;
constexpr int64_t CpcOverscanInkOffset = 0x7D90;

// Indexed by hardware colour minus 64, giving a firmware ink number. The 32 entries cover hardware
// colours 64..95.
constexpr std::array<uint8_t, 32> CpcHardwareInks = {13, 13, 19, 25, 1,  7,  10, 16, 7, 25, 24, 26, 6,  8,  15, 17,
                                                     1,  19, 18, 20, 0,  2,  9,  11, 4, 22, 21, 23, 3,  5,  12, 14};

// The AMSDOS header's block length, load and entry address.
bool CpcHeaderFields(const TCvByteView& AFile, uint16_t ALength, uint16_t ALoad, uint16_t AEntry) {
  // All three words must match, and the header must fit in the file; a file too short for it fails
  // before any field is read.
  return AFile.Has(0, AmsdosHeaderSize) && AFile.Word(19) == ALength && AFile.Word(21) == ALoad &&
         AFile.Word(26) == AEntry;
}

bool CpcTypedFile(const TCvByteView& AFile, uint8_t AType, int64_t ABodySize) {
  // The exact size, body plus header, is checked before the header's type and length.
  return AFile.Size() == ABodySize + AmsdosHeaderSize && IsAmsdosHeader(AFile, AType, uint16_t(ABodySize));
}

// The file of the same name with AExtension, or null.
const TCvLoadSourceRec* CpcCompanion(TCvLoadSource& ASource, const char* AExtension) {
  // Cuts the name at its last dot, so "pic.scr" looks for "pic.pal". A name with no dot gets the
  // extension appended.
  std::string name = ASource.Name();
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return ASource.FindCompanion(name + AExtension);
}

bool IsCpcPalFile(const TCvByteView& AFile, int32_t AMode) {
  // The first body byte must equal the screen's mode, and the next two bytes must be zero.
  return CpcTypedFile(AFile, 2, CpcPalBodySize) && CpcHeaderFields(AFile, CpcPalBodySize, 0x8809, 0x8809) &&
         AFile[AmsdosHeaderSize] == AMode && AFile[AmsdosHeaderSize + 1] == 0 && AFile[AmsdosHeaderSize + 2] == 0;
}

bool IsCpcKitFile(const TCvByteView& AFile) {
  if (!CpcTypedFile(AFile, 2, CpcKitBodySize) || !CpcHeaderFields(AFile, CpcKitBodySize, 0x8809, 0x8809))
    return false;
  // Each of the 16 words must fit in 12 bits, since LoadScreenPalette reads three 4-bit fields
  // from it.
  for (int32_t i = 0; i < 16; ++i)
    if (AFile.Word(AmsdosHeaderSize + 2 * i) > 4095) return false;
  return true;
}

TCvDetectResult CpcEvidence(const TCvLoadSource& ASource, TCvDetectResult AEvidence, const char* AExtension) {
  // The extension adds evidence but is never required.
  if (ASource.Extension() == AExtension) AEvidence |= F::Extension;
  return AEvidence;
}

void CpcSetAspects(TCvPixelAspects& AAspects, std::initializer_list<P> ASet) {
  // Replaces the whole set instead of adding to it.
  AAspects.reset();
  for (P a : ASet) AAspects.set(size_t(a));
}

// Mode 0: the left pixel in bits 7, 3, 5, 1, the right one in 6, 2, 4, 0.
int32_t CpcMode0Pixel(uint8_t AByte, int32_t AIndex) {
  // Shifting left by AIndex moves the right pixel's bits 6, 2, 4, 0 into 7, 3, 5, 1, so one
  // formula reads both pixels. Byte 0x80 gives pen 1 on the left and pen 0 on the right.
  const uint8_t b = uint8_t(AByte << AIndex);
  return ((b >> 7) & 1) | (((b >> 3) & 1) << 1) | (((b >> 5) & 1) << 2) | (((b >> 1) & 1) << 3);
}

// Mode 1: pixel k (0 leftmost) in bits 7 - k and 3 - k.
int32_t CpcMode1Pixel(uint8_t AByte, int32_t AIndex) {
  // Bit 7 - k gives pen bit 0 and bit 3 - k gives pen bit 1. Byte 0x88 gives pen 3 for pixel 0 and
  // pen 0 for the other three.
  return ((AByte >> (7 - AIndex)) & 1) | (((AByte >> (3 - AIndex)) & 1) << 1);
}

// The ink of a pen byte kept in a screen: a firmware ink, or a hardware
// colour as the overscan writer stores it for its loader.
uint8_t CpcScreenInk(uint8_t AByte) {
  // Values up to 26 are firmware inks taken as they are. Larger values go through the hardware
  // table.
  if (AByte <= 26) return AByte;
  return HardwareToFirmwareInk(AByte);
}

}  // namespace

uint8_t HardwareToFirmwareInk(uint8_t AHardware) {
  // Values outside 64..95 give ink 0 rather than an index outside the table.
  if (AHardware < 64 || AHardware > 95) return 0;
  return CpcHardwareInks[AHardware - 64];
}

TCvBaseAmstradCPCSourceEngine::TCvBaseAmstradCPCSourceEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = "Amstrad CPC";
  // All four palette types are offered, with the gate-array type as the default. 1:1 stays the
  // only aspect until a reader changes the set.
  for (TCvPaletteType t : {TCvPaletteType::ptCPCGateArray, TCvPaletteType::ptCPCGateArrayRGB,
                           TCvPaletteType::ptCPCASIC, TCvPaletteType::ptCPCASICRGB})
    AddPaletteType(t);
  FPaletteType = TCvPaletteType::ptCPCGateArray;
  CpcSetAspects(FPixelAspects, {P::pa1x1});
}

// ---------------------------------------------------------------------------
// Screens

bool TestAmstradCPCScreen(TCvLoadSource& ASource, int32_t AMode, bool AOverscan, TCvAmstradCPCScreenInfo& AInfo) {
  const TCvByteView file = ASource.Bytes();
  // Cleared first, so a failed test leaves no views from an earlier call.
  AInfo = {};
  AInfo.Overscan = AOverscan;
  if (AOverscan) {
    // Overscan files have one fixed length and a type-0 header. Plain screens may be full or
    // short, with a type-2 header whose length matches the body.
    if (!CpcTypedFile(file, 0, CpcOverscanLength) || !CpcHeaderFields(file, CpcOverscanLength, 0x0170, 0))
      return false;
  } else {
    if (file.Size() != CpcScreenSize && file.Size() != CpcShortScreenSize) return false;
    if (!IsAmsdosHeader(file, 2, uint16_t(file.Size() - AmsdosHeaderSize)) ||
        !CpcHeaderFields(file, uint16_t(file.Size() - AmsdosHeaderSize), 0xC000, 0xC7D0))
      return false;
  }
  AInfo.Data = file.From(AmsdosHeaderSize);
  // A .pal companion supplies the inks. If it exists but does not fit this mode, the whole file is
  // rejected instead of being read without it.
  if (const TCvLoadSourceRec* pal = CpcCompanion(ASource, ".pal")) {
    if (!IsCpcPalFile(pal->View(), AMode)) return false;
    AInfo.Pal = pal->View().From(AmsdosHeaderSize);
    return true;
  }
  if (AOverscan) {
    // The overscan body stores the mode as AMode + 14, for example 15 for mode 1.
    const bool mode = AInfo.Data[CpcOverscanModeOffset] == AMode + 14;
    const uint8_t flag = AInfo.Data[CpcOverscanKitFlagOffset];
    // A .kit companion requires the right mode byte and a flag of exactly 1. Its 16 words then
    // give the colours.
    if (const TCvLoadSourceRec* kit = CpcCompanion(ASource, ".kit")) {
      if (!IsCpcKitFile(kit->View()) || !mode || flag != 1) return false;
      AInfo.Words = kit->View().Sub(AmsdosHeaderSize, CpcKitBodySize);
      return true;
    }
    // Without a kit, flag 0 leaves the inks in the body's ink bytes, and flag 1 takes the 16 words
    // embedded in the body. Any flag above 1 fails.
    if (!mode || flag > 1) return false;
    if (flag == 1) AInfo.Words = AInfo.Data.Sub(CpcOverscanWordOffset, CpcKitBodySize);
    return true;
  }
  // A plain screen without a .pal file passes only if its stored mode byte equals AMode.
  return AInfo.Data[CpcScreenModeOffset] == AMode;
}

// Success always claims content and exact size; a .scr extension adds the extension flag.
TCvDetectResult TCvAmstradCPCSourceEngine::DetectScreen(TCvLoadSource& ASource, int32_t AMode, bool AOverscan) {
  TCvAmstradCPCScreenInfo info;
  if (!TestAmstradCPCScreen(ASource, AMode, AOverscan, info)) return {};
  return CpcEvidence(ASource, F::Content | F::ExactSize, ".scr");
}

TCvAmstradCPCSourceEngine::TCvAmstradCPCSourceEngine(TCvLoadSource& ASource, int32_t AMode, bool AOverscan)
    : TCvBaseAmstradCPCSourceEngine(ASource), FMode(AMode) {
  // Fills FInfo with the same test Detect ran, so a failure here is an internal error.
  if (!TestAmstradCPCScreen(ASource, AMode, AOverscan, FInfo)) RaiseInternalError();
  // Kit or embedded words give 12-bit RGB directly, so no choice of palette type is left.
  if (!FInfo.Words.Empty()) FPaletteTypes.clear();
  FDefaultExtension = ".scr";
  // Modes 0, 1 and 2 give 4, 2 and 1 bits per pixel.
  FBits = AMode == 0 ? 4 : AMode == 1 ? 2 : 1;
  // The width doubles with each mode: 160, 320, 640 for plain screens and 192, 384, 768 for
  // overscan.
  FWidth = (AOverscan ? 192 : 160) << AMode;
  FHeight = AOverscan ? 272 : 200;
  static const char* const Suffixes[2][3] = {{" Mode 0 image", " Mode 1 image", " Mode 2 image"},
                                             {" Mode 0 overscan image", " Mode 1 overscan image",
                                              " Mode 2 overscan image"}};
  // Indexed by overscan (0 or 1), then by mode.
  FSuffix = Suffixes[AOverscan][AMode];
  switch (AMode) {
    case 0:
      CpcSetAspects(FPixelAspects, {P::pa5x3, P::pa2x1});
      FDefaultPixelAspect = P::pa5x3;
      break;
    case 1:
      // Mode 1 keeps the base aspect set and changes only the default.
      FDefaultPixelAspect = P::pa5x6;
      break;
    default:
      CpcSetAspects(FPixelAspects, {P::pa5x12, P::pa1x2});
      FDefaultPixelAspect = P::pa5x12;
      break;
  }
}

void TCvAmstradCPCSourceEngine::LoadScreenPalette() {
  // 16, 4 or 2 pens.
  const int32_t n = 1 << FBits;
  FPalette->Clear();
  if (!FInfo.Words.Empty()) {
    for (int32_t i = 0; i < n; ++i) {
      const uint16_t w = FInfo.Words.Word(2 * i);
      // Green is in bits 8-11, red in 4-7 and blue in 0-3. A 4-bit level times 17 spans 0..255, so
      // 0x0F0 gives red 255, green 0, blue 0.
      FPalette->AddRGB(uint8_t(((w >> 4) & 15) * 17), uint8_t(((w >> 8) & 15) * 17), uint8_t((w & 15) * 17));
    }
    return;
  }
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, FPaletteType);
  for (int32_t i = 0; i < n; ++i) {
    uint8_t ink;
    // The order of sources is: hardware colours from .pal at every 12th byte from offset 3, then
    // overscan ink bytes, then plain ink bytes, where plain values above 26 become ink 0.
    if (!FInfo.Pal.Empty()) ink = HardwareToFirmwareInk(FInfo.Pal[3 + 12 * i]);
    else if (FInfo.Overscan) ink = CpcScreenInk(FInfo.Data[CpcOverscanInkOffset + i]);
    else {
      const uint8_t b = FInfo.Data[CpcScreenInkOffset + i];
      ink = b <= 26 ? b : 0;
    }
    FPalette->AddStdRGB(inks.GetStdRGB(ink));
  }
}

std::unique_ptr<TCvBitmap> TCvAmstradCPCSourceEngine::Load() {
  LoadScreenPalette();
  std::unique_ptr<TCvBitmap> bitmap;
  // Mode 2 uses a 1-bit bitmap; modes 0 and 1 use a 4-bit one.
  if (FBits == 1) bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  else bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  const int32_t rowBytes = FInfo.Overscan ? 96 : 80;
  for (int32_t y = 0; y < FHeight; ++y) {
    int64_t row;
    // Lines are interleaved in 8 blocks of 2048 bytes: line y starts at (y % 8) * 2048 + (y / 8) *
    // 80, so y = 9 starts at 2128.
    if (!FInfo.Overscan) row = (y % 8) * 2048 + (y / 8) * 80;
    else row = (y < 128 ? 144 : 14480) + (y % 8) * 2048 + (y / 8) * 96;
    const uint8_t* p = FInfo.Data.Ptr(row, rowBytes);
    for (int32_t i = 0; i < rowBytes; ++i) {
      const uint8_t b = p[i];
      switch (FMode) {
        case 0:
          // Two pixels per byte in mode 0.
          bitmap->SetPixel(2 * i, y, CpcMode0Pixel(b, 0));
          bitmap->SetPixel(2 * i + 1, y, CpcMode0Pixel(b, 1));
          break;
        case 1:
          for (int32_t k = 0; k < 4; ++k) bitmap->SetPixel(4 * i + k, y, CpcMode1Pixel(b, k));
          break;
        default:
          // Mode 2 has eight pixels per byte, the leftmost in bit 7.
          for (int32_t k = 0; k < 8; ++k) bitmap->SetPixel(8 * i + k, y, (b >> (7 - k)) & 1);
          break;
      }
    }
  }
  return bitmap;
}

// Each reader class is a fixed pair of mode and overscan, passed on to the shared constructor and
// to DetectScreen.
#define CV_CPC_SCREEN_READER(NAME, MODE, OVERSCAN)                                                       \
  NAME::NAME(TCvLoadSource& ASource) : TCvAmstradCPCSourceEngine(ASource, MODE, OVERSCAN) {}             \
  TCvDetectResult NAME::Detect(TCvLoadSource& ASource) { return DetectScreen(ASource, MODE, OVERSCAN); }

CV_CPC_SCREEN_READER(TCvAmstradCPCMode0SourceEngine, 0, false)
CV_CPC_SCREEN_READER(TCvAmstradCPCMode0ExSourceEngine, 0, true)
CV_CPC_SCREEN_READER(TCvAmstradCPCMode1SourceEngine, 1, false)
CV_CPC_SCREEN_READER(TCvAmstradCPCMode1ExSourceEngine, 1, true)
CV_CPC_SCREEN_READER(TCvAmstradCPCMode2SourceEngine, 2, false)
CV_CPC_SCREEN_READER(TCvAmstradCPCMode2ExSourceEngine, 2, true)

#undef CV_CPC_SCREEN_READER

// ---------------------------------------------------------------------------
// FutureOS

TCvDetectResult TCvAmstradCPCMode2HGBSourceEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView file = ASource.Bytes();
  // A bare 16384-byte file is accepted on size alone; one with a matching type-2 header also
  // claims content.
  if (file.Size() == CpcHgbSize) return CpcEvidence(ASource, F::ExactSize, ".hgb");
  if (CpcTypedFile(file, 2, CpcHgbSize)) return CpcEvidence(ASource, F::Content | F::ExactSize, ".hgb");
  return {};
}

TCvAmstradCPCMode2HGBSourceEngine::TCvAmstradCPCMode2HGBSourceEngine(TCvLoadSource& ASource)
    : TCvBaseAmstradCPCSourceEngine(ASource) {
  const TCvByteView file = ASource.Bytes();
  // Takes the last 16384 bytes, which skips the header when there is one.
  FScreen = file.From(file.Size() - CpcHgbSize);
  // Fixed black and white, so no choice of palette type is left.
  FPaletteTypes.clear();
  FFormatName = "FutureOS";
  FDefaultExtension = ".hgb";
  FWidth = 512;
  FHeight = 256;
  FBits = 1;
  CpcSetAspects(FPixelAspects, {P::pa5x12, P::pa1x2});
  FDefaultPixelAspect = P::pa5x12;
}

std::unique_ptr<TCvBitmap> TCvAmstradCPCMode2HGBSourceEngine::Load() {
  FPalette->Clear();
  FPalette->AddLinRGB({0, 0, 0});
  FPalette->AddLinRGB({1, 1, 1});
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    // The same 8-line interleave as the screens, with 64-byte lines: 512 pixels at 8 per byte.
    const uint8_t* p = FScreen.Ptr((y % 8) * 2048 + (y / 8) * 64, 64);
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, (p[x / 8] >> (7 - x % 8)) & 1);
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Mode 5

TCvDetectResult TCvAmstradCPCMode5SourceEngine::Detect(TCvLoadSource& ASource) {
  // Detected only by the .cm5 extension and the exact sizes of both files, not by their content.
  if (ASource.Size() != CpcMode5ColorSize || ASource.Extension() != ".cm5") return {};
  const TCvLoadSourceRec* gfx = CpcCompanion(ASource, ".gfx");
  if (!gfx || gfx->Size != CpcMode5PixelSize) return {};
  return F::ExactSize | F::Extension;
}

TCvAmstradCPCMode5SourceEngine::TCvAmstradCPCMode5SourceEngine(TCvLoadSource& ASource)
    : TCvBaseAmstradCPCSourceEngine(ASource) {
  FColors = ASource.Bytes().Sub(0, CpcMode5ColorSize);
  const TCvLoadSourceRec* gfx = CpcCompanion(ASource, ".gfx");
  // Detect already required the companion, so its absence here is an internal error.
  if (!gfx) RaiseInternalError();
  FPixels = gfx->View().Sub(0, CpcMode5PixelSize);
  FSuffix = " Mode 5 image";
  FDefaultExtension = ".cm5";
  FWidth = 288;
  FHeight = 256;
  FBits = 2;
  FDefaultPixelAspect = P::pa5x6;
}

std::unique_ptr<TCvBitmap> TCvAmstradCPCMode5SourceEngine::Load() {
  GetAmstradCPCPalette(*FPalette, FPaletteType);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  // Pen 3's ink comes from byte 0 of the colour file and applies to the whole image.
  const uint8_t pen3 = HardwareToFirmwareInk(FColors[0]);
  for (int32_t y = 0; y < FHeight; ++y) {
    // Each line has 8 colour bytes, following the single leading byte.
    const uint8_t* colors = FColors.Ptr(1 + 8 * y, 8);
    const uint8_t* row = FPixels.Ptr(72 * y, 72);
    for (int32_t x = 0; x < FWidth; ++x) {
      const int32_t pen = CpcMode1Pixel(row[x / 4], x % 4);
      uint8_t ink;
      switch (pen) {
        // Pen 0 changes every 48 pixels across line bytes 2..7, so x = 100 uses colors[4]. Pens 1
        // and 2 use line bytes 1 and 0.
        case 0: ink = HardwareToFirmwareInk(colors[2 + x / 48]); break;
        case 1: ink = HardwareToFirmwareInk(colors[1]); break;
        case 2: ink = HardwareToFirmwareInk(colors[0]); break;
        default: ink = pen3; break;
      }
      // The pixel stores a firmware ink index into the full CPC palette, not a pen.
      bitmap->SetPixel(x, y, ink);
    }
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Perfect Pix

namespace {

// Mode codes stored in the first byte of the .pph body.
constexpr uint8_t CpcModeRCode = 3;
constexpr uint8_t CpcModeB0Code = 4;
constexpr uint8_t CpcModeB1Code = 5;

// Mode B1 has 4 pens; the other two modes have 16.
int32_t CpcPphPens(uint8_t AModeCode) { return AModeCode == CpcModeB1Code ? 4 : 16; }

// The ".pph", ".eve" and ".odd" bodies when all three pass their tests.
bool CpcPerfectPixFiles(TCvLoadSource& ASource, uint8_t AModeCode, TCvByteView& APph, TCvByteView& AEve,
                        TCvByteView& AOdd) {
  const TCvByteView file = ASource.Bytes();
  const int32_t pens = CpcPphPens(AModeCode);
  // The .pph body is 6 header bytes plus one ink byte per pen.
  if (!CpcTypedFile(file, 2, 6 + pens)) return false;
  const TCvByteView body = file.From(AmsdosHeaderSize);
  const uint16_t w = body.Word(1), h = body.Word(3);
  // The width must be 1..384 and a multiple of 4, the height 1..272, and body byte 5 must be 1.
  if (body[0] != AModeCode || w < 1 || w > 384 || w % 4 != 0 || h < 1 || h > 272 || body[5] != 1) return false;
  // Each frame is w * h / 4 bytes; 320 x 200 gives 16000.
  const int64_t frameSize = int64_t(w) * h / 4;
  const TCvLoadSourceRec* eve = CpcCompanion(ASource, ".eve");
  const TCvLoadSourceRec* odd = CpcCompanion(ASource, ".odd");
  if (!eve || !odd || !CpcTypedFile(eve->View(), 2, frameSize) || !CpcTypedFile(odd->View(), 2, frameSize))
    return false;
  APph = body;
  AEve = eve->View().From(AmsdosHeaderSize);
  AOdd = odd->View().From(AmsdosHeaderSize);
  return true;
}

}  // namespace

TCvDetectResult TCvBaseAmstradCPCModeBSourceEngine::DetectModeB(TCvLoadSource& ASource, uint8_t AModeCode) {
  TCvByteView pph, eve, odd;
  if (!CpcPerfectPixFiles(ASource, AModeCode, pph, eve, odd)) return {};
  return CpcEvidence(ASource, F::Content | F::ExactSize, ".pph");
}

TCvBaseAmstradCPCModeBSourceEngine::TCvBaseAmstradCPCModeBSourceEngine(TCvLoadSource& ASource, uint8_t AModeCode)
    : TCvBaseAmstradCPCSourceEngine(ASource) {
  // The same tests DetectModeB ran, now keeping the three views.
  if (!CpcPerfectPixFiles(ASource, AModeCode, FPph, FEve, FOdd)) RaiseInternalError();
  FPens = CpcPphPens(AModeCode);
  FFileWidth = FPph.Word(1);
  FHeight = FPph.Word(3);
  FFormatName = "Perfect Pix";
  FDefaultExtension = ".pph";
  FFrameCount = 2;
}

void TCvBaseAmstradCPCModeBSourceEngine::LoadPerfectPixPalettes() {
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, FPaletteType);
  CreatePalette2();
  FPalette2->Clear();
  for (int32_t i = 0; i < FPens; ++i) {
    // Ink bytes follow the 6-byte header; values above 26 become ink 0.
    const uint8_t b = FPph[6 + i];
    // The inks' own linear values, so that the mixes match the writer's.
    FPalette2->AddLinRGB(inks.GetLinRGB(b <= 26 ? b : 0));
  }
  // FPalette gets every pair of pens mixed, at index a * FPens + b, as the loaders below compute
  // it.
  FPalette->BuildMixes(FPalette2.get(), 100, 0);
  FPaletteColumns = FPens;
}

TCvAmstradCPCModeRSourceEngine::TCvAmstradCPCModeRSourceEngine(TCvLoadSource& ASource)
    : TCvBaseAmstradCPCModeBSourceEngine(ASource, CpcModeRCode) {
  // One column wider than the file, because the two frames are offset by one pixel in opposite
  // directions on alternate lines.
  FWidth = FFileWidth + 1;
  FBits = 4;
  FSuffix = " Mode R image";
  FDefaultPixelAspect = P::pa5x6;
}

TCvDetectResult TCvAmstradCPCModeRSourceEngine::Detect(TCvLoadSource& ASource) {
  return DetectModeB(ASource, CpcModeRCode);
}

std::unique_ptr<TCvBitmap> TCvAmstradCPCModeRSourceEngine::Load() {
  LoadPerfectPixPalettes();
  // A column only one frame covers shows that frame's pen mixed with black.
  TCvPalette256 halves;
  for (int32_t i = 0; i < FPens; ++i) {
    const TCvLinRGBColor c = FPalette2->GetLinRGB(i);
    halves.AddLinRGB({c.R / 2, c.G / 2, c.B / 2});
  }
  const auto rgb = [](const TCvStdRGBColor& C) { return (int32_t(C.R) << 16) | (int32_t(C.G) << 8) | C.B; };
  auto bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  const int32_t rowBytes = FFileWidth / 4;
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* e = FEve.Ptr(int64_t(y) * rowBytes, rowBytes);
    const uint8_t* o = FOdd.Ptr(int64_t(y) * rowBytes, rowBytes);
    // Even lines shift the odd frame right by one, and odd lines shift the even frame: y = 0 gives
    // shift1 0 and shift2 1.
    const int32_t shift1 = y % 2, shift2 = 1 - y % 2;
    for (int32_t x = 0; x < FFileWidth; ++x) {
      // Each mode-0 pixel covers two file columns: x = 5 reads byte 1, pixel 0.
      const int32_t byte = x / 4, pixel = (x / 2) % 2;
      frame1->SetPixel(x + shift1, y, CpcMode0Pixel(e[byte], pixel));
      frame2->SetPixel(x + shift2, y, CpcMode0Pixel(o[byte], pixel));
    }
    for (int32_t x = 0; x < FWidth; ++x) {
      // Columns covered by only one frame use that frame's halved colour. On even lines, column 0
      // is only in frame 1 and the last column only in frame 2.
      const bool in1 = x - shift1 >= 0 && x - shift1 < FFileWidth;
      const bool in2 = x - shift2 >= 0 && x - shift2 < FFileWidth;
      const int32_t a = frame1->GetPixel(x, y), b = frame2->GetPixel(x, y);
      TCvStdRGBColor c;
      // A column covered by both frames takes the mix of the pair.
      if (in1 && in2) c = FPalette->GetStdRGB(a * FPens + b);
      else c = halves.GetStdRGB(in1 ? a : b);
      bitmap->SetPixel(x, y, rgb(c));
    }
  }
  return bitmap;
}

TCvAmstradCPCModeB0SourceEngine::TCvAmstradCPCModeB0SourceEngine(TCvLoadSource& ASource)
    : TCvBaseAmstradCPCModeBSourceEngine(ASource, CpcModeB0Code) {
  // Half the stored width, because mode 0 packs 2 pixels into each of the w / 4 row bytes.
  FWidth = FFileWidth / 2;
  FBits = 4;
  FSuffix = " Mode B0 image";
  CpcSetAspects(FPixelAspects, {P::pa5x3, P::pa2x1});
  FDefaultPixelAspect = P::pa5x3;
}

TCvDetectResult TCvAmstradCPCModeB0SourceEngine::Detect(TCvLoadSource& ASource) {
  return DetectModeB(ASource, CpcModeB0Code);
}

std::unique_ptr<TCvBitmap> TCvAmstradCPCModeB0SourceEngine::Load() {
  LoadPerfectPixPalettes();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  const int32_t rowBytes = FFileWidth / 4;
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* e = FEve.Ptr(int64_t(y) * rowBytes, rowBytes);
    const uint8_t* o = FOdd.Ptr(int64_t(y) * rowBytes, rowBytes);
    for (int32_t x = 0; x < FWidth; ++x) {
      const int32_t a = CpcMode0Pixel(e[x / 2], x % 2), b = CpcMode0Pixel(o[x / 2], x % 2);
      frame1->SetPixel(x, y, a);
      frame2->SetPixel(x, y, b);
      // With 16 pens the mix index is a * 16 + b.
      bitmap->SetPixel(x, y, a * 16 + b);
    }
  }
  return bitmap;
}

TCvAmstradCPCModeB1SourceEngine::TCvAmstradCPCModeB1SourceEngine(TCvLoadSource& ASource)
    : TCvBaseAmstradCPCModeBSourceEngine(ASource, CpcModeB1Code) {
  // Mode 1 packs 4 pixels into each of the w / 4 row bytes, so the stored width is the pixel
  // width.
  FWidth = FFileWidth;
  FBits = 2;
  FSuffix = " Mode B1 image";
  FDefaultPixelAspect = P::pa5x6;
}

TCvDetectResult TCvAmstradCPCModeB1SourceEngine::Detect(TCvLoadSource& ASource) {
  return DetectModeB(ASource, CpcModeB1Code);
}

std::unique_ptr<TCvBitmap> TCvAmstradCPCModeB1SourceEngine::Load() {
  LoadPerfectPixPalettes();
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  TCvBitmap* frame1 = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* frame2 = bitmap->AddFrame(FPalette2.get());
  const int32_t rowBytes = FFileWidth / 4;
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* e = FEve.Ptr(int64_t(y) * rowBytes, rowBytes);
    const uint8_t* o = FOdd.Ptr(int64_t(y) * rowBytes, rowBytes);
    for (int32_t x = 0; x < FWidth; ++x) {
      const int32_t a = CpcMode1Pixel(e[x / 4], x % 4), b = CpcMode1Pixel(o[x / 4], x % 4);
      frame1->SetPixel(x, y, a);
      frame2->SetPixel(x, y, b);
      // With 4 pens the mix index is a * 4 + b.
      bitmap->SetPixel(x, y, a * 4 + b);
    }
  }
  return bitmap;
}

void RegisterAmstradCPCSourceEngines() {
// Registers each reader class under its own class name.
#define CV_REGISTER(NAME) RegisterSourceEngine(SourceEngineClass<NAME>(#NAME))
  CV_REGISTER(TCvAmstradCPCMode0SourceEngine);
  CV_REGISTER(TCvAmstradCPCMode0ExSourceEngine);
  CV_REGISTER(TCvAmstradCPCMode1SourceEngine);
  CV_REGISTER(TCvAmstradCPCMode1ExSourceEngine);
  CV_REGISTER(TCvAmstradCPCMode2SourceEngine);
  CV_REGISTER(TCvAmstradCPCMode2ExSourceEngine);
  CV_REGISTER(TCvAmstradCPCMode2HGBSourceEngine);
  CV_REGISTER(TCvAmstradCPCMode5SourceEngine);
  CV_REGISTER(TCvAmstradCPCModeRSourceEngine);
  CV_REGISTER(TCvAmstradCPCModeB0SourceEngine);
  CV_REGISTER(TCvAmstradCPCModeB1SourceEngine);
#undef CV_REGISTER
}

}  // namespace CvOpenPlatformAmstradCPC
