#include "reduction/CvCellImage.h"

#include <cmath>
#include <utility>

#include "core/CvDither.h"

namespace {

double LuminanceOf(const TCvLinRGBColor& A) { return CvLumR * A.R + CvLumG * A.G + CvLumB * A.B; }

// The weighted distance of a colour from black.
double Magnitude(const TCvLinRGBColor& A) {
  return std::sqrt(CvLumR * A.R * A.R + CvLumG * A.G * A.G + CvLumB * A.B * A.B);
}

TCvDitherMethod CheckedMethod(TCvDitherMethod AMethod) {
  if (static_cast<uint8_t>(AMethod) >= CvDitherMethodCount) RaiseInternalError();
  return AMethod;
}

}  // namespace

namespace {

std::atomic<int32_t>& CellSearchGrainValue() {
  static std::atomic<int32_t> value{CvCellSearchGrainDefault};
  return value;
}

}  // namespace

int32_t CellSearchGrain() { return CellSearchGrainValue().load(std::memory_order_relaxed); }

void SetCellSearchGrainForTesting(int32_t APixelTrials) {
  CellSearchGrainValue().store(APixelTrials < 0 ? 0 : APixelTrials, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Flat cell colours

void TCvCellColors::Load(const TCvPalette256* APalette) {
  if (!APalette || APalette->Count() == 0) RaiseInternalError();
  FCount = APalette->Count();
  FEntries.resize(size_t(FCount));
  for (int32_t i = 0; i < FCount; ++i) {
    const TCvColor& c = *APalette->PColors(i);
    FEntries[size_t(i)] = {c.GetLinRGB(), c.GetLuminance()};
  }
}

int32_t TCvCellColors::NearestLuminance(double ALuminance) const {
  if (FCount <= 1) return 0;
  int32_t best = 0;
  double bestDist = std::abs(FEntries[0].Lum - ALuminance);
  for (int32_t i = 1; i < FCount; ++i) {
    const double d = std::abs(FEntries[size_t(i)].Lum - ALuminance);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// The trial cell

TCvCellHelper::TCvCellHelper(TCvBaseCellImage* AOwner)
    : TCvImage(AOwner->CellWidth() + 2, AOwner->CellHeight() + 2), FOwner(AOwner) {}

namespace {

// ARect must lie inside the owner and fit a cell (the helper's size less its margin).
void CheckCellRect(const TCvImage& AHelper, const TCvImage& AOwner, const TRect& ARect) {
  if (ARect.Left < 0 || ARect.Top < 0 || ARect.Right > AOwner.Width() || ARect.Bottom > AOwner.Height() ||
      ARect.Width() < 0 || ARect.Height() < 0 || ARect.Width() > AHelper.Width() - 2 ||
      ARect.Height() > AHelper.Height() - 2)
    RaiseInternalError();
}

}  // namespace

void TCvCellHelper::LoadCell(const TRect& ARect) {
  CheckCellRect(*this, *FOwner, ARect);
  TCvColor* p = PixelData();
  for (size_t i = 0, n = PixelCount(); i < n; ++i) p[i].SetGray(0.0);
  const TCvImage& owner = *FOwner;
  for (int32_t Y = ARect.Top; Y < ARect.Bottom; ++Y) {
    CheckAbort(FOwner->Abort());
    for (int32_t X = ARect.Left; X < ARect.Right; ++X)
      GetPixels(X - ARect.Left, Y - ARect.Top)->SetLinRGB(owner.GetPixels(X, Y)->GetLinRGB());
  }
}

void TCvCellHelper::StoreCell(const TRect& ARect) {
  CheckCellRect(*this, *FOwner, ARect);
  for (int32_t Y = ARect.Top; Y < ARect.Bottom; ++Y)
    for (int32_t X = ARect.Left; X < ARect.Right; ++X) {
      CheckAbort(FOwner->Abort());
      FOwner->GetPixels(X, Y)->SetLinRGB(GetPixels(X - ARect.Left, Y - ARect.Top)->GetLinRGB());
    }
}

namespace {

// The trial loop on a flat copy of the helper's linear values, instantiated
// per kernel. Arithmetic and order are those of the picture kernel on the
// helper's pixels, so the outcome is the same, without a colour record per
// access.
template <TCvDitherMethod M>
void TrialDither(TCvLinRGBColor* APixels, int32_t AHelperWidth, int32_t AHelperHeight, int32_t ACellWidth,
                 int32_t ACellHeight, const TCvCellColors& AColors, bool AGray, double AStrength,
                 const std::atomic<bool>* AAbort, TCvLinRGBColor& AMin, TCvLinRGBColor& AMax) {
  constexpr TCvDitherKernel k = DitherKernel(M);
  for (int32_t y = 0; y < ACellHeight; ++y)
    for (int32_t x = 0; x < ACellWidth; ++x) {
      CheckAbort(AAbort);
      TCvLinRGBColor& p = APixels[size_t(y) * size_t(AHelperWidth) + size_t(x)];
      const TCvLinRGBColor c = p;
      const int32_t i = AGray ? AColors.NearestLuminance(CvLumR * c.R + CvLumG * c.G + CvLumB * c.B)
                              : AColors.Nearest(c);
      TCvLinRGBColor chosen = AColors.LinRGB(i);
      p = chosen;
      if (chosen.R < AMin.R) AMin.R = chosen.R;
      if (chosen.G < AMin.G) AMin.G = chosen.G;
      if (chosen.B < AMin.B) AMin.B = chosen.B;
      if (chosen.R > AMax.R) AMax.R = chosen.R;
      if (chosen.G > AMax.G) AMax.G = chosen.G;
      if (chosen.B > AMax.B) AMax.B = chosen.B;
      if (AGray) {
        const double l = AColors.Luminance(i);
        chosen = {l, l, l};
      }
      const TCvLinRGBColor e{(c.R - chosen.R) * AStrength, (c.G - chosen.G) * AStrength,
                             (c.B - chosen.B) * AStrength};
      // Taps to the right of or below the cell land in the margin; taps
      // leaving the helper are dropped.
      for (int32_t t = 0; t < k.Count; ++t) {
        const int32_t nx = x + k.Taps[size_t(t)].DX, ny = y + k.Taps[size_t(t)].DY;
        if (nx < 0 || nx >= AHelperWidth || ny >= AHelperHeight) continue;
        const double f = double(k.Taps[size_t(t)].Weight) / double(k.Divisor);
        TCvLinRGBColor& n = APixels[size_t(ny) * size_t(AHelperWidth) + size_t(nx)];
        n = {n.R + e.R * f, n.G + e.G * f, n.B + e.B * f};
      }
    }
}

}  // namespace

void TCvCellHelper::Evaluate(const std::atomic<bool>* AAbort, const TCvDestEngineOptions& AOptions,
                             const TCvPalette256* APalette, const TRect& ARect) {
  CheckCellRect(*this, *FOwner, ARect);
  FRangeMin = {1.0, 1.0, 1.0};
  FRangeMax = {0.0, 0.0, 0.0};
  const bool gray = AOptions.GrayPalette();
  const TCvDitherMethod method = CheckedMethod(AOptions.DitherMethod());
  const double strength = AOptions.ErrorDiffusion() / 100.0;
  if (gray) ConvertToGray();
  FColors.Load(APalette);
  const size_t n = PixelCount();
  FScratch.resize(n);
  TCvColor* pixels = PixelData();
  for (size_t i = 0; i < n; ++i) FScratch[i] = pixels[i].GetLinRGB();
  const int32_t w = ARect.Width(), h = ARect.Height();
  using enum TCvDitherMethod;
  auto run = [&]<TCvDitherMethod M>() {
    TrialDither<M>(FScratch.data(), Width(), Height(), w, h, FColors, gray, strength, AAbort, FRangeMin, FRangeMax);
  };
  switch (method) {
    case dmFloydSteinberg: run.operator()<dmFloydSteinberg>(); break;
    case dmJarvisJudiceNinke: run.operator()<dmJarvisJudiceNinke>(); break;
    case dmBurkes: run.operator()<dmBurkes>(); break;
    case dmSierra: run.operator()<dmSierra>(); break;
    case dmTwoRowSierra: run.operator()<dmTwoRowSierra>(); break;
    case dmSierraLite: run.operator()<dmSierraLite>(); break;
    case dmStucki: run.operator()<dmStucki>(); break;
    case dmAtkinson: run.operator()<dmAtkinson>(); break;
    default: run.operator()<dmNone>(); break;  // none and the ordered methods spread nothing
  }
  for (size_t i = 0; i < n; ++i) pixels[i].SetLinRGB(FScratch[i]);
  FRange = {FRangeMax.R - FRangeMin.R, FRangeMax.G - FRangeMin.G, FRangeMax.B - FRangeMin.B};
}

double TCvCellHelper::CellError(const TRect& ARect) const {
  CheckCellRect(*this, *FOwner, ARect);
  const TCvImage& owner = *FOwner;
  double result = 0.0;
  for (int32_t Y = ARect.Top; Y < ARect.Bottom; ++Y) {
    CheckAbort(FOwner->Abort());
    for (int32_t X = ARect.Left; X < ARect.Right; ++X)
      result += std::sqrt(CvColorDistance2(GetPixels(X - ARect.Left, Y - ARect.Top)->GetLinRGB(),
                                           owner.GetPixels(X, Y)->GetLinRGB()));
  }
  return result;
}

double TCvCellHelper::BorderError(const TRect& ARect) const {
  CheckCellRect(*this, *FOwner, ARect);
  // The margin of this cell's own size: a narrower or lower cell has its
  // margin closer than the helper's edge.
  const int32_t w = ARect.Width(), h = ARect.Height();
  double result = 0.0;
  CheckAbort(FOwner->Abort());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = w; x <= w + 1; ++x) result += Magnitude(GetPixels(x, y)->GetLinRGB());
  for (int32_t y = h; y <= h + 1; ++y)
    for (int32_t x = 0; x <= w + 1; ++x) result += Magnitude(GetPixels(x, y)->GetLinRGB());
  return result;
}

// ---------------------------------------------------------------------------
// Geometry, settings and helpers

TCvBaseCellImage::TCvBaseCellImage(int32_t ACellWidth, int32_t ACellHeight, const TBitmap32& ABitmap,
                                   TCvDestEngineOptions* AOptions)
    : TCvImage(ABitmap, AOptions) {
  SetGeometry(ACellWidth, ACellHeight);
  FHelper = std::make_unique<TCvCellHelper>(this);
  FDiffusion = std::make_unique<TCvCellDiffusion>(*this);
}

namespace {

const TCvImage& CheckedSource(const TCvBaseCellImage* ASource) {
  if (!ASource) RaiseInternalError();
  return *ASource;
}

}  // namespace

TCvBaseCellImage::TCvBaseCellImage(const TCvBaseCellImage* ASource)
    : TCvImage(std::move(*TCvImage::CreateCopy(CheckedSource(ASource)))) {
  FCellWidth = ASource->FCellWidth;
  FLastCellWidth = ASource->FLastCellWidth;
  FCellHeight = ASource->FCellHeight;
  FLastCellHeight = ASource->FLastCellHeight;
  FCellsAcross = ASource->FCellsAcross;
  FCellsDown = ASource->FCellsDown;
  FHelper = std::make_unique<TCvCellHelper>(this);
  FDiffusion = std::make_unique<TCvCellDiffusion>(*this);
}

TCvBaseCellImage::~TCvBaseCellImage() = default;

void TCvBaseCellImage::SetGeometry(int32_t ACellWidth, int32_t ACellHeight) {
  if (ACellWidth < 1 || ACellHeight < 1) RaiseInternalError();
  FCellWidth = ACellWidth;
  FCellHeight = ACellHeight;
  FLastCellWidth = Width() % ACellWidth == 0 ? ACellWidth : Width() % ACellWidth;
  FLastCellHeight = Height() % ACellHeight == 0 ? ACellHeight : Height() % ACellHeight;
  FCellsAcross = (Width() + ACellWidth - 1) / ACellWidth;
  FCellsDown = (Height() + ACellHeight - 1) / ACellHeight;
}

TRect TCvBaseCellImage::CellRect(int32_t ACellX, int32_t ACellY) const {
  if (ACellX < 0 || ACellX >= FCellsAcross || ACellY < 0 || ACellY >= FCellsDown) RaiseInternalError();
  TRect r;
  if (!Mirrored()) {
    r.Left = ACellX * FCellWidth;
    r.Right = r.Left + (ACellX == FCellsAcross - 1 ? FLastCellWidth : FCellWidth);
  } else if (ACellX == 0) {
    // Scanned from the right, the narrow last column comes first.
    r.Left = 0;
    r.Right = FLastCellWidth;
  } else {
    r.Left = ACellX * FCellWidth - (FCellWidth - FLastCellWidth);
    r.Right = r.Left + FCellWidth;
  }
  r.Top = ACellY * FCellHeight;
  r.Bottom = r.Top + (ACellY == FCellsDown - 1 ? FLastCellHeight : FCellHeight);
  return r;
}

double TCvBaseCellImage::EvaluatePalette(const TRect& ARect, const TCvDestEngineOptions& AOptions,
                                         const TCvPalette256* APalette, TCvCellHelper* AHelper) const {
  if (!AHelper) RaiseInternalError();
  AHelper->LoadCell(ARect);
  AHelper->Evaluate(FAbort, AOptions, APalette, ARect);
  return AHelper->CellError(ARect) + AHelper->BorderError(ARect);
}

void TCvBaseCellImage::ApplyDiffusion(const TRect& ARect, const TCvLinRGBColor& AFactor) {
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      TCvColor* p = GetPixels(x, y);
      const TCvLinRGBColor& c = p->GetLinRGB();
      const TCvLinRGBColor& d = FDiffusion->Entry(x, y);
      p->SetLinRGB({c.R + d.R * AFactor.R, c.G + d.G * AFactor.G, c.B + d.B * AFactor.B});
    }
}

std::unique_ptr<TCvCellHelper> TCvBaseCellImage::AcquireHelper() {
  if (FHelperPool.empty()) return std::make_unique<TCvCellHelper>(this);
  std::unique_ptr<TCvCellHelper> result = std::move(FHelperPool.back());
  FHelperPool.pop_back();
  return result;
}

void TCvBaseCellImage::ReleaseHelper(std::unique_ptr<TCvCellHelper> AHelper) {
  if (AHelper) FHelperPool.push_back(std::move(AHelper));
}

// ---------------------------------------------------------------------------
// The conversion

TCvCellImage::~TCvCellImage() = default;

std::unique_ptr<TCvBitmap> TCvCellImage::Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  std::unique_ptr<TCvBitmap> result;
  try {
    BeginConvert(AAbort, AOptions, AProgress, true);
    FOwnedPaletteList = CreatePaletteList();
    if (!FOwnedPaletteList) RaiseInternalError();
    FPaletteList = FOwnedPaletteList.get();
    result = RunMethod(AOptions, AScreen);
  } catch (...) {
    EndConvert();
    throw;
  }
  EndConvert();
  return result;
}

void TCvCellImage::BeginConvert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                TCvDestProgress* AProgress, bool AReadCellOptions) {
  FAbort = AAbort;
  FProgress = AProgress;
  FMainPalette = AOptions.GetPalette();
  FMainPalette->FillCaches();
  FFixedPalette = AOptions.GetFixedPalette();
  FFixedPalette->FillCaches();
  FGray = AOptions.GrayPalette();
  FCellMethod = AReadCellOptions ? AOptions.CellMethod() : TCvCellMethod::cmV1;
  FDitherMethod = CheckedMethod(AOptions.DitherMethod());
  FOrdered = AOptions.IsOrderedDither();
  // Ordered patterns need every row scanned the same way; the caller's
  // options keep serpentine off from here on.
  if (FOrdered) AOptions.SetSerpentine(false);
  FSerpentine = AOptions.Serpentine();
  FStrength = AOptions.ErrorDiffusion() / 100.0;
  FLimitInside = AOptions.LimitErrorInsideBlock();
  FLimitBoundary = AOptions.LimitErrorAtBlockBoundary();
  FPaletteMode = AReadCellOptions ? AOptions.PaletteMode() : TCvPaletteMode::pmBlackWhite;
  FDiffusion->Clear();
  Prepare();
  if (FGray) ConvertToGray();
  // From here on pool jobs read the pixels: no read may fill a cache.
  PrecomputeColors();
  if (FOrdered) FCellMethod = TCvCellMethod::cmV2;
  FTrialOptions = TCvDestEngineOptions::Create();
  FTrialOptions->Assign(&AOptions);
  FTrialOptions->SetSerpentine(false);
}

