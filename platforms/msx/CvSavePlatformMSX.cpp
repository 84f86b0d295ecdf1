/*
 * Builds the MSX output files: BSAVE screen images with an optional palette block, GL bitmaps
 * behind a 4-byte size header, PL palette files, and the Screen 3 pattern image and its converter.
 * It also holds the size check that runs before converting and the registration of every MSX
 * engine. All the BSAVE classes go through TCvMSXBaseScreenMS. That constructor sizes the stream,
 * writes the header and copies 212 rows from the screen, either every row or every other row from
 * a first line for an interlaced field. It then writes the palette block when both a palette and a
 * mapping are given. WriteMSXPaletteEntry encodes the registers for both the BSAVE writer and the
 * PL writer.
 */
#include "platforms/msx/CvSavePlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSXYJK.h"

#include <algorithm>
#include <cstring>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/msx/CvPlatformMAG.h"
#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSXBitmap.h"
#include "platforms/msx/CvSavePlatformMSXGigascreen.h"
#include "platforms/msx/CvSavePlatformMSXScreen2.h"
#include "platforms/msx/CvSavePlatformV9990.h"

namespace CvSavePlatformMSX {

using namespace CvPlatformMSX;

namespace {

// The rows of one field; a 424-line interlaced picture is saved as two fields.
constexpr int32_t FieldLines = 212;
// 16 registers of 2 bytes each.
constexpr int32_t PaletteBlockSize = 32;
constexpr int32_t PaletteEntries = 16;

// File sizes and palette offsets of the frames.
constexpr int32_t Scr5FileSize = 30375;
// The palette's address in the saved memory plus the 7 header bytes. The file ends just after that
// block: 7 + 0x7680 + 32 = 30375, and likewise 7 + 0xFA80 + 32 = 64167.
constexpr int32_t Scr5PaletteOffset = 0x7680 + BSaveHeaderSize;
constexpr int32_t Scr7FileSize = 64167;
constexpr int32_t Scr7PaletteOffset = 0xFA80 + BSaveHeaderSize;
constexpr int32_t Line128FieldSize = BSaveHeaderSize + FieldLines * 128;  // 27143
constexpr int32_t Line256FieldSize = BSaveHeaderSize + FieldLines * 256;  // 54279

// Pixel X of a raw screen row (bits packed from the most significant end),
// read from memory so that the screen's mirror flag does not matter.
int32_t RowPixel(const uint8_t* ARow, int32_t X, int32_t ABits) {
  // ABits must divide 8 (2, 4 or 8) so that no pixel spans two bytes. E.g. 4 bits and X 3: bit 12
  // lies in byte 1, the shift is 8 - 4 - 4 = 0, so the pixel is the low nibble.
  const int64_t bit = int64_t(X) * ABits;
  return (ARow[bit / 8] >> (8 - ABits - int32_t(bit % 8))) & ((1 << ABits) - 1);
}

// The GL file of AScreen with ABits a pixel into AStream.
void WriteGL(TCvStream& AStream, const TCvBitmapData& AScreen, int32_t ABits) {
  const int32_t width = AScreen.Width(), height = AScreen.Height();
  // The header stores each side in 16 bits, so an empty or larger screen is a caller error.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) RaiseInternalError();
  // Pixels are packed continuously across rows, with no padding per row: 3 x 3 pixels at 2 bits is
  // 18 bits, which is 3 bytes.
  const int64_t pixelBytes = (int64_t(width) * height * ABits + 7) / 8;
  AStream.SetSize(4 + pixelBytes);
  uint8_t* out = AStream.Memory();
  out[0] = uint8_t(width);
  out[1] = uint8_t(width >> 8);
  out[2] = uint8_t(height);
  out[3] = uint8_t(height >> 8);
  int64_t position = 4;
  uint32_t accumulator = 0;
  int32_t held = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = AScreen.GetScanline(y);
    for (int32_t x = 0; x < width; ++x) {
      // Each new pixel is shifted in from the right, so the first pixel of a byte ends up in its
      // high bits.
      accumulator = (accumulator << ABits) | uint32_t(RowPixel(row, x, ABits));
      held += ABits;
      // With ABits 2, 4 or 8, the held count reaches exactly 8 after 8 / ABits pixels.
      if (held == 8) {
        out[position++] = uint8_t(accumulator);
        accumulator = 0;
        held = 0;
      }
    }
  }
  // The last partial byte is left-aligned with zero low bits: two 2-bit pixels 0b0110 become
  // 0b01100000.
  if (held > 0) out[position] = uint8_t(accumulator << (8 - held));
}

}  // namespace

