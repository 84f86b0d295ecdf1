// The palette choices writers share: keep what a trial dithering uses, fall
// back on k-means, or try every four-colour set on the job pool.
#include <algorithm>
#include <cstring>

#include "app/dests/CvDestEngines.h"
#include "core/CvImage.h"
#include "core/CvPaletteSets.h"
#include "core/CvReferencePaths.h"
#include "reduction/CvQuantization.h"

namespace {

// ADest := the pixels of ASource (same size), ready for another trial.
void RestoreCopy(TCvImage& ADest, const TCvImage& ASource) {
  if (ADest.Width() != ASource.Width() || ADest.Height() != ASource.Height()) RaiseInternalError();
  if (ASource.PixelBytes() > 0) std::memcpy(static_cast<void*>(ADest.PixelData()), ASource.PixelData(), ASource.PixelBytes());
  ADest.SetMirrored(false);
  ADest.SetTotalError(0.0);
}

// True when the trial dithering of AImage's first rows already uses more
// colours than a palette holds (with the fixed and masked ones): the whole
// trial then overflows too, as the dithering carries errors only forwards
// and downwards, so those rows come out the same. A photo shows that within
// a few rows, long before the whole picture is dithered.
bool TrialOverflowsInFirstRows(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                               const TCvPalette* ASourcePalette, TCvDestEngineOptions* AOptions, bool AWithMask) {
  constexpr int32_t kPixels = 16384;
  const int32_t rows = std::max(1, kPixels / std::max(1, AImage.Width()));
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
  if (!ReferencePaths() && TrialOverflowsInFirstRows(ACancel, AImage, ASourcePalette, AOptions, AWithMask)) {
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

// The range search: candidates AFirst..ALast of AList, each loaded into
// AWorkPalette (through AMixPalette's pair mixes when given) and tried on
// a fresh copy of AImage. The first least error wins; -1 for no candidate.
int32_t SearchRange(const std::atomic<bool>* ACancel, const TCvImage& AImage, const TCvPaletteList4* AList,
                    int32_t AFirst, int32_t ALast, TCvDestProgress* AProgress, TCvDestEngineOptions* AOptions,
                    TCvPalette256* AWorkPalette, TCvPalette256* AMixPalette, double& AError) {
  AError = 0.0;
  int32_t result = -1;
  if (ALast < AFirst) return result;
  TCvImage trial(AImage.Width(), AImage.Height());
  for (int32_t i = AFirst; i <= ALast; ++i) {
    AList->GetPalette(i, AWorkPalette);
    const TCvPalette* target = AWorkPalette;
    if (AMixPalette) {
      AMixPalette->BuildMixes(AWorkPalette, AOptions->MaxFlickering(), 0);
      target = AMixPalette;
    }
    RestoreCopy(trial, AImage);
    trial.DitherInPlace(ACancel, *AOptions, target, false, 0, 0);
    const double error = trial.TotalError();
    if (result < 0 || error < AError) {
      result = i;
      AError = error;
    }
    if (AProgress) AProgress->Step();
  }
  return result;
}

int32_t FindBestIndex(const std::atomic<bool>* ACancel, const TCvImage& AImage, const TCvPaletteList4* AList,
                      TCvDestProgress* AProgress, TCvDestEngineOptions* AOptions, bool AGigascreen) {
  if (!AList || !AOptions) RaiseInternalError();
  const int32_t count = AList->Count();
  if (AProgress) AProgress->SetProgress(count, 0);
  // The trials only read the options from here on, also from several jobs.
  TCvImage::PrepareDitherOptions(*AOptions);
  double error = 0.0;
  if (ProcessorCount() < 2) {
    if (AGigascreen) {
      TCvPalette256 four;
      return SearchRange(ACancel, AImage, AList, 0, count - 1, AProgress, AOptions, &four, AOptions->GetPalette(),
                         error);
    }
    return SearchRange(ACancel, AImage, AList, 0, count - 1, AProgress, AOptions, AOptions->GetPalette(), nullptr,
                       error);
  }
  TCvJobList jobs;
  TCvJobRange range;
  range.Init(count, 0);
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) {
    if (AGigascreen)
      jobs.AddNew<TCvDestPalette4GSEngineJob>(AList, first, last, ACancel, &AImage, AProgress, AOptions);
    else
      jobs.AddNew<TCvDestPalette4EngineJob>(AList, first, last, ACancel, &AImage, AProgress, AOptions);
  }
  jobs.Run(ACancel);
  // Jobs hold ascending ranges: keeping only strictly smaller errors gives
  // ties to the lower index, as the serial search does.
  int32_t result = -1;
  for (int32_t i = 0; i < jobs.Count(); ++i) {
    const auto* job = static_cast<const TCvDestPalette4EngineJob*>(jobs.GetJob(i));
    if (job->Index >= 0 && (result < 0 || job->Error < error)) {
      result = job->Index;
      error = job->Error;
    }
  }
  return result;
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
// Search jobs

TCvDestPalette4EngineJob::TCvDestPalette4EngineJob(const TCvPaletteList4* AList, int32_t AFirst, int32_t ALast,
                                                   const std::atomic<bool>* ACancel, const TCvImage* AImage,
                                                   TCvDestProgress* AProgress, TCvDestEngineOptions* AOptions)
    : FList(AList),
      FFirst(AFirst),
      FLast(ALast),
      FCancel(ACancel),
      FImage(AImage),
      FProgress(AProgress),
      FOptions(AOptions),
      FWorkPalette(std::make_unique<TCvPalette256>()) {}

TCvDestPalette4EngineJob::~TCvDestPalette4EngineJob() = default;

void TCvDestPalette4EngineJob::Execute() {
  Index = SearchRange(FCancel, *FImage, FList, FFirst, FLast, FProgress, FOptions, FWorkPalette.get(), nullptr, Error);
}

TCvDestPalette4GSEngineJob::~TCvDestPalette4GSEngineJob() = default;

void TCvDestPalette4GSEngineJob::Execute() {
  FMixPalette = std::make_unique<TCvPalette256>();
  Index = SearchRange(FCancel, *FImage, FList, FFirst, FLast, FProgress, FOptions, FWorkPalette.get(),
                      FMixPalette.get(), Error);
}
