/*
 * Converts a picture of up to 512 x 512 into an SXG stream at 4 or 8 bits per pixel, and registers
 * the eight Evolution modes. The options build the main palette from the palette type's level set.
 * Convert quantises or dithers the picture into a packed working screen, then writes the header,
 * one 15-bit word per palette entry and the pixel rows. Each mode class only picks the default
 * size. Its depth base supplies the row bytes, screen class, colour limit and bits per pixel that
 * Convert calls.
 */
#include "platforms/zx/CvSavePlatformZXEvolution.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZXEvolution.h"

namespace CvSavePlatformZxEvolution {

using namespace CvPlatformZxEvolution;

namespace {

// The four-level set a type's family starts from.
TCvPaletteType BaseType(TCvPaletteType AType) {
  // Every type numbered up to the EGA PWM set belongs to the EGA family, and anything above it to
  // Pentevo; "Video DAC" lands there too.
  return int(AType) <= int(TCvPaletteType::ptEvoEGAPWM3) ? TCvPaletteType::ptEvoEGA : TCvPaletteType::ptPentevo;
}

// Only the four-level sets are small enough to pick colours from by hand.
bool CustomAllowed(TCvPaletteType AType) {
  return AType == TCvPaletteType::ptEvoEGA || AType == TCvPaletteType::ptPentevo;
}

}  // namespace

TCvPaletteType SxgOutputScaleType(TCvPaletteType AType) {
  using T = TCvPaletteType;
  if (AType == T::ptVideoDAC) return T::ptVideoDAC;
  // Types 77..80 write in the type-80 scale, "Video DAC" keeps its own, and every other type uses
  // the type-84 scale.
  if (int(AType) >= int(T::ptEvoEGA) && int(AType) <= int(T::ptEvoEGAPWM3)) return T::ptEvoEGAPWM3;
  return T::ptPentEvoPWM3;
}

// ---------------------------------------------------------------------------
// Options

TCvZxEvolution256x192EngineOptions::TCvZxEvolution256x192EngineOptions() {
  SetPaletteType(TCvPaletteType::ptEvoEGA);
  SetPaletteMode(TCvPaletteMode::pmColor);
}

void TCvZxEvolution256x192EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // The main palette is emptied first, so under "Video DAC" it stays empty.
  TCvPalette256* main = ClearedPalette();
  const TCvPaletteType type = PaletteType();
  if (type != TCvPaletteType::ptVideoDAC) {
    switch (PaletteMode()) {
      case TCvPaletteMode::pmBlackWhite: main->SetBlackWhite(); break;
      // Gray takes the grays of the type's own set, asked for with the gray flag.
      case TCvPaletteMode::pmGray: main->Assign(TCvPaletteRGB::CreatePWM(type, true)->GrayPalette()); break;
      // Colour and custom modes start from the family's four-level base set, not the type's finer
      // set.
      default: main->AssignColors(TCvPaletteRGB::CreatePWM(BaseType(type), false).get()); break;
    }
  }
  // The full palette always follows the type, whatever the mode.
  FFullPalette = TCvPaletteRGB::CreatePWM(type, false);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvBitmap> TCvZxEvolutionEngine::Convert(const std::atomic<bool>* ACancel,
                                                         const TBitmap32& ABitmap32, const TCvPalette256*,
                                                         const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                         TCvDestProgress*, std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  CheckDestPictureSize("An .sxg picture", ABitmap32.Width(), ABitmap32.Height(), ZxEvolutionMaxSide,
                       ZxEvolutionMaxSide);
  TCvDestEngineOptions& options = *AOptions;
  const int32_t width = ABitmap32.Width(), height = ABitmap32.Height();
  // Packed row size: at 4 bits an odd width rounds up, so 255 pixels take 128 bytes.
  const int32_t rowBytes = GetRowBytes(width);
  std::vector<uint8_t> buffer(size_t(rowBytes) * size_t(height), 0);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  std::unique_ptr<TCvBitmapData> screen = CreateScreen(width, height, buffer);
  const TCvPaletteType type = options.PaletteType();
  // Custom colours are allowed only for the two base sets. Any other type is switched to colour
  // mode in the options themselves, and the caller sees that change.
  if (options.PaletteMode() == TCvPaletteMode::pmCustom && !CustomAllowed(type))
    options.SetPaletteMode(TCvPaletteMode::pmColor);
  const TCvPaletteMode mode = options.PaletteMode();
  // These are the levels the picture is fitted to: the grays of the type's set in gray mode,
  // otherwise all its levels.
  const std::unique_ptr<TCvPaletteRGB> levels = TCvPaletteRGB::CreatePWM(type, mode == TCvPaletteMode::pmGray);
  // The palette words hold the levels of the kind.
  CheckFixedColors(options, *TCvPaletteRGB::CreatePWM(type, false));
  const int32_t maxColors = GetMaxColors();
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    case TCvPaletteMode::pmBlackWhite: {
      main->SetBlackWhite();
      int32_t index0 = 0, index1 = 0;
      // The fixed palette gains the black/white pair within maxColors and reports where the two
      // landed; the mono dither writes those indexes.
      fixed->AddColorPair(main, maxColors, index0, index1);
      result = image->DitherMono(ACancel, options, screen.get(), fixed, index0, index1);
      // The main palette becomes the fixed one, so the file's palette words cover the indexes the
      // pixels use.
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmGray: {
      int32_t index0 = 0, index1 = 0;
      // When SelectPalette answers true, the picture is dithered to the palette. Otherwise it
      // becomes a two-tone dither on the indexes SelectPalette filled in.
      if (SelectPalette(ACancel, *image, levels->GrayPalette(), maxColors, AOptions, index0, index1)) {
        image->FitToOptionsPalette(options);
        result = image->DitherToPalette(ACancel, options, screen.get(), main, fixed);
      } else {
        result = image->DitherMono(ACancel, options, screen.get(), fixed, index0, index1);
      }
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom:
      // Up to maxColors colours are chosen from the levels, then the picture is fitted and
      // dithered to them; no fixed palette takes part.
      QuantizePalette(ACancel, *image, levels.get(), maxColors, AOptions);
      image->FitToOptionsPalette(options);
      result = image->DitherToPalette(ACancel, options, screen.get(), main, nullptr);
      break;
    default: RaiseInternalError();
  }
  // A palette larger than the depth can address would not fit the pixel values.
  if (main->Count() > maxColors) RaiseInternalError();

  // Palette words are level indexes in the output scale, not in the set the colours came from.
  const std::unique_ptr<TCvPaletteRGB> scale = TCvPaletteRGB::CreatePWM(SxgOutputScaleType(type), false);
  auto streams = std::make_unique<TCvStreamList>();
  TCvStream* stream = streams->Add("sxg", SxgHeaderSize);
  const int32_t bits = GetBitsPerPixel();
  InitSxgHeader(std::span<uint8_t, SxgHeaderSize>(stream->Memory(), SxgHeaderSize), SxgWriterVersion, width, height,
                bits);
  stream->Memory()[12] = 2;
  // Byte 5 gets the palette index nearest the options' fill colour.
  stream->Memory()[5] = uint8_t(main->FindNearest(options.GetFillLinRGB()));
  stream->SetPosition(SxgHeaderSize);
  for (int32_t i = 0; i < main->Count(); ++i) {
    uint8_t r = 0, g = 0, b = 0;
    scale->GetLevelIndexes(main->GetStdRGB(i), r, g, b);
    // Five bits per channel with red highest, stored low byte first. Indexes 1, 2 and 3 give
    // 0x0443, written as 0x43 then 0x04.
    const int32_t word = (r << 10) | (g << 5) | b;
    const uint8_t bytes[2] = {uint8_t(word & 0xFF), uint8_t(word >> 8)};
    stream->Write(bytes, 2);
  }
  const int64_t pixelStart = stream->Size();
  // The offset counts from the end of the header, so it equals the palette block's size. 16
  // entries give 32; 256 give 512, written as 0x00 then 0x02.
  const int32_t pixelOffset = int32_t(pixelStart - SxgHeaderSize);
  stream->Memory()[14] = uint8_t(pixelOffset & 0xFF);
  stream->Memory()[15] = uint8_t(pixelOffset >> 8);
  const int64_t stride = SxgRowBytes(SxgWriterVersion, width, bits);
  // The file's row length comes from SxgRowBytes and may be longer than rowBytes. The block is
  // zeroed first and the rows are copied one by one, so any bytes beyond rowBytes stay zero.
  stream->SetSize(pixelStart + stride * height);
  uint8_t* pixels = stream->Memory() + pixelStart;
  std::fill(pixels, pixels + stride * height, uint8_t(0));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(pixels + stride * y, buffer.data() + size_t(rowBytes) * size_t(y), size_t(rowBytes));
  // AStreams is set only here, so an error earlier leaves the caller's list as it was.
  AStreams = std::move(streams);
  return result;
}

std::unique_ptr<TCvDestEngineOptions> TCvZxEvolution256x192x4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxEvolution256x192EngineOptions>();
}

std::unique_ptr<TCvBitmapData> TCvZxEvolution256x192x4Engine::CreateScreen(int32_t AWidth, int32_t AHeight,
                                                                           std::span<uint8_t> ABuffer) const {
  // Four bits per pixel, matching GetRowBytes of (width + 1) / 2.
  return std::make_unique<TCvScreen4>(AWidth, AHeight, ABuffer);
}

std::unique_ptr<TCvDestEngineOptions> TCvZxEvolution256x192x8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxEvolution256x192EngineOptions>();
}

