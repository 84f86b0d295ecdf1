/*
 * Turns Commodore 64 picture files into bitmaps. Each engine's static Detect weighs a source by
 * size, load address, signature, extension or a trial unpack, its constructor sets geometry, texts
 * and views into the file, and Load draws with the palette type currently selected. The common
 * engine holds the cell arithmetic (40 by 25 cells, 8 bitmap bytes per cell) and the hires,
 * multicolour and FLI drawers that the family bases call. Packed formats decode through small
 * run-length cursors into FUnpacked in Unpack, and their Load calls UnpackOnce first, so views in
 * FData or FFrames may point into that buffer. Two-frame formats draw each frame apart and merge
 * them in AssembleTwoFrames.
 */
#include "platforms/western/CvOpenPlatformCommodore64.h"

#include <algorithm>
#include <cstring>

#include "app/sources/CvByteReaders.h"
#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "platforms/western/CvPlatformCommodore64.h"

namespace CvOpenPlatformCommodore64 {

// ---------------------------------------------------------------------------
// Character generator

namespace {

// Screen codes 0..127, 8 lines each.
constexpr uint8_t CharShapes[128][8] = {
    {0x3C, 0x66, 0x6E, 0x6E, 0x60, 0x62, 0x3C, 0x00},  // @
    {0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00},  // A
    {0x7C, 0x66, 0x66, 0x7C, 0x66, 0x66, 0x7C, 0x00},  // B
    {0x3C, 0x66, 0x60, 0x60, 0x60, 0x66, 0x3C, 0x00},  // C
    {0x78, 0x6C, 0x66, 0x66, 0x66, 0x6C, 0x78, 0x00},  // D
    {0x7E, 0x60, 0x60, 0x78, 0x60, 0x60, 0x7E, 0x00},  // E
    {0x7E, 0x60, 0x60, 0x78, 0x60, 0x60, 0x60, 0x00},  // F
    {0x3C, 0x66, 0x60, 0x6E, 0x66, 0x66, 0x3C, 0x00},  // G
    {0x66, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00},  // H
    {0x3C, 0x18, 0x18, 0x18, 0x18, 0x18, 0x3C, 0x00},  // I
    {0x1E, 0x0C, 0x0C, 0x0C, 0x0C, 0x6C, 0x38, 0x00},  // J
    {0x66, 0x6C, 0x78, 0x70, 0x78, 0x6C, 0x66, 0x00},  // K
    {0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x7E, 0x00},  // L
    {0x63, 0x77, 0x7F, 0x6B, 0x63, 0x63, 0x63, 0x00},  // M
    {0x66, 0x76, 0x7E, 0x7E, 0x6E, 0x66, 0x66, 0x00},  // N
    {0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x00},  // O
    {0x7C, 0x66, 0x66, 0x7C, 0x60, 0x60, 0x60, 0x00},  // P
    {0x3C, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x0E, 0x00},  // Q
    {0x7C, 0x66, 0x66, 0x7C, 0x78, 0x6C, 0x66, 0x00},  // R
    {0x3C, 0x66, 0x60, 0x3C, 0x06, 0x66, 0x3C, 0x00},  // S
    {0x7E, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00},  // T
    {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x00},  // U
    {0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0x18, 0x00},  // V
    {0x63, 0x63, 0x63, 0x6B, 0x7F, 0x77, 0x63, 0x00},  // W
    {0x66, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0x66, 0x00},  // X
    {0x66, 0x66, 0x66, 0x3C, 0x18, 0x18, 0x18, 0x00},  // Y
    {0x7E, 0x06, 0x0C, 0x18, 0x30, 0x60, 0x7E, 0x00},  // Z
    {0x3C, 0x30, 0x30, 0x30, 0x30, 0x30, 0x3C, 0x00},  // [
    {0x0C, 0x12, 0x30, 0x7C, 0x30, 0x62, 0xFC, 0x00},  // pound
    {0x3C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x3C, 0x00},  // ]
    {0x00, 0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x18},  // arrow up
    {0x00, 0x10, 0x30, 0x7F, 0x7F, 0x30, 0x10, 0x00},  // arrow left
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // space
    {0x18, 0x18, 0x18, 0x18, 0x00, 0x00, 0x18, 0x00},  // !
    {0x66, 0x66, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00},  // "
    {0x66, 0x66, 0xFF, 0x66, 0xFF, 0x66, 0x66, 0x00},  // #
    {0x18, 0x3E, 0x60, 0x3C, 0x06, 0x7C, 0x18, 0x00},  // $
    {0x62, 0x66, 0x0C, 0x18, 0x30, 0x66, 0x46, 0x00},  // %
    {0x3C, 0x66, 0x3C, 0x38, 0x67, 0x66, 0x3F, 0x00},  // &
    {0x06, 0x0C, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00},  // '
    {0x0C, 0x18, 0x30, 0x30, 0x30, 0x18, 0x0C, 0x00},  // (
    {0x30, 0x18, 0x0C, 0x0C, 0x0C, 0x18, 0x30, 0x00},  // )
    {0x00, 0x66, 0x3C, 0xFF, 0x3C, 0x66, 0x00, 0x00},  // *
    {0x00, 0x18, 0x18, 0x7E, 0x18, 0x18, 0x00, 0x00},  // +
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x30},  // ,
    {0x00, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00},  // -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x00},  // .
    {0x00, 0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0x00},  // /
    {0x3C, 0x66, 0x6E, 0x76, 0x66, 0x66, 0x3C, 0x00},  // 0
    {0x18, 0x18, 0x38, 0x18, 0x18, 0x18, 0x7E, 0x00},  // 1
    {0x3C, 0x66, 0x06, 0x0C, 0x30, 0x60, 0x7E, 0x00},  // 2
    {0x3C, 0x66, 0x06, 0x1C, 0x06, 0x66, 0x3C, 0x00},  // 3
    {0x06, 0x0E, 0x1E, 0x66, 0x7F, 0x06, 0x06, 0x00},  // 4
    {0x7E, 0x60, 0x7C, 0x06, 0x06, 0x66, 0x3C, 0x00},  // 5
    {0x3C, 0x66, 0x60, 0x7C, 0x66, 0x66, 0x3C, 0x00},  // 6
    {0x7E, 0x66, 0x0C, 0x18, 0x18, 0x18, 0x18, 0x00},  // 7
    {0x3C, 0x66, 0x66, 0x3C, 0x66, 0x66, 0x3C, 0x00},  // 8
    {0x3C, 0x66, 0x66, 0x3E, 0x06, 0x66, 0x3C, 0x00},  // 9
    {0x00, 0x00, 0x18, 0x00, 0x00, 0x18, 0x00, 0x00},  // :
    {0x00, 0x00, 0x18, 0x00, 0x00, 0x18, 0x18, 0x30},  // ;
    {0x0E, 0x18, 0x30, 0x60, 0x30, 0x18, 0x0E, 0x00},  // <
    {0x00, 0x00, 0x7E, 0x00, 0x7E, 0x00, 0x00, 0x00},  // =
    {0x70, 0x18, 0x0C, 0x06, 0x0C, 0x18, 0x70, 0x00},  // >
    {0x3C, 0x66, 0x06, 0x0C, 0x18, 0x00, 0x18, 0x00},  // ?
    {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},  // 64: graphics from here on
    {0x08, 0x1C, 0x3E, 0x7F, 0x7F, 0x1C, 0x3E, 0x00},
    {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18},
    {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
    {0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30},
    {0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C},
    {0x00, 0x00, 0x00, 0xE0, 0xF0, 0x38, 0x18, 0x18},
    {0x18, 0x18, 0x1C, 0x0F, 0x07, 0x00, 0x00, 0x00},
    {0x18, 0x18, 0x38, 0xF0, 0xE0, 0x00, 0x00, 0x00},
    {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xFF, 0xFF},
    {0xC0, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x03},
    {0x03, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC0},
    {0xFF, 0xFF, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0},
    {0xFF, 0xFF, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03},  // 80
    {0x00, 0x3C, 0x7E, 0x7E, 0x7E, 0x7E, 0x3C, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00},
    {0x36, 0x7F, 0x7F, 0x7F, 0x3E, 0x1C, 0x08, 0x00},
    {0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60},
    {0x00, 0x00, 0x00, 0x07, 0x0F, 0x1C, 0x18, 0x18},
    {0xC3, 0xE7, 0x7E, 0x3C, 0x3C, 0x7E, 0xE7, 0xC3},
    {0x00, 0x3C, 0x7E, 0x66, 0x66, 0x7E, 0x3C, 0x00},
    {0x18, 0x18, 0x66, 0x66, 0x18, 0x18, 0x3C, 0x00},
    {0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06},
    {0x08, 0x1C, 0x3E, 0x7F, 0x3E, 0x1C, 0x08, 0x00},
    {0x18, 0x18, 0x18, 0xFF, 0xFF, 0x18, 0x18, 0x18},
    {0xC0, 0xC0, 0x30, 0x30, 0xC0, 0xC0, 0x30, 0x30},
    {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18},
    {0x00, 0x00, 0x03, 0x3E, 0x76, 0x36, 0x36, 0x00},
    {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 96
    {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0},
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},
    {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0},
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},
    {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03},
    {0x00, 0x00, 0x00, 0x00, 0xCC, 0xCC, 0x33, 0x33},
    {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80},
    {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03},
    {0x18, 0x18, 0x18, 0x1F, 0x1F, 0x18, 0x18, 0x18},
    {0x00, 0x00, 0x00, 0x00, 0x0F, 0x0F, 0x0F, 0x0F},
    {0x18, 0x18, 0x18, 0x1F, 0x1F, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0xF8, 0xF8, 0x18, 0x18, 0x18},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF},
    {0x00, 0x00, 0x00, 0x1F, 0x1F, 0x18, 0x18, 0x18},  // 112
    {0x18, 0x18, 0x18, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x18, 0x18, 0x18},
    {0x18, 0x18, 0x18, 0xF8, 0xF8, 0x18, 0x18, 0x18},
    {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0},
    {0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0},
    {0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07},
    {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
    {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0xFF, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0xF0, 0xF0, 0xF0, 0xF0},
    {0x0F, 0x0F, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00},
    {0x18, 0x18, 0x18, 0xF8, 0xF8, 0x00, 0x00, 0x00},
    {0xF0, 0xF0, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x00},
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},
};

// Builds the 2048-byte character generator at compile time: codes 0..127 copy CharShapes line by
// line, and codes 128..255 hold the bitwise complement of the same shape, so the reversed form of
// code c sits 1024 bytes further on. Byte c * 8 + l is line l of code c.
constexpr std::array<uint8_t, 2048> BuildCharRom() {
  std::array<uint8_t, 2048> rom{};
  for (size_t code = 0; code < 128; ++code)
    for (size_t line = 0; line < 8; ++line) {
      rom[code * 8 + line] = CharShapes[code][line];
      rom[(code + 128) * 8 + line] = uint8_t(~CharShapes[code][line]);
    }
  // The machine's reversed at sign differs from the inverse in one line.
  rom[128 * 8 + 5] = 0x99;
  return rom;
}

}  // namespace

// Filled once at static initialisation; the text reader indexes it with code * 8 + line for any
// screen code 0..255, so no bounds check is needed there.
const std::array<uint8_t, 2048> Commodore64CharRom = BuildCharRom();

// ---------------------------------------------------------------------------
// Base

namespace {

// A full screen is 40 by 25 cells of 8 by 8 pixels: 320 by 200 hires pixels, 1000 screen or colour
// bytes and 8000 bitmap bytes.
constexpr int32_t CellColumns = 40;
constexpr int32_t CellRows = 25;

// The bitmap byte of cell (ARow, ACol), line AK.
int64_t BitmapOffset(int32_t ARow, int32_t ACol, int32_t AK) { return int64_t(ARow) * 320 + ACol * 8 + AK; }
int64_t CellOffset(int32_t ARow, int32_t ACol) { return int64_t(ARow) * CellColumns + ACol; }

// The 2-bit pixel values of every bitmap byte of the cell rows that fit
// ABitmap, each handed to APut(x of the byte's first pixel pair, y, row,
// column, line, value index i, value).
template <class TPut>
void ForEachPair(const TCvBitmapData& ABitmap, const TCvByteView& ABitmapData, TPut APut) {
  // Only whole cell rows that fit the target are visited, so a bitmap of 56 lines gets 7 rows and
  // one of 200 gets all 25; taller targets still stop at 25.
  const int32_t rows = std::min(CellRows, ABitmap.Height() / 8);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < CellColumns; ++c)
      for (int32_t k = 0; k < 8; ++k) {
        // Each cell's 8 bitmap bytes lie together, top line first, which is why k is the innermost
        // loop.
        const uint8_t bits = ABitmapData.Byte(BitmapOffset(r, c, k));
        // Pair i sits at bits 7-6 for i = 0 down to bits 1-0 for i = 3; byte 0xE4 gives the values
        // 3, 2, 1, 0 from left to right.
        for (int32_t i = 0; i < 4; ++i) APut(r, c, k, i, (bits >> (6 - 2 * i)) & 3);
      }
}

// A multicolour pixel pair at normal or double width.
void PutPair(TCvBitmapData& ABitmap, bool AWide, int32_t ACol, int32_t AI, int32_t Y, int32_t AColor) {
  // Wide mode doubles each pair into a 320-column frame, so cell column c starts at x = c * 8;
  // narrow mode writes one pixel per pair into 160 columns starting at c * 4.
  if (AWide) {
    const int32_t x = ACol * 8 + 2 * AI;
    ABitmap.SetPixel(x, Y, AColor);
    ABitmap.SetPixel(x + 1, Y, AColor);
  } else {
    ABitmap.SetPixel(ACol * 4 + AI, Y, AColor);
  }
}

// Standard multicolour rules: value 0 is the background, 1 the high nibble of the cell's screen
// byte, 2 its low nibble, and 3 the colour RAM nibble, or AFixedColor for every cell when
// AColorRam is null. With screen byte 0x5A, value 1 draws colour 5 and value 2 colour 10.
void DrawLoResAny(TCvBitmapData& ABitmap, bool AWide, const TCvByteView& ABitmapData, uint8_t ABackground,
                  const TCvByteView& AScreen, const TCvByteView* AColorRam, uint8_t AFixedColor) {
  ForEachPair(ABitmap, ABitmapData, [&](int32_t r, int32_t c, int32_t k, int32_t i, int32_t v) {
    // Only the low nibble of the background byte is used, so stray high bits in a file do not
    // matter.
    int32_t color = ABackground & 15;
    // The screen byte's high nibble needs no mask, since shifting an 8-bit value right by 4 leaves
    // 0..15.
    if (v == 1) color = AScreen.Byte(CellOffset(r, c)) >> 4;
    else if (v == 2) color = AScreen.Byte(CellOffset(r, c)) & 15;
    else if (v == 3) color = (AColorRam ? AColorRam->Byte(CellOffset(r, c)) : AFixedColor) & 15;
    PutPair(ABitmap, AWide, c, i, r * 8 + k, color);
  });
}

// FLI variant: the screen for line k of a cell row comes from bank k of AScreens, so the two
// nibble colours may change on every raster line, and value 0 can take a per-line background from
// ALineBackgrounds instead of one byte.
void DrawLoResFLIAny(TCvBitmapData& ABitmap, bool AWide, const TCvByteView& ABitmapData, uint8_t ABackground,
                     const TCvByteView& ALineBackgrounds, const TCvCommodore64Screens& AScreens,
                     const TCvByteView& AColorRam) {
  // An empty table means a single background for every line; otherwise the table is read at the
  // raster line y for each value-0 pixel.
  const bool lineBackgrounds = !ALineBackgrounds.Empty();
  ForEachPair(ABitmap, ABitmapData, [&](int32_t r, int32_t c, int32_t k, int32_t i, int32_t v) {
    const int32_t y = r * 8 + k;
    int32_t color;
    // Value 0 is tested first, so the background reaches every column; in the first three cell
    // columns values 1 and 2 then draw colour 15 and value 3 colour 9 without reading the banks or
    // colour RAM.
    if (v == 0) color = (lineBackgrounds ? ALineBackgrounds.Byte(y) : ABackground) & 15;
    else if (c < 3) color = v == 3 ? 9 : 15;
    else if (v == 1) color = AScreens[size_t(k)].Byte(CellOffset(r, c)) >> 4;
    else if (v == 2) color = AScreens[size_t(k)].Byte(CellOffset(r, c)) & 15;
    else color = AColorRam.Byte(CellOffset(r, c)) & 15;
    PutPair(ABitmap, AWide, c, i, y, color);
  });
}

}  // namespace

