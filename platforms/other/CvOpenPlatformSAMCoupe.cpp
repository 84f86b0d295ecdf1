/*
 * Reads SAM Coupé pictures in several shapes. These are mode 1 to 4 screen files ending in a
 * palette block, ".ssx" dumps with their colours at the end, screen files followed by records of
 * colour changes per line, mode 4 interlaced pairs, and raw dumps of colour numbers. The
 * TCvSAMCoupeEngine base holds the bytes, the validity checks and the palette helpers, and each
 * reader fixes its geometry through SetGeometry in its constructor. PixelEntry uses a mode layout
 * to find each pixel's CLUT entry, and Load turns CLUT entries into colours from SAMCoupeColors.
 * No Detect reads the pixel bytes: each checks only the size, the colour bytes and the bytes that
 * follow them.
 */
#include "platforms/other/CvOpenPlatformSAMCoupe.h"

#include <array>
#include <cstring>

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/other/CvPlatformSAMCoupe.h"

namespace CvOpenPlatformSAMCoupe {

namespace {

using CvPlatformSAMCoupe::SAMCoupeColors;
using CvPlatformSAMCoupe::SAMScreenSize;

constexpr int32_t SAMHeight = 192;
// Each half is a mode 4 screen plus 41 bytes: a 40-byte palette block (two times 16 colours and 4
// pen bytes) and a 0xFF byte.
constexpr int32_t InterlacedSize = 2 * (SAMScreenSize + 41);
// 512 x 192 bytes, one colour number per pixel.
constexpr int32_t RawSize = 512 * 192;
constexpr uint8_t DefaultPens[4] = {0, 17, 34, 127};

// The screen, dump and line-table readers of a mode share that mode's layout.
const TCvSAMCoupeLayout Mode1Layout{1, 256, 4, 6912, 6928, 16, 6144, 6144, 16};
const TCvSAMCoupeLayout Mode2Layout{2, 256, 4, 14336, 12304, 16, 8192, 6144, 16};
const TCvSAMCoupeLayout Mode3Layout{3, 512, 2, SAMScreenSize, SAMScreenSize + 4, 4, 0, 0, 4};
const TCvSAMCoupeLayout Mode4Layout{4, 256, 4, SAMScreenSize, SAMScreenSize + 16, 16, 0, 0, 16};

// The mode 3 screen file stores CLUT entries 1 and 2 exchanged.
constexpr int32_t Mode3Exchange[4] = {0, 2, 1, 3};

// The bytes a mode's pixels and attributes take from the file's start.
int64_t PixelBytes(const TCvSAMCoupeLayout& ALayout, int64_t AAttrOffset) {
  // Mode 1 has 6144 pixel bytes plus 768 attribute bytes. Mode 2 has 6144 attribute bytes starting
  // at AAttrOffset, one for each 8-pixel run of 192 lines of 32 runs.
  if (ALayout.Mode == 1) return 6144 + 768;
  if (ALayout.Mode == 2) return AAttrOffset + 6144;
  return SAMScreenSize;
}

// The CLUT entry of pixel (X, Y); AData holds PixelBytes bytes.
int32_t PixelEntry(const uint8_t* AData, const TCvSAMCoupeLayout& ALayout, int64_t AAttrOffset, bool AExchange,
                   int32_t X, int32_t Y) {
  switch (ALayout.Mode) {
    case 1:
    case 2: {
      const int32_t c = X >> 3;
      int64_t bits, attr;
      if (ALayout.Mode == 1) {
        const int32_t row = Y >> 3;
        // Mode 1 stores rows in three blocks of 2048 bytes, interleaved by cell row. For Y = 70,
        // row is 8, so bits = 2048 + 6 * 256 + 0 + c = 3584 + c, and the attribute is one byte per
        // 8 x 8 cell.
        bits = (row >> 3) * 2048 + (Y & 7) * 256 + (row & 7) * 32 + c;
        attr = AAttrOffset + row * 32 + c;
      } else {
        // Mode 2 rows are linear at 32 bytes each, with one attribute for each 8-pixel run of each
        // line.
        bits = Y * 32 + c;
        attr = AAttrOffset + Y * 32 + c;
      }
      int32_t paper, ink;
      TCvSourceEngine::DecodeZxAttribute(AData[attr], paper, ink);
      // The leftmost pixel is bit 7. A set bit takes the ink and a clear bit the paper.
      return (AData[bits] & (0x80 >> (X & 7))) != 0 ? ink : paper;
    }
    case 3: {
      // Mode 3 has four 2-bit pixels per byte, leftmost in bits 7-6, and 128 bytes per row. X = 6
      // reads byte 1 at shift 2.
      const int32_t v = (AData[Y * 128 + (X >> 2)] >> (6 - 2 * (X & 3))) & 3;
      return AExchange ? Mode3Exchange[v] : v;
    }
    default: {
      const uint8_t b = AData[Y * 128 + (X >> 1)];
      // Mode 4 has two pixels per byte, with the high nibble on the left.
      return (X & 1) == 0 ? b >> 4 : b & 15;
    }
  }
}

bool HasExtension(const TCvLoadSource& ASource, const char* AExtension) {
  // A null extension never matches.
  return AExtension && ASource.Extension() == AExtension;
}

}  // namespace

// ---------------------------------------------------------------------------
// Base

TCvSAMCoupeEngine::TCvSAMCoupeEngine(TCvLoadSource& ASource)
    : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "SAM Coupé";
}

