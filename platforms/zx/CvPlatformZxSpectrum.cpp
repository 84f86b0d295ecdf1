/*
 * Models ZX Spectrum colour for readers and writers. Each palette type picks a level record;
 * ZxLevelsToStdRGB turns three levels into sRGB through the record's 3x3 matrix. Single colours
 * use the Off, Normal and Bright levels. A colour pair uses MixLevel per channel, and BuildPairs
 * lays out all 256 ordered pairs with their skip flags. The file also writes and recognises
 * several file headers, and TCvZxSpectrumColorScreen reads and writes pixel bits and attributes in
 * a cell-screen buffer.
 */
#include "platforms/zx/CvPlatformZxSpectrum.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/CvExceptions.h"
#include "core/CvRound.h"

namespace CvPlatformZxSpectrum {

namespace {

// Pulsar (205), Linear, Alone (160), RGB (128), Orthodox: the same records
// the options' ZX palette builders use, so readers and writers agree.
constexpr std::array<TCvZxLevels, 5> ZxLevelsTable{{
    {0, 118, 205, 233, 255, 159, {255, 0, 0, 0, 255, 0, 0, 0, 255}},
    {0, 150, 188, 232, 255, 188, {255, 0, 0, 0, 255, 0, 0, 0, 255}},
    {0, 96, 160, 224, 255, 160, {255, 0, 0, 0, 255, 0, 0, 0, 255}},
    {0, 150, 128, 232, 255, 188, {255, 0, 0, 0, 255, 0, 0, 0, 255}},
    {0, 118, 205, 233, 255, 159, {208, 0, 0, 0, 228, 0, 0, 0, 255}},
}};

// IsHlrViewerFile requires a file to begin with exactly these bytes.
constexpr std::array<uint8_t, 84> HlrViewerCode{
    0x76, 0xAF, 0xD3, 0xFE, 0x21, 0x00, 0x58, 0x11, 0x01, 0x58, 0x01, 0xFF, 0x02, 0x75, 0xED, 0xB0, 0x21,
    0x00, 0x40, 0xCD, 0x43, 0x80, 0x21, 0x00, 0x48, 0xCD, 0x43, 0x80, 0x21, 0x00, 0x50, 0xCD, 0x43, 0x80,
    0x76, 0x21, 0x5C, 0x80, 0x11, 0x00, 0x58, 0x01, 0x00, 0x03, 0xED, 0xB0, 0x76, 0x21, 0x5C, 0x83, 0x11,
    0x00, 0x58, 0x01, 0x00, 0x03, 0xED, 0xB0, 0xAF, 0xDB, 0xFE, 0xF6, 0xE0, 0x3C, 0x28, 0xE0, 0xC9, 0x11,
    0x54, 0x80, 0x06, 0x08, 0x4C, 0x1A, 0x77, 0x13, 0x24, 0x10, 0xFA, 0x61, 0x2C, 0x20, 0xF0, 0xC9};

// One matrix row as a dot product scaled by 255: the row {208, 0, 0} with red level 255 gives 208,
// and an identity row of 255 leaves the level as it is.
uint8_t MatrixRow(const int32_t* ARow, int32_t R, int32_t G, int32_t B) {
  return static_cast<uint8_t>(CvRound(double(R * ARow[0] + G * ARow[1] + B * ARow[2]) / 255.0));
}

// A channel set in neither colour is Off. If it is set in one, the brightness of that colour
// chooses OffBright or OffNormal. If it is set in both, the level is Bright, Normal, or
// NormalBright when the two brightnesses differ.
int32_t MixLevel(const TCvZxLevels& L, int32_t ABitA, int32_t ABitB, bool ABrightA, bool ABrightB) {
  if (ABitA == 0 && ABitB == 0) return L.Off;
  if (ABitA == 0 || ABitB == 0) return (ABitA != 0 ? ABrightA : ABrightB) ? L.OffBright : L.OffNormal;
  if (ABrightA && ABrightB) return L.Bright;
  if (!ABrightA && !ABrightB) return L.Normal;
  return L.NormalBright;
}

TCvStdRGBColor MixColor(const TCvZxLevels& L, int32_t A, int32_t B) {
  // Colours 8..15 are the bright ones; channel bits are red 1, green 2, blue 0.
  const bool brightA = A > 7, brightB = B > 7;
  return ZxLevelsToStdRGB(L, MixLevel(L, (A >> 1) & 1, (B >> 1) & 1, brightA, brightB),
                          MixLevel(L, (A >> 2) & 1, (B >> 2) & 1, brightA, brightB),
                          MixLevel(L, A & 1, B & 1, brightA, brightB));
}

// The 256 pair entries in index order, each with its skip flag at once.
template <class TSkip>
void BuildPairs(TCvPalette256& APalette, TCvPaletteType AType, bool ALinear, TSkip&& ASkip) {
  TCvPalette256 base;
  MakeZxSpectrumPalette(base, AType);
  // The linear branch reads base's entries through PColors for every pair, so base is prepared
  // once before the loop.
  base.FillCaches();
  const TCvZxLevels& L = ZxLevels(AType);
  // Every BeginUpdate is matched by one EndUpdate, including when an exception escapes the loop
  // and is rethrown.
  APalette.BeginUpdate();
  try {
    APalette.Clear();
    for (int32_t i = 0; i < 16; ++i)
      for (int32_t j = 0; j < 16; ++j) {
        // Entry i * 16 + j mixes colour j with colour i, either as a plain average in linear light
        // or through the level rules.
        if (ALinear)
          APalette.AddLinRGB(LinRGBAverage(base.PColors(j)->GetLinRGB(), base.PColors(i)->GetLinRGB()));
        else
          APalette.AddStdRGB(MixColor(L, j, i));
        // Clear emptied the palette, so index i * 16 + j is the entry just added.
        APalette.PColors(i * 16 + j)->Skip = ASkip(i, j);
      }
  } catch (...) {
    APalette.EndUpdate();
    throw;
  }
  APalette.EndUpdate();
}

}  // namespace

const TCvZxLevels& ZxLevels(TCvPaletteType AType) {
  const int32_t t = static_cast<int32_t>(AType);
  const int32_t first = static_cast<int32_t>(TCvPaletteType::ptPulsar);
  const int32_t last = static_cast<int32_t>(TCvPaletteType::ptOrthodox);
  // Types outside the ptPulsar..ptOrthodox range take the record of ptColoredLinear.
  if (t < first || t > last) return ZxLevelsTable[size_t(int32_t(TCvPaletteType::ptColoredLinear) - first)];
  // The table rows must follow the enum order starting at ptPulsar.
  return ZxLevelsTable[size_t(t - first)];
}

TCvStdRGBColor ZxLevelsToStdRGB(const TCvZxLevels& ALevels, int32_t R, int32_t G, int32_t B) {
  return {MatrixRow(ALevels.M, R, G, B), MatrixRow(ALevels.M + 3, R, G, B), MatrixRow(ALevels.M + 6, R, G, B)};
}

TCvStdRGBColor ZxSpectrumColor(TCvPaletteType AType, int32_t AColor) {
  if (AColor < 0 || AColor > 15) RaiseInternalError();
  const TCvZxLevels& L = ZxLevels(AType);
  // Colour 6 sets bits 2 and 1, so red and green are at Normal and blue is Off; colour 14 uses
  // Bright instead.
  const int32_t on = AColor < 8 ? L.Normal : L.Bright;
  return ZxLevelsToStdRGB(L, (AColor & 2) ? on : L.Off, (AColor & 4) ? on : L.Off, (AColor & 1) ? on : L.Off);
}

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
  return MixLevel(ZxLevels(AType), ABitA, ABitB, ABrightA, ABrightB);
}

