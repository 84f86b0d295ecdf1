#pragma once
// Header tests of the Atari ST paint-program formats (uncompressed screens,
// packed screens, per-line palettes), shared by their readers' detection.
// Part of the CvPlatformAtariST tables: every test takes the whole file (or
// the block it names), reads nothing outside it and answers false for short
// data; sizes are worked out in 64 bits.
#include <array>
#include <cstdint>
#include <string>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvPlatformAtariST {

// AName with its last extension replaced by AExtension ("pic.neo", ".rst" -> "pic.rst").
std::string ChangeFileExtension(const std::string& AName, const char* AExtension);

// DEGAS Elite colour cycling: four left limits, four right limits, four
// directions and four delays. A direction of 1 skips its range; 0 (reverse)
// or 2 with 0 <= left < right < 16 and a delay up to 128 adds the range with
// the rate 129 - delay; anything else ends the table. True when a range was added.
bool AddDegasEliteCycling(const std::array<int32_t, 16>& AValues, TCvColorCycleTable& ATable);

// Cyber Paint cell: $FFFF, 0, width and height 1..320 at 58 and 60, bytes 62
// and 63 zero, and exactly the 4-plane pixels of that size after 128 bytes.
bool IsCyberPaintCellHeader(const TCvByteView& AFile);
int32_t GetCyberPaintCellWidth(const TCvByteView& AFile);
int32_t GetCyberPaintCellHeight(const TCvByteView& AFile);

// Synthetic Arts: 32038 bytes, "JHSy" at 32000, 00 01 00 00 at 32004.
bool IsSyntheticArtsFile(const TCvByteView& AFile);

// Art Director: palette AIndex (0..15) of the 16 at 32000.
TCvByteView GetArtDirectorPalette(const TCvByteView& AFile, int32_t AIndex);

// Pablo Paint picture block: at least 37 bytes, resolution byte 0 or 2, a
// zero byte, and the block length word equal to AExpected.
bool IsPabloBlock(const TCvByteView& ABlock, int32_t AExpected);
int32_t GetPabloBlockLength(const TCvByteView& ABlock);

// ColorSTar object (what follows the palette text): width - 1, height - 1,
// plane count 4, then exactly (W + 16) div 16 words per plane row.
bool IsColorSTarObjectHeader(const TCvByteView& AObject);
// Bytes of one ColorSTar object line of 4 planes.
int64_t ColorSTarObjectLineSize(int64_t AWidth);

// Paintworks: a 128-byte header with "ANvision" at 54, "A" at 62 and the
// flags byte at 63 (bit 7 packed, bits 4-5 resolution 0..2, bits 0-3 kind 0..2).
bool IsPaintworksHeader(const TCvByteView& AFile);
// ".pg", ".sc" or ".cl" by kind ("." for any other), then the resolution digit.
std::string GetPaintworksExtension(const TCvByteView& AFile);

// Crack Art: "CA", packed flag below 2, resolution below 3.
bool IsCrackArtHeader(const TCvByteView& AFile);

// Imagic: "IMDC", resolution word below 3, bytes 64 and 65 $C8 and 2.
bool IsImagicHeader(const TCvByteView& AFile);
int32_t GetImagicResolution(const TCvByteView& AFile);

// Tiny: resolution byte 0..2 and room for the controls and data words the
// header at 33 announces; the animated form has resolution 3..5 and its
// header at 37.
bool IsTinyHeader(const TCvByteView& AFile);
bool IsTinyAnimHeader(const TCvByteView& AFile);
int32_t GetTinyControlLength(const TCvByteView& AFile, int64_t AOffset);
int32_t GetTinyDataWords(const TCvByteView& AFile, int64_t AOffset);

}  // namespace CvPlatformAtariST