bool TCvSAMCoupeEngine::AreSAMCoupeColors(const TCvByteView& AData, int64_t AOffset, int32_t ACount) {
  // A colour byte counts only with bit 7 clear, and a range that does not fit the data gives
  // false.
  if (!AData.Has(AOffset, ACount)) return false;
  const uint8_t* p = AData.Data() + AOffset;
  for (int32_t i = 0; i < ACount; ++i)
    if ((p[i] & 0x80) != 0) return false;
  return true;
}

bool TCvSAMCoupeEngine::CheckSAMCoupePaletteBlock(const TCvByteView& AData, int64_t& AOffset, bool& ADefaultPens) {
  // The block is two halves of 16 colour bytes, each followed by 4 bytes compared with
  // DefaultPens. ADefaultPens stays true only if both halves match, and AOffset ends 40 bytes
  // further on.
  ADefaultPens = true;
  for (int32_t half = 0; half < 2; ++half) {
    if (!AreSAMCoupeColors(AData, AOffset, 16)) return false;
    if (!AData.Matches(AOffset + 16, DefaultPens, 4)) ADefaultPens = false;
    AOffset += 20;
  }
  return true;
}

bool TCvSAMCoupeEngine::CheckSAMCoupeLineRecords(const TCvByteView& AData, int64_t AOffset, int32_t ACount) {
  // ACount records of 4 bytes must be followed by one 0xFF byte, so ACount * 4 + 1 bytes are
  // needed. A record needs a line of at most 190, an entry of at most 15 and third and fourth
  // bytes below 128.
  if (ACount < 0 || ACount >= 128 || !AData.Has(AOffset, int64_t(ACount) * 4 + 1)) return false;
  const uint8_t* p = AData.Data() + AOffset;
  for (int32_t i = 0; i < ACount; ++i, p += 4)
    if (p[0] > 190 || p[1] > 15 || p[2] >= 128 || p[3] >= 128) return false;
  return *p == 0xFF;
}

void TCvSAMCoupeEngine::AddSAMCoupeColor(TCvPalette256& APalette, uint8_t AColorNumber, bool AAllowDuplicates) {
  // Bit 7 of the colour number is dropped. Without duplicates an equal colour already present is
  // reused, so the palette holds each colour once.
  const TCvStdRGBColor& c = SAMCoupeColors[AColorNumber & 127];
  if (AAllowDuplicates)
    APalette.AddRGB(c.R, c.G, c.B);
  else
    APalette.IndexOfOrAddRGB(c.R, c.G, c.B);
}

void TCvSAMCoupeEngine::LoadSAMCoupeColors(TCvPalette256& APalette, const TCvByteView& AData, int64_t AOffset,
                                           int32_t ACount, bool AAllowDuplicates) {
  // Clearing first and allowing duplicates makes palette index i equal to CLUT entry i, which the
  // base-mode Load relies on.
  APalette.Clear();
  const uint8_t* p = AData.Ptr(AOffset, ACount);
  for (int32_t i = 0; i < ACount; ++i) AddSAMCoupeColor(APalette, p[i], AAllowDuplicates);
}

