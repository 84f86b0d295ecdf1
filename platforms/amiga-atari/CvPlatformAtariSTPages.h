#pragma once
// Header tests and stream decoders of the Atari page formats: GEM bit images
// and their extended forms, uConvert UIMG, Canvas run lists and band
// palettes, and the run-length codes of STAD, Public Painter, MegaPaint,
// Calamus, PaintShop and Picworks. Detection runs each decoder without
// output to prove a file; Load runs it into a buffer.
//
// These formats take their picture size from the header and reach it with
// runs and line repeats, so a file of a few hundred bytes can describe a
// huge page. Every size is checked against the picture limit and the buffer
// limit before anything is decoded or allocated (IsPageSize, CheckPageSize).
#include <array>
#include <cstdint>
#include <string>

#include "app/sources/CvByteView.h"

namespace CvPlatformAtariSTPages {

// A picture of AWidth x AHeight pixels decoded into ABufferBytes bytes fits
// the picture limit (CheckPictureSize) and the unpacking limit.
bool IsPageSize(int64_t AWidth, int64_t AHeight, int64_t ABufferBytes);
// The same, raising a clear error for a page that does not fit.
void CheckPageSize(int64_t AWidth, int64_t AHeight, int64_t ABufferBytes);

// ---------------------------------------------------------------------------
// GEM bit images

enum class TCvGemImageVariant : uint8_t { gvNone, gvPlain, gvSTTT, gvXIMG, gvTIMG, gvHyperPaint, gvVentura };

// The 16-byte header common to every variant.
struct TCvGemImageHeader {
  int32_t Version = 0;
  int64_t HeaderLength = 0;  // bytes: the compressed data starts here
  int32_t Planes = 0;
  int32_t PatternLength = 0;
  int32_t PixelWidth = 0;    // micrometres
  int32_t PixelHeight = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

TCvGemImageHeader ReadGemImageHeader(const TCvByteView& AFile);
// At least 17 bytes, version 0..3, header length 16 .. size - 1, pattern
// length 1..8, width and height at least 1.
bool IsGemImageHeader(const TCvByteView& AFile);
// The variant its extension area names (gvNone for an unknown one); the
// header must pass IsGemImageHeader.
TCvGemImageVariant GetGemImageVariant(const TCvByteView& AFile);

// Bytes of one decoded plane row (whole words) and the bytes the decoder fills of it.
int64_t GemStride(int64_t AWidth);
int64_t GemRowBytes(int64_t AWidth);

// A byte from the stream that keeps the byte of the line above.
constexpr int32_t GemKeepMarker = 256;

// The cursor over GEM compressed data: literal, solid, keep and pattern runs.
struct GemImageReader {
  TCvByteView Data;
  int32_t PatternLength = 1;
  int32_t LiteralCount = 0;
  int32_t SolidCount = 0;
  int32_t SolidValue = 0;  // a byte or GemKeepMarker
  int32_t PatternRepeat = 0;
  int32_t PatternIndex = 0;
  std::array<uint8_t, 8> Pattern{};

  void Init(const TCvByteView& AData, int32_t APatternLength);
  // How often the coming line appears: n for a marker 00 00 FF n (consumed),
  // else 1.
  int32_t ReadLineRepeat();
  // ACount bytes into ADest (or skipped when ADest is null) run by run;
  // keep markers leave ADest as it is, or store 0 when AZeroKeeps. False
  // where the data ends.
  bool ReadRow(uint8_t* ADest, int64_t ACount, bool AZeroKeeps);

private:
  // Starts the next run from a control byte; false where the data ends.
  bool ReadControl();
};

// Decodes AHeight lines of APlanes plane rows into AOutput (GemStride x
// AHeight x APlanes bytes, line-interleaved) or, without output, only
// checks that the stream holds them. Data left over is ignored.
bool DecodeGemImage(int32_t AWidth, int32_t AHeight, int32_t APlanes, int32_t APatternLength,
                    const TCvByteView& AData, uint8_t* AOutput);

// Ventura Publisher true colour: runs of 0x80, n >= 1, then n triples.
struct VenturaRunReader {
  TCvByteView Data;
  int32_t RunCount = 0;

