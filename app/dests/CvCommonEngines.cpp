/*
 * Turns a 32-bit picture into a preview bitmap in one of three "Common" ways: dithered to black
 * and white, to a chosen palette, or to the source file's own palette. Each Convert first requires
 * options and checks the preview size, then builds a TCvImage from the picture and the options and
 * dithers it. Most paths also write the palette they dithered to into the options' main palette.
 * The "Palette" engine picks between the file's palette, a library palette and a level palette,
 * and cuts a palette down to MaxColorCount when it holds more.
 */
#include "app/dests/CvCommonEngines.h"

#include "core/CvBitmap.h"
#include "core/CvImage.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"

namespace {

// A null palette and an empty one both count as none, so the engines fall back to their other
// branches.
bool HasColors(const TCvPalette256* APalette) { return APalette && APalette->Count() > 0; }

}  // namespace

// Skipped while UpdateCount is above zero.
void TCvCustomPaletteEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // Reset before rebuilding, so that if Clone or Create raises, no stale palette from the previous
  // type is left behind.
  FFullPalette.reset();
  if (PaletteType() == TCvPaletteType::ptColored)
    FFullPalette = GetPalette()->Clone();
  else
    FFullPalette = TCvPaletteRGB::Create(PaletteType(), GrayPalette());
}

// ---------------------------------------------------------------------------
// "B/W"

std::unique_ptr<TCvDestEngineOptions> TCvCustomBWEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvCustomBWEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvCustomBWEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                      const TCvPalette256*, const TCvPalette256*,
                                                      TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                      std::unique_ptr<TCvStreamList>&) const {
  // Null options raise an internal error before any work.
  if (!AOptions) RaiseInternalError();
  CheckDestPreviewSize("A picture", ABitmap32, *AOptions);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // No palettes are passed, and the dark and bright indices are 0 and 1.
  return image->DitherMono(ACancel, *AOptions, nullptr, nullptr, 0, 1);
}

// ---------------------------------------------------------------------------
// "Palette"

std::unique_ptr<TCvDestEngineOptions> TCvCustomPaletteEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvCustomPaletteEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvCustomPaletteEngine::Convert(const std::atomic<bool>* ACancel,
                                                           const TBitmap32& ABitmap32,
                                                           const TCvPalette256* ASourcePalette1,
                                                           const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                           TCvDestProgress*, std::unique_ptr<TCvStreamList>&) const {
  if (!AOptions) RaiseInternalError();
  CheckDestPreviewSize("A picture", ABitmap32, *AOptions);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256* main = AOptions->GetPalette();
  const int32_t maxColors = AOptions->MaxColorCount();

  // The file's palette is copied into the main palette only after the dithering has used it.
  if (AOptions->UseOriginalPalette() && HasColors(ASourcePalette1)) {
    std::unique_ptr<TCvBitmap> result =
        image->DitherToPaletteAuto(ACancel, *AOptions, ASourcePalette1, nullptr);
    main->AssignColors(ASourcePalette1);
    return result;
  }

  if (AOptions->PaletteType() == TCvPaletteType::ptColored) {
    // A library palette, already in the main palette.
    if (maxColors > 1 && main->Count() > maxColors) {
      auto whole = std::make_unique<TCvPalette256>(*main);
      QuantizePalette(ACancel, *image, whole.get(), maxColors, AOptions);
      image->FitToOptionsPalette(*AOptions);
      // The whole palette goes to the dithering as a second palette only when KeepWholePalette is
      // set.
      if (!AOptions->KeepWholePalette()) whole.reset();
      return image->DitherToPaletteAuto(ACancel, *AOptions, main, whole.get());
    }
    // A palette of more than 256 colours cannot index a bitmap, so the picture is dithered to RGB
    // instead.
    if (main->Count() > 256) return image->DitherToRGB(ACancel, *AOptions, main);
    return image->DitherToPaletteAuto(ACancel, *AOptions, main, nullptr);
  }

  const bool gray = AOptions->GrayPalette();
  std::unique_ptr<TCvPaletteRGB> levels = TCvPaletteRGB::Create(AOptions->PaletteType(), gray);
  const TCvPalette* p = levels.get();
  // For a gray palette type, the gray palette inside the levels is the one used, with its caches
  // filled first.
  if (gray) {
    levels->GrayPalette()->FillCaches();
    p = levels->GrayPalette();
  }
  // A level palette of at most 256 colours is copied into the main palette. A larger one is only
  // used through p.
  if (p->GetCount() <= 256) main->AssignColors(p);

  if (maxColors > 1 && p->GetCount() > maxColors) {
    if (gray) {
      // SelectPalette adds the used colours to the fixed palette and reports failure when they do
      // not fit. In that case the picture is dithered to mono between the dark and bright indices
      // it found. In both cases the fixed palette becomes the main palette.
      image->ConvertToGray();
      int32_t dark = 0, bright = 0;
      std::unique_ptr<TCvBitmap> result;
      const TCvPalette256* fixed = AOptions->GetFixedPalette();
      if (SelectPalette(ACancel, *image, p, maxColors, AOptions, dark, bright)) {
        image->FitToOptionsPalette(*AOptions);
        result = image->DitherToPalette(ACancel, *AOptions, nullptr, main, fixed);
      } else {
        result = image->DitherMono(ACancel, *AOptions, nullptr, fixed, dark, bright);
      }
      main->AssignColors(fixed);
      return result;
    }
    QuantizePalette(ACancel, *image, p, maxColors, AOptions);
    image->FitToOptionsPalette(*AOptions);
    return image->DitherToPalette(ACancel, *AOptions, nullptr, main, nullptr);
  }
  if (p->GetCount() > 256) return image->DitherToRGB(ACancel, *AOptions, p);
  return image->DitherToPaletteAuto(ACancel, *AOptions, p, nullptr);
}

// ---------------------------------------------------------------------------
// "Original palette"

std::unique_ptr<TCvDestEngineOptions> TCvCustomOriginalPaletteEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvCustomOriginalPaletteEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvCustomOriginalPaletteEngine::Convert(
    const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32, const TCvPalette256* ASourcePalette1,
    const TCvPalette256* ASourcePalette2, TCvDestEngineOptions* AOptions, TCvDestProgress*,
    std::unique_ptr<TCvStreamList>&) const {
  if (!AOptions) RaiseInternalError();
  CheckDestPreviewSize("A picture", ABitmap32, *AOptions);
  // Without a file palette the picture is only copied to 24 bits, with no dithering, and the main
  // palette is left unchanged.
  if (!HasColors(ASourcePalette1)) return TCvBitmap24::CreateFromBitmap32(ABitmap32);
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  if (AOptions->OnlyOriginalColors() && HasColors(ASourcePalette2)) {
    // Choose among the colours the picture uses, then only look up each
    // chosen colour's index in the file palette.
    image->DitherInPlace(ACancel, *AOptions, ASourcePalette2, false, 0, 0);
    // The first pass already chose the colours, so the second pass needs no dithering and only
    // looks up each colour in the file palette.
    AOptions->SetDitherMethod(TCvDitherMethod::dmNone);
  }
  std::unique_ptr<TCvBitmap> result = image->DitherToPaletteAuto(ACancel, *AOptions, ASourcePalette1, nullptr);
  AOptions->GetPalette()->AssignColors(ASourcePalette1);
  return result;
}

// Registered in this order: "B/W", "Palette", "Original palette".
void RegisterCommonEngines() {
  RegisterDestEngine<TCvCustomBWEngine>();
  RegisterDestEngine<TCvCustomPaletteEngine>();
  RegisterDestEngine<TCvCustomOriginalPaletteEngine>();
}