std::unique_ptr<TCvBitmap> TCvCellImage::RunMethod(TCvDestEngineOptions& AOptions, TCvCellScreen* AScreen) {
  FScreen = AScreen;
  FBitmap = CreateBitmap();
  if (!FBitmap) RaiseInternalError();
  try {
    switch (FCellMethod) {
      case TCvCellMethod::cmV1: ConvertV1(AScreen, FBitmap.get()); break;
      case TCvCellMethod::cmV2: ConvertV2(AOptions, AScreen, FBitmap.get()); break;
      default: RaiseInternalError();
    }
  } catch (...) {
    FBitmap.reset();
    throw;
  }
  return std::move(FBitmap);
}

void TCvCellImage::EndConvert() {
  FPaletteList = nullptr;
  FTrialOptions.reset();
  FScreen = nullptr;
  FBitmap.reset();
  // Last, so that a platform's FreePaletteList that raises leaves nothing else undone.
  if (FOwnedPaletteList) FreePaletteList(std::move(FOwnedPaletteList));
}

void TCvCellImage::FreePaletteList(std::unique_ptr<TCvCellPaletteList> AList) { AList.reset(); }

void TCvCellImage::UpdateProgress(TCvDestProgress* AProgress, int32_t ATotal, int32_t ADone) {
  AProgress->SetProgress(ATotal, ADone);
}

