#pragma once
// The Spectra screen file shared by its writers and readers: a memory image
// of the interface's display memory cut after the highest area its layout
// uses, followed by a 3-byte trailer "P", "S" and the mode byte.
//
// Mode byte: bits 0-1 the cell height code (0 = 8 lines, 1 = 4, 2 = 2,
// 3 = 1), bit 2 the 64-colour kinds, bit 3 the double attribute set, bits
// 4-6 clear, bit 7 cells 4 pixels wide (else 8). Offsets 0..6143 always
// hold the 256 x 192 bitmap in the ZX line order; the attribute areas
// depend on the cell height and the number of sets (SpectraAttrOffset).
#include <cstdint>

#include "core/CvPalette.h"

namespace CvPlatformZXSpectra {

constexpr const char* SpectraPlatformName = "ZX Spectrum Spectra";
constexpr int32_t SpectraTrailerSize = 3;

constexpr uint8_t SpectraModeHeightMask = 0x03;
constexpr uint8_t SpectraMode64 = 0x04;
constexpr uint8_t SpectraModeDouble = 0x08;
constexpr uint8_t SpectraModeReserved = 0x70;
constexpr uint8_t SpectraModeFourWide = 0x80;

struct TCvSpectraTrailer {
  uint8_t Signature[2];
  uint8_t Mode;
};

// "P", "S" and AMode.
void InitSpectraTrailer(TCvSpectraTrailer& ATrailer, uint8_t AMode);
// True when the signature is "PS" and AFileSize (trailer included) is the
// size of the layout the mode byte names; bits 4-6 must be clear.
bool IsSpectraTrailer(const TCvSpectraTrailer& ATrailer, int32_t AFileSize);

// Cell height 8, 4, 2 or 1 of a mode byte's code.
constexpr int32_t SpectraCellHeight(uint8_t AMode) { return 8 >> (AMode & SpectraModeHeightMask); }
// The height code of a cell height; -1 for any other height.
constexpr int32_t SpectraHeightCode(int32_t ACellHeight) {
  return ACellHeight == 8 ? 0 : ACellHeight == 4 ? 1 : ACellHeight == 2 ? 2 : ACellHeight == 1 ? 3 : -1;
}
// File size with the trailer of a valid cell height and number of sets;
// 0 for any other height.
int32_t SpectraFileSize(int32_t ACellHeight, bool ADoubleSet);

// Rows of cells: 192 / cell height, except 160 with 1-line cells and two
// sets (128 rows of 1-line cells above 32 rows of 2-line cells).
int32_t SpectraCellRows(int32_t ACellHeight, bool ADoubleSet);
// The cell row of pixel line AY (0..191).
int32_t SpectraCellRowOfLine(int32_t ACellHeight, bool ADoubleSet, int32_t AY);
// The first line and the height of cell row ACellRow.
void SpectraCellRowLines(int32_t ACellHeight, bool ADoubleSet, int32_t ACellRow, int32_t& ATop, int32_t& AHeight);
// Offset of the attribute byte of cell row ACellRow, byte column AColumn
// (0..31), in set ASet (0 first, 1 second). Rows and columns outside the
// layout, and a second set of a single-set layout, are internal errors.
int32_t SpectraAttrOffset(int32_t ACellHeight, bool ADoubleSet, int32_t ACellRow, int32_t AColumn, int32_t ASet);

// The 16 colours of the 15-colour kinds: ZX colour numbers, channels at
// linear 0.5 for 1..7 and 1.0 for 9..15, 0 and 8 black.
void MakeSpectra15Palette(TCvPalette256& APalette);
// The 64 colours of the 64-colour kinds: entry G * 16 + R * 4 + B over the
// sRGB levels 0, 89, 185, 255.
void MakeSpectra64Palette(TCvPalette256& APalette);

}  // namespace CvPlatformZXSpectra
