#include "reduction/CvNearestClusters.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The answer the bounded search must give: the first strict minimum of a
// scan in candidate order.
int32_t PlainNearest(const std::vector<TCvLinRGBColor>& AMiddles, const TCvLinRGBColor& AValue) {
  int32_t best = -1;
  double bestDist = 0.0;
  for (size_t k = 0; k < AMiddles.size(); ++k) {
    const double d = CvColorDistance2(AValue, AMiddles[k]);
    if (best < 0 || d < bestDist) {
      best = int32_t(k);
      bestDist = d;
    }
  }
  return best;
}

const TCvNearestClusters::TRun kSerial = [](int32_t ACount, const std::function<void(int32_t, int32_t)>& AStep) {
  AStep(0, ACount - 1);
};

}  // namespace

// Steps of a k-means loop in miniature: colours follow their answers, the
// middles drift a little from step to step (the bounds carried over), some
// land exactly on another middle (ties that appear within an epoch), and
// the list changes once (a new epoch). Each answer is checked against a
// plain scan.
TEST(CvNearestClusters, AnswersAsAPlainScanThroughDriftingSteps) {
  for (const int32_t count : {5, 40, 100}) {  // below and above the listed neighbours
    std::mt19937 rng{static_cast<uint32_t>(count)};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto randomColour = [&] { return TCvLinRGBColor{unit(rng), unit(rng), unit(rng)}; };
    std::vector<TCvLinRGBColor> middles(static_cast<size_t>(count));
    for (auto& m : middles) m = randomColour();
    middles[1] = middles[3];  // equal middles: exact ties from the start
    std::vector<TCvLinRGBColor> colours;
    for (int32_t i = 0; i < 600; ++i) colours.push_back(randomColour());
    for (const auto& m : middles) colours.push_back(m);
    for (size_t k = 1; k < middles.size(); ++k)  // half way between neighbours in the list: near ties
      colours.push_back({(middles[k].R + middles[k - 1].R) / 2, (middles[k].G + middles[k - 1].G) / 2,
                         (middles[k].B + middles[k - 1].B) / 2});
    colours.push_back({-0.2, 1.3, 0.5});  // outside every middle
    std::vector<int32_t> own(colours.size(), -1);
    std::vector<TCvNearestBound> bounds(colours.size());
    TCvNearestClusters search;
    for (int32_t step = 0; step < 12; ++step) {
      bool same = step > 0;
      if (step == 6) {
        // Another order of the same middles: the old places mean nothing.
        std::swap(middles[0], middles[2]);
        same = false;
      } else if (step > 0) {
        for (auto& m : middles)
          if (unit(rng) < 0.3) m = {m.R + (unit(rng) - 0.5) * 0.02, m.G + (unit(rng) - 0.5) * 0.02, m.B};
        if (step % 3 == 0) middles[size_t(step) % middles.size()] = middles[(size_t(step) + 1) % middles.size()];
      }
      search.Prepare(middles, same, kSerial);
      for (size_t i = 0; i < colours.size(); ++i) {
        // A few colours start from no cluster, as the split-off ones do.
        const int32_t start = i % 97 == 0 ? -1 : own[i];
        const int32_t found = search.Find(colours[i], start, bounds[i]);
        ASSERT_EQ(found, PlainNearest(middles, colours[i]))
            << count << " candidates, step " << step << ", colour " << i;
        own[i] = found;
      }
    }
  }
}

