#pragma once
// The ZX Spectrum picture model every writer and reader of the family
// shares: the 6912-byte screen (a 256 x 192 bitmap in the machine's
// interleaved line order, then one attribute byte per cell), the attribute
// byte, the 16 colours of the ZX palette types, the colour two alternating
// frames show, the MultiArtist header of two-frame files and the content
// checks of a few read-only formats.
//
// Colour numbers 0..15: bit 0 blue, bit 1 red, bit 2 green, bit 3 bright.
// Attribute byte: bits 0-2 INK, bits 3-5 PAPER, bit 6 BRIGHT, bit 7 FLASH.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/CvBitmap.h"
#include "core/CvColor.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"

namespace CvPlatformZxSpectrum {

constexpr int32_t ZxScreenWidth = 256;
constexpr int32_t ZxScreenHeight = 192;
// Bytes of the bitmap; the attributes start here.
constexpr int32_t ZxBitmapSize = 6144;
constexpr int32_t ZxAttrOffset = 6144;
constexpr int32_t ZxAttrSize = 768;
// A standard screen file: bitmap and 24 rows of 32 attributes.
constexpr int32_t ZxScreenSize = 6912;
constexpr int32_t ZxMultiArtistHeaderSize = 256;

constexpr uint8_t ZxAttrBright = 0x40;
constexpr uint8_t ZxAttrFlash = 0x80;

// Offset of the first byte of pixel line AY (0..191) in the bitmap: three
// thirds of 2048 bytes; inside a third the pixel row within the character
// picks a block of 256 bytes and the character row 32 bytes inside it.
constexpr int32_t ZxLineOffset(int32_t AY) {
  return ((AY & 0xC0) << 5) | ((AY & 7) << 8) | ((AY & 0x38) << 2);
}

// The attribute of a cell showing APaper and AInk (colour numbers): BRIGHT
// when either colour is bright or when AForceBright; FLASH never.
constexpr uint8_t ZxAttrFromPair(int32_t APaper, int32_t AInk, bool AForceBright) {
  return static_cast<uint8_t>(((APaper & 7) << 3) | (AInk & 7) |
                              ((APaper > 7 || AInk > 7 || AForceBright) ? ZxAttrBright : 0));
}
// Colour numbers an attribute shows (FLASH ignored).
constexpr int32_t ZxAttrInk(uint8_t AAttr) { return ((AAttr & ZxAttrBright) ? 8 : 0) | (AAttr & 7); }
constexpr int32_t ZxAttrPaper(uint8_t AAttr) { return ((AAttr & ZxAttrBright) ? 8 : 0) | ((AAttr >> 3) & 7); }

// Colour number AColor (0..15) of the type.
TCvStdRGBColor ZxSpectrumColor(TCvPaletteType AType, int32_t AColor);

// APalette := the 16 colours of AType in colour-number order.
void MakeZxSpectrumPalette(TCvPalette256& APalette, TCvPaletteType AType);
// The level one channel shows when it has bit ABitA in one frame and ABitB
// in the other (0 or 1), for colours of the given brightness, on AType.
int32_t ZxMixLevel(TCvPaletteType AType, int32_t ABitA, int32_t ABitB, bool ABrightA, bool ABrightB);
// The "Standard" colour of colours AColorA and AColorB (0..15) alternating.
TCvStdRGBColor ZxMixColor(TCvPaletteType AType, int32_t AColorA, int32_t AColorB);
// APalette := the 256 pair colours: entry i * 16 + j mixes colours j and i
// (Linear average when ALinear, else Standard). Skip flag on j < i, on a
// bright i with a dark j, and with ANoDarkBrightPairs on a dark i with a
// bright j. Skipped entries keep their place.
void MakeZxMixedPalette(TCvPalette256& APalette, TCvPaletteType AType, bool ALinear, bool ANoDarkBrightPairs);
// The same 256 entries, always Linear, skipped only for j < i.
void MakeZxLinearMixedPalette(TCvPalette256& APalette, TCvPaletteType AType);

// The 256-byte header of two-frame files: "MGH", version 1, the cell height,
// the border twice, zeros, and $FF in the last byte. ABuffer must hold 256
// bytes (an internal error otherwise).
void WriteMultiArtistHeader(std::span<uint8_t> ABuffer, uint8_t ACellHeight, uint8_t ABorder);
// "MGH", version 1 and ACellHeight; false for data shorter than 5 bytes.
bool IsMultiArtistHeader(std::span<const uint8_t> AData, uint8_t ACellHeight);
// The 84 bytes of the viewer code every .hlr file starts with.
bool IsHlrViewerFile(std::span<const uint8_t> AData);
// "chr$", width and height above 0, kind 8, 9 or 18, and the cells fit
// in the data (7 + width * height * kind bytes).
bool IsChrFile(std::span<const uint8_t> AData);
// "bsp", $C0, 0, and at least 13896 bytes.
bool IsBspFile(std::span<const uint8_t> AData);

// The 256 x 192 screen over a caller's buffer (the stream's memory, never
// freed here): pixels in the interleaved order, 1 = INK; attributes by cell
// row after the bitmap, so the same class serves cell heights 8, 2 and 1
// when the buffer holds their longer attribute areas. While Mirrored is set
// column X means 255 - X and cell column C means 31 - C. Accesses outside
// the buffer are internal errors.
class TCvZxSpectrumColorScreen : public TCvCellScreen {
public:
  explicit TCvZxSpectrumColorScreen(std::span<uint8_t> ABuffer);

  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AInk) override;
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) override;

protected:
  // Byte offset of pixel X (already mapped) of line Y, and its bit mask.
  static size_t PixelOffset(int32_t X, int32_t Y) { return size_t(ZxLineOffset(Y) | (X >> 3)); }
  static uint8_t PixelMask(int32_t X) { return static_cast<uint8_t>(0x80 >> (X & 7)); }
  int32_t MapCellX(int32_t ACellX) const { return Mirrored() ? 31 - ACellX : ACellX; }
};

}  // namespace CvPlatformZxSpectrum
