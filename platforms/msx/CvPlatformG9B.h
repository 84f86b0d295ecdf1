#pragma once
// The G9B picture file of the V9990: a 16-byte header, an optional palette
// of 5-bit levels and the pixel data of one bitmap, raw or block-compressed.
// The header routines and the plausibility check that the writers and the
// reader share. Multi-byte fields are little-endian.
//
// Header: "G9B", header size word (11: the header bytes after this field),
// bits per pixel, colour type, palette entries, width word, height word,
// compression (0 raw, 1 blocks), 24-bit stored data size.
#include <array>
#include <cstdint>

#include "app/sources/CvByteView.h"

namespace CvPlatformG9B {

using TCvG9BHeader = std::array<uint8_t, 16>;

constexpr int32_t G9BHeaderSize = 16;
constexpr int32_t G9BMaxDimension = 8000;
// The most pixel data one block of the compressed form codes.
constexpr int32_t G9BBlockSize = 16000;
constexpr int32_t G9BMaxBlocks = 255;

// Colour types of the 8-bit modes.
constexpr uint8_t G9BColorPalette = 0;
constexpr uint8_t G9BColorBD8 = 64;
constexpr uint8_t G9BColorYJK = 128;
constexpr uint8_t G9BColorYUV = 192;

// Zero-fills AHeader and writes magic, header size 11, bits, colour type,
// palette size, width, height and the raw data size, which it returns.
// Accepted: 2 bits, colour type 0, width a multiple of 4 (4 palette
// entries); 4 bits, colour type 0, even width (16); 8 bits with colour type
// 0 (64) or 64, 128, 192 (none); 16 bits, colour type 0 (none); width and
// height 1..65535. Anything else raises "Internal error".
int32_t InitG9BHeader(TCvG9BHeader& AHeader, int32_t ABits, int32_t AColorType, int32_t AWidth, int32_t AHeight);

// The raw pixel data size of a picture; 0 for a combination the format
// does not have.
int64_t G9BRawDataSize(int32_t ABits, int32_t AWidth, int32_t AHeight);
// Bytes of one row of the raw layout (rows start on a byte).
int32_t G9BRowBytes(int32_t ABits, int32_t AWidth);
// The length of a file that stores the picture raw: header, palette and
// pixel data (a compressed file is never longer); 0 for a combination the
// format does not have.
int64_t G9BRawFileSize(int32_t ABits, int32_t AColorType, int32_t AWidth, int32_t AHeight);

int32_t GetG9BHeaderSize(const TCvG9BHeader& AHeader);
int32_t GetG9BPaletteOffset(const TCvG9BHeader& AHeader);
int32_t GetG9BDataOffset(const TCvG9BHeader& AHeader);
int32_t GetG9BDataSize(const TCvG9BHeader& AHeader);
// Sizes above 16,777,215 raise "Internal error".
void SetG9BDataSize(TCvG9BHeader& AHeader, int64_t ASize);

// The plausibility check of the reader: magic, header size of at least 11
// within the file, width and height in 1..8000, a mode of the format with a
// palette no larger than it has, at least one byte after the palette, and
// every palette byte a 5-bit level.
bool IsG9BImage(const TCvByteView& AData);

}  // namespace CvPlatformG9B