// Every engine starts with the hires aspect set and the dark palette of the two machine palettes
// offered; subclass constructors switch to low-res aspects or other palette types afterwards.
TCvCommodore64CommonEngine::TCvCommodore64CommonEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {
  FPlatformName = "Commodore 64";
  FPaletteTypes = {TCvPaletteType::ptCommandore64Dark, TCvPaletteType::ptCommandore64Light};
  FPaletteType = TCvPaletteType::ptCommandore64Dark;
  SetHiResAspects();
}

// Clears the allowed set before filling it, so switching between hires and low-res never leaves
// aspects of the other set behind.
void TCvCommodore64CommonEngine::SetHiResAspects() {
  FPixelAspects.reset();
  for (const TCvPixelAspect a : {TCvPixelAspect::pa0_7500NTSC, TCvPixelAspect::pa0_7617NTSCOld,
                                 TCvPixelAspect::pa0_9077PALN, TCvPixelAspect::pa0_9365PAL, TCvPixelAspect::pa1x1})
    FPixelAspects.set(size_t(a));
  FDefaultPixelAspect = TCvPixelAspect::pa0_9365PAL;
}

// Only the width and the aspect set change here; height, bits and frame count stay as SetGeometry
// left them. Wide means pairs doubled into 320 columns, narrow one pixel per pair in 160 columns.
void TCvCommodore64CommonEngine::SetWideOrNarrow(bool AWide) {
  if (AWide) {
    FWidth = 320;
    SetHiResAspects();
  } else {
    FWidth = 160;
    SetLoResAspects();
  }
}

// The low-res set holds wider pixel shapes, matching one pixel per multicolour pair at 160 across.
void TCvCommodore64CommonEngine::SetLoResAspects() {
  FPixelAspects.reset();
  for (const TCvPixelAspect a : {TCvPixelAspect::pa1x1, TCvPixelAspect::pa1_5000NTSC, TCvPixelAspect::pa1_5234NTSCOld,
                                 TCvPixelAspect::pa1_8154PALN, TCvPixelAspect::pa1_8730PAL, TCvPixelAspect::pa2x1})
    FPixelAspects.set(size_t(a));
  FDefaultPixelAspect = TCvPixelAspect::pa1_8730PAL;
}

// Fills FPalette for the palette type selected now; every Load that creates a bitmap over FPalette
// calls this first, so a changed selection takes effect on the next load.
void TCvCommodore64CommonEngine::LoadSelectedPalette() {
  CvPlatformCommodore64::GetCommodore64Palette(*FPalette, FPaletteType);
}

// Plain setters; the two-frame engines pass 2 as the frame count.
void TCvCommodore64CommonEngine::SetGeometry(int32_t AWidth, int32_t AHeight, int32_t ABits, int32_t AFrames) {
  FWidth = AWidth;
  FHeight = AHeight;
  FBits = ABits;
  FFrameCount = AFrames;
}

// The default extension is stored without a dot, while HasExtension compares against dotted
// entries.
void TCvCommodore64CommonEngine::SetTexts(const std::string& AFormatName, const std::string& ADefaultExtension) {
  FFormatName = AFormatName;
  FDefaultExtension = ADefaultExtension;
}

// True when ASource.Extension() equals any entry by string comparison, so each entry carries its
// leading dot.
bool TCvCommodore64CommonEngine::HasExtension(const TCvLoadSource& ASource,
                                              std::initializer_list<const char*> AExtensions) {
  return std::any_of(AExtensions.begin(), AExtensions.end(),
                     [&](const char* AExtension) { return ASource.Extension() == AExtension; });
}

uint16_t TCvCommodore64CommonEngine::LoadAddress(const TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // Files under two bytes report address 0, so they can only match rows or tests that accept a
  // zero load address.
  return data.Has(0, 2) ? data.Word(0) : 0;
}

TCvDetectResult TCvCommodore64CommonEngine::SizeEvidence(bool AExtension) {
  // Content and exact size are always claimed, the extension flag only when AExtension holds;
  // callers use it once size and address have already matched.
  TCvDetectResult result = TCvDetectFlag::Content | TCvDetectFlag::ExactSize;
  if (AExtension) result |= TCvDetectFlag::Extension;
  return result;
}

// Draws all 25 rows from a single bitmap with colour indices 0 and 1, passed in the same order the
// text reader passes background and ink.
void TCvCommodore64CommonEngine::DrawHiResMono(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData) {
  for (int32_t r = 0; r < CellRows; ++r)
    for (int32_t c = 0; c < CellColumns; ++c)
      for (int32_t k = 0; k < 8; ++k)
        PutInkPaperByte(ABitmap, ABitmapData.Byte(BitmapOffset(r, c, k)), 0, 1, c, r * 8 + k, 8);
}

// Hires with one screen byte per cell: the low nibble and the high nibble are passed in the order
// the text reader uses for background and ink, so set bits take the high nibble.
void TCvCommodore64CommonEngine::DrawHiRes(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData,
                                           const TCvByteView& AScreen) {
  for (int32_t r = 0; r < CellRows; ++r)
    for (int32_t c = 0; c < CellColumns; ++c) {
      // The colour byte is read once per cell and shared by its 8 lines, so colours can change
      // only from cell to cell.
      const uint8_t colors = AScreen.Byte(CellOffset(r, c));
      for (int32_t k = 0; k < 8; ++k)
        PutInkPaperByte(ABitmap, ABitmapData.Byte(BitmapOffset(r, c, k)), colors & 15, colors >> 4, c, r * 8 + k, 8);
    }
}

// Hires FLI: bank k gives the colours of line k of every cell, so colours may change on each
// raster line. Rows stop at the bitmap height, letting 192-line pictures end after 24 rows.
void TCvCommodore64CommonEngine::DrawHiResFLI(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData,
                                              const TCvCommodore64Screens& AScreens) {
  const int32_t rows = std::min(CellRows, ABitmap.Height() / 8);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < CellColumns; ++c)
      for (int32_t k = 0; k < 8; ++k) {
        const uint8_t colors = AScreens[size_t(k)].Byte(CellOffset(r, c));
        PutInkPaperByte(ABitmap, ABitmapData.Byte(BitmapOffset(r, c, k)), colors & 15, colors >> 4, c, r * 8 + k, 8);
      }
}

void TCvCommodore64CommonEngine::DrawLoRes(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData,
                                           uint8_t ABackground, const TCvByteView& AScreen,
                                           const TCvByteView& AColorRam) {
  DrawLoResAny(ABitmap, false, ABitmapData, ABackground, AScreen, &AColorRam, 0);
}

// For layouts without colour RAM: every value-3 pixel takes AColor.
void TCvCommodore64CommonEngine::DrawLoResFixedColor(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData,
                                                     uint8_t ABackground, const TCvByteView& AScreen,
                                                     uint8_t AColor) {
  DrawLoResAny(ABitmap, false, ABitmapData, ABackground, AScreen, nullptr, AColor);
}

void TCvCommodore64CommonEngine::DrawLoResWide(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData,
                                               uint8_t ABackground, const TCvByteView& AScreen,
                                               const TCvByteView& AColorRam) {
  DrawLoResAny(ABitmap, true, ABitmapData, ABackground, AScreen, &AColorRam, 0);
}

// Both FLI wrappers only pick the narrow or wide pair placement; the colour rules are the same.
void TCvCommodore64CommonEngine::DrawLoResFLI(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData,
                                              uint8_t ABackground, const TCvByteView& ALineBackgrounds,
                                              const TCvCommodore64Screens& AScreens, const TCvByteView& AColorRam) {
  DrawLoResFLIAny(ABitmap, false, ABitmapData, ABackground, ALineBackgrounds, AScreens, AColorRam);
}

void TCvCommodore64CommonEngine::DrawLoResFLIWide(TCvBitmapData& ABitmap, const TCvByteView& ABitmapData,
                                                  uint8_t ABackground, const TCvByteView& ALineBackgrounds,
                                                  const TCvCommodore64Screens& AScreens,
                                                  const TCvByteView& AColorRam) {
  DrawLoResFLIAny(ABitmap, true, ABitmapData, ABackground, ALineBackgrounds, AScreens, AColorRam);
}

// Builds a merged picture: the result bitmap uses FPalette at FWidth by FHeight, two frames over
// FPalette2 are added and drawn by ADraw with index 0 and 1, and CombineScreens merges them into
// the result.
std::unique_ptr<TCvBitmap> TCvCommodore64CommonEngine::AssembleTwoFrames(
    bool AShift, const std::function<void(TCvBitmap&, int32_t)>& ADraw) {
  // Runs before the frames are added, since AddFrame is handed FPalette2.
  MakeGigascreenPalette();
  std::unique_ptr<TCvBitmap> result =
      MakeOpenedPicture(FWidth, FHeight, [&] { return std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get()); });
  TCvBitmap* first = result->AddFrame(FPalette2.get());
  TCvBitmap* second = result->AddFrame(FPalette2.get());
  ADraw(*first, 0);
  ADraw(*second, 1);
  // Wide multicolour callers pass true, so the second frame is moved one pixel horizontally before
  // merging; hires callers pass false and keep both frames aligned.
  if (AShift) ShiftHorizontally(*second, 1, 0);
  CombineScreens(*result);
  return result;
}

// ---------------------------------------------------------------------------
// Family bases

std::unique_ptr<TCvBitmap> TCvCommodore64CommonTextEngine::Load() {
  // Draws 25 rows of 40 character cells: each screen code picks 8 lines from the generator, the
  // colour RAM nibble is the ink, and the low nibble of FBackground fills clear bits.
  UnpackOnce();
  LoadSelectedPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(320, 200, FPalette.get());
  const int32_t background = FBackground & 15;
  for (int32_t r = 0; r < CellRows; ++r)
    for (int32_t c = 0; c < CellColumns; ++c) {
      // Any byte 0..255 indexes the 2048-byte generator directly, reversed codes included; code
      // 129 reads bytes 1032..1039.
      const int32_t code = FScreenCodes.Byte(CellOffset(r, c));
      const int32_t ink = FColorRam.Byte(CellOffset(r, c)) & 15;
      for (int32_t l = 0; l < 8; ++l)
        PutInkPaperByte(*bitmap, Commodore64CharRom[size_t(code * 8 + l)], background, ink, c, r * 8 + l, 8);
    }
  return bitmap;
}

// Two-colour readers offer plain and reversed black and white instead of the machine palettes.
TCvCommodore64CommonHiResBWEngine::TCvCommodore64CommonHiResBWEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  SetGeometry(320, 200, 1);
  FPaletteTypes = {TCvPaletteType::ptBW, TCvPaletteType::ptWB};
  FPaletteType = TCvPaletteType::ptBW;
}

// Multicolour at one pixel per pair: 160 by 200 with the low-res aspect set.
TCvCommodore64CommonLoResEngine::TCvCommodore64CommonLoResEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  SetGeometry(160, 200, 4);
  SetLoResAspects();
}

// FData's views point into the file for plain dumps or into FUnpacked once UnpackOnce has run, so
// the order of these calls matters for packed readers.
std::unique_ptr<TCvBitmap> TCvCommodore64CommonLoResEngine::Load() {
  UnpackOnce();
  LoadSelectedPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(160, 200, FPalette.get());
  DrawLoRes(*bitmap, FData.Bitmap, FData.Background, FData.Screen, FData.ColorRam);
  return bitmap;
}

// Two frames at 320 across; AfterConstruction narrows to 160 when the subclass left FWide false.
TCvCommodore64CommonLoResGigascreenEngine::TCvCommodore64CommonLoResGigascreenEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  SetGeometry(320, 200, 4, 2);
}

// Reads FWide, which subclass constructors set, so width and aspect set follow the file's mode.
void TCvCommodore64CommonLoResGigascreenEngine::AfterConstruction() {
  SetWideOrNarrow(FWide);
}

std::unique_ptr<TCvBitmap> TCvCommodore64CommonLoResGigascreenEngine::Load() {
  UnpackOnce();
  LoadSelectedPalette();
  // FWide picks both the drawer and whether the second frame is shifted before merging.
  return AssembleTwoFrames(FWide, [&](TCvBitmap& AFrame, int32_t AIndex) {
    const TCvCommodore64LoResData& d = FFrames[size_t(AIndex)];
    if (FWide) DrawLoResWide(AFrame, d.Bitmap, d.Background, d.Screen, d.ColorRam);
    else DrawLoRes(AFrame, d.Bitmap, d.Background, d.Screen, d.ColorRam);
  });
}

TCvCommodore64CommonLoResFLIEngine::TCvCommodore64CommonLoResFLIEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  // Narrow only: FLI single frames are drawn at 160 by 200.
  SetGeometry(160, 200, 4);
  SetLoResAspects();
}

std::unique_ptr<TCvBitmap> TCvCommodore64CommonLoResFLIEngine::Load() {
  UnpackOnce();
  LoadSelectedPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(160, 200, FPalette.get());
  DrawLoResFLI(*bitmap, FData.Bitmap, FData.Background, FData.LineBackgrounds, FData.Screens, FData.ColorRam);
  return bitmap;
}

TCvCommodore64CommonLoResBFLIGigascreenEngine::TCvCommodore64CommonLoResBFLIGigascreenEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  // 160 by 400: two 200-line halves stacked one above the other.
  SetGeometry(160, 400, 4);
  SetLoResAspects();
}

TCvCommodore64CommonLoResFLIGigascreenEngine::TCvCommodore64CommonLoResFLIGigascreenEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  SetGeometry(320, 200, 4, 2);
}

void TCvCommodore64CommonLoResFLIGigascreenEngine::AfterConstruction() {
  SetWideOrNarrow(FWide);
}

std::unique_ptr<TCvBitmap> TCvCommodore64CommonLoResFLIGigascreenEngine::Load() {
  UnpackOnce();
  LoadSelectedPalette();
  return AssembleTwoFrames(FWide, [&](TCvBitmap& AFrame, int32_t AIndex) {
    const TCvCommodore64LoResFLIData& d = FFrames[size_t(AIndex)];
    if (FWide) DrawLoResFLIWide(AFrame, d.Bitmap, d.Background, d.LineBackgrounds, d.Screens, d.ColorRam);
    else DrawLoResFLI(AFrame, d.Bitmap, d.Background, d.LineBackgrounds, d.Screens, d.ColorRam);
  });
}

TCvCommodore64CommonHiResEngine::TCvCommodore64CommonHiResEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  SetGeometry(320, 200, 4);
}

std::unique_ptr<TCvBitmap> TCvCommodore64CommonHiResEngine::Load() {
  UnpackOnce();
  LoadSelectedPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(320, 200, FPalette.get());
  DrawHiRes(*bitmap, FData.Bitmap, FData.Screen);
  return bitmap;
}

TCvCommodore64Common4btEngine::TCvCommodore64Common4btEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  SetGeometry(320, 200, 4);
}

// The unpacked data holds 8 by 8 cells of 32 bytes, cells left to right and then down; each byte
// gives two pixels, high nibble first, and each nibble is a grey-ordered value turned into a
// colour number by the table below.
std::unique_ptr<TCvBitmap> TCvCommodore64Common4btEngine::Load() {
  // GoDot's 16 grey-ordered values as colour numbers.
  static constexpr uint8_t GoDotColors[16] = {0, 6, 9, 11, 2, 4, 8, 12, 14, 10, 5, 15, 3, 7, 13, 1};
  UnpackOnce();
  LoadSelectedPalette();
  auto bitmap = MakeOpenedPicture(FWidth, FHeight,
                                  [&] { return std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get()); });
  const TCvByteView data(FUnpacked.data(), int64_t(FUnpacked.size()));
  // Cells across come from the width, so narrower pictures keep their own row length in the data.
  const int32_t across = FWidth / 8;
  for (int32_t r = 0; r < FHeight / 8; ++r)
    for (int32_t c = 0; c < across; ++c)
      for (int32_t j = 0; j < 32; ++j) {
        // Cell index r * across + c, times 32: in a 320-wide picture, cell (1, 2) starts at (1 *
        // 40 + 2) * 32 = 1344.
        const uint8_t b = data.Byte((int64_t(r) * across + c) * 32 + j);
        const int32_t x = c * 8 + (j % 4) * 2, y = r * 8 + j / 4;
        bitmap->SetPixel(x, y, GoDotColors[b >> 4]);
        bitmap->SetPixel(x + 1, y, GoDotColors[b & 15]);
      }
  return bitmap;
}

