#pragma once
// What every Amstrad CPC writer and reader shares: the 27 inks under the
// four palette kinds and the small palettes derived from them, the 128-byte
// AMSDOS header of CPC disc files, and the bodies of the small companion
// files (ink file ".pal", CPC Plus colour file ".kit", Perfect Pix header
// ".pph"). No state: every function works on what it is given.
//
// Multi-byte values of CPC files are little-endian.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/sources/CvByteView.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformAmstradCPC {

constexpr int32_t CPCInkCount = 27;
constexpr int32_t AmsdosHeaderSize = 128;
// The bytes IsAmsdosHeader reads: up to the checksum.
constexpr int32_t AmsdosHeaderTestSize = 0x45;
constexpr int32_t CPCPalFileSize = 239;
constexpr int32_t CPCKitFileSize = 32;
constexpr int32_t CPCPenCount = 16;

// One ink's red, green and blue brightness in percent.
struct TCvCPCInkLevels {
  double R, G, B;
};

// The hardware colour code (bit 6 set) of firmware ink 0..26: the byte the
// Gate Array is given to select it.
extern const std::array<uint8_t, CPCInkCount> CPCInkHardwareColor;

// --- Ink palettes (each clears APalette first; a kind other than the four
// Gate Array and ASIC kinds raises the system error 87) ---

// The 27 inks in firmware order, so that an entry's index is its ink number.
void GetAmstradCPCPalette(TCvPalette256& APalette, TCvPaletteType AType);
// Inks 0 and 26: black and bright white.
void GetAmstradCPCBlackWhitePalette(TCvPalette256& APalette, TCvPaletteType AType);
// Inks 0, 13 and 26: black, grey and bright white.
void GetAmstradCPCGrayPalette(TCvPalette256& APalette, TCvPaletteType AType);
// The inks nearest to the corners of the RGB cube, sorted by luminance.
void GetAmstradCPCCornerPalette(TCvPalette256& APalette, TCvPaletteType AType);

// --- AMSDOS header (AHeader holds at least 128 bytes; fewer is an internal error) ---

// Zeroes the header and writes type, lengths and addresses; no name, no checksum.
void InitAmsdosHeader(std::span<uint8_t> AHeader, uint8_t AFileType, uint16_t ALoadAddress, uint16_t ALength,
                      uint16_t AEntryAddress);
// Name and extension from AFileName (8-bit text): upper case, cut to 8 and
// 3 characters, characters AMSDOS does not allow replaced by "-", padded
// with spaces.
void SetAmsdosFileName(std::span<uint8_t> AHeader, std::string_view AFileName);
// The 16-bit sum of bytes 0x00..0x42.
uint16_t GetAmsdosChecksum(std::span<const uint8_t> AHeader);
void UpdateAmsdosChecksum(std::span<uint8_t> AHeader);
// Type, both length fields and the checksum match; False for fewer than 0x45 bytes.
bool IsAmsdosHeader(const TCvByteView& AHeader, uint8_t AFileType, uint16_t ALength);

// --- Companion file bodies ---

// The 239-byte ink file body: mode, 16 pens of 12 hardware codes (0x40
// beyond APalette's colours), the border's nearest ink. ACPCPalette is the
// 27-ink palette, APalette the picture's pens (each exactly an ink).
void InitAmstradCPCPalFile(std::span<uint8_t> ABody, uint8_t AMode, const TCvPalette256& ACPCPalette,
                           const TCvPalette256& APalette, int32_t ABorder);
// A CPC Plus colour word: green in the high byte, red and blue in the low one.
constexpr uint16_t PackCPCPlusColor(uint8_t ARed, uint8_t AGreen, uint8_t ABlue) {
  return uint16_t((AGreen << 8) | (ARed << 4) | ABlue);
}
// 16 for mode code 4, 4 for 5; another code raises the system error 87.
int32_t GetPphPenCount(uint8_t AModeCode);
// The Perfect Pix header body (6 + pen count bytes): mode code, width,
// height, 1, and each pen's ink number (0 beyond APalette's colours).
void InitPphHeader(std::span<uint8_t> ABody, uint8_t AModeCode, uint16_t AWidth, uint16_t AHeight,
                   const TCvPalette256& ACPCPalette, const TCvPalette256& APalette);

}  // namespace CvPlatformAmstradCPC
