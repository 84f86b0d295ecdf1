// Per-line palette images.
#include "reduction/CvPCHGImage.h"

#include <vector>

#include "core/CvExceptions.h"

namespace {

// Packs a colour as 0xRRGGBB, e.g. (255, 128, 0) gives 0xFF8000; used as the pixel value of a
// 24-bit result.
inline int32_t QuadOf(const TCvStdRGBColor& AColor) {
  return int32_t((uint32_t(AColor.R) << 16) | (uint32_t(AColor.G) << 8) | AColor.B);
}

// The error to diffuse is the linear difference scaled by the diffusion strength; e.g. a strength
// of 0.5 halves it.
inline TCvLinRGBColor Scaled(const TCvLinRGBColor& ABefore, const TCvLinRGBColor& AChosen, double AStrength) {
  return {(ABefore.R - AChosen.R) * AStrength, (ABefore.G - AChosen.G) * AStrength,
          (ABefore.B - AChosen.B) * AStrength};
}

}  // namespace

// ---------------------------------------------------------------- computed line palettes

TCvPCHGImage::~TCvPCHGImage() = default;

// Convert calls this with the first line's palette, and calls AddChange for each change record of
// every later line; both do nothing in this class.
void TCvPCHGImage::BeginPalette(const TCvPalette*, TCvPalette256*) {}

void TCvPCHGImage::AddChange(const TCvPalette*, int32_t, const TCvStdRGBColor&, int32_t) {}