void TCvSAMCoupeEngine::SetGeometry(int32_t AWidth, int32_t AHeight, int32_t ABits, const char* AExtension,
                                    const char* ASuffix, TCvPixelAspect AAspect) {
  FWidth = AWidth;
  FHeight = AHeight;
  FBits = ABits;
  FDefaultExtension = AExtension;
  FSuffix = ASuffix;
  // The aspect is added to those on offer and becomes the default.
  FPixelAspects.set(size_t(AAspect));
  FDefaultPixelAspect = AAspect;
}

// ---------------------------------------------------------------------------
// Screen files and dumps

namespace {

const char* PlainSuffix(int32_t AMode) {
  static const char* const suffixes[] = {" mode 1 image", " mode 2 image", " mode 3 image", " mode 4 image"};
  // AMode must be 1 to 4.
  return suffixes[AMode - 1];
}

const char* LineTableSuffix(int32_t AMode) {
  static const char* const suffixes[] = {" mode 1 PCHG image", " mode 2 PCHG image", " mode 3 PCHG image",
                                         " mode 4 PCHG image"};
  return suffixes[AMode - 1];
}

// Mode 3's 512-pixel rows get a 1:2 aspect; every other mode is square.
TCvPixelAspect ModeAspect(int32_t AMode) { return AMode == 3 ? TCvPixelAspect::pa1x2 : TCvPixelAspect::pa1x1; }

}  // namespace

TCvSAMCoupeBaseModeEngine::TCvSAMCoupeBaseModeEngine(TCvLoadSource& ASource, const TCvSAMCoupeLayout& ALayout,
                                                     bool ADump, const char* AExtension)
    : TCvSAMCoupeEngine(ASource), FLayout(ALayout), FDump(ADump) {
  SetGeometry(ALayout.Width, SAMHeight, ALayout.Bits, AExtension, PlainSuffix(ALayout.Mode), ModeAspect(ALayout.Mode));
  // In a dump the colours are its last SSXColors bytes, and the attributes sit at SSXAttrOffset.
  FAttrOffset = ADump ? ALayout.SSXAttrOffset : ALayout.AttrOffset;
  FClutOffset = ADump ? ALayout.SSXSize - ALayout.SSXColors : ALayout.BlockOffset;
}

TCvDetectResult TCvSAMCoupeBaseModeEngine::DetectScreen(TCvLoadSource& ASource, const TCvSAMCoupeLayout& ALayout,
                                                        const char* AExtension, const char* AOtherExtension) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() != ALayout.ScreenFileSize()) return {};
  int64_t p = ALayout.BlockOffset;
  bool defaultPens = false;
  // The 0xFF after the palette block tells a plain screen file from a line-table file, whose byte
  // there starts the records. The Content flag is set only when both pen sets are the defaults.
  if (!CheckSAMCoupePaletteBlock(data, p, defaultPens) || data[p] != 0xFF) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (HasExtension(ASource, AExtension) || HasExtension(ASource, AOtherExtension)) result |= TCvDetectFlag::Extension;
  if (defaultPens) result |= TCvDetectFlag::Content;
  return result;
}

TCvDetectResult TCvSAMCoupeBaseModeEngine::DetectDump(TCvLoadSource& ASource, const TCvSAMCoupeLayout& ALayout) {
  const TCvByteView data = ASource.Bytes();
  // A dump needs only its exact size and colour bytes with bit 7 clear, so it never gets the
  // Content flag.
  if (data.Size() != ALayout.SSXSize || !AreSAMCoupeColors(data, ALayout.SSXSize - ALayout.SSXColors, ALayout.SSXColors))
    return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (HasExtension(ASource, ".ssx")) result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvSAMCoupeBaseModeEngine::Load() {
  // Duplicates are kept so that each pixel's CLUT entry is its palette index.
  LoadSAMCoupeColors(*FPalette, FData, FClutOffset, FLayout.ClutColors, true);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  const uint8_t* data = FData.Ptr(0, PixelBytes(FLayout, FAttrOffset));
  if (FLayout.Mode == 4) {
    // The screen's nibbles are the bitmap's, high nibble left.
    for (int32_t y = 0; y < FHeight; ++y) std::memcpy(bitmap->GetScanline(y), data + y * 128, 128);
    return bitmap;
  }
  // Only screen files have mode 3 entries 1 and 2 exchanged; dumps keep them as stored.
  const bool exchange = FLayout.Mode == 3 && !FDump;
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, PixelEntry(data, FLayout, FAttrOffset, exchange, x, y));
  return bitmap;
}

