// Two-frame pair mixes: base colours chosen so that their pairwise averages,
// which alternating frames show, cover the picture.
#include <cmath>

#include "reduction/CvQuantization.h"

namespace {
// Also sizes the arrays of the per-channel linear solve in SolveBaseColors, so FCount above it
// would overrun them.
constexpr int32_t kMaxBaseColors = 16;
}

void TCvQuantization::QuantizeImageMixed(const std::atomic<bool>* AAbort, TCvImage* AImage, int32_t ACount,
                                         int32_t AMaxLumaDiffPercent, bool AGrayscale, TCvPalette256* AResult,
                                         const TCvPalette256* AFixed, const TCvPalette* ATarget) {
  // The pair table holds 16 x 16 clusters.
  if (ACount > kMaxBaseColors) RaiseInternalError();
  Clear();
  TCvPalette256 empty;
  // PrepareRequired always gets a required palette, empty when none is fixed; false means AResult
  // was already settled without clustering, so nothing else runs.
  if (!PrepareRequired(AAbort, ACount, AGrayscale, AResult, AFixed, ATarget, AFixed ? AFixed : &empty)) return;
  // A percent of 30 gives 0.3: UpdateMixColors marks a pair Excluded when its two bases differ in
  // luminance by more than this.
  FMaxLumaDiff = AMaxLumaDiffPercent / 100.0;
  CollectImageColors(AImage);
  MakeMixedClusters();
  GetMixedPalette(AResult);
}

void TCvQuantization::QuantizeImageMixedWithMask(const std::atomic<bool>* AAbort, TCvImage* AImage, int32_t ACount,
                                                 int32_t AMaxLumaDiffPercent, bool AGrayscale, TCvPalette256* AResult,
                                                 const TCvPalette256* AFixed, const TCvPalette* ATarget,
                                                 const TCvColorMask& AMask) {
  if (ACount > kMaxBaseColors) RaiseInternalError();
  Clear();
  // The required colours are the fixed ones followed by each masked target colour;
  // IndexOfOrAddStdRGB adds a masked colour only once.
  FRequired = std::make_unique<TCvPalette256>();
  if (AFixed)
    for (int32_t i = 0; i < AFixed->Count(); ++i) FRequired->AddStdRGB(AFixed->GetStdRGB(i));
  for (int32_t i = 0; i < int32_t(AMask.size()); ++i)
    if (AMask[i]) {
      // Every set mask bit needs a target entry at its index.
      if (!ATarget || i >= ATarget->GetCount()) RaiseInternalError();
      FRequired->IndexOfOrAddStdRGB(ATarget->GetStdRGB(i));
    }
  if (PrepareRequired(AAbort, ACount, AGrayscale, AResult, AFixed, ATarget, FRequired.get())) {
    FMaxLumaDiff = AMaxLumaDiffPercent / 100.0;
    CollectImageColors(AImage);
    MakeMixedClusters();
    GetMixedPalette(AResult);
  }
  FRequired.reset();
}

void TCvQuantization::MakeMixedClusters() {
  CheckAbort();
  // Clustering runs when the picture has more distinct colours than bases, or a fixed palette
  // constrains them; otherwise each colour becomes its own cluster and no pair clusters are made,
  // so 5 colours for 8 bases give 5 clusters.
  if (ColorCount() > FCount || FFixedPalette) {
    InitMixedClusters();
    RunMixed();
  } else {
    for (TCvQuantizationColor* c : FColors) NewCluster()->AddColor(c);
  }
}

void TCvQuantization::InitMixedClusters() {
  // The bases start as the plain quantiser would leave them, chosen colours
  // of a mask included on a picture of few colours.
  if (!PlaceRequiredApart()) {
    SplitRange(0, ColorCount() - 1, FCount);
    AssignFixedColors();
    Run();
  }
  const int32_t k = ClusterCount();
  // k can fall short of FCount; the missing bases start black, so any pair with one averages to
  // half its partner.
  if (k > FCount || FCount > kMaxBaseColors) RaiseInternalError();
  // Base i sits on the diagonal at [i][i]; pair (i,j) with i < j sits above it, so with FCount 4
  // there are 4 bases and 6 pairs, the pairs after the bases in the cluster list.
  for (int32_t i = 0; i < k; ++i) FPairClusters[i][i] = FClusters[i].get();
  for (int32_t i = k; i < FCount; ++i) {
    TCvQuantizationCluster* c = NewCluster();
    c->Middle = {0, 0, 0};
    c->StdRGB = {0, 0, 0};
    c->Luminance = 0;
    c->MiddleValid = true;
    FPairClusters[i][i] = c;
  }
  UpdateClusterMiddles();
  // Pairs ordered by index distance: (0,1), (1,2), ... then (0,2), (1,3), ...;
  // the order breaks ties in the nearest-cluster search.
  for (int32_t d = 1; d < FCount; ++d)
    for (int32_t i = 0; i < FCount - d; ++i) FPairClusters[i][i + d] = NewCluster();
}

void TCvQuantization::UpdateMixColors() {
  for (int32_t i = 0; i < FCount; ++i)
    for (int32_t j = i + 1; j < FCount; ++j) {
      TCvQuantizationCluster* p = FPairClusters[i][j];
      const TCvQuantizationCluster* a = FPairClusters[i][i];
      const TCvQuantizationCluster* b = FPairClusters[j][j];
      // A pair's colour is the linear-light average of its two bases, what two alternating frames
      // show.
      p->Middle = LinRGBAverage(a->Middle, b->Middle);
      p->MiddleValid = true;
      p->Excluded = std::abs(a->Luminance - b->Luminance) > FMaxLumaDiff;
    }
}