void TCvCellImage::StepProgressLocked() {
  ++FProgressDone;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, FProgressDone);
}

// --- Method V1 ---

void TCvCellImage::ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) { RunV1(AScreen, ABitmap, nullptr); }

void TCvCellImage::RunV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap, const TBeforeCellV1& ABeforeCell) {
  if (!ABitmap) RaiseInternalError();
  FProgressTotal = FCellsAcross * FCellsDown;
  FProgressDone = 0;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, 0);
  SetMirrored(false);
  for (int32_t cy = 0; cy < FCellsDown; ++cy) {
    FCurrentCellY = cy;
    const bool mirrored = Mirrored();
    ABitmap->SetMirrored(mirrored);
    if (AScreen) AScreen->SetMirrored(mirrored);
    FDiffusion->SetMirrored(mirrored);
    for (int32_t cx = 0; cx < FCellsAcross; ++cx) {
      CheckAbort(FAbort);
      FCurrentCellX = cx;
      const TRect rect = CellRect(cx, cy);
      if (ABeforeCell) ABeforeCell(cx, cy, rect);
      TCvCellPalette* candidate = nullptr;
      TCvLinRGBColor factor{0.0, 0.0, 0.0};
      ChooseCellPaletteV1(cx, cy, rect, candidate, factor);
      DitherCell(ABitmap, AScreen, cx, cy, rect, candidate, factor);
      StepProgressLocked();
    }
    if (FSerpentine) SetMirrored(!mirrored);
  }
  if (AScreen) AScreen->SetMirrored(false);
  ABitmap->SetMirrored(false);
}

