/*
 * Converts pictures for the Corvette's three-plane screen and writes its files. The options take
 * the 16-colour palette of the chosen type and cut the main palette down to the mode's part of it.
 * Convert dithers into a TCvCorvetteScreen only in black-and-white or eight-colour mode with no
 * fixed colours. Every other case returns only the preview bitmap and sets no streams. Once a
 * screen is filled, ".win" is always written, while ".grf" and ".pic" are written only at exactly
 * 512 x 256.
 */
#include "platforms/eastern/CvSavePlatformCorvette.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/eastern/CvPlatformCorvette.h"

namespace CvSavePlatformCorvette {

using namespace CvPlatformCorvette;

TCvCorvetteEngineOptions::TCvCorvetteEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa2x3);
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetPaletteMode(TCvPaletteMode::pmColors8);
  SetErrorDiffusion(90);
}

void TCvCorvetteEngineOptions::UpdatePalette() {
  using M = TCvPaletteMode;
  // Does nothing while UpdateCount is above zero.
  if (UpdateCount() > 0) return;
  auto full = std::make_unique<TCvPalette256>();
  GetCorvettePalette(*full, PaletteType());
  TCvPalette256* main = ClearedPalette();
  // Copies colour AIndex of the full 16-colour palette into the main palette, in call order.
  const auto add = [&](int32_t AIndex) { main->AddColor(*full->PColors(AIndex)); };
  switch (PaletteMode()) {
    // Black-and-white takes colours 0 and 15, and gray takes 0, 7, 8 and 15.
    case M::pmBlackWhite:
      add(0);
      add(15);
      break;
    case M::pmGray:
      for (int32_t i : {0, 7, 8, 15}) add(i);
      break;
    case M::pmColors8:
      // Colour 0 plus 9..15 gives eight colours, so main index k is the screen's colour number k:
      // 0 maps to F0, and 1..7 map to F9..F15.
      add(0);
      for (int32_t i = 9; i < 16; ++i) add(i);
      break;
    case M::pm8From15:
      // Fifteen colours: every one but 8.
      for (int32_t i = 0; i < 16; ++i)
        if (i != 8) add(i);
      break;
    case M::pm8From16:
    case M::pmCustom:
      for (int32_t i = 0; i < 16; ++i) add(i);
      break;
    // Any other mode raises an error before the full palette is stored.
    default: RaiseOSError(ERROR_INVALID_PASSWORD_CODE);
  }
  FFullPalette = std::move(full);
}

TCvCorvetteScreen::TCvCorvetteScreen(int32_t AWidth, int32_t AHeight, bool AMonoMapping)
    : TCvScreen4(AWidth, AHeight, {}), FMonoMapping(AMonoMapping) {
  // One bit per pixel and plane: a width of 512 gives 64 bytes, and a width of 10 gives 2.
  SetBytesPerLine((AWidth + 7) / 8);
  // Three zeroed planes back to back; at 512 x 256 each plane is 16384 bytes, 49152 in all.
  FPlanes.assign(3 * PlaneSize(), 0);
  SetMemory(FPlanes.data(), FPlanes.size());
}

int32_t TCvCorvetteScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = size_t(Y) * size_t(BytesPerLine()) + size_t(X >> 3);
  // The leftmost pixel is bit 7: X = 10 reads byte 1 with shift 5.
  const int32_t shift = 7 - (X & 7);
  const auto bit = [&](size_t APlane) { return (ByteAt(APlane * PlaneSize() + offset) >> shift) & 1; };
  // Memory order is bit 0, bit 2, bit 1. For colour 6, plane 0 holds 0 and planes 1 and 2 hold 1,
  // and 0 | 1 << 2 | 1 << 1 gives 6 back.
  return bit(0) | (bit(1) << 2) | (bit(2) << 1);
}

void TCvCorvetteScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // With the mono mapping the dither's index 1 sets all three planes, which is colour 7.
  if (FMonoMapping) AColor = AColor ? 7 : 0;
  const size_t offset = size_t(Y) * size_t(BytesPerLine()) + size_t(X >> 3);
  // X = 10 gives mask 0x20.
  const uint8_t mask = uint8_t(0x80 >> (X & 7));
  // Memory order of the planes: bit 0, bit 2, bit 1.
  const int32_t bits[3] = {AColor & 1, AColor & 4, AColor & 2};
  for (size_t plane = 0; plane < 3; ++plane) {
    uint8_t& b = ByteAt(plane * PlaneSize() + offset);
    // The entries 4 and 2 only decide set or clear; each plane gets the bit under the mask.
    b = bits[plane] ? uint8_t(b | mask) : uint8_t(b & ~mask);
  }
}

void TCvCorvetteScreen::WriteGrf(TCvStream& AStream) const {
  // Only planes of exactly CorvettePlanesSize may be written; Convert calls this only at 512 x
  // 256.
  if (FPlanes.size() != size_t(CorvettePlanesSize)) RaiseInternalError();
  uint8_t header[CorvetteHeaderSize];
  InitCorvetteGrfHeader(header);
  AStream.Write(header, CorvetteHeaderSize);
  // The planes are packed as a whole by TCvCorvettePacker after the header.
  const std::vector<uint8_t> packed = TCvCorvettePacker::Pack(FPlanes);
  AStream.Write(packed.data(), int64_t(packed.size()));
}