  void Init(const TCvByteView& AData) {
    Data = AData;
    RunCount = 0;
  }
  // The next triple (blue, green, red); false once the runs end.
  bool ReadTriple(uint8_t* ATriple);
  // Skips up to ACount triples; the number skipped.
  int64_t SkipTriples(int64_t ACount);
};

// ---------------------------------------------------------------------------
// UIMG

// More than 14 bytes, "UIMG", 01 00, width and height not zero.
bool IsUimgHeader(const TCvByteView& AFile);
// ".bp4", ".c16", ".c01"... from the header's bits and packing; empty for an
// unknown packing.
std::string GetUimgExtension(const TCvByteView& AHeader);

// ---------------------------------------------------------------------------
// Monochrome run-length codes. Each reader yields the picture bytes one at
// a time and fails where the data ends inside a run.

// STAD: fill marker F then n gives n + 1 fill bytes; run marker R then v, n
// gives n + 1 bytes v.
struct StadReader {
  TCvByteView Data;
  uint8_t FillMarker = 0, FillByte = 0, RunMarker = 0;
  int32_t Count = 0;
  uint8_t Value = 0;
  void Init(const TCvByteView& AData, uint8_t AFillMarker, uint8_t AFillByte, uint8_t ARunMarker);
  bool ReadByte(uint8_t& AByte);
};

// Public Painter: escape X, n, v gives n + 1 bytes v.
struct PublicPainterReader {
  TCvByteView Data;
  uint8_t Escape = 0;
  int32_t Count = 0;
  uint8_t Value = 0;
  void Init(const TCvByteView& AData, uint8_t AEscape);
  bool ReadByte(uint8_t& AByte);
};

// MegaPaint: 0x00 or 0xFF then n gives n + 1 such bytes.
struct MegaPaintReader {
  TCvByteView Data;
  int32_t Count = 0;
  uint8_t Value = 0;
  void Init(const TCvByteView& AData);
  bool ReadByte(uint8_t& AByte);
};

// Calamus: b >= 128 then v gives b - 127 bytes v; b < 128 gives the next b + 1 bytes.
struct CalamusReader {
  TCvByteView Data;
  int32_t RepeatCount = 0;
  int32_t LiteralCount = 0;
  uint8_t Value = 0;
  void Init(const TCvByteView& AData);
  bool ReadByte(uint8_t& AByte);
};

// "pM85" (rows in order) or "pM86" (byte columns), at least 8 bytes.
bool IsStadHeader(const TCvByteView& AFile);
bool IsStadRowOrder(const TCvByteView& AFile);

// MegaPaint geometry: width |w| + 1 from the signed word at 0 (packed when
// negative), height the word at 2 plus 1.
struct TCvMegaPaintGeometry {
  int64_t Width = 0;
  int64_t Height = 0;
  bool Packed = false;
  int64_t Bytes() const { return (Width + 7) / 8 * Height; }
};
TCvMegaPaintGeometry ReadMegaPaintGeometry(const TCvByteView& AFile);
// The whole detection rule: page size, the packed stream or the exact size.
bool IsMegaPaintHeader(const TCvByteView& AFile);

// "CALAMUSCRG", the length at 14 equal to size - 24, width and height above
// 0 within the limits, the packed length inside the file, and a stream that
// gives exactly the picture's bytes.
bool IsCalamusHeader(const TCvByteView& AFile);
constexpr int64_t CalamusDataOffset = 42;

// ---------------------------------------------------------------------------
// PaintShop and Picworks

// "tm89PS" and more than 14 bytes.
bool IsPaintShopPscHeader(const TCvByteView& AFile);
constexpr int64_t PaintShopPscDataOffset = 14;

// AHeight lines of (AWidth + 7) div 8 bytes from the operation stream into
// AOutput (AOutputSize bytes, which must be the page's size) or, without
// output, only checked. The stream must end with exactly one 0xFF.
bool DecodePaintShopPsc(int32_t AWidth, int32_t AHeight, const TCvByteView& AData, uint8_t* AOutput,
                        int64_t AOutputSize);

constexpr int64_t PicworksScreenSize = 32000;
// The whole file's command records and data into a 32000-byte screen (or only checked).
bool DecodePicworks(const TCvByteView& AFile, uint8_t* AOutput);

}  // namespace CvPlatformAtariSTPages