TCvSAMCoupeBaseMode1Engine::TCvSAMCoupeBaseMode1Engine(TCvLoadSource& ASource, bool ADump, const char* AExtension)
    : TCvSAMCoupeBaseModeEngine(ASource, Mode1Layout, ADump, AExtension) {}
TCvSAMCoupeBaseMode2Engine::TCvSAMCoupeBaseMode2Engine(TCvLoadSource& ASource, bool ADump, const char* AExtension)
    : TCvSAMCoupeBaseModeEngine(ASource, Mode2Layout, ADump, AExtension) {}
TCvSAMCoupeBaseMode3Engine::TCvSAMCoupeBaseMode3Engine(TCvLoadSource& ASource, bool ADump, const char* AExtension)
    : TCvSAMCoupeBaseModeEngine(ASource, Mode3Layout, ADump, AExtension) {}
TCvSAMCoupeBaseMode4Engine::TCvSAMCoupeBaseMode4Engine(TCvLoadSource& ASource, bool ADump, const char* AExtension)
    : TCvSAMCoupeBaseModeEngine(ASource, Mode4Layout, ADump, AExtension) {}

TCvSAMCoupeMode1SS1Engine::TCvSAMCoupeMode1SS1Engine(TCvLoadSource& ASource)
    : TCvSAMCoupeBaseMode1Engine(ASource, false, ".ss1") {}
TCvDetectResult TCvSAMCoupeMode1SS1Engine::Detect(TCvLoadSource& ASource) {
  return DetectScreen(ASource, Mode1Layout, ".ss1");
}
TCvSAMCoupeMode1SSXEngine::TCvSAMCoupeMode1SSXEngine(TCvLoadSource& ASource)
    : TCvSAMCoupeBaseMode1Engine(ASource, true, ".ssx") {}
TCvDetectResult TCvSAMCoupeMode1SSXEngine::Detect(TCvLoadSource& ASource) { return DetectDump(ASource, Mode1Layout); }

TCvSAMCoupeMode2SS2Engine::TCvSAMCoupeMode2SS2Engine(TCvLoadSource& ASource)
    : TCvSAMCoupeBaseMode2Engine(ASource, false, ".ss2") {}
TCvDetectResult TCvSAMCoupeMode2SS2Engine::Detect(TCvLoadSource& ASource) {
  return DetectScreen(ASource, Mode2Layout, ".ss2");
}
TCvSAMCoupeMode2SSXEngine::TCvSAMCoupeMode2SSXEngine(TCvLoadSource& ASource)
    : TCvSAMCoupeBaseMode2Engine(ASource, true, ".ssx") {}
TCvDetectResult TCvSAMCoupeMode2SSXEngine::Detect(TCvLoadSource& ASource) { return DetectDump(ASource, Mode2Layout); }

TCvSAMCoupeMode3SS3Engine::TCvSAMCoupeMode3SS3Engine(TCvLoadSource& ASource)
    : TCvSAMCoupeBaseMode3Engine(ASource, false, ".ss3") {}
TCvDetectResult TCvSAMCoupeMode3SS3Engine::Detect(TCvLoadSource& ASource) {
  return DetectScreen(ASource, Mode3Layout, ".ss3");
}
TCvSAMCoupeMode3SSXEngine::TCvSAMCoupeMode3SSXEngine(TCvLoadSource& ASource)
    : TCvSAMCoupeBaseMode3Engine(ASource, true, ".ssx") {}
