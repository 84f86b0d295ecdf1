// Extra-half-brite: N free colours, each also shown at half brightness; the
// clusters come in (full, half) pairs tied by the half-bright rule.
#include <algorithm>
#include <cmath>

#include "reduction/CvQuantization.h"

// Links Full back to this pair through Pair, and Half too when given. When Half is null, whoever
// sets it later must also set its Pair, as MakePairs does.
TCvEHBQuantizationCluster::TCvEHBQuantizationCluster(TCvQuantization* AOwner, TCvQuantizationCluster* AFull,
                                                     TCvQuantizationCluster* AHalf)
    : Owner(AOwner), Full(AFull), Half(AHalf) {
  Full->Pair = this;
  if (Half) Half->Pair = this;
}

// For a free full cluster with members in both halves, the full middle becomes the count-weighted
// mean of its own middle and the full-bright form of the half's colour. For example, f = 3 and h =
// 1 gives 3/4 own and 1/4 from the half. With only half members, the full middle is taken wholly
// from the half. The half middle is always rederived from the full colour, fixed or not. Half must
// already be set by the time this runs.
void TCvEHBQuantizationCluster::UpdateMiddle() {
  auto* owner = static_cast<TCvEHBQuantization*>(Owner);
  if (!Full->Fixed) {
    Full->UpdateMiddle();
    Half->UpdateMiddle();
    const int32_t f = Full->Count(), h = Half->Count();
    if (f > 0 && h > 0) {
      TCvLinRGBColor fromHalf;
      owner->GetFullBriteColor(fromHalf, Half->StdRGB);
      const double sum = double(f + h);
      Full->Middle = {(Full->Middle.R * f + fromHalf.R * h) / sum, (Full->Middle.G * f + fromHalf.G * h) / sum,
                      (Full->Middle.B * f + fromHalf.B * h) / sum};
      Full->SnapMiddle(true);
    } else if (h > 0) {
      owner->GetFullBriteColor(Full->Middle, Half->StdRGB);
      Full->SnapMiddle(true);
    }
  }
  owner->GetHalfBriteColor(Half->Middle, Full->StdRGB);
  Half->SnapMiddle(true);
}

void TCvEHBQuantization::Init(const std::atomic<bool>* AAbort, int32_t ACount, bool AGrayscale,
                              const TCvPalette256* AFixed, const TCvPalette* ATarget) {
  TCvQuantization::Init(AAbort, ACount, AGrayscale, AFixed, ATarget);
}

// The colours are split into twice as many clusters as free colours, since each pair uses two.
void TCvEHBQuantization::InitClusters() { SplitRange(0, ColorCount() - 1, 2 * FCount); }

void TCvEHBQuantization::GetHalfBriteColor(TCvLinRGBColor& ALinRGB, const TCvStdRGBColor& AStdRGB) const {
  uint8_t r, g, b;
  FEHBPalette->GetLevelIndexes(AStdRGB, r, g, b);
  if (FEHBPalette->GetCount() != 4096) RaiseInternalError();
  // Level indexes span 0..15 per channel in the 4096-entry grid, and each is halved by integer
  // division. For example, 15 becomes 7 and 8 becomes 4.
  ALinRGB = FEHBPalette->GetLinRGB((r / 2) * 256 + (g / 2) * 16 + b / 2);
}

void TCvEHBQuantization::GetFullBriteColor(TCvLinRGBColor& ALinRGB, const TCvStdRGBColor& AStdRGB) const {
  uint8_t r, g, b;
  FEHBPalette->GetLevelIndexes(AStdRGB, r, g, b);
  if (FEHBPalette->GetCount() != 4096) RaiseInternalError();
  // Each index is doubled and clamped to 15. For example, 7 becomes 14, and 8 becomes 16, which is
  // clamped to 15.
  auto twice = [](uint8_t v) { return std::min(2 * int32_t(v), 15); };
  ALinRGB = FEHBPalette->GetLinRGB(twice(r) * 256 + twice(g) * 16 + twice(b));
}

// Returns the unpaired cluster nearest, by squared distance, to AFull's half-bright colour. When
// none is unpaired, it returns a new cluster.
TCvQuantizationCluster* TCvEHBQuantization::FindHalfFor(TCvQuantizationCluster* AFull) {
  TCvLinRGBColor h;
  GetHalfBriteColor(h, AFull->StdRGB);
  TCvQuantizationCluster* best = nullptr;
  double bestDist = 0;
  for (auto& c : FClusters) {
    if (c->Pair || c.get() == AFull) continue;
    const double d = CvColorDistance2(c->Middle, h);
    if (!best || d < bestDist) {
      best = c.get();
      bestDist = d;
    }
  }
  return best ? best : NewCluster();
}

