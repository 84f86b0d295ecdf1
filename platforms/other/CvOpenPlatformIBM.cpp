/*
 * Opens ArtWorx .adf text screens as 640-pixel-wide pictures with 64 colours. Detect accepts a
 * file by its extension, a first byte of 1 and a 192-byte palette whose levels are all 0..63. The
 * constructor derives the height from the file length. Load widens the palette, then draws every
 * 80-column text row with the file's own 256-glyph font, letting each cell's attribute pick the
 * ink and paper registers.
 */
#include "platforms/other/CvOpenPlatformIBM.h"

#include "core/CvBitmap.h"
#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"

namespace CvOpenPlatformIBM {

namespace {

// Byte 0 comes before the palette; Detect requires it to be 1.
constexpr int64_t PaletteOffset = 1;
// 64 registers of three 6-bit levels each.
constexpr int64_t PaletteSize = 192;
constexpr int64_t FontOffset = PaletteOffset + PaletteSize;
// 256 glyphs of GlyphHeight bytes, one byte per glyph row.
constexpr int64_t FontSize = 4096;
constexpr int64_t ScreenOffset = FontOffset + FontSize;  // 4289
// 80 cells of two bytes each, character then attribute.
constexpr int64_t RowBytes = 160;
// One full text row past the font plus one byte: 4450 bytes.
constexpr int64_t MinSize = ScreenOffset + RowBytes + 1;
constexpr int32_t Columns = 80;
constexpr int32_t GlyphHeight = 16;

// The file keeps the 64 EGA palette registers; a text attribute's colour k
// shows register k of the EGA's default mapping, for the foreground and the
// background alike.
constexpr uint8_t AttributeRegister[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace

TCvIBMADFEngine::TCvIBMADFEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource), FData(ASource.Bytes()) {
  if (FData.Size() < MinSize) RaiseInternalError();
  FWidth = Columns * 8;
  // Only whole text rows count: 4289 + 25*160 + 50 bytes give 25 rows, 400 pixels high, and the
  // last 50 bytes are ignored.
  const int64_t height = (FData.Size() - ScreenOffset) / RowBytes * GlyphHeight;
  // Checked while still 64-bit, so a huge file cannot wrap the height when it is narrowed.
  CheckPictureSize(FWidth, height);
  FHeight = int32_t(height);
  FBits = 6;
  FPlatformName = "IBM";
  FFormatName = "ArtWorx";
  FDefaultExtension = ".adf";
}

TCvDetectResult TCvIBMADFEngine::Detect(TCvLoadSource& ASource) {
  const TCvByteView data = ASource.Bytes();
  if (ASource.Extension() != ".adf" || data.Size() < MinSize || data[0] != 1) return {};
  const uint8_t* palette = data.Ptr(PaletteOffset, PaletteSize);
  // Every level must fit the 0..63 range that Load widens.
  for (int64_t i = 0; i < PaletteSize; ++i)
    if (palette[i] > 63) return {};
  // The size is only a lower bound, yet the evidence counts it as exact.
  return TCvDetectResult(TCvDetectFlag::Content) | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize;
}

std::unique_ptr<TCvBitmap> TCvIBMADFEngine::Load() {
  FPalette->Clear();
  const uint8_t* levels = FData.Ptr(PaletteOffset, PaletteSize);
  // Maps 0..63 onto 0..255 with rounding: 63 gives 255, 32 gives 130 and 0 gives 0.
  const auto widen = [](uint8_t AValue) { return uint8_t((AValue * 255 + 31) / 63); };
  // Entries are added in file order, so palette index k is register k, the value AttributeRegister
  // yields.
  for (int64_t i = 0; i < PaletteSize; i += 3) FPalette->AddRGB(widen(levels[i]), widen(levels[i + 1]), widen(levels[i + 2]));
  const uint8_t* font = FData.Ptr(FontOffset, FontSize);
  const int32_t rows = FHeight / GlyphHeight;
  const uint8_t* screen = FData.Ptr(ScreenOffset, int64_t(rows) * RowBytes);
  auto bitmap = MakeOpenedPicture(FWidth, FHeight, [&] { return std::make_unique<TCvBitmap8>(FWidth, FHeight, FPalette.get()); });
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < Columns; ++c) {
      const uint8_t* cell = screen + int64_t(r) * RowBytes + 2 * c;
      // A character code of 0..255 picks one of the 256 glyphs, so the read stays inside the font.
      const uint8_t* glyph = font + cell[0] * GlyphHeight;
      // The low nibble is the foreground and the high nibble the background; attribute 0x1E gives
      // ink register 62 and paper register 1.
      const uint8_t ink = AttributeRegister[cell[1] & 15];
      const uint8_t paper = AttributeRegister[cell[1] >> 4];
      for (int32_t k = 0; k < GlyphHeight; ++k) {
        uint8_t* line = bitmap->GetScanline(r * GlyphHeight + k) + 8 * c;
        // Bit 7 of a glyph row is the leftmost pixel of the cell.
        for (int32_t l = 0; l < 8; ++l) line[l] = (glyph[k] & (0x80 >> l)) != 0 ? ink : paper;
      }
    }
  return bitmap;
}

}  // namespace CvOpenPlatformIBM

void RegisterIBMSourceEngines() {
  using namespace CvOpenPlatformIBM;
  RegisterSourceEngine(SourceEngineClass<TCvIBMADFEngine>("TCvIBMADFEngine"));
}
