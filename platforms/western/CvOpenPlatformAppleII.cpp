/*
 * Reads Apple II, Apple IIGS and MacPaint pictures into bitmaps. Each engine's constructor sets
 * the size, depth, aspects and default extension, its static Detect weighs a file by exact size or
 * by parsing it, and Load decodes the bytes kept in FData. The packed IIGS formats share the
 * PackBytes decoder: TCvPackBytesReader for Load and the run-by-run PackBytesLength for Detect.
 * Every IIGS reader hands one 16-colour table per row to TCvAppleIIGSEngine::LoadRows, which
 * merges them into one palette before it decodes the rows. RegisterAppleIISourceEngines registers
 * the twelve readers in a fixed order.
 */
#include "platforms/western/CvOpenPlatformAppleII.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/sources/CvByteReaders.h"
#include "core/CvAnsi.h"
#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/western/CvPlatformApple.h"
#include "platforms/western/CvSavePlatformAppleII.h"

namespace CvOpenPlatformAppleII {

namespace {

using CvSavePlatformAppleII::AppleIIHiresRowOffset;
using P = TCvPixelAspect;

// 24 rows of 40 bytes, read by the LR loader as one linear block.
constexpr int64_t LRSize = 960;
constexpr int64_t HRSize = 8192;
// Two hi-res pages, the auxiliary one first and then the main one, as DoubleDots reads them.
constexpr int64_t DHRSize = 16384;
constexpr int32_t HRRows = 192;
constexpr int32_t HRRowBytes = 40;

// 200 rows of 160 pixel bytes, then one control byte per row at 32000, then 16 tables of 32 bytes
// from 32256, which end at exactly 32768 bytes.
constexpr int64_t IIGSScreenSize = 32768;
constexpr int64_t IIGSPixelSize = 32000;
constexpr int32_t IIGSWidth = 320;
constexpr int32_t IIGSHeight = 200;
constexpr int32_t IIGSRowBytes = 160;
constexpr int64_t IIGSControlOffset = 32000;
constexpr int64_t IIGSTableOffset = 32256;
constexpr int32_t TableBytes = 32;
constexpr uint8_t Signature3201[4] = {0xC1, 0xD0, 0xD0, 0x00};
// 4 signature bytes plus 200 tables of 32 bytes = 6404, where the packed pixels of a ".3201" file
// begin.
constexpr int64_t Pixels3201 = 4 + IIGSHeight * TableBytes;
// 32000 pixel bytes followed by 200 row tables = 38400 bytes.
constexpr int64_t Sh3Size = IIGSPixelSize + IIGSHeight * TableBytes;
// Paintworks packed data starts here; only the first 32 bytes (the palette) are read before it.
constexpr int64_t PntPixels = 546;
constexpr int32_t PntHeight = 396;
// 396 rows x 160 bytes = 63360 unpacked bytes.
constexpr int64_t PntSize = int64_t(PntHeight) * IIGSRowBytes;
// Upper bound on APF width and line count, which keeps a header from promising a huge bitmap.
constexpr int32_t APFMaxSize = 2000;
// The most bytes one byte of PackBytes data can give: a repeat of one byte
// 256 times from a flag and the byte.
constexpr int64_t PackBytesMaxExpansion = 128;

// MacPaint's fixed 576 x 720 page; 72 bytes a row, 51840 bytes in all.
constexpr int32_t MacWidth = 576;
constexpr int32_t MacHeight = 720;
constexpr int32_t MacRowBytes = MacWidth / 8;
constexpr int64_t MacPixelBytes = int64_t(MacRowBytes) * MacHeight;

bool HasExtension(const TCvLoadSource& ASource, std::initializer_list<const char*> AExtensions) {
  for (const char* e : AExtensions)
    if (ASource.Extension() == e) return true;
  return false;
}

// AEvidence, with the extension flag when the name has one of AExtensions.
TCvDetectResult WithExtension(const TCvLoadSource& ASource, TCvDetectResult AEvidence,
                              std::initializer_list<const char*> AExtensions) {
  if (HasExtension(ASource, AExtensions)) AEvidence |= TCvDetectFlag::Extension;
  return AEvidence;
}

// Empty evidence unless the size matches exactly; a matching extension only adds to an exact size
// and never stands alone.
TCvDetectResult SizeEvidence(const TCvLoadSource& ASource, int64_t ASize,
                             std::initializer_list<const char*> AExtensions) {
  if (ASource.Size() != ASize) return {};
  return WithExtension(ASource, TCvDetectFlag::ExactSize, AExtensions);
}

// Replaces the whole set of offered aspects instead of adding to it.
void SetAspects(TCvPixelAspects& AAspects, std::initializer_list<P> ASet) {
  AAspects.reset();
  for (P a : ASet) AAspects.set(size_t(a));
}

// The 28 dots of double-high-resolution group AGroup of row AY, bit 0 the
// leftmost: bytes alternate between the auxiliary and the main page.
uint32_t DoubleDots(const uint8_t* AData, int32_t AY, int32_t AGroup) {
  // Each group takes two bytes from each page, so the 20 groups cover the row's 40 bytes; group 1
  // of a row uses the bytes at offsets +2 and +3 in both pages. Bit 7 of each byte is dropped, so
  // the dot order is aux, main, aux+1, main+1.
  const size_t row = AppleIIHiresRowOffset(AY) + size_t(2 * AGroup);
  const uint8_t* aux = AData;
  const uint8_t* main = AData + HRSize;
  return uint32_t(aux[row] & 0x7F) | (uint32_t(main[row] & 0x7F) << 7) | (uint32_t(aux[row + 1] & 0x7F) << 14) |
         (uint32_t(main[row + 1] & 0x7F) << 21);
}

// The IIGS colour word at P: green and blue in the first byte, red in the
// low nibble of the second; levels widen as v x 17.
TCvStdRGBColor IIGSColor(const uint8_t* P) {
  // For the bytes 0x5A, 0x03 this gives R = 3 x 17 = 51, G = 5 x 17 = 85 and B = 10 x 17 = 170.
  return {uint8_t((P[1] & 15) * 17), uint8_t((P[0] >> 4) * 17), uint8_t((P[0] & 15) * 17)};
}

}  // namespace

// ---------------------------------------------------------------------------
// PackBytes

void TCvPackBytesReader::Init(const uint8_t* AData, int64_t ASize) {
  // A null pointer or a negative size leaves no bytes to read. RunCount 1 makes the first ReadByte
  // fall to zero and fetch a flag.
  Position = AData;
  Remaining = AData ? std::max<int64_t>(ASize, 0) : 0;
  RunCount = 1;
  PatternLength = 0;
}

// A flag's low 6 bits give a count of 1..64; its top two bits choose a literal of count bytes, one
// byte repeated count times, a four-byte pattern repeated count times, or one byte repeated 4 x
// count times. For flag 0x82 RunCount becomes 12; the calls at RunCount 12, 11, 10 and 9 read the
// four pattern bytes, and at 8 (3 & 8 = 0) Position steps back four bytes to start the pattern
// again.
bool TCvPackBytesReader::ReadByte(uint8_t& AByte) {
  if (--RunCount != 0) {
    // A one-byte pattern is read again for every byte, a four-byte one
    // after every fourth; literals (length 0) never go back.
    if (((PatternLength - 1) & RunCount) == 0) {
      // Remaining grows by the same amount, so the check below still passes for the replayed
      // bytes.
      Position -= PatternLength;
      Remaining += PatternLength;
    }
  } else {
    // No flag is left, so the stream has ended.
    if (Remaining <= 0) return false;
    const uint8_t flag = *Position++;
    --Remaining;
    RunCount = (flag & 63) + 1;
    if (flag >= 128) RunCount *= 4;
    static constexpr int32_t Lengths[4] = {0, 1, 4, 1};
    PatternLength = Lengths[flag >> 6];
  }
  // Also catches a flag whose data bytes are missing.
  if (Remaining <= 0) return false;
  AByte = *Position++;
  --Remaining;
  return true;
}

// The loop stops once total passes ALimit, so data that runs on gives some larger total quickly
// instead of a full count.
int64_t PackBytesLength(const uint8_t* AData, int64_t ASize, int64_t ALimit) {
  // Counted run by run, not byte by byte: every reader's Detect sees every
  // file, so this must stay cheap. A run cut short by the end gives the
  // bytes ReadByte would give before it fails.
  int64_t total = 0, at = 0;
  while (at < ASize && total <= ALimit) {
    const uint8_t flag = AData[at++];
    const int64_t left = ASize - at;
    const int64_t count = (flag & 63) + 1;
    switch (flag >> 6) {
      case 0:
        // For a cut literal, ReadByte can still return the bytes that are present.
        if (left < count) return total + left;
        at += count;
        total += count;
        break;
      case 1:
        // A repeat flag with no byte after it gives nothing, just as ReadByte fails at once.
        if (left < 1) return total;
        at += 1;
        total += count;
        break;
      case 2:
        // For a cut four-byte pattern, ReadByte returns the bytes present once and then fails.
        if (left < 4) return total + left;
        at += 4;
        total += 4 * count;
        break;
      default:
        if (left < 1) return total;
        at += 1;
        total += 4 * count;
        break;
    }
  }
  return total;
}

// Only data whose runs give exactly ACount bytes matches; further runs push the total past ACount.
bool UnpacksToExactly(const uint8_t* AData, int64_t ASize, int64_t ACount) {
  return PackBytesLength(AData, ASize, ACount) == ACount;
}

// ---------------------------------------------------------------------------
// 8-bit screens

TCvAppleIIColorEngine::TCvAppleIIColorEngine(TCvLoadSource& ASource)
    : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Apple II";
  // Offers every palette type in the enum range from ptAppleIIKegs32 to ptAppleIIQuorvane, so
  // these enum values must stay next to each other.
  for (uint8_t t = uint8_t(TCvPaletteType::ptAppleIIKegs32); t <= uint8_t(TCvPaletteType::ptAppleIIQuorvane); ++t)
    AddPaletteType(TCvPaletteType(t));
  FPaletteType = TCvPaletteType::ptAppleIIWikipedia;
  FBits = 4;
}