void TCvEHBQuantization::MakePairs() {
  // Middles and luminances are brought up to date first, because the choice of halves and the
  // brightness order below read them.
  UpdateClusterMiddles();
  // Every fixed cluster must be a full colour before any half is chosen:
  // otherwise a later fixed cluster could be taken as an earlier one's half
  // and end up in two pairs.
  std::vector<TCvEHBQuantizationCluster*> fixedPairs;
  for (auto& c : FClusters) {
    if (!c->Fixed) continue;
    FPairs.push_back(std::make_unique<TCvEHBQuantizationCluster>(this, c.get(), nullptr));
    fixedPairs.push_back(FPairs.back().get());
  }
  for (TCvEHBQuantizationCluster* pair : fixedPairs) {
    pair->Half = FindHalfFor(pair->Full);
    pair->Half->Pair = pair;
  }
  // Each round makes the brightest remaining unpaired cluster a full colour and pairs it, so every
  // round pairs at least one cluster and the loop ends when none are left.
  for (;;) {
    TCvQuantizationCluster* full = nullptr;
    for (auto& c : FClusters)
      if (!c->Pair && (!full || c->Luminance > full->Luminance)) full = c.get();
    if (!full) break;
    FPairs.push_back(std::make_unique<TCvEHBQuantizationCluster>(this, full, nullptr));
    TCvEHBQuantizationCluster* pair = FPairs.back().get();
    pair->Half = FindHalfFor(full);
    pair->Half->Pair = pair;
  }
}

void TCvEHBQuantization::UpdatePairMiddles() {
  // Pairs are updated in parallel over inclusive index ranges, and each pair touches only its own
  // two clusters.
  ParallelStep(EHBClusterCount(), [this](int32_t AFirst, int32_t ALast) {
    for (int32_t i = AFirst; i <= ALast; ++i) FPairs[i]->UpdateMiddle();
  });
}

void TCvEHBQuantization::FreePair(int32_t AIndex) {
  TCvEHBQuantizationCluster* pair = FPairs[AIndex].get();
  // The clusters are read before the erase, because erasing destroys the pair that holds them.
  TCvQuantizationCluster* full = pair->Full;
  TCvQuantizationCluster* half = pair->Half;
  FPairs.erase(FPairs.begin() + AIndex);
  FreeCluster(full);
  FreeCluster(half);
}

bool TCvEHBQuantization::DropEmptyPairs() {
  bool dropped = false;
  // The loop walks backwards so that erasing never shifts an index still to be visited. Fixed
  // pairs are never dropped.
  for (int32_t i = EHBClusterCount() - 1; i >= 0; --i) {
    const TCvEHBQuantizationCluster* p = FPairs[i].get();
    if (!p->Full->Fixed && p->Full->Count() == 0 && p->Half->Count() == 0) {
      FreePair(i);
      dropped = true;
    }
  }
  return dropped;
}

bool TCvEHBQuantization::SplitFarthestPair() {
  // Middles are refreshed first so the farthest colour is judged against current pair colours. The
  // chosen colour leaves its cluster and seeds a new full cluster with an empty half.
  UpdatePairMiddles();
  TCvQuantizationColor* c = FarthestUnclaimedColor();
  if (!c) return false;
  if (c->Cluster) c->Cluster->RemoveColor(c);
  TCvQuantizationCluster* full = NewCluster();
  full->AddColor(c);
  TCvQuantizationCluster* half = NewCluster();
  FPairs.push_back(std::make_unique<TCvEHBQuantizationCluster>(this, full, half));
  return true;
}

bool TCvEHBQuantization::SwapEmptyFull() {
  bool swapped = false;
  for (auto& p : FPairs)
    if (!p->Full->Fixed && p->Full->Count() == 0 && p->Half->Count() > 0) {
      std::swap(p->Full, p->Half);
      swapped = true;
    }
  return swapped;
}

void TCvEHBQuantization::Run() {
  MakePairs();
  // MakePairs must not produce more pairs than there are free colours.
  if (EHBClusterCount() > FCount) RaiseInternalError();
  int32_t fixedPairs = 0;
  for (auto& p : FPairs) fixedPairs += p->Full->Fixed ? 1 : 0;
  // Required colours that found no cluster still take a place in the result.
  const int32_t unplaced = FFixedPalette ? std::max(0, FFixedPalette->Count() - fixedPairs) : 0;
  const int32_t limit = std::max(1, FCount - unplaced);
  // At most 1000 passes run, and the loop stops at the first pass that changes nothing.
  for (int32_t passes = 0; passes < 1000; ++passes) {
    CheckAbort();
    UpdatePairMiddles();
    CheckAbort();
    UpdateNearestClusters();
    CheckAbort();
    bool changed = MoveToNearest() > 0;
    if (DropEmptyPairs()) changed = true;
    // New pairs are split off only while the count is below the limit.
    if (EHBClusterCount() < limit && SplitFarthestPair()) changed = true;
    if (!changed && SwapEmptyFull()) changed = true;
    if (!changed) break;
  }
}

void TCvEHBQuantization::GetPalette(TCvPalette256* AResult) {
  if (EHBClusterCount() == 0) {
    // No pairs were made because the picture has no more colours than the
    // palette: its own colours, snapped to the 12-bit grid, are the answer.
    TCvQuantization::GetPalette(AResult);
    return;
  }
  UpdatePairMiddles();
  std::vector<TCvLinRGBColor> middles;
  for (auto& p : FPairs)
    if (p->Full->Fixed || p->Full->Count() > 0 || p->Half->Count() > 0) middles.push_back(p->Full->Middle);
  FinishPalette(AResult, middles);
}