std::unique_ptr<TCvBitmapData> TCvZxEvolution256x192x8Engine::CreateScreen(int32_t AWidth, int32_t AHeight,
                                                                           std::span<uint8_t> ABuffer) const {
  // One byte per pixel, matching GetRowBytes of the width.
  return std::make_unique<TCvScreen8>(AWidth, AHeight, ABuffer);
}

std::unique_ptr<TCvDestEngineOptions> TCvZxEvolution320x200x4Engine::CreateOptions() {
  // The larger modes reuse their depth's screen and differ only in the options class, which sets
  // the default size.
  return TCvDestEngineOptions::Create<TCvZxEvolution320x200EngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvZxEvolution320x200x8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxEvolution320x200EngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvZxEvolution320x240x4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxEvolution320x240EngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvZxEvolution320x240x8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxEvolution320x240EngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvZxEvolution360x288x4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxEvolution360x288EngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvZxEvolution360x288x8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxEvolution360x288EngineOptions>();
}

}  // namespace CvSavePlatformZxEvolution

void RegisterZxEvolutionDestEngines() {
  using namespace CvSavePlatformZxEvolution;
  // Each size registers its 4-bit mode before its 8-bit one, in the order the modes are listed.
  RegisterDestEngine<TCvZxEvolution256x192x4Engine>();
  RegisterDestEngine<TCvZxEvolution256x192x8Engine>();
  RegisterDestEngine<TCvZxEvolution320x200x4Engine>();
  RegisterDestEngine<TCvZxEvolution320x200x8Engine>();
  RegisterDestEngine<TCvZxEvolution320x240x4Engine>();
  RegisterDestEngine<TCvZxEvolution320x240x8Engine>();
  RegisterDestEngine<TCvZxEvolution360x288x4Engine>();
  RegisterDestEngine<TCvZxEvolution360x288x8Engine>();
}
