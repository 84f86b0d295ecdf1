/*
 * Turns a picture into the two Scorpion GMX screen files. Each engine's Convert calls ConvertGMX.
 * ConvertGMX makes one stream "c" of the screen's GetDataSize bytes and puts a screen over it. It
 * then either dithers straight to black and white or runs a ZX colour cell image with the mode's
 * cell width. The 640 screen stores one attribute byte per 8 x 1 cell after its bitmap half. The
 * 160 screen packs two pixels into each byte, and in paired mode SetPixel only records the pair's
 * ink bits in FPairState, which the next SetAttr turns into the byte; the 160 cell image therefore
 * writes each cell's attribute again after its pixels.
 */
#include "platforms/zx/CvSavePlatformScorpionGMX.h"

#include <algorithm>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformScorpionGMX.h"

namespace CvSavePlatformScorpionGMX {

using CvSavePlatformZxSpectrumCommon::TCvSpectrumZxColorImage;

namespace {

// Both modes have 80 bytes per line (640 one-bit pixels / 8, or 160 pixels / 2 per pair byte),
// which is also the number of cell columns in each.
constexpr int32_t LineBytes = 80;
// The 160 file's pixel bytes start right after its header: 128 + 200 * 80 = 16128, the screen's
// GetDataSize.
constexpr int32_t GMX160PixelOffset = CvPlatformScorpionGMX::ScorpionGMXHeaderSize;

// The ZX palette of the mode: only the four grays in "Gray", else the 16
// colours (black and white alone in "Black/white").
void UpdateZxPalette(TCvDestEngineOptions& AOptions) {
  if (AOptions.PaletteMode() == TCvPaletteMode::pmGray)
    AOptions.SetZxPaletteForMode();
  else
    AOptions.SetZxPalette();
}

// Shared by both colour option classes, which differ only in AMethod: Jarvis-Judice-Ninke for 640,
// Floyd-Steinberg for 160.
void SetColorDefaults(TCvDestEngineOptions& AOptions, TCvDitherMethod AMethod) {
  AOptions.SetPaletteMode(TCvPaletteMode::pmColor);
  AOptions.SetLimitErrorInsideBlock(false);
  AOptions.SetLimitErrorAtBlockBoundary(false);
  AOptions.SetDitherMethod(AMethod);
  AOptions.SetErrorDiffusion(90);
}

// Both modes convert alike; they differ in the screen and the cell image.
// TScreen's constructor takes (bytes) for the 640 mode and (bytes, direct)
// for the 160 mode, hence the two factories.
template <class TImage, class TMakeScreen>
std::unique_ptr<TCvBitmap> ConvertGMX(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                      TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                      std::unique_ptr<TCvStreamList>& AStreams, int32_t ADataSize,
                                      int32_t ACellWidth, const TMakeScreen& AMakeScreen) {
  // A null AOptions raises before any stream is made, so AStreams is left as it was.
  if (!AOptions) RaiseInternalError();
  // Black and white uses no attribute cells. The screen is made direct, so the 160 screen writes
  // each pixel's colour itself; the 640 factory ignores the flag.
  if (AOptions->PaletteMode() == TCvPaletteMode::pmBlackWhite) {
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    AStreams = std::make_unique<TCvStreamList>();
    TCvStream* stream = AStreams->Add("c", ADataSize);
    auto screen = AMakeScreen(StreamBytes(*stream), true);
    return image->DitherMono(ACancel, *AOptions, screen.get(), nullptr, 0, 1);
  }

  // Cells are ACellWidth x 1: 8 x 1 for 640, 2 x 1 (one pixel pair) for 160.
  TImage image(ACellWidth, 1, ABitmap32, AOptions);
  AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("c", ADataSize);
  auto screen = AMakeScreen(StreamBytes(*stream), false);
  // The conversion runs on all 16 ZX colours even in gray mode; after a gray conversion the mode's
  // own palette is put back, as UpdateZxPalette would choose it.
  AOptions->SetZxPalette();
  if (AOptions->PaletteMode() == TCvPaletteMode::pmGray) {
    std::unique_ptr<TCvBitmap> result = image.ConvertGray(ACancel, *AOptions, AProgress, screen.get());
    AOptions->SetZxPaletteForMode();
    return result;
  }
  return image.Convert(ACancel, *AOptions, AProgress, screen.get());
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvScorpionGMX640EngineOptions::TCvScorpionGMX640EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1x2);
  SetPaletteType(TCvPaletteType::ptColoredLinear);
}

TCvScorpionGMX640ColorEngineOptions::TCvScorpionGMX640ColorEngineOptions() {
  SetColorDefaults(*this, TCvDitherMethod::dmJarvisJudiceNinke);
}

void TCvScorpionGMX640ColorEngineOptions::UpdatePalette() { UpdateZxPalette(*this); }

TCvScorpionGMX160EngineOptions::TCvScorpionGMX160EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa2x1);
  SetPaletteType(TCvPaletteType::ptColoredLinear);
}