TCvCellPalette* TCvCellImage::FindBestCandidateV1(const TCvCellPaletteList* AList, const TRect& ARect,
                                                  double& AScore, TCvLinRGBColor& ARange) {
  if (!AList || !FTrialOptions) RaiseInternalError();
  TCvCellPalette* best = nullptr;
  const int32_t n = AList->Count();
  const int64_t work = int64_t(n) * int64_t(ARect.Width()) * int64_t(ARect.Height());
  if (ProcessorCount() < 2 || work < CellSearchGrain()) {
    for (int32_t i = 0; i < n; ++i) {
      CheckAbort(FAbort);
      TCvCellPalette* candidate = AList->GetPalette(i);
      if (!candidate->Enabled()) continue;
      const double score = EvaluatePalette(ARect, *FTrialOptions, candidate->Palette(), FHelper.get());
      if (!best || score < AScore) {
        best = candidate;
        AScore = score;
        ARange = FHelper->Range();
      }
    }
    return best;
  }
  TCvJobRange range;
  range.Init(n, 0);
  TCvJobList jobs;
  int32_t first = 0, last = 0;
  while (range.Next(first, last))
    jobs.AddNew<TCvCellImageFindOptimalColorsJobV1>(this, AList, ARect, first, last);
  jobs.Run(FAbort);
  // Slices in list order, a later one only with a strictly smaller score:
  // the same choice as the serial search.
  for (int32_t j = 0; j < jobs.Count(); ++j) {
    const auto* job = static_cast<const TCvCellImageFindOptimalColorsJobV1*>(jobs.GetJob(j));
    if (job->BestPalette() && (!best || job->Score() < AScore)) {
      best = job->BestPalette();
      AScore = job->Score();
      ARange = job->Range();
    }
  }
  CheckAbort(FAbort);
  return best;
}