TCvCommodore64CommonHiResGigascreenEngine::TCvCommodore64CommonHiResGigascreenEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  SetGeometry(320, 200, 4, 2);
}

std::unique_ptr<TCvBitmap> TCvCommodore64CommonHiResGigascreenEngine::Load() {
  UnpackOnce();
  LoadSelectedPalette();
  // Hires pairs need no shift, so false is passed for both frames.
  return AssembleTwoFrames(false, [&](TCvBitmap& AFrame, int32_t AIndex) {
    DrawHiRes(AFrame, FFrames[size_t(AIndex)].Bitmap, FFrames[size_t(AIndex)].Screen);
  });
}

TCvCommodore64CommonHiResFLIEngine::TCvCommodore64CommonHiResFLIEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  SetGeometry(320, 200, 4);
}

std::unique_ptr<TCvBitmap> TCvCommodore64CommonHiResFLIEngine::Load() {
  UnpackOnce();
  LoadSelectedPalette();
  // FWidth and FHeight rather than fixed sizes, since some readers set a height of 192.
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  DrawHiResFLI(*bitmap, FData.Bitmap, FData.Screens);
  return bitmap;
}

TCvCommodore64CommonHiResFLIGigascreenEngine::TCvCommodore64CommonHiResFLIGigascreenEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  SetGeometry(320, 200, 4, 2);
}

std::unique_ptr<TCvBitmap> TCvCommodore64CommonHiResFLIGigascreenEngine::Load() {
  UnpackOnce();
  LoadSelectedPalette();
  return AssembleTwoFrames(false, [&](TCvBitmap& AFrame, int32_t AIndex) {
    DrawHiResFLI(AFrame, FFrames[size_t(AIndex)].Bitmap, FFrames[size_t(AIndex)].Screens);
  });
}

// ---------------------------------------------------------------------------
// Run-length cursors

void TCvPrintfoxRleReader::Init(const uint8_t* AData, int32_t ASize) {
  // Sets up the cursor over a whole file: byte 0 names the kind, and the packed stream starts
  // after a one-byte header or, for kind 'P', after the first zero byte following byte 0. Null or
  // empty input, or a 'P' file with no zero, leaves the cursor ended, so every ReadByte fails.
  Position = AData;
  Remaining = std::max(ASize, 0);
  Kind = 0;
  RunCount = 0;
  Ended = Remaining < 1 || !AData;
  if (Ended) return;
  Kind = AData[0];
  int32_t header = 1;
  if (Kind == 'P') {
    // The header runs up to and including the first zero byte after byte 0.
    const void* zero = Remaining > 1 ? std::memchr(AData + 1, 0, size_t(Remaining - 1)) : nullptr;
    if (!zero) {
      Ended = true;
      Remaining = 0;
      return;
    }
    // The header length includes the zero: a zero at index 5 gives a header of 6 bytes, so data
    // starts at byte 6.
    header = int32_t(static_cast<const uint8_t*>(zero) - AData) + 1;
  }
  Position += header;
  Remaining -= header;
}

// Yields one byte per call: queued run copies first, then a plain byte, or for escape 0x9B a run.
// Kind 'P' runs take a one-byte count then the value, count 0 meaning 256; other kinds take a
// two-byte low-first count then the value, where count 0 ends the stream.
bool TCvPrintfoxRleReader::ReadByte(uint8_t& AByte) {
  if (RunCount > 0) {
    --RunCount;
    AByte = RunValue;
    return true;
  }
  if (Ended || Remaining <= 0) return false;
  const uint8_t b = *Position++;
  --Remaining;
  if (b != 0x9B) {
    AByte = b;
    return true;
  }
  const bool wide = Kind != 'P';
  const int32_t need = wide ? 3 : 2;
  // A run header cut off by the end of the data ends the stream instead of reading past it.
  if (Remaining < need) {
    Ended = true;
    return false;
  }
  // In the wide form, escape 0x9B then 0x05, 0x01, 0xAA gives 0x0105 = 261 copies of 0xAA: one
  // returned now and 260 queued in RunCount.
  int32_t count = wide ? Position[0] | (Position[1] << 8) : Position[0];
  RunValue = Position[need - 1];
  Position += need;
  Remaining -= need;
  if (count == 0) {
    if (wide) {
      Ended = true;
      return false;
    }
    count = 256;
  }
  // One copy is returned at once, so only count - 1 are queued.
  RunCount = count - 1;
  AByte = RunValue;
  return true;
}

// The 12-byte header holds the two escape bytes at offsets 10 and 11, and packed data starts at
// 12; input under 12 bytes ends the cursor at once.
void TCvBdpRleReader::Init(const uint8_t* AData, int32_t ASize) {
  RunCount = 0;
  Ended = !AData || ASize < 12;
  Position = Ended ? nullptr : AData + 12;
  Remaining = Ended ? 0 : ASize - 12;
  EscapeA = Ended ? 0 : AData[10];
  EscapeB = Ended ? 0 : AData[11];
}

// Same run scheme with two escapes taken from the header: EscapeA brings a one-byte count then the
// value (0 means 256), EscapeB a two-byte low-first count then the value, where count 0 ends the
// stream. When both escapes are equal, the byte is treated as EscapeB.
bool TCvBdpRleReader::ReadByte(uint8_t& AByte) {
  if (RunCount > 0) {
    --RunCount;
    AByte = RunValue;
    return true;
  }
  if (Ended || Remaining <= 0) return false;
  const uint8_t b = *Position++;
  --Remaining;
  if (b != EscapeA && b != EscapeB) {
    AByte = b;
    return true;
  }
  const bool isB = b == EscapeB;
  const int32_t need = isB ? 3 : 2;
  if (Remaining < need) {
    Ended = true;
    return false;
  }
  int32_t count = isB ? Position[0] | (Position[1] << 8) : Position[0];
  RunValue = Position[need - 1];
  Position += need;
  Remaining -= need;
  if (count == 0) {
    if (isB) {
      Ended = true;
      return false;
    }
    count = 256;
  }
  RunCount = count - 1;
  AByte = RunValue;
  return true;
}

namespace {

// How many bytes AReader yields, stopping after ALimit.
template <class TReader>
int32_t CountUnpacked(TReader& AReader, int32_t ALimit) {
  int32_t count = 0;
  uint8_t b = 0;
  while (count < ALimit && AReader.ReadByte(b)) ++count;
  return count;
}

// AReader's bytes into ABuffer from AOffset on, at most ACount of them.
template <class TReader>
void UnpackInto(TReader& AReader, std::vector<uint8_t>& ABuffer, size_t AOffset, size_t ACount) {
  uint8_t b = 0;
  for (size_t i = 0; i < ACount && AOffset + i < ABuffer.size() && AReader.ReadByte(b); ++i) ABuffer[AOffset + i] = b;
}

// The view borrows the vector's storage, so it stays usable only while the vector is not resized
// or destroyed; engines keep FUnpacked as a member for that reason.
TCvByteView BufferView(const std::vector<uint8_t>& ABuffer) {
  return TCvByteView(ABuffer.data(), int64_t(ABuffer.size()));
}

// The source's name with its last extension replaced by AExtension.
std::string ChangeExtension(const std::string& AName, const std::string& AExtension) {
  const size_t dot = AName.rfind('.');
  return (dot == std::string::npos ? AName : AName.substr(0, dot)) + AExtension;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text readers

namespace {

// Looks for a companion file named like the source with ".col" and accepts it only at 1002 bytes
// with load address 0x3400; anything else counts as absent.
const TCvLoadSourceRec* FindColorFile(TCvLoadSource& ASource) {
  const TCvLoadSourceRec* file = ASource.FindCompanion(ChangeExtension(ASource.Name(), ".col"));
  if (!file || file->Size != 1002 || file->View().Word(0) != 0x3400) return nullptr;
  return file;
}

}  // namespace

// The constructor checks the companion again and raises if it is gone; screen codes and colours
// both start after each file's 2-byte load address.
TCvCommodore64ScrColEngine::TCvCommodore64ScrColEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonTextEngine(ASource) {
  SetGeometry(320, 200, 4);
  SetTexts("PETSCII Editor", "scr");
  const TCvLoadSourceRec* colors = FindColorFile(ASource);
  if (!colors) RaiseInternalError();
  FScreenCodes = ASource.Bytes().Sub(2, Commodore64ScreenSize);
  FColorRam = colors->View().Sub(2, Commodore64ScreenSize);
}

TCvDetectResult TCvCommodore64ScrColEngine::Detect(TCvLoadSource& ASource) {
  // Size, extension and load address must all match before the companion is even looked up.
  if (ASource.Size() != 1002 || ASource.Extension() != ".scr" || LoadAddress(ASource) != 0x3000) return {};
  if (!FindColorFile(ASource)) return {};
  return SizeEvidence(true);
}

TCvCommodore64PetEngine::TCvCommodore64PetEngine(TCvLoadSource& ASource) : TCvCommodore64CommonTextEngine(ASource) {
  SetGeometry(320, 200, 4);
  SetTexts("PETSCII Editor", "pet");
  // One file holds both areas: codes at 2, the background byte at 1003 and colour RAM at 1026.
  const TCvByteView data = ASource.Bytes();
  FScreenCodes = data.Sub(2, Commodore64ScreenSize);
  FColorRam = data.Sub(1026, Commodore64ScreenSize);
  FBackground = data.Byte(1003);
}

TCvDetectResult TCvCommodore64PetEngine::Detect(TCvLoadSource& ASource) {
  // The extension only adds evidence; size and load address alone decide whether the file is
  // claimed.
  if (ASource.Size() != 2026 || LoadAddress(ASource) != 0x3000) return {};
  return SizeEvidence(HasExtension(ASource, {".pet"}));
}

TCvCommodore64PdrEngine::TCvCommodore64PdrEngine(TCvLoadSource& ASource) : TCvCommodore64CommonTextEngine(ASource) {
  SetGeometry(320, 200, 4);
  SetTexts("PetDraw64", "pdr");
  const TCvByteView data = ASource.Bytes();
  FScreenCodes = data.Sub(5, Commodore64ScreenSize);
  FColorRam = data.Sub(1029, Commodore64ScreenSize);
  FBackground = data.Byte(3);
}

TCvDetectResult TCvCommodore64PdrEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 2029 || LoadAddress(ASource) != 0x3171) return {};
  return SizeEvidence(HasExtension(ASource, {".pdr"}));
}

// ---------------------------------------------------------------------------
// Monochrome readers

TCvCommodore64HiResBWEngine::TCvCommodore64HiResBWEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResBWEngine(ASource) {
  // Picks the format name from size, load address and extension, mirroring Detect; an empty name
  // is kept when only size and address matched. Load reads only the 8000 bitmap bytes after the
  // address, whatever the file size.
  const int32_t size = ASource.Size();
  const uint16_t address = LoadAddress(ASource);
  if (size == 8002 && address == 0x2000) {
    if (HasExtension(ASource, {".hir", ".hpi"})) SetTexts("Art Studio", "hir");
    else if (HasExtension(ASource, {".fgs"})) SetTexts("Fun Graphics Machine", "fgs");
    else SetTexts("", "hir");
  } else if (size == 8002 && address == 0x6000) {
    SetTexts("Gigapaint", "gih");
  } else if (size == 8194 && address == 0x2000) {
    if (HasExtension(ASource, {".mon"})) SetTexts("Mono Magic", "mon");
    else if (HasExtension(ASource, {".gcd"})) SetTexts("Gigacad", "gcd");
    else SetTexts("", "mon");
  } else {
    // Reached only when size and address fit none of the three accepted cases.
    RaiseInternalError();
  }
}

TCvDetectResult TCvCommodore64HiResBWEngine::Detect(TCvLoadSource& ASource) {
  const int32_t size = ASource.Size();
  const uint16_t address = LoadAddress(ASource);
  // A 8002-byte file at 0x2000 with ".hbm" is claimed with the extension flag but gets the empty
  // name and "hir" in the constructor.
  if (size == 8002 && address == 0x2000) return SizeEvidence(HasExtension(ASource, {".hbm", ".hir", ".hpi", ".fgs"}));
  if (size == 8002 && address == 0x6000) return SizeEvidence(HasExtension(ASource, {".gih"}));
  if (size == 8194 && address == 0x2000) return SizeEvidence(HasExtension(ASource, {".mon", ".gcd"}));
  return {};
}

// Ignores the machine palettes: black and white is built with the flag set when the reversed type
// is selected.
std::unique_ptr<TCvBitmap> TCvCommodore64HiResBWEngine::Load() {
  SetBlackWhitePalette(FPaletteType == TCvPaletteType::ptWB);
  auto bitmap = std::make_unique<TCvBitmap1>(320, 200, FPalette.get());
  DrawHiResMono(*bitmap, Source().Bytes().Sub(2, Commodore64BitmapSize));
  return bitmap;
}

namespace {

// Ceiling on unpacked bytes for these files: 65536 = 8192 cells of 8 bytes.
constexpr int32_t PrintfoxMaxUnpacked = 65536;

// The picture of a Printfox or Pagefox file in cells across and down, from
// its first three bytes; false for another kind or no picture.
bool PrintfoxCells(const TCvByteView& AData, int32_t& ACellsAcross, int32_t& ACellsDown) {
  if (!AData.Has(0, 3)) return false;
  switch (AData[0]) {
    case 'B': ACellsAcross = 40, ACellsDown = 25; return true;
    case 'G': ACellsAcross = 80, ACellsDown = 50; return true;
    case 'P': ACellsAcross = AData[2], ACellsDown = AData[1]; break;
    default: return false;
  }
  const int32_t size = ACellsAcross * ACellsDown * 8;
  return size >= 1 && size <= PrintfoxMaxUnpacked;
}

// Cell after cell from ANext(byte), 8 lines each, bit 7 leftmost; stops
// where ANext answers False.
template <class TNext>
void FillCells(TCvBitmapData& ABitmap, int32_t ACellsAcross, int32_t ACellsDown, TNext ANext) {
  uint8_t b = 0;
  for (int32_t r = 0; r < ACellsDown; ++r)
    for (int32_t c = 0; c < ACellsAcross; ++c)
      for (int32_t k = 0; k < 8; ++k) {
        if (!ANext(b)) return;
        TCvSourceEngine::PutInkPaperByte(ABitmap, b, 0, 1, c, r * 8 + k, 8);
      }
}

}  // namespace

TCvCommodore64HiResBWBSEngine::TCvCommodore64HiResBWBSEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResBWEngine(ASource) {
  int32_t across = 0, down = 0;
  const TCvByteView data = ASource.Bytes();
  // Detect has checked the grid already; the constructor raises if it fails now.
  if (!PrintfoxCells(data, across, down)) RaiseInternalError();
  SetGeometry(across * 8, down * 8, 1);
  switch (data[0]) {
    case 'B': SetTexts("Printfox", "bs"); break;
    case 'G': SetTexts("Printfox", "gb"); break;
    default: SetTexts("Pagefox", "pg"); break;
  }
  // An empty list offers no palette choice; Load always builds black and white with the same flag.
  FPaletteTypes.clear();
}

TCvDetectResult TCvCommodore64HiResBWBSEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() < 4) return {};
  const uint8_t kind = data[0];
  // Each kind is accepted only with its own extension, before any unpacking is tried.
  if (!((kind == 'B' && HasExtension(ASource, {".bs"})) || (kind == 'G' && HasExtension(ASource, {".gb"})) ||
        (kind == 'P' && HasExtension(ASource, {".pg"}))))
    return {};
  int32_t across = 0, down = 0;
  if (!PrintfoxCells(data, across, down)) return {};
  TCvPrintfoxRleReader reader;
  reader.Init(data.Data(), int32_t(data.Size()));
  const int32_t count = CountUnpacked(reader, PrintfoxMaxUnpacked + 1);
  // The stream may run longer than the grid but must cover it: kind 'B' needs at least 8000 bytes.
  // No ExactSize flag is claimed.
  if (count > PrintfoxMaxUnpacked || count < across * down * 8) return {};
  return TCvDetectFlag::Content | TCvDetectFlag::Extension;
}

std::unique_ptr<TCvBitmap> TCvCommodore64HiResBWBSEngine::Load() {
  SetBlackWhitePalette(true);
  auto bitmap = MakeOpenedPicture(FWidth, FHeight,
                                  [&] { return std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get()); });
  const TCvByteView data = Source().Bytes();
  TCvPrintfoxRleReader reader;
  reader.Init(data.Data(), int32_t(data.Size()));
  // Cell counts come from the geometry set in the constructor, so the grid and the picture size
  // agree.
  FillCells(*bitmap, FWidth / 8, FHeight / 8, [&](uint8_t& AByte) { return reader.ReadByte(AByte); });
  return bitmap;
}

