/*
 * Converts a picture to the standard ZX Spectrum screen and registers every ZX writer. Convert
 * picks a path by palette mode. Black and white dithers straight into a bare bitmap stream through
 * TCvZxSpectrumBWScreen. Colour and gray go through ConvertZxColorCells, which the other attribute
 * writers also call. The options class supplies the working palette. ConvertZxColorCells sets it
 * to the 16 ZX colours before the cell search and, after a gray run, back to the mode's own set.
 */
#include "platforms/zx/CvSavePlatformZX.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformZXGigascreen.h"
#include "platforms/zx/CvSavePlatformZXGigaInterlaced.h"
#include "platforms/zx/CvSavePlatformZXMultiGigascreen.h"
#include "platforms/zx/CvSavePlatformZXInterlaced.h"
#include "platforms/zx/CvSavePlatformZXMulticolor.h"
#include "platforms/zx/CvSavePlatformZXTricolor.h"

namespace CvSavePlatformZxSpectrum {

using namespace CvPlatformZxSpectrum;
using CvSavePlatformZxSpectrumCommon::TCvSpectrumZxColorImage;

// ---------------------------------------------------------------------------
// Options

TCvZxSpectrumColorEngineOptions::TCvZxSpectrumColorEngineOptions() {
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetPaletteMode(TCvPaletteMode::pmColor);
  // Both error limits off, as for the Scorpion GMX screens: with them on, a
  // one-colour cell drops its incoming error, so error never builds up over
  // dark areas and a flat black cell always wins (dark skies went black).
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetErrorDiffusion(90);
}

void TCvZxSpectrumColorEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // Gray mode keeps the mode's reduced set; every other mode, black and white included, gets the
  // full 16 ZX colours.
  if (PaletteMode() == TCvPaletteMode::pmGray)
    SetZxPaletteForMode();
  else
    SetZxPalette();
}

// ---------------------------------------------------------------------------
// TCvZxSpectrumBWScreen

TCvZxSpectrumBWScreen::TCvZxSpectrumBWScreen(std::span<uint8_t> ABuffer)
    : TCvCellScreen(ZxScreenWidth, ZxScreenHeight, ABuffer) {}

int32_t TCvZxSpectrumBWScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // The byte is the line's offset ORed with the column byte X >> 3 (0..31), which equals adding
  // them only while ZxLineOffset leaves the low five bits clear. Bits count from the left: X = 10
  // reads byte 1 under mask 0x80 >> 2 = 0x20. A set bit answers 0 (black), a clear one 1 (white).
  return (ByteAt(size_t(ZxLineOffset(Y) | (X >> 3))) & (0x80 >> (X & 7))) != 0 ? 0 : 1;
}

void TCvZxSpectrumBWScreen::SetPixel(int32_t X, int32_t Y, int32_t AWhite) {
  CheckXY(X, Y);
  X = MapX(X);
  // Same addressing as GetPixel, so both agree on which bit a pixel owns.
  uint8_t& b = ByteAt(size_t(ZxLineOffset(Y) | (X >> 3)));
  const auto mask = static_cast<uint8_t>(0x80 >> (X & 7));
  // A set bit is black ink on a standard screen.
  b = AWhite != 0 ? static_cast<uint8_t>(b & ~mask) : static_cast<uint8_t>(b | mask);
}

// ---------------------------------------------------------------------------
// TCvZxSpectrumEngine

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumColorEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumEngine::Convert(const std::atomic<bool>* ACancel,
                                                        const TBitmap32& ABitmap32, const TCvPalette256*,
                                                        const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                        TCvDestProgress* AProgress,
                                                        std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // A fresh stream list replaces whatever the caller passed in. The screens below write straight
  // into the memory of its "scr" stream, and the list keeps that memory after this returns.
  AStreams = std::make_unique<TCvStreamList>();

  if (AOptions->PaletteMode() == TCvPaletteMode::pmBlackWhite) {
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    // Black and white stores only the bitmap part, so the stream is ZxBitmapSize bytes. The dither
    // writes indexes 0 and 1 through SetPixel.
    TCvZxSpectrumBWScreen screen(StreamBytes(*AStreams->Add("scr", ZxBitmapSize)));
    return image->DitherMono(ACancel, *AOptions, &screen, nullptr, 0, 1);
  }

  // Colour and gray store the full screen, bitmap plus attributes.
  TCvZxSpectrumColorScreen screen(StreamBytes(*AStreams->Add("scr", ZxScreenSize)));
  return ConvertZxColorCells(ACancel, ABitmap32, *AOptions, AProgress, &screen);
}

std::unique_ptr<TCvBitmap> ConvertZxColorCells(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                               TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                               TCvCellScreen* AScreen) {
  // The main palette must hold the 16 ZX colours by the time a conversion runs, and the candidate
  // lists index them. SetZxPalette ensures this whatever set the mode had before.
  TCvSpectrumZxColorImage image(8, AOptions.GetCellHeight(), ABitmap32, &AOptions);
  AOptions.SetZxPalette();
  if (AOptions.PaletteMode() == TCvPaletteMode::pmGray) {
    std::unique_ptr<TCvBitmap> result = image.ConvertGray(ACancel, AOptions, AProgress, AScreen);
    // After a gray run the options go back to the gray mode's own set, the same one UpdatePalette
    // builds in gray mode.
    AOptions.SetZxPaletteForMode();
    return result;
  }
  return image.Convert(ACancel, AOptions, AProgress, AScreen);
}

}  // namespace CvSavePlatformZxSpectrum

void RegisterZxSpectrumDestEngines() {
  using namespace CvSavePlatformZxSpectrum;
  using namespace CvSavePlatformZxSpectrumGigascreen;
  // Registration order is the order of the mode list, so a new writer goes where it should appear.
  RegisterDestEngine<TCvZxSpectrumEngine>();
  RegisterDestEngine<TCvZxSpectrumInterlacedEngine>();
  RegisterDestEngine<TCvZxSpectrumGigaInterlacedV1Engine>();
  RegisterDestEngine<TCvZxSpectrumGigaInterlacedV2Engine>();
  RegisterDestEngine<TCvZxSpectrumMultiColor1Engine>();
  RegisterDestEngine<TCvZxSpectrumMultiColor2Engine>();
  RegisterDestEngine<TCvZxSpectrumBWGigascreenEngine>();
  RegisterDestEngine<TCvZxSpectrumGigascreenEngine>();
  RegisterDestEngine<TCvZxSpectrumMultiGigascreen4Engine>();
  RegisterDestEngine<TCvZxSpectrumMultiGigascreen2Engine>();
  RegisterDestEngine<TCvZxSpectrumMultiGigascreen1V16Engine>();
  RegisterDestEngine<TCvZxSpectrumMultiGigascreen1V32Engine>();
  RegisterDestEngine<TCvZxSpectrumTricolorEngine>();
}
