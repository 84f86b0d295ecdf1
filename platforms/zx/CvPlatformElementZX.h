#pragma once
// What the ElementZX writers and readers share: the platform's 16 colours
// (the ZX colour numbering, a channel on at 182 when dark and 255 when
// bright), the colours a two-frame screen shows, and the two screen layouts
// (the standard 6912-byte screen and the linear 512 x 192 HRC screen with
// one attribute per 8 x 4 cell).
#include <cstddef>
#include <cstdint>

#include "core/CvPalette.h"

namespace CvPlatformElementZX {

inline constexpr const char* ElementZXPlatformName = "EleMeNt ZX/MB03+";
constexpr uint8_t ElementZXLevel = 182;

// APalette := the 16 base colours in colour-number order.
void LoadElementZXPalette(TCvPalette256& APalette);
// APalette := 256 entries, entry i * 16 + j the byte-wise average (integer
// division of the sum) of base colours i and j; entries with j < i repeat
// entry j * 16 + i and carry the skip flag.
void BuildElementZXGigaPalette(TCvPalette256& APalette);

// One frame of a standard or HRC screen: where a pixel's byte and a cell's
// attribute lie, relative to the start of the frame.
struct TCvElementZXLayout {
  int32_t Width;
  int32_t Height;
  int32_t Columns;  // attribute cells across
  int32_t Rows;     // attribute cells down
  int32_t BitmapSize;
  int32_t FrameSize;  // bitmap and attributes
  bool Linear;        // HRC: rows one after the other, 64 bytes each

  size_t PixelOffset(int32_t X, int32_t Y) const;
  size_t AttrOffset(int32_t ACellX, int32_t ACellY) const {
    return size_t(BitmapSize) + size_t(ACellY) * size_t(Columns) + size_t(ACellX);
  }
};

inline constexpr TCvElementZXLayout ElementZXScrLayout{256, 192, 32, 24, 6144, 6912, false};
inline constexpr TCvElementZXLayout ElementZXHrcLayout{512, 192, 64, 48, 12288, 15360, true};

// HGFX files: APlaneCount bit planes of AWidth x AHeight pixels one after
// the other, then 2^APlaneCount colours of 3 bytes (B, G, R). Sizes are
// 64-bit so no plane count or size can wrap.
constexpr int64_t GetHGFXFileSize(int32_t AWidth, int32_t AHeight, int32_t APlaneCount) {
  return int64_t(APlaneCount) * (int64_t(AWidth) * AHeight / 8) + 3 * (int64_t(1) << APlaneCount);
}
// Hold-and-modify HGFX files: 8 planes of codes, then 64 colours.
constexpr int64_t GetHGFXHAMFileSize(int32_t AWidth, int32_t AHeight) {
  return int64_t(AWidth) * AHeight + 192;
}

}  // namespace CvPlatformElementZX