TCvScorpionGMX160ColorEngineOptions::TCvScorpionGMX160ColorEngineOptions() {
  SetColorDefaults(*this, TCvDitherMethod::dmFloydSteinberg);
}

void TCvScorpionGMX160ColorEngineOptions::UpdatePalette() { UpdateZxPalette(*this); }

// ---------------------------------------------------------------------------
// 640 x 200 screen

TCvScorpionGMX640Screen::TCvScorpionGMX640Screen(std::span<uint8_t> ABits) : TCvCellScreen(640, 200, ABits) {
  // Bytes 0..16383 (the bitmap and its 384 padding bytes) become 0, and bytes 16384..32767
  // (attributes and their padding) become 0x47.
  uint8_t* bytes = BytesAt(0, size_t(GetDataSize()));
  std::fill(bytes, bytes + AttrOffset, uint8_t(0));
  std::fill(bytes + AttrOffset, bytes + GetDataSize(), uint8_t(0x47));
}

int32_t TCvScorpionGMX640Screen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  // The unsigned casts also reject negative cells: -1 becomes 4294967295, which is not below 80 or
  // Height() (200).
  if (uint32_t(ACellX) >= uint32_t(LineBytes) || uint32_t(ACellY) >= uint32_t(Height())) RaiseInternalError();
  // While Mirrored is set, cell 0 is stored as cell 79.
  const int32_t c = Mirrored() ? LineBytes - 1 - ACellX : ACellX;
  return ByteAt(size_t(AttrOffset + ACellY * LineBytes + c));
}

void TCvScorpionGMX640Screen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) {
  if (uint32_t(ACellX) >= uint32_t(LineBytes) || uint32_t(ACellY) >= uint32_t(Height())) RaiseInternalError();
  const int32_t c = Mirrored() ? LineBytes - 1 - ACellX : ACellX;
  ByteAt(size_t(AttrOffset + ACellY * LineBytes + c)) = uint8_t(AAttr);
}

// ---------------------------------------------------------------------------
// 160 x 200 screen

TCvScorpionGMX160Screen::TCvScorpionGMX160Screen(std::span<uint8_t> ABits, bool ADirect)
    : TCvCellScreen(160, 200, ABits), FDirect(ADirect) {
  // All bytes are zeroed before the header is written, so every pair starts with both fields 0 and
  // bright clear.
  uint8_t* bytes = BytesAt(0, size_t(GetDataSize()));
  std::fill(bytes, bytes + GetDataSize(), uint8_t(0));
  CvPlatformScorpionGMX::InitScorpionGMXHeader(std::span<uint8_t>(bytes, size_t(GetDataSize())));
}

size_t TCvScorpionGMX160Screen::PairOffset(int32_t APhysicalPair, int32_t Y) const {
  return size_t(GMX160PixelOffset + Y * LineBytes + APhysicalPair);
}

// Reading back is not supported in either mode; both getters throw.
int32_t TCvScorpionGMX160Screen::GetPixel(int32_t, int32_t) const { throw Exception(""); }

int32_t TCvScorpionGMX160Screen::GetAttr(int32_t, int32_t) const { throw Exception(""); }

void TCvScorpionGMX160Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Parity is taken after MapX, so left and right follow the stored pixel order, not the
  // picture's.
  const bool left = (X & 1) == 0;
  if (FDirect) {
    uint8_t& b = ByteAt(PairOffset(X >> 1, Y));
    // AColor 0 gives colour 0 and AColor 1 gives colour 7.
    const uint8_t v = uint8_t((7 * AColor) & 7);
    // Only this pixel's field is replaced, so the pair's two SetPixel calls build one byte between
    // them.
    if (left)
      b = uint8_t((b & ~0x38) | (v << 3));
    else
      b = uint8_t((b & ~0x07) | v);
    // Bright (bit 6) is set on every direct write.
    b |= 0x40;
    return;
  }
  // Paired mode writes no byte here. Any non-zero colour counts as ink, and the byte waits for
  // SetAttr.
  const uint8_t bit = AColor != 0 ? 1 : 0;
  // Example: left ink and right paper leaves 0x01. Each call replaces only its own nibble, so
  // FPairState is always 0x00, 0x01, 0x10 or 0x11.
  if (left)
    FPairState = uint8_t((FPairState & 0xF0) | bit);
  else
    FPairState = uint8_t((FPairState & 0x0F) | (bit << 4));
}