TCvDetectResult TCvSAMCoupeMode3SSXEngine::Detect(TCvLoadSource& ASource) { return DetectDump(ASource, Mode3Layout); }

TCvSAMCoupeMode4SS4Engine::TCvSAMCoupeMode4SS4Engine(TCvLoadSource& ASource)
    : TCvSAMCoupeBaseMode4Engine(ASource, false, ".ss4") {}
TCvDetectResult TCvSAMCoupeMode4SS4Engine::Detect(TCvLoadSource& ASource) {
  return DetectScreen(ASource, Mode4Layout, ".ss4", ".scs4");
}
TCvSAMCoupeMode4SSXEngine::TCvSAMCoupeMode4SSXEngine(TCvLoadSource& ASource)
    : TCvSAMCoupeBaseMode4Engine(ASource, true, ".ssx") {}
TCvDetectResult TCvSAMCoupeMode4SSXEngine::Detect(TCvLoadSource& ASource) { return DetectDump(ASource, Mode4Layout); }

// ---------------------------------------------------------------------------
// Line tables

TCvSAMCoupeLineTableEngine::TCvSAMCoupeLineTableEngine(TCvLoadSource& ASource, const TCvSAMCoupeLayout& ALayout,
                                                       const char* AExtension)
    : TCvSAMCoupeEngine(ASource), FLayout(ALayout) {
  SetGeometry(ALayout.Width, SAMHeight, ALayout.Bits, AExtension, LineTableSuffix(ALayout.Mode),
              ModeAspect(ALayout.Mode));
  FAttrOffset = ALayout.AttrOffset;
  FClutOffset = ALayout.BlockOffset;
  FRecordOffset = ALayout.BlockOffset + CvPlatformSAMCoupe::SAMLineTableOffset;
  // The count comes from the bytes past the record offset and is clamped at 0 for short files.
  // Integer division drops the final 0xFF, so 13 bytes give 3 records.
  FRecordCount = int32_t(std::max<int64_t>(0, FData.Size() - FRecordOffset) / 4);
}

TCvDetectResult TCvSAMCoupeLineTableEngine::DetectLineTable(TCvLoadSource& ASource,
                                                            const TCvSAMCoupeLayout& ALayout,
                                                            const char* AExtension) {
  const TCvByteView data = ASource.Bytes();
  // A line-table file must be longer than a plain screen file, and the byte after its palette
  // block must not be 0xFF.
  if (data.Size() <= ALayout.ScreenFileSize()) return {};
  int64_t p = ALayout.BlockOffset;
  bool defaultPens = false;
  if (!CheckSAMCoupePaletteBlock(data, p, defaultPens) || data[p] == 0xFF) return {};
  const int64_t d = data.Size() - p;
  const int64_t count = d / 4;
  // The bytes left must be whole 4-byte records plus one terminator: 2 records make 9 bytes.
  if (d % 4 != 1 || count < 1 || count > CvPlatformSAMCoupe::SAMMaxLineRecords) return {};
  if (!CheckSAMCoupeLineRecords(data, p, int32_t(count))) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (HasExtension(ASource, AExtension)) result |= TCvDetectFlag::Extension;
  if (defaultPens) result |= TCvDetectFlag::Content;
  return result;
}

std::unique_ptr<TCvBitmap> TCvSAMCoupeLineTableEngine::Load() {
  const int32_t clutSize = FLayout.ClutColors;
  // FPalette gets the distinct CLUT colours, then every record's colour, sorted by luminance.
  // FPalette2 is the running CLUT, in which entry i is CLUT entry i.
  LoadSAMCoupeColors(*FPalette, FData, FClutOffset, clutSize, false);
  CreatePalette2();
  LoadSAMCoupeColors(*FPalette2, FData, FClutOffset, clutSize, true);
  const uint8_t* records = FData.Ptr(FRecordOffset, int64_t(FRecordCount) * 4);
  for (int32_t i = 0; i < FRecordCount; ++i) AddSAMCoupeColor(*FPalette, records[i * 4 + 2], false);
  FPalette->SortByLuminance(0);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());

  const uint8_t* data = FData.Ptr(0, PixelBytes(FLayout, FAttrOffset));
  const bool exchange = FLayout.Mode == 3;
  std::array<int32_t, 16> index{};
  for (int32_t y = 0; y < FHeight; ++y) {
    for (int32_t i = 0; i < FRecordCount; ++i) {
      const uint8_t* r = records + i * 4;
      if (y > 0 && r[0] + 1 == y && r[1] < clutSize) {
        const TCvStdRGBColor& c = SAMCoupeColors[r[2] & 127];
        FPalette2->PColors(r[1])->SetStdRGB(c);
      }
    }
    // The running CLUT's colours as indexes of the main palette, once a line.
    for (int32_t e = 0; e < clutSize; ++e) index[size_t(e)] = FPalette->IndexOfStdRGB(FPalette2->GetStdRGB(e));
    for (int32_t x = 0; x < FWidth; ++x)
      bitmap->SetPixel(x, y, index[size_t(PixelEntry(data, FLayout, FAttrOffset, exchange, x, y))]);
  }
  return bitmap;
}

