/*
 * Builds the 27-ink palettes from two tables of measured ink levels and writes the fixed-layout
 * records of CPC files. The four palette builders check the kind, then fetch levels by firmware
 * ink number through AddInk, as linear fractions or as 8-bit RGB. An AMSDOS header is made in
 * three steps: InitAmsdosHeader, then SetAmsdosFileName, then UpdateAmsdosChecksum, whose sum
 * covers the name bytes and so must come last. The .pal and .pph writers map each picture pen to
 * an ink by looking up its exact colour in the 27-ink palette.
 */
#include "platforms/western/CvPlatformAmstradCPC.h"

#include <cstring>

#include "core/CvExceptions.h"
#include "core/CvRound.h"

namespace CvPlatformAmstradCPC {

// Indexed by firmware ink number, like both level tables below.
const std::array<uint8_t, CPCInkCount> CPCInkHardwareColor = {
    0x54, 0x44, 0x55, 0x5C, 0x58, 0x5D, 0x4C, 0x45, 0x4D, 0x56, 0x46, 0x57, 0x5E, 0x40,
    0x5F, 0x4E, 0x47, 0x4F, 0x52, 0x42, 0x53, 0x5A, 0x59, 0x5B, 0x4A, 0x43, 0x4B};

namespace {

// Measured levels of the two video chips, in firmware ink order.
constexpr std::array<TCvCPCInkLevels, CPCInkCount> GateArrayLevels = {{
    {0, 0.9615, 0.4808},        {0, 0.9615, 41.8269},       {4.8077, 0.9615, 95.6731},
    {42.3077, 0.9615, 0.4808},  {41.3462, 0.9615, 40.8654}, {42.3077, 0.9615, 94.7115},
    {95.1923, 1.9231, 2.4038},  {94.2308, 0.9615, 40.8654}, {95.1923, 0.9615, 95.6731},
    {0.9615, 47.1154, 0.4808},  {0, 47.1154, 40.8654},      {4.8077, 48.0769, 95.6731},
    {43.2692, 48.0769, 0.4808}, {43.2692, 49.0385, 41.8269}, {43.2692, 48.0769, 96.6346},
    {95.1923, 49.0385, 5.2885}, {95.1923, 49.0385, 41.8269}, {98.0769, 50, 97.5962},
    {0.9615, 94.2308, 0.4808},  {0, 95.1923, 41.8269},      {5.7692, 95.1923, 94.7115},
    {44.2308, 96.1538, 1.4423}, {44.2308, 95.1923, 41.8269}, {44.2308, 95.1923, 95.6731},
    {95.1923, 95.1923, 5.2885}, {95.1923, 95.1923, 42.7885}, {100, 95.1923, 97.5962},
}};

constexpr std::array<TCvCPCInkLevels, CPCInkCount> ASICLevels = {{
    {0.823, 2.8807, 0.823},      {2.0576, 2.4691, 38.6831},   {2.0576, 2.8807, 94.6502},
    {40.3292, 2.4691, 0},        {40.7407, 2.8807, 39.0947},  {40.7407, 2.8807, 94.6502},
    {99.177, 2.8807, 1.6461},    {100, 2.8807, 39.0947},      {99.177, 2.8807, 95.0617},
    {1.6461, 40.3292, 1.2346},   {1.6461, 40.3292, 39.0947},  {2.0576, 40.3292, 94.6502},
    {40.7407, 40.3292, 1.6461},  {40.7407, 40.3292, 39.0947}, {40.7407, 40.3292, 94.6502},
    {99.177, 40.3292, 1.6461},   {99.177, 40.3292, 38.6831},  {99.177, 40.3292, 94.6502},
    {1.6461, 95.8848, 0.823},    {1.6461, 95.8848, 38.2716},  {1.6461, 95.8848, 94.6502},
    {40.7407, 95.8848, 0},       {40.7407, 95.8848, 39.0947}, {40.7407, 95.8848, 94.6502},
    {99.5885, 95.8848, 1.6461},  {99.177, 95.8848, 38.6831},  {99.177, 95.8848, 94.2387},
}};

// Maps 0..100 percent to 0..255; 100 gives 255.0 and so 255, and 0 gives 0.
uint8_t PercentByte(double APercent) { return CvRoundByte(APercent * 255.0 / 100.0); }

// Adds ink AInk of the kind to APalette.
void AddInk(TCvPalette256& APalette, TCvPaletteType AType, int32_t AInk) {
  using T = TCvPaletteType;
  // The table depends only on the chip; each chip's RGB variant shares its levels and differs only
  // in how they are added below.
  const bool asic = AType == T::ptCPCASIC || AType == T::ptCPCASICRGB;
  const TCvCPCInkLevels& l = (asic ? ASICLevels : GateArrayLevels)[size_t(AInk)];
  switch (AType) {
    case T::ptCPCGateArray:
    // Linear kinds store the levels as fractions, e.g. 95.1923 percent as 0.951923.
    case T::ptCPCASIC: APalette.AddLinRGB({l.R / 100.0, l.G / 100.0, l.B / 100.0}); break;
    case T::ptCPCGateArrayRGB:
    case T::ptCPCASICRGB: APalette.AddStdRGB({PercentByte(l.R), PercentByte(l.G), PercentByte(l.B)}); break;
    default: RaiseOSError(87);
  }
}

// Runs before any palette is cleared, so a rejected kind leaves the caller's palette as it was.
void CheckKind(TCvPaletteType AType) {
  using T = TCvPaletteType;
  if (AType != T::ptCPCGateArray && AType != T::ptCPCGateArrayRGB && AType != T::ptCPCASIC &&
      AType != T::ptCPCASICRGB)
    RaiseOSError(87);
}

// Builds a palette of just the listed ink numbers, in the listed order.
void GetInks(TCvPalette256& APalette, TCvPaletteType AType, std::initializer_list<int32_t> AInks) {
  CheckKind(AType);
  APalette.Clear();
  for (int32_t ink : AInks) AddInk(APalette, AType, ink);
}

void CheckHeader(std::span<const uint8_t> AHeader) {
  if (AHeader.size() < size_t(AmsdosHeaderSize)) RaiseInternalError();
}

void PutWord(std::span<uint8_t> ABytes, size_t AOffset, uint16_t AValue) {
  ABytes[AOffset] = uint8_t(AValue);
  ABytes[AOffset + 1] = uint8_t(AValue >> 8);
}

bool IsAllowedNameChar(uint8_t C) {
  return (C >= 0x21 && C <= 0x24) || C == 0x26 || C == 0x27 || C == 0x2B || C == 0x2D || (C >= 0x30 && C <= 0x39) ||
         (C >= 0x40 && C <= 0x5A) || C == 0x5E || (C >= 0x61 && C <= 0x7B) || C == 0x7D;
}

// Strips bytes up to 32 (space and control codes) from both ends; the unsigned test keeps bytes of
// 128 and above.
std::string_view TrimControls(std::string_view AText) {
  while (!AText.empty() && uint8_t(AText.front()) <= 32) AText.remove_prefix(1);
  while (!AText.empty() && uint8_t(AText.back()) <= 32) AText.remove_suffix(1);
  return AText;
}

// Cut to ALength, disallowed characters to "-", spaces to ALength.
void PadAmsdosName(std::string_view AText, uint8_t* ADest, size_t ALength) {
  // Writes exactly ALength bytes, so the field is always full: "PIC" into 8 becomes P, I, C and
  // five spaces, and a 10-character name loses its last two.
  for (size_t i = 0; i < ALength; ++i) {
    if (i >= AText.size()) {
      ADest[i] = 0x20;
      continue;
    }
    const auto c = uint8_t(AText[i]);
    ADest[i] = IsAllowedNameChar(c) ? c : 0x2D;
  }
}

// The firmware ink number of a pen colour; a colour that is no ink is an internal error.
int32_t InkOf(const TCvPalette256& ACPCPalette, const TCvPalette256& APalette, int32_t APen) {
  return ACPCPalette.IndexOfStdRGB(APalette.GetStdRGB(APen));
}

}  // namespace

void GetAmstradCPCPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  CheckKind(AType);
  APalette.Clear();
  // Adds inks 0..26 in order, so an entry's index equals its firmware ink number, which
  // InitAmstradCPCPalFile and InitPphHeader depend on in ACPCPalette.
  for (int32_t ink = 0; ink < CPCInkCount; ++ink) AddInk(APalette, AType, ink);
}

