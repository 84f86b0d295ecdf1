/*
 * Handles the Spectra screen layouts. It checks a file's trailer and size, maps between pixel
 * lines and cell rows, finds the offset of each attribute byte, and builds the two fixed palettes.
 * MixedLayout marks the one layout whose cell rows change height partway down: 1-line cells with
 * two sets. SpectraCellRows, SpectraCellRowOfLine, SpectraCellRowLines and SpectraAttrOffset all
 * branch on it in the same way, so they agree on which rows have 2-line cells.
 */
#include "platforms/zx/CvPlatformZXSpectra.h"

#include <array>

#include "core/CvExceptions.h"

namespace CvPlatformZXSpectra {

namespace {

constexpr std::array<uint8_t, 4> Levels64{0, 89, 185, 255};

// Lines 0..127 of the double-set layout with 1-line cells; the lines
// below form 2-line cells.
constexpr int32_t MixedSplitLine = 128;

// With one set, 1-line cells cover all 192 lines; only the double set switches to 2-line cells
// below the split.
bool MixedLayout(int32_t ACellHeight, bool ADoubleSet) { return ACellHeight == 1 && ADoubleSet; }

}  // namespace

void InitSpectraTrailer(TCvSpectraTrailer& ATrailer, uint8_t AMode) {
  ATrailer.Signature[0] = 'P';
  ATrailer.Signature[1] = 'S';
  ATrailer.Mode = AMode;
}

bool IsSpectraTrailer(const TCvSpectraTrailer& ATrailer, int32_t AFileSize) {
  if (ATrailer.Signature[0] != 'P' || ATrailer.Signature[1] != 'S') return false;
  // Reserved bits are checked first, so a mode with them set never reaches the size comparison.
  if ((ATrailer.Mode & SpectraModeReserved) != 0) return false;
  // SpectraCellHeight always yields 8, 4, 2 or 1, so SpectraFileSize never returns 0 here; the
  // file size alone must then match the named layout.
  return AFileSize == SpectraFileSize(SpectraCellHeight(ATrailer.Mode), (ATrailer.Mode & SpectraModeDouble) != 0);
}

int32_t SpectraFileSize(int32_t ACellHeight, bool ADoubleSet) {
  switch (ACellHeight) {
    case 8:
      return ADoubleSet ? 7939 : 6915;
    case 4:
      return ADoubleSet ? 11779 : 9731;
    case 2:
      return ADoubleSet ? 15363 : 11267;
    case 1:
      return ADoubleSet ? 16387 : 14339;
    default:
      return 0;
  }
}

int32_t SpectraCellRows(int32_t ACellHeight, bool ADoubleSet) {
  if (SpectraHeightCode(ACellHeight) < 0) RaiseInternalError();
  // 128 one-line rows plus (192 - 128) / 2 = 32 two-line rows gives 160.
  if (MixedLayout(ACellHeight, ADoubleSet)) return MixedSplitLine + (192 - MixedSplitLine) / 2;
  return 192 / ACellHeight;
}

int32_t SpectraCellRowOfLine(int32_t ACellHeight, bool ADoubleSet, int32_t AY) {
  if (AY < 0 || AY >= 192 || SpectraHeightCode(ACellHeight) < 0) RaiseInternalError();
  if (MixedLayout(ACellHeight, ADoubleSet) && AY >= MixedSplitLine) return MixedSplitLine + (AY - MixedSplitLine) / 2;
  return AY / ACellHeight;
}

void SpectraCellRowLines(int32_t ACellHeight, bool ADoubleSet, int32_t ACellRow, int32_t& ATop, int32_t& AHeight) {
  if (ACellRow < 0 || ACellRow >= SpectraCellRows(ACellHeight, ADoubleSet)) RaiseInternalError();
  if (MixedLayout(ACellHeight, ADoubleSet) && ACellRow >= MixedSplitLine) {
    // This inverts the line mapping: row 129 gives top 2 * 129 - 128 = 130, height 2.
    ATop = 2 * ACellRow - MixedSplitLine;
    AHeight = 2;
    return;
  }
  ATop = ACellRow * ACellHeight;
  AHeight = ACellHeight;
}

int32_t SpectraAttrOffset(int32_t ACellHeight, bool ADoubleSet, int32_t ACellRow, int32_t AColumn, int32_t ASet) {
  if (ACellRow < 0 || ACellRow >= SpectraCellRows(ACellHeight, ADoubleSet) || AColumn < 0 || AColumn >= 32 ||
      ASet < 0 || ASet > (ADoubleSet ? 1 : 0))
    RaiseInternalError();
  // 8-line cells use row-major attributes from 6144, with the second set 1024 bytes on.
  if (ACellHeight == 8) return 6144 + 32 * ACellRow + AColumn + 1024 * ASet;
  if (MixedLayout(ACellHeight, ADoubleSet) && ACellRow >= MixedSplitLine) {
    const int32_t k = ACellRow - MixedSplitLine;
    // Lower mixed rows k = 0..31 spread over four 256-byte blocks by k % 4; for example, row 133
    // (k 5) is at 6144 + 256 + 32 + column.
    return 6144 + 256 * (k % 4) + 32 * (k / 4) + AColumn + 1024 * ASet;
  }
  // The attribute rows interleave like the pixel lines, with n rows of
  // cells per character row.
  const int32_t n = 8 / ACellHeight;
  // For 2-line cells n is 4, so row 9 is at 8192 + 0 + 256 * 1 + 32 * 2 = 8512 plus the column.
  const int32_t first =
      8192 + 256 * n * (ACellRow / (8 * n)) + 256 * (ACellRow % n) + 32 * ((ACellRow / n) % 8) + AColumn;
  // The second set: 2048 bytes further on with 4-line cells, 4096 otherwise.
  return first + ASet * (ACellHeight == 4 ? 2048 : 4096);
}

void MakeSpectra15Palette(TCvPalette256& APalette) {
  APalette.Clear();
  for (int32_t i = 0; i < 16; ++i) {
    // Colour numbers follow ZX bit order: bit 1 red, bit 2 green, bit 0 blue; 0..7 are half
    // intensity.
    const double on = i < 8 ? 0.5 : 1.0;
    APalette.AddLinRGB({(i & 2) ? on : 0.0, (i & 4) ? on : 0.0, (i & 1) ? on : 0.0});
  }
}

void MakeSpectra64Palette(TCvPalette256& APalette) {
  APalette.Clear();
  // Green is the outermost loop, so entry n is g * 16 + r * 4 + b.
  for (int32_t g = 0; g < 4; ++g)
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t b = 0; b < 4; ++b) APalette.AddRGB(Levels64[size_t(r)], Levels64[size_t(g)], Levels64[size_t(b)]);
}

}  // namespace CvPlatformZXSpectra
