#include "reduction/CvNearestClusters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The plain scan's order: nearer, or as near and earlier in the list.
inline bool Nearer(double ADist, int32_t AOrder, double ABest, int32_t ABestOrder) {
  return ADist < ABest || (ADist == ABest && AOrder < ABestOrder);
}

}  // namespace

void TCvNearestClusters::Prepare(const std::vector<TCvLinRGBColor>& AMiddles, bool ASameCandidates,
                                 const TRun& ARun) {
  std::vector<int32_t> same;
  if (ASameCandidates && FMiddles.size() == AMiddles.size()) {
    same.resize(AMiddles.size());
    for (size_t k = 0; k < same.size(); ++k) same[k] = int32_t(k);
  }
  Prepare(AMiddles, ASameCandidates && FMiddles.size() == AMiddles.size() ? &same : nullptr, ARun);
}

void TCvNearestClusters::Prepare(const std::vector<TCvLinRGBColor>& AMiddles, const std::vector<int32_t>* AFormer,
                                 const TRun& ARun) {
  const size_t n = AMiddles.size();
  // How far the middles moved bounds how much closer any of them can have
  // come to a colour (the weighted distance is a norm). A colour's bound
  // covers every candidate but its own, so the candidate that moved
  // farthest only counts for the others; its own is measured. A candidate
  // new at this step has no move: a colour measures it.
  FDrift = FSecondDrift = 0.0;
  FFarthestMoved = -1;
  FCarried = false;
  FAppended = false;
  FNewcomers.clear();
  std::vector<double>& drifts = FDrifts;
  drifts.assign(n, 0.0);
  bool related = AFormer && AFormer->size() == n;
  bool stayedInPlace = related && FMiddles.size() == n;
  if (related) {
    std::vector<char>& taken = FTaken;
    taken.assign(FMiddles.size(), 0);
    for (size_t k = 0; k < n && related; ++k) {
      const int32_t f = (*AFormer)[k];
      if (f < 0) {
        stayedInPlace = false;
        continue;
      }
      if (size_t(f) >= FMiddles.size() || taken[size_t(f)]) {
        related = false;
        break;
      }
      taken[size_t(f)] = 1;
      if (size_t(f) != k) stayedInPlace = false;
    }
  }
  if (related) {
    for (size_t k = 0; k < n; ++k) {
      const int32_t f = (*AFormer)[k];
      if (f < 0) {
        FNewcomers.push_back(int32_t(k));
        continue;
      }
      const double d = std::sqrt(CvColorDistance2(AMiddles[k], FMiddles[size_t(f)]));
      drifts[k] = d;
      if (d > FDrift) {
        FSecondDrift = FDrift;
        FDrift = d;
        FFarthestMoved = int32_t(k);
      } else if (d > FSecondDrift) {
        FSecondDrift = d;
      }
    }
  }
  if (!stayedInPlace) {
    ++FEpoch;
    if (related) {
      FCarried = true;
      FNowAt.assign(FMiddles.size(), -1);
      for (size_t k = 0; k < n; ++k)
        if ((*AFormer)[k] >= 0) FNowAt[size_t((*AFormer)[k])] = int32_t(k);
      FAppended = n >= FMiddles.size();
      for (size_t f = 0; f < FMiddles.size() && FAppended; ++f) FAppended = FNowAt[f] == int32_t(f);
    }
  }
  FMiddles = AMiddles;

  FInOrder.resize(n);
  for (size_t k = 0; k < n; ++k) FInOrder[k] = {FMiddles[k].R, FMiddles[k].G, FMiddles[k].B, int32_t(k)};

  // A colour at distance r from candidate o is at least d(o, k) - r from
  // candidate k, so a search that starts at the colour's own cluster and
  // walks o's list stops once that bound passes the second-best distance
  // found; the few colours that get past the list search in full.
  FListed = std::min(n, kListed);
  const size_t listed = FListed;
  FApart.resize(n * listed);
  FByApart.resize(n * listed);
  FOwn.assign(n, TOwn{kInf, 0.0, kInf, FDrift});
  if (FFarthestMoved >= 0) FOwn[size_t(FFarthestMoved)].Drift = FSecondDrift;
  auto listNearestInto = [&](std::vector<std::pair<double, int32_t>>& row, int32_t AFirst, int32_t ALast) {
    row.resize(n);
    for (int32_t a = AFirst; a <= ALast; ++a) {
      double nearest2 = kInf;
      for (size_t k = 0; k < n; ++k) {
        const double d2 = CvColorDistance2(FMiddles[size_t(a)], FMiddles[k]);
        row[k] = {d2, int32_t(k)};
        if (k != size_t(a)) nearest2 = std::min(nearest2, d2);
      }
      FOwn[size_t(a)].NearestOther = std::sqrt(nearest2);
      if (listed < n) {
        std::nth_element(row.begin(), row.begin() + std::ptrdiff_t(listed), row.end());
        FOwn[size_t(a)].Beyond = std::sqrt(row[listed].first);
      }
      std::sort(row.begin(), row.begin() + std::ptrdiff_t(listed));
      // Only the listed others can have come nearer than the rest lie
      // anyway, so their moves bound a colour's others more tightly than
      // the farthest move of all.
      double moved = 0.0;
      for (size_t k = 0; k < listed; ++k) {
        FApart[size_t(a) * listed + k] = std::sqrt(row[k].first);
        FByApart[size_t(a) * listed + k] = row[k].second;
        if (row[k].second != a) moved = std::max(moved, drifts[size_t(row[k].second)]);
      }
      FOwn[size_t(a)].ListDrift = moved;
    }
  };
  // A few rows cost less than a round trip through the job pool.
  if (n >= 64) {
    ARun(int32_t(n), [&](int32_t AFirst, int32_t ALast) {
      std::vector<std::pair<double, int32_t>> row;
      listNearestInto(row, AFirst, ALast);
    });
  } else if (n > 0) {
    listNearestInto(FRow, 0, int32_t(n) - 1);
  }

  // Candidates sorted by the green of their middles, for colours outside
  // every candidate or past their cluster's list: green weighs most, so its
  // term alone bounds a distance from below and the scan outwards from a
  // colour's own green stops where that bound passes the second-best
  // distance.
  FByGreen = FInOrder;
  auto byGreen = [](const TCand& A, const TCand& B) { return A.G < B.G; };
  if (n > 64) {
    std::stable_sort(FByGreen.begin(), FByGreen.end(), byGreen);
  } else {
    // The same stable order without the buffer stable_sort asks for.
    for (size_t i = 1; i < n; ++i)
      for (size_t j = i; j > 0 && byGreen(FByGreen[j], FByGreen[j - 1]); --j) std::swap(FByGreen[j], FByGreen[j - 1]);
  }
}