TCvStdRGBColor ZxMixColor(TCvPaletteType AType, int32_t AColorA, int32_t AColorB) {
  if (AColorA < 0 || AColorA > 15 || AColorB < 0 || AColorB > 15) RaiseInternalError();
  return MixColor(ZxLevels(AType), AColorA, AColorB);
}

void MakeZxMixedPalette(TCvPalette256& APalette, TCvPaletteType AType, bool ALinear, bool ANoDarkBrightPairs) {
  BuildPairs(APalette, AType, ALinear, [ANoDarkBrightPairs](int32_t i, int32_t j) {
    // j < i hides the mirror of each pair, and i > 7 with j <= 7 hides bright-with-normal in that
    // order. For example, i 9 with j 3 is skipped, while i 3 with j 9 stays unless
    // ANoDarkBrightPairs is set.
    return j < i || (i > 7 && j <= 7) || (ANoDarkBrightPairs && i < 8 && j > 7);
  });
}

void MakeZxLinearMixedPalette(TCvPalette256& APalette, TCvPaletteType AType) {
  // Here only the mirrored order is skipped; normal and bright colours may pair freely.
  BuildPairs(APalette, AType, true, [](int32_t i, int32_t j) { return j < i; });
}

void WriteMultiArtistHeader(std::span<uint8_t> ABuffer, uint8_t ACellHeight, uint8_t ABorder) {
  // The whole header is zeroed first, so every byte not set below is 0.
  if (ABuffer.size() < size_t(ZxMultiArtistHeaderSize)) RaiseInternalError();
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
  // Only the signature, the byte 1 and the cell height are compared; the border bytes may hold
  // anything.
  return AData.size() >= 5 && AData[0] == 'M' && AData[1] == 'G' && AData[2] == 'H' && AData[3] == 1 &&
         AData[4] == ACellHeight;
}