TCvCommodore64HiResBWGREngine::TCvCommodore64HiResBWGREngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResBWEngine(ASource) {
  const TCvByteView data = ASource.Bytes();
  // Byte 0 gives cells across and byte 1 cells down: 40 and 25 make 320 by 200.
  SetGeometry(data.Byte(0) * 8, data.Byte(1) * 8, 1);
  SetTexts("Star Painter", "gr");
  FPaletteTypes.clear();
}

TCvDetectResult TCvCommodore64HiResBWGREngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // The size must be exactly 2 + across * down * 8, which rejects a zero dimension since that file
  // would be only 2 bytes; 40 by 25 needs 8002.
  if (data.Size() <= 2 || data.Size() != int64_t(data[0]) * data[1] * 8 + 2) return {};
  return SizeEvidence(HasExtension(ASource, {".gr", ".cs"}));
}

std::unique_ptr<TCvBitmap> TCvCommodore64HiResBWGREngine::Load() {
  SetBlackWhitePalette(true);
  const int32_t across = FWidth / 8, down = FHeight / 8;
  // The cells must all be there before the picture is made.
  TCvByteView cells = Source().Bytes().Sub(2, int64_t(across) * down * 8);
  auto bitmap = MakeOpenedPicture(FWidth, FHeight,
                                  [&] { return std::make_unique<TCvBitmap1>(FWidth, FHeight, FPalette.get()); });
  FillCells(*bitmap, across, down, [&](uint8_t& AByte) {
    AByte = cells.TakeByte();
    return true;
  });
  return bitmap;
}

// ---------------------------------------------------------------------------
// Multicolour dumps

namespace {

// One row per known multicolour dump: size and load address select the row, and the four offsets,
// counted from the start of the file including its load address, locate 8000 bitmap bytes, 1000
// screen bytes, 1000 colour RAM bytes and the background byte.
struct TCvLoResDump {
  int32_t Size;
  uint16_t Address;
  uint16_t OtherAddress;  // a second load address of the same layout, or the first again
  const char* FormatName;
  const char* DefaultExtension;
  std::initializer_list<const char*> Extensions;
  int32_t Bitmap, Screen, ColorRam, Background;  // Background -1: always black
};

// FindLoResDump returns the first matching row, so row 0 claims every zero-address 10003-byte file
// and row 1 those at 0x2000 or 0x6000.
const TCvLoResDump LoResDumps[] = {
    {10003, 0x0000, 0x0000, "Koala Painter", "koa", {".koa"}, 2, 8002, 9002, 10002},
    {10003, 0x2000, 0x6000, "Koala Painter", "koa", {".gig", ".kla", ".koa"}, 2, 8002, 9002, 10002},
    {10003, 0x4000, 0x4000, "Interpaint", "ipt", {".ipt"}, 2, 8002, 9002, 10002},
    {10004, 0x4000, 0x4000, "Face Painter", "fpt", {".fpt"}, 2, 8002, 9002, 10003},
    {10006, 0x6000, 0x6000, "Run Paint", "rpm", {".rpm"}, 2, 8002, 9002, 10002},
    {10007, 0x8000, 0x8000, "Create with Garfield", "cwg", {".cwg"}, 2, 8002, 9002, 10002},
    {10018, 0x2000, 0x2000, "Advanced Art Studio", "ocp", {".ocp", ".mpi", ".mpic"}, 2, 8002, 9018, 9003},
    {10022, 0x18DC, 0x18DC, "Micro Illustrator", "mil", {".mil"}, 2022, 22, 1022, 8},
    {10050, 0x1800, 0x1800, "Picasso 64", "p64", {".p64"}, 2050, 1026, 2, 2049},
    {10050, 0x5800, 0x5800, "Vidcom 64", "vid", {".vid"}, 2050, 1026, 2, 2026},
    {10051, 0x5800, 0x5800, "Drazpaint", "drz", {".drz"}, 2050, 1026, 2, 10050},
    {10218, 0x3C00, 0x3C00, "Image System", "ism", {".ism", ".ims"}, 1026, 9218, 2, 9217},
    {10219, 0x7800, 0x7800, "Saracen Paint", "sar", {".sar"}, 1026, 2, 9218, 1010},
    {10242, 0x0000, 0xA000, "Blazing Paddles", "pi", {".pi", ".blp"}, 2, 8194, 9218, 8066},
    {10242, 0x4000, 0x4000, "Artist 64", "a64", {".a64"}, 2, 8194, 9218, 10241},
    {10242, 0x5800, 0x5800, "Dolphin Ed", "dol", {".dol"}, 2050, 1026, 2, 2026},
    {10242, 0x5C00, 0x5C00, "Rainbow Painter", "rp", {".rp"}, 1026, 2, 9218, -1},
    {10277, 0x7EEF, 0x7EEF, "CDU-Paint", "cdu", {".cdu"}, 275, 8275, 9275, 10275},
    {20482, 0x8000, 0x8000, "Cheese", "che", {".che"}, 2, 16898, 18434, 20479},
};

const TCvLoResDump* FindLoResDump(const TCvLoadSource& ASource) {
  const uint16_t address = TCvCommodore64CommonEngine::LoadAddress(ASource);
  for (const TCvLoResDump& dump : LoResDumps)
    if (ASource.Size() == dump.Size && (address == dump.Address || address == dump.OtherAddress)) return &dump;
  return nullptr;
}

TCvCommodore64LoResData LoResData(const TCvByteView& AData, int32_t ABitmap, int32_t AScreen, int32_t AColorRam,
                                  int32_t ABackground) {
  TCvCommodore64LoResData result;
  result.Bitmap = AData.Sub(ABitmap, Commodore64BitmapSize);
  result.Screen = AData.Sub(AScreen, Commodore64ScreenSize);
  result.ColorRam = AData.Sub(AColorRam, Commodore64ScreenSize);
  // A negative offset yields background 0 without reading the file.
  result.Background = ABackground < 0 ? 0 : AData.Byte(ABackground);
  return result;
}

}  // namespace

TCvCommodore64LoResEngine::TCvCommodore64LoResEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResEngine(ASource) {
  const TCvLoResDump* dump = FindLoResDump(ASource);
  if (!dump) RaiseInternalError();
  // Files at 0x2000 with ".gig" get another name and extension but keep the same layout.
  if (dump->Size == 10003 && dump->Address == 0x2000 && HasExtension(ASource, {".gig"}))
    SetTexts("Gigapaint", "gig");
  else
    SetTexts(dump->FormatName, dump->DefaultExtension);
  FData = LoResData(ASource.Bytes(), dump->Bitmap, dump->Screen, dump->ColorRam, dump->Background);
}

TCvDetectResult TCvCommodore64LoResEngine::Detect(TCvLoadSource& ASource) {
  const TCvLoResDump* dump = FindLoResDump(ASource);
  if (!dump) return {};
  const bool extension = std::any_of(dump->Extensions.begin(), dump->Extensions.end(),
                                     [&](const char* AExtension) { return ASource.Extension() == AExtension; });
  // A zero load address says little: only the extension vouches for it.
  if (dump == &LoResDumps[0]) return extension ? TCvDetectResult(TCvDetectFlag::Extension) : TCvDetectResult();
  return SizeEvidence(extension);
}

// This layout has no colour RAM: FColor from byte 8119 serves every value-3 pixel and
// FData.ColorRam stays empty.
TCvCommodore64LoResPmgEngine::TCvCommodore64LoResPmgEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResEngine(ASource) {
  SetTexts("Paint Magic", "pmg");
  const TCvByteView data = ASource.Bytes();
  FData.Bitmap = data.Sub(116, Commodore64BitmapSize);
  FData.Screen = data.Sub(8308, Commodore64ScreenSize);
  FData.Background = data.Byte(8116);
  FColor = data.Byte(8119);
}

TCvDetectResult TCvCommodore64LoResPmgEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 9332 || LoadAddress(ASource) != 0x3F8E) return {};
  return SizeEvidence(HasExtension(ASource, {".pmg"}));
}

// No UnpackOnce: every view was set up from the file in the constructor.
std::unique_ptr<TCvBitmap> TCvCommodore64LoResPmgEngine::Load() {
  LoadSelectedPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(160, 200, FPalette.get());
  DrawLoResFixedColor(*bitmap, FData.Bitmap, FData.Background, FData.Screen, FColor);
  return bitmap;
}

// ---------------------------------------------------------------------------
// Packed multicolour pictures

namespace {

// 10001 = 8000 bitmap, 1000 screen, 1000 colour RAM and one background byte; 20000 caps the
// open-ended streams.
constexpr int32_t BdpUnpackedSize = 10001;
constexpr int32_t PackedMaxUnpacked = 20000;
constexpr int32_t DrpUnpackedSize = 10049;
const char BdpSignature[] = "BDP 5.00";
const char DrpSignature[] = "DRAZPAINT 1.4";

// Escape 0xC2 and data from offset 2, right after the load address.
void InitAmi(TCvRleCountFirstReader& AReader, const TCvByteView& AData) {
  AReader.Init(AData.Data(), int32_t(AData.Size()), 0xC2, 0, 2, false);
}

void InitGg(TCvRleReader& AReader, const TCvByteView& AData) {
  AReader.Init(AData.Data(), int32_t(AData.Size()), 0xFE, 0, 2, false);
}

void InitDrp(TCvRleCountFirstReader& AReader, const TCvByteView& AData) {
  // The escape comes from offset 15, right after the 13-byte signature at 2, and data from 16; a
  // file of 15 bytes or fewer gets escape 0.
  AReader.Init(AData.Data(), int32_t(AData.Size()), AData.Size() > 15 ? AData[15] : 0, 0, 16, false);
}

// Amica Paint and compressed Koala: exactly 10001 bytes vouch for the file
// by themselves, up to 20000 only with the extension.
TCvDetectResult OpenEndedEvidence(int32_t ACount, bool AExtension) {
  if (ACount == BdpUnpackedSize) return TCvCommodore64CommonEngine::SizeEvidence(AExtension);
  // Streams longer than 10001 are tolerated up to 20000 only with the extension, and never with
  // ExactSize.
  if (ACount > BdpUnpackedSize && ACount <= PackedMaxUnpacked && AExtension)
    return TCvDetectFlag::Content | TCvDetectFlag::Extension;
  return {};
}

}  // namespace

TCvCommodore64LoResBdpEngine::TCvCommodore64LoResBdpEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResEngine(ASource) {
  SetTexts("Boogie Down Paint", "bdp");
}

TCvDetectResult TCvCommodore64LoResBdpEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // Signature at offset 2 before any unpacking.
  if (data.Size() <= 12 || LoadAddress(ASource) != 0x5000 || !data.Matches(2, BdpSignature, 8)) return {};
  TCvBdpRleReader reader;
  reader.Init(data.Data(), int32_t(data.Size()));
  // Limit 10002 against an expected 10001, so any longer stream fails here too.
  if (CountUnpacked(reader, BdpUnpackedSize + 1) != BdpUnpackedSize) return {};
  return SizeEvidence(HasExtension(ASource, {".bdp"}));
}

// Output starts at 0, so the areas sit at 0, 8000, 9000 and 10000 without a load address.
void TCvCommodore64LoResBdpEngine::Unpack() {
  FUnpacked.assign(BdpUnpackedSize, 0);
  const TCvByteView data = Source().Bytes();
  TCvBdpRleReader reader;
  reader.Init(data.Data(), int32_t(data.Size()));
  UnpackInto(reader, FUnpacked, 0, BdpUnpackedSize);
  FData = LoResData(BufferView(FUnpacked), 0, 8000, 9000, 10000);
}

TCvCommodore64LoResAmiEngine::TCvCommodore64LoResAmiEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResEngine(ASource) {
  SetTexts("Amica Paint", "ami");
}

TCvDetectResult TCvCommodore64LoResAmiEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= 2 || LoadAddress(ASource) != 0x4000) return {};
  TCvRleCountFirstReader reader;
  InitAmi(reader, data);
  // The trial counts up to 20001 so that OpenEndedEvidence can tell exact, longer and overlong
  // streams apart.
  return OpenEndedEvidence(CountUnpacked(reader, PackedMaxUnpacked + 1), HasExtension(ASource, {".ami", ".[b]"}));
}

void TCvCommodore64LoResAmiEngine::Unpack() {
  // Only the first 10001 bytes are kept, even when Detect accepted a longer stream.
  FUnpacked.assign(BdpUnpackedSize, 0);
  TCvRleCountFirstReader reader;
  InitAmi(reader, Source().Bytes());
  UnpackInto(reader, FUnpacked, 0, BdpUnpackedSize);
  FData = LoResData(BufferView(FUnpacked), 0, 8000, 9000, 10000);
}

TCvCommodore64LoResGgEngine::TCvCommodore64LoResGgEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResEngine(ASource) {
  SetTexts("Koala Painter compressed", "gg");
}

TCvDetectResult TCvCommodore64LoResGgEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= 2 || LoadAddress(ASource) != 0x6000) return {};
  TCvRleReader reader;
  InitGg(reader, data);
  return OpenEndedEvidence(CountUnpacked(reader, PackedMaxUnpacked + 1), HasExtension(ASource, {".gg"}));
}

// Writes from offset 2 into 10003 bytes, so the offsets 2, 8002, 9002 and 10002 of the plain
// zero-address row apply unchanged; bytes 0 and 1 stay zero.
void TCvCommodore64LoResGgEngine::Unpack() {
  FUnpacked.assign(10003, 0);
  TCvRleReader reader;
  InitGg(reader, Source().Bytes());
  UnpackInto(reader, FUnpacked, 2, BdpUnpackedSize);
  FData = LoResData(BufferView(FUnpacked), 2, 8002, 9002, 10002);
}

TCvCommodore64LoResDrpEngine::TCvCommodore64LoResDrpEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResEngine(ASource) {
  SetTexts("Drazpaint", "drp");
}

TCvDetectResult TCvCommodore64LoResDrpEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= 16 || LoadAddress(ASource) != 0x5800 || !data.Matches(2, DrpSignature, 13)) return {};
  TCvRleCountFirstReader reader;
  InitDrp(reader, data);
  // Exactly 10049 unpacked bytes are required.
  if (CountUnpacked(reader, DrpUnpackedSize + 1) != DrpUnpackedSize) return {};
  return SizeEvidence(HasExtension(ASource, {".drp"}));
}

// Output lands at 2 in 10051 bytes, giving the same offsets 2050, 1026, 2 and 10050 as the plain
// 10051-byte row of LoResDumps.
void TCvCommodore64LoResDrpEngine::Unpack() {
  FUnpacked.assign(10051, 0);
  TCvRleCountFirstReader reader;
  InitDrp(reader, Source().Bytes());
  UnpackInto(reader, FUnpacked, 2, DrpUnpackedSize);
  FData = LoResData(BufferView(FUnpacked), 2050, 1026, 2, 10050);
}

// ---------------------------------------------------------------------------
// Logo pictures

TCvCommodore64LoResCleEngine::TCvCommodore64LoResCleEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResEngine(ASource) {
  // Only 2 bits per pixel: the values index a four-entry palette built in Load, so neither screen
  // nor colour RAM is kept.
  SetGeometry(160, 200, 2);
  SetTexts("Centauri Logo-Editor", "cle");
  FData.Bitmap = ASource.Bytes().Sub(2, Commodore64BitmapSize);
}

TCvDetectResult TCvCommodore64LoResCleEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 8194 || LoadAddress(ASource) != 0x6000) return {};
  return SizeEvidence(HasExtension(ASource, {".cle"}));
}

// Copies four machine colours into FPalette2, then makes that the main palette: value 0 from byte
// 8004, values 1 and 2 from the high and low nibbles of byte 8002, value 3 from byte 8003. Pixels
// then store the raw 2-bit value.
std::unique_ptr<TCvBitmap> TCvCommodore64LoResCleEngine::Load() {
  LoadSelectedPalette();
  const TCvByteView data = Source().Bytes();
  const uint8_t colors12 = data.Byte(8002);
  CreatePalette2();
  FPalette2->Clear();
  for (const int32_t n : {data.Byte(8004) & 15, colors12 >> 4, colors12 & 15, data.Byte(8003) & 15})
    FPalette2->AddStdRGB(FPalette->GetStdRGB(n));
  // The machine palette is read before this line; after it FPalette holds the four entries only.
  FPalette->Assign(FPalette2.get());
  auto bitmap = std::make_unique<TCvBitmap4>(160, 200, FPalette.get());
  ForEachPair(*bitmap, FData.Bitmap,
              [&](int32_t r, int32_t c, int32_t k, int32_t i, int32_t v) { bitmap->SetPixel(c * 4 + i, r * 8 + k, v); });
  return bitmap;
}

