/*
 * Defines the Pico-8 colours, loaders for the full and gray palettes, options that ignore width
 * and height changes, and the conversion. Convert dithers a new image to two colours, the four
 * grays or all 16 colours according to the palette mode. No screen is passed and no stream is
 * written, so only the returned bitmap carries the result.
 */
#include "platforms/other/CvSavePlatformPico8.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"

namespace CvSavePlatformPico8 {

// The table order is the colour index order that the gray loader and the mono indices 0 and 7 rely
// on.
const std::array<TCvStdRGBColor, 16> Pico8Palette{{
    {0x00, 0x00, 0x00}, {0x1D, 0x2B, 0x53}, {0x7E, 0x25, 0x53}, {0x00, 0x87, 0x51},
    {0xAB, 0x52, 0x36}, {0x5F, 0x57, 0x4F}, {0xC2, 0xC3, 0xC7}, {0xFF, 0xF1, 0xE8},
    {0xFF, 0x00, 0x4D}, {0xFF, 0xA3, 0x00}, {0xFF, 0xEC, 0x27}, {0x00, 0xE4, 0x36},
    {0x29, 0xAD, 0xFF}, {0x83, 0x76, 0x9C}, {0xFF, 0x77, 0xA8}, {0xFF, 0xCC, 0xAA},
}};

void LoadPico8Palette(TCvPalette256& APalette) {
  // Clearing first keeps repeated loads from appending.
  APalette.Clear();
  for (const TCvStdRGBColor& c : Pico8Palette) APalette.AddStdRGB(c);
}

void LoadPico8GrayPalette(TCvPalette256& APalette) {
  APalette.Clear();
  for (size_t i : {0, 5, 6, 7}) APalette.AddStdRGB(Pico8Palette[i]);
}

TCvPico8EngineOptions::TCvPico8EngineOptions() {
  // Colour mode and 90 error diffusion are the defaults.
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetErrorDiffusion(90);
}

std::unique_ptr<TCvDestEngineOptions> TCvPico8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvPico8EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvPico8Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                   const TCvPalette256*, const TCvPalette256*,
                                                   TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                   std::unique_ptr<TCvStreamList>&) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& o = *AOptions;
  // The full 16 colours, used as the display colours in every branch.
  TCvPalette256 colors;
  LoadPico8Palette(colors);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &o);
  switch (o.PaletteMode()) {
    // Black/white dithers to full-palette indices 0 and 7, black and white.
    case TCvPaletteMode::pmBlackWhite: return image->DitherMono(ACancel, o, nullptr, &colors, 0, 7);
    case TCvPaletteMode::pmGray:
      // Gray mode sets the gray flag and puts the four grays into the options' main palette, so
      // that palette shows them; the dither targets them while the full colours go along as the
      // second palette.
      o.SetGrayPalette(true);
      LoadPico8GrayPalette(*o.GetPalette());
      return image->DitherToPalette(ACancel, o, nullptr, o.GetPalette(), &colors);
    // Colour mode dithers straight to the full palette and leaves the options' palette unchanged.
    case TCvPaletteMode::pmColor: return image->DitherToPalette(ACancel, o, nullptr, &colors, nullptr);
    // Any other mode raises an error.
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

}  // namespace CvSavePlatformPico8

void RegisterPico8DestEngines() { RegisterDestEngine<CvSavePlatformPico8::TCvPico8Engine>(); }