void TCvCellImage::ChooseCellPaletteV1(int32_t, int32_t, const TRect& ARect, TCvCellPalette*& ACellPalette,
                                       TCvLinRGBColor& AFactor) {
  if (!FPaletteList) RaiseInternalError();
  if (!FLimitBoundary) ApplyDiffusion(ARect, {1.0, 1.0, 1.0});
  double score = 0.0;
  TCvLinRGBColor range{0.0, 0.0, 0.0};
  TCvCellPalette* best = FindBestCandidateV1(FPaletteList, ARect, score, range);
  if (!best) {
    // No candidate enabled: the cell still needs colours, so it takes the
    // first one, with the range its trial gives.
    best = FPaletteList->GetPalette(0);
    EvaluatePalette(ARect, *FTrialOptions, best->Palette(), FHelper.get());
    range = FHelper->Range();
  }
  ACellPalette = best;
  AFactor = range;
  if (FLimitBoundary) ApplyDiffusion(ARect, AFactor);
}

void TCvCellImage::DitherCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                              const TRect& ARect, TCvCellPalette* ACellPalette, const TCvLinRGBColor& AFactor) {
  if (!ACellPalette) RaiseInternalError();
  WriteCellAttr(AScreen, ACellX, ACellY, ACellPalette);
  const TCvCellColors colors(ACellPalette->Palette());
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      TCvColor* p = GetPixels(x, y);
      const TCvLinRGBColor c = p->GetLinRGB();
      const int32_t i = FGray ? colors.NearestLuminance(LuminanceOf(c)) : colors.Nearest(c);
      WriteScreenPixel(AScreen, x, y, ACellPalette, i);
      WriteBitmapPixel(ABitmap, x, y, ACellPalette, i);
      const TCvLinRGBColor chosen = colors.LinRGB(i);
      p->SetLinRGB(chosen);
      if (FGray) {
        // The colour was chosen by its luminance, so that is what the pixel
        // received; a coloured entry's red channel would be the wrong error.
        DiffuseCellErrorGray(x, y, FDitherMethod, (c.R - colors.Luminance(i)) * FStrength, AFactor);
      } else {
        DiffuseCellErrorRGB(x, y, FDitherMethod,
                            {(c.R - chosen.R) * FStrength, (c.G - chosen.G) * FStrength, (c.B - chosen.B) * FStrength},
                            AFactor);
      }
    }
}