TCvCommodore64LoResLp3Engine::TCvCommodore64LoResLp3Engine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResEngine(ASource) {
  SetGeometry(160, 400, 4);
  SetTexts("Logo-Painter", "lp3");
}

TCvDetectResult TCvCommodore64LoResLp3Engine::Detect(TCvLoadSource& ASource) {
  if ((ASource.Size() != 4098 && ASource.Size() != 4174) || LoadAddress(ASource) != 0x1800) return {};
  return SizeEvidence(HasExtension(ASource, {".lp3", ".gfx"}));
}

// Character mode: 2000 codes at offset 2 form 50 rows of 40 characters and the 2048-byte set at
// 2050 gives 8 multicolour lines per code, hence 400 lines. The 4174-byte variant carries its own
// four colours; otherwise fixed colour numbers are used.
std::unique_ptr<TCvBitmap> TCvCommodore64LoResLp3Engine::Load() {
  LoadSelectedPalette();
  const TCvByteView data = Source().Bytes();
  const TCvByteView codes = data.Sub(2, 2000);
  const TCvByteView charset = data.Sub(2050, 2048);
  std::array<int32_t, 4> colors{0, 10, 2, 1};
  if (data.Size() == 4174)
    colors = {data.Byte(2045) & 15, data.Byte(2047) & 15, data.Byte(2048) & 15, data.Byte(2046) & 7};
  auto bitmap = std::make_unique<TCvBitmap4>(160, 400, FPalette.get());
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 160; ++x) {
      const int32_t code = codes.Byte((y / 8) * 40 + x / 4);
      const uint8_t pattern = charset.Byte(int64_t(code) * 8 + y % 8);
      bitmap->SetPixel(x, y, colors[size_t((pattern >> (6 - 2 * (x % 4))) & 3)]);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Interlaced multicolour pictures

namespace {

constexpr int32_t DrazLaceSize = 18242;
// A packed file unpacks to the plain file minus its two address bytes.
constexpr int32_t DrazLaceUnpacked = 18240;
const char DrazLaceSignature[] = "DRAZLACE! 1.0";

// The two frames of a DrazLace image, which share screen and colour RAM.
void DrazLaceFrames(const TCvByteView& AData, std::array<TCvCommodore64LoResData, 2>& AFrames) {
  const uint8_t background = AData.Byte(10050);
  // The 8000-byte bitmap view of the first frame is at 2050, with the screen at 1026 and colour
  // RAM at 2; the second frame changes only the bitmap, to 10242.
  AFrames[0] = {background, AData.Sub(2050, Commodore64BitmapSize), AData.Sub(1026, Commodore64ScreenSize),
                AData.Sub(2, Commodore64ScreenSize)};
  AFrames[1] = AFrames[0];
  AFrames[1].Bitmap = AData.Sub(10242, Commodore64BitmapSize);
}

void InitDrazLace(TCvRleCountFirstReader& AReader, const TCvByteView& AData) {
  AReader.Init(AData.Data(), int32_t(AData.Size()), AData.Size() > 15 ? AData[15] : 0, 0, 16, false);
}

}  // namespace

// One engine serves two plain layouts: a 19434-byte file at 0x9C00 with two bitmaps, two screens
// and one colour RAM, always wide; otherwise the 18242-byte layout, where byte 10052 equal to 1
// selects wide mode.
TCvCommodore64LoResGigascreenEngine::TCvCommodore64LoResGigascreenEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResGigascreenEngine(ASource) {
  const TCvByteView data = ASource.Bytes();
  const uint16_t address = LoadAddress(ASource);
  if (data.Size() == 19434) {
    if (address != 0x9C00) RaiseInternalError();
    SetTexts("TruePaint", "mci");
    const TCvByteView colorRam = data.Sub(18434, Commodore64ScreenSize);
    const uint8_t background = data.Byte(1002);
    FFrames[0] = {background, data.Sub(1026, Commodore64BitmapSize), data.Sub(2, Commodore64ScreenSize), colorRam};
    FFrames[1] = {background, data.Sub(9218, Commodore64BitmapSize), data.Sub(17410, Commodore64ScreenSize),
                  colorRam};
    FWide = true;
    return;
  }
  SetTexts("DrazLace", "drl");
  if (data.Size() != DrazLaceSize || (address != 0x0000 && address != 0x5800)) return;
  DrazLaceFrames(data, FFrames);
  FWide = data.Byte(10052) == 1;
}

TCvDetectResult TCvCommodore64LoResGigascreenEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  const uint16_t address = LoadAddress(ASource);
  // A byte 10052 above 1 rejects the file, so the mode flag is only 0 or 1.
  if (data.Size() == DrazLaceSize && (address == 0x0000 || address == 0x5800) && data.Byte(10052) <= 1)
    return SizeEvidence(HasExtension(ASource, {".drl"}));
  if (data.Size() == 19434 && address == 0x9C00) return SizeEvidence(HasExtension(ASource, {".mci"}));
  return {};
}

// Unpacks in the constructor so FWide is known from the unpacked data before AfterConstruction
// reads it.
TCvCommodore64LoResGigascreenDrlEngine::TCvCommodore64LoResGigascreenDrlEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResGigascreenEngine(ASource) {
  SetTexts("DrazLace", "drl");
  Unpack();
}

TCvDetectResult TCvCommodore64LoResGigascreenDrlEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // Signature at offset 2, then a trial unpack of exactly 18240 bytes.
  if (data.Size() <= 16 || LoadAddress(ASource) != 0x5800 || !data.Matches(2, DrazLaceSignature, 13)) return {};
  TCvRleCountFirstReader reader;
  InitDrazLace(reader, data);
  if (CountUnpacked(reader, DrazLaceUnpacked + 1) != DrazLaceUnpacked) return {};
  return SizeEvidence(HasExtension(ASource, {".drl", ".dlp"}));
}

// Output at 2 rebuilds the plain 18242-byte layout, so the frame helper reads it with the same
// offsets.
void TCvCommodore64LoResGigascreenDrlEngine::Unpack() {
  FUnpacked.assign(DrazLaceSize, 0);
  TCvRleCountFirstReader reader;
  InitDrazLace(reader, Source().Bytes());
  UnpackInto(reader, FUnpacked, 2, DrazLaceUnpacked);
  const TCvByteView image = BufferView(FUnpacked);
  DrazLaceFrames(image, FFrames);
  FWide = image.Byte(10052) == 1;
}

TCvCommodore64LoResGigascreenMleEngine::TCvCommodore64LoResGigascreenMleEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResGigascreenEngine(ASource) {
  SetTexts("Multi-Lace Editor", "mle");
  FWide = true;
}

// The base call sets the wide width first; the geometry is then replaced by 320 by 56 with 2 bits
// and 2 frames.
void TCvCommodore64LoResGigascreenMleEngine::AfterConstruction() {
  TCvCommodore64CommonLoResGigascreenEngine::AfterConstruction();
  SetGeometry(320, 56, 2, 2);
}

TCvDetectResult TCvCommodore64LoResGigascreenMleEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 4098 || LoadAddress(ASource) != 0x2000) return {};
  return SizeEvidence(HasExtension(ASource, {".mle"}));
}

// Each frame is 2048 bytes of multicolour cells, 256 cells drawn 40 per row over 7 rows, with the
// four values mapped to fixed machine colours; the frame from offset 2050 comes first.
std::unique_ptr<TCvBitmap> TCvCommodore64LoResGigascreenMleEngine::Load() {
  LoadSelectedPalette();
  CreatePalette2();
  FPalette2->Clear();
  for (const int32_t n : {0, 9, 8, 5}) FPalette2->AddStdRGB(FPalette->GetStdRGB(n));
  FPalette->Assign(FPalette2.get());
  MakeGigascreenPalette();
  const TCvByteView data = Source().Bytes();
  const std::array<TCvByteView, 2> frames = {data.Sub(2050, 2048), data.Sub(2, 2048)};
  // The result is made before the frames because each frame is added to it.
  auto result = MakeOpenedPicture(320, 56, [&] { return std::make_unique<TCvBitmap4>(320, 56, FPalette.get()); });
  for (const TCvByteView& cells : frames) {
    TCvBitmap* frame = result->AddFrame(FPalette2.get());
    for (int32_t y = 0; y < 56; ++y)
      for (int32_t x = 0; x < 320; ++x) {
        const int32_t cell = x / 8 + (y / 8) * 40;
        // Cells past 255 lie beyond the 2048 bytes and draw 0: 7 rows hold 280 cells, so the last
        // 24 of row 6 are blank. (x % 8) / 2 picks the pair, so each pair covers two pixels.
        const int32_t value = cell > 255 ? 0 : (cells.Byte(cell * 8 + y % 8) >> (6 - 2 * ((x % 8) / 2))) & 3;
        frame->SetPixel(x, y, value);
      }
  }
  // The second frame is moved one pixel before merging, as for the other wide two-frame pictures.
  ShiftHorizontally(*result->Frames()->GetBitmap(1), 1, 0);
  CombineScreens(*result);
  return result;
}

// ---------------------------------------------------------------------------
// FLI pictures

namespace {

// An FLI picture whose bank k lies at ABank0 + k x 1024.
TCvCommodore64LoResFLIData FliAreas(const TCvByteView& AData, int64_t ABitmap, int64_t ABank0, int64_t AColorRam,
                                    uint8_t ABackground, const TCvByteView& ALineBackgrounds) {
  TCvCommodore64LoResFLIData result;
  result.Background = ABackground;
  result.LineBackgrounds = ALineBackgrounds;
  result.Bitmap = AData.Sub(ABitmap, Commodore64BitmapSize);
  for (size_t k = 0; k < 8; ++k) result.Screens[k] = AData.Sub(ABank0 + int64_t(k) * 1024, Commodore64ScreenSize);
  result.ColorRam = AData.Sub(AColorRam, Commodore64ScreenSize);
  return result;
}

// One row per plain FLI dump, chosen by exact size and load address; offsets count from the start
// of the file.
struct TCvFliDump {
  int32_t Size;
  uint16_t Address;
  const char* FormatName;
  const char* DefaultExtension;
  const char* Extension;
  int32_t ColorRam, Bank0, Bitmap;
  int32_t Background;  // -1 black, -2 the line table at 2, else its offset
};

// Several sizes share one layout, so files differing only after the areas read the same way.
const TCvFliDump FliDumps[] = {
    {17218, 0x3C00, "FLI Designer", "fli", ".fli", 2, 1026, 9218, -1},
    {17409, 0x3C00, "FLI Designer", "fli", ".fli", 2, 1026, 9218, -1},
    {17410, 0x3C00, "Flimatic", "flm", ".flm", 2, 1026, 9218, 17281},
    {17474, 0x3B00, "FLI Graph", "bml", ".bml", 258, 1282, 9474, -2},
    {17665, 0x3B00, "FLI Graph", "bml", ".bml", 258, 1282, 9474, -2},
    {17666, 0x3B00, "FLI Graph", "bml", ".bml", 258, 1282, 9474, -2},
};

const TCvFliDump* FindFliDump(const TCvLoadSource& ASource) {
  const uint16_t address = TCvCommodore64CommonEngine::LoadAddress(ASource);
  for (const TCvFliDump& dump : FliDumps)
    if (ASource.Size() == dump.Size && address == dump.Address) return &dump;
  return nullptr;
}

// Unpacked size without address bytes: colour RAM at 0, 8 banks from 1024 and 8000 bitmap bytes at
// 9216, ending at 17216.
constexpr int32_t FlipUnpacked = 17216;

// Escape from byte 2 and data from 18, read by the backward cursor.
void InitFlip(TCvRleBackwardReader& AReader, const TCvByteView& AData) {
  AReader.Init(AData.Data(), int32_t(AData.Size()), AData.Size() > 2 ? AData[2] : 0, 0, 18, false);
}

// The 2-bit value of pixel AX (0..159) of raster line AY.
int32_t FliPixelValue(const TCvByteView& ABitmapData, int32_t AX, int32_t AY) {
  const uint8_t bits = ABitmapData.Byte(BitmapOffset(AY / 8, AX / 4, AY % 8));
  return (bits >> (6 - 2 * (AX % 4))) & 3;
}

}  // namespace

// Background -1 gives 0 with no table, -2 reads 200 per-line values at offset 2, and any other
// value is the offset of a single background byte.
TCvCommodore64LoResFLIEngine::TCvCommodore64LoResFLIEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResFLIEngine(ASource) {
  const TCvFliDump* dump = FindFliDump(ASource);
  if (!dump) RaiseInternalError();
  SetTexts(dump->FormatName, dump->DefaultExtension);
  const TCvByteView data = ASource.Bytes();
  FData = FliAreas(data, dump->Bitmap, dump->Bank0, dump->ColorRam,
                   dump->Background >= 0 ? data.Byte(dump->Background) : 0,
                   dump->Background == -2 ? data.Sub(2, 200) : TCvByteView());
}

TCvDetectResult TCvCommodore64LoResFLIEngine::Detect(TCvLoadSource& ASource) {
  const TCvFliDump* dump = FindFliDump(ASource);
  if (!dump) return {};
  return SizeEvidence(HasExtension(ASource, {dump->Extension}));
}

// Built on the common engine directly: there is no bitmap, only 8 banks of colour bytes.
TCvCommodore64LoResFLICfliEngine::TCvCommodore64LoResFLICfliEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  SetGeometry(320, 200, 4);
  SetTexts("CFLI Designer", "cfli");
}

TCvDetectResult TCvCommodore64LoResFLICfliEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 8170 || LoadAddress(ASource) != 0x4000) return {};
  return SizeEvidence(HasExtension(ASource, {".cfli"}));
}

std::unique_ptr<TCvBitmap> TCvCommodore64LoResFLICfliEngine::Load() {
  LoadSelectedPalette();
  // 8168 = 7 * 1024 + 1000, so the last bank holds just its 1000 screen bytes.
  const TCvByteView banks = Source().Bytes().Sub(2, 8168);
  auto bitmap = std::make_unique<TCvBitmap4>(320, 200, FPalette.get());
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      // Bank y % 8 and cell (y / 8) * 40 + x / 8; even x takes the high nibble and odd x the low
      // one, so one byte paints 8 pixels alternating between its two colours.
      const uint8_t colors = banks.Byte(int64_t(y % 8) * 1024 + (y / 8) * 40 + x / 8);
      bitmap->SetPixel(x, y, x % 2 == 0 ? colors >> 4 : colors & 15);
    }
  return bitmap;
}

TCvCommodore64LoResFLIFbiEngine::TCvCommodore64LoResFLIFbiEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResFLIEngine(ASource) {
  SetTexts("Flip", "fbi");
}

TCvDetectResult TCvCommodore64LoResFLIFbiEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= 17 || LoadAddress(ASource) != 0x38F0) return {};
  TCvRleBackwardReader reader;
  InitFlip(reader, data);
  if (CountUnpacked(reader, FlipUnpacked + 1) != FlipUnpacked) return {};
  return SizeEvidence(HasExtension(ASource, {".fbi"}));
}

// The backward cursor yields the image from its last byte, so FUnpacked fills from the end toward
// 0; bytes it never reaches stay zero, and the background is 0 with no table.
void TCvCommodore64LoResFLIFbiEngine::Unpack() {
  FUnpacked.assign(FlipUnpacked, 0);
  TCvRleBackwardReader reader;
  InitFlip(reader, Source().Bytes());
  uint8_t b = 0;
  for (int32_t i = FlipUnpacked - 1; i >= 0 && reader.ReadByte(b); --i) FUnpacked[size_t(i)] = b;
  FData = FliAreas(BufferView(FUnpacked), 9216, 1024, 0, 0, TCvByteView());
}

TCvCommodore64LoResFLIFprEngine::TCvCommodore64LoResFLIFprEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResFLIEngine(ASource) {
  // Repeats Detect's size and address test before mapping the areas.
  if (ASource.Size() != 18370 || LoadAddress(ASource) != 0x3780) RaiseInternalError();
  SetTexts("FLI Profi", "fpr");
  FData = FliAreas(ASource.Bytes(), 10370, 2178, 1154, 0, TCvByteView());
}