TCvSAMCoupeMode1SS1PCHGEngine::TCvSAMCoupeMode1SS1PCHGEngine(TCvLoadSource& ASource)
    : TCvSAMCoupeLineTableEngine(ASource, Mode1Layout, ".ss1") {}
TCvDetectResult TCvSAMCoupeMode1SS1PCHGEngine::Detect(TCvLoadSource& ASource) {
  return DetectLineTable(ASource, Mode1Layout, ".ss1");
}
TCvSAMCoupeMode2SS2PCHGEngine::TCvSAMCoupeMode2SS2PCHGEngine(TCvLoadSource& ASource)
    : TCvSAMCoupeLineTableEngine(ASource, Mode2Layout, ".ss2") {}
TCvDetectResult TCvSAMCoupeMode2SS2PCHGEngine::Detect(TCvLoadSource& ASource) {
  return DetectLineTable(ASource, Mode2Layout, ".ss2");
}
TCvSAMCoupeMode3SS3PCHGEngine::TCvSAMCoupeMode3SS3PCHGEngine(TCvLoadSource& ASource)
    : TCvSAMCoupeLineTableEngine(ASource, Mode3Layout, ".ss3") {}
TCvDetectResult TCvSAMCoupeMode3SS3PCHGEngine::Detect(TCvLoadSource& ASource) {
  return DetectLineTable(ASource, Mode3Layout, ".ss3");
}
TCvSAMCoupeModeSS4PCHGEngine::TCvSAMCoupeModeSS4PCHGEngine(TCvLoadSource& ASource)
    : TCvSAMCoupeLineTableEngine(ASource, Mode4Layout, ".ss4") {}
TCvDetectResult TCvSAMCoupeModeSS4PCHGEngine::Detect(TCvLoadSource& ASource) {
  return DetectLineTable(ASource, Mode4Layout, ".ss4");
}

// ---------------------------------------------------------------------------
// Interlaced and raw

TCvSAMCoupeMode4InterlacedEngine::TCvSAMCoupeMode4InterlacedEngine(TCvLoadSource& ASource)
    : TCvSAMCoupeEngine(ASource) {
  // The two 192-line screens give 384 rows at a 2:1 aspect.
  SetGeometry(256, 2 * SAMHeight, 4, ".lce", " mode 4 interlaced image", TCvPixelAspect::pa2x1);
}

TCvDetectResult TCvSAMCoupeMode4InterlacedEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() != InterlacedSize) return {};
  bool allDefault = true;
  for (int64_t half = 0; half < 2; ++half) {
    // Each half has its palette block after its screen bytes, followed by 0xFF. The Content flag
    // needs default pens in both halves.
    int64_t p = half * (InterlacedSize / 2) + SAMScreenSize;
    bool defaultPens = false;
    if (!CheckSAMCoupePaletteBlock(data, p, defaultPens) || data[p] != 0xFF) return {};
    allDefault = allDefault && defaultPens;
  }
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (HasExtension(ASource, ".lce") || HasExtension(ASource, ".sl4")) result |= TCvDetectFlag::Extension;
  if (allDefault) result |= TCvDetectFlag::Content;
  return result;
}