// ---------------------------------------------------------------------------
// Palette entries

void WriteMSXPaletteEntry(uint8_t* ADest, const TCvStdRGBColor& AColor, const TCvPaletteRGB& APaletteRGB) {
  uint8_t r, g, b;
  // The mapping yields 3-bit levels. Any level above 7 is an internal error, because each register
  // field has three bits.
  APaletteRGB.GetLevelIndexes(AColor, r, g, b);
  if (r > 7 || g > 7 || b > 7) RaiseInternalError();
  // Byte 0 holds red in its high nibble and blue in its low nibble, and byte 1 holds green: r 5, g
  // 2, b 7 give 0x57 and 0x02.
  ADest[0] = uint8_t((r << 4) | b);
  ADest[1] = g;
}

void WriteMSXPaletteBlock(std::span<uint8_t> ADest, const TCvPalette* APalette, const TCvPaletteRGB& APaletteRGB) {
  if (ADest.size() < size_t(PaletteBlockSize)) RaiseInternalError();
  // Without a palette the block is left unchanged.
  if (!APalette) return;
  // The block has room for 16 registers; a longer palette must not spill
  // into what follows it.
  const int32_t count = std::min(APalette->GetCount(), PaletteEntries);
  for (int32_t i = 0; i < count; ++i) WriteMSXPaletteEntry(&ADest[size_t(2 * i)], APalette->GetStdRGB(i), APaletteRGB);
}

// ---------------------------------------------------------------------------
// BSAVE images

TCvMSXBaseScreenMS::TCvMSXBaseScreenMS(const std::string& AExtension, const TCvBitmapData& AScreen, int32_t AWidth,
                                       int32_t AHeight, int32_t ALineBytes, int32_t AFileSize, int32_t AFirstLine,
                                       int32_t ALineStep, const TCvPalette* APalette,
                                       const TCvPaletteRGB* APaletteRGB, int32_t APaletteOffset)
    : TCvStream(AExtension) {
  // BytesPerLine may exceed ALineBytes; only the first ALineBytes of each row are copied, and the
  // padding is dropped.
  if (AScreen.Width() != AWidth || AScreen.Height() != AHeight || AScreen.BytesPerLine() < ALineBytes)
    RaiseInternalError();
  SetSize(AFileSize);
  const std::span<uint8_t> file(Memory(), size_t(AFileSize));
  // The BSAVE range starts at address 0 and covers everything after the header, including the
  // palette block.
  WriteBSaveHeader(file, AFileSize - BSaveHeaderSize, 0);
  for (int32_t y = 0; y < FieldLines; ++y)
    std::memcpy(&file[size_t(BSaveHeaderSize + y * ALineBytes)], AScreen.GetScanline(AFirstLine + y * ALineStep),
                size_t(ALineBytes));
  // Only the first-field and plain files pass a palette; the second-field and Screen 8 files pass
  // null and get no block.
  if (APalette && APaletteRGB)
    WriteMSXPaletteBlock(file.subspan(size_t(APaletteOffset), size_t(PaletteBlockSize)), APalette, *APaletteRGB);
}

TCvMSXScr5ScreenMS::TCvMSXScr5ScreenMS(const TCvBitmapData& AScreen, const TCvPalette* APalette,
                                       const TCvPaletteRGB& APaletteRGB)
    : TCvMSXBaseScr5ScreenMS("sc5", AScreen, 256, 212, 128, Scr5FileSize, 0, 1, APalette, &APaletteRGB,
                             Scr5PaletteOffset) {}