int32_t TCvNearestClusters::FindFully(const TCvLinRGBColor& AValue, int32_t AOwn, TCvNearestBound& ABound) const {
  const size_t n = FMiddles.size();
  if (n == 0) return -1;
  const TCvLinRGBColor& v = AValue;
  const int32_t own = AOwn;
  double ownDist = 0.0;
  if (own >= 0) {
    const double own2 = CvColorDistance2(v, FMiddles[size_t(own)]);
    ownDist = std::sqrt(own2);
    // The bound of the last step in this step's places: its cluster and
    // runners-up as they are now (a runner-up that left is dropped).
    int32_t boundCluster = -1;
    std::array<int32_t, TCvNearestBound::kNear> near{-1, -1, -1};
    bool carried = false;
    if (ABound.Epoch == FEpoch) {
      boundCluster = ABound.Cluster;
      std::copy(ABound.Near.begin(), ABound.Near.end(), near.begin());
    } else if (FCarried && ABound.Epoch + 1 == FEpoch && ABound.Cluster >= 0) {
      boundCluster = FNowAt[size_t(ABound.Cluster)];
      size_t kept = 0;
      for (int32_t o : ABound.Near) {
        if (o < 0) break;
        if (FNowAt[size_t(o)] >= 0) near[kept++] = FNowAt[size_t(o)];
      }
      carried = true;
    }
    const bool bounded = boundCluster >= 0 && boundCluster == own;
    // A candidate new at this step is as far as measured.
    double newcomers = kInf;
    if (bounded && carried)
      for (int32_t k : FNewcomers) newcomers = std::min(newcomers, std::sqrt(CvColorDistance2(v, FMiddles[size_t(k)])));
    const TOwn& ownInfo = FOwn[size_t(own)];
    auto boundNow = [&](double AOld) { return std::min(ownInfo.BoundNow(AOld, ownDist), newcomers); };
    const double others = bounded ? boundNow(ABound.Others) : ownInfo.NearestOther - ownDist;
    // Kept when every other candidate is strictly farther: then the search
    // could only answer this cluster.
    if (ClearlyAbove(others, ownDist)) {
      if (bounded) {
        ABound.Rest = std::max(boundNow(ABound.Rest), others);
        KeepNear(ABound, near);
      } else {
        ABound.Near.fill(-1);
      }
      ABound.Cluster = own;
      ABound.Others = others;
      ABound.Epoch = FEpoch;
      return own;
    }
    if (bounded && near[0] >= 0) {
      const double rest = boundNow(ABound.Rest);
      if (ClearlyAbove(rest, ownDist)) {
        // Only the runners-up can be nearer: the plain scan's answer is the
        // nearest of these, the earliest one on a tie.
        int32_t best = own;
        double best2 = own2, second2 = kInf;
        for (int32_t o : near) {
          if (o < 0) break;
          const double d2 = CvColorDistance2(v, FMiddles[size_t(o)]);
          if (Nearer(d2, o, best2, best)) {
            second2 = best2;
            best2 = d2;
            best = o;
          } else if (d2 < second2) {
            second2 = d2;
          }
        }
        if (best != own)
          for (int32_t& o : near)
            if (o == best) o = own;
        ABound.Cluster = best;
        KeepNear(ABound, near);
        ABound.Others = std::min(std::sqrt(second2), rest);
        ABound.Rest = rest;
        ABound.Epoch = FEpoch;
        return best;
      }
    }
  }
  if (FListed == n) return FindAmongFew(v, own, ownDist, ABound);
  // The search also keeps the runners-up, the distance of the next one, and
  // how near the candidates it passed over may lie at least.
  struct TFound {
    double Dist;
    int32_t Order;
  };
  std::array<TFound, TCvNearestBound::kNear + 1> top;
  size_t found = 0;
  int32_t best = INT32_MAX;
  double secondDist = kInf, restDist = kInf, secondRoot = kInf;
  double passedOver = kInf;
  auto consider = [&](const TCand& e) {
    const double dr = e.R - v.R, dg = e.G - v.G, db = e.B - v.B;
    const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
    if (found == top.size() && !Nearer(d, e.Order, top[found - 1].Dist, top[found - 1].Order)) {
      restDist = std::min(restDist, d);
      return;
    }
    if (found == top.size()) restDist = std::min(restDist, top[--found].Dist);
    size_t k = found++;
    for (; k > 0 && Nearer(d, e.Order, top[k - 1].Dist, top[k - 1].Order); --k) top[k] = top[k - 1];
    top[k] = {d, e.Order};
    best = top[0].Order;
    if (found > 1 && top[1].Dist != secondDist) {
      secondDist = top[1].Dist;
      secondRoot = std::sqrt(secondDist);
    }
  };
  bool settled = false;
  const size_t listed = FListed;
  if (own >= 0) {
    const double* dist = &FApart[size_t(own) * listed];
    const int32_t* index = &FByApart[size_t(own) * listed];
    for (size_t k = 0; k < listed && !settled; ++k) {
      // A quarter further than settles the answer: the bound on the
      // candidates passed over then outlasts a few passes of small moves,
      // and the runners-up answer those passes instead of a new search.
      settled = ClearlyAbove(dist[k] - ownDist, secondRoot * 1.25);
      if (settled)
        passedOver = dist[k] - ownDist;
      else
        consider(FInOrder[size_t(index[k])]);
    }
    if (!settled) {
      passedOver = listed == n ? kInf : FOwn[size_t(own)].Beyond - ownDist;
      settled = listed == n || ClearlyAbove(passedOver, secondRoot);
    }
    if (!settled) {
      found = 0;
      best = INT32_MAX;
      secondDist = restDist = secondRoot = passedOver = kInf;
    }
  }
  if (!settled) {
    const size_t start = size_t(std::lower_bound(FByGreen.begin(), FByGreen.end(), v.G,
                                                 [](const TCand& E, double G) { return E.G < G; }) -
                                FByGreen.begin());
    for (size_t k = start; k < n; ++k) {
      const double dg = FByGreen[k].G - v.G;
      if (CvLumG * dg * dg > secondDist) {
        passedOver = std::min(passedOver, std::sqrt(CvLumG * dg * dg));
        break;
      }
      consider(FByGreen[k]);
    }
    for (size_t k = start; k-- > 0;) {
      const double dg = FByGreen[k].G - v.G;
      if (CvLumG * dg * dg > secondDist) {
        passedOver = std::min(passedOver, std::sqrt(CvLumG * dg * dg));
        break;
      }
      consider(FByGreen[k]);
    }
  }
  ABound.Cluster = best;
  ABound.Others = secondRoot;
  std::array<int32_t, TCvNearestBound::kNear> near;
  for (size_t k = 0; k < near.size(); ++k) near[k] = k + 1 < found ? top[k + 1].Order : -1;
  KeepNear(ABound, near);
  ABound.Rest = std::min(std::sqrt(restDist), passedOver);
  ABound.Epoch = FEpoch;
  return best;
}

