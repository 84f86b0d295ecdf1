#pragma once
// What the Agat writers, readers and the comment editor share: the Agat
// character code, the machine's three colour tables and the palettes built
// from them, and the header and trailer of the .fil picture file.
//
// A .fil file is a 44-byte header, N bytes of video memory and a 252-byte
// trailer carrying the mode byte, the palette kind, a 16-entry palette of
// 4-bit levels and a 192-character comment. Multi-byte fields are
// little-endian.
//
// Text: names and comments are UTF-8 here as everywhere in the engines; the
// Agat code works on UTF-16 code units, so lengths and cuts (30 name and 192
// comment characters) count UTF-16 units.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/CvColor.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformAgat {

constexpr int32_t FilHeaderSize = 44;
constexpr int32_t FilTrailerSize = 252;
// Header and trailer together: a file is its data size plus this.
constexpr int32_t FilFrameSize = FilHeaderSize + FilTrailerSize;
constexpr int32_t FilNameSize = 30;
constexpr int32_t FilSizeOffset = 42;
constexpr int32_t FilCommentOffset = 60;
constexpr int32_t FilCommentSize = 192;
constexpr uint8_t FilSignature0 = 0xD6;
constexpr uint8_t FilSignature1 = 0xD2;
// The Agat blank, and the code written for characters the Agat lacks ("_").
constexpr uint8_t AgatBlankCode = 0xA0;
constexpr uint8_t AgatUnknownCode = 0xDF;
// What fills the comment area behind the comment (it reads as "*").
constexpr uint8_t FilCommentFill = 0xAA;

// Trailer offsets of the level nibbles of the red, green and blue channels.
constexpr int32_t FilRedLevels = 4;
constexpr int32_t FilGreenLevels = 20;
constexpr int32_t FilBlueLevels = 36;

// Colour tables, entry i for pixel value i.
extern const std::array<TCvStdRGBColor, 16> AgatColors;
extern const std::array<TCvStdRGBColor, 16> AgatGrays;
extern const std::array<TCvStdRGBColor, 16> AgatLoResColors;

// --- Character code ---
uint8_t AgatCharToCode(char16_t AChar);
char16_t AgatCodeToChar(uint8_t ACode);
// UTF-8 to UTF-16 and back: a malformed UTF-8 sequence becomes U+FFFD (which
// has no Agat code), a lone surrogate likewise on the way back.
std::u16string AgatUtf8ToUnits(std::string_view AText);
std::string AgatUnitsToUtf8(std::u16string_view AUnits);

// --- Palettes (each clears APalette first) ---
// The nine palette kinds of the Agat modes; any other raises the system
// error 87, the palette left empty.
void MakeAgatPalette(TCvPalette256& APalette, TCvPaletteType AType);
// The pure grays of MakeAgatPalette (equal grays merged), or its darkest
// and brightest colour when fewer than two; sorted by luminance.
void MakeAgatGrayPalette(TCvPalette256& APalette, TCvPaletteType AType);
// The darkest and then the brightest colour of MakeAgatPalette.
void MakeAgatBlackWhitePalette(TCvPalette256& APalette, TCvPaletteType AType);
// The 16 colours of the Agat LR mode and the Apple II screens.
void MakeAgatLoResPalette(TCvPalette256& APalette);

// --- The .fil header and trailer (spans shorter than 44 and 252 bytes are
// an internal error) ---
void InitFilHeader(std::span<uint8_t> AHeader, uint16_t ADataSize);
void InitFilTrailer(std::span<uint8_t> ATrailer, uint8_t AMode, uint8_t AFlags, std::string_view AComment);
// The first 192 characters of AComment, in Agat codes, over the front of the
// comment area; bytes behind them keep what they hold.
void SetFilComment(std::span<uint8_t> ATrailer, std::string_view AComment);
// All 192 comment bytes are 0.
bool IsFilCommentEmpty(std::span<const uint8_t> ATrailer);
// The level nibbles of APalette's entries (at most 16), each the nearest of
// the 4096 colours of 16 levels per channel.
void WriteFilPalette16(std::span<uint8_t> ATrailer, const TCvPalette256& APalette);
// Entries 0..3 of a 2-bit palette at positions 0, 1, 2 and 4 (the fourth
// also at 3), as far as APalette has them.
void WriteFilPalette4(std::span<uint8_t> ATrailer, const TCvPalette256& APalette);

}  // namespace CvPlatformAgat
