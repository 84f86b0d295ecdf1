#pragma once
// What the Elektronika KR-04 writers and reader share: the 12-byte header
// of a ".krs" file (magic "KR04", flags, three bytes of palette level codes,
// width and height as little-endian words) and the size rule that the
// reader trusts before it reads a pixel.
#include <cstdint>
#include <span>

#include "app/sources/CvByteView.h"

namespace CvPlatformElektronikaKR04 {

constexpr int32_t KR04HeaderSize = 12;

// Flags bits.
constexpr uint8_t KR04Flag2bpp = 1;
constexpr uint8_t KR04FlagPalette = 2;
constexpr uint8_t KR04FlagFrames = 4;

// Header offsets.
constexpr int32_t KR04FlagsOffset = 4;
constexpr int32_t KR04BlueOffset = 5;
constexpr int32_t KR04GreenOffset = 6;
constexpr int32_t KR04RedOffset = 7;
constexpr int32_t KR04WidthOffset = 8;
constexpr int32_t KR04HeightOffset = 10;

// Bytes of one line: 8 pixels a byte with 1 bit, 4 with 2 bits.
constexpr int64_t KR04LineBytes(int64_t AWidth, bool ATwoBits) { return ATwoBits ? (AWidth + 3) / 4 : (AWidth + 7) / 8; }
// The whole file: header and one or two frames.
constexpr int64_t KR04FileSize(int64_t AWidth, int64_t AHeight, bool ATwoBits, bool ATwoFrames) {
  return KR04HeaderSize + (ATwoFrames ? 2 : 1) * KR04LineBytes(AWidth, ATwoBits) * AHeight;
}

// Zeroes the first 12 bytes of AHeader, then writes magic, AFlags, the fill
// index and the size. Fewer than 12 bytes is an internal error.
void InitKR04Header(std::span<uint8_t> AHeader, uint8_t AFlags, int32_t AFillIndex, int32_t AWidth, int32_t AHeight);
// Flags bits 3-4 := AFillIndex and 3.
void SetKR04HeaderMode(std::span<uint8_t> AHeader, int32_t AFillIndex);
// The magic, a width and height of at least 1, and AHeader's size exactly
// what they and the flags make. The view is the whole file.
bool IsKR04File(const TCvByteView& AFile);

}  // namespace CvPlatformElektronikaKR04