// Same range checks and column mirroring as the 640 screen; here a cell is one pair byte.
void TCvScorpionGMX160Screen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) {
  if (uint32_t(ACellX) >= uint32_t(LineBytes) || uint32_t(ACellY) >= uint32_t(Height())) RaiseInternalError();
  const int32_t c = Mirrored() ? LineBytes - 1 - ACellX : ACellX;
  // Ink comes from bits 0-2 and paper from bits 3-5 of the attribute; bit 6 (bright) is copied as
  // is.
  const int32_t ink = AAttr & 7;
  const int32_t paper = (AAttr >> 3) & 7;
  int32_t leftField, rightField;
  // Each pixel of the pair takes ink if its FPairState bit is set, else paper. Example: ink 2,
  // paper 5 and state 0x01 give left 2, right 5, so the byte is (2 << 3) | 5 = 0x15, plus 0x40 if
  // bright.
  switch (FPairState) {
    case 0x00:
      leftField = paper;
      rightField = paper;
      break;
    case 0x01:
      leftField = ink;
      rightField = paper;
      break;
    case 0x10:
      leftField = paper;
      rightField = ink;
      break;
    case 0x11:
      leftField = ink;
      rightField = ink;
      break;
    // Not reachable through SetPixel, which keeps each nibble at 0 or 1.
    default:
      throw Exception("");
  }
  // FPairState is not reset, so this uses whatever SetPixel last recorded for the two sides. The
  // cell image's second write supplies the current cell's values.
  ByteAt(PairOffset(c, ACellY)) = uint8_t((leftField << 3) | rightField | (AAttr & 0x40));
}

// ---------------------------------------------------------------------------
// 160 cell image

void TCvScorpionGMX160ColorImage::DitherCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX,
                                             int32_t ACellY, const TRect& ARect, TCvCellPalette* ACellPalette,
                                             const TCvLinRGBColor& AFactor) {
  // The base class dithers the cell, writing its attribute before the pixels. Writing the
  // attribute again rebuilds the pair byte from the pair state those pixels left.
  TCvSpectrumZxColorImage::DitherCell(ABitmap, AScreen, ACellX, ACellY, ARect, ACellPalette, AFactor);
  WriteCellAttr(AScreen, ACellX, ACellY, ACellPalette);
}

void TCvScorpionGMX160ColorImage::MapCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX,
                                          int32_t ACellY, const TRect& ARect, TCvCellPalette* ACellPalette) {
  // Same second attribute write, after plain mapping without dithering.
  TCvSpectrumZxColorImage::MapCell(ABitmap, AScreen, ACellX, ACellY, ARect, ACellPalette);
  WriteCellAttr(AScreen, ACellX, ACellY, ACellPalette);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvScorpionGMX640Engine::CreateOptions() {
  // The engine works with the colour options, which also fix the 640 x 200 size.
  return TCvDestEngineOptions::Create<TCvScorpionGMX640ColorEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvScorpionGMX640Engine::Convert(const std::atomic<bool>* ACancel,
                                                            const TBitmap32& ABitmap32, const TCvPalette256*,
                                                            const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                            TCvDestProgress* AProgress,
                                                            std::unique_ptr<TCvStreamList>& AStreams) const {
  // Cells are 8 wide. The 640 screen has no direct mode, so the lambda drops the flag.
  return ConvertGMX<TCvSpectrumZxColorImage>(
      ACancel, ABitmap32, AOptions, AProgress, AStreams, TCvScorpionGMX640Screen::GetDataSize(), 8,
      [](std::span<uint8_t> ABits, bool) { return std::make_unique<TCvScorpionGMX640Screen>(ABits); });
}

std::unique_ptr<TCvDestEngineOptions> TCvScorpionGMX160Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvScorpionGMX160ColorEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvScorpionGMX160Engine::Convert(const std::atomic<bool>* ACancel,
                                                            const TBitmap32& ABitmap32, const TCvPalette256*,
                                                            const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                            TCvDestProgress* AProgress,
                                                            std::unique_ptr<TCvStreamList>& AStreams) const {
  // Cells are 2 wide, one per pixel pair, and the flag passes straight to the screen.
  return ConvertGMX<TCvScorpionGMX160ColorImage>(
      ACancel, ABitmap32, AOptions, AProgress, AStreams, TCvScorpionGMX160Screen::GetDataSize(), 2,
      [](std::span<uint8_t> ABits, bool ADirect) {
        return std::make_unique<TCvScorpionGMX160Screen>(ABits, ADirect);
      });
}

}  // namespace CvSavePlatformScorpionGMX

void RegisterScorpionGMXDestEngines() {
  RegisterDestEngine<CvSavePlatformScorpionGMX::TCvScorpionGMX640Engine>();
  RegisterDestEngine<CvSavePlatformScorpionGMX::TCvScorpionGMX160Engine>();
}