void GetAmstradCPCBlackWhitePalette(TCvPalette256& APalette, TCvPaletteType AType) {
  GetInks(APalette, AType, {0, 26});
}

void GetAmstradCPCGrayPalette(TCvPalette256& APalette, TCvPaletteType AType) { GetInks(APalette, AType, {0, 13, 26}); }

void GetAmstradCPCCornerPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, AType);
  APalette.Clear();
  APalette.FillCorners16(&inks);
}

void InitAmsdosHeader(std::span<uint8_t> AHeader, uint8_t AFileType, uint16_t ALoadAddress, uint16_t ALength,
                      uint16_t AEntryAddress) {
  CheckHeader(AHeader);
  // Zeroes all 128 bytes, so fields not written here, including the name and the checksum, start
  // as zero.
  std::memset(AHeader.data(), 0, size_t(AmsdosHeaderSize));
  AHeader[0x12] = AFileType;
  PutWord(AHeader, 0x13, ALength);
  PutWord(AHeader, 0x15, ALoadAddress);
  // The length goes in three places, at 0x13, 0x18 and 0x40; IsAmsdosHeader tests the last two and
  // requires byte 0x42 to stay zero.
  PutWord(AHeader, 0x18, ALength);
  PutWord(AHeader, 0x1A, AEntryAddress);
  PutWord(AHeader, 0x40, ALength);
  AHeader[0x42] = 0;
}

