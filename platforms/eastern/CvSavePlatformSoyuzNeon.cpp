/*
 * Converts pictures for the Soyuz Neon at 1, 2, 4 or 8 planes. Each plane-count engine only
 * creates its own options class, which sets the plane count and its defaults. The shared Convert
 * reads that count to get the number of colours, builds the RGB565 colour set and picks a palette
 * and dithering path by palette mode. No stream is written, so the result is only the dithered
 * bitmap.
 */
#include "platforms/eastern/CvSavePlatformSoyuzNeon.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvPaletteRGB.h"

namespace CvSavePlatformSoyuzNeon {

TCvSoyuzNeonEngineOptions::TCvSoyuzNeonEngineOptions() {
  SetPaletteType(TCvPaletteType::ptColors256);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetPixelAspectIndex(TCvPixelAspect::pa25x52);
}

void TCvSoyuzNeonEngineOptions::UpdatePalette() {
  // Does nothing while UpdateCount is above zero, so a batch of option changes leaves the palette
  // alone.
  if (UpdateCount() > 0) return;
  ClearedPalette();
  FFullPalette = TCvPaletteRGB::CreateRGB565Of666(false);
}

TCvSoyuzNeon1EngineOptions::TCvSoyuzNeon1EngineOptions() { SetPlaneCount(1); }
TCvSoyuzNeon2EngineOptions::TCvSoyuzNeon2EngineOptions() {
  SetPlaneCount(2);
  // Two planes default to the brute-force bright mode, the one case in which Convert runs
  // FindBestPalette.
  SetPaletteMode(TCvPaletteMode::pmColorBrightBruteforce);
}
TCvSoyuzNeon4EngineOptions::TCvSoyuzNeon4EngineOptions() { SetPlaneCount(4); }
TCvSoyuzNeon8EngineOptions::TCvSoyuzNeon8EngineOptions() { SetPlaneCount(8); }

std::unique_ptr<TCvDestEngineOptions> TCvSoyuzNeon8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvSoyuzNeon8EngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvSoyuzNeon4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvSoyuzNeon4EngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvSoyuzNeon2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvSoyuzNeon2EngineOptions>();
}
std::unique_ptr<TCvDestEngineOptions> TCvSoyuzNeon1Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvSoyuzNeon1EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvSoyuzNeonEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                       const TCvPalette256*, const TCvPalette256*,
                                                       TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                       std::unique_ptr<TCvStreamList>&) const {
  using M = TCvPaletteMode;
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& o = *AOptions;
  CheckDestPreviewSize("A Soyuz Neon picture", ABitmap32, o);
  int32_t n = 0;
  // The colour count is 2 to the plane count, so 4 planes give n = 16. One plane forces black and
  // white whatever mode was stored, and any other count is an internal error.
  switch (o.PlaneCount()) {
    case 1:
      n = 2;
      o.SetPaletteMode(M::pmBlackWhite);
      break;
    case 2: n = 4; break;
    case 4: n = 16; break;
    case 8: n = 256; break;
    default: RaiseInternalError();
  }
  CheckDestNoCustomPalette(o);
  const M mode = o.PaletteMode();
  // The gray flag selects the gray variant of the RGB565 set; that variant's GrayPalette() is the
  // source for the gray mode.
  const std::unique_ptr<TCvPaletteRGB> colors = TCvPaletteRGB::CreateRGB565Of666(mode == M::pmGray);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &o);
  TCvPalette256* main = o.GetPalette();
  TCvPalette256* fixed = o.GetFixedPalette();
  int32_t index0 = 0, index1 = 0;
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    case M::pmBlackWhite:
      main->Clear();
      // Main gets the first and last colour of the set. AddColorPair then adds the pair to the
      // fixed palette and returns the two indexes that DitherMono uses.
      main->AddLinRGB(colors->GetLinRGB(0));
      main->AddLinRGB(colors->GetLinRGB(colors->GetCount() - 1));
      fixed->AddColorPair(main, n, index0, index1);
      result = image->DitherMono(ACancel, o, nullptr, fixed, index0, index1);
      main->Assign(fixed);
      break;
    case M::pmGray:
      o.SetGrayPalette(true);
      // Filled before the trial reads it.
      colors->GrayPalette()->FillCaches();
      // When SelectPalette returns true, the image is fitted and dithered to the options' palette.
      // Otherwise only the two indexes it returned in index0 and index1 are used, through
      // DitherMonoBits.
      if (TCvDestEngine::SelectPalette(ACancel, *image, colors->GrayPalette(), n, &o, index0, index1)) {
        image->FitToOptionsPalette(o);
        result = image->DitherToPalette(ACancel, o, nullptr, main, fixed);
      } else {
        result = image->DitherMonoBits(ACancel, o, nullptr, fixed, index0, index1);
      }
      main->Assign(fixed);
      break;
    case M::pmColorBright:
    case M::pmColorBrightBruteforce: {
      TCvPalette256 corners;
      // The candidates are the sixteen corner colours of the set. Brute force is tried only for
      // four colours (two planes); any other count falls back to quantizing.
      corners.FillCorners16(colors.get());
      if (mode == M::pmColorBrightBruteforce && n == 4)
        TCvDestEngine::FindBestPalette(ACancel, *image, &corners, AProgress, &o);
      else
        TCvDestEngine::QuantizePalette(ACancel, *image, &corners, n, &o);
      image->FitToOptionsPalette(o);
      result = image->DitherToPalette(ACancel, o, nullptr, main, nullptr);
      break;
    }
    case M::pmColor:
      // Full colour quantizes straight from every RGB565 colour, for example to 256 entries at
      // eight planes.
      TCvDestEngine::QuantizePalette(ACancel, *image, colors.get(), n, &o);
      image->FitToOptionsPalette(o);
      result = image->DitherToPalette(ACancel, o, nullptr, main, nullptr);
      break;
    default: RaiseInternalError();
  }
  return result;
}

}  // namespace CvSavePlatformSoyuzNeon

void RegisterSoyuzNeonDestEngines() {
  using namespace CvSavePlatformSoyuzNeon;
  RegisterDestEngine<TCvSoyuzNeon8Engine>();
  RegisterDestEngine<TCvSoyuzNeon4Engine>();
  RegisterDestEngine<TCvSoyuzNeon2Engine>();
  RegisterDestEngine<TCvSoyuzNeon1Engine>();
}