TCvDetectResult TCvCommodore64LoResFLIFprEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 18370 || LoadAddress(ASource) != 0x3780) return {};
  return SizeEvidence(HasExtension(ASource, {".fpr"}));
}

// Draws the FLI picture, then repaints the left 12 pixels of each line: bitmap value-3 pixels take
// a per-line colour from the table at 898, and a sprite overlay from 64-byte blocks at 2 paints
// its three non-zero values over that.
std::unique_ptr<TCvBitmap> TCvCommodore64LoResFLIFprEngine::Load() {
  auto bitmap = TCvCommodore64CommonLoResFLIEngine::Load();
  const TCvByteView data = Source().Bytes();
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 12; ++x)
      if (FliPixelValue(FData.Bitmap, x, y) == 3) bitmap->SetPixel(x, y, data.Byte(898 + y) >> 4);
    // Two multiplexed rows of five sprites, each sprite line shown twice.
    const int32_t sprite = y / 42 + (((y + 1) & 2) != 0 ? 5 : 0);
    const int32_t line = (y / 2) % 21;
    for (int32_t x = 0; x < 12; ++x) {
      // Three bytes per sprite line: x / 4 picks the byte and x % 4 the pair, so 12 pixels use all
      // three bytes.
      const uint8_t bits = data.Byte(2 + sprite * 64 + line * 3 + x / 4);
      const int32_t value = (bits >> (6 - 2 * (x % 4))) & 3;
      if (value == 1) bitmap->SetPixel(x, y, data.Byte(642 + y) & 15);
      else if (value == 2) bitmap->SetPixel(x, y, data.Byte(1098) & 15);
      else if (value == 3) bitmap->SetPixel(x, y, data.Byte(1099) & 15);
    }
  }
  return bitmap;
}

// Repeats Detect's test, including the marker 'b' at offset 2; the areas start at offset 3.
TCvCommodore64LoResBFLIGigascreenEngine::TCvCommodore64LoResBFLIGigascreenEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResBFLIGigascreenEngine(ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() != 33795 || LoadAddress(ASource) != 0x3BFF || data.Byte(2) != 'b') RaiseInternalError();
  SetTexts("Big FLI", "bfli");
  // The lower half's areas run over 1024 cells: its first cells come from the end.
  FHalves[0] = FliAreas(data, 9219, 1027, 3, 0, TCvByteView());
  // The lower half keeps a whole 8192-byte bitmap and 1024-byte banks, so indices wrapped by Load
  // to 0..1023 stay inside them.
  FHalves[1].Bitmap = data.Sub(25603, 8192);
  for (size_t k = 0; k < 8; ++k) FHalves[1].Screens[k] = data.Sub(17411 + int64_t(k) * 1024, 1024);
  FHalves[1].ColorRam = data.Sub(3, 1024);
}

TCvDetectResult TCvCommodore64LoResBFLIGigascreenEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() != 33795 || LoadAddress(ASource) != 0x3BFF || data.Byte(2) != 'b') return {};
  return SizeEvidence(HasExtension(ASource, {".bfli", ".bfl"}));
}

// Draws two 200-line halves, the second below the first; for the lower half cell indices are moved
// back 24 and wrapped to 0..1023, so its row 0, column 0 reads cell 1000.
std::unique_ptr<TCvBitmap> TCvCommodore64LoResBFLIGigascreenEngine::Load() {
  LoadSelectedPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(160, 400, FPalette.get());
  for (int32_t half = 0; half < 2; ++half) {
    const TCvCommodore64LoResFLIData& d = FHalves[size_t(half)];
    for (int32_t r = 0; r < CellRows; ++r)
      for (int32_t c = 0; c < CellColumns; ++c) {
        const int64_t cell = half == 0 ? CellOffset(r, c) : (CellOffset(r, c) - 24) & 1023;
        for (int32_t k = 0; k < 8; ++k) {
          const uint8_t bits = d.Bitmap.Byte(cell * 8 + k);
          for (int32_t i = 0; i < 4; ++i) {
            const int32_t v = (bits >> (6 - 2 * i)) & 3;
            int32_t color = 0;
            // In the first three columns non-zero values skip the banks: value 3 draws colour 0
            // and values 1 and 2 colour 15.
            if (v != 0 && c < 3) color = v == 3 ? 0 : 15;
            else if (v == 1) color = d.Screens[size_t(k)].Byte(cell) >> 4;
            else if (v == 2) color = d.Screens[size_t(k)].Byte(cell) & 15;
            else if (v == 3) color = d.ColorRam.Byte(cell) & 15;
            bitmap->SetPixel(c * 4 + i, half * 200 + r * 8 + k, color);
          }
        }
      }
  }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Interlaced FLI pictures

namespace {

// Plain size; packed files unpack to it minus the two address bytes.
constexpr int32_t PixelPerfectSize = 33602;
// Unpacked size, counted from offset 0, for the packed files IsFunPaint accepts.
constexpr int32_t FunPaintPackedImage = 33676;
const char FunPaintSignature[] = "FUNPAINT (MT) ";

// The layout of both frames of a two-frame FLI image.
struct TCvFliPairLayout {
  int32_t Bitmap1, Banks1, Bitmap2, Banks2, ColorRam;
};

void SetFliPair(std::array<TCvCommodore64LoResFLIData, 2>& AFrames, const TCvByteView& AData,
                const TCvFliPairLayout& ALayout, uint8_t ABackground, const TCvByteView& ATable1,
                const TCvByteView& ATable2) {
  AFrames[0] = FliAreas(AData, ALayout.Bitmap1, ALayout.Banks1, ALayout.ColorRam, ABackground, ATable1);
  AFrames[1] = FliAreas(AData, ALayout.Bitmap2, ALayout.Banks2, ALayout.ColorRam, ABackground, ATable2);
}

// The line backgrounds kept as ACount1 lines at AFirst and the rest at ASecond.
void JoinLineTable(std::vector<uint8_t>& ATable, const TCvByteView& AData, int64_t AFirst, int32_t ACount1,
                   int64_t ASecond) {
  ATable.assign(200, 0);
  for (int32_t y = 0; y < 200; ++y) ATable[size_t(y)] = y < ACount1 ? AData.Byte(AFirst + y) : AData.Byte(ASecond + y - ACount1);
}

// Load address 0x3FF0 and the 14-byte signature at 2; callers then use byte 16 to tell a plain
// file (zero) from a packed one (non-zero).
bool IsFunPaint(const TCvByteView& AData) {
  return AData.Size() > 16 && AData.Word(0) == 0x3FF0 && AData.Matches(2, FunPaintSignature, 14);
}

// Escape from byte 5 and data from 6, the only reader here given true as the last argument.
void InitPixelPerfect(TCvRleCountFirstReader& AReader, const TCvByteView& AData) {
  AReader.Init(AData.Data(), int32_t(AData.Size()), AData.Size() > 5 ? AData[5] : 0, 0, 6, true);
}

void InitFunPaint(TCvRleCountFirstReader& AReader, const TCvByteView& AData) {
  AReader.Init(AData.Data(), int32_t(AData.Size()), AData.Size() > 17 ? AData[17] : 0, 0, 18, false);
}

// Load address 0x3BFC followed by three 0x10 bytes marks the packed form.
bool IsPixelPerfectPacked(const TCvByteView& AData) {
  return AData.Size() > 6 && AData.Word(0) == 0x3BFC && AData[2] == 0x10 && AData[3] == 0x10 && AData[4] == 0x10;
}

}  // namespace

// Each branch matches one case of Detect and raises otherwise. The first layout's frames share the
// bitmap at 9475 and differ in banks and per-line tables, read from 3 and 25859.
TCvCommodore64LoResFLIGigascreenEngine::TCvCommodore64LoResFLIGigascreenEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResFLIGigascreenEngine(ASource) {
  const TCvByteView data = ASource.Bytes();
  const uint16_t address = LoadAddress(ASource);
  if (data.Size() == 26115 && address == 0x3AFF && data.Byte(2) == 'f') {
    SetTexts("Flash FLI", "ffli");
    SetFliPair(FFrames, data, {9475, 1283, 9475, 17667, 259}, 0, data.Sub(3, 200), data.Sub(25859, 200));
  } else if (data.Size() == PixelPerfectSize && address == 0x3C00) {
    SetTexts("Pixel Perfect", "pp");
    // One background byte at 17281 and no line tables.
    SetFliPair(FFrames, data, {9218, 1026, 25602, 17410, 2}, data.Byte(17281), {}, {});
    FWide = true;
  } else if (data.Size() == 33694 && IsFunPaint(data) && data.Byte(16) == 0) {
    SetTexts("FunPaint II", "fp2");
    // The plain form keeps 100 line backgrounds at 16218 and the other 100 at 33594; both frames
    // use the joined table.
    JoinLineTable(FLineTable, data, 16218, 100, 33594);
    SetFliPair(FFrames, data, {8210, 18, 25594, 17402, 16402}, 0, BufferView(FLineTable), BufferView(FLineTable));
    FWide = true;
  } else {
    RaiseInternalError();
  }
}

TCvDetectResult TCvCommodore64LoResFLIGigascreenEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  const uint16_t address = LoadAddress(ASource);
  if (data.Size() == 26115 && address == 0x3AFF && data.Byte(2) == 'f')
    return SizeEvidence(HasExtension(ASource, {".ffl", ".ffli"}));
  if (data.Size() == PixelPerfectSize && address == 0x3C00) return SizeEvidence(HasExtension(ASource, {".pp"}));
  if (data.Size() == 33694 && IsFunPaint(data) && data.Byte(16) == 0)
    return SizeEvidence(HasExtension(ASource, {".fun", ".fp2"}));
  return {};
}

TCvCommodore64LoResFLIGigascreenPppEngine::TCvCommodore64LoResFLIGigascreenPppEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResFLIGigascreenEngine(ASource) {
  SetTexts("Pixel Perfect", "ppp");
  FWide = true;
}

TCvDetectResult TCvCommodore64LoResFLIGigascreenPppEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (!IsPixelPerfectPacked(data)) return {};
  TCvRleCountFirstReader reader;
  InitPixelPerfect(reader, data);
  // Limit 33601 against an expected 33600, so the stream must give exactly the image without its
  // address bytes.
  if (CountUnpacked(reader, PixelPerfectSize - 1) != PixelPerfectSize - 2) return {};
  return SizeEvidence(HasExtension(ASource, {".ppp"}));
}

// Unpacked at 2 so the plain layout's offsets apply; the background is fixed at 0 here.
void TCvCommodore64LoResFLIGigascreenPppEngine::Unpack() {
  FUnpacked.assign(PixelPerfectSize, 0);
  TCvRleCountFirstReader reader;
  InitPixelPerfect(reader, Source().Bytes());
  UnpackInto(reader, FUnpacked, 2, PixelPerfectSize - 2);
  SetFliPair(FFrames, BufferView(FUnpacked), {9218, 1026, 25602, 17410, 2}, 0, {}, {});
}

TCvCommodore64LoResFLIGigascreenGunEngine::TCvCommodore64LoResFLIGigascreenGunEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResFLIGigascreenEngine(ASource) {
  SetTexts("Gunpaint", "gun");
  const TCvByteView data = ASource.Bytes();
  // Line backgrounds: 177 at 16209 and the remaining 23 at 18410.
  JoinLineTable(FLineTable, data, 16209, 177, 18410);
  SetFliPair(FFrames, data, {8194, 2, 25602, 17410, 16386}, 0, BufferView(FLineTable), BufferView(FLineTable));
  FWide = true;
}

TCvDetectResult TCvCommodore64LoResFLIGigascreenGunEngine::Detect(TCvLoadSource& ASource) {
  // Two sizes are accepted; the constructor reads only fixed offsets below the end of the smaller
  // one.
  if (ASource.Size() != 33602 && ASource.Size() != 33603) return {};
  const uint16_t address = LoadAddress(ASource);
  if (address == 0x4000) return SizeEvidence(HasExtension(ASource, {".gun"}));
  // A zero load address says little: only the extension vouches for it.
  if (address == 0x0000 && HasExtension(ASource, {".vic"})) return SizeEvidence(true);
  return {};
}

TCvCommodore64LoResFLIGigascreenFp2Engine::TCvCommodore64LoResFLIGigascreenFp2Engine(TCvLoadSource& ASource)
    : TCvCommodore64CommonLoResFLIGigascreenEngine(ASource) {
  SetTexts("FunPaint II", "fp2");
  FWide = true;
}

TCvDetectResult TCvCommodore64LoResFLIGigascreenFp2Engine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // Packed files need a non-zero byte 16, then a trial unpack of exactly 33676 bytes.
  if (data.Size() <= 18 || !IsFunPaint(data) || data.Byte(16) == 0) return {};
  TCvRleCountFirstReader reader;
  InitFunPaint(reader, data);
  if (CountUnpacked(reader, FunPaintPackedImage + 1) != FunPaintPackedImage) return {};
  return SizeEvidence(HasExtension(ASource, {".fun", ".fp2"}));
}

// Output from 0, so every offset is the plain file's minus 18: bitmap 8192 against 8210, tables
// 16200 and 33576 against 16218 and 33594.
void TCvCommodore64LoResFLIGigascreenFp2Engine::Unpack() {
  FUnpacked.assign(FunPaintPackedImage, 0);
  TCvRleCountFirstReader reader;
  InitFunPaint(reader, Source().Bytes());
  UnpackInto(reader, FUnpacked, 0, FunPaintPackedImage);
  const TCvByteView image = BufferView(FUnpacked);
  JoinLineTable(FLineTable, image, 16200, 100, 33576);
  SetFliPair(FFrames, image, {8192, 0, 25576, 17384, 16384}, 0, BufferView(FLineTable), BufferView(FLineTable));
}

// ---------------------------------------------------------------------------
// Hires dumps

namespace {

// Rows are chosen by size and address; Bitmap and Screen are file offsets of the 8000 and
// 1000-byte areas.
struct TCvHiResDump {
  int32_t Size;
  uint16_t Address;
  const char* FormatName;  // nullptr: detected, never created
  const char* DefaultExtension;
  std::initializer_list<const char*> Extensions;
  int32_t Bitmap, Screen;
};

// The Interpaint layout wins for 9002 bytes whatever the extension says.
const TCvHiResDump HiResDumps[] = {
    {9002, 0x2000, "Interpaint", "iph", {".art", ".aas", ".hpi", ".pic"}, 2, 8002},
    {9002, 0x4000, "Interpaint", "iph", {".ip64h", ".iph"}, 2, 8002},
    {9002, 0x6000, "Interpaint", "iph", {".hpc"}, 2, 8002},
    {9003, 0x2000, "Art Studio", "art", {".art", ".aas", ".hpi", ".pic"}, 2, 8002},
    {9003, 0x4000, nullptr, "", {".ip64h", ".iph"}, 2, 8002},
    {9003, 0x6000, "HiPic Creator", "hpc", {".hpc"}, 2, 8002},
    {9009, 0x2000, "Art Studio", "art", {".art", ".aas", ".hpi", ".pic"}, 2, 8002},
    {9009, 0x4000, nullptr, "", {".ip64h", ".iph"}, 2, 8002},
    {9009, 0x6000, "HiPic Creator", "hpc", {".hpc"}, 2, 8002},
    {9194, 0x4000, "Image System", "ish", {".ish"}, 2, 8194},
    {9217, 0x5C00, "Hires", "het", {".het"}, 1026, 2},
    {9218, 0x1C00, "Doodle", "dd", {".dd", ".ddl"}, 1026, 2},
    {9218, 0x5C00, "Doodle", "dd", {".dd", ".ddl"}, 1026, 2},
    {9218, 0x2000, "Hi-Eddi", "hed", {".hed"}, 2, 8194},
};

// First match wins, and the extension never selects a row, it only adds evidence.
const TCvHiResDump* FindHiResDump(const TCvLoadSource& ASource) {
  const uint16_t address = TCvCommodore64CommonEngine::LoadAddress(ASource);
  for (const TCvHiResDump& dump : HiResDumps)
    if (ASource.Size() == dump.Size && address == dump.Address) return &dump;
  return nullptr;
}

// A packed file unpacking to exactly 9216 bytes vouches for itself; anything from 9024 up to the
// 20000 cap passes only with the extension.
constexpr int32_t DoodleUnpackedSize = 9216;
constexpr int32_t DoodleMinUnpacked = 9024;

void InitJJ(TCvRleReader& AReader, const TCvByteView& AData) {
  AReader.Init(AData.Data(), int32_t(AData.Size()), 0xFE, 0, 2, false);
}

}  // namespace

