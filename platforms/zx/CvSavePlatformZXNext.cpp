/*
 * Writes the ZX Spectrum Next layer 2 and LoRes pictures. Each Convert makes a new stream list,
 * sizes its streams, wraps a screen over the pixel bytes and dithers either to the fixed RGB332
 * colours or to colours chosen from the 512 nine-bit ones; chosen colours end in the options' main
 * palette, which WritePaletteWords then encodes into the stream. The 320 x 256 and 640 x 256
 * screens store pixels column by column, 256 bytes per column. LoRes 4 leaves the whole job to the
 * Radastan converter.
 */
#include "platforms/zx/CvSavePlatformZXNext.h"

#include <algorithm>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZXNext.h"

namespace CvSavePlatformZxSpectrumNext {

using namespace CvPlatformZXNext;

namespace {

constexpr int32_t Layer2PixelBytes = 49152;  // 256 x 192
constexpr int32_t WidePixelBytes = 81920;    // 320 x 256, or 640 x 256 at 4 bits
constexpr int32_t PaletteBytes = 512;        // 256 palette words

// RGB332 selects the fixed 256-colour palette; every other palette type takes the nine-bit path.
bool IsRGB332(const TCvDestEngineOptions& AOptions) { return AOptions.PaletteType() == TCvPaletteType::ptRGB332; }

// The fixed palette's codes. Mode 0 stores codes 0 (black) and 255
// (white); mode 1 dithers to the four grays and stores their codes; the
// colour modes dither to all 256. AAllowCustom admits mode 23 as colour.
std::unique_ptr<TCvBitmap> DitherRGB332(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                        TCvDestEngineOptions& AOptions, TCvBitmapData& AScreen, bool AAllowCustom) {
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
  TCvPalette256* main = AOptions.GetPalette();
  // Main is refilled with the fixed colours on every call, and its caches rebuilt before any
  // dithering looks colours up.
  GetNextRGB332Palette(*main);
  main->FillCaches();
  const TCvPaletteMode mode = AOptions.PaletteMode();
  switch (mode) {
    // The two indexes are stored as pixel values, so each pixel holds code 0 or code 255.
    case TCvPaletteMode::pmBlackWhite: return image->DitherMono(ACancel, AOptions, &AScreen, main, 0, 255);
    case TCvPaletteMode::pmGray: {
      // The grays go into the fixed palette and are dithered to; main keeps all 256 fixed colours.
      AOptions.SetGrayPalette(true);
      TCvPalette256* fixed = AOptions.GetFixedPalette();
      GetNextRGB332Grays(*fixed);
      fixed->FillCaches();
      return image->DitherToPalette(ACancel, AOptions, &AScreen, fixed, main);
    }
    // Custom takes the colour path only when allowed; LoRes 8 passes false, so custom there ends
    // in the error below.
    case TCvPaletteMode::pmCustom:
      if (!AAllowCustom) break;
      [[fallthrough]];
    case TCvPaletteMode::pmColor: return image->DitherToPalette(ACancel, AOptions, &AScreen, main, nullptr);
    default: break;
  }
  // Reached by a mode without a case and by custom when not allowed.
  RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
}

// AColors of the 512 nine-bit colours, chosen for the picture; they end in
// the main palette.
std::unique_ptr<TCvBitmap> DitherRGB333(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                        TCvDestEngineOptions& AOptions, TCvBitmapData& AScreen, int32_t AColors) {
  const TCvPaletteMode mode = AOptions.PaletteMode();
  // The candidates are the nine-bit colours, or only their grays in gray mode.
  const std::unique_ptr<TCvPaletteRGB> colors =
      TCvPaletteRGB::Create(TCvPaletteType::ptRGB333, mode == TCvPaletteMode::pmGray);
  // The palette words hold 3 bits a channel.
  CheckFixedColors(AOptions, *TCvPaletteRGB::Create(TCvPaletteType::ptRGB333, false));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
  TCvPalette256* main = AOptions.GetPalette();
  TCvPalette256* fixed = AOptions.GetFixedPalette();
  std::unique_ptr<TCvBitmap> preview;
  switch (mode) {
    case TCvPaletteMode::pmBlackWhite: {
      main->SetBlackWhite();
      int32_t index0 = 0, index1 = 0;
      // The screen stores the pair's indexes in the fixed palette; main then takes that palette,
      // so the written words match them.
      fixed->AddColorPair(main, AColors, index0, index1);
      preview = image->DitherMono(ACancel, AOptions, &AScreen, fixed, index0, index1);
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmGray: {
      AOptions.SetGrayPalette(true);
      int32_t dark = 0, bright = 0;
      // When SelectPalette returns false, only the dark and bright pair it reports is dithered to.
      if (TCvDestEngine::SelectPalette(ACancel, *image, colors->GrayPalette(), AColors, &AOptions, dark, bright)) {
        image->FitToOptionsPalette(AOptions);
        preview = image->DitherToPalette(ACancel, AOptions, &AScreen, main, fixed);
      } else {
        // The palette written is the whole fixed palette, so the screen takes
        // the pair's own indexes, as the preview does.
        preview = image->DitherMono(ACancel, AOptions, &AScreen, fixed, dark, bright);
      }
      // In both branches main ends as the fixed palette, which is what the palette words encode.
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom:
      // Colour and custom alike quantize AColors colours from the candidates into the options
      // palette before the image is fitted and dithered to main.
      TCvDestEngine::QuantizePalette(ACancel, *image, colors.get(), AColors, &AOptions);
      image->FitToOptionsPalette(AOptions);
      preview = image->DitherToPalette(ACancel, AOptions, &AScreen, main, nullptr);
      break;
    // Any other mode raises an error.
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  return preview;
}

// The main palette as palette words into ADest (room for ADest.size() / 2
// entries; the rest stays 0). A colour off the nine-bit levels, or more
// colours than there is room for, is an internal error.
void WritePaletteWords(const TCvPalette256& APalette, std::span<uint8_t> ADest) {
  // 256 entries need all 512 bytes; the 640 x 256 mode gives 32 bytes, room for 16.
  if (size_t(APalette.Count()) * 2 > ADest.size()) RaiseInternalError();
  for (int32_t i = 0; i < APalette.Count(); ++i)
    if (!EncodeNextPaletteWord(APalette.GetStdRGB(i), ADest[size_t(2 * i)], ADest[size_t(2 * i + 1)]))
      RaiseInternalError();
}

}  // namespace

// ---------------------------------------------------------------------------
// Screens

TCvZxSpectrumNext320x256Screen::TCvZxSpectrumNext320x256Screen(std::span<uint8_t> ABits)
    : TCvBitmapData(320, 256, ABits) {}

void TCvZxSpectrumNext320x256Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  // One byte per pixel in column order: X = 1, Y = 0 is byte 256, and pixel (319, 255) is byte
  // 81919.
  ByteAt(size_t(MapX(X)) * 256 + size_t(Y)) = uint8_t(AColor);
}

TCvZxSpectrumNext640x256x4Screen::TCvZxSpectrumNext640x256x4Screen(std::span<uint8_t> ABits)
    : TCvBitmapData(640, 256, ABits) {}

void TCvZxSpectrumNext640x256x4Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Byte pairs in column order: X = 3, Y = 5 is byte 1 * 256 + 5 = 261; odd X takes the low
  // nibble, even X the high one.
  uint8_t& b = ByteAt(size_t(X >> 1) * 256 + size_t(Y));
  // Only the low four bits of AColor are kept, indexes 0 to 15.
  const auto v = uint8_t(AColor & 0x0F);
  b = (X & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
}

// ---------------------------------------------------------------------------
// Options

TCvZxSpectrumNextEngineOptions::TCvZxSpectrumNextEngineOptions() {
  // Nine-bit colour by default.
  SetPaletteType(TCvPaletteType::ptRGB333);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

void TCvZxSpectrumNextEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // Main starts empty on each update; in nine-bit colour and custom modes it stays empty for the
  // quantizer to fill.
  TCvPalette256* main = ClearedPalette();
  const bool fixedColors = PaletteType() == TCvPaletteType::ptRGB332;
  switch (PaletteMode()) {
    case TCvPaletteMode::pmBlackWhite: main->SetBlackWhite(); break;
    case TCvPaletteMode::pmGray:
      if (fixedColors) {
        GetNextRGB332Grays(*main);
      } else {
        // Eight levels per channel give eight grays.
        for (int32_t level = 0; level < 8; ++level) {
          const uint8_t v = NextLevelByte(level);
          main->AddStdRGB({v, v, v});
        }
      }
      break;
    default:
      if (fixedColors) GetNextRGB332Palette(*main);
      break;
  }
  // The full 512-colour palette exists only for nine-bit colour; for RGB332 it stays empty.
  FFullPalette.reset();
  if (!fixedColors) FFullPalette = TCvPaletteRGB::CreateBits(3, 3, 3, false);
}

TCvZxSpectrumNext640x256x4EngineOptions::TCvZxSpectrumNext640x256x4EngineOptions() {
  // 640 pixels across the width of 320 are each half as wide as high.
  SetPixelAspectIndex(TCvPixelAspect::pa1x2);
}

TCvZxSpectumNextLoRes8EngineOptions::TCvZxSpectumNextLoRes8EngineOptions() {
  // LoRes 8 defaults to colour with Floyd-Steinberg diffusion.
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
}

// ---------------------------------------------------------------------------
// Engines

std::string TCvZxSpectrumNextBaseEngine::GetPlatformName() const { return ZXNextPlatformName; }

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumNext256x192x8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumNextEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumNext256x192x8Engine::Convert(const std::atomic<bool>* ACancel,
                                                                     const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                     const TCvPalette256*,
                                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                                     std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  const bool rgb332 = IsRGB332(*AOptions);
  // The plain "sl2" layer holds only pixels and is written in RGB332 mode alone.
  TCvStream* sl2 = rgb332 ? AStreams->Add("sl2", Layer2PixelBytes) : nullptr;
  // "nxi" holds 512 palette bytes, then the 256 x 192 pixels one byte each; the screen covers only
  // the pixel part.
  const std::span<uint8_t> nxi = StreamBytes(*AStreams->Add("nxi", PaletteBytes + Layer2PixelBytes));
  TCvScreen8 screen(256, 192, nxi.subspan(PaletteBytes));
  std::unique_ptr<TCvBitmap> preview = rgb332 ? DitherRGB332(ACancel, ABitmap32, *AOptions, screen, true)
                                              : DitherRGB333(ACancel, ABitmap32, *AOptions, screen, 256);
  // The pixels are final only after dithering, so the copy into "sl2" follows it.
  if (sl2) std::ranges::copy(nxi.subspan(PaletteBytes), StreamBytes(*sl2).begin());
  // Written last: DitherRGB333 sets main while dithering, and in RGB332 main holds the 256 fixed
  // colours, filling all 512 bytes.
  WritePaletteWords(*AOptions->GetPalette(), nxi.first(PaletteBytes));
  return preview;
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumNext320x256x8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumNext320x256EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumNext320x256x8Engine::Convert(const std::atomic<bool>* ACancel,
                                                                     const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                     const TCvPalette256*,
                                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                                     std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  const bool rgb332 = IsRGB332(*AOptions);
  // Nine-bit mode adds 512 palette bytes after the 81920 pixel bytes; RGB332 has none.
  const std::span<uint8_t> sl2 = StreamBytes(*AStreams->Add("sl2", WidePixelBytes + (rgb332 ? 0 : PaletteBytes)));
  TCvZxSpectrumNext320x256Screen screen(sl2.first(WidePixelBytes));
  std::unique_ptr<TCvBitmap> preview = rgb332 ? DitherRGB332(ACancel, ABitmap32, *AOptions, screen, true)
                                              : DitherRGB333(ACancel, ABitmap32, *AOptions, screen, 256);
  if (!rgb332) WritePaletteWords(*AOptions->GetPalette(), sl2.subspan(WidePixelBytes));
  return preview;
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumNext640x256x4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumNext640x256x4EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumNext640x256x4Engine::Convert(const std::atomic<bool>* ACancel,
                                                                     const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                     const TCvPalette256*,
                                                                     TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                                     std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // The 32 bytes after the pixels hold 16 palette words.
  const std::span<uint8_t> sl2 = StreamBytes(*AStreams->Add("sl2", WidePixelBytes + 32));
  TCvZxSpectrumNext640x256x4Screen screen(sl2.first(WidePixelBytes));
  // Sixteen colours of a programmable palette whatever the kind says.
  std::unique_ptr<TCvBitmap> preview = DitherRGB333(ACancel, ABitmap32, *AOptions, screen, 16);
  // The 16 chosen colours go right after the pixels.
  WritePaletteWords(*AOptions->GetPalette(), sl2.subspan(WidePixelBytes));
  return preview;
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectumNextLoRes4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectumNextLoRes4EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectumNextLoRes4Engine::Convert(const std::atomic<bool>* ACancel,
                                                                 const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                 const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                 TCvDestProgress*,
                                                                 std::unique_ptr<TCvStreamList>& AStreams) const {
  AStreams = std::make_unique<TCvStreamList>();
  // Streams and preview both come from the Radastan converter.
  return CvSavePlatformRadastan::ConvertRadastan(ACancel, ABitmap32, AOptions, *AStreams);
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectumNextLoRes8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectumNextLoRes8EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectumNextLoRes8Engine::Convert(const std::atomic<bool>* ACancel,
                                                                 const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                 const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                 TCvDestProgress*,
                                                                 std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // One byte per pixel, 128 x 96 = 12288 bytes, each an RGB332 code.
  TCvScreen8 screen(128, 96, StreamBytes(*AStreams->Add("slr", 128 * 96)));
  return DitherRGB332(ACancel, ABitmap32, *AOptions, screen, false);
}

}  // namespace CvSavePlatformZxSpectrumNext

void RegisterZxSpectrumNextDestEngines() {
  using namespace CvSavePlatformZxSpectrumNext;
  RegisterDestEngine<TCvZxSpectrumNext256x192x8Engine>();
  RegisterDestEngine<TCvZxSpectrumNext320x256x8Engine>();
  RegisterDestEngine<TCvZxSpectrumNext640x256x4Engine>();
  RegisterDestEngine<TCvZxSpectumNextLoRes4Engine>();
  RegisterDestEngine<TCvZxSpectumNextLoRes8Engine>();
}