// --- Method V2 ---

void TCvCellImage::DitherToUnion(TCvDestEngineOptions& AOptions, const std::vector<const TCvCellPaletteList*>& ALists) {
  auto colors = std::make_unique<TCvPalette256>();
  for (const TCvCellPaletteList* list : ALists) {
    if (!list) RaiseInternalError();
    for (int32_t i = 0; i < list->Count(); ++i) {
      CheckAbort(FAbort);
      colors->AddUniqueColors(list->GetPalette(i)->Palette());
    }
  }
  colors->FillCaches();
  DitherInPlace(FAbort, AOptions, colors.get(), false, 0, 0);
  SetMirrored(false);
  PrecomputeColors();
}

void TCvCellImage::PrepareV2(TCvDestEngineOptions& AOptions) { DitherToUnion(AOptions, {FPaletteList}); }

void TCvCellImage::ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen*, TCvBitmap*) {
  PrepareV2(AOptions);
  FProgressTotal = FCellsAcross * FCellsDown;
  FProgressDone = 0;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, 0);
  if (ProcessorCount() < 2) {
    for (int32_t cy = 0; cy < FCellsDown; ++cy)
      for (int32_t cx = 0; cx < FCellsAcross; ++cx) ConvertCellV2(cx, cy);
    return;
  }
  TCvJobRange range;
  range.Init(FCellsAcross * FCellsDown, 0);
  TCvJobList jobs;
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) jobs.AddNew<TCvCellImageFindOptimalColorsJobV2>(this, first, last);
  jobs.Run(FAbort);
  CheckAbort(FAbort);
}