// Rows with a null name are recognised by Detect but make this constructor raise.
TCvCommodore64HiResEngine::TCvCommodore64HiResEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResEngine(ASource) {
  const TCvHiResDump* dump = FindHiResDump(ASource);
  if (!dump || !dump->FormatName) RaiseInternalError();
  SetTexts(dump->FormatName, dump->DefaultExtension);
  FData.Bitmap = ASource.Bytes().Sub(dump->Bitmap, Commodore64BitmapSize);
  FData.Screen = ASource.Bytes().Sub(dump->Screen, Commodore64ScreenSize);
}

TCvDetectResult TCvCommodore64HiResEngine::Detect(TCvLoadSource& ASource) {
  const TCvHiResDump* dump = FindHiResDump(ASource);
  if (!dump) return {};
  return SizeEvidence(std::any_of(dump->Extensions.begin(), dump->Extensions.end(),
                                  [&](const char* AExtension) { return ASource.Extension() == AExtension; }));
}

TCvCommodore64HiResJJEngine::TCvCommodore64HiResJJEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResEngine(ASource) {
  SetTexts("Doodle", "jj");
}

TCvDetectResult TCvCommodore64HiResJJEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= 2 || LoadAddress(ASource) != 0x5C00) return {};
  TCvRleReader reader;
  InitJJ(reader, data);
  const int32_t count = CountUnpacked(reader, PackedMaxUnpacked + 1);
  const bool extension = HasExtension(ASource, {".jj"});
  if (count == DoodleUnpackedSize) return SizeEvidence(extension);
  if (count >= DoodleMinUnpacked && count <= PackedMaxUnpacked && extension)
    return TCvDetectFlag::Content | TCvDetectFlag::Extension;
  return {};
}

// Unpacked at 2 into 9218 bytes, giving the screen at 2 and the bitmap at 1026 like the plain rows
// at 0x5C00.
void TCvCommodore64HiResJJEngine::Unpack() {
  FUnpacked.assign(DoodleUnpackedSize + 2, 0);
  TCvRleReader reader;
  InitJJ(reader, Source().Bytes());
  UnpackInto(reader, FUnpacked, 2, DoodleUnpackedSize);
  FData.Bitmap = BufferView(FUnpacked).Sub(1026, Commodore64BitmapSize);
  FData.Screen = BufferView(FUnpacked).Sub(2, Commodore64ScreenSize);
}

// ---------------------------------------------------------------------------
// UFLI

namespace {

constexpr int32_t UflImageSize = 16194;

// Escape from byte 2 and data from 3.
void InitUfl(TCvRleCountFirstReader& AReader, const TCvByteView& AData) {
  AReader.Init(AData.Data(), int32_t(AData.Size()), AData.Size() > 2 ? AData[2] : 0, 256, 3, false);
}

}  // namespace

TCvCommodore64HiResUflEngine::TCvCommodore64HiResUflEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResEngine(ASource) {
  SetTexts("UFLI-editor", "ufl");
}

TCvDetectResult TCvCommodore64HiResUflEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (data.Size() < 4) return {};
  const uint16_t address = LoadAddress(ASource);
  // Address 0x4000 needs the exact plain size; 0x8000 marks the packed form, which must unpack to
  // exactly 16192 bytes; any other address fails.
  bool matches = address == 0x4000 && data.Size() == UflImageSize;
  if (address == 0x8000) {
    TCvRleCountFirstReader reader;
    InitUfl(reader, data);
    matches = CountUnpacked(reader, UflImageSize - 1) == UflImageSize - 2;
  }
  return matches ? SizeEvidence(HasExtension(ASource, {".ufl"})) : TCvDetectResult();
}

void TCvCommodore64HiResUflEngine::Unpack() {
  FUnpacked.assign(UflImageSize, 0);
  TCvRleCountFirstReader reader;
  InitUfl(reader, Source().Bytes());
  UnpackInto(reader, FUnpacked, 2, UflImageSize - 2);
  SetUflLayout(BufferView(FUnpacked));
}

// Sprites at 2, sprite colour bytes at 4081, four screen banks from 4098 and the bitmap at 8194;
// used both for plain files, pointing into the source, and for packed ones, pointing into
// FUnpacked.
void TCvCommodore64HiResUflEngine::SetUflLayout(const TCvByteView& AImage) {
  FData.Bitmap = AImage.Sub(8194, Commodore64BitmapSize);
  FBanks = AImage.Sub(4098, 4 * 1024);
  FSprites = AImage.Sub(2, 4079);
  FSpriteColors = AImage.Sub(4081, 3 + 7);
}

// A set bitmap bit takes the screen byte's high nibble, otherwise a set sprite bit takes the
// sprite colour, otherwise the low nibble; bank k / 2 serves each pair of lines.
std::unique_ptr<TCvBitmap> TCvCommodore64HiResUflEngine::Load() {
  if (LoadAddress(Source()) == 0x8000) {
    UnpackOnce();
  } else {
    SetUflLayout(Source().Bytes().Sub(0, UflImageSize));
  }
  LoadSelectedPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(320, 200, FPalette.get());
  // A non-zero first colour byte gives each group of six columns its own sprite colour from bytes
  // 3..9; otherwise byte 1 serves every column.
  const bool perColumn = FSpriteColors.Byte(0) != 0;
  for (int32_t r = 0; r < CellRows; ++r)
    for (int32_t c = 0; c < CellColumns; ++c) {
      // The first three columns get no sprite data: sprite stays 0xFF there.
      const int32_t group = c < 3 ? 0 : (c - 3) / 6;
      const int32_t spriteColor = FSpriteColors.Byte(perColumn ? 3 + group : 1) & 15;
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t y = r * 8 + k;
        const uint8_t screen = FBanks.Byte((k / 2) * 1024 + CellOffset(r, c));
        uint8_t bits = FData.Bitmap.Byte(BitmapOffset(r, c, k));
        uint8_t sprite = 0xFF;
        if (c >= 3) {
          // 768 bytes per 40-line band, a second set 384 bytes on for lines with k & 2, sprite
          // line (y + 1) / 2 % 21 so each line covers two raster lines, byte (c - 3) / 2 % 3, and
          // 64 bytes per group.
          sprite = FSprites.Byte((y / 40) * 768 + (k & 2) * 192 + ((y + 1) / 2 % 21) * 3 + ((c - 3) / 2) % 3 +
                                 group * 64);
          // Even columns use the low nibble by moving it up; each sprite bit then covers two
          // pixels, as sprite shifts only on odd l.
          if (c % 2 == 0) sprite = uint8_t(sprite << 4);
        }
        for (int32_t l = 0; l < 8; ++l) {
          int32_t color = screen & 15;
          if (bits & 0x80) color = screen >> 4;
          else if (sprite & 0x80) color = spriteColor;
          bitmap->SetPixel(c * 8 + l, y, color);
          bits = uint8_t(bits << 1);
          if (l % 2 == 1) sprite = uint8_t(sprite << 1);
        }
      }
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// Loadstar

namespace {

// The layout of a Loadstar type; Rows 0 when the header holds the cell rows.
struct TCvShpType {
  uint8_t Type;
  bool Multicolor;
  int32_t CellsAcross;
  int32_t Rows;
  int32_t RowsAt, BackgroundAt, EscapeAt;  // -1: not in the header
  // Offset of the first packed byte, which the reader starts from.
  int32_t DataFrom;
};

const TCvShpType ShpTypes[] = {
    {0x00, true, 40, 25, -1, 4, 3, 5},  {0x80, false, 40, 25, -1, -1, 3, 4}, {0xA7, false, 39, 0, 3, -1, 4, 5},
    {0xA8, false, 40, 0, 3, -1, 4, 5}, {0xE8, true, 40, 0, 3, 4, 5, 6},
};

// The type of AData with its cell rows, or nullptr for another type, a
// short header or rows outside 1..25.
const TCvShpType* FindShpType(const TCvByteView& AData, int32_t& ARows) {
  if (!AData.Has(0, 3)) return nullptr;
  for (const TCvShpType& type : ShpTypes) {
    if (type.Type != AData[2]) continue;
    if (!AData.Has(0, type.DataFrom)) return nullptr;
    ARows = type.Rows ? type.Rows : AData[type.RowsAt];
    return ARows >= 1 && ARows <= 25 ? &type : nullptr;
  }
  return nullptr;
}

// Runs the sections of AType through AReader, handing every byte to
// APut(area offset, byte); false when a read fails, a run is pending at a
// section boundary or the plain byte is not $FF.
template <class TPut>
bool UnpackShp(const TCvByteView& AData, const TCvShpType& AType, int32_t ARows, TCvRleCountFirstReader& AReader,
               TPut APut) {
  const int32_t cells = AType.CellsAcross * ARows;
  AReader.Init(AData.Data(), int32_t(AData.Size()), AData[AType.EscapeAt], 256, AType.DataFrom, false);
  const auto section = [&](int32_t AStart, int32_t ACount, int32_t AEscape) {
    if (AEscape >= 0) AReader.Escape = uint8_t(AEscape);
    uint8_t b = 0;
    for (int32_t i = 0; i < ACount; ++i) {
      if (!AReader.ReadByte(b)) return false;
      APut(AStart + i, b);
    }
    // A run spilling over into the next section fails the whole file.
    return AReader.RunCount == 0;
  };
  if (!section(0, cells * 8, -1) || !section(8000, cells, 0x00)) return false;
  if (AType.Type == 0x00) return section(9000, 1000, 0xFF);
  if (AType.Type != 0xE8) return true;
  uint8_t plain = 0;
  if (!AReader.ReadRawByte(plain) || plain != 0xFF) return false;
  return section(9000, cells, 0xD8);
}

}  // namespace

TCvCommodore64LoHiResShpEngine::TCvCommodore64LoHiResShpEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonEngine(ASource) {
  int32_t rows = 0;
  const TCvShpType* type = FindShpType(ASource.Bytes(), rows);
  if (!type) RaiseInternalError();
  FType = type->Type;
  SetTexts("Loadstar", "shp");
  if (type->Multicolor) {
    SetGeometry(160, rows * 8, 4);
    SetLoResAspects();
    FBackground = ASource.Bytes()[type->BackgroundAt];
  } else {
    SetGeometry(type->CellsAcross * 8, rows * 8, 4);
  }
}

TCvDetectResult TCvCommodore64LoHiResShpEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  int32_t rows = 0;
  const TCvShpType* type = FindShpType(data, rows);
  if (!type) return {};
  TCvRleCountFirstReader reader;
  // Dry run with a sink that drops bytes; more than 3 bytes left after the last section rejects
  // the file.
  if (!UnpackShp(data, *type, rows, reader, [](int32_t, uint8_t) {}) || reader.Remaining > 3) return {};
  return SizeEvidence(HasExtension(ASource, {".shp"}));
}

// Offsets from UnpackShp stay below 10000, inside the 10003-byte buffer.
void TCvCommodore64LoHiResShpEngine::Unpack() {
  FUnpacked.assign(10003, 0);
  const TCvByteView data = Source().Bytes();
  int32_t rows = 0;
  const TCvShpType* type = FindShpType(data, rows);
  if (!type) RaiseInternalError();
  TCvRleCountFirstReader reader;
  UnpackShp(data, *type, rows, reader, [&](int32_t AOffset, uint8_t AByte) { FUnpacked[size_t(AOffset)] = AByte; });
}

// Types 0x00 and 0xE8 are multicolour and use the standard layout; the others draw hires cells
// coloured by screen nibbles.
std::unique_ptr<TCvBitmap> TCvCommodore64LoHiResShpEngine::Load() {
  UnpackOnce();
  LoadSelectedPalette();
  auto bitmap = std::make_unique<TCvBitmap4>(FWidth, FHeight, FPalette.get());
  const TCvByteView area = BufferView(FUnpacked);
  if (FType == 0x00 || FType == 0xE8) {
    DrawLoRes(*bitmap, area.Sub(0, Commodore64BitmapSize), FBackground, area.Sub(8000, Commodore64ScreenSize),
              area.Sub(9000, Commodore64ScreenSize));
    return bitmap;
  }
  const int32_t across = FWidth / 8;
  for (int32_t r = 0; r < FHeight / 8; ++r)
    for (int32_t c = 0; c < across; ++c) {
      // Cells are packed at across per row, so with 39 across cell (1, 0) is 39, not 40.
      const int32_t cell = r * across + c;
      const uint8_t colors = area.Byte(8000 + cell);
      for (int32_t k = 0; k < 8; ++k)
        PutInkPaperByte(*bitmap, area.Byte(int64_t(cell) * 8 + k), colors & 15, colors >> 4, c, r * 8 + k, 8);
    }
  return bitmap;
}

// ---------------------------------------------------------------------------
// GoDot

namespace {

constexpr int32_t GoDotMaxUnpacked = 65536;

// The packed data of a GoDot file run from AOffset to the byte before the
// last, which is $AD.
bool InitGoDot(TCvRleCountFirstReader& AReader, const TCvByteView& AData, int32_t AOffset) {
  // Too short a file, or one without the trailing 0xAD, is refused before the reader is set up.
  if (AData.Size() <= AOffset || AData[AData.Size() - 1] != 0xAD) return false;
  AReader.Init(AData.Data(), int32_t(AData.Size() - 1), 0xAD, 256, AOffset, false);
  return true;
}

// A "GOD1" header with a width of 1..40 and a height of 1..25 cells.
bool ClpCells(const TCvByteView& AData, int32_t& AAcross, int32_t& ADown) {
  if (AData.Size() <= 8 || !AData.Matches(0, "GOD1", 4)) return false;
  AAcross = AData[6];
  ADown = AData[7];
  return AAcross >= 1 && AAcross <= 40 && ADown >= 1 && ADown <= 25;
}

// Zero-filled to ASize first, so a refused or short stream leaves a blank picture.
void UnpackGoDot(const TCvByteView& AData, int32_t AOffset, std::vector<uint8_t>& ABuffer, int32_t ASize) {
  ABuffer.assign(size_t(ASize), 0);
  TCvRleCountFirstReader reader;
  if (InitGoDot(reader, AData, AOffset)) UnpackInto(reader, ABuffer, 0, size_t(ASize));
}

}  // namespace

TCvCommodore64LoHiRes4btEngine::TCvCommodore64LoHiRes4btEngine(TCvLoadSource& ASource)
    : TCvCommodore64Common4btEngine(ASource) {
  SetTexts("GoDot", "4bt");
}

TCvDetectResult TCvCommodore64LoHiRes4btEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  TCvRleCountFirstReader reader;
  if (data.Size() <= 5 || !data.Matches(0, "GOD0", 4) || !InitGoDot(reader, data, 4)) return {};
  const int32_t count = CountUnpacked(reader, GoDotMaxUnpacked + 1);
  // At least 32000 unpacked bytes, that is 1000 cells of 32 bytes.
  if (count < 32000 || count > GoDotMaxUnpacked) return {};
  return SizeEvidence(HasExtension(ASource, {".4bt"}));
}

void TCvCommodore64LoHiRes4btEngine::Unpack() { UnpackGoDot(Source().Bytes(), 4, FUnpacked, 32000); }

TCvCommodore64LoHiResClpEngine::TCvCommodore64LoHiResClpEngine(TCvLoadSource& ASource)
    : TCvCommodore64Common4btEngine(ASource) {
  int32_t across = 0, down = 0;
  if (!ClpCells(ASource.Bytes(), across, down)) RaiseInternalError();
  // Geometry comes from the header's cells, so Load's loops follow it.
  SetGeometry(across * 8, down * 8, 4);
  SetTexts("GoDot", "clp");
}

TCvDetectResult TCvCommodore64LoHiResClpEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  int32_t across = 0, down = 0;
  TCvRleCountFirstReader reader;
  if (!ClpCells(data, across, down) || !InitGoDot(reader, data, 8)) return {};
  const int32_t count = CountUnpacked(reader, GoDotMaxUnpacked + 1);
  // 32 bytes per cell: 10 by 5 cells need 1600.
  if (count < across * down * 32 || count > GoDotMaxUnpacked) return {};
  return SizeEvidence(HasExtension(ASource, {".clp"}));
}

// Two pixels per byte: 80 by 40 pixels give 1600, the same as cells * 32.
void TCvCommodore64LoHiResClpEngine::Unpack() { UnpackGoDot(Source().Bytes(), 8, FUnpacked, FWidth * FHeight / 2); }

// ---------------------------------------------------------------------------
// Hires interlace and hires FLI