std::unique_ptr<TCvBitmap> TCvPCHGImage::Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 TCvScreen4* AScreen, TCvPCHGPalette& APCHGPalette,
                                                 const TCvPalette* ADisplayPalette) {
  // Exactly one per-line palette per image row is required.
  if (APCHGPalette.Count() != Height()) RaiseInternalError();
  SetTotalError(0.0);
  const TCvDitherMethod method = AOptions.DitherMethod();
  const bool ordered = AOptions.IsOrderedDither();
  // Ordered dithering forces serpentine off, changing the options the caller passed in.
  if (ordered) AOptions.SetSerpentine(false);
  const bool serpentine = AOptions.Serpentine();
  // ErrorDiffusion is a percentage, so 75 gives a strength of 0.75.
  const double strength = AOptions.ErrorDiffusion() / 100.0;
  const bool gray = AOptions.GrayPalette();
  if (gray) ConvertToGray();

  // With a display palette of at most 256 colours the result stores display indices; otherwise it
  // stores packed 24-bit colours.
  const bool paletted = ADisplayPalette && ADisplayPalette->GetCount() <= 256;
  std::unique_ptr<TCvBitmap> result;
  if (paletted)
    result = CreateBitmapForPalette(Width(), Height(), ADisplayPalette, false);
  else
    result = std::make_unique<TCvBitmap24>(Width(), Height());
  result->SetMirrored(false);
  // Collects the distinct colours actually used. It is dropped for good once it would overflow,
  // and after that no colours are tracked.
  FUsedColors = std::make_unique<TCvPalette256>();
  SetMirrored(false);
  try {
    TCvPalette256 L;
    std::vector<int32_t> display;  // display index of each slot, found on first use
    std::vector<TCvPCHGChange>& changes = APCHGPalette.Changes();
    for (int32_t y = 0; y < Height(); ++y) {
      // The result and the screen follow the image's mirroring, so column x addresses the same
      // pixel in all of them during serpentine rows.
      result->SetMirrored(Mirrored());
      if (AScreen) AScreen->SetMirrored(Mirrored());
      APCHGPalette.Lines(y)->ToPalette(&L);
      L.FillCaches();
      if (ordered) PrepareOrdered(&L, gray);
      if (y == 0) {
        BeginPalette(ADisplayPalette, &L);
      } else {
        // The change records describe the boundary from the previous line into this one and are
        // reported with this row's number.
        APCHGPalette.Lines(y - 1)->GetChanges(APCHGPalette.Lines(y), changes);
        for (const TCvPCHGChange& change : changes) AddChange(ADisplayPalette, change.Slot, change.Color, y);
      }
      // Slot-to-display indices are cached per line, because a slot's colour differs between
      // lines.
      display.assign(size_t(L.Count()), -1);
      for (int32_t x = 0; x < Width(); ++x) {
        CheckAbort(AAbort);
        TCvColor* p = GetPixels(x, y);
        TCvLinRGBColor target;
        if (ordered)
          OrderedOffset(target, x, y, method, strength, gray, p);
        else
          target = p->GetLinRGB();
        // Nearest colour in the line palette, taken through the qualified TCvPalette256 version.
        int32_t i = gray ? L.TCvPalette256::FindNearestGrayLin(target) : L.TCvPalette256::FindNearest(target);
        if (AScreen) AScreen->SetPixel(x, y, i);
        const TCvStdRGBColor color = L.GetStdRGB(i);
        if (FUsedColors) {
          try {
            FUsedColors->IndexOfOrAddStdRGB(color);
          } catch (const ETooManyColors&) {
            FUsedColors.reset();
          }
        }
        // The colour the pixel takes comes from the palette its index
        // refers to: the display palette for a paletted result, else the line.
        const TCvPalette* shown = &L;
        if (paletted) {
          int32_t& d = display[size_t(i)];
          if (d < 0) {
            // The display palette must contain each line colour exactly; a nearest match with
            // another colour raises an internal error.
            d = ADisplayPalette->FindNearestStdRGB(color);
            if (ADisplayPalette->GetStdRGB(d) != color) RaiseInternalError();
          }
          i = d;
          shown = ADisplayPalette;
          result->SetPixel(x, y, i);
        } else {
          result->SetPixel(x, y, QuadOf(color));
        }
        // The error and the stored pixel both use the palette that the index refers to.
        TCvLinRGBColor chosen = shown->GetLinRGB(i);
        const TCvLinRGBColor before = p->GetLinRGB();
        AddError(before, chosen);
        p->SetLinRGB(chosen);
        // In gray mode the diffused error is measured against the chosen colour's gray value,
        // while the pixel keeps the colour itself.
        if (gray) {
          const double g = shown->GetLinGray(i);
          chosen = {g, g, g};
        }
        DiffuseErrorRGB(x, y, method, Scaled(before, chosen, strength));
      }
      // Serpentine flips the direction for the next row; the result is unmirrored at the end.
      if (serpentine) SetMirrored(!Mirrored());
    }
    if (FUsedColors) FUsedColors->SortByLuminance(0);
    // Readers of the result address it in plain columns.
    result->SetMirrored(false);
    if (AScreen) AScreen->SetMirrored(false);
  } catch (...) {
    FUsedColors.reset();
    if (AScreen) AScreen->SetMirrored(false);
    throw;
  }
  return result;
}

// ---------------------------------------------------------------- fixed candidate palettes

TCvPCHGFixedPaletteImage::TCvPCHGFixedPaletteImage(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions)
    : TCvImage(ABitmap, AOptions) {}

TCvPCHGFixedPaletteImage::~TCvPCHGFixedPaletteImage() = default;

// Must run before Convert: it builds the candidate palettes, their union, the used-colour palette
// and the one-row work image.
void TCvPCHGFixedPaletteImage::AfterConstruction() {
  FPaletteList = std::make_unique<TCvPalette256List>();
  FillPalettes(FPaletteList.get());
  FUnionPalette = std::make_unique<TCvPalette256>();
  for (int32_t k = 0; k < FPaletteList->Count(); ++k) FUnionPalette->AddUniqueColors(FPaletteList->Palettes(k));
  FUsedColors = std::make_unique<TCvPalette256>();
  FWorkImage = std::make_unique<TCvImage>(Width(), 1);
}