double TCvCellImage::ScoreCellV2(const TRect& ARect, const TCvCellColors& AColors, double ALimit) const {
  double result = 0.0;
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      const TCvColor* p = GetPixels(x, y);
      const TCvLinRGBColor& c = p->GetLinRGB();
      const int32_t i = FGray ? AColors.NearestLuminance(p->GetLuminance()) : AColors.Nearest(c);
      result += std::sqrt(CvColorDistance2(c, AColors.LinRGB(i)));
      // Every term is >= 0: a total that reached the limit cannot win any more.
      if (result >= ALimit) return result;
    }
  return result;
}

void TCvCellImage::ConvertCellV2(int32_t ACellX, int32_t ACellY) {
  CheckAbort(FAbort);
  if (!FPaletteList) RaiseInternalError();
  const TRect rect = CellRect(ACellX, ACellY);
  TCvCellPalette* best = nullptr;
  double bestScore = 10000.0;
  TCvCellColors colors;
  for (int32_t i = 0; i < FPaletteList->Count(); ++i) {
    CheckAbort(FAbort);
    TCvCellPalette* candidate = FPaletteList->GetPalette(i);
    colors.Load(candidate->Palette());
    const double score = ScoreCellV2(rect, colors, bestScore);
    if (score < bestScore) {
      best = candidate;
      bestScore = score;
    }
  }
  // A cell so large that no score fell below the start value still gets
  // colours: the first candidate.
  if (!best) best = FPaletteList->GetPalette(0);
  std::lock_guard<std::mutex> lock(FLock);
  MapCell(FBitmap.get(), FScreen, ACellX, ACellY, rect, best);
  StepProgressLocked();
}

void TCvCellImage::MapCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                           const TRect& ARect, TCvCellPalette* ACellPalette) {
  if (!ACellPalette) RaiseInternalError();
  WriteCellAttr(AScreen, ACellX, ACellY, ACellPalette);
  const TCvCellColors colors(ACellPalette->Palette());
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      const TCvColor* p = GetPixels(x, y);
      const int32_t i = FGray ? colors.NearestLuminance(p->GetLuminance()) : colors.Nearest(p->GetLinRGB());
      WriteScreenPixel(AScreen, x, y, ACellPalette, i);
      WriteBitmapPixel(ABitmap, x, y, ACellPalette, i);
    }
}

// ---------------------------------------------------------------------------
// Search jobs

TCvCellImageFindOptimalColorsJobV1::TCvCellImageFindOptimalColorsJobV1(TCvCellImage* AImage,
                                                                       const TCvCellPaletteList* AList,
                                                                       const TRect& ARect, int32_t AFirst,
                                                                       int32_t ALast)
    : FImage(AImage), FList(AList), FHelper(AImage->AcquireHelper()), FRect(ARect), FFirst(AFirst), FLast(ALast) {}

TCvCellImageFindOptimalColorsJobV1::~TCvCellImageFindOptimalColorsJobV1() {
  FImage->ReleaseHelper(std::move(FHelper));
}

void TCvCellImageFindOptimalColorsJobV1::Execute() {
  for (int32_t i = FFirst; i <= FLast; ++i) {
    CheckAbort(FImage->Abort());
    TCvCellPalette* candidate = FList->GetPalette(i);
    if (!candidate->Enabled()) continue;
    const double score = FImage->EvaluatePalette(FRect, *FImage->TrialOptions(), candidate->Palette(), FHelper.get());
    if (!FBestPalette || score < FScore) {
      FBestPalette = candidate;
      FScore = score;
      FRange = FHelper->Range();
    }
  }
}

void TCvCellImageFindOptimalColorsJobV2::Execute() {
  const int32_t across = FImage->CellsAcross();
  for (int32_t n = FFirst; n <= FLast; ++n) FImage->ConvertCellV2(n % across, n / across);
}
