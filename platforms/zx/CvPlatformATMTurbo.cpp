/*
 * Writes and checks ATM Turbo GRF file headers. The header starts with ATMGrfPaletteCount palette
 * entries, each three ASCII digits '0'-'3'. It also holds a "GRF" signature at 48, two border
 * bytes at 51, and bytes for the number of 8-pixel cells across and the height. InitATMGrfHeader
 * writes a default header. FillATMGrfHeader calls it, then overwrites the palette digits and
 * border from a chosen palette. IsATMGrfHeader checks the palette digits, the dimensions and the
 * minimum file length. GetATMGrfFileSize gives the header plus three bytes per cell per line.
 */
#include "platforms/zx/CvPlatformATMTurbo.h"

#include <algorithm>

#include "core/CvExceptions.h"

namespace CvPlatformATMTurbo {

namespace {

constexpr int32_t PaletteBytes = 3 * ATMGrfPaletteCount;
constexpr int32_t SignatureOffset = 48;
constexpr int32_t BorderOffset = 51;

// Rounds up: a width of 250 needs 32 cells.
int32_t CellsAcross(int32_t AWidth) { return (AWidth + 7) / 8; }

}  // namespace

int32_t GetATMGrfFileSize(int32_t AWidth, int32_t AHeight) {
  // For example, 256 x 192 gives 192 * 32 * 3 bytes plus the header.
  return AHeight * CellsAcross(AWidth) * 3 + ATMGrfHeaderSize;
}

void InitATMGrfHeader(std::span<uint8_t> ABuffer, int32_t AWidth, int32_t AHeight) {
  // The buffer must hold the whole header before anything is written.
  if (ABuffer.size() < size_t(ATMGrfHeaderSize)) RaiseInternalError();
  std::fill_n(ABuffer.begin(), ATMGrfHeaderSize, uint8_t(0));
  // Every palette entry starts as "000" over the zeroed header.
  std::fill_n(ABuffer.begin(), PaletteBytes, uint8_t('0'));
  // With fewer than two colours the second entry stays white, so that a
  // one-colour picture still has an ink that shows.
  std::fill_n(ABuffer.begin() + 3, 3, uint8_t('3'));
  ABuffer[SignatureOffset] = 'G';
  ABuffer[SignatureOffset + 1] = 'R';
  ABuffer[SignatureOffset + 2] = 'F';
  ABuffer[ATMGrfCellsAcrossOffset] = uint8_t(CellsAcross(AWidth));
  ABuffer[ATMGrfHeightOffset] = uint8_t(AHeight);
}

void FillATMGrfHeader(std::span<uint8_t> ABuffer, int32_t AWidth, int32_t AHeight, const TCvPalette256& AFullPalette,
                      const TCvPalette256& APalette, const TCvStdRGBColor& ABorderColor) {
  // A palette larger than the header's entries is rejected as invalid data.
  if (APalette.Count() > ATMGrfPaletteCount) RaiseOSError(ERROR_INVALID_DATA_CODE);
  InitATMGrfHeader(ABuffer, AWidth, AHeight);
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    const int32_t c = AFullPalette.IndexOfStdRGB(APalette.GetStdRGB(i));
    // Each used colour must exist in the full palette; its index there is what gets encoded.
    if (c < 0) RaiseInternalError();
    // The index's bits 2-3, 4-5 and 0-1 become the three digits. For example, c = 27 is written as
    // "213".
    ABuffer[size_t(3 * i)] = uint8_t('0' + ((c >> 2) & 3));
    ABuffer[size_t(3 * i + 1)] = uint8_t('0' + ((c >> 4) & 3));
    ABuffer[size_t(3 * i + 2)] = uint8_t('0' + (c & 3));
  }
  if (APalette.Count() > 0) {
    // The border is the nearest palette entry's index, stored in both border bytes. With an empty
    // palette they stay 0.
    const uint8_t border = uint8_t(APalette.FindNearestStdRGB(ABorderColor));
    ABuffer[BorderOffset] = border;
    ABuffer[BorderOffset + 1] = border;
  }
}

bool IsATMGrfHeader(std::span<const uint8_t> AData, int64_t ASize) {
  if (AData.size() < size_t(ATMGrfHeaderSize)) return false;
  for (int32_t i = 0; i < PaletteBytes; ++i)
    if (AData[size_t(i)] < '0' || AData[size_t(i)] > '3') return false;
  const int32_t across = AData[ATMGrfCellsAcrossOffset];
  const int32_t height = AData[ATMGrfHeightOffset];
  // A height byte of 0 or a cell count outside 1..ATMGrfMaxCellsAcross marks the data as not a GRF
  // header.
  if (across < 1 || across > ATMGrfMaxCellsAcross || height == 0) return false;
  // At least one (count, value) pair must follow the pixel bytes: a picture
  // whose attributes pack into a single pair is exactly that long.
  return ASize >= int64_t(across) * height + ATMGrfHeaderSize + 2;
}

}  // namespace CvPlatformATMTurbo