void SetAmsdosFileName(std::span<uint8_t> AHeader, std::string_view AFileName) {
  CheckHeader(AHeader);
  // Drops everything up to the last backslash or colon, e.g. A:\GAMES\pic.scr keeps pic.scr.
  const size_t slash = AFileName.find_last_of("\\:");
  // A copy, because the letters are upper-cased in place; name and extension below are views into
  // it and stay valid to the end.
  std::string file(slash == std::string_view::npos ? AFileName : AFileName.substr(slash + 1));
  for (char& c : file)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  // The last dot splits name from extension; with no dot the extension is empty and becomes three
  // spaces. E.g. pic.scr gives PIC padded to 8, and SCR.
  const size_t dot = file.rfind('.');
  const std::string_view whole(file);
  const std::string_view name = TrimControls(dot == std::string::npos ? whole : whole.substr(0, dot));
  const std::string_view extension = TrimControls(dot == std::string::npos ? std::string_view() : whole.substr(dot + 1));
  // Name at bytes 0x01..0x08, extension at 0x09..0x0B; byte 0 is not touched.
  PadAmsdosName(name, AHeader.data() + 0x01, 8);
  PadAmsdosName(extension, AHeader.data() + 0x09, 3);
}

uint16_t GetAmsdosChecksum(std::span<const uint8_t> AHeader) {
  // 0x45 bytes cover the summed range and the two checksum bytes after it.
  if (AHeader.size() < size_t(AmsdosHeaderTestSize)) RaiseInternalError();
  uint32_t sum = 0;
  for (size_t i = 0; i <= 0x42; ++i) sum += AHeader[i];
  // At most 0x43 * 255 = 17085, so the 16-bit result never drops a carry.
  return uint16_t(sum);
}

void UpdateAmsdosChecksum(std::span<uint8_t> AHeader) {
  CheckHeader(AHeader);
  // Call after the name and the other fields are final, since they lie inside the summed bytes.
  PutWord(AHeader, 0x43, GetAmsdosChecksum(AHeader));
}

bool IsAmsdosHeader(const TCvByteView& AHeader, uint8_t AFileType, uint16_t ALength) {
  if (!AHeader.Has(0, AmsdosHeaderTestSize)) return false;
  // Load address, entry address and the length at 0x13 are not compared.
  return AHeader.Byte(0x12) == AFileType && AHeader.Word(0x18) == ALength && AHeader.Word(0x40) == ALength &&
         AHeader.Byte(0x42) == 0 &&
         GetAmsdosChecksum(std::span<const uint8_t>(AHeader.Data(), size_t(AmsdosHeaderTestSize))) ==
             AHeader.Word(0x43);
}

void InitAmstradCPCPalFile(std::span<uint8_t> ABody, uint8_t AMode, const TCvPalette256& ACPCPalette,
                           const TCvPalette256& APalette, int32_t ABorder) {
  if (ABody.size() < size_t(CPCPalFileSize)) RaiseInternalError();
  std::memset(ABody.data(), 0, size_t(CPCPalFileSize));
  ABody[0] = AMode;
  for (int32_t pen = 0; pen < CPCPenCount; ++pen) {
    const uint8_t code =
        pen < APalette.Count() ? CPCInkHardwareColor[size_t(InkOf(ACPCPalette, APalette, pen))] : uint8_t(0x40);
    // Pen p fills bytes 3 + 12p to 14 + 12p, e.g. pen 2 bytes 27..38; the 16 pens end at byte 194,
    // and bytes 1 and 2 stay zero.
    std::memset(ABody.data() + 3 + 12 * pen, code, 12);
  }
  // ABorder is read as $RRGGBB: bits 16..23 red, 8..15 green, 0..7 blue.
  const auto border = uint32_t(ABorder);
  // Unlike the pens, the border may be any colour and takes the nearest ink; its 12 bytes are
  // 195..206, and 207..238 stay zero.
  const int32_t ink =
      ACPCPalette.FindNearestStdRGB({uint8_t(border >> 16), uint8_t(border >> 8), uint8_t(border)});
  std::memset(ABody.data() + 195, CPCInkHardwareColor.at(size_t(ink)), 12);
}

int32_t GetPphPenCount(uint8_t AModeCode) {
  if (AModeCode == 4) return 16;
  if (AModeCode == 5) return 4;
  RaiseOSError(87);
}

void InitPphHeader(std::span<uint8_t> ABody, uint8_t AModeCode, uint16_t AWidth, uint16_t AHeight,
                   const TCvPalette256& ACPCPalette, const TCvPalette256& APalette) {
  const int32_t pens = GetPphPenCount(AModeCode);
  // Mode code 4 needs 22 bytes, mode code 5 needs 10.
  if (ABody.size() < size_t(6 + pens)) RaiseInternalError();
  std::memset(ABody.data(), 0, size_t(6 + pens));
  ABody[0] = AModeCode;
  PutWord(ABody, 1, AWidth);
  PutWord(ABody, 3, AHeight);
  ABody[5] = 1;
  for (int32_t pen = 0; pen < pens; ++pen)
    ABody[size_t(6 + pen)] = pen < APalette.Count() ? uint8_t(InkOf(ACPCPalette, APalette, pen)) : uint8_t(0);
}

}  // namespace CvPlatformAmstradCPC
