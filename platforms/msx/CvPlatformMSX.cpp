/*
 * Implements the shared MSX helpers: BSAVE header writing and matching, the quick header tests
 * readers use to recognise files, the fixed chip palettes, the YJK, YAE and YUV group decoders,
 * and the raw screen buffers that own their memory. Decoding runs through DecodeGroup for each
 * four code bytes. The low three bits of byte pairs give the two shared 6-bit offsets, and each
 * byte's top five bits give its own level. Packed5 clamps each channel to 0..31 and expands it
 * through LevelByte. The Decode*Bitmap wrappers take bytes off the front of a view, write the
 * pixels and count down the pixels still to draw.
 */
#include "platforms/msx/CvPlatformMSX.h"

#include <cstring>

#include "core/CvExceptions.h"
#include "core/CvRound.h"

namespace CvPlatformMSX {

namespace {

// Sums of level and offset can leave 0..31, so they are clamped first and LevelByte's range check
// never raises here; e.g. 40 becomes 31, which expands to 255.
uint8_t Expand5(int32_t ALevel) { return LevelByte(5, Clamp5(ALevel)); }

int32_t PackRGB(uint8_t R, uint8_t G, uint8_t B) { return (int32_t(R) << 16) | (int32_t(G) << 8) | int32_t(B); }

int32_t Packed5(int32_t R, int32_t G, int32_t B) { return PackRGB(Expand5(R), Expand5(G), Expand5(B)); }

// A 6-bit two's-complement value from its low and high three bits.
int32_t Offset6(uint8_t ALow, uint8_t AHigh) {
  // E.g. low bits 5 and high bits 6 give raw 5 + 48 = 53, and 53 - 64 = -11.
  const int32_t raw = (ALow & 7) | ((AHigh & 7) << 3);
  return raw >= 32 ? raw - 64 : raw;
}

bool IsBSaveHeaderWith(uint8_t AMarker, const TCvByteView& AHeader, int64_t ASize, int32_t AStart, int32_t AExec) {
  // Fewer than the 7 header bytes, or another first byte, rejects before any word is read.
  if (!AHeader.Has(0, BSaveHeaderSize) || AHeader.Byte(0) != AMarker) return false;
  const int64_t start = AHeader.Word(1), end = AHeader.Word(3), exec = AHeader.Word(5);
  if (start != AStart || exec != AExec) return false;
  // ASize is the whole file: 7 header bytes plus end - start + 1 data bytes gives ASize - 8. E.g.
  // start 0 and end 0x7FFF accept files of 32775 or 32774 bytes.
  return end - start == ASize - 8 || end - start == ASize - 7;
}

// Zero is refused, so a header with an empty side never passes.
bool InGLRange(uint16_t AValue) { return AValue >= 1 && AValue <= MSXGLMaxSide; }

}  // namespace

uint8_t LevelByte(int32_t ABits, int32_t AValue) {
  // Both checks are caller errors: callers pass fixed bit counts, and Expand5 clamps its levels
  // before they get here.
  if (ABits < 1 || ABits > 8) RaiseInternalError();
  const int32_t maxLevel = (1 << ABits) - 1;
  if (AValue < 0 || AValue > maxLevel) RaiseInternalError();
  // E.g. 3-bit level 5: 5 x 255 / 7 = 182.14, which rounds to 182; level 7 gives 255.
  return uint8_t(CvRound(AValue * 255.0 / maxLevel));
}

// ---------------------------------------------------------------------------
// Headers

void WriteBSaveHeader(std::span<uint8_t> ADest, int32_t ALength, int32_t AStart) {
  if (ADest.size() < size_t(BSaveHeaderSize)) RaiseInternalError();
  // The end address is inclusive: 100 bytes from address 0 end at 99.
  const int32_t end = AStart + ALength - 1;
  ADest[0] = BSaveMarker;
  ADest[1] = uint8_t(AStart);
  ADest[2] = uint8_t(AStart >> 8);
  ADest[3] = uint8_t(end);
  ADest[4] = uint8_t(end >> 8);
  // Bytes 5 and 6 are the execution address, always 0 here.
  ADest[5] = 0;
  ADest[6] = 0;
}

bool IsBSaveHeader(const TCvByteView& AHeader, int64_t ASize, int32_t AStart, int32_t AExec) {
  return IsBSaveHeaderWith(0xFE, AHeader, ASize, AStart, AExec);
}

bool IsBSaveHeaderFD(const TCvByteView& AHeader, int64_t ASize, int32_t AStart, int32_t AExec) {
  return IsBSaveHeaderWith(0xFD, AHeader, ASize, AStart, AExec);
}

bool IsBSaveMarker(const TCvByteView& AHeader) { return AHeader.Has(0, 1) && AHeader.Byte(0) == BSaveMarker; }

bool IsGLHeader(const TCvByteView& AHeader) {
  // Width word at offset 0 and height word at offset 2, both little-endian.
  return AHeader.Has(0, 4) && InGLRange(AHeader.Word(0)) && InGLRange(AHeader.Word(2));
}

bool IsSTPHeader(const TCvByteView& AHeader, int64_t ASize) {
  if (!IsGLHeader(AHeader)) return false;
  // Four 2-bit pixels to a byte, rounded up: 10 x 3 = 30 pixels need (30 + 3) / 4 = 8 bytes, so
  // ASize may be 12 to 16.
  const int64_t c = (int64_t(AHeader.Word(0)) * AHeader.Word(2) + 3) / 4;
  return ASize >= c + 4 && ASize <= c + 8;
}

bool IsDynamicPublisherScreen(const TCvByteView& AData) {
  static const char* const Signatures[] = {"DYNAMIC PUBLISHER SCREEN", "E U R O PUBLISHER SCREEN"};
  // Only the first 24 bytes are compared, and each signature is exactly 24 characters long.
  for (const char* signature : Signatures)
    if (AData.Matches(0, signature, 24)) return true;
  return false;
}

bool IsCMPHeader(const TCvByteView& AHeader) {
  if (!AHeader.Has(0, 3)) return false;
  const uint8_t b0 = AHeader.Byte(0), b1 = AHeader.Byte(1), b2 = AHeader.Byte(2);
  // Every byte must be non-zero. Byte 2 is bounded by byte 1, not by a constant.
  return b0 >= 1 && b0 <= 128 && b1 >= 1 && b1 <= 212 && b2 >= 1 && b2 <= b1;
}

bool IsSi2Image(const TCvByteView& AData) {
  // The exact size 12290 is tested first, so both byte reads fall inside the view.
  return AData.Size() == 16 * 24 * 32 + 2 && AData.Byte(0) == 16 && AData.Byte(1) == 24;
}

// ---------------------------------------------------------------------------
// Palettes

namespace {
constexpr std::array<TCvStdRGBColor, 16> TMS9918Colors = {{
    {0, 0, 0},       {1, 1, 1},       {62, 184, 73},   {116, 208, 125}, {89, 85, 224},   {128, 118, 241},
    {185, 94, 81},   {101, 219, 239}, {219, 101, 89},  {255, 137, 125}, {204, 195, 94},  {222, 208, 135},
    {58, 162, 65},   {183, 102, 181}, {204, 204, 204}, {255, 255, 255},
}};
// Screen 8's two blue bits, spread over the 3-bit level range.
constexpr std::array<uint8_t, 4> Screen8BlueLevels = {0, 2, 4, 7};
}  // namespace

void LoadTMS9918Palette(TCvPalette256& APalette) {
  APalette.Clear();
  for (const TCvStdRGBColor& color : TMS9918Colors) APalette.AddStdRGB(color);
}

void LoadMSXMono3Palette(TCvPalette256& APalette) {
  APalette.Clear();
  // The shades are taken by index from the 16-colour table, so they stay identical to its entries.
  for (int32_t index : {1, 14, 15}) APalette.AddStdRGB(TMS9918Colors[size_t(index)]);
}

void LoadMSX2Screen8Palette(TCvPalette256& APalette, bool AV9958) {
  // With AV9958, a 3-bit level first becomes its 5-bit V9958 level: level 3 becomes 13, and 13 x
  // 255 / 31 rounds to 107. Without it, level 3 gives 109.
  const auto expand = [AV9958](int32_t ALevel) {
    return AV9958 ? LevelByte(5, V9958Levels[size_t(ALevel)]) : LevelByte(3, ALevel);
  };
  APalette.Clear();
  // The loop order g, r, b makes the palette index g x 32 + r x 4 + b, which is the GGGRRRBB
  // layout.
  for (int32_t g = 0; g < 8; ++g)
    for (int32_t r = 0; r < 8; ++r)
      for (int32_t b = 0; b < 4; ++b)
        APalette.AddStdRGB(StdRGBColor(expand(r), expand(g), expand(Screen8BlueLevels[size_t(b)])));
}

void LoadV9990Palette256(TCvPalette256& APalette) {
  APalette.Clear();
  // The same GGGRRRBB order as Screen 8, but red and green always use the V9958 levels and blue
  // the V9990's four levels; e.g. index 3 has blue 31, i.e. 255.
  for (int32_t g = 0; g < 8; ++g)
    for (int32_t r = 0; r < 8; ++r)
      for (int32_t b = 0; b < 4; ++b)
        APalette.AddRGB(LevelByte(5, V9958Levels[size_t(r)]), LevelByte(5, V9958Levels[size_t(g)]),
                        LevelByte(5, V9990BlueLevels[size_t(b)]));
}

// ---------------------------------------------------------------------------
// Colour codings

int32_t YJKToRGB(int32_t AY, int32_t AK, int32_t AJ) {
  // Division truncates toward zero, as the hardware's encoders expect.
  return Packed5(AY + AJ, AY + AK, (5 * AY - 2 * AJ - AK + 2) / 4);
}

int32_t YAEToRGB(const TCvPalette* APalette, int32_t AValue, int32_t AK, int32_t AJ) {
  // An even value is a YJK level. Only an odd value selects the palette: value 7 selects index 3.
  if ((AValue & 1) == 0) return YJKToRGB(AValue, AK, AJ);
  const int32_t index = (AValue >> 1) & 15;
  // A missing palette, or an index past its end, gives black instead of reading outside the
  // palette.
  if (!APalette || index >= APalette->GetCount()) return 0;
  // Only the low 24 bits are kept, matching the $RRGGBB the other decoders return.
  return APalette->GetRGBQuad(index) & 0xFFFFFF;
}

int32_t YUVToRGB(int32_t AY, int32_t AU, int32_t AV) {
  // Unlike YJK, U drives blue directly and green is derived from Y, U and V, with the same
  // truncating division.
  return Packed5(AY + AV, (5 * AY - 2 * AV - AU + 2) / 4, AY + AU);
}

std::array<int32_t, 4> DecodeGroup(TCvMSXColorCoding ACoding, const uint8_t* ABytes, int32_t ACount,
                                   const TCvPalette* APalette) {
  // A count outside 0..4 is a caller error.
  if (ACount < 0 || ACount > 4) RaiseInternalError();
  uint8_t bytes[4] = {0, 0, 0, 0};
  // Bytes past ACount stay 0, so a short group still derives both offsets, with the missing bits
  // counted as zero.
  if (ACount > 0) std::memcpy(bytes, ABytes, size_t(ACount));
  // K and U come from bytes 0 and 1, J and V from bytes 2 and 3.
  const int32_t first = Offset6(bytes[0], bytes[1]);
  const int32_t second = Offset6(bytes[2], bytes[3]);
  std::array<int32_t, 4> result{};
  for (int32_t i = 0; i < ACount; ++i) {
    // The top five bits are the pixel's own level; for YAE, bit 0 of this value is the palette
    // flag.
    const int32_t value = bytes[i] >> 3;
    switch (ACoding) {
      case TCvMSXColorCoding::YJK: result[size_t(i)] = YJKToRGB(value, first, second); break;
      case TCvMSXColorCoding::YJKYAE: result[size_t(i)] = YAEToRGB(APalette, value, first, second); break;
      case TCvMSXColorCoding::YUV: result[size_t(i)] = YUVToRGB(value, first, second); break;
    }
  }
  return result;
}

namespace {

void DecodeBitmapGroup(TCvMSXColorCoding ACoding, TCvBitmap24& ABitmap, int32_t ABlockX, int32_t ARow,
                       TCvByteView& AData, int32_t& ACount, const TCvPalette* APalette) {
  // A negative count takes nothing, and more than four remaining takes one full group.
  const int32_t n = ACount < 4 ? (ACount < 0 ? 0 : ACount) : 4;
  // TakeFront consumes the bytes, so successive calls walk the view group by group.
  const TCvByteView bytes = AData.TakeFront(n);
  const std::array<int32_t, 4> colors = DecodeGroup(ACoding, bytes.Data(), n, APalette);
  for (int32_t i = 0; i < n; ++i) ABitmap.SetPixel(ABlockX * 4 + i, ARow, colors[size_t(i)]);
  // E.g. ACount 6: the first call draws 4 pixels and leaves 2, the next draws 2 and leaves 0.
  ACount -= n;
}

}  // namespace

void DecodeYJKYAEBitmap(TCvBitmap24& ABitmap, int32_t ABlockX, int32_t ARow, TCvByteView& AData, int32_t& ACount,
                        const TCvPalette* APalette) {
  DecodeBitmapGroup(TCvMSXColorCoding::YJKYAE, ABitmap, ABlockX, ARow, AData, ACount, APalette);
}

void DecodeYJKBitmap(TCvBitmap24& ABitmap, int32_t ABlockX, int32_t ARow, TCvByteView& AData, int32_t& ACount) {
  DecodeBitmapGroup(TCvMSXColorCoding::YJK, ABitmap, ABlockX, ARow, AData, ACount, nullptr);
}

void DecodeYUVBitmap(TCvBitmap24& ABitmap, int32_t ABlockX, int32_t ARow, TCvByteView& AData, int32_t& ACount) {
  DecodeBitmapGroup(TCvMSXColorCoding::YUV, ABitmap, ABlockX, ARow, AData, ACount, nullptr);
}

// ---------------------------------------------------------------------------
// Raw screens

int32_t MSXScreenLineBytes(int32_t AWidth, int32_t ABits) {
  // Rows round up to whole 32-bit words: 100 pixels of 4 bits are 400 bits, padded to 416, which
  // is 52 bytes.
  return int32_t(((int64_t(AWidth) * ABits + 31) & ~int64_t(31)) / 8);
}

TCvMSXScreenMemory::TCvMSXScreenMemory(int32_t AWidth, int32_t AHeight, int32_t ABits) {
  // Sides that are not positive, or that exceed 65536, are caller errors.
  if (AWidth <= 0 || AHeight <= 0 || AWidth > 65536 || AHeight > 65536) RaiseInternalError();
  LineBytes = MSXScreenLineBytes(AWidth, ABits);
  // The memory is zero-filled, so pixels that are never written stay colour 0.
  Memory.assign(size_t(LineBytes) * size_t(AHeight), 0);
}

// TCvMSXScreenMemory comes first in the base list, so Memory exists before the screen base
// receives it.
TCvMSXScreen2::TCvMSXScreen2(int32_t AWidth, int32_t AHeight)
    : TCvMSXScreenMemory(AWidth, AHeight, 2), TCvScreen2(AWidth, AHeight, Memory) {
  // The base is given the padded row length so that its rows land where MSXScreenLineBytes places
  // them.
  SetBytesPerLine(LineBytes);
}

TCvMSXScreen4::TCvMSXScreen4(int32_t AWidth, int32_t AHeight)
    : TCvMSXScreenMemory(AWidth, AHeight, 4), TCvScreen4(AWidth, AHeight, Memory) {
  SetBytesPerLine(LineBytes);
}

TCvMSXScreen8::TCvMSXScreen8(int32_t AWidth, int32_t AHeight)
    : TCvMSXScreenMemory(AWidth, AHeight, 8), TCvScreen8(AWidth, AHeight, Memory) {
  SetBytesPerLine(LineBytes);
}

}  // namespace CvPlatformMSX
