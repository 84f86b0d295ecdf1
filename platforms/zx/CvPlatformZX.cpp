/*
 * Builds the ZX Spectrum palettes, writes and recognises the MultiArtist header, checks the
 * signatures of .hlr, .chr and .bsp files, and gives the screen class its bit and attribute
 * access. Colour values come from the level set that CvZxLevels returns for a palette type. The
 * pair palettes go through BuildPairs, which takes the 16 base colours and uses a predicate to
 * choose the skipped entries. The screen maps mirrored columns before it works out offsets, so the
 * stored bytes keep the machine's layout.
 */
#include "platforms/zx/CvPlatformZX.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/CvDestEngineOptions.h"
#include "core/CvExceptions.h"

namespace CvPlatformZxSpectrum {

namespace {

// IsHlrViewerFile compares these bytes one by one with the start of a file; their count is also
// the minimum file size.
constexpr std::array<uint8_t, 84> HlrViewerCode{
    0x76, 0xAF, 0xD3, 0xFE, 0x21, 0x00, 0x58, 0x11, 0x01, 0x58, 0x01, 0xFF, 0x02, 0x75, 0xED, 0xB0, 0x21,
    0x00, 0x40, 0xCD, 0x43, 0x80, 0x21, 0x00, 0x48, 0xCD, 0x43, 0x80, 0x21, 0x00, 0x50, 0xCD, 0x43, 0x80,
    0x76, 0x21, 0x5C, 0x80, 0x11, 0x00, 0x58, 0x01, 0x00, 0x03, 0xED, 0xB0, 0x76, 0x21, 0x5C, 0x83, 0x11,
    0x00, 0x58, 0x01, 0x00, 0x03, 0xED, 0xB0, 0xAF, 0xDB, 0xFE, 0xF6, 0xE0, 0x3C, 0x28, 0xE0, 0xC9, 0x11,
    0x54, 0x80, 0x06, 0x08, 0x4C, 0x1A, 0x77, 0x13, 0x24, 0x10, 0xFA, 0x61, 0x2C, 0x20, 0xF0, 0xC9};

// The 256 pair entries in index order, each with its skip flag at once.
template <class TSkip>
void BuildPairs(TCvPalette256& APalette, TCvPaletteType AType, bool ALinear, TSkip&& ASkip) {
  TCvPalette256 base;
  MakeZxSpectrumPalette(base, AType);
  // The caches are filled before the loop reads the linear colours of the base entries.
  base.FillCaches();
  const TCvZxLevels& L = CvZxLevels(AType);
  APalette.BeginUpdate();
  try {
    APalette.Clear();
    for (int32_t i = 0; i < 16; ++i)
      for (int32_t j = 0; j < 16; ++j) {
        // Entry i * 16 + j mixes colour j with colour i. For example, i = 2, j = 10 is entry 42.
        if (ALinear)
          APalette.AddLinRGB(LinRGBAverage(base.PColors(j)->GetLinRGB(), base.PColors(i)->GetLinRGB()));
        else
          APalette.AddStdRGB(L.MixColor(j, i));
        // The predicate sees the (i, j) of the entry just appended.
        APalette.PColors(i * 16 + j)->Skip = ASkip(i, j);
      }
  } catch (...) {
    APalette.EndUpdate();
    throw;
  }
  APalette.EndUpdate();
}

}  // namespace

TCvStdRGBColor ZxSpectrumColor(TCvPaletteType AType, int32_t AColor) { return CvZxLevels(AType).Color(AColor); }

void MakeZxSpectrumPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  APalette.BeginUpdate();
  try {
    APalette.Clear();
    for (int32_t n = 0; n < 16; ++n) APalette.AddStdRGB(ZxSpectrumColor(AType, n));
  } catch (...) {
    APalette.EndUpdate();
    throw;
  }
  APalette.EndUpdate();
}

int32_t ZxMixLevel(TCvPaletteType AType, int32_t ABitA, int32_t ABitB, bool ABrightA, bool ABrightB) {
  return CvZxLevels(AType).MixLevel(ABitA, ABitB, ABrightA, ABrightB);
}

TCvStdRGBColor ZxMixColor(TCvPaletteType AType, int32_t AColorA, int32_t AColorB) {
  return CvZxLevels(AType).MixColor(AColorA, AColorB);
}

void MakeZxMixedPalette(TCvPalette256& APalette, TCvPaletteType AType, bool ALinear, bool ANoDarkBrightPairs) {
  BuildPairs(APalette, AType, ALinear, [ANoDarkBrightPairs](int32_t i, int32_t j) {
    // j < i marks the mirrored duplicates. For example, i = 9, j = 3 (bright with dark) is always
    // skipped, while i = 3, j = 9 is skipped only with ANoDarkBrightPairs, and i = 9, j = 12 is
    // kept.
    return j < i || (i > 7 && j <= 7) || (ANoDarkBrightPairs && i < 8 && j > 7);
  });
}

void MakeZxLinearMixedPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  BuildPairs(APalette, AType, true, [](int32_t i, int32_t j) { return j < i; });
}

void WriteMultiArtistHeader(std::span<uint8_t> ABuffer, uint8_t ACellHeight, uint8_t ABorder) {
  if (ABuffer.size() < size_t(ZxMultiArtistHeaderSize)) RaiseInternalError();
  // After the fill, bytes 7..254 stay zero.
  std::fill_n(ABuffer.begin(), ZxMultiArtistHeaderSize, uint8_t(0));
  ABuffer[0] = 'M';
  ABuffer[1] = 'G';
  ABuffer[2] = 'H';
  ABuffer[3] = 1;
  ABuffer[4] = ACellHeight;
  ABuffer[5] = ABorder;
  ABuffer[6] = ABorder;
  ABuffer[255] = 0xFF;
}

bool IsMultiArtistHeader(std::span<const uint8_t> AData, uint8_t ACellHeight) {
  // Only the first five bytes count; the border bytes and the last byte are not looked at.
  return AData.size() >= 5 && AData[0] == 'M' && AData[1] == 'G' && AData[2] == 'H' && AData[3] == 1 &&
         AData[4] == ACellHeight;
}

bool IsHlrViewerFile(std::span<const uint8_t> AData) {
  return AData.size() >= HlrViewerCode.size() &&
         std::equal(HlrViewerCode.begin(), HlrViewerCode.end(), AData.begin());
}

bool IsChrFile(std::span<const uint8_t> AData) {
  // The length test comes first, so memcmp and the reads of bytes 4..6 stay inside the data.
  if (AData.size() < 7 || std::memcmp(AData.data(), "chr$", 4) != 0) return false;
  const uint8_t kind = AData[6];
  if (AData[4] == 0 || AData[5] == 0 || (kind != 8 && kind != 9 && kind != 18)) return false;
  // The products of three byte values fit easily in size_t. For example, 2 x 3 cells of kind 9
  // need 7 + 54 = 61 bytes.
  return 7 + size_t(AData[4]) * size_t(AData[5]) * size_t(kind) <= AData.size();
}

bool IsBspFile(std::span<const uint8_t> AData) {
  return AData.size() >= 13896 && std::memcmp(AData.data(), "bsp", 3) == 0 && AData[3] == 0xC0 && AData[4] == 0;
}

// ---------------------------------------------------------------------------
// TCvZxSpectrumColorScreen

TCvZxSpectrumColorScreen::TCvZxSpectrumColorScreen(std::span<uint8_t> ABuffer)
    : TCvCellScreen(ZxScreenWidth, ZxScreenHeight, ABuffer) {}

int32_t TCvZxSpectrumColorScreen::GetPixel(int32_t X, int32_t Y) const {
  // The range check runs on the caller's X, before mirroring maps it.
  CheckXY(X, Y);
  X = MapX(X);
  // Bit 7 is the leftmost pixel of a byte: X = 9 reads byte 1 with mask 0x40.
  return (ByteAt(PixelOffset(X, Y)) & PixelMask(X)) != 0 ? 1 : 0;
}

void TCvZxSpectrumColorScreen::SetPixel(int32_t X, int32_t Y, int32_t AInk) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(PixelOffset(X, Y));
  b = AInk != 0 ? static_cast<uint8_t>(b | PixelMask(X)) : static_cast<uint8_t>(b & ~PixelMask(X));
}

int32_t TCvZxSpectrumColorScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  // ACellY has no upper bound here, so the buffer length decides how many attribute rows exist
  // (24, or more for the shorter cell heights).
  if (ACellX < 0 || ACellX > 31 || ACellY < 0) RaiseInternalError();
  // The offset is 6144 + row * 32 + column, so cell (5, 2) lies at 6213.
  return ByteAt(size_t(ZxAttrOffset) + size_t(ACellY) * 32 + size_t(MapCellX(ACellX)));
}

void TCvZxSpectrumColorScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  if (ACellX < 0 || ACellX > 31 || ACellY < 0) RaiseInternalError();
  ByteAt(size_t(ZxAttrOffset) + size_t(ACellY) * 32 + size_t(MapCellX(ACellX))) = static_cast<uint8_t>(AValue);
}

}  // namespace CvPlatformZxSpectrum
