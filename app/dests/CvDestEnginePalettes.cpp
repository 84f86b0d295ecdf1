// The palette choices writers share: keep what a trial dithering uses, fall
// back on k-means, or try every four-colour set on the job pool.
#include <algorithm>

#include "app/dests/CvDestEngines.h"
#include "app/dests/CvDestPaletteSearch.h"
#include "core/CvImage.h"
#include "core/CvPaletteSets.h"
#include "core/CvReferencePaths.h"
#include "reduction/CvQuantization.h"

namespace {

// True when the trial dithering of AImage's first rows already uses more
// colours than a palette holds (with the fixed and masked ones): the whole
// trial then overflows too, as the dithering carries errors only forwards
// and downwards, so those rows come out the same. A photo shows that within
// a few rows, long before the whole picture is dithered.
bool TrialOverflowsInFirstRows(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                               const TCvPalette* ASourcePalette, TCvDestEngineOptions* AOptions, bool AWithMask) {
  constexpr int32_t kPixels = 16384;
  const int32_t rows = std::max(1, kPixels / std::max(1, AImage.Width()));
  // A check that finds no overflow is dithered again by the whole trial:
  // worth it only where the rows after it are many times more. (A photo of
  // 832 x 300 in 65,536 colours overflows the whole trial but not its first
  // 20 rows.)
  if (int64_t(AImage.Width()) * AImage.Height() < 32 * int64_t(kPixels)) return false;
  if (rows >= AImage.Height()) return false;
  try {
    TCvImage first(AImage.Width(), rows);
    first.CopyRowsFrom(AImage, 0, rows);
    first.DitherInPlace(ACancel, *AOptions, ASourcePalette, false, 0, 0);
    TCvPalette256 colors;
    colors.AppendColors(AOptions->GetFixedPalette());
    if (AWithMask && AOptions->PaletteMode() == TCvPaletteMode::pmCustom)
      colors.AddMaskedColors(AOptions->ColorMask(), ASourcePalette);
    first.AddColorsToPalette(colors, 0, 0);
  } catch (const ETooManyColors&) {
    return true;
  } catch (const Exception&) {
    // Left to the whole trial, which meets the same.
  }
  return false;
}

// The trial both SelectPalette and QuantizePalette start with: AImage
// dithered to ASourcePalette, the main palette := the fixed colours, the
// masked colours of the custom mode when AWithMask, and every colour the
// trial uses; AUsed (when given) := the used colours alone. Errors of the
// conversion itself (the cancellation included) leave the main palette
// empty and are not passed on; running out of memory is.
void TrialColors(const std::atomic<bool>* ACancel, const TCvImage& AImage, const TCvPalette* ASourcePalette,
                 TCvDestEngineOptions* AOptions, bool AWithMask, TCvPalette256* AUsed) {
  TCvPalette256* main = AOptions->GetPalette();
  // The trial's colours are the source palette's, so a machine palette of
  // a few dozen colours never overflows, and then the first rows need no
  // trial of their own.
  const bool mayOverflow =
      int64_t(AOptions->GetFixedPalette()->Count()) + ASourcePalette->GetCount() > TCvPalette256::Capacity;
  if (!ReferencePaths() && mayOverflow &&
      TrialOverflowsInFirstRows(ACancel, AImage, ASourcePalette, AOptions, AWithMask)) {
    main->Clear();
    return;
  }
  try {
    std::unique_ptr<TCvImage> trial = TCvImage::CreateCopy(AImage);
    trial->DitherInPlace(ACancel, *AOptions, ASourcePalette, false, 0, 0);
    main->Clear();
    main->AppendColors(AOptions->GetFixedPalette());
    if (AWithMask && AOptions->PaletteMode() == TCvPaletteMode::pmCustom)
      main->AddMaskedColors(AOptions->ColorMask(), ASourcePalette);
    trial->AddColorsToPalette(*main, 0, 0);
    if (AUsed) {
      AUsed->Clear();
      trial->AddColorsToPalette(*AUsed, 0, 0);
    }
  } catch (const Exception&) {
    main->Clear();
  }
}

int32_t FindBestIndex(const std::atomic<bool>* ACancel, const TCvImage& AImage, const TCvPaletteList4* AList,
                      TCvDestProgress* AProgress, TCvDestEngineOptions* AOptions, bool AGigascreen) {
  if (!AList || !AOptions) RaiseInternalError();
  const TCvPalette4Candidates candidates{AList, AGigascreen ? AOptions->MaxFlickering() : -1};
  return CvFindBestPaletteCandidate(ACancel, AImage, *AOptions, AProgress, candidates, 0, AList->Count(), -1, false);
}

// Loads the winner of AList into the main palette. Without a candidate (the
// palette offers fewer colours than a set needs) the main palette takes up
// to four of the colours there are, so the writer still dithers to colours
// its screen can hold.
void LoadBest(const TCvPaletteList4& AList, int32_t AIndex, TCvDestEngineOptions* AOptions) {
  TCvPalette256* main = AOptions->GetPalette();
  if (AIndex >= 0) {
    AList.GetPalette(AIndex, main);
    return;
  }
  TCvPalette256 colors;
  const TCvPalette256* source = AList.Palette();
  for (int32_t i = 0; source && i < source->Count() && colors.Count() < 4; ++i)
    if (colors.FindStdRGB(source->GetStdRGB(i)) < 0) colors.AddStdRGB(source->GetStdRGB(i));
  colors.SortByLuminance(0);
  main->AssignColors(&colors);
}

}  // namespace