// Dithers a fresh copy of the row with each candidate and keeps the one with the lowest total
// error (the first on ties). The copy includes error already diffused from rows above. The method
// reads FAbort and FOptions, so it depends on Convert having set them.
int32_t TCvPCHGFixedPaletteImage::ChooseLinePalette(int32_t ALine) {
  int32_t best = -1;
  double bestError = 0.0;
  for (int32_t k = 0; k < FPaletteList->Count(); ++k) {
    FWorkImage->CopyRowsFrom(*this, ALine, 1);
    FWorkImage->DitherInPlace(FAbort, *FOptions, FPaletteList->Palettes(k), Mirrored(), 0, ALine);
    const double error = FWorkImage->TotalError();
    if (best < 0 || error < bestError) {
      best = k;
      bestError = error;
    }
  }
  return best;
}

std::unique_ptr<TCvBitmap> TCvPCHGFixedPaletteImage::Convert(const std::atomic<bool>* AAbort,
                                                             TCvDestEngineOptions& AOptions,
                                                             TCvDestProgress* AProgress, TCvBitmapData* AScreen) {
  if (!FPaletteList) RaiseInternalError();
  SetTotalError(0.0);
  const TCvDitherMethod method = AOptions.DitherMethod();
  const bool ordered = AOptions.IsOrderedDither();
  if (ordered) AOptions.SetSerpentine(false);
  const bool serpentine = AOptions.Serpentine();
  const double strength = AOptions.ErrorDiffusion() / 100.0;
  FAbort = AAbort;
  FOptions = &AOptions;

  // Union indices become pixel values of a paletted bitmap, so the union may hold at most 256
  // colours.
  if (FUnionPalette->Count() > 256) RaiseInternalError();
  for (int32_t k = 0; k < FPaletteList->Count(); ++k) FPaletteList->Palettes(k)->FillCaches();
  FUnionPalette->FillCaches();
  std::unique_ptr<TCvBitmap> result = CreateBitmapForPalette(Width(), Height(), FUnionPalette.get(), false);
  result->SetMirrored(false);
  FUsedColors->Clear();
  if (AProgress) AProgress->SetProgress(Height(), 0);
  SetMirrored(false);
  try {
    std::vector<int32_t> unionIndex;
    for (int32_t y = 0; y < Height(); ++y) {
      result->SetMirrored(Mirrored());
      if (AScreen) AScreen->SetMirrored(Mirrored());
      const int32_t k = ChooseLinePalette(y);
      TCvPalette256* P = FPaletteList->Palettes(k);
      if (ordered) PrepareOrdered(P, false);
      SelectLinePalette(y, k, P);
      unionIndex.assign(size_t(P->Count()), -1);
      for (int32_t x = 0; x < Width(); ++x) {
        CheckAbort(AAbort);
        TCvColor* p = GetPixels(x, y);
        TCvLinRGBColor target;
        if (ordered)
          OrderedOffset(target, x, y, method, strength, false, p);
        else
          target = p->GetLinRGB();
        const int32_t i = P->TCvPalette256::FindNearest(target);
        if (AScreen) AScreen->SetPixel(x, y, i);
        const TCvStdRGBColor color = P->GetStdRGB(i);
        FUsedColors->IndexOfOrAddStdRGB(color);
        // Each candidate index is mapped to its union index once per row. Every candidate colour
        // is in the union, so a miss is an internal error.
        int32_t& u = unionIndex[size_t(i)];
        if (u < 0) {
          u = FUnionPalette->IndexOfStdRGB(color);
          if (u < 0) RaiseInternalError();
        }
        result->SetPixel(x, y, u);
        const TCvLinRGBColor chosen = FUnionPalette->GetLinRGB(u);
        const TCvLinRGBColor before = p->GetLinRGB();
        AddError(before, chosen);
        p->SetLinRGB(chosen);
        DiffuseErrorRGB(x, y, method, Scaled(before, chosen, strength));
      }
      if (serpentine) SetMirrored(!Mirrored());
      // One step per row, matching the Height() total given to SetProgress.
      if (AProgress) AProgress->Step();
    }
    FUsedColors->SortByLuminance(0);
    result->SetMirrored(false);
    if (AScreen) AScreen->SetMirrored(false);
  } catch (...) {
    if (AScreen) AScreen->SetMirrored(false);
    throw;
  }
  return result;
}
