#pragma once
// The nearest-cluster step of the k-means loops: for each colour the nearest
// of the candidate middles, ties to the earliest candidate, exactly as a
// plain scan in candidate order answers; bounds kept from step to step
// settle most colours without a search.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "core/CvColor.h"

// What a colour keeps between steps: lower bounds on its distances to the
// candidates, valid while Epoch is the search's. Candidates are named by
// their place in the search order, which holds as long as an epoch does.
struct TCvNearestBound {
  static constexpr size_t kNear = 3;
  int32_t Cluster = -1;  // the candidate the bounds leave out
  uint32_t Epoch = 0;
  double Others = 0.0;  // on every candidate but Cluster
  // A bound on every candidate but Cluster and the runners-up of the last
  // search: a colour where a few clusters meet then only needs those
  // measured. Unused while there are none.
  double Rest = 0.0;
  // The runners-up (-1 where none), in 16 bits: every colour of a picture
  // keeps a bound. Past as many candidates none are kept.
  std::array<int16_t, kNear> Near{-1, -1, -1};
};

class TCvNearestClusters {
public:
  // ARun(n, step) runs step(first, last) over 0..n-1, on the job pool or not.
  using TRun = std::function<void(int32_t, const std::function<void(int32_t, int32_t)>&)>;

  // Starts a step with the candidates' middles in search order. When
  // ASameCandidates (the same candidates in the same order as at the last
  // step), the bounds of the last step stay valid less how far the middles
  // moved; otherwise a new epoch starts and every bound is void.
  void Prepare(const std::vector<TCvLinRGBColor>& AMiddles, bool ASameCandidates, const TRun& ARun);
  // The same when AFormer tells, for each candidate, its place at the last
  // step or -1 for one that is new (null: none was there): the bounds of
  // the last step carry over to the candidates that stay, less how far
  // they moved, and the new ones are measured.
  void Prepare(const std::vector<TCvLinRGBColor>& AMiddles, const std::vector<int32_t>* AFormer, const TRun& ARun);

  int32_t Count() const { return int32_t(FMiddles.size()); }
  // The nearest candidate to AValue, -1 when there is none. AOwn is the
  // colour's current candidate (-1 for none): the search starts there.
  int32_t Find(const TCvLinRGBColor& AValue, int32_t AOwn, TCvNearestBound& ABound) const {
    // Most colours of a step keep their cluster by a bound of the same
    // epoch: that case stays small enough to be inlined; FindFully takes
    // every other, with the same steps for this one.
    // A step that only added candidates at the end keeps the places of the
    // others: the bounds of the last step hold once the new ones are
    // measured.
    if (AOwn >= 0 && ABound.Cluster == AOwn &&
        (ABound.Epoch == FEpoch || (FAppended && ABound.Epoch + 1 == FEpoch))) {
      const double ownDist = std::sqrt(CvColorDistance2(AValue, FMiddles[size_t(AOwn)]));
      double newcomers = std::numeric_limits<double>::infinity();
      if (ABound.Epoch != FEpoch)
        for (int32_t k : FNewcomers)
          newcomers = std::min(newcomers, std::sqrt(CvColorDistance2(AValue, FMiddles[size_t(k)])));
      const TOwn& o = FOwn[size_t(AOwn)];
      const double others = std::min(o.BoundNow(ABound.Others, ownDist), newcomers);
      if (ClearlyAbove(others, ownDist)) {
        // Rest only serves with runners-up, and a search that finds any
        // sets it afresh.
        if (ABound.Near[0] >= 0) ABound.Rest = std::max(std::min(o.BoundNow(ABound.Rest, ownDist), newcomers), others);
        ABound.Others = others;
        ABound.Epoch = FEpoch;
        return AOwn;
      }
      // Without runners-up, which few candidates never keep, there is
      // nothing short of a search left to try.
      if (FListed == FMiddles.size() && ABound.Near[0] < 0) return FindAmongFew(AValue, AOwn, ownDist, ABound);
    }
    return FindFully(AValue, AOwn, ABound);
  }

private:
  struct TCand {
    double R, G, B;
    int32_t Order;
  };
  static constexpr size_t kListed = 32;

  std::vector<TCvLinRGBColor> FMiddles;
  uint32_t FEpoch = 0;
  // When the candidates changed at this step but some stayed: the bounds of
  // the last epoch carry over, each stayer's former place now at
  // FNowAt[place] (-1 for one that left), and FNewcomers are measured.
  bool FCarried = false;
  // The candidates that stayed kept their places: the new ones came last.
  bool FAppended = false;
  std::vector<int32_t> FNowAt;
  std::vector<int32_t> FNewcomers;
  // How far the middles moved since the last step: the farthest move, the
  // candidate that made it and the second farthest.
  double FDrift = 0.0, FSecondDrift = 0.0;
  int32_t FFarthestMoved = -1;
  // Comparisons against bounds keep a margin far above the rounding of the
  // distances, so a bound never decides what an exact comparison would not.
  static bool ClearlyAbove(double ABound, double ADistance) { return ABound > ADistance * (1.0 + 1e-9) + 1e-12; }
  // ABound's runners-up := ANear, or none when one lies past 16 bits.
  static void KeepNear(TCvNearestBound& ABound, const std::array<int32_t, TCvNearestBound::kNear>& ANear) {
    for (int32_t o : ANear)
      if (o > std::numeric_limits<int16_t>::max()) {
        ABound.Near.fill(-1);
        return;
      }
    for (size_t k = 0; k < ANear.size(); ++k) ABound.Near[k] = int16_t(ANear[k]);
  }
  int32_t FindFully(const TCvLinRGBColor& AValue, int32_t AOwn, TCvNearestBound& ABound) const;
  int32_t FindAmongFew(const TCvLinRGBColor& AValue, int32_t AOwn, double AOwnDist, TCvNearestBound& ABound) const;

  // For each candidate as a colour's own: the distance to the nearest other
  // one, how far its listed others moved at most, how far the rest of the
  // candidates lie at least, and how far the others moved at most.
  struct TOwn {
    double NearestOther, ListDrift, Beyond, Drift;
    // A bound AOld on the other candidates at the last step, now: a listed
    // other is at least AOld less its move away, an unlisted one at least
    // as far as the list reaches less ownDist.
    double BoundNow(double AOld, double AOwnDist) const {
      return std::max({NearestOther - AOwnDist, AOld - Drift, std::min(AOld - ListDrift, Beyond - AOwnDist)});
    }
  };
  std::vector<TOwn> FOwn;
  std::vector<TCand> FInOrder;
  std::vector<TCand> FByGreen;
  // For each candidate, its nearest candidates by rising distance of the
  // middles (itself first), how far the rest lie at least, the distance to
  // the nearest other one, and how far its listed others moved at most.
  size_t FListed = 0;
  // Buffers of Prepare, kept from step to step.
  std::vector<double> FDrifts;
  std::vector<char> FTaken;
  std::vector<std::pair<double, int32_t>> FRow;
  std::vector<double> FApart;
  std::vector<int32_t> FByApart;
};