TCvMSXScr5InterlacedScreenMS0::TCvMSXScr5InterlacedScreenMS0(const TCvBitmapData& AScreen,
                                                             const TCvPalette* APalette,
                                                             const TCvPaletteRGB& APaletteRGB)
    : TCvMSXBaseScr5ScreenMS("sc5", AScreen, 256, 424, 128, Scr5FileSize, 0, 2, APalette, &APaletteRGB,
                             Scr5PaletteOffset) {}

// The second field's file stops after its pixel rows and holds no palette.
TCvMSXScr5InterlacedScreenMS1::TCvMSXScr5InterlacedScreenMS1(const TCvBitmapData& AScreen)
    : TCvMSXBaseScr5ScreenMS("s15", AScreen, 256, 424, 128, Line128FieldSize, 1, 2, nullptr, nullptr, 0) {}

TCvMSXScr6ScreenMS::TCvMSXScr6ScreenMS(const TCvBitmapData& AScreen, const TCvPalette* APalette,
                                       const TCvPaletteRGB& APaletteRGB)
    : TCvMSXBaseScr6ScreenMS("sc6", AScreen, 512, 212, 128, Scr5FileSize, 0, 1, APalette, &APaletteRGB,
                             Scr5PaletteOffset) {}

TCvMSXScr6InterlacedScreenMS0::TCvMSXScr6InterlacedScreenMS0(const TCvBitmapData& AScreen,
                                                             const TCvPalette* APalette,
                                                             const TCvPaletteRGB& APaletteRGB)
    : TCvMSXBaseScr5ScreenMS("sc6", AScreen, 512, 424, 128, Scr5FileSize, 0, 2, APalette, &APaletteRGB,
                             Scr5PaletteOffset) {}

TCvMSXScr6InterlacedScreenMS1::TCvMSXScr6InterlacedScreenMS1(const TCvBitmapData& AScreen)
    : TCvMSXBaseScr5ScreenMS("s16", AScreen, 512, 424, 128, Line128FieldSize, 1, 2, nullptr, nullptr, 0) {}

TCvMSXScr7ScreenMS::TCvMSXScr7ScreenMS(const TCvBitmapData& AScreen, const TCvPalette* APalette,
                                       const TCvPaletteRGB& APaletteRGB)
    : TCvMSXBaseScr7ScreenMS("sc7", AScreen, 512, 212, 256, Scr7FileSize, 0, 1, APalette, &APaletteRGB,
                             Scr7PaletteOffset) {}

TCvMSXScr7InterlacedScreenMS0::TCvMSXScr7InterlacedScreenMS0(const TCvBitmapData& AScreen,
                                                             const TCvPalette* APalette,
                                                             const TCvPaletteRGB& APaletteRGB)
    : TCvMSXBaseScr7ScreenMS("sc7", AScreen, 512, 424, 256, Scr7FileSize, 0, 2, APalette, &APaletteRGB,
                             Scr7PaletteOffset) {}

TCvMSXScr7InterlacedScreenMS1::TCvMSXScr7InterlacedScreenMS1(const TCvBitmapData& AScreen)
    : TCvMSXBaseScr7ScreenMS("s17", AScreen, 512, 424, 256, Line256FieldSize, 1, 2, nullptr, nullptr, 0) {}

// Screen 8's colours are fixed, so no palette block is written.
TCvMSXScr8ScreenMS::TCvMSXScr8ScreenMS(const TCvBitmapData& AScreen)
    : TCvMSXBaseScr8ScreenMS("sc8", AScreen, 256, 212, 256, Line256FieldSize, 0, 1, nullptr, nullptr, 0) {}

TCvMSXScr8InterlacedScreenMS0::TCvMSXScr8InterlacedScreenMS0(const TCvBitmapData& AScreen)
    : TCvMSXBaseScr8ScreenMS("sc8", AScreen, 256, 424, 256, Line256FieldSize, 0, 2, nullptr, nullptr, 0) {}

TCvMSXScr8InterlacedScreenMS1::TCvMSXScr8InterlacedScreenMS1(const TCvBitmapData& AScreen)
    : TCvMSXBaseScr8ScreenMS("s18", AScreen, 256, 424, 256, Line256FieldSize, 1, 2, nullptr, nullptr, 0) {}