void TCvQuantization::RunMixed() {
  CheckAbort();
  UpdateMixColors();
  UpdateClusterMiddles();
  for (int32_t passes = 0;; ++passes) {
    CheckAbort();
    UpdateNearestClusters();
    CheckAbort();
    const int32_t moved = MoveToNearest();
    CheckAbort();
    UpdateClusterMiddles();
    // Bases are solved from the members just moved, and the pair colours are then rebuilt from
    // them, so the next search compares against current mixes.
    SolveBaseColors();
    UpdateMixColors();
    // Stops when no colour moved or after 2000 passes.
    if (moved == 0 || passes + 1 > 2000) break;
  }
  while (ClusterCount() > FCount) FClusters.pop_back();
}

void TCvQuantization::SolveBaseColors() {
  const int32_t n = FCount;
  double A[kMaxBaseColors][kMaxBaseColors];
  double b[kMaxBaseColors];
  double x[kMaxBaseColors];
  // Normal equations of a weighted least-squares fit: a colour in pair (p,q) is modelled by
  // (x_p+x_q)/2, one in base p by x_p; for p == q the four adds give A[p][p] += 2w and b[p] +=
  // 2vw, so weight 4 adds 8 and 8v.
  auto accumulate = [&](int32_t p, int32_t q, double v, double w) {
    A[p][p] += 0.5 * w;
    A[p][q] += 0.5 * w;
    A[q][p] += 0.5 * w;
    A[q][q] += 0.5 * w;
    b[p] += v * w;
    b[q] += v * w;
  };
  // The channels do not couple, so each is a separate system of the same shape, rebuilt from zero.
  for (int32_t channel = 0; channel < 3; ++channel) {
    auto pick = [channel](const TCvLinRGBColor& c) { return channel == 0 ? c.R : channel == 1 ? c.G : c.B; };
    for (int32_t i = 0; i < n; ++i) {
      b[i] = 0;
      for (int32_t j = 0; j < n; ++j) A[i][j] = 0;
    }
    for (int32_t p = 0; p < n; ++p)
      for (int32_t q = p; q < n; ++q) {
        const TCvQuantizationCluster* cl = FPairClusters[p][q];
        for (int32_t m = 0; m < cl->Count(); ++m) {
          const TCvQuantizationColor* c = cl->GetColor(m);
          accumulate(p, q, pick(c->LinRGB), double(c->Weight));
        }
      }
    // Each base is held towards its present value with the weight of one
    // pixel, which keeps the system regular when a base has no colours.
    for (int32_t p = 0; p < n; ++p) accumulate(p, p, pick(FPairClusters[p][p]->Middle), 1.0);
    // Gaussian elimination with partial pivoting: the row with the largest magnitude in column i
    // is swapped up before eliminating below it.
    for (int32_t i = 0; i < n; ++i) {
      int32_t r = i;
      for (int32_t k = i + 1; k < n; ++k)
        if (std::abs(A[k][i]) > std::abs(A[r][i])) r = k;
      if (A[r][i] == 0) RaiseInternalError();
      if (r != i) {
        for (int32_t k = 0; k < n; ++k) std::swap(A[i][k], A[r][k]);
        std::swap(b[i], b[r]);
      }
      for (int32_t j = i + 1; j < n; ++j) {
        const double f = A[j][i] / A[i][i];
        for (int32_t k = i + 1; k < n; ++k) A[j][k] -= f * A[i][k];
        A[j][i] = 0;
        b[j] -= f * b[i];
      }
    }
    // Back substitution on the upper-triangular system that elimination left.
    for (int32_t i = n - 1; i >= 0; --i) {
      double s = b[i];
      for (int32_t j = i + 1; j < n; ++j) s -= A[i][j] * x[j];
      x[i] = s / A[i][i];
    }
    for (int32_t p = 0; p < n; ++p) {
      TCvQuantizationCluster* base = FPairClusters[p][p];
      // Fixed bases take part in the solve but keep their own values.
      if (base->Fixed) continue;
      (channel == 0 ? base->Middle.R : channel == 1 ? base->Middle.G : base->Middle.B) = x[p];
    }
  }
  // With a target palette each free base is moved to its nearest target entry, and the pair
  // colours rebuilt afterwards in RunMixed follow the moved bases.
  if (FTargetPalette)
    for (int32_t p = 0; p < n; ++p) {
      TCvQuantizationCluster* base = FPairClusters[p][p];
      if (base->Fixed) continue;
      const int32_t index = FTargetPalette->FindNearest(base->Middle);
      base->Middle = FTargetPalette->GetLinRGB(index);
      base->StdRGB = FTargetPalette->GetStdRGB(index);
      base->MiddleValid = true;
    }
}

// FinishPalette gets the cluster middles in list order: after RunMixed only the bases remain, and
// without clustering one cluster per colour.
void TCvQuantization::GetMixedPalette(TCvPalette256* AResult) {
  UpdateClusterMiddles();
  std::vector<TCvLinRGBColor> middles;
  for (auto& c : FClusters) middles.push_back(c->Middle);
  FinishPalette(AResult, middles);
}
