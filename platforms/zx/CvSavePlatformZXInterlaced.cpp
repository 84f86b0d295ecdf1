/*
 * Writes the 256 x 384 interlaced picture into the 13824-byte "lce" stream. Picture lines
 * alternate between two 6912-byte screens: even lines go to the first screen and odd lines to the
 * second. The plain screen writes each attribute into both screens; the gigascreen variant maps
 * cell rows 24..47 to the second screen's own attributes. Convert adds the stream and builds a
 * screen directly over its bytes. It then either dithers to two levels or runs the ZX colour-cell
 * conversion, and both paths write through the screen into the stream.
 */
#include "platforms/zx/CvSavePlatformZXInterlaced.h"

#include <algorithm>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvSavePlatformZX.h"

namespace CvSavePlatformZxSpectrum {

using namespace CvPlatformZxSpectrum;

namespace {

// 2 x 6912 = 13824 bytes: both screens, each with its bitmap and attribute area.
constexpr int32_t InterlacedFileSize = 2 * ZxScreenSize;
// 192 / 8 = 24 cell rows per screen; the gigascreen variant's rows 24..47 belong to the second
// screen.
constexpr int32_t CellRows = ZxScreenHeight / 8;

// Y & 1 picks the screen, Y >> 1 the line inside it and X >> 3 the byte in that line. For example,
// X = 17, Y = 5 gives 6912 + (ZxLineOffset(2) | 2). The OR acts as addition only while
// ZxLineOffset leaves the low five bits clear.
size_t InterlacedPixelOffset(int32_t X, int32_t Y) {
  return size_t(Y & 1) * ZxScreenSize + size_t(ZxLineOffset(Y >> 1) | (X >> 3));
}

}  // namespace

// ---------------------------------------------------------------------------
// Screens

TCvZxSpectrumInterlacedScreen::TCvZxSpectrumInterlacedScreen(std::span<uint8_t> ABuffer)
    : TCvCellScreen(ZxScreenWidth, 2 * ZxScreenHeight, ABuffer) {
  // Covers all 13824 bytes of both screens, so any attribute the conversion never writes stays
  // $47.
  uint8_t* bytes = BytesAt(0, InterlacedFileSize);
  std::fill(bytes, bytes + InterlacedFileSize, uint8_t(0x47));
}

int32_t TCvZxSpectrumInterlacedScreen::GetPixel(int32_t X, int32_t Y) const {
  // Bounds are checked on the caller's column before MapX mirrors it.
  CheckXY(X, Y);
  X = MapX(X);
  // Bit 7 is the leftmost pixel of a byte: X = 17 reads byte column 2 with mask $20.
  return (ByteAt(InterlacedPixelOffset(X, Y)) & (0x80 >> (X & 7))) != 0 ? 1 : 0;
}

void TCvZxSpectrumInterlacedScreen::SetPixel(int32_t X, int32_t Y, int32_t AInk) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(InterlacedPixelOffset(X, Y));
  const auto mask = static_cast<uint8_t>(0x80 >> (X & 7));
  // Only the one bit changes; the other seven pixels in the byte keep their values.
  b = AInk != 0 ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

uint8_t& TCvZxSpectrumInterlacedScreen::AttrByte(int32_t AScreen, int32_t ACellX, int32_t ACellY) const {
  // ACellY must be a row of one screen (0..23), so callers with 48 rows subtract CellRows first.
  if (ACellX < 0 || ACellX > 31 || ACellY < 0 || ACellY >= CellRows) RaiseInternalError();
  // Screen AScreen's attribute area starts ZxAttrOffset bytes into its 6912; cell (3, 5) of screen
  // 1 is at 6912 + ZxAttrOffset + 160 + 3.
  return ByteAt(size_t(AScreen) * ZxScreenSize + size_t(ZxAttrOffset) + size_t(ACellY) * 32 +
                size_t(MapCellX(ACellX)));
}

int32_t TCvZxSpectrumInterlacedScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  return AttrByte(0, ACellX, ACellY);
}

void TCvZxSpectrumInterlacedScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  // Writing both screens keeps them equal, which is why GetAttr may read only the first.
  AttrByte(0, ACellX, ACellY) = static_cast<uint8_t>(AValue);
  AttrByte(1, ACellX, ACellY) = static_cast<uint8_t>(AValue);
}

int32_t TCvZxSpectrumGigaInterlacedScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  // Cell row 30 becomes row 6 of the second screen; a negative row stays on screen 0, where
  // AttrByte rejects it.
  const int32_t screen = ACellY >= CellRows ? 1 : 0;
  return AttrByte(screen, ACellX, ACellY - screen * CellRows);
}

void TCvZxSpectrumGigaInterlacedScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  const int32_t screen = ACellY >= CellRows ? 1 : 0;
  AttrByte(screen, ACellX, ACellY - screen * CellRows) = static_cast<uint8_t>(AValue);
}

// ---------------------------------------------------------------------------
// Options and engine

TCvZxSpectrumInterlacedEngineOptions::TCvZxSpectrumInterlacedEngineOptions() {
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetPixelAspectIndex(TCvPixelAspect::pa2x1);
}

void TCvZxSpectrumInterlacedEngineOptions::UpdatePalette() {
  // Does nothing while an update is in progress.
  if (UpdateCount() > 0) return;
  // The 16 ZX colours are set whatever the palette mode.
  SetZxPalette();
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumInterlacedEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumInterlacedEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumInterlacedEngine::Convert(const std::atomic<bool>* ACancel,
                                                                  const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                  const TCvPalette256*,
                                                                  TCvDestEngineOptions* AOptions,
                                                                  TCvDestProgress* AProgress,
                                                                  std::unique_ptr<TCvStreamList>& AStreams) const {
  // Both conversion paths below need the options.
  if (!AOptions) RaiseInternalError();
  // Any earlier stream list is replaced by a new one that holds just "lce".
  AStreams = std::make_unique<TCvStreamList>();
  // The screen is a span over the stream's bytes, so every pixel and attribute written lands in
  // the file.
  TCvZxSpectrumInterlacedScreen screen(StreamBytes(*AStreams->Add("lce", InterlacedFileSize)));
  if (AOptions->PaletteMode() == TCvPaletteMode::pmBlackWhite) {
    // White pixels set their bit and show as the bright white INK of $47.
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    return image->DitherMono(ACancel, *AOptions, &screen, nullptr, 0, 1);
  }
  // Colour and gray modes share the standard cell conversion, here over 8 x 16 picture cells.
  return ConvertZxColorCells(ACancel, ABitmap32, *AOptions, AProgress, &screen);
}

}  // namespace CvSavePlatformZxSpectrum