// ---------------------------------------------------------------------------
// GL and PL files

TCvMSXGl5ScreenMS::TCvMSXGl5ScreenMS(const std::string& AExtension, const TCvBitmapData& AScreen)
    : TCvStream(AExtension) {
  WriteGL(*this, AScreen, 4);
}

TCvMSXGl6ScreenMS::TCvMSXGl6ScreenMS(const std::string& AExtension, const TCvBitmapData& AScreen)
    : TCvStream(AExtension) {
  WriteGL(*this, AScreen, 2);
}

TCvMSXGl8ScreenMS::TCvMSXGl8ScreenMS(const std::string& AExtension, const TCvBitmapData& AScreen)
    : TCvStream(AExtension) {
  WriteGL(*this, AScreen, 8);
}

TCvMSXPlScreenMS::TCvMSXPlScreenMS(const std::string& AExtension, const TCvPalette* APalette,
                                   const TCvPaletteRGB& APaletteRGB)
    : TCvStream(AExtension) {
  // Eight copies of the 32-byte block, 256 bytes in all.
  SetSize(8 * PaletteBlockSize);
  const std::span<uint8_t> file(Memory(), size_t(8 * PaletteBlockSize));
  // Every copy is written from the same palette, so all eight blocks are identical.
  for (size_t copy = 0; copy < 8; ++copy)
    WriteMSXPaletteBlock(file.subspan(copy * PaletteBlockSize, PaletteBlockSize), APalette, APaletteRGB);
}

// ---------------------------------------------------------------------------
// Sizes

void CheckMSXPictureSize(const TCvDestEngineOptions& AOptions, const TBitmap32& ABitmap32,
                         const TCvMSXPictureFiles& AFiles) {
  const int32_t w = ABitmap32.Width(), h = ABitmap32.Height();
  // A GL file also caps each side at MSXGLMaxSide, the limit IsGLHeader accepts.
  const int32_t side = AFiles.GL ? std::min(MSXGLMaxSide, AFiles.MaxSide) : AFiles.MaxSide;
  CheckDestPictureSize("An MSX picture", w, h, std::min(side, AFiles.MaxWidth), side);
  // E.g. 256 x 212 pixels at 4 bits: 4 + 27136 = 27140 bytes.
  if (AFiles.GL) CheckDestFileSize("An MSX GL file", w, h, 4 + (int64_t(w) * h * AFiles.Bits + 7) / 8);
  // An odd width at 2 bits returns before the MAG check, so only the picture and GL limits apply
  // to it.
  if (AFiles.Bits == 2 && w % 2 != 0) return;
  // MAG units are 16 bits, so the row's bytes are halved: 512 pixels at 2 bits make 128 bytes,
  // which is 64 units.
  CheckDestFileSize("An MSX MAG file", w, h,
                    CvPlatformMAG::GetMAGMaxFileSize(AFiles.MAGMachine, MSXScreenLineBytes(w, AFiles.Bits) / 2, h,
                                                     AFiles.MAGColors, AOptions.Author(), AOptions.Comment()));
}

// ---------------------------------------------------------------------------
// Screen 3

namespace {
constexpr int32_t Scr3Width = 64;
constexpr int32_t Scr3Height = 48;
constexpr int32_t Scr3PatternBytes = 1536;
}  // namespace

// The size test runs in the initializer as well, so a wrong size gives the base an empty span
// before the body raises.
TCvMSXScr3Screen::TCvMSXScr3Screen(std::span<uint8_t> AData)
    : TCvScreen4(Scr3Width, Scr3Height,
                 AData.size() == size_t(FileSize) ? AData.subspan(BSaveHeaderSize) : std::span<uint8_t>()) {
  if (AData.size() != size_t(FileSize)) RaiseInternalError();
  // Clears the whole buffer, then writes a header whose range covers the 1536 pattern bytes.
  std::fill(AData.begin(), AData.end(), uint8_t(0));
  WriteBSaveHeader(AData, Scr3PatternBytes, 0);
}