void TCvAppleIIColorEngine::LoadAppleIIPalette() { CvPlatformApple::GetAppleIIPalette(*FPalette, FPaletteType); }

TCvAppleIILREngine::TCvAppleIILREngine(TCvLoadSource& ASource) : TCvAppleIIColorEngine(ASource) {
  FWidth = 40;
  FHeight = 48;
  FSuffix = " LR image";
  FDefaultExtension = ".slo";
  SetAspects(FPixelAspects, {P::pa3x2, P::pa8x5});
  FDefaultPixelAspect = P::pa8x5;
}

TCvDetectResult TCvAppleIILREngine::Detect(TCvLoadSource& ASource) { return SizeEvidence(ASource, LRSize, {".slo"}); }

std::unique_ptr<TCvBitmap> TCvAppleIILREngine::Load() {
  LoadAppleIIPalette();
  const uint8_t* data = FData.Ptr(0, LRSize);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t r = 0; r < 24; ++r)
    for (int32_t j = 0; j < 40; ++j) {
      // Each byte holds two pixels stacked vertically, low nibble on top: byte 0x3C at r = 2, j =
      // 5 sets (5,4) to 12 and (5,5) to 3.
      const uint8_t b = data[r * 40 + j];
      bitmap->SetPixel(j, 2 * r, b & 15);
      bitmap->SetPixel(j, 2 * r + 1, b >> 4);
    }
  return bitmap;
}

TCvAppleIIDLREngine::TCvAppleIIDLREngine(TCvLoadSource& ASource) : TCvAppleIIColorEngine(ASource) {
  FWidth = 80;
  FHeight = 48;
  FSuffix = " DLR image";
  FDefaultExtension = ".dlo";
  FDefaultPixelAspect = P::pa4x5;
}

