#pragma once
// Header tests of Atari ST picture formats, shared by their readers'
// detection. Every test takes the whole file, reads nothing outside it and
// answers false for short data; sizes are worked out in 64 bits and a picture
// size no bitmap could have is "not this format".
#include <cstdint>

#include "app/sources/CvByteView.h"

namespace CvPlatformAtariST {

// MonoSTar object: width - 1 and height - 1 (big-endian words), bytes 0, 1,
// then lines of (width + 16) div 16 words, the file exactly that long.
bool IsMonoStarObjectHeader(const TCvByteView& AFile);
// The bytes of one MonoSTar object line.
int64_t MonoStarObjectLineSize(int64_t AWidth);

// ImageLab: "B&W256", width, height, then width x height gray bytes exactly.
bool IsImageLabHeader(const TCvByteView& AFile);

// Print-Technik: $0F $0F $00 $01, width, height, $00 $01, then width x height
// bytes exactly (their values are not looked at).
bool IsPrintTechnikHeader(const TCvByteView& AFile);

// DeskPic: "GF25", colours 2/4/16/256, width and height 1..9999 (and a
// picture size a bitmap can have), the pixel size field equal to the
// planes' size, and room for the pixels and the colours' VDI triples.
bool IsDeskPicHeader(const TCvByteView& AFile);
// Planes of a DeskPic colour count (0 for any other count).
int32_t DeskPicPlanes(uint32_t AColors);
// Bytes of word-interleaved planes of that geometry.
int64_t InterleavedSize(int64_t AWidth, int64_t AHeight, int64_t APlanes);

}  // namespace CvPlatformAtariST