void TCvMSXScr3Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Each byte holds two pixels side by side. Columns of 8 such bytes cover 2 x 8 pixels, and 32
  // columns make one band of 8 lines, 256 bytes. E.g. X 5 and Y 10 give 2 + 16 + 256 = 274.
  uint8_t& b = ByteAt(size_t((Y % 8) + (X / 2) * 8 + (Y / 8) * 256));
  const uint8_t v = uint8_t(AColor & 0x0F);
  // Even X goes to the high nibble and odd X to the low nibble, judged after MapX.
  b = (X & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
}

TCvMSXScr3EngineOptions::TCvMSXScr3EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetPaletteType(TCvPaletteType::ptMSX9938);
  SetDitherMethod(TCvDitherMethod::dmNone);
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr3Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr3EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMSXScr3Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                     std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // Screen 3 uses only the fixed TMS9918 colours, so a custom palette is refused.
  CheckDestNoCustomPalette(*AOptions);
  AStreams = std::make_unique<TCvStreamList>();
  // The screen writes straight into the stream's bytes, so dithering fills the file directly.
  TCvMSXScr3Screen screen(StreamBytes(*AStreams->Add("sc3", TCvMSXScr3Screen::FileSize)));

  TCvPalette256* fixed = AOptions->GetFixedPalette();
  LoadTMS9918Palette(*fixed);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  const TCvPaletteMode mode = AOptions->PaletteMode();
  // Black-and-white dithering picks colours 1 and 15 itself, so fitting to the palette is only
  // needed for the other modes.
  if (mode != TCvPaletteMode::pmBlackWhite) image->FitToGivenPalette(*AOptions, *fixed);

  TCvPalette256* main = AOptions->GetPalette();
  switch (mode) {
    case TCvPaletteMode::pmBlackWhite:
      return image->DitherMono(ACancel, *AOptions, &screen, fixed, 1, 15);
    case TCvPaletteMode::pmGray:
      LoadMSXMono3Palette(*main);
      AOptions->SetGrayPalette(true);
      return image->DitherToPalette(ACancel, *AOptions, &screen, main, fixed);
    case TCvPaletteMode::pmColor:
      // Colour 0 is transparent: the picture uses the other 15.
      LoadTMS9918Palette(*main);
      // The main palette keeps 15 colours, while the fixed palette still holds all 16.
      main->Delete(0);
      return image->DitherToPalette(ACancel, *AOptions, &screen, main, fixed);
    // Any other palette mode is an internal error.
    default: RaiseInternalError();
  }
}

}  // namespace CvSavePlatformMSX

// Engines defined in the other MSX units are listed here as well; an engine left out of this list
// is not registered by this function.
void RegisterMSXDestEngines() {
  using namespace CvSavePlatformMSX;
  RegisterDestEngine<TCvMSXScr2Engine>();
  RegisterDestEngine<TCvMSXScr2GigaScreenEngine>();
  RegisterDestEngine<TCvMSXScr3Engine>();
  RegisterDestEngine<TCvMSXScr4Engine>();
  RegisterDestEngine<TCvMSXScr5Engine>();
  RegisterDestEngine<TCvMSXScr5InterlacedEngine>();
  RegisterDestEngine<TCvMSXScr6Engine>();
  RegisterDestEngine<TCvMSXScr6InterlacedEngine>();
  RegisterDestEngine<TCvMSXScr7Engine>();
  RegisterDestEngine<TCvMSXScr7InterlacedEngine>();
  RegisterDestEngine<TCvMSXScr8Engine>();
  RegisterDestEngine<TCvMSXScr8InterlacedEngine>();
  RegisterDestEngine<TCvMSXScr10Engine>();
  RegisterDestEngine<TCvMSXScr10InterlacedEngine>();
  RegisterDestEngine<TCvMSXScr12Engine>();
  RegisterDestEngine<TCvMSXScr12InterlacedEngine>();
  RegisterDestEngine<TCvBP2Engine>();
  RegisterDestEngine<TCvBP4Engine>();
  RegisterDestEngine<TCvBP6Engine>();
  RegisterDestEngine<TCvBD8Engine>();
  RegisterDestEngine<TCvBYKJEngine>();
  RegisterDestEngine<TCvBYUVEngine>();
  RegisterDestEngine<TCvBD16Engine>();
}