TCvDetectResult TCvAppleIIDLREngine::Detect(TCvLoadSource& ASource) {
  return SizeEvidence(ASource, 2 * LRSize, {".dlo"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIDLREngine::Load() {
  LoadAppleIIPalette();
  const uint8_t* data = FData.Ptr(0, 2 * LRSize);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t half = 0; half < 2; ++half)
    for (int32_t r = 0; r < 24; ++r)
      for (int32_t j = 0; j < 40; ++j) {
        const uint8_t b = data[half * LRSize + r * 40 + j];
        // The first 960 bytes fill the odd columns and the second 960 the even ones: for j = 3,
        // half 0 writes x = 7 and half 1 writes x = 6.
        const int32_t x = 2 * j + (half == 0 ? 1 : 0);
        bitmap->SetPixel(x, 2 * r, b & 15);
        bitmap->SetPixel(x, 2 * r + 1, b >> 4);
      }
  return bitmap;
}

TCvAppleIIHRBWEngine::TCvAppleIIHRBWEngine(TCvLoadSource& ASource)
    : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Apple II";
  FWidth = 280;
  FHeight = HRRows;
  FBits = 1;
  FSuffix = " HR B/W image";
  FDefaultExtension = ".hgr";
  FDefaultPixelAspect = P::pa32x35;
}

TCvDetectResult TCvAppleIIHRBWEngine::Detect(TCvLoadSource& ASource) {
  // Any bit 7 set in a visible byte marks a colour picture, and this black-and-white reader then
  // leaves the file to the colour one.
  if (ASource.Size() != HRSize) return {};
  // Colour pictures set bit 7 for the other hue pair; the holes between the
  // rows hold anything.
  const uint8_t* data = ASource.Data();
  for (int32_t y = 0; y < HRRows; ++y) {
    const uint8_t* row = data + AppleIIHiresRowOffset(y);
    for (int32_t i = 0; i < HRRowBytes; ++i)
      if (row[i] & 0x80) return {};
  }
  return SizeEvidence(ASource, HRSize, {".hgr"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIHRBWEngine::Load() {
  SetBlackWhitePalette(false);
  const uint8_t* data = FData.Ptr(0, HRSize);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = data + AppleIIHiresRowOffset(y);
    // Seven dots per byte with bit 0 leftmost and bit 7 ignored: x = 10 reads bit 3 of byte 1.
    for (int32_t x = 0; x < FWidth; ++x) bitmap->SetPixel(x, y, (row[x / 7] >> (x % 7)) & 1);
  }
  return bitmap;
}

TCvAppleIIHRColorEngine::TCvAppleIIHRColorEngine(TCvLoadSource& ASource) : TCvAppleIIColorEngine(ASource) {
  FWidth = 280;
  FHeight = HRRows;
  FBits = 1;
  FSuffix = " HR image";
  FDefaultExtension = ".hgr";
  FDefaultPixelAspect = P::pa32x35;
}

TCvDetectResult TCvAppleIIHRColorEngine::Detect(TCvLoadSource& ASource) {
  return SizeEvidence(ASource, HRSize, {".hgr", ".bin"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIHRColorEngine::Load() {
  // Index = hue set (0 or 4, from bit 7 of the byte) + the two-dot pattern; the values are palette
  // indexes of the loaded Apple II palette.
  static constexpr int32_t T[8] = {0, 3, 12, 15, 0, 6, 9, 15};
  LoadAppleIIPalette();
  const uint8_t* data = FData.Ptr(0, HRSize);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = data + AppleIIHiresRowOffset(y);
    for (int32_t g = 0; g < 20; ++g) {
      const uint8_t a = row[2 * g], b = row[2 * g + 1];
      // The two bytes' 14 dot bits form seven pairs, and each pair fills two of the group's 14
      // columns.
      const uint32_t c = uint32_t(a & 0x7F) | (uint32_t(b & 0x7F) << 7);
      const int32_t ha = (a & 0x80) ? 4 : 0, hb = (b & 0x80) ? 4 : 0;
      for (int32_t k = 0; k < 7; ++k) {
        const int32_t dots = int32_t(c >> (2 * k)) & 3;
        // The middle pair has one dot from each byte: each half takes its
        // own byte's hue set.
        const int32_t left = k <= 3 ? ha : hb;
        // Pairs 0..2 lie wholly in the first byte and pairs 4..6 wholly in the second; only pair 3
        // mixes them. For a = 0x82, b = 0, pair 0 has dots 2 and hue 4, so both pixels get T[6] =
        // 9.
        const int32_t right = k <= 2 ? ha : hb;
        bitmap->SetPixel(14 * g + 2 * k, y, T[left + dots]);
        bitmap->SetPixel(14 * g + 2 * k + 1, y, T[right + dots]);
      }
    }
  }
  return bitmap;
}

TCvAppleIIeDHRColorEngine::TCvAppleIIeDHRColorEngine(TCvLoadSource& ASource) : TCvAppleIIColorEngine(ASource) {
  FPlatformName = "Apple IIe";
  FWidth = 140;
  FHeight = HRRows;
  FSuffix = " DHR image";
  FDefaultExtension = ".dhgr";
  SetAspects(FPixelAspects, {P::pa64x35, P::pa2x1});
  FDefaultPixelAspect = P::pa64x35;
}

TCvDetectResult TCvAppleIIeDHRColorEngine::Detect(TCvLoadSource& ASource) {
  return SizeEvidence(ASource, DHRSize, {".a2fc", ".dhgr"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIeDHRColorEngine::Load() {
  // The four dots of a pixel are the colour number rotated left by one bit.
  static constexpr int32_t D[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};
  LoadAppleIIPalette();
  const uint8_t* data = FData.Ptr(0, DHRSize);
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t g = 0; g < 20; ++g) {
      const uint32_t v = DoubleDots(data, y, g);
      // Each 4-bit field of the 28 dots becomes one of seven pixels; field value 9 maps to colour
      // D[9] = 3.
      for (int32_t l = 0; l < 7; ++l) bitmap->SetPixel(7 * g + l, y, D[(v >> (4 * l)) & 15]);
    }
  return bitmap;
}

TCvAppleIIeDHRBWEngine::TCvAppleIIeDHRBWEngine(TCvLoadSource& ASource)
    : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Apple IIe";
  FWidth = 560;
  FHeight = HRRows;
  FBits = 1;
  FSuffix = " DHR B/W image";
  FDefaultExtension = ".dhgr";
  SetAspects(FPixelAspects, {P::pa16x35, P::pa1x2});
  FDefaultPixelAspect = P::pa16x35;
}

TCvDetectResult TCvAppleIIeDHRBWEngine::Detect(TCvLoadSource& ASource) {
  return SizeEvidence(ASource, DHRSize, {".a2fc", ".dhgr", ".dhr"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIeDHRBWEngine::Load() {
  SetBlackWhitePalette(false);
  const uint8_t* data = FData.Ptr(0, DHRSize);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t g = 0; g < 20; ++g) {
      const uint32_t v = DoubleDots(data, y, g);
      // Dot i of group g lands at column 28g + i, so the 20 groups fill all 560 columns.
      for (int32_t i = 0; i < 28; ++i) bitmap->SetPixel(28 * g + i, y, (v >> i) & 1);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Apple IIGS

TCvAppleIIGSEngine::TCvAppleIIGSEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Apple IIGS";
  FWidth = IIGSWidth;
  FHeight = IIGSHeight;
  FBits = 4;
  FSuffix = " multipalette image";
  FDefaultPixelAspect = P::pa5x6;
}

template <class TDecodeRow>
std::unique_ptr<TCvBitmap> TCvAppleIIGSEngine::LoadRows(const TRowTables& ATables, TDecodeRow ADecodeRow) {
  const auto entryColor = [&](const uint8_t* ATable, int32_t AEntry) {
    // With Reversed, entry i is read from slot 15 - i of the table.
    return IIGSColor(ATable + 2 * (ATables.Reversed ? 15 - AEntry : AEntry));
  };
  FPalette->BeginUpdate();
  FPalette->Clear();
  try {
    for (const uint8_t* table : ATables.Tables)
      if (table)
        for (int32_t i = 0; i < 16; ++i) FPalette->IndexOfOrAddStdRGB(entryColor(table, i));
  } catch (const ETooManyColors&) {
    // When more distinct colours come than the palette takes, it is emptied and the picture falls
    // back to 24-bit RGB.
    FPalette->Clear();
  }
  const int32_t count = FPalette->Count();
  // With no tables at all the count is 0, which also leads to the 24-bit bitmap.
  const bool indexed = count >= 1 && count <= 256;
  if (indexed)
    FPalette->SortByLuminance(0);
  else
    FPalette->Clear();
  FPalette->EndUpdate();
  CreatePalette2();

  std::unique_ptr<TCvBitmap> bitmap;
  // The smallest depth that holds the colour count: 1 bit for one colour, 4 bits up to 16, 8 bits
  // up to 256.
  if (!indexed)
    bitmap = std::make_unique<TCvBitmap24>(FWidth, FHeight);
  else if (count == 1)
    bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  else if (count <= 16)
    bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  else
    bitmap = std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get());

  std::vector<uint8_t> entries(size_t(FWidth), 0);
  std::array<int32_t, 16> values{};
  for (int32_t y = 0; y < FHeight; ++y) {
    // Cleared for every row, so a decoder that writes only some entries leaves the rest at entry
    // 0.
    std::fill(entries.begin(), entries.end(), uint8_t(0));
    const int32_t decoded = ADecodeRow(y, entries.data());
    const uint8_t* table = ATables.Tables[size_t(y)];
    // A row that decodes nothing, or has no table, ends the picture; that row and all rows below
    // keep the fresh bitmap's contents.
    if (decoded <= 0 || !table) break;
    // The row's 16 entries are looked up once, not per pixel.
    FPalette2->BeginUpdate();
    // FPalette2 is refilled for each row, so after the load it holds the table of the last row
    // decoded.
    FPalette2->Clear();
    for (int32_t i = 0; i < 16; ++i) {
      const TCvStdRGBColor c = entryColor(table, i);
      FPalette2->AddRGB(c.R, c.G, c.B);
      // The colour's index in the merged palette, or the colour packed as 0xRRGGBB for the 24-bit
      // bitmap.
      values[size_t(i)] = indexed ? FPalette->IndexOfStdRGB(c) : (int32_t(c.R) << 16) | (int32_t(c.G) << 8) | c.B;
    }
    FPalette2->EndUpdate();
    for (int32_t x = 0; x < decoded; ++x) bitmap->SetPixel(x, y, values[entries[size_t(x)] & 15]);
    // A partial row means the data ran out, so no later row is tried.
    if (decoded < FWidth) break;
  }
  return bitmap;
}

namespace {

// Row Y's 160 bytes of two pixels each, high nibble left.
int32_t PutNibbleRow(const uint8_t* ARow, uint8_t* AEntries) {
  for (int32_t i = 0; i < IIGSRowBytes; ++i) {
    AEntries[2 * i] = ARow[i] >> 4;
    AEntries[2 * i + 1] = ARow[i] & 15;
  }
  // Always a full row of 320 pixels, as the screen buffer is complete.
  return IIGSWidth;
}

}  // namespace

TCvAppleIIGS3200Engine::TCvAppleIIGS3200Engine(TCvLoadSource& ASource) : TCvAppleIIGSEngine(ASource) {
  FDefaultExtension = ".3200";
}

// A raw 32768-byte screen, or PackBytes data that unpacks to exactly that size; only the packed
// form also counts as content evidence.
TCvDetectResult TCvAppleIIGS3200Engine::Detect(TCvLoadSource& ASource) {
  TCvDetectResult result;
  if (ASource.Size() == IIGSScreenSize)
    result = TCvDetectFlag::ExactSize;
  else if (UnpacksToExactly(ASource.Data(), ASource.Size(), IIGSScreenSize))
    result = TCvDetectFlag::ExactSize | TCvDetectFlag::Content;
  else
    return {};
  return WithExtension(ASource, result, {".shr", ".3200"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIGS3200Engine::Load() {
  const uint8_t* screen;
  if (FData.Size() == IIGSScreenSize) {
    screen = FData.Data();
  } else {
    // Kept in a member so the row decoder's pointer stays valid during LoadRows; a short stream
    // leaves the remaining bytes zero.
    FUnpacked.assign(size_t(IIGSScreenSize), 0);
    TCvPackBytesReader reader;
    reader.Init(FData.Data(), FData.Size());
    for (uint8_t& b : FUnpacked)
      if (!reader.ReadByte(b)) break;
    screen = FUnpacked.data();
  }
  TRowTables tables;
  for (int32_t y = 0; y < IIGSHeight; ++y)
    tables.Tables.push_back(screen + IIGSTableOffset + TableBytes * (screen[IIGSControlOffset + y] & 15));
  return LoadRows(tables, [&](int32_t y, uint8_t* e) { return PutNibbleRow(screen + y * IIGSRowBytes, e); });
}

TCvAppleIIGS3201Engine::TCvAppleIIGS3201Engine(TCvLoadSource& ASource) : TCvAppleIIGSEngine(ASource) {
  FDefaultExtension = ".3201";
}

TCvDetectResult TCvAppleIIGS3201Engine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // Also requires at least one byte after the 200 tables, since the packed pixels start there.
  if (data.Size() <= Pixels3201 || !data.Matches(0, Signature3201, 4)) return {};
  if (!UnpacksToExactly(data.Data() + Pixels3201, data.Size() - Pixels3201, IIGSPixelSize)) return {};
  return WithExtension(ASource, TCvDetectFlag::ExactSize | TCvDetectFlag::Content, {".shr", ".3200"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIGS3201Engine::Load() {
  // 200 tables, one per row in order, stored with their entries reversed.
  const uint8_t* tableData = FData.Ptr(4, IIGSHeight * TableBytes);
  const TCvByteView packed = FData.From(Pixels3201);
  TRowTables tables;
  tables.Reversed = true;
  for (int32_t y = 0; y < IIGSHeight; ++y) tables.Tables.push_back(tableData + TableBytes * y);
  TCvPackBytesReader reader;
  reader.Init(packed.Data(), packed.Size());
  // One reader runs through all rows in order, so each row takes up where the previous one
  // stopped. A short stream returns 2i, the pixels done so far, and LoadRows stops after that row.
  return LoadRows(tables, [&](int32_t, uint8_t* e) {
    for (int32_t i = 0; i < IIGSRowBytes; ++i) {
      uint8_t b;
      if (!reader.ReadByte(b)) return 2 * i;
      e[2 * i] = b >> 4;
      e[2 * i + 1] = b & 15;
    }
    return IIGSWidth;
  });
}

TCvAppleIIGSSh3Engine::TCvAppleIIGSSh3Engine(TCvLoadSource& ASource) : TCvAppleIIGSEngine(ASource) {
  FDefaultExtension = ".sh3";
}

TCvDetectResult TCvAppleIIGSSh3Engine::Detect(TCvLoadSource& ASource) {
  return SizeEvidence(ASource, Sh3Size, {".sh3"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIGSSh3Engine::Load() {
  const uint8_t* data = FData.Ptr(0, Sh3Size);
  TRowTables tables;
  tables.Reversed = true;
  // The tables follow the 32000 pixel bytes, one per row, reversed like those of ".3201".
  for (int32_t y = 0; y < IIGSHeight; ++y) tables.Tables.push_back(data + IIGSPixelSize + TableBytes * y);
  return LoadRows(tables, [&](int32_t y, uint8_t* e) { return PutNibbleRow(data + y * IIGSRowBytes, e); });
}

TCvAppleIIGSPntEngine::TCvAppleIIGSPntEngine(TCvLoadSource& ASource) : TCvAppleIIGSEngine(ASource) {
  FHeight = PntHeight;
  FFormatName = "Paintworks";
  FSuffix = " image";
  FDefaultExtension = ".pnt";
}

TCvDetectResult TCvAppleIIGSPntEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() < PntPixels) return {};
  // The packed data after offset 546 must unpack to exactly 396 rows of 160 bytes.
  if (!UnpacksToExactly(ASource.Data() + PntPixels, ASource.Size() - PntPixels, PntSize)) return {};
  return WithExtension(ASource, TCvDetectFlag::ExactSize | TCvDetectFlag::Content, {".pnt"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIGSPntEngine::Load() {
  // The first 16 colour words form one palette for the whole picture, kept in file order and not
  // reversed.
  const uint8_t* table = FData.Ptr(0, TableBytes);
  FPalette->BeginUpdate();
  FPalette->Clear();
  for (int32_t i = 0; i < 16; ++i) {
    const TCvStdRGBColor c = IIGSColor(table + 2 * i);
    FPalette->AddRGB(c.R, c.G, c.B);
  }
  FPalette->EndUpdate();
  // Zero-filled first, so the rows a short stream cannot reach stay colour 0.
  FUnpacked.assign(size_t(PntSize), 0);
  const TCvByteView packed = FData.From(PntPixels);
  TCvPackBytesReader reader;
  reader.Init(packed.Data(), packed.Size());
  for (uint8_t& b : FUnpacked)
    if (!reader.ReadByte(b)) break;
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  for (int32_t y = 0; y < FHeight; ++y) {
    const uint8_t* row = FUnpacked.data() + size_t(y) * IIGSRowBytes;
    for (int32_t i = 0; i < IIGSRowBytes; ++i) {
      bitmap->SetPixel(2 * i, y, row[i] >> 4);
      bitmap->SetPixel(2 * i + 1, y, row[i] & 15);
    }
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Apple Preferred Format

namespace {

// One block: its bytes and where its contents start after the name.
struct TAPFBlock {
  // The whole block, from its length field to its end.
  TCvByteView Bytes;
  std::string Name;
  // Offset in Bytes where the contents begin: 5 + the name length, so 9 for "MAIN".
  int64_t Contents = 0;
};

// A block starts with a 4-byte length that counts the whole block, then a name-length byte and the
// name. Lengths under 5, blocks running past the data and empty names are refused.
bool ReadAPFBlock(const TCvByteView& AData, int64_t APosition, TAPFBlock& ABlock) {
  if (!AData.Has(APosition, 4)) return false;
  const uint32_t length = AData.LongWord(APosition);
  if (length < 5 || !AData.Has(APosition, length)) return false;
  ABlock.Bytes = AData.Sub(APosition, length);
  const uint8_t nameLength = ABlock.Bytes[4];
  if (nameLength == 0 || !ABlock.Bytes.Has(5, nameLength)) return false;
  ABlock.Name.assign(reinterpret_cast<const char*>(ABlock.Bytes.Data() + 5), nameLength);
  ABlock.Contents = 5 + nameLength;
  return true;
}

// Reads the master mode, pixels per line and table count (1..16), then the tables, the line count
// and a 4-byte directory entry per line; every byte after that is packed pixel data. Only
// master-mode groups 0 and 0x80 are accepted.
bool ParseAPFMain(const TAPFBlock& ABlock, TCvAppleIIGSAPFInfo& AInfo) {
  const TCvByteView& b = ABlock.Bytes;
  int64_t q = ABlock.Contents;
  if (!b.Has(q, 6)) return false;
  AInfo.MasterMode = b.Word(q);
  AInfo.PixelsPerLine = b.Word(q + 2);
  AInfo.TableCount = b.Word(q + 4);
  q += 6;
  const uint16_t group = AInfo.MasterMode & 0xF0;
  if ((group != 0 && group != 0x80) || AInfo.PixelsPerLine < 1 || AInfo.PixelsPerLine > APFMaxSize ||
      AInfo.TableCount < 1 || AInfo.TableCount > 16)
    return false;
  if (!b.Has(q, int64_t(AInfo.TableCount) * TableBytes + 2)) return false;
  AInfo.Tables = b.Data() + q;
  q += int64_t(AInfo.TableCount) * TableBytes;
  AInfo.LineCount = b.Word(q);
  q += 2;
  if (AInfo.LineCount < 1 || AInfo.LineCount > APFMaxSize || !b.Has(q, 4 * int64_t(AInfo.LineCount))) return false;
  AInfo.Directory = b.Data() + q;
  q += 4 * int64_t(AInfo.LineCount);
  AInfo.PackedData = b.Data() + q;
  AInfo.PackedSize = uint32_t(b.Size() - q);
  return true;
}

// Drops control bytes and spaces (all bytes up to 32) from both ends.
std::string TrimmedText(const uint8_t* AData, int64_t ASize) {
  int64_t first = 0, last = ASize;
  while (first < last && AData[first] <= ' ') ++first;
  while (last > first && AData[last - 1] <= ' ') --last;
  return std::string(reinterpret_cast<const char*>(AData + first), size_t(last - first));
}

bool IsAPF640(const TCvAppleIIGSAPFInfo& AInfo) { return (AInfo.MasterMode & 0xF0) == 0x80; }

// The picture the header promises, against what its packed lines can give.
TCvPictureFill APFFill(const TCvAppleIIGSAPFInfo& AInfo) {
  // Width, height, the unpacked size at 2 or 4 bits per pixel, and the packed size with its
  // largest expansion, so the fill checks can refuse a header that promises more pixels than its
  // packed bytes can yield.
  return {AInfo.PixelsPerLine, AInfo.LineCount,
          PictureDataSize(AInfo.PixelsPerLine, AInfo.LineCount, IsAPF640(AInfo) ? 2 : 4), AInfo.PackedSize,
          PackBytesMaxExpansion};
}

}  // namespace

// The first block must be a valid MAIN; every later block must at least fit in the data, or the
// whole file fails. Unknown blocks are only named in BlockList, e.g. "MAIN NOTE MULTIPAL".
bool ParseAppleIIGSAPF(const TCvByteView& AData, TCvAppleIIGSAPFInfo& AInfo) {
  AInfo = TCvAppleIIGSAPFInfo();
  TAPFBlock block;
  if (!ReadAPFBlock(AData, 0, block) || block.Name != "MAIN" || !ParseAPFMain(block, AInfo)) return false;
  AInfo.BlockList = "MAIN";
  int64_t position = block.Bytes.Size();
  while (position < AData.Size()) {
    if (!ReadAPFBlock(AData, position, block)) return false;
    AInfo.BlockList += " " + block.Name;
    const TCvByteView& b = block.Bytes;
    int64_t q = block.Contents;
    const int64_t left = b.Size() - q;
    if (block.Name == "SuperConvert") {
      // The text is the block name plus its printable bytes (32..127) up to the first other byte;
      // a later text block replaces it.
      AInfo.Text = block.Name;
      for (bool first = true; q < b.Size() && b[q] >= 32 && b[q] <= 127; ++q, first = false) {
        if (first) AInfo.Text += ' ';
        AInfo.Text += char(b[q]);
      }
    } else if (block.Name == "NOTE") {
      if (left >= 3) {
        // A 2-byte length, cut to what the block holds, then the note text.
        const int64_t length = std::min<int64_t>(b.Word(q), left - 2);
        AInfo.Text = TrimmedText(b.Data() + q + 2, length);
      }
    } else if (block.Name == "MULTIPAL") {
      // A multipalette must give exactly one table for each line, or the file is refused.
      if (left < 2 || b.Word(q) != AInfo.LineCount || left - 2 != int64_t(AInfo.LineCount) * TableBytes)
        return false;
      AInfo.Multipalette = b.Data() + q + 2;
      AInfo.MultipaletteSize = uint32_t(left - 2);
    }
    // Each block is at least 5 bytes long, so the walk always moves forward.
    position += b.Size();
  }
  return true;
}

TCvAppleIIGSAPFEngine::TCvAppleIIGSAPFEngine(TCvLoadSource& ASource) : TCvAppleIIGSEngine(ASource) {
  // Made without detection (a chosen reader), a file that is no whole APF
  // file is refused as damaged.
  if (!ParseAppleIIGSAPF(FData, FInfo)) RaiseTruncatedData();
  // The header has to promise no more pixels than its packed data can give.
  CheckPictureFillable(APFFill(FInfo));
  FWidth = FInfo.PixelsPerLine;
  FHeight = FInfo.LineCount;
  const bool is640 = IsAPF640(FInfo);
  // The 640 group packs 4 pixels a byte at 2 bits; the other group packs 2 pixels at 4 bits.
  FBits = is640 ? 2 : 4;
  FComment = AnsiToUtf8(FInfo.Text);
  FDetails = FInfo.BlockList;
  FSuffix = FInfo.Multipalette ? " APF multipalette image" : " APF image";
  FDefaultExtension = FInfo.Multipalette ? ".32k" : ".shr";
  if (is640) {
    SetAspects(FPixelAspects, {P::pa5x12, P::pa1x2});
    FDefaultPixelAspect = P::pa5x12;
  }
}

TCvDetectResult TCvAppleIIGSAPFEngine::Detect(TCvLoadSource& ASource) {
  TCvAppleIIGSAPFInfo info;
  if (!ParseAppleIIGSAPF(ASource.Bytes(), info) || !IsPictureFillable(APFFill(info))) return {};
  return WithExtension(ASource, TCvDetectFlag::ExactSize | TCvDetectFlag::Content, {".shr", ".32k", ".gs"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIGSAPFEngine::Load() {
  const TCvAppleIIGSAPFInfo& info = FInfo;
  const auto lineMode = [&](int32_t y) {
    // Bytes 2..3 of a line's directory entry hold its mode, little-endian; bytes 0..1 hold its
    // packed byte count.
    const uint8_t* p = info.Directory + 4 * y + 2;
    return uint16_t(p[0] | (p[1] << 8));
  };
  TRowTables tables;
  for (int32_t y = 0; y < FHeight; ++y) {
    if (info.Multipalette) {
      tables.Tables.push_back(info.Multipalette + TableBytes * y);
    } else {
      const int32_t t = lineMode(y) & 15;
      // Without a multipalette, the low nibble of the line's mode picks a table; a number at or
      // above TableCount leaves the row without a table, which ends the picture at that row.
      tables.Tables.push_back(t < info.TableCount ? info.Tables + TableBytes * t : nullptr);
    }
  }
  const bool is640 = IsAPF640(info);
  // Whole bytes per row, rounded up: width 640 in 640 mode gives 160, width 321 in 320 mode gives
  // 161.
  const int64_t rowBytes = is640 ? (int64_t(FWidth) + 3) / 4 : (int64_t(FWidth) + 1) / 2;
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  int64_t offset = 0;
  return LoadRows(tables, [&](int32_t y, uint8_t* e) -> int32_t {
    const uint8_t* entry = info.Directory + 4 * y;
    const int64_t packedCount = entry[0] | (entry[1] << 8);
    const int64_t start = offset;
    // Advanced before any check, so each line's packed bytes always start where the previous
    // line's ended.
    offset += packedCount;
    // A line in the other mode group than the master, or without a table, stops the picture here.
    if (!info.Multipalette && ((lineMode(y) & 0xF0) != (info.MasterMode & 0xF0) || !tables.Tables[size_t(y)]))
      return 0;
    TCvPackBytesReader reader;
    // The line's byte count, cut to what is left of the packed data. The reader is new for each
    // line, so a line's runs never spill into the next.
    const int64_t available = std::clamp<int64_t>(int64_t(info.PackedSize) - start, 0, packedCount);
    reader.Init(available > 0 ? info.PackedData + start : nullptr, available);
    for (uint8_t& b : row)
      if (!reader.ReadByte(b)) return 0;
    for (int32_t x = 0; x < FWidth; ++x) {
      const uint8_t b = row[size_t(is640 ? x / 4 : x / 2)];
      if (is640) {
        // The four pixels of a byte reach the four quarters of the table.
        static constexpr int32_t Base[4] = {8, 12, 0, 4};
        // Byte 0xE4 gives entries 8 + 3 = 11, 12 + 2 = 14, 0 + 1 = 1 and 4 + 0 = 4 for its four
        // pixels, left to right.
        const int32_t shift = 6 - 2 * (x & 3);
        e[x] = uint8_t(Base[x & 3] + ((b >> shift) & 3));
      } else {
        e[x] = (x & 1) ? b & 15 : b >> 4;
      }
    }
    return FWidth;
  });
}

// ---------------------------------------------------------------------------
// MacPaint

uint16_t MacBinaryCRC(const uint8_t* AData, int64_t ASize) {
  // CRC-16 with the polynomial 0x1021, starting at zero and taking the most significant bit first.
  uint16_t crc = 0;
  for (int64_t i = 0; i < ASize; ++i) {
    crc ^= uint16_t(AData[i] << 8);
    for (int32_t bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
  }
  return crc;
}

namespace {

// Returns 3, 2 or 1 for a MacBinary header of that version, 0 for a header that fails those tests
// but names the type "PNTG" at 65, and -1 otherwise. Version 3 is tested before version 2 because
// a version 3 header also passes the version 2 test.
int32_t MacBinaryVersion(const TCvByteView& AData) {
  if (!AData.Has(0, 128)) return -1;
  const uint8_t* h = AData.Data();
  const bool common = h[0] == 0 && h[1] >= 1 && h[1] <= 63 && h[74] == 0;
  // The CRC of the first 124 header bytes, checked against the big-endian word at 124.
  const bool crc = MacBinaryCRC(h, 124) == AData.WordBE(124);
  if (common && h[122] >= 130 && h[123] >= 129 && AData.Matches(102, "mBIN", 4) && crc) return 3;
  if (common && h[122] >= 129 && h[123] >= 129 && crc) return 2;
  // Version 1 has no CRC to check, so it needs more: byte 82 zero, a limited big-endian long at
  // 87, a name of bytes 32 or above, and zeros from byte 101 to 125.
  if (common && h[82] == 0 && AData.LongWordBE(87) <= 8388607 &&
      std::all_of(h + 2, h + 2 + h[1], [](uint8_t c) { return c >= 32; }) &&
      std::all_of(h + 101, h + 126, [](uint8_t c) { return c == 0; }))
    return 1;
  if (AData.Matches(65, "PNTG", 4)) return 0;
  return -1;
}

// The PackBits data from AOffset give the whole picture, ending with a
// run. Counted run by run, as the packed IIGS files: Detect sees every file.
bool IsWholeMacPaintPicture(const TCvByteView& AData, int64_t AOffset) {
  const uint8_t* data = AData.Data();
  const int64_t size = AData.Size();
  int64_t at = AOffset, total = 0;
  while (total < MacPixelBytes) {
    if (at >= size) return false;
    const uint8_t control = data[at++];
    // A control under 128 copies control + 1 literal bytes; any other repeats the next byte 257 -
    // control times, so 0xFE gives 3 copies from 2 bytes.
    const int64_t count = control < 128 ? control + 1 : 257 - control;
    const int64_t bytes = control < 128 ? count : 1;
    if (size - at < bytes) return false;
    at += bytes;
    total += count;
  }
  // A run that crosses 51840 bytes fails; bytes after the picture are not looked at.
  return total == MacPixelBytes;
}

}  // namespace

bool FindMacPaintData(const TCvByteView& AData, int32_t& AVersion, int64_t& AOffset) {
  AVersion = MacBinaryVersion(AData);
  if (AVersion >= 0) {
    if (!AData.Matches(65, "PNTG", 4)) return false;
    // Version 0 puts the pixels after 128 + 512 bytes. Otherwise they come after the 128-byte
    // header, the word at 120 rounded up to whole 128-byte blocks, and the 512-byte MacPaint
    // header: a word of 200 gives 512 + 384 = 896.
    AOffset = AVersion == 0 ? 640 : 512 + (int64_t(AData.WordBE(120)) + 255) / 128 * 128;
  } else {
    // A bare file must start with a big-endian long of 0..3; its pixels start after the 512-byte
    // header.
    if (!AData.Has(0, 4) || AData.LongWordBE(0) > 3) return false;
    AOffset = 512;
  }
  return true;
}

TCvAppleIIMacEngine::TCvAppleIIMacEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  FPlatformName = "Apple Macintosh";
  FFormatName = "MacPaint";
  FDefaultExtension = ".mac";
  FWidth = MacWidth;
  FHeight = MacHeight;
  FBits = 1;
  int32_t version = -1;
  // Only a file with a header gets a version in the details.
  if (FindMacPaintData(FData, version, FOffset) && version >= 0) FDetails = "Header version " + std::to_string(version);
}

TCvDetectResult TCvAppleIIMacEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  int32_t version;
  int64_t offset;
  if (data.Size() <= 512 || !FindMacPaintData(data, version, offset) || data.Size() <= offset ||
      !IsWholeMacPaintPicture(data, offset))
    return {};
  TCvDetectResult result = TCvDetectFlag::ExactSize;
  // Only a file with a header adds content evidence; a bare file rests on its packed data alone.
  if (version >= 0) result |= TCvDetectFlag::Content;
  return WithExtension(ASource, result, {".mac", ".pic"});
}

std::unique_ptr<TCvBitmap> TCvAppleIIMacEngine::Load() {
  SetBlackWhitePalette(true);
  auto bitmap = std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get());
  TCvPackBitsReader reader;
  // The start is cut to the file size, so a file too short for its offset gives no bytes and a
  // blank page.
  reader.Init(FData.Data(), int32_t(FData.Size()), int32_t(std::min<int64_t>(FOffset, FData.Size())));
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t i = 0; i < MacRowBytes; ++i) {
      uint8_t b;
      // A short stream ends the picture here, leaving the rows below as the new bitmap has them.
      if (!reader.ReadByte(b)) return bitmap;
      // The most significant bit is the leftmost pixel.
      for (int32_t bit = 0; bit < 8; ++bit) bitmap->SetPixel(8 * i + bit, y, (b >> (7 - bit)) & 1);
    }
  return bitmap;
}

}  // namespace CvOpenPlatformAppleII

void RegisterAppleIISourceEngines() {
  using namespace CvOpenPlatformAppleII;
// Registers each class under its own name, in the order of the lines below.
#define CV_REGISTER(NAME) RegisterSourceEngine(SourceEngineClass<NAME>(#NAME))
  CV_REGISTER(TCvAppleIILREngine);
  CV_REGISTER(TCvAppleIIDLREngine);
  CV_REGISTER(TCvAppleIIHRBWEngine);
  CV_REGISTER(TCvAppleIIHRColorEngine);
  CV_REGISTER(TCvAppleIIeDHRColorEngine);
  CV_REGISTER(TCvAppleIIeDHRBWEngine);
  CV_REGISTER(TCvAppleIIGS3200Engine);
  CV_REGISTER(TCvAppleIIGS3201Engine);
  CV_REGISTER(TCvAppleIIGSSh3Engine);
  CV_REGISTER(TCvAppleIIGSPntEngine);
  CV_REGISTER(TCvAppleIIGSAPFEngine);
  CV_REGISTER(TCvAppleIIMacEngine);
#undef CV_REGISTER
}
