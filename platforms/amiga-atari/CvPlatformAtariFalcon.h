#pragma once
// Header tests of Atari Falcon picture formats, shared by their readers'
// detection. Every test takes the whole file, reads nothing outside it and
// answers false for short data; sizes are worked out in 64 bits, and a
// picture size no bitmap could have is "not this format", decided before
// any trial decoding.
#include <cstdint>

#include "app/sources/CvByteView.h"

namespace CvPlatformAtariFalcon {

// GodPaint: an unexamined word, width, height, then the pixel words exactly.
bool IsGodPaintHeader(const TCvByteView& AFile);
// Rembrandt: "TRUECOLR", the file size, a block length of 18 or more, the
// word 1, then the picture block at that length.
bool IsRembrandtHeader(const TCvByteView& AFile);
// The "PICT" block of a Rembrandt file (from its start to the file's end).
bool IsRembrandtPictBlock(const TCvByteView& ABlock);
// COKE: "COKE format.", width, height, the pixel offset (18 or more), the
// pixels exactly.
bool IsCokeHeader(const TCvByteView& AFile);
// EggPaint: "TRUP" or "tru?", width, height, the pixels exactly.
bool IsTrupHeader(const TCvByteView& AFile);
// IndyPaint: "Indy", width, height, pixels at 256 exactly.
bool IsIndyPaintHeader(const TCvByteView& AFile);
// Spooky Sprites: "tre1", width, height and a run count, all non-zero (the
// runs themselves are tried by the reader).
bool IsSpookySpritesHeader(const TCvByteView& AFile);

// DuneGraph: "DGU" 1 (uncompressed) and "DGC" with a compression type below 4.
bool IsDuneGraphDG1Header(const TCvByteView& AFile);
bool IsDuneGraphDC1Header(const TCvByteView& AFile);
// Bytes of eight whole planes of that geometry.
int64_t DuneGraphDC1UnpackedSize(int64_t AWidth, int64_t AHeight);
// The runs of a DC1 packed block (its length field first) into AOutput
// (DuneGraphDC1UnpackedSize bytes), or only tried when AOutput is null.
// Only a block whose runs fill the picture and leave a byte over is false.
bool UnpackDuneGraphDC1(int32_t AType, const TCvByteView& ABlock, int32_t AWidth, int32_t AHeight,
                        uint8_t* AOutput);

}  // namespace CvPlatformAtariFalcon

namespace CvPlatformAtariFalcon {

// TruePaint / Prism Paint: "PNT" 0, 1 0, 2^planes palette entries, width,
// height, 1/2/4/8 planes, compression 0 (the planes' size exactly) or 1
// (PackBits, some data), and room for the VDI palette and the data.
bool IsTruePaintHeader(const TCvByteView& AFile);
// Funny Paint: its signature, width, height, planes (1, 2, 4, 8, 16) and the
// word 1; room for the planes (twelve planes' worth for one plane) and, for
// 2 to 8 planes, a VDI palette behind them.
bool IsFunnyPaintHeader(const TCvByteView& AFile);
// Bytes of word-interleaved planes of that geometry.
int64_t FunnyPaintPlanesSize(int64_t AWidth, int64_t AHeight, int64_t APlanes);
// PixArt: "PIXT", version 1 or 2, a mode each depth allows, a width that is
// a multiple of 16, and the file exactly as long as header, palette and pixels.
bool IsPixArtHeader(const TCvByteView& AFile);
int64_t PixArtHeaderSize(const TCvByteView& AFile);
// TmS Cranach: "TMS" 0, a header of 812 bytes or more, 1, 8 or 24 bits.
bool IsTmsCranachHeader(const TCvByteView& AFile);
// InShape: "IS_IMAGE", type 0, 1, 4 or 5, the pixels exactly.
bool IsInShapeHeader(const TCvByteView& AFile);
// Rag-D / Music Compile 2: "RAG-D!", the image size field, a palette of ST
// words or Falcon registers that passes its test, and the file exactly as
// long as palette, image and the extra blocks the flags name.
bool IsRagDHeader(const TCvByteView& AFile);
// The flag words at 22 all $FFFF.
bool IsMusicCompile2(const TCvByteView& AFile);

}  // namespace CvPlatformAtariFalcon