std::unique_ptr<TCvBitmap> TCvSAMCoupeMode4InterlacedEngine::Load() {
  constexpr int64_t half = InterlacedSize / 2;
  const uint8_t* data = FData.Ptr(0, InterlacedSize);
  const uint8_t* clut1 = data + SAMScreenSize;
  const uint8_t* clut2 = data + half + SAMScreenSize;
  // The first half's colours are entries 0 to 15. The second half's are appended as 16 to 31 only
  // when they differ, and an 8-bit bitmap is then used.
  LoadSAMCoupeColors(*FPalette, FData, SAMScreenSize, 16, true);
  const bool same = std::memcmp(clut1, clut2, 16) == 0;
  if (!same)
    for (int32_t i = 0; i < 16; ++i) AddSAMCoupeColor(*FPalette, clut2[i], true);
  std::unique_ptr<TCvBitmap> bitmap;
  if (same)
    bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  else
    bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  const int32_t offset = same ? 0 : 16;
  for (int32_t y = 0; y < FHeight; ++y) {
    const bool odd = (y & 1) != 0;
    const uint8_t* line = data + (odd ? half : 0) + (y >> 1) * 128;
    const int32_t add = odd ? offset : 0;
    for (int32_t x = 0; x < FWidth; ++x) {
      const uint8_t b = line[x >> 1];
      bitmap->SetPixel(x, y, ((x & 1) == 0 ? b >> 4 : b & 15) + add);
    }
  }
  return bitmap;
}

TCvSAMCoupeModeRAWEngine::TCvSAMCoupeModeRAWEngine(TCvLoadSource& ASource) : TCvSAMCoupeEngine(ASource) {
  SetGeometry(512, SAMHeight, 8, ".ssx", " RAW image", TCvPixelAspect::pa1x2);
}

TCvDetectResult TCvSAMCoupeModeRAWEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != RawSize) return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  if (HasExtension(ASource, ".ssx")) result |= TCvDetectFlag::Extension;
  return result;
}

std::unique_ptr<TCvBitmap> TCvSAMCoupeModeRAWEngine::Load() {
  // Pixels are written as 7-bit colour numbers into the palette that LoadSAMCoupePalette fills.
  CvPlatformSAMCoupe::LoadSAMCoupePalette(*FPalette);
  auto bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());
  const uint8_t* data = FData.Ptr(0, RawSize);
  for (int32_t y = 0; y < FHeight; ++y) {
    uint8_t* line = bitmap->GetScanline(y);
    // A colour number has 7 bits: bit 7 is not part of it.
    for (int32_t x = 0; x < FWidth; ++x) line[x] = data[y * FWidth + x] & 127;
  }
  return bitmap;
}

}  // namespace CvOpenPlatformSAMCoupe

void RegisterSAMCoupeSourceEngines() {
  using namespace CvOpenPlatformSAMCoupe;
// Each class is registered under its own name, made by the # operator.
#define CV_REGISTER(NAME) RegisterSourceEngine(SourceEngineClass<NAME>(#NAME))
  CV_REGISTER(TCvSAMCoupeMode1SS1Engine);
  CV_REGISTER(TCvSAMCoupeMode1SSXEngine);
  CV_REGISTER(TCvSAMCoupeMode1SS1PCHGEngine);
  CV_REGISTER(TCvSAMCoupeMode2SS2Engine);
  CV_REGISTER(TCvSAMCoupeMode2SSXEngine);
  CV_REGISTER(TCvSAMCoupeMode2SS2PCHGEngine);
  CV_REGISTER(TCvSAMCoupeMode3SS3Engine);
  CV_REGISTER(TCvSAMCoupeMode3SSXEngine);
  CV_REGISTER(TCvSAMCoupeMode3SS3PCHGEngine);
  CV_REGISTER(TCvSAMCoupeMode4SS4Engine);
  CV_REGISTER(TCvSAMCoupeMode4SSXEngine);
  CV_REGISTER(TCvSAMCoupeModeSS4PCHGEngine);
  CV_REGISTER(TCvSAMCoupeMode4InterlacedEngine);
  CV_REGISTER(TCvSAMCoupeModeRAWEngine);
#undef CV_REGISTER
}
