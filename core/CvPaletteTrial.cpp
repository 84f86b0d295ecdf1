#include "core/CvPaletteTrial.h"

#include "core/CvReferencePaths.h"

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

namespace {

constexpr int32_t LaneCount = 4;

template <TCvDitherMethod M>
constexpr int32_t KernelDepth() {
  constexpr TCvDitherKernel k = DitherKernel(M);
  int32_t depth = 0;
  for (int32_t i = 0; i < k.Count; ++i)
    if (k.Taps[size_t(i)].DY > depth) depth = k.Taps[size_t(i)].DY;
  return depth;
}

// The colours of one lane, copied where the row loop keeps them: the
// compiler can then tell they never change while it writes the rows.
template <int N>
struct TLaneColors {
  double R[N], G[N], B[N], L[N];
};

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

std::unique_ptr<TCvPaletteTrials::TScratch> TCvPaletteTrials::NewScratch() const {
  return std::make_unique<TScratch>();
}

bool TCvPaletteTrials::Run(const std::atomic<bool>* ACancel, const TCvPalette256& APalette, int32_t ACandidate,
                           const TCvTrialBound* ABound, TScratch& AScratch, double& AError) const {
  bool given = false, complete = false;
  RunAll(
      ACancel,
      [&](int32_t& ACandidateOut, const TCvPalette256*& APaletteOut) {
        if (given) return false;
        given = true;
        ACandidateOut = ACandidate;
        APaletteOut = &APalette;
        return true;
      },
      [&](int32_t, bool AComplete, double AErrorIn) {
        complete = AComplete;
        if (AComplete) AError = AErrorIn;
      },
      ABound, AScratch);
  return complete;
}

void TCvPaletteTrials::RunAll(const std::atomic<bool>* ACancel, const TNext& ANext, const TDone& ADone,
                              const TCvTrialBound* ABound, TScratch& AScratch) const {
  // Candidates the lanes cannot take run alone, each as it comes.
  const TNext next = [&](int32_t& ACandidate, const TCvPalette256*& APalette) {
    while (ANext(ACandidate, APalette)) {
      std::vector<TEntry>& entries = AScratch.Entries;
      entries.clear();
      for (int32_t i = 0; i < APalette->Count(); ++i) {
        const TCvColor& c = *APalette->PColors(i);
        if (c.Skip) continue;
        entries.push_back({c.GetLinRGB(), c.GetLuminance()});
      }
      double error = 0.0;
      // Unusual palettes (none usable, or too many for the plain colour
      // search) take the long way, with DitherInPlace's own answers and
      // failures; so does every trial of the plain search.
      if (ReferencePaths() || entries.empty() || entries.size() >= FlatSearchBelow || FWidth == 0 || FHeight == 0) {
        RunReference(ACancel, *APalette, AScratch, error);
        ADone(ACandidate, true, error);
      } else if (FOrdered) {
        const bool complete = RunOrdered(ACancel, *APalette, entries, ACandidate, ABound, AScratch, error);
        ADone(ACandidate, complete, error);
      } else {
        return true;
      }
    }
    return false;
  };
  auto run = [&]<TCvDitherMethod M>() {
    if (FGray)
      RunLanes<M, true>(ACancel, next, ADone, ABound, AScratch);
    else
      RunLanes<M, false>(ACancel, next, ADone, ABound, AScratch);
  };
  WithKernel(FMethod, run);
}

// One running trial of the lane engine: its colours (the usable ones, then
// copies of the first up to the lane width: a copy is never strictly nearer
// than the first, so the search still picks the first least distance) and
// how far it got.
struct TCvPaletteTrials::TLane {
  bool Active = false;
  int32_t Candidate = 0;
  int32_t Y = 0;
  double Total = 0.0;
  double R[FlatSearchBelow], G[FlatSearchBelow], B[FlatSearchBelow], L[FlatSearchBelow];
};

// DitherInPlace's pass with error diffusion, for several candidates at once
// (their independent chains of arithmetic keep the processor busy), each
// keeping only the rows that still receive error. The value of a pixel is
// its start value plus the error its neighbours pushed into it, added in
// the same order as on the copy; a pixel is never read again once it has
// been chosen, so what the copy stores there afterwards does not matter.
// The colour search picks the first least distance without branches, which
// the data would mispredict. ANext gives only candidates with fewer than
// FlatSearchBelow usable colours, in AScratch.Entries.
template <TCvDitherMethod M, bool AGray>
void TCvPaletteTrials::RunLanes(const std::atomic<bool>* ACancel, const TNext& ANext, const TDone& ADone,
                                const TCvTrialBound* ABound, TScratch& AScratch) const {
  static constexpr TCvDitherKernel kernel = DitherKernel(M);
  constexpr int32_t depth = KernelDepth<M>();
  constexpr int32_t rowCount = depth + 1;
  constexpr int32_t reach = 2;
  static_assert(KernelReach<M>() <= reach);
  const int32_t w = FWidth, h = FHeight;
  const size_t laneRows = size_t(rowCount) * size_t(w);
  AScratch.Rows.resize(size_t(LaneCount) * laneRows);
  TLane lanes[LaneCount];
  int32_t width = 0;  // colours every lane searches
  auto rowOf = [&](int32_t ALane, int32_t y) {
    return AScratch.Rows.data() + size_t(ALane) * laneRows + size_t(y % rowCount) * size_t(w);
  };
  auto load = [&](int32_t ALane, int32_t y) {
    std::memcpy(static_cast<void*>(rowOf(ALane, y)), FValues.data() + size_t(y) * size_t(w),
                size_t(w) * sizeof(TCvLinRGBColor));
  };
  // The next candidate into lane ALane, or the lane falls idle.
  auto fill = [&](int32_t ALane) {
    TLane& lane = lanes[ALane];
    lane.Active = false;
    int32_t candidate = 0;
    const TCvPalette256* palette = nullptr;
    while (ANext(candidate, palette)) {
      const std::vector<TEntry>& entries = AScratch.Entries;
      const int32_t n = int32_t(entries.size());
      // Four colours, or the ten pair mixes of four.
      if (width == 0) width = n <= 4 ? 4 : (n <= 10 ? 10 : (n <= 16 ? 16 : int32_t(FlatSearchBelow)));
      if (n > width) {
        // Wider than the lanes: alone, through a lane engine of its own.
        const std::unique_ptr<TScratch> own = NewScratch();
        own->Entries = entries;
        bool given = false;
        RunLanes<M, AGray>(
            ACancel,
            [&](int32_t& ACandidate, const TCvPalette256*& APalette) {
              if (given) return false;
              given = true;
              ACandidate = candidate;
              APalette = palette;
              return true;
            },
            ADone, ABound, *own);
        continue;
      }
      lane.Active = true;
      lane.Candidate = candidate;
      lane.Y = 0;
      lane.Total = 0.0;
      for (int32_t i = 0; i < int32_t(FlatSearchBelow); ++i) {
        const TEntry& e = entries[size_t(i < n ? i : 0)];
        lane.R[i] = e.Lin.R;
        lane.G[i] = e.Lin.G;
        lane.B[i] = e.Lin.B;
        lane.L[i] = e.Lum;
      }
      for (int32_t y = 0; y <= depth && y < h; ++y) load(ALane, y);
      return;
    }
  };
  for (int32_t l = 0; l < LaneCount; ++l) fill(l);
  const double strength = FStrength;
  TCvLinRGBColor* lines[LaneCount][rowCount];
  ptrdiff_t steps[LaneCount];
  auto pixel = [&]<bool AChecked, int N>(int32_t ALane, int32_t x, const TLaneColors<N>& lane, double& ATotal) {
    const int32_t laneY = lanes[ALane].Y;
    const ptrdiff_t step = steps[ALane];
    TCvLinRGBColor* const* line = lines[ALane];
    const TCvLinRGBColor before = line[0][step * x];
    TCvLinRGBColor chosen;
    int32_t best = 0;
    if constexpr (AGray) {
      const double l = CvLumR * before.R + CvLumG * before.G + CvLumB * before.B;
      double bestDist = std::abs(lane.L[0] - l);
      for (int32_t i = 1; i < N; ++i) {
        const double d = std::abs(lane.L[i] - l);
        const bool nearer = d < bestDist;
        bestDist = nearer ? d : bestDist;
        best = nearer ? i : best;
      }
      const double dr = before.R - lane.R[best], dg = before.G - lane.G[best], db = before.B - lane.B[best];
      ATotal += std::sqrt(CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db);
      chosen = {lane.L[best], lane.L[best], lane.L[best]};
    } else {
      double bestDist = 0.0;
      for (int32_t i = 0; i < N; ++i) {
        const double dr = lane.R[i] - before.R, dg = lane.G[i] - before.G, db = lane.B[i] - before.B;
        const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
        const bool nearer = i == 0 || d < bestDist;
        bestDist = nearer ? d : bestDist;
        best = nearer ? i : best;
      }
      // The distance of the chosen colour is the error DitherInPlace adds
      // (the same squares: the differences only change sign).
      ATotal += std::sqrt(bestDist);
      chosen = {lane.R[best], lane.G[best], lane.B[best]};
    }
    const TCvLinRGBColor error = {(before.R - chosen.R) * strength, (before.G - chosen.G) * strength,
                                  (before.B - chosen.B) * strength};
    for (int32_t i = 0; i < kernel.Count; ++i) {
      const TCvKernelTap& tap = kernel.Taps[size_t(i)];
      const int32_t nx = x + tap.DX;
      if constexpr (AChecked)
        if (nx < 0 || nx >= w || laneY + tap.DY >= h) continue;
      const double f = double(tap.Weight) / double(kernel.Divisor);
      TCvLinRGBColor& c = line[tap.DY][step * nx];
      c = {c.R + error.R * f, c.G + error.G * f, c.B + error.B * f};
    }
  };
  auto row = [&]<int N>() {
    bool tail = false;
    bool active[LaneCount];
    TLaneColors<N> colors[LaneCount];
    double totals[LaneCount];
    for (int32_t l = 0; l < LaneCount; ++l) {
      active[l] = lanes[l].Active;
      if (!active[l]) continue;
      for (int32_t i = 0; i < N; ++i) {
        colors[l].R[i] = lanes[l].R[i];
        colors[l].G[i] = lanes[l].G[i];
        colors[l].B[i] = lanes[l].B[i];
        colors[l].L[i] = lanes[l].L[i];
      }
      totals[l] = lanes[l].Total;
      const int32_t y = lanes[l].Y;
      const bool mirrored = FSerpentine && (y & 1) != 0;
      // Loop column x is physical column line + step * x.
      steps[l] = mirrored ? -1 : 1;
      for (int32_t k = 0; k < rowCount; ++k) lines[l][k] = rowOf(l, y + k) + (mirrored ? w - 1 : 0);
      if (y + depth >= h) tail = true;
    }
    auto columns = [&]<bool AChecked>(int32_t AFrom, int32_t ATo) {
      for (int32_t x = AFrom; x < ATo; ++x) {
        CheckAbort(ACancel);
        for (int32_t l = 0; l < LaneCount; ++l)
          if (active[l]) pixel.template operator()<AChecked, N>(l, x, colors[l], totals[l]);
      }
    };
    if (!tail && w > 2 * reach) {
      columns.template operator()<true>(0, reach);
      columns.template operator()<false>(reach, w - reach);
      columns.template operator()<true>(w - reach, w);
    } else {
      columns.template operator()<true>(0, w);
    }
    for (int32_t l = 0; l < LaneCount; ++l)
      if (active[l]) lanes[l].Total = totals[l];
  };
  for (;;) {
    bool any = false;
    for (int32_t l = 0; l < LaneCount; ++l) any = any || lanes[l].Active;
    if (!any) break;
    if (width <= 4)
      row.template operator()<4>();
    else if (width <= 10)
      row.template operator()<10>();
    else if (width <= 16)
      row.template operator()<16>();
    else
      row.template operator()<int(FlatSearchBelow)>();
    for (int32_t l = 0; l < LaneCount; ++l) {
      TLane& lane = lanes[l];
      if (!lane.Active) continue;
      ++lane.Y;
      if (ABound && ABound->Excludes(lane.Candidate, lane.Total)) {
        ADone(lane.Candidate, false, 0.0);
        fill(l);
      } else if (lane.Y == h) {
        ADone(lane.Candidate, true, lane.Total);
        fill(l);
      } else if (lane.Y + depth < h) {
        load(l, lane.Y + depth);
      }
    }
  }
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