void TCvCorvetteScreen::WritePic(TCvStream& AStream) const {
  if (FPlanes.size() != size_t(CorvettePlanesSize)) RaiseInternalError();
  // The planes go out unpacked, in memory order.
  AStream.Write(FPlanes.data(), int64_t(FPlanes.size()));
}

void TCvCorvetteScreen::WriteWin(TCvStream& AStream) const {
  uint8_t header[CorvetteWinHeaderSize];
  InitCorvetteWinHeader(header, Width(), Height());
  AStream.Write(header, CorvetteWinHeaderSize);
  // Bit order: the first, third and second plane of memory order.
  for (size_t plane : {0, 2, 1}) AStream.Write(FPlanes.data() + plane * PlaneSize(), int64_t(PlaneSize()));
}

std::unique_ptr<TCvDestEngineOptions> TCvCorvetteEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvCorvetteEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvCorvetteEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                      const TCvPalette256*, const TCvPalette256*,
                                                      TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                      std::unique_ptr<TCvStreamList>& AStreams) const {
  using M = TCvPaletteMode;
  // A null options pointer raises an internal error.
  if (!AOptions) RaiseInternalError();
  // The ".win" header keeps the height in one byte, and the Corvette's
  // screen is no wider.
  CheckDestPictureSize("A Corvette picture", ABitmap32.Width(), ABitmap32.Height(), CorvetteWidth, CorvetteHeight);
  TCvDestEngineOptions& o = *AOptions;
  TCvPalette256 colors;
  GetCorvettePalette(colors, o.PaletteType());
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &o);
  TCvPalette256* main = o.GetPalette();
  TCvPalette256* fixed = o.GetFixedPalette();
  // Without fixed colours, black-and-white and eight-colour mode fill a screen; with them, only
  // the preview bitmap is produced.
  const bool noFixed = fixed->Count() == 0;
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  std::unique_ptr<TCvCorvetteScreen> screen;
  std::unique_ptr<TCvBitmap> result;
  int32_t index0 = 0, index1 = 0;
  // Quantises to at most eight colours from ASource, fits the image to the options' palette and
  // dithers into the main palette with no screen, so this path writes no files.
  const auto quantized = [&](const TCvPalette* ASource) {
    TCvDestEngine::QuantizePalette(ACancel, *image, ASource, 8, &o);
    image->FitToOptionsPalette(o);
    return image->DitherToPalette(ACancel, o, nullptr, main, nullptr);
  };
  switch (o.PaletteMode()) {
    case M::pmBlackWhite:
      // Dithers with indexes 0 and 1 into a mono-mapped screen, so index 1 is stored as colour 7.
      if (noFixed) {
        screen = std::make_unique<TCvCorvetteScreen>(width, height, true);
        result = image->DitherMono(ACancel, o, screen.get(), nullptr, 0, 1);
      } else {
        // The fixed palette gains a pair and the dither uses the pair's indexes; main then takes
        // the fixed palette for the preview.
        fixed->AddColorPair(main, 8, index0, index1);
        result = image->DitherMono(ACancel, o, nullptr, fixed, index0, index1);
        main->Assign(fixed);
      }
      break;
    case M::pmGray:
      // SelectPalette's result picks a palette dither or a two-colour dither with the pair it
      // found; neither path fills a screen, and main ends up as the fixed palette.
      if (TCvDestEngine::SelectPalette(ACancel, *image, main, 8, &o, index0, index1))
        result = image->DitherToPalette(ACancel, o, nullptr, main, fixed);
      else
        result = image->DitherMono(ACancel, o, nullptr, fixed, index0, index1);
      main->Assign(fixed);
      break;
    case M::pmColors8:
      if (noFixed) {
        // The colour numbers index F0, F9..F15.
        screen = std::make_unique<TCvCorvetteScreen>(width, height, false);
        // Main's indexes are written straight as colour numbers 0..7.
        result = image->DitherToPalette(ACancel, o, screen.get(), main, nullptr);
      } else {
        result = quantized(&colors);
      }
      break;
    case M::pm8From16:
    case M::pmCustom: result = quantized(&colors); break;
    case M::pm8From15: {
      // The source is a copy of the 15 colours UpdatePalette put in main, kept apart from main
      // itself.
      const TCvPalette256 fifteen(*main);
      result = quantized(&fifteen);
      break;
    }
    // Any other mode raises an error.
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  // Only a filled screen creates the stream list; the other modes leave AStreams as they received
  // it.
  if (screen) {
    AStreams = std::make_unique<TCvStreamList>();
    // ".grf" and ".pic" need the full 512 x 256, while ".win" carries its own size.
    if (width == CorvetteWidth && height == CorvetteHeight) {
      auto grf = std::make_unique<TCvStream>("grf");
      screen->WriteGrf(*grf);
      AStreams->AddStream(std::move(grf));
      auto pic = std::make_unique<TCvStream>("pic");
      screen->WritePic(*pic);
      AStreams->AddStream(std::move(pic));
    }
    auto win = std::make_unique<TCvStream>("win");
    screen->WriteWin(*win);
    AStreams->AddStream(std::move(win));
  }
  return result;
}

}  // namespace CvSavePlatformCorvette

void RegisterCorvetteDestEngines() { RegisterDestEngine<CvSavePlatformCorvette::TCvCorvetteEngine>(); }