// Steps where candidates leave and new ones join, as k-means drops emptied
// clusters and splits off new ones: the bounds of the candidates that stay
// carry over under their new places, and each answer is still the plain
// scan's. Joiners land on a middle (an exact tie with an earlier
// candidate), right next to one, or far out; leavers include runners-up.
TEST(CvNearestClusters, AnswersAsAPlainScanWhileCandidatesComeAndGo) {
  for (const int32_t count : {6, 40, 100}) {
    std::mt19937 rng{static_cast<uint32_t>(count) + 7};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto randomColour = [&] { return TCvLinRGBColor{unit(rng), unit(rng), unit(rng)}; };
    // Candidates carry a name across steps; their places change.
    std::vector<TCvLinRGBColor> middles(static_cast<size_t>(count));
    std::vector<int32_t> names(middles.size());
    int32_t nextName = 0;
    for (size_t k = 0; k < middles.size(); ++k) {
      middles[k] = randomColour();
      names[k] = nextName++;
    }
    std::vector<TCvLinRGBColor> colours;
    for (int32_t i = 0; i < 800; ++i) colours.push_back(randomColour());
    for (const auto& m : middles) colours.push_back(m);
    std::vector<int32_t> ownName(colours.size(), -1);
    std::vector<TCvNearestBound> bounds(colours.size());
    TCvNearestClusters search;
    for (int32_t step = 0; step < 16; ++step) {
      std::vector<int32_t> lastNames = names;
      if (step > 0) {
        for (auto& m : middles)
          if (unit(rng) < 0.3) m = {m.R + (unit(rng) - 0.5) * 0.01, m.G, m.B + (unit(rng) - 0.5) * 0.01};
        // Leavers: one to three, anywhere in the list.
        for (int32_t n = 1 + step % 3; n > 0 && middles.size() > 3; --n) {
          const size_t k = rng() % middles.size();
          middles.erase(middles.begin() + std::ptrdiff_t(k));
          names.erase(names.begin() + std::ptrdiff_t(k));
        }
        // Joiners at the end, as splits make them; every other step none.
        if (step % 2 == 1) {
          const TCvLinRGBColor& near = middles[rng() % middles.size()];
          const TCvLinRGBColor joiners[] = {near, {near.R + 1e-9, near.G, near.B}, {unit(rng) * 2 - 0.5, 1.2, 0.1}};
          middles.push_back(joiners[(step / 2) % 3]);
          names.push_back(nextName++);
          colours.push_back(middles.back());
          ownName.push_back(-1);
          bounds.emplace_back();
        }
      }
      std::vector<int32_t> former(names.size(), -1);
      for (size_t k = 0; k < names.size(); ++k)
        for (size_t j = 0; j < lastNames.size(); ++j)
          if (lastNames[j] == names[k]) former[k] = int32_t(j);
      search.Prepare(middles, step > 0 ? &former : nullptr, kSerial);
      for (size_t i = 0; i < colours.size(); ++i) {
        int32_t own = -1;
        for (size_t k = 0; k < names.size(); ++k)
          if (names[k] == ownName[i]) own = int32_t(k);
        const int32_t found = search.Find(colours[i], own, bounds[i]);
        ASSERT_EQ(found, PlainNearest(middles, colours[i]))
            << count << " candidates, step " << step << ", colour " << i;
        ownName[i] = names[size_t(found)];
      }
    }
  }
}

// A colour settled among its runners-up: when one of them leaves and one
// listed after it comes nearest, that one is still measured.
TEST(CvNearestClusters, RunnersUpThatStayAreMeasuredAfterOneLeaves) {
  const TCvLinRGBColor colour{0.5, 0.525, 0.5};
  TCvNearestClusters search;
  TCvNearestBound bound;
  // Its nearest at 0.50 green; runners-up as far in green, the second and
  // third also a little off in red and in blue; the rest farther off.
  // A colour without a cluster yet searches them all.
  search.Prepare({{0.5, 0.50, 0.5}, {0.5, 0.555, 0.5}, {0.52, 0.555, 0.5}, {0.5, 0.555, 0.56}, {0.5, 0.60, 0.5}},
                 nullptr, kSerial);
  ASSERT_EQ(search.Find(colour, -1, bound), 0);
  // The second leaves; the third comes nearest.
  const std::vector<int32_t> former = {0, 1, 3, 4};
  const std::vector<TCvLinRGBColor> middles = {{0.5, 0.50, 0.5}, {0.5, 0.555, 0.5}, {0.5, 0.52, 0.5}, {0.5, 0.60, 0.5}};
  search.Prepare(middles, &former, kSerial);
  EXPECT_EQ(search.Find(colour, 0, bound), PlainNearest(middles, colour));
}

TEST(CvNearestClusters, NoCandidatesNoAnswer) {
  TCvNearestClusters search;
  search.Prepare({}, false, kSerial);
  TCvNearestBound bound;
  EXPECT_EQ(search.Find({0.5, 0.5, 0.5}, -1, bound), -1);
}
