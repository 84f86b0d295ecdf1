#include "core/CvPaletteTrial.h"

#include <cmath>
#include <cstring>

#include "core/CvDither.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"

// ---------------------------------------------------------------------------
// Bound

void TCvTrialBound::Offer(int32_t ACandidate, double AError) {
  const std::lock_guard<std::mutex> lock(FLock);
  if (!FSet || AError < FError || (AError == FError && ACandidate < FCandidate)) {
    FSet = true;
    FCandidate = ACandidate;
    FError = AError;
  }
}

bool TCvTrialBound::Excludes(int32_t ACandidate, double ARunning) const {
  const std::lock_guard<std::mutex> lock(FLock);
  if (!FSet) return false;
  return FCandidate < ACandidate ? ARunning >= FError : ARunning > FError;
}

bool TCvTrialBound::Best(int32_t& ACandidate, double& AError) const {
  const std::lock_guard<std::mutex> lock(FLock);
  ACandidate = FCandidate;
  AError = FError;
  return FSet;
}

// ---------------------------------------------------------------------------
// Trials

// One usable palette entry as the dithering's nearest-colour search sees it.
struct TCvPaletteTrials::TEntry {
  TCvLinRGBColor Lin;
  double Lum;
};

namespace {

std::atomic<bool> LExhaustive{false};

// The dithering searches palettes this large by another route, so the
// trials leave them to DitherInPlace itself.
constexpr size_t FlatSearchBelow = 32;

template <TCvDitherMethod M>
constexpr int32_t KernelDepth() {
  constexpr TCvDitherKernel k = DitherKernel(M);
  int32_t depth = 0;
  for (int32_t i = 0; i < k.Count; ++i)
    if (k.Taps[size_t(i)].DY > depth) depth = k.Taps[size_t(i)].DY;
  return depth;
}

template <TCvDitherMethod M>
constexpr int32_t KernelReach() {
  constexpr TCvDitherKernel k = DitherKernel(M);
  int32_t reach = 0;
  for (int32_t i = 0; i < k.Count; ++i) {
    const int32_t dx = k.Taps[size_t(i)].DX;
    if (dx > reach) reach = dx;
    if (-dx > reach) reach = -dx;
  }
  return reach;
}

// The first entry of least distance to ATarget (the colour search of the
// dithering, same arithmetic); its distance in ADistance.
template <class TEntries>
inline size_t NearestEntry(const TEntries& AEntries, const TCvLinRGBColor& ATarget, double& ADistance) {
  size_t best = 0;
  double bestDist = 0.0;
  for (size_t i = 0; i < AEntries.size(); ++i) {
    const TCvLinRGBColor& e = AEntries[i].Lin;
    const double dr = e.R - ATarget.R, dg = e.G - ATarget.G, db = e.B - ATarget.B;
    const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
    if (i == 0 || d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  ADistance = bestDist;
  return best;
}

template <class TEntries>
inline size_t NearestGrayEntry(const TEntries& AEntries, const TCvLinRGBColor& ATarget) {
  const double l = CvLumR * ATarget.R + CvLumG * ATarget.G + CvLumB * ATarget.B;
  size_t best = 0;
  double bestDist = std::abs(AEntries[0].Lum - l);
  for (size_t i = 1; i < AEntries.size(); ++i) {
    const double d = std::abs(AEntries[i].Lum - l);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

TCvPaletteTrials::TCvPaletteTrials(const TCvImage& AImage, TCvDestEngineOptions& AOptions)
    : FImage(AImage), FOptions(AOptions) {
  FMethod = AOptions.DitherMethod();
  if (static_cast<uint8_t>(FMethod) >= CvDitherMethodCount) RaiseInternalError();
  FOrdered = IsOrderedMethod(FMethod);
  FSerpentine = AOptions.Serpentine();
  FGray = AOptions.GrayPalette();
  FStrength = AOptions.ErrorDiffusion() / 100.0;
  FWidth = AImage.Width();
  FHeight = AImage.Height();
  if (FOrdered) {
    FPrepared = TCvImage::CreateCopy(AImage);
    if (FGray) FPrepared->ConvertToGray();
    // The trials read these from several threads.
    for (size_t i = 0; i < FPrepared->PixelCount(); ++i) {
      const TCvColor& c = FPrepared->PixelData()[i];
      c.GetLinRGB();
      c.GetStdRGB();
      c.GetGray();
    }
    return;
  }
  FValues.resize(AImage.PixelCount());
  for (size_t i = 0; i < FValues.size(); ++i) {
    // A copy of the record, so that filling its caches writes nothing shared.
    const TCvColor c = AImage.PixelData()[i];
    if (FGray) {
      const double l = c.GetLuminance();
      FValues[i] = {l, l, l};
    } else {
      FValues[i] = c.GetLinRGB();
    }
  }
}

TCvPaletteTrials::~TCvPaletteTrials() = default;

void TCvPaletteTrials::SetExhaustive(bool AValue) { LExhaustive = AValue; }
bool TCvPaletteTrials::Exhaustive() { return LExhaustive; }

std::unique_ptr<TCvPaletteTrials::TScratch> TCvPaletteTrials::NewScratch() const {
  return std::make_unique<TScratch>();
}

bool TCvPaletteTrials::Run(const std::atomic<bool>* ACancel, const TCvPalette256& APalette, int32_t ACandidate,
                           const TCvTrialBound* ABound, TScratch& AScratch, double& AError) const {
  if (LExhaustive) return RunReference(ACancel, APalette, AScratch, AError);
  std::vector<TEntry> entries;
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    const TCvColor& c = *APalette.PColors(i);
    if (c.Skip) continue;
    entries.push_back({c.GetLinRGB(), c.GetLuminance()});
  }
  // Unusual palettes (none usable, or too many for the plain colour search)
  // take the long way, with DitherInPlace's own answers and failures.
  if (entries.empty() || entries.size() >= FlatSearchBelow || FWidth == 0 || FHeight == 0)
    return RunReference(ACancel, APalette, AScratch, AError);
  if (FOrdered) return RunOrdered(ACancel, APalette, entries, ACandidate, ABound, AScratch, AError);
  bool done = false;
  auto run = [&]<TCvDitherMethod M>() {
    if (FGray)
      done = RunDiffusion<M, true, 0>(ACancel, entries, ACandidate, ABound, AScratch, AError);
    else if (entries.size() == 4)
      done = RunDiffusion<M, false, 4>(ACancel, entries, ACandidate, ABound, AScratch, AError);
    else
      done = RunDiffusion<M, false, 0>(ACancel, entries, ACandidate, ABound, AScratch, AError);
  };
  using enum TCvDitherMethod;
  switch (FMethod) {
    case dmFloydSteinberg: run.template operator()<dmFloydSteinberg>(); break;
    case dmJarvisJudiceNinke: run.template operator()<dmJarvisJudiceNinke>(); break;
    case dmBurkes: run.template operator()<dmBurkes>(); break;
    case dmSierra: run.template operator()<dmSierra>(); break;
    case dmTwoRowSierra: run.template operator()<dmTwoRowSierra>(); break;
    case dmSierraLite: run.template operator()<dmSierraLite>(); break;
    case dmStucki: run.template operator()<dmStucki>(); break;
    case dmAtkinson: run.template operator()<dmAtkinson>(); break;
    default: run.template operator()<dmNone>(); break;
  }
  return done;
}

// DitherInPlace's pass with error diffusion, keeping only the rows that
// still receive error. The value of a pixel is its start value plus the
// error its neighbours pushed into it, added in the same order as on the
// copy; a pixel is never read again once it has been chosen, so what the
// copy stores there afterwards does not matter. N is the number of usable
// colours when known at compile time (0: any); the colour search picks the
// first least distance without branches, which the data would mispredict.
template <TCvDitherMethod M, bool AGray, int N>
bool TCvPaletteTrials::RunDiffusion(const std::atomic<bool>* ACancel, const std::vector<TEntry>& AEntries,
                                    int32_t ACandidate, const TCvTrialBound* ABound, TScratch& AScratch,
                                    double& AError) const {
  static constexpr TCvDitherKernel kernel = DitherKernel(M);
  constexpr int32_t depth = KernelDepth<M>();
  constexpr int32_t rowCount = depth + 1;
  constexpr int32_t reach = 2;
  static_assert(KernelReach<M>() <= reach);
  const int32_t w = FWidth, h = FHeight;
  const int32_t n = N > 0 ? N : int32_t(AEntries.size());
  if (n != int32_t(AEntries.size()) || n > int32_t(FlatSearchBelow)) RaiseInternalError();
  double er[FlatSearchBelow], eg[FlatSearchBelow], eb[FlatSearchBelow], el[FlatSearchBelow];
  for (int32_t i = 0; i < n; ++i) {
    er[i] = AEntries[size_t(i)].Lin.R;
    eg[i] = AEntries[size_t(i)].Lin.G;
    eb[i] = AEntries[size_t(i)].Lin.B;
    el[i] = AEntries[size_t(i)].Lum;
  }
  AScratch.Rows.resize(size_t(rowCount) * size_t(w));
  TCvLinRGBColor* rows = AScratch.Rows.data();
  auto row = [&](int32_t y) { return rows + size_t(y % rowCount) * size_t(w); };
  auto load = [&](int32_t y) {
    std::memcpy(static_cast<void*>(row(y)), FValues.data() + size_t(y) * size_t(w), size_t(w) * sizeof(TCvLinRGBColor));
  };
  for (int32_t y = 0; y <= depth && y < h; ++y) load(y);
  const double strength = FStrength;
  double total = 0.0;
  for (int32_t y = 0; y < h; ++y) {
    const bool mirrored = FSerpentine && (y & 1) != 0;
    // Loop column x is physical column base + step * x.
    const ptrdiff_t step = mirrored ? -1 : 1;
    TCvLinRGBColor* lines[rowCount];
    for (int32_t k = 0; k < rowCount; ++k) lines[k] = row(y + k) + (mirrored ? w - 1 : 0);
    auto pixel = [&]<bool AChecked>(int32_t x) {
      CheckAbort(ACancel);
      const TCvLinRGBColor before = lines[0][step * x];
      TCvLinRGBColor chosen;
      int32_t best = 0;
      if constexpr (AGray) {
        const double l = CvLumR * before.R + CvLumG * before.G + CvLumB * before.B;
        double bestDist = std::abs(el[0] - l);
        for (int32_t i = 1; i < n; ++i) {
          const double d = std::abs(el[i] - l);
          const bool nearer = d < bestDist;
          bestDist = nearer ? d : bestDist;
          best = nearer ? i : best;
        }
        const double dr = before.R - er[best], dg = before.G - eg[best], db = before.B - eb[best];
        total += std::sqrt(CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db);
        chosen = {el[best], el[best], el[best]};
      } else {
        double bestDist = 0.0;
        for (int32_t i = 0; i < n; ++i) {
          const double dr = er[i] - before.R, dg = eg[i] - before.G, db = eb[i] - before.B;
          const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
          const bool nearer = i == 0 || d < bestDist;
          bestDist = nearer ? d : bestDist;
          best = nearer ? i : best;
        }
        // The distance of the chosen colour is the error DitherInPlace adds
        // (the same squares, the difference only changes sign).
        total += std::sqrt(bestDist);
        chosen = {er[best], eg[best], eb[best]};
      }
      const TCvLinRGBColor error = {(before.R - chosen.R) * strength, (before.G - chosen.G) * strength,
                                    (before.B - chosen.B) * strength};
      for (int32_t i = 0; i < kernel.Count; ++i) {
        const TCvKernelTap& tap = kernel.Taps[size_t(i)];
        const int32_t nx = x + tap.DX;
        if constexpr (AChecked)
          if (nx < 0 || nx >= w || y + tap.DY >= h) continue;
        const double f = double(tap.Weight) / double(kernel.Divisor);
        TCvLinRGBColor& c = lines[tap.DY][step * nx];
        c = {c.R + error.R * f, c.G + error.G * f, c.B + error.B * f};
      }
    };
    if (y + depth < h && w > 2 * reach) {
      for (int32_t x = 0; x < reach; ++x) pixel.template operator()<true>(x);
      for (int32_t x = reach; x < w - reach; ++x) pixel.template operator()<false>(x);
      for (int32_t x = w - reach; x < w; ++x) pixel.template operator()<true>(x);
    } else {
      for (int32_t x = 0; x < w; ++x) pixel.template operator()<true>(x);
    }
    if (ABound && ABound->Excludes(ACandidate, total)) return false;
    if (y + rowCount < h) load(y + rowCount);
  }
  AError = total;
  return true;
}

// The ordered methods move each pixel by its threshold alone and spread
// nothing, so every pixel is tried from the prepared picture.
bool TCvPaletteTrials::RunOrdered(const std::atomic<bool>* ACancel, const TCvPalette256& APalette,
                                  const std::vector<TEntry>& AEntries, int32_t ACandidate,
                                  const TCvTrialBound* ABound, TScratch& AScratch, double& AError) const {
  AScratch.Levels.PrepareOrdered(&APalette, FGray);
  double total = 0.0;
  for (int32_t y = 0; y < FHeight; ++y) {
    for (int32_t x = 0; x < FWidth; ++x) {
      CheckAbort(ACancel);
      const TCvColor* p = FPrepared->GetPixels(x, y);
      TCvLinRGBColor target;
      AScratch.Levels.OrderedOffset(target, x, y, FMethod, FStrength, FGray, p);
      double distance;
      const size_t index = FGray ? NearestGrayEntry(AEntries, target) : NearestEntry(AEntries, target, distance);
      const TCvLinRGBColor& before = p->GetLinRGB();
      const TCvLinRGBColor& chosen = AEntries[index].Lin;
      const double dr = before.R - chosen.R, dg = before.G - chosen.G, db = before.B - chosen.B;
      total += std::sqrt(CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db);
    }
    if (ABound && ABound->Excludes(ACandidate, total)) return false;
  }
  AError = total;
  return true;
}

bool TCvPaletteTrials::RunReference(const std::atomic<bool>* ACancel, const TCvPalette256& APalette,
                                    TScratch& AScratch, double& AError) const {
  if (!AScratch.Copy) {
    AScratch.Copy = TCvImage::CreateCopy(FImage);
  } else {
    if (FImage.PixelBytes() > 0)
      std::memcpy(static_cast<void*>(AScratch.Copy->PixelData()), FImage.PixelData(), FImage.PixelBytes());
    AScratch.Copy->SetMirrored(false);
  }
  AScratch.Copy->DitherInPlace(ACancel, FOptions, &APalette, false, 0, 0);
  AError = AScratch.Copy->TotalError();
  return true;
}
