/*
 * Writes SymbOS .sgx graphic files. Convert dithers the picture into an index buffer chosen by
 * palette mode: a 2-bit screen for black and white or four grays, and a 4-bit screen for colour.
 * That screen's WriteToStream then cuts the buffer into bands and tiles through WriteSymbOSTiles,
 * giving each tile a small header and each band a closing record. The options keep colour widths
 * even and build the palette for the mode. The fixed-size variants differ only in default size,
 * palette type, mode and aspect, and their size setters do nothing.
 */
#include "platforms/other/CvSavePlatformSymbOS.h"

#include <algorithm>

#include "core/CvColor.h"
#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"
#include "core/CvImage.h"
#include "platforms/other/CvPlatformSymbOS.h"

namespace CvSavePlatformSymbOS {

using M = TCvPaletteMode;
using A = TCvPixelAspect;
using T = TCvPaletteType;

namespace {

// The tile limits of the SymbOS graphic calls.
constexpr int32_t SymbOS4TileWidth = 252, SymbOS4TileHeight = 255;
// The 4-colour tile header stores width, height and row bytes in one byte each, so 252 wide (63
// bytes) and 255 high both fit. The 16-colour header uses words for these values.
constexpr int32_t SymbOS16TileWidth = 508, SymbOS16TileHeight = 100;

// Writes one raw byte with no padding or conversion.
void PutSymbOSByte(TCvStream& AStream, uint8_t AValue) { AStream.Write(&AValue, 1); }

// Writes the value as a little-endian 16-bit word, low byte first: for example 300 is written as
// 0x2C, 0x01. Bits above 16 are dropped.
void PutSymbOSWord(TCvStream& AStream, int32_t AValue) {
  const uint8_t b[2] = {uint8_t(AValue), uint8_t(AValue >> 8)};
  AStream.Write(b, 2);
}

// Bands of tile rows from the top, each cut into tiles from the left; the
// records between bands and at the end follow the last tile of a band.
template <class TWriteTile>
void WriteSymbOSTiles(TCvStream& AStream, int32_t AWidth, int32_t AHeight, int32_t ATileWidth,
                      int32_t ATileHeight, TWriteTile&& AWriteTile) {
  // Example for a 16-colour 256x212 picture: bands start at top 0, 100 and 200 and are 100, 100
  // and 12 rows high. Each band holds a single tile 256 wide, since the width is below 508. The
  // band records are 0xFF, 0xFF and then 0x00.
  for (int32_t top = 0; top < AHeight; top += ATileHeight) {
    const int32_t h = std::min(ATileHeight, AHeight - top);
    // The last tile of a row of tiles is narrower when the width is not a multiple of the tile
    // width. For example, 640 wide with 252-wide tiles gives tiles of 252, 252 and 136 pixels.
    for (int32_t left = 0; left < AWidth; left += ATileWidth) AWriteTile(left, top, std::min(ATileWidth, AWidth - left), h);
    // Only the band that reaches the bottom edge is closed with 0x00. Every earlier band gets
    // 0xFF, and each record is followed by a zero word.
    const bool last = top + h >= AHeight;
    PutSymbOSByte(AStream, last ? 0x00 : 0xFF);
    PutSymbOSWord(AStream, 0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvSymbOSEngineOptions::TCvSymbOSEngineOptions() {
  // Each setter below is an override that re-applies the width. Inside this constructor those
  // calls run this class's versions, so the width check runs on every call.
  SetPaletteType(T::ptColoredLinear);
  SetPaletteMode(M::pmColor);
  // Starts with error diffusion at 90.
  SetErrorDiffusion(90);
}

void TCvSymbOSEngineOptions::SetWidth(int32_t AValue) {
  // Rounds up, never down: in colour a width of 321 becomes 322. Other modes keep odd widths,
  // because their tiles pad each row to whole bytes anyway.
  if (PaletteMode() == M::pmColor && (AValue & 1) != 0) ++AValue;
  TCvDestEngineOptions::SetWidth(AValue);
}

void TCvSymbOSEngineOptions::SetPaletteType(TCvPaletteType AValue) {
  // Sets the base value first, so that the width check that follows reads the new palette type.
  TCvDestEngineOptions::SetPaletteType(AValue);
  SetWidth(GetWidth());
}

void TCvSymbOSEngineOptions::SetPaletteMode(TCvPaletteMode AValue) {
  // After a switch into colour, the current width is re-checked so that an odd width becomes even.
  TCvDestEngineOptions::SetPaletteMode(AValue);
  SetWidth(GetWidth());
}

void TCvSymbOSEngineOptions::UpdatePalette() {
  // Does nothing while updates are batched (UpdateCount above zero), so the palette is rebuilt
  // only after the last update ends.
  if (UpdateCount() > 0) return;
  TCvPalette256* main = ClearedPalette();
  switch (PaletteMode()) {
    case M::pmBlackWhite: main->SetBlackWhite(); break;
    // Builds four grays: black, the two middle levels from SRGB2ToLinear(1) and SRGB2ToLinear(2),
    // and white. That fills the 2-bit screen's four indexes.
    case M::pmGray:
      main->AddLinRGB({0.0, 0.0, 0.0});
      for (int32_t level : {1, 2}) {
        const double v = SRGB2ToLinear(level);
        main->AddLinRGB({v, v, v});
      }
      main->AddLinRGB({1.0, 1.0, 1.0});
      break;
    // In colour, the entries come from the platform palette chosen by the palette type.
    case M::pmColor: CvPlatformSymbOS::LoadSymbOSPalette(*main, PaletteType()); break;
    // Any mode other than black and white, gray or colour raises an error, leaving the cleared
    // palette empty.
    default: RaiseOSError(ERROR_INVALID_PASSWORD_CODE);
  }
}

// Defines each fixed-size options class's constructor and default size. The constructor sets type,
// mode and aspect in that order. Width and height setters in these classes ignore their input, so
// the re-check of the width that these calls trigger has no effect.
#define CV_SYMBOS_OPTIONS_OPS(NAME, WIDTH, HEIGHT, TYPE, MODE, ASPECT) \
  NAME::NAME() {                                                      \
    SetPaletteType(TYPE);                                             \
    SetPaletteMode(MODE);                                             \
    SetPixelAspectIndex(ASPECT);                                      \
  }                                                                   \
  uint64_t NAME::GetDefaultSize() const { return CvMakePair(WIDTH, HEIGHT); }

// The CPC 320, MSX 512x212x2 and the 640, PCW and NC modes use gray or black and white, so they
// write 4-colour tiles. Both remaining MSX modes use colour and write 16-colour tiles.
CV_SYMBOS_OPTIONS_OPS(TCvSymbOSAmstradCPC320x200x2EngineOptions, 320, 200, T::ptColoredCPC, M::pmGray, A::pa5x6)
CV_SYMBOS_OPTIONS_OPS(TCvSymbOSAmstradCPC640x200x1EngineOptions, 640, 200, T::ptColoredCPC, M::pmBlackWhite,
                      A::pa5x12)
CV_SYMBOS_OPTIONS_OPS(TCvSymbOSAmstradPCW720x256x1EngineOptions, 720, 256, T::ptColoredCPC, M::pmBlackWhite,
                      A::pa1x2)
CV_SYMBOS_OPTIONS_OPS(TCvSymbOSAmstradNC480x128x1EngineOptions, 480, 128, T::ptColoredCPC, M::pmBlackWhite,
                      A::pa1x1)
CV_SYMBOS_OPTIONS_OPS(TCvSymbOSMSX256x212x4EngineOptions, 256, 212, T::ptColoredMSX, M::pmColor, A::pa1_138x1)
CV_SYMBOS_OPTIONS_OPS(TCvSymbOSMSX512x212x2EngineOptions, 512, 212, T::ptColoredMSX, M::pmGray, A::pa1_138x2)
CV_SYMBOS_OPTIONS_OPS(TCvSymbOSMSX512x212x4EngineOptions, 512, 212, T::ptColoredMSX, M::pmColor, A::pa1_138x2)

#undef CV_SYMBOS_OPTIONS_OPS

// ---------------------------------------------------------------------------
// Screens

TCvSymbOSScreen2::TCvSymbOSScreen2(int32_t AWidth, int32_t AHeight, bool AMono)
    : TCvSymbOSScreenBuffer(size_t((std::max(AWidth, 0) + 3) / 4) * size_t(std::max(AHeight, 0))),
      TCvScreen2(AWidth, AHeight, FBuffer),
      FMono(AMono) {}

// In mono mode, DitherMono's 0 or 1 is stored as 0 or 3, the two ends of the four indexes, so no
// bit pair in between is ever written.
void TCvSymbOSScreen2::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  TCvScreen2::SetPixel(X, Y, FMono && AColor != 0 ? 3 : AColor);
}

void TCvSymbOSScreen2::WriteToStream(TCvStream& AStream) const {
  // Index 0 is the high bit alone, 1 both bits, 2 the low bit alone, 3 none.
  static constexpr uint8_t high[4] = {1, 1, 0, 0};
  // Together with high, this splits each index into the two bits it places in the byte.
  static constexpr uint8_t low[4] = {0, 1, 1, 0};
  // Each 4-colour tile starts with three single bytes: bytes per row, width in pixels and height
  // in rows.
  WriteSymbOSTiles(AStream, Width(), Height(), SymbOS4TileWidth, SymbOS4TileHeight,
                   [&](int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
                     // Rounds up, so a 250-wide tile takes 63 bytes per row. The unused bit pairs
                     // at the end of a row stay 0.
                     const int32_t rowBytes = (AWidth + 3) / 4;
                     PutSymbOSByte(AStream, uint8_t(rowBytes));
                     PutSymbOSByte(AStream, uint8_t(AWidth));
                     PutSymbOSByte(AStream, uint8_t(AHeight));
                     std::vector<uint8_t> row(size_t(rowBytes), 0);
                     for (int32_t y = ATop; y < ATop + AHeight; ++y) {
                       // The row must be cleared before each line, because pixels are OR-ed into
                       // it.
                       std::fill(row.begin(), row.end(), uint8_t(0));
                       for (int32_t x = 0; x < AWidth; ++x) {
                         const int32_t v = GetPixel(ALeft + x, y);
                         const int32_t j = x & 3;
                         // Pixel j of a byte puts its high bit at bit 7-j and its low bit at bit
                         // 3-j. For example, x = 5 with index 1 lands in byte 1 with j = 1,
                         // setting bits 6 and 2, which gives 0x44.
                         row[size_t(x / 4)] |= uint8_t(high[v] << (7 - j) | low[v] << (3 - j));
                       }
                       AStream.Write(row.data(), rowBytes);
                     }
                   });
}

// Reserves one byte per two pixels, rounding an odd width up; negative sizes count as zero.
TCvSymbOSScreen4::TCvSymbOSScreen4(int32_t AWidth, int32_t AHeight)
    : TCvSymbOSScreenBuffer(size_t((std::max(AWidth, 0) + 1) / 2) * size_t(std::max(AHeight, 0))),
      TCvScreen4(AWidth, AHeight, FBuffer) {}

void TCvSymbOSScreen4::WriteToStream(TCvStream& AStream) const {
  WriteSymbOSTiles(AStream, Width(), Height(), SymbOS16TileWidth, SymbOS16TileHeight,
                   [&](int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
                     const int32_t rowBytes = (AWidth + 1) / 2;
                     // The 16-colour tile header is two fixed bytes followed by three words: bytes
                     // per row, twice that (the width rounded up to even), and the height.
                     PutSymbOSByte(AStream, 64);
                     PutSymbOSByte(AStream, 5);
                     PutSymbOSWord(AStream, rowBytes);
                     PutSymbOSWord(AStream, 2 * rowBytes);
                     PutSymbOSWord(AStream, AHeight);
                     std::vector<uint8_t> row(size_t(rowBytes), 0);
                     for (int32_t y = ATop; y < ATop + AHeight; ++y) {
                       std::fill(row.begin(), row.end(), uint8_t(0));
                       for (int32_t x = 0; x < AWidth; ++x)
                         row[size_t(x / 2)] |= uint8_t(GetPixel(ALeft + x, y) << ((x & 1) == 0 ? 4 : 0));
                       AStream.Write(row.data(), rowBytes);
                     }
                   });
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvSymbOSEngine::CreateOptions() {
  // Gives every engine the Common options. The mode classes below pair themselves with their own
  // options classes.
  return TCvDestEngineOptions::Create<TCvSymbOSEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvSymbOSEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                    const TCvPalette256*, const TCvPalette256*,
                                                    TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                    TCvStreamListPtr& AStreams) const {
  // A null options pointer raises an error before any stream or image is made.
  if (!AOptions) RaiseInternalError();
  // A file of no tiles is no picture, and the readers take no larger one
  // than any picture.
  CheckPictureSize(ABitmap32.Width(), ABitmap32.Height());
  TCvDestEngineOptions& options = *AOptions;
  // Appends to the caller's stream list when there is one, and creates a list only when the caller
  // passed none.
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("sgx", 0);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  const int32_t w = image->Width(), h = image->Height();
  TCvPalette256* main = options.GetPalette();
  // Fills the palette caches before any dithering reads the palette.
  main->FillCaches();
  std::unique_ptr<TCvBitmap> result;
  switch (options.PaletteMode()) {
    case M::pmBlackWhite: {
      TCvSymbOSScreen2 screen(w, h, true);
      // DitherMono is given the indexes 0 and 1, which the mono screen stores as 0 and 3.
      result = image->DitherMono(ACancel, options, &screen, nullptr, 0, 1);
      screen.WriteToStream(*stream);
      break;
    }
    case M::pmGray: {
      // This changes the caller's options object, so the gray flag is still set after Convert
      // returns.
      options.SetGrayPalette(true);
      TCvSymbOSScreen2 screen(w, h, false);
      result = image->DitherToPalette(ACancel, options, &screen, main, nullptr);
      // The tiles are written only after dithering has filled the whole buffer.
      screen.WriteToStream(*stream);
      break;
    }
    // Colour, and any other mode that reaches here, writes 16-colour tiles.
    default: {
      TCvSymbOSScreen4 screen(w, h);
      result = image->DitherToPalette(ACancel, options, &screen, main, nullptr);
      screen.WriteToStream(*stream);
      break;
    }
  }
  return result;
}

// Each fixed mode's engine is tied to its displayed mode name and its options class.
CV_MODE_CLASS_OPS(TCvSymbOSAmstradCPC320x200x2Engine, "Amstrad CPC 320x200x2",
                  TCvSymbOSAmstradCPC320x200x2EngineOptions)
CV_MODE_CLASS_OPS(TCvSymbOSAmstradCPC640x200x1Engine, "Amstrad CPC 640x200x1",
                  TCvSymbOSAmstradCPC640x200x1EngineOptions)
CV_MODE_CLASS_OPS(TCvSymbOSAmstradPCW720x256x1Engine, "Amstrad PCW/Joyce 720x256x1",
                  TCvSymbOSAmstradPCW720x256x1EngineOptions)
CV_MODE_CLASS_OPS(TCvSymbOSAmstradNC480x128x1Engine, "Amstrad NC 480x128x1",
                  TCvSymbOSAmstradNC480x128x1EngineOptions)
CV_MODE_CLASS_OPS(TCvSymbOSMSX256x212x4Engine, "MSX 256x212x4", TCvSymbOSMSX256x212x4EngineOptions)
CV_MODE_CLASS_OPS(TCvSymbOSMSX512x212x2Engine, "MSX 512x212x2", TCvSymbOSMSX512x212x2EngineOptions)
CV_MODE_CLASS_OPS(TCvSymbOSMSX512x212x4Engine, "MSX 512x212x4", TCvSymbOSMSX512x212x4EngineOptions)

}  // namespace CvSavePlatformSymbOS

// Registers Common first, then the Amstrad modes and then the MSX modes, which is the order the
// modes are listed in.
void RegisterSymbOSDestEngines() {
  using namespace CvSavePlatformSymbOS;
  RegisterDestEngine<TCvSymbOSEngine>();
  RegisterDestEngine<TCvSymbOSAmstradCPC320x200x2Engine>();
  RegisterDestEngine<TCvSymbOSAmstradCPC640x200x1Engine>();
  RegisterDestEngine<TCvSymbOSAmstradPCW720x256x1Engine>();
  RegisterDestEngine<TCvSymbOSAmstradNC480x128x1Engine>();
  RegisterDestEngine<TCvSymbOSMSX256x212x4Engine>();
  RegisterDestEngine<TCvSymbOSMSX512x212x2Engine>();
  RegisterDestEngine<TCvSymbOSMSX512x212x4Engine>();
}