namespace {

// Eight screen banks of ARows cell rows, bank k at AOffset + k x 1024.
TCvCommodore64Screens HiResFLIBanks(const TCvByteView& AData, int32_t AOffset, int32_t ARows) {
  TCvCommodore64Screens banks;
  for (int32_t k = 0; k < 8; ++k) banks[size_t(k)] = AData.Sub(AOffset + k * 1024, ARows * 40);
  return banks;
}

// AHeight / 8 rows: 192 lines give 24.
TCvCommodore64HiResFLIData HiResFLIData(const TCvByteView& AData, int32_t ABitmap, int32_t ABanks, int32_t AHeight) {
  TCvCommodore64HiResFLIData result;
  result.Bitmap = AData.Sub(ABitmap, Commodore64BitmapSize);
  result.Screens = HiResFLIBanks(AData, ABanks, AHeight / 8);
  return result;
}

}  // namespace

TCvCommodore64HiResGigascreenEngine::TCvCommodore64HiResGigascreenEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResGigascreenEngine(ASource) {
  if (ASource.Size() != 24578 || LoadAddress(ASource) != 0x2000) RaiseInternalError();
  SetTexts("Hires interlace", "hlf");
  const TCvByteView data = ASource.Bytes();
  // Frame 0 pairs the bitmap at 2 with the screen at 10242, frame 1 the bitmap at 16386 with the
  // screen at 9218.
  FFrames[0] = {data.Sub(2, Commodore64BitmapSize), data.Sub(10242, Commodore64ScreenSize)};
  FFrames[1] = {data.Sub(16386, Commodore64BitmapSize), data.Sub(9218, Commodore64ScreenSize)};
}

TCvDetectResult TCvCommodore64HiResGigascreenEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 24578 || LoadAddress(ASource) != 0x2000) return {};
  return SizeEvidence(HasExtension(ASource, {".hlf"}));
}

TCvCommodore64HiResFLIEngine::TCvCommodore64HiResFLIEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResFLIEngine(ASource) {
  const TCvByteView data = ASource.Bytes();
  if (LoadAddress(ASource) != 0x4000) RaiseInternalError();
  // 16385-byte files split by byte 2 and the extension: 0xFF with ".him" takes the 192-line
  // layout, the rest the 200-line one with banks first.
  if (data.Size() == 16385 && data[2] == 0xFF && HasExtension(ASource, {".him"})) {
    SetTexts("Hires Manager", "him");
    FHeight = 192;
    FData = HiResFLIData(data, 322, 8234, 192);
  } else if (data.Size() == 16385) {
    SetTexts("AFLI-editor", "afl");
    FData = HiResFLIData(data, 8194, 2, 200);
  } else if (data.Size() == 16386) {
    SetTexts("Hires FLI Designer", "hfc");
    FData = HiResFLIData(data, 2, 8194, 200);
  } else {
    RaiseInternalError();
  }
}

TCvDetectResult TCvCommodore64HiResFLIEngine::Detect(TCvLoadSource& ASource) {
  if (LoadAddress(ASource) != 0x4000) return {};
  if (ASource.Size() == 16385) return SizeEvidence(HasExtension(ASource, {".afl", ".him"}));
  if (ASource.Size() == 16386) return SizeEvidence(HasExtension(ASource, {".hfc", ".hfd"}));
  return {};
}

TCvCommodore64HiResFLIGigascreenEngine::TCvCommodore64HiResFLIGigascreenEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResFLIGigascreenEngine(ASource) {
  if (ASource.Size() != 32770 || LoadAddress(ASource) != 0x4000) RaiseInternalError();
  SetTexts("ECI Graphic Editor", "eci");
  FFrames[0] = HiResFLIData(ASource.Bytes(), 2, 8194, 200);
  FFrames[1] = HiResFLIData(ASource.Bytes(), 16386, 24578, 200);
}

TCvDetectResult TCvCommodore64HiResFLIGigascreenEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 32770 || LoadAddress(ASource) != 0x4000) return {};
  return SizeEvidence(HasExtension(ASource, {".eci"}));
}

namespace {

constexpr int32_t EciImageSize = 32770;
// Unpacked size of the 192-line layout, filled from its end.
constexpr int32_t HimImageSize = 16372;

void InitEcp(TCvRleCountFirstReader& AReader, const TCvByteView& AData) {
  AReader.Init(AData.Data(), int32_t(AData.Size()), AData.Size() > 2 ? AData[2] : 0, 0, 3, false);
}

}  // namespace

TCvCommodore64HiResFLIGigascreenEcpEngine::TCvCommodore64HiResFLIGigascreenEcpEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResFLIGigascreenEngine(ASource) {
  SetTexts("ECI Graphic Editor", "ecp");
}

// The extension is required and tested first; the trial only needs at least 32768 bytes and reads
// no further, yet ExactSize is still claimed.
TCvDetectResult TCvCommodore64HiResFLIGigascreenEcpEngine::Detect(TCvLoadSource& ASource) {
  if (!HasExtension(ASource, {".ecp"})) return {};
  const TCvByteView data = ASource.Bytes();
  if (data.Size() <= 3 || LoadAddress(ASource) != 0x4000) return {};
  TCvRleCountFirstReader reader;
  InitEcp(reader, data);
  if (CountUnpacked(reader, EciImageSize - 2) < EciImageSize - 2) return {};
  return TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize;
}

void TCvCommodore64HiResFLIGigascreenEcpEngine::Unpack() {
  FUnpacked.assign(EciImageSize, 0);
  TCvRleCountFirstReader reader;
  InitEcp(reader, Source().Bytes());
  UnpackInto(reader, FUnpacked, 2, EciImageSize - 2);
  FFrames[0] = HiResFLIData(BufferView(FUnpacked), 2, 8194, 200);
  FFrames[1] = HiResFLIData(BufferView(FUnpacked), 16386, 24578, 200);
}

// Reads backwards from the last byte down to AOffset; a null pointer starts at -1 so the first
// Take ends the stream.
void TCvHimRleReader::Init(const uint8_t* AData, int32_t ASize, int32_t AOffset) {
  Data = AData;
  Offset = std::max(AOffset, 0);
  Position = AData ? ASize - 1 : -1;
  LiteralCount = 0;
  RunCount = 0;
  Ended = false;
}

bool TCvHimRleReader::Take(uint8_t& AByte) {
  if (Position < Offset) {
    Ended = true;
    return false;
  }
  AByte = Data[Position--];
  return true;
}

// Control n above 0 gives n - 1 literal bytes, so a 4 yields three and a 1 none before the next
// control; control 0 is followed by a count and a value, count 0 ending the stream. Read
// backwards, a run appears in file order as value, count, 0.
bool TCvHimRleReader::ReadByte(uint8_t& AByte) {
  if (Ended) return false;
  if (RunCount > 0) {
    --RunCount;
    AByte = RunValue;
    return true;
  }
  if (LiteralCount > 0) {
    --LiteralCount;
    return Take(AByte);
  }
  uint8_t control = 0;
  if (!Take(control)) return false;
  if (control > 0) {
    LiteralCount = control - 1;
    // The nested call takes the literal branch when LiteralCount is set, or reads the next control
    // when it is 0.
    return ReadByte(AByte);
  }
  uint8_t count = 0;
  if (!Take(count) || !Take(RunValue)) return false;
  if (count == 0) {
    Ended = true;
    return false;
  }
  RunCount = count - 1;
  AByte = RunValue;
  return true;
}

TCvCommodore64HiResFLIHimEngine::TCvCommodore64HiResFLIHimEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResFLIEngine(ASource) {
  SetTexts("Hires Manager", "him");
  FHeight = 192;
}

TCvDetectResult TCvCommodore64HiResFLIHimEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  // Word 2 must equal size + 0x3FFD and word 4 must be 0x7FF2; a 1000-byte file needs 0x43E5 at
  // offset 2.
  if (data.Size() < 7 || LoadAddress(ASource) != 0x4000 || data.Word(2) != data.Size() + 0x3FFD ||
      data.Word(4) != 0x7FF2)
    return {};
  return SizeEvidence(HasExtension(ASource, {".him"}));
}

// Data starts at 6, after the load address and the two header words, and fills from the end
// downward; the layout matches the plain 192-line file, bitmap at 322 and banks from 8234.
void TCvCommodore64HiResFLIHimEngine::Unpack() {
  FUnpacked.assign(HimImageSize, 0);
  const TCvByteView data = Source().Bytes();
  TCvHimRleReader reader;
  reader.Init(data.Data(), int32_t(data.Size()), 6);
  uint8_t b = 0;
  for (int32_t i = HimImageSize - 1; i >= 0 && reader.ReadByte(b); --i) FUnpacked[size_t(i)] = b;
  FData = HiResFLIData(BufferView(FUnpacked), 322, 8234, 192);
}

TCvCommodore64HiResGigascreenIheEngine::TCvCommodore64HiResGigascreenIheEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResGigascreenEngine(ASource) {
  SetGeometry(320, 200, 1, 2);
  SetTexts("Interlace Hires Editor", "ihe");
  FFrames[0].Bitmap = ASource.Bytes().Sub(2, Commodore64BitmapSize);
  FFrames[1].Bitmap = ASource.Bytes().Sub(8194, Commodore64BitmapSize);
}

TCvDetectResult TCvCommodore64HiResGigascreenIheEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 16194 || LoadAddress(ASource) != 0x2000) return {};
  return SizeEvidence(HasExtension(ASource, {".ihe"}));
}

// Builds a two-entry palette from machine colours 1 then 0, then the merge palette, and
// PutBytePair1bpp writes both frames' bytes for each line together.
std::unique_ptr<TCvBitmap> TCvCommodore64HiResGigascreenIheEngine::Load() {
  LoadSelectedPalette();
  CreatePalette2();
  FPalette2->Clear();
  FPalette2->AddStdRGB(FPalette->GetStdRGB(1));
  FPalette2->AddStdRGB(FPalette->GetStdRGB(0));
  FPalette->Assign(FPalette2.get());
  MakeGigascreenPalette();
  auto bitmap = std::make_unique<TCvBitmap8>(320, 200, FPalette.get());
  TCvBitmap* first = bitmap->AddFrame(FPalette2.get());
  TCvBitmap* second = bitmap->AddFrame(FPalette2.get());
  for (int32_t r = 0; r < CellRows; ++r)
    for (int32_t c = 0; c < CellColumns; ++c)
      for (int32_t k = 0; k < 8; ++k)
        PutBytePair1bpp(*bitmap, first, second, FFrames[0].Bitmap.Byte(BitmapOffset(r, c, k)),
                        FFrames[1].Bitmap.Byte(BitmapOffset(r, c, k)), c, r * 8 + k, 8);
  return bitmap;
}

TCvCommodore64HiResGigascreenIshEngine::TCvCommodore64HiResGigascreenIshEngine(TCvLoadSource& ASource)
    : TCvCommodore64CommonHiResGigascreenEngine(ASource) {
  if (ASource.Size() != 30738 || LoadAddress(ASource) != 0x4000) RaiseInternalError();
  SetTexts("Interlace-Super-Hires Painter", "ish");
}

TCvDetectResult TCvCommodore64HiResGigascreenIshEngine::Detect(TCvLoadSource& ASource) {
  if (ASource.Size() != 30738 || LoadAddress(ASource) != 0x4000) return {};
  return SizeEvidence(HasExtension(ASource, {".ish"}));
}

int32_t TCvCommodore64HiResGigascreenIshEngine::GetIshPixel(int32_t AFrameOffset, int32_t AX, int32_t AY) const {
  const TCvByteView data = Source().Bytes();
  const int32_t bit = 7 - AX % 8;
  if (AX < 96) {
    const int32_t column = AX / 24;
    const int32_t sprite = AFrameOffset + (column * 10 + AY / 21) * 64 + (AY % 21) * 3 + (AX / 8) % 3;
    if ((data.Byte(sprite + 10752) >> bit) & 1) return data.Byte(AFrameOffset + 15364 + column) & 15;
    if ((data.Byte(sprite + 8192) >> bit) & 1) return data.Byte(AFrameOffset + 15360 + column) & 15;
  }
  const int32_t r = AY / 8, c = AX / 8;
  // One screen byte per cell: the area holds 1000 of them, row after row.
  const uint8_t colors = data.Byte(AFrameOffset + 13312 + CellOffset(r, c));
  // Bit 7 - x % 8 selects the pixel: set takes the high nibble, clear the low one.
  return (data.Byte(AFrameOffset + BitmapOffset(r, c, AY % 8)) >> bit) & 1 ? colors >> 4 : colors & 15;
}

std::unique_ptr<TCvBitmap> TCvCommodore64HiResGigascreenIshEngine::Load() {
  LoadSelectedPalette();
  return AssembleTwoFrames(false, [&](TCvBitmap& AFrame, int32_t AIndex) {
    // Frames start at offsets 2 and 15370 and are drawn pixel by pixel with no shift.
    const int32_t frame = AIndex == 0 ? 2 : 15370;
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 320; ++x) AFrame.SetPixel(x, y, GetIshPixel(frame, x, y));
  });
}

// ---------------------------------------------------------------------------

void RegisterCommodore64SourceEngines() {
  // Each reader is registered under its class name, in the order listed here.
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64ScrColEngine>("TCvCommodore64ScrColEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64PetEngine>("TCvCommodore64PetEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64PdrEngine>("TCvCommodore64PdrEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64HiResBWEngine>("TCvCommodore64HiResBWEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64HiResBWBSEngine>("TCvCommodore64HiResBWBSEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64HiResBWGREngine>("TCvCommodore64HiResBWGREngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResEngine>("TCvCommodore64LoResEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResPmgEngine>("TCvCommodore64LoResPmgEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResBdpEngine>("TCvCommodore64LoResBdpEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResAmiEngine>("TCvCommodore64LoResAmiEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResGgEngine>("TCvCommodore64LoResGgEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResDrpEngine>("TCvCommodore64LoResDrpEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResCleEngine>("TCvCommodore64LoResCleEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResLp3Engine>("TCvCommodore64LoResLp3Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResGigascreenEngine>("TCvCommodore64LoResGigascreenEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResGigascreenDrlEngine>("TCvCommodore64LoResGigascreenDrlEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResGigascreenMleEngine>("TCvCommodore64LoResGigascreenMleEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResFLIEngine>("TCvCommodore64LoResFLIEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResFLICfliEngine>("TCvCommodore64LoResFLICfliEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResFLIFbiEngine>("TCvCommodore64LoResFLIFbiEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResFLIFprEngine>("TCvCommodore64LoResFLIFprEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResBFLIGigascreenEngine>("TCvCommodore64LoResBFLIGigascreenEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResFLIGigascreenEngine>("TCvCommodore64LoResFLIGigascreenEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResFLIGigascreenPppEngine>("TCvCommodore64LoResFLIGigascreenPppEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResFLIGigascreenGunEngine>("TCvCommodore64LoResFLIGigascreenGunEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoResFLIGigascreenFp2Engine>("TCvCommodore64LoResFLIGigascreenFp2Engine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64HiResEngine>("TCvCommodore64HiResEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64HiResJJEngine>("TCvCommodore64HiResJJEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64HiResUflEngine>("TCvCommodore64HiResUflEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoHiResShpEngine>("TCvCommodore64LoHiResShpEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoHiRes4btEngine>("TCvCommodore64LoHiRes4btEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64LoHiResClpEngine>("TCvCommodore64LoHiResClpEngine"));
  RegisterSourceEngine(
      SourceEngineClass<TCvCommodore64HiResGigascreenEngine>("TCvCommodore64HiResGigascreenEngine"));
  RegisterSourceEngine(
      SourceEngineClass<TCvCommodore64HiResGigascreenIheEngine>("TCvCommodore64HiResGigascreenIheEngine"));
  RegisterSourceEngine(
      SourceEngineClass<TCvCommodore64HiResGigascreenIshEngine>("TCvCommodore64HiResGigascreenIshEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64HiResFLIEngine>("TCvCommodore64HiResFLIEngine"));
  RegisterSourceEngine(SourceEngineClass<TCvCommodore64HiResFLIHimEngine>("TCvCommodore64HiResFLIHimEngine"));
  RegisterSourceEngine(
      SourceEngineClass<TCvCommodore64HiResFLIGigascreenEngine>("TCvCommodore64HiResFLIGigascreenEngine"));
  RegisterSourceEngine(
      SourceEngineClass<TCvCommodore64HiResFLIGigascreenEcpEngine>("TCvCommodore64HiResFLIGigascreenEcpEngine"));
}

}  // namespace CvOpenPlatformCommodore64