bool TCvDestEngine::SelectPalette(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                  const TCvPalette* ASourcePalette, int32_t AMaxColors,
                                  TCvDestEngineOptions* AOptions, int32_t& ADarkIndex, int32_t& ABrightIndex) {
  if (!ASourcePalette || !AOptions) RaiseInternalError();
  AOptions->SetGrayPalette(true);
  TCvPalette256* main = AOptions->GetPalette();
  TCvPalette256* fixed = AOptions->GetFixedPalette();
  // The trial rewrites the main palette, so it must not also be the source.
  std::unique_ptr<TCvPalette256> sourceCopy;
  if (ASourcePalette == main) {
    sourceCopy = std::make_unique<TCvPalette256>(*main);
    ASourcePalette = sourceCopy.get();
  }
  TCvPalette256 used;
  TrialColors(ACancel, AImage, ASourcePalette, AOptions, false, &used);
  if (main->Count() > 0 && main->Count() <= AMaxColors) {
    used.SortByLuminance(0);
    main->AssignColors(&used);
    main->SortByLuminance(fixed->Count());
    fixed->AddUniqueColors(&used);
    if (fixed->Count() > AMaxColors) RaiseInternalError();
    return true;
  }
  main->AssignColors(ASourcePalette);
  return fixed->ExtendFromPalette(main, AMaxColors, ADarkIndex, ABrightIndex);
}

bool TCvDestEngine::SelectPaletteWithFillColor(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                               const TCvPalette* AFillPalette, const TCvPalette* ASourcePalette,
                                               int32_t AMaxColors, TCvDestEngineOptions* AOptions,
                                               int32_t& ADarkIndex, int32_t& ABrightIndex) {
  const bool result = SelectPalette(ACancel, AImage, ASourcePalette, AMaxColors, AOptions, ADarkIndex, ABrightIndex);
  TCvPalette256* fixed = AOptions->GetFixedPalette();
  if (AFillPalette && AFillPalette->GetCount() > 0 && fixed->Count() < AMaxColors) {
    const TCvStdRGBColor fill = AFillPalette->GetStdRGB(AFillPalette->FindNearest(AOptions->GetFillLinRGB()));
    if (fixed->FindStdRGB(fill) < 0) fixed->AddStdRGB(fill);
  }
  return result;
}

void TCvDestEngine::QuantizePalette(const std::atomic<bool>* ACancel, TCvImage& AImage,
                                    const TCvPalette* ASourcePalette, int32_t AMaxColors,
                                    TCvDestEngineOptions* AOptions, TCvQuantization* AQuantization) {
  if (!ASourcePalette || !AOptions) RaiseInternalError();
  TCvPalette256* main = AOptions->GetPalette();
  if (ASourcePalette == main) RaiseInternalError();
  const TCvPalette256* fixed = AOptions->GetFixedPalette();
  const bool custom = AOptions->PaletteMode() == TCvPaletteMode::pmCustom;
  TrialColors(ACancel, AImage, ASourcePalette, AOptions, true, nullptr);
  if (main->Count() == 0 || main->Count() > AMaxColors) {
    std::unique_ptr<TCvPalette256> kept;
    if (main->Count() > 0) kept = std::make_unique<TCvPalette256>(*main);
    main->Clear();
    TCvQuantization plain;
    TCvQuantization& quantization = AQuantization ? *AQuantization : plain;
    if (custom)
      quantization.QuantizeImageWithMask(ACancel, &AImage, AMaxColors, false, main, fixed, ASourcePalette,
                                         AOptions->ColorMask());
    else
      quantization.QuantizeImage(ACancel, &AImage, AMaxColors, false, main, fixed, ASourcePalette);
    if (main->Count() < AMaxColors && kept) main->AddFarthestColors(kept.get(), AMaxColors);
  }
  main->SortByLuminance(fixed->Count());
}

void TCvDestEngine::FindBestPalette(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                    const TCvPalette256* ASourcePalette, TCvDestProgress* AProgress,
                                    TCvDestEngineOptions* AOptions) {
  std::unique_ptr<TCvPaletteList4> list = TCvPaletteList4::CreateFromOptions(AOptions, ASourcePalette);
  LoadBest(*list, FindBestPaletteIndex(ACancel, AImage, list.get(), AProgress, AOptions), AOptions);
}

void TCvDestEngine::FindBestGigascreenPalette(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                              const TCvPalette256* ASourcePalette, TCvDestProgress* AProgress,
                                              TCvDestEngineOptions* AOptions) {
  std::unique_ptr<TCvPaletteList4> list = TCvPaletteList4::CreateFromOptions(AOptions, ASourcePalette);
  LoadBest(*list, FindBestGigascreenPaletteIndex(ACancel, AImage, list.get(), AProgress, AOptions), AOptions);
}

int32_t TCvDestEngine::FindBestPaletteIndex(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                            const TCvPaletteList4* AList, TCvDestProgress* AProgress,
                                            TCvDestEngineOptions* AOptions) {
  return FindBestIndex(ACancel, AImage, AList, AProgress, AOptions, false);
}

int32_t TCvDestEngine::FindBestGigascreenPaletteIndex(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                                      const TCvPaletteList4* AList, TCvDestProgress* AProgress,
                                                      TCvDestEngineOptions* AOptions) {
  return FindBestIndex(ACancel, AImage, AList, AProgress, AOptions, true);
}

// ---------------------------------------------------------------------------
// Candidates

void TCvPalette4Candidates::Load(int32_t ACandidate, TCvPalette256& APalette, TCvPalette256& AScratch) const {
  if (MaxFlickering < 0) {
    List->GetPalette(ACandidate, &APalette);
    return;
  }
  List->GetPalette(ACandidate, &AScratch);
  APalette.BuildMixes(&AScratch, MaxFlickering, 0);
}
