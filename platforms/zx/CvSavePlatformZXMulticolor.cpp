/*
 * Writes ZX Spectrum multicolour files. Each Convert makes a new stream list, adds a stream of
 * fixed size, wraps a cell screen over its bytes and lets ConvertZxColorCells dither the picture
 * into pixels and attributes, with the cell height taken from the options. The 8 x 1 engine then
 * copies its finished "mlt" buffer into a second stream "mc" in plain line order. The interlaced
 * engine's own screen sends even picture lines to the first half of the file and odd lines to the
 * second.
 */
#include "platforms/zx/CvSavePlatformZXMulticolor.h"

#include <cstring>

#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformZX.h"

namespace CvSavePlatformZxSpectrum {

using namespace CvPlatformZxSpectrum;

namespace {

// 2 x 6144 = 12288: one attribute byte per 8 pixels of every line makes the attribute area as
// large as the bitmap.
constexpr int32_t MulticolorFileSize = 2 * ZxBitmapSize;  // bitmap and 192 rows of attributes
// 6144 + 96 x 32 = 9216: one attribute row of 32 per two-line cell row.
constexpr int32_t IflFileSize = ZxBitmapSize + 96 * 32;

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvZxSpectrumMultiColor1EngineOptions::TCvZxSpectrumMultiColor1EngineOptions() {
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
}

void TCvZxSpectrumMultiColor1EngineOptions::UpdatePalette() {
  // While UpdateCount() is above zero the palette is left as it is.
  if (UpdateCount() > 0) return;
  // Gray mode takes the mode's own ZX palette; every other mode takes the full one.
  if (PaletteMode() == TCvPaletteMode::pmGray)
    SetZxPaletteForMode();
  else
    SetZxPalette();
}

TCvZxSpectrumMultiColor1EngineInterlacedOptions::TCvZxSpectrumMultiColor1EngineInterlacedOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa2x1);
}

// ---------------------------------------------------------------------------
// Screens

void TCvZxSpectrumMulticolor1Screen::CopyFromScreen(const TCvZxSpectrumColorScreen& AScreen) {
  const uint8_t* source = AScreen.Bits();
  // A missing buffer or one shorter than 12288 bytes is an internal error, since both copies below
  // read up to that size.
  if (!source || AScreen.BitsSize() < size_t(MulticolorFileSize)) RaiseInternalError();
  uint8_t* target = BytesAt(0, size_t(MulticolorFileSize));
  for (int32_t y = 0; y < ZxScreenHeight; ++y)
    std::memcpy(target + y * 32, source + ZxLineOffset(y), 32);
  // The attributes are already one row of 32 per line in line order, so they move in one block.
  std::memcpy(target + ZxAttrOffset, source + ZxAttrOffset, size_t(ZxBitmapSize));
}

TCvZxSpectrumMultiColor1InterlacedScreen::TCvZxSpectrumMultiColor1InterlacedScreen(int32_t AWidth, int32_t AHeight,
                                                                                   std::span<uint8_t> ABuffer)
    : TCvCellScreen(AWidth, AHeight, ABuffer) {}

namespace {

// Start of half-line Y div 2 in the half of picture line Y.
size_t InterlacedLineOffset(int32_t Y) {
  // Bit 0 of Y picks the half, the rest the line inside it: Y = 5 gives 12288 + ZxLineOffset(2), Y
  // = 4 gives ZxLineOffset(2).
  return size_t(Y & 1) * MulticolorFileSize + size_t(ZxLineOffset(Y >> 1));
}

}  // namespace

void TCvZxSpectrumMultiColor1InterlacedScreen::SetPixel(int32_t X, int32_t Y, int32_t AInk) {
  CheckXY(X, Y);
  X = MapX(X);
  // Leftmost pixel in bit 7: X = 10 hits byte 1 of its line with mask 0x20; nonzero ink sets the
  // bit, zero clears it.
  uint8_t& b = ByteAt(InterlacedLineOffset(Y) + size_t(X >> 3));
  const auto mask = static_cast<uint8_t>(0x80 >> (X & 7));
  b = AInk != 0 ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

void TCvZxSpectrumMultiColor1InterlacedScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  const int32_t cells = Width() / 8;
  // With one-line cells ACellY runs over every picture line, so it is checked against Height().
  if (ACellX < 0 || ACellX >= cells || ACellY < 0 || ACellY >= Height()) RaiseInternalError();
  // Cell columns are reversed as MapX reverses pixels: on a 256-wide screen cell 0 goes to column
  // 31.
  const int32_t cx = Mirrored() ? cells - 1 - ACellX : ACellX;
  // Each half's attributes are laid out like a second bitmap, so a line's row sits at the same
  // interleaved offset plus ZxAttrOffset.
  ByteAt(InterlacedLineOffset(ACellY) + size_t(ZxAttrOffset) + size_t(cx)) = static_cast<uint8_t>(AValue);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumMultiColor1Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumMultiColor1EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumMultiColor1Engine::Convert(const std::atomic<bool>* ACancel,
                                                                   const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                   const TCvPalette256*,
                                                                   TCvDestEngineOptions* AOptions,
                                                                   TCvDestProgress* AProgress,
                                                                   std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // The attribute area of a standard screen is addressed by cell row, which
  // is the picture line here.
  TCvZxSpectrumColorScreen screen(StreamBytes(*AStreams->Add("mlt", MulticolorFileSize)));
  // The returned preview comes from this conversion; the copy below changes no pixels.
  std::unique_ptr<TCvBitmap> result = ConvertZxColorCells(ACancel, ABitmap32, *AOptions, AProgress, &screen);
  screen.SetMirrored(false);
  // Same picture again, its bitmap lines in plain order.
  TCvZxSpectrumMulticolor1Screen plain(StreamBytes(*AStreams->Add("mc", MulticolorFileSize)));
  plain.CopyFromScreen(screen);
  return result;
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumMultiColor2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumMultiColor2EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumMultiColor2Engine::Convert(const std::atomic<bool>* ACancel,
                                                                   const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                   const TCvPalette256*,
                                                                   TCvDestEngineOptions* AOptions,
                                                                   TCvDestProgress* AProgress,
                                                                   std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  TCvZxSpectrumColorScreen screen(StreamBytes(*AStreams->Add("ifl", IflFileSize)));
  return ConvertZxColorCells(ACancel, ABitmap32, *AOptions, AProgress, &screen);
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumMultiColor1InterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumMultiColor1EngineInterlacedOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumMultiColor1InterlacedEngine::Convert(
    const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32, const TCvPalette256*, const TCvPalette256*,
    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress, std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // Picture size comes from the options (256 x 384 by default); the buffer spans both 12288-byte
  // halves.
  TCvZxSpectrumMultiColor1InterlacedScreen screen(AOptions->GetWidth(), AOptions->GetHeight(),
                                                  StreamBytes(*AStreams->Add("lce", 2 * MulticolorFileSize)));
  return ConvertZxColorCells(ACancel, ABitmap32, *AOptions, AProgress, &screen);
}

}  // namespace CvSavePlatformZxSpectrum
