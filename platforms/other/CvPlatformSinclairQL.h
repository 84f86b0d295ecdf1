#pragma once
// What the Sinclair QL writers and readers share: the 10-byte PIC header in
// front of every picture file, and the palettes of QL mode 4, QL mode 8 and
// the 256 colour codes of the extended graphics drivers (GD2).
//
// A PIC header holds, big-endian: the flag 0x4AFC, the width (in mode 8
// counted in mode 4 pixels, so twice the picture's width), the height, the
// bytes per line and a mode byte (0 QL mode 4, 4 GD2 mode 8, 8 QL mode 8,
// 16 GD2 256 colours, 32 and 33 GD2 16-bit colour), then a zero byte.
#include <cstdint>
#include <span>

#include "core/CvPalette.h"

namespace CvPlatformSinclairQL {

constexpr int32_t QLPicHeaderSize = 10;
constexpr int32_t QLScreenSize = 32768;
constexpr uint16_t QLPicFlag = 0x4AFC;

// Mode bytes of the header.
constexpr uint8_t QLPicMode4 = 0;
constexpr uint8_t QLPicGD2Mode8 = 4;
constexpr uint8_t QLPicMode8 = 8;
constexpr uint8_t QLPicGD2Mode16 = 16;
constexpr uint8_t QLPicGD2Mode32 = 32;
constexpr uint8_t QLPicGD2Mode33 = 33;

// The bytes per line a writer stores for a picture AWidth wide; 0 for a mode
// no writer uses.
int32_t GetQLPicLineBytes(int32_t AWidth, uint8_t AMode);
// ALineBytes x AHeight + the header, in 64 bits.
int64_t GetQLPicSize(int64_t ALineBytes, int64_t AHeight);
// Zeroes the 10 bytes and writes the fields of a picture of AWidth x AHeight.
void WriteQLPicHeader(std::span<uint8_t> AHeader, int32_t AWidth, int32_t AHeight, uint8_t AMode);
// Whether AFile (ASize bytes, AHeader its first bytes) is a PIC file whose
// rows hold the header's width in its mode and whose size is exactly the
// header's bytes per line x height + 10.
bool IsQLPicHeader(const uint8_t* AHeader, int64_t ASize);

// Black, green, red, white: the colour value red x 2 + green.
void LoadQL4Palette(TCvPalette256& APalette);
// 16 colours, bit 0 blue, bit 1 red, bit 2 green; components 146 for
// entries 0..7 and 255 for 8..15.
void LoadQL8Palette(TCvPalette256& APalette);
// Entry n is the colour of GD2 code n.
void LoadQLGD2Palette(TCvPalette256& APalette);
// The seven grays among the GD2 colours, in code order.
void LoadQLGD2GrayPalette(TCvPalette256& APalette);

}  // namespace CvPlatformSinclairQL
