/*
 * Converts a picture into a PP-01 screen file made of three 8192-byte bit planes. LoadPP01Palette
 * fills the options palette with eight full-on/off colours; the screen writes each pixel's colour
 * index as one bit in each plane. The engine then dithers either between entries 0 and 7 in
 * black/white mode or to the whole palette in colour mode.
 */
#include "platforms/eastern/CvSavePlatformPP01.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"

namespace CvSavePlatformPP01 {

void LoadPP01Palette(TCvPalette256& APalette) {
  APalette.Clear();
  // Index i takes red from bit 1, green from bit 2 and blue from bit 0. For example, i = 5 gives
  // red 0, green 1, blue 1.
  for (int32_t i = 0; i < 8; ++i)
    APalette.IndexOfOrAddLinRGB({double((i >> 1) & 1), double((i >> 2) & 1), double(i & 1)});
}

TCvPP01EngineOptions::TCvPP01EngineOptions() {
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetErrorDiffusion(90);
}

TCvPP01Screen::TCvPP01Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits)
    : TCvScreen4(AWidth, AHeight, ABits) {}

void TCvPP01Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Each plane line is 32 bytes with the leftmost pixel in the top bit. For example, X = 10, Y = 1
  // gives offset 33 and mask 0x20.
  const size_t offset = size_t(X >> 3) + 32 * size_t(Y);
  const uint8_t mask = uint8_t(0x80 >> (X & 7));
  // Plane order of the file: red, green, blue.
  const int32_t bits[3] = {AColor & 2, AColor & 4, AColor & 1};
  for (size_t plane = 0; plane < 3; ++plane) {
    uint8_t& b = ByteAt(plane * PP01PlaneSize + offset);
    b = bits[plane] ? uint8_t(b | mask) : uint8_t(b & ~mask);
  }
}

std::unique_ptr<TCvDestEngineOptions> TCvPP01Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvPP01EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvPP01Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                  const TCvPalette256*, const TCvPalette256*,
                                                  TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                  std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& o = *AOptions;
  AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("01s", PP01FileSize);
  TCvPalette256* main = o.GetPalette();
  LoadPP01Palette(*main);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &o);
  // The screen takes the source bitmap's size but spans the whole file buffer.
  TCvPP01Screen screen(ABitmap32.Width(), ABitmap32.Height(), {stream->Memory(), size_t(PP01FileSize)});
  switch (o.PaletteMode()) {
    // Entry 0 is black and entry 7 is white (all three bits set), the two mono colours.
    case TCvPaletteMode::pmBlackWhite: return image->DitherMono(ACancel, o, &screen, main, 0, 7);
    case TCvPaletteMode::pmColor:
      // The file keeps the colour numbers; only matching and preview see grays.
      if (o.GrayPalette()) main->MakeGray();
      return image->DitherToPalette(ACancel, o, &screen, main, nullptr);
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

}  // namespace CvSavePlatformPP01

void RegisterPP01DestEngines() { RegisterDestEngine<CvSavePlatformPP01::TCvPP01Engine>(); }