int32_t TCvNearestClusters::FindAmongFew(const TCvLinRGBColor& AValue, int32_t AOwn, double AOwnDist,
                                         TCvNearestBound& ABound) const {
  // Every candidate is on each one's list: a search measures the list from
  // the colour's own cluster until the rest is clearly farther than the
  // second best, or all candidates in green order for a colour without
  // one, and keeps no runners-up. They would only spare a walk this short.
  const TCvLinRGBColor& v = AValue;
  int32_t best = INT32_MAX;
  double bestDist = kInf, secondDist = kInf, secondRoot = kInf;
  auto consider = [&](const TCand& e) {
    const double dr = e.R - v.R, dg = e.G - v.G, db = e.B - v.B;
    const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
    if (Nearer(d, e.Order, bestDist, best)) {
      secondDist = bestDist;
      bestDist = d;
      best = e.Order;
    } else if (d < secondDist) {
      secondDist = d;
    } else {
      return;
    }
    secondRoot = std::sqrt(secondDist);
  };
  if (AOwn >= 0) {
    const double* dist = &FApart[size_t(AOwn) * FListed];
    const int32_t* index = &FByApart[size_t(AOwn) * FListed];
    for (size_t k = 0; k < FListed && !ClearlyAbove(dist[k] - AOwnDist, secondRoot); ++k)
      consider(FInOrder[size_t(index[k])]);
  } else {
    const size_t n = FByGreen.size();
    const size_t start = size_t(std::lower_bound(FByGreen.begin(), FByGreen.end(), v.G,
                                                 [](const TCand& E, double G) { return E.G < G; }) -
                                FByGreen.begin());
    for (size_t k = start; k < n; ++k) {
      const double dg = FByGreen[k].G - v.G;
      if (CvLumG * dg * dg > secondDist) break;
      consider(FByGreen[k]);
    }
    for (size_t k = start; k-- > 0;) {
      const double dg = FByGreen[k].G - v.G;
      if (CvLumG * dg * dg > secondDist) break;
      consider(FByGreen[k]);
    }
  }
  ABound.Cluster = best;
  ABound.Others = secondRoot;
  ABound.Near.fill(-1);
  ABound.Rest = secondRoot;
  ABound.Epoch = FEpoch;
  return best;
}
