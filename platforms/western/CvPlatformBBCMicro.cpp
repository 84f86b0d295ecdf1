/*
 * Builds the BBC Micro's fixed palettes from colour numbers, and reads and writes the NuLA .bbc
 * header. A header is made by InitNuLAHeader and then filled by SetNuLAPalette, which stores each
 * colour both as RGB444 levels and as the nearest of the eight physical colours.
 */
#include "platforms/western/CvPlatformBBCMicro.h"

#include <algorithm>
#include <memory>

#include "core/CvPaletteRGB.h"

namespace CvPlatformBBCMicro {

namespace {

TCvLinRGBColor PhysicalColor(int32_t ANumber) {
  // Each of the three low bits switches one primary fully on: 3 gives (1, 1, 0).
  return {double(ANumber & 1), double((ANumber >> 1) & 1), double((ANumber >> 2) & 1)};
}

// The bytes from 16 on: fallbacks at 16, entries at 32.
constexpr size_t FallbackOffset = 16;
// 16 entries of two bytes fill 32..63, the end of the 64-byte header.
constexpr size_t EntryOffset = 32;

int32_t SizeByte(uint8_t AByte) { return AByte == 0 ? 256 : AByte; }

}  // namespace

void GetBBCMicro8ColorPalette(TCvPalette256& APalette) {
  APalette.Clear();
  for (int32_t i = 0; i < BBCMicroColorCount; ++i) APalette.AddLinRGB(PhysicalColor(i));
}

void GetBBCMicro4ColorPalette(TCvPalette256& APalette) {
  APalette.Clear();
  for (int32_t i : {0, 1, 3, 7}) APalette.AddLinRGB(PhysicalColor(i));
}

void GetBBCMicro2ColorPalette(TCvPalette256& APalette) {
  APalette.Clear();
  APalette.AddLinRGB(PhysicalColor(0));
  APalette.AddLinRGB(PhysicalColor(7));
}

// Four bits per pixel: 160 x 256 gives 20480 + 64 = 20544 bytes.
int32_t GetNuLAFileSize(int32_t AWidth, int32_t AHeight) { return AWidth * AHeight / 2 + int32_t(NuLAHeaderSize); }

void InitNuLAHeader(std::span<uint8_t, NuLAHeaderSize> AHeader, uint8_t AFormat, int32_t AWidth, int32_t AHeight) {
  std::fill(AHeader.begin(), AHeader.end(), uint8_t(0));
  AHeader[0] = 1;
  AHeader[1] = AFormat;
  // The cast keeps the low byte, so 256 becomes 0.
  AHeader[2] = uint8_t(AWidth);
  AHeader[3] = uint8_t(AHeight);
}

void SetNuLAPalette(std::span<uint8_t, NuLAHeaderSize> AHeader, const TCvPalette256& APalette) {
  const std::unique_ptr<TCvPaletteRGB> grid = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  TCvPalette256 physical;
  GetBBCMicro8ColorPalette(physical);
  physical.FillCaches();
  for (int32_t n = 0; n < NuLAColorCount; ++n) {
    uint8_t* entry = AHeader.data() + EntryOffset + 2 * size_t(n);
    if (n >= APalette.Count()) {
      // Only the number nibble is set; the second byte and the fallback keep what the header held.
      entry[0] = uint8_t(n << 4);
      continue;
    }
    uint8_t r = 0, g = 0, b = 0;
    grid->GetLevelIndexes(APalette.GetStdRGB(n), r, g, b);
    entry[0] = uint8_t((n << 4) | r);
    // E.g. entry 3 with levels red 15, green 8, blue 0 stores 0x3F, then 0x80.
    entry[1] = uint8_t((g << 4) | b);
    AHeader[FallbackOffset + size_t(n)] = uint8_t(physical.FindNearest(APalette.GetLinRGB(n)));
  }
}

bool IsNuLAFile(const uint8_t* AData, size_t ASize) {
  if (!AData || ASize < 4) return false;
  if (AData[0] != 1 || AData[1] != 2) return false;
  const int32_t width = SizeByte(AData[2]), height = SizeByte(AData[3]);
  if (width != 160 || height != 256) return false;
  // Checking the exact size first also makes sure bytes 16..63 exist for the loops below.
  if (ASize != size_t(GetNuLAFileSize(width, height))) return false;
  for (size_t i = FallbackOffset; i < EntryOffset; ++i)
    if (AData[i] >= BBCMicroColorCount) return false;
  for (int32_t n = 0; n < NuLAColorCount; ++n)
    if (AData[EntryOffset + 2 * size_t(n)] >> 4 != n) return false;
  return true;
}

int32_t GetNuLAEntryIndex(uint16_t AEntry) { return (AEntry >> 4) & 0x0F; }

void GetNuLAEntryLevels(uint16_t AEntry, uint8_t& ARed, uint8_t& AGreen, uint8_t& ABlue) {
  ARed = uint8_t(AEntry & 0x0F);
  // Byte 0 is the low half of the word: 0x803F gives index 3, red 15, green 8 and blue 0.
  AGreen = uint8_t((AEntry >> 12) & 0x0F);
  ABlue = uint8_t((AEntry >> 8) & 0x0F);
}

}  // namespace CvPlatformBBCMicro
