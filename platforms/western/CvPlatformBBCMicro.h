#pragma once
// What the BBC Micro writers and readers share: the machine's fixed
// palettes and the ".bbc" file of the NuLA palette upgrade (a 64-byte header
// carrying 16 RGB444 colours and their fallbacks, then mode 2 screen
// memory). No state: every function works on what it is given.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/CvPalette.h"

namespace CvPlatformBBCMicro {

constexpr int32_t BBCMicroColorCount = 8;
constexpr size_t NuLAHeaderSize = 64;
constexpr int32_t NuLAColorCount = 16;

// Each clears APalette first.
// The eight physical colours in the machine's numbering (bit 0 red, bit 1
// green, bit 2 blue).
void GetBBCMicro8ColorPalette(TCvPalette256& APalette);
// Black, red, yellow, white: the four-colour modes' default.
void GetBBCMicro4ColorPalette(TCvPalette256& APalette);
void GetBBCMicro2ColorPalette(TCvPalette256& APalette);

int32_t GetNuLAFileSize(int32_t AWidth, int32_t AHeight);
// AHeader (64 bytes) := zeros with the id byte 1, AFormat and the low bytes
// of the size (0 standing for 256).
void InitNuLAHeader(std::span<uint8_t, NuLAHeaderSize> AHeader, uint8_t AFormat, int32_t AWidth, int32_t AHeight);
// Stores up to 16 colours of APalette as RGB444 entries with the nearest
// physical colour as fallback; an entry past the palette holds only its
// number. A colour off the RGB444 grid is an internal error.
void SetNuLAPalette(std::span<uint8_t, NuLAHeaderSize> AHeader, const TCvPalette256& APalette);
// Whether the ASize bytes at AData are a 160 x 256 NuLA file of format 2
// whose fallbacks and entry numbers are in range.
bool IsNuLAFile(const uint8_t* AData, size_t ASize);
// Of a palette entry read as a little-endian word: the logical colour it sets.
int32_t GetNuLAEntryIndex(uint16_t AEntry);
// Of a palette entry read as a little-endian word: its levels 0..15.
void GetNuLAEntryLevels(uint16_t AEntry, uint8_t& ARed, uint8_t& AGreen, uint8_t& ABlue);

}  // namespace CvPlatformBBCMicro