bool IsHlrViewerFile(std::span<const uint8_t> AData) {
  return AData.size() >= HlrViewerCode.size() &&
         std::equal(HlrViewerCode.begin(), HlrViewerCode.end(), AData.begin());
}

bool IsChrFile(std::span<const uint8_t> AData) {
  // Bytes 4 and 5 must be nonzero and byte 6 must be 8, 9 or 18. The data must hold 7 + byte4 *
  // byte5 * byte6 bytes, computed in size_t: 32 * 24 * 9 needs 6919.
  if (AData.size() < 7 || std::memcmp(AData.data(), "chr$", 4) != 0) return false;
  const uint8_t kind = AData[6];
  if (AData[4] == 0 || AData[5] == 0 || (kind != 8 && kind != 9 && kind != 18)) return false;
  return 7 + size_t(AData[4]) * size_t(AData[5]) * size_t(kind) <= AData.size();
}

bool IsBspFile(std::span<const uint8_t> AData) {
  // A file must hold at least 13896 bytes; only its first five bytes are compared.
  return AData.size() >= 13896 && std::memcmp(AData.data(), "bsp", 3) == 0 && AData[3] == 0xC0 && AData[4] == 0;
}

// ---------------------------------------------------------------------------
// TCvZxSpectrumColorScreen

TCvZxSpectrumColorScreen::TCvZxSpectrumColorScreen(std::span<uint8_t> ABuffer)
    : TCvCellScreen(ZxScreenWidth, ZxScreenHeight, ABuffer) {}

int32_t TCvZxSpectrumColorScreen::GetPixel(int32_t X, int32_t Y) const {
  // Bounds are checked on the caller's X before MapX changes it.
  CheckXY(X, Y);
  X = MapX(X);
  return (ByteAt(PixelOffset(X, Y)) & PixelMask(X)) != 0 ? 1 : 0;
}

void TCvZxSpectrumColorScreen::SetPixel(int32_t X, int32_t Y, int32_t AInk) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(PixelOffset(X, Y));
  // Any nonzero ink sets the bit; zero clears it.
  b = AInk != 0 ? static_cast<uint8_t>(b | PixelMask(X)) : static_cast<uint8_t>(b & ~PixelMask(X));
}

int32_t TCvZxSpectrumColorScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  if (ACellX < 0 || ACellX > 31 || ACellY < 0) RaiseInternalError();
  // Attributes are 32 bytes per cell row from ZxAttrOffset; the column goes through MapCellX just
  // as pixel X goes through MapX.
  return ByteAt(size_t(ZxAttrOffset) + size_t(ACellY) * 32 + size_t(MapCellX(ACellX)));
}

void TCvZxSpectrumColorScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  if (ACellX < 0 || ACellX > 31 || ACellY < 0) RaiseInternalError();
  // Only the low 8 bits of AValue are stored.
  ByteAt(size_t(ZxAttrOffset) + size_t(ACellY) * 32 + size_t(MapCellX(ACellX))) = static_cast<uint8_t>(AValue);
}

}  // namespace CvPlatformZxSpectrum
