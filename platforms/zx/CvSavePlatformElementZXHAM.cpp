/*
 * Turns a 32-bit picture into a hold-and-modify HGFX screen. Convert builds a TCvHAM8Image from
 * the bitmap and options, replaces the stream list with one holding a single zero-filled "ham"
 * stream, and lets the image write its codes into the screen over that stream. The palette from
 * the options goes into the stream only after the conversion returns, so it holds whatever the
 * conversion left in it. The 512 x 192 engine reuses this path and changes only its options and
 * the screen size.
 */
#include "platforms/zx/CvSavePlatformElementZXHAM.h"

#include "core/CvExceptions.h"
#include "reduction/CvHAM.h"

namespace CvSavePlatformElementZX {

namespace {

// Passed to every screen as its number of base colours.
constexpr int32_t BaseColorCount = 64;
// The conversion's mode in which the first pixel of every row sets a colour.
constexpr uint8_t EveryRowStartsWithSet = 2;

}  // namespace

TCvElementZXHGFXHAM256x192EngineOptions::TCvElementZXHGFXHAM256x192EngineOptions() {
  SetPaletteMode(TCvPaletteMode::pmColor);
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXHGFXHAM256x192Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXHGFXHAM256x192EngineOptions>();
}

std::unique_ptr<TCvElementZXHGFXScreen> TCvElementZXHGFXHAM256x192Engine::CreateScreenOfSize(
    TCvStreamList& AStreams, int32_t AWidth, int32_t AHeight) const {
  // The size comes from the mode's width and height: 49344 bytes for 256 x 192 and 98496 for 512 x
  // 192.
  TCvStream* stream = AStreams.Add("ham", int32_t(CvPlatformElementZX::GetHGFXHAMFileSize(AWidth, AHeight)));
  return std::make_unique<TCvElementZXHGFXScreen>(AWidth, AHeight, 8, StreamBytes(*stream), BaseColorCount);
}

std::unique_ptr<TCvElementZXHGFXScreen> TCvElementZXHGFXHAM256x192Engine::CreateScreen(
    TCvStreamList& AStreams) const {
  return CreateScreenOfSize(AStreams, 256, 192);
}

std::unique_ptr<TCvBitmap> TCvElementZXHGFXHAM256x192Engine::Convert(const std::atomic<bool>* ACancel,
                                                                     const TBitmap32& ABitmap32,
                                                                     const TCvPalette256*, const TCvPalette256*,
                                                                     TCvDestEngineOptions* AOptions,
                                                                     TCvDestProgress* AProgress,
                                                                     std::unique_ptr<TCvStreamList>& AStreams) const {
  // Both the image and the palette come from the options, so a null pointer stops here as an
  // internal error.
  if (!AOptions) RaiseInternalError();
  std::unique_ptr<TCvHAM8Image> image = TCvHAM8Image::CreateFromBitmap32(ABitmap32, AOptions);
  // A new list replaces whatever AStreams held, so the result carries only the "ham" stream.
  AStreams = std::make_unique<TCvStreamList>();
  std::unique_ptr<TCvElementZXHGFXScreen> screen = CreateScreen(*AStreams);
  TCvPalette256* palette = AOptions->GetPalette();
  // Mode 2 makes each row begin with a set, so no row depends on the colour left by the row
  // before.
  std::unique_ptr<TCvBitmap> result =
      image->Convert(ACancel, AProgress, *AOptions, screen.get(), palette, EveryRowStartsWithSet);
  screen->WritePalette(*palette);
  return result;
}

std::unique_ptr<TCvDestEngineOptions> TCvElementZXHGFXHAM512x192Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXHGFX512x192EngineOptions>();
}

std::unique_ptr<TCvElementZXHGFXScreen> TCvElementZXHGFXHAM512x192Engine::CreateScreen(
    TCvStreamList& AStreams) const {
  return CreateScreenOfSize(AStreams, 512, 192);
}

}  // namespace CvSavePlatformElementZX
