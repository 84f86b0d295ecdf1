/*
 * Unit tests for the palette's observable rules: when the change callback fires, the 729-colour
 * limit and its ETooManyColors error, how unique adds count usage, the weighted nearest-colour and
 * luminance searches, stable sorting, comparisons and copies, and index checks that throw
 * Exception. The last two tests compare the batched IndexOfOrAddColors with one IndexOfOrAddColor
 * per colour. Each test builds its own palettes, so no state passes between tests.
 */
#include "core/CvPalette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Counts change notifications. The lambda captures this, so the counter must stay alive for as
// long as the palette can still notify.
struct EventCounter {
  int count = 0;
  void Attach(TCvPalette256& p) {
    p.SetOnChange([this](TCvPalette256*) { ++count; });
  }
};
}  // namespace

// Expected count, step by step: Clear on an empty palette gives 0, AddRGB gives 1, self-Assign
// gives 2. Two nested BeginUpdate calls with two adds stay at 2 until the outer EndUpdate makes it
// 3. Delete and MakeGray leave it at 3.
TEST(CvPalette256, ChangeEvents) {
  TCvPalette256 p;
  EventCounter ev;
  ev.Attach(p);
  p.Clear();
  EXPECT_EQ(ev.count, 0) << "clearing an empty palette is silent";
  p.AddRGB(1, 2, 3);
  EXPECT_EQ(ev.count, 1);
  p.Assign(&p);
  EXPECT_EQ(ev.count, 2) << "assigning a palette to itself still notifies";
  p.BeginUpdate();
  p.BeginUpdate();
  p.AddRGB(4, 5, 6);
  p.AddRGB(7, 8, 9);
  p.EndUpdate();
  EXPECT_EQ(ev.count, 2);
  p.EndUpdate();
  EXPECT_EQ(ev.count, 3) << "one event for a nested batch";
  p.Delete(0);
  p.MakeGray();
  EXPECT_EQ(ev.count, 3) << "in-place edits do not notify";
}

TEST(CvPalette256, TheSevenHundredThirtiethColourIsRefused) {
  TCvPalette256 p;
  // Entry i holds (i & 255, i >> 8, 0), so all 729 entries differ and (5, 0, 0) sits at index 5.
  for (int i = 0; i < 729; ++i) p.AddRGB(uint8_t(i), uint8_t(i >> 8), 0);
  try {
    p.AddRGB(1, 1, 1);
    // Reached only if the 730th add did not throw.
    FAIL();
  } catch (const ETooManyColors& e) {
    EXPECT_STREQ(e.what(), "Too many colors");
  }
  EXPECT_EQ(p.Count(), 729);
  EXPECT_THROW(p.InsertRGB(0, 1, 1, 1), ETooManyColors);
  // A unique add of a present colour still works at the limit.
  EXPECT_EQ(p.IndexOfOrAddRGB(5, 0, 0), 5);
  // The colour is absent, so a unique add at the limit must throw rather than return an index.
  EXPECT_THROW(p.IndexOfOrAddRGB(255, 255, 255), ETooManyColors);
}

// Entries 1 and 2 both hold (1, 2, 3). The lookup returns the first match and raises only that
// entry's UsageCount. A hit adds nothing, so no event fires.
TEST(CvPalette256, UniqueAddCountsUsageWithoutEvent) {
  TCvPalette256 p;
  EventCounter ev;
  p.AddRGB(9, 9, 9);
  p.AddRGB(1, 2, 3);
  p.AddRGB(1, 2, 3);
  ev.Attach(p);
  EXPECT_EQ(p.IndexOfOrAddRGB(1, 2, 3), 1);
  EXPECT_EQ(p.PColors(1)->UsageCount, 1);
  EXPECT_EQ(p.PColors(2)->UsageCount, 0);
  EXPECT_EQ(ev.count, 0);
  // 0x040506 is absent. It is appended at index 3 with one event, and its UsageCount stays 0:
  // appending does not count as a use.
  EXPECT_EQ(p.IndexOfOrAddRGBQuad(0x040506), 3);
  EXPECT_EQ(ev.count, 1);
  EXPECT_EQ(p.PColors(3)->UsageCount, 0);
}

TEST(CvPalette256, IndexOfOrAddLinRGBTakesTheExactLinearValue) {
  TCvPalette256 p;
  p.AddRGB(188, 188, 188);
  p.PColors(0)->Skip = true;
  // sRGB 188 and linear 0.5 resolve to the same entry. The lookup overwrites the linear value with
  // the exact 0.5, keeps the Skip flag and appends nothing.
  EXPECT_EQ(p.IndexOfOrAddLinRGB({0.5, 0.5, 0.5}), 0);
  EXPECT_DOUBLE_EQ(p.GetLinRGB(0).R, 0.5);
  EXPECT_TRUE(p.PColors(0)->Skip);
  EXPECT_EQ(p.Count(), 1);
}

TEST(CvPalette256, FindNearestKeepsTheFirstStrictMinimum) {
  TCvPalette256 p;
  // An empty palette answers 0.
  EXPECT_EQ(p.FindNearest({0.3, 0.3, 0.3}), 0);
  p.AddLinRGB({0.2, 0.2, 0.2});
  EXPECT_EQ(p.FindNearest({0.9, 0.9, 0.9}), 0);
  p.AddLinRGB({0.4, 0.4, 0.4});
  p.AddLinRGB({0.4, 0.4, 0.4});
  // 0.3 lies 0.1 from entry 0 (0.2) and 0.1 from entry 1 (0.4). The tie goes to the lower index
  // because only a strictly smaller distance replaces the best.
  EXPECT_EQ(p.FindNearest({0.3, 0.3, 0.3}), 0) << "equal distance: lowest index";
  EXPECT_EQ(p.FindNearest({0.35, 0.35, 0.35}), 1) << "duplicate entries: the first";
  // Green weighs most: a green miss costs more than a blue one.
  TCvPalette256 q;
  q.AddLinRGB({0.5, 0.6, 0.5});
  q.AddLinRGB({0.5, 0.5, 0.7});
  // Entry 0 misses by 0.1 in green and entry 1 by 0.2 in blue. Entry 1 wins, so a green error of
  // 0.1 must cost more than a blue error of 0.2.
  EXPECT_EQ(q.FindNearest({0.5, 0.5, 0.5}), 1);
  EXPECT_EQ(q.FindNearestStdRGB(StdRGBColor(188, 188, 188)), 1);
}

TEST(CvPalette256, LuminanceSearchesAndRange) {
  TCvPalette256 p;
  p.AddRGB(0, 0, 0);
  p.AddRGB(255, 255, 255);
  p.AddRGB(128, 128, 128);
  p.PColors(1)->Skip = true;
  int32_t dark, bright;
  double range;
  // White at index 1 is skipped, so the range runs from black at 0 to the mid gray at 2.
  p.GetLuminanceRange(dark, bright, range);
  EXPECT_EQ(dark, 0);
  EXPECT_EQ(bright, 2);
  EXPECT_DOUBLE_EQ(range, p.GetLinGray(2));
  EXPECT_EQ(p.IndexOfNearestLuminance(0.9), 1) << "the nearest-luminance search does not skip";
  // An entry appended after a skipped one was removed starts without the flag.
  p.Delete(2);
  p.AddRGB(10, 10, 10);
  p.Delete(1);
  p.AddRGB(20, 20, 20);
  EXPECT_FALSE(p.PColors(2)->Skip);
  p.PColors(0)->Skip = p.PColors(1)->Skip = p.PColors(2)->Skip = true;
  // With every entry skipped there is no range, and an Exception is thrown.
  EXPECT_THROW(p.GetLuminanceRange(dark, bright, range), Exception);
}

TEST(CvPalette256, SortByLuminanceIsStableFromStart) {
  TCvPalette256 p;
  p.AddRGB(255, 255, 255);  // stays first: sorting starts at 1
  p.AddRGB(200, 0, 0);
  p.AddRGB(0, 0, 200);
  p.AddRGB(100, 100, 100);
  p.AddRGB(0, 0, 200);
  p.PColors(2)->UsageCount = 42;  // marks the first of the two equal entries
  // Sorting starts at index 1, so white stays first. The two equal blues keep their order:
  // UsageCount 42 travels with the first of them to index 1.
  p.SortByLuminance(1);
  EXPECT_EQ(p.GetStdRGB(0), StdRGBColor(255, 255, 255));
  EXPECT_EQ(p.GetStdRGB(1), StdRGBColor(0, 0, 200));
  EXPECT_EQ(p.PColors(1)->UsageCount, 42);
  EXPECT_EQ(p.GetStdRGB(2), StdRGBColor(0, 0, 200));
  for (int i = 2; i < p.Count(); ++i) EXPECT_LE(p.GetLinGray(i - 1), p.GetLinGray(i));
}

TEST(CvPalette256, ComparisonsAndCopies) {
  TCvPalette256 a, b;
  // An empty palette equals nullptr.
  EXPECT_TRUE(a.IsEqual(nullptr));
  a.AddRGB(1, 2, 3);
  a.AddRGB(4, 5, 6);
  a.SetName("a.pal");
  a.SetAuto(true);
  // AssignColors copies entries only. Name and Auto stay at their defaults, while Clone also
  // copies the name.
  b.AssignColors(&a);
  EXPECT_TRUE(b.IsEqual(&a));
  EXPECT_EQ(b.Name(), "");
  EXPECT_FALSE(b.Auto());
  auto c = a.Clone();
  EXPECT_EQ(c->GetCount(), 2);
  EXPECT_EQ(static_cast<TCvPalette256*>(c.get())->Name(), "a.pal");
  b.Delete(0);
  EXPECT_TRUE(b.IsSubsetOf(&a));
  EXPECT_FALSE(a.IsSubsetOf(&b));
  EXPECT_TRUE(a.ContainsAll(&b));
  TCvPalette256 empty;
  // An empty palette is a subset of any palette, yet a does not ContainsAll an empty one.
  EXPECT_FALSE(a.ContainsAll(&empty));
  EXPECT_TRUE(empty.IsSubsetOf(&a));
  // An absent colour throws instead of returning a sentinel index.
  EXPECT_THROW(a.IndexOfRGBQuad(0x123456), Exception);
  EXPECT_EQ(a.IndexOfRGBQuad(0x040506), 1);
}

TEST(CvPalette256, ComputedIndexesOutsideTheListAreInternalErrors) {
  TCvPalette256 p;
  p.AddRGB(1, 1, 1);
  // Each index-taking accessor throws for any position outside 0..Count-1, above or negative.
  EXPECT_THROW(p.PColors(1), Exception);
  EXPECT_THROW(p.GetLinRGB(-1), Exception);
  EXPECT_THROW(p.Delete(1), Exception);
  TCvColorMask mask;
  mask[3] = true;
  TCvPalette256 q;
  // The mask selects index 3 of a one-entry source, so the copy throws. With only bit 0 set, it
  // copies entry 0.
  EXPECT_THROW(q.AddMaskedColors(mask, &p), Exception);
  mask.reset();
  mask[0] = true;
  q.AddMaskedColors(mask, &p);
  EXPECT_EQ(q.Count(), 1);
}

TEST(CvPalette256, InsertAndBlackWhite) {
  TCvPalette256 p;
  p.SetBlackWhite();
  EXPECT_EQ(p.GetStdRGB(1), StdRGBColor(255, 255, 255));
  // Inserting at 1 shifts white to index 2. Inserting at 5 in a three-entry palette throws.
  p.InsertRGB(1, 9, 9, 9);
  EXPECT_EQ(p.GetStdRGB(1), StdRGBColor(9, 9, 9));
  EXPECT_EQ(p.GetStdRGB(2), StdRGBColor(255, 255, 255));
  EXPECT_THROW(p.InsertRGB(5, 0, 0, 0), Exception);
  // SetWhiteBlack replaces all three entries with two, white first.
  p.SetWhiteBlack();
  EXPECT_EQ(p.Count(), 2);
  EXPECT_EQ(p.GetRGBQuad(0), 0xFFFFFF);
}

TEST(CvPalette256, FillCachesLeavesReadsWithoutWrites) {
  TCvPalette256 p;
  p.AddRGB(10, 20, 30);
  p.AddLinRGB({0.1, 0.2, 0.3});
  // Both entries end with all three caches valid: one was added from sRGB bytes, the other from
  // linear values.
  p.FillCaches();
  for (int i = 0; i < 2; ++i) {
    const TCvColor* c = p.PColors(i);
    EXPECT_TRUE(c->StdRGBValid && c->LinRGBValid && c->LuminanceValid);
  }
}

// The run of lookups a trial dithering's colours go through, against one
// IndexOfOrAddColor per colour: the same entries, usage counts, linear
// values and change events, and an overflow at the same colour. The colours
// repeat; some share their sRGB bytes with others of different linear
// values, with an entry there already, or differ only in the sign of zero.
TEST(CvPalette256, IndexOfOrAddColorsDoesWhatEachLookupDoes) {
  std::vector<TCvLinRGBColor> kinds;
  for (int32_t i = 0; i < 300; ++i)
    kinds.push_back({(i % 7) / 6.0, ((i / 7) % 7) / 6.0, (i / 49) / 6.0});
  kinds.push_back({0.5, 0.5, 0.5});
  kinds.push_back({0.5000001, 0.5, 0.5});  // the same sRGB bytes as the one before
  kinds.push_back({-0.0, 0.0, 0.0});
  kinds.push_back({0.0, 0.0, 0.0});
  // A 32-bit linear congruential generator with a fixed seed. Both cases are reproducible, and
  // (seed >> 8) % AKinds picks only among the first AKinds kinds.
  auto pixels = [&kinds](size_t ACount, size_t AKinds) {
    std::vector<TCvColor> colors(ACount);
    uint32_t seed = 7;
    for (auto& c : colors) {
      seed = seed * 1664525u + 1013904223u;
      c.InitLinRGB(kinds[(seed >> 8) % AKinds]);
    }
    return colors;
  };
  const struct {
    const char* Name;
    std::vector<TCvColor> Colors;
  } cases[] = {
      {"300 kinds and the odd ones", pixels(20000, kinds.size())},
      {"a few", pixels(10, 5)},
  };
  // Both palettes start with linear 0.5 gray and sRGB black. Lookups can then hit entries that
  // already exist, including the 0.5000001 kind, which shares 0.5's bytes.
  for (const auto& c : cases) {
    TCvPalette256 one, run;
    int32_t oneEvents = 0, runEvents = 0;
    for (TCvPalette256* p : {&one, &run}) {
      p->AddLinRGB({0.5, 0.5, 0.5});
      p->AddRGB(0, 0, 0);
    }
    one.SetOnChange([&oneEvents](TCvPalette256*) { ++oneEvents; });
    run.SetOnChange([&runEvents](TCvPalette256*) { ++runEvents; });
    for (const TCvColor& color : c.Colors) one.IndexOfOrAddColor(color);
    run.IndexOfOrAddColors(c.Colors.data(), c.Colors.size());
    ASSERT_EQ(run.Count(), one.Count()) << c.Name;
    EXPECT_EQ(runEvents, oneEvents) << c.Name;
    for (int32_t i = 0; i < one.Count(); ++i) {
      EXPECT_EQ(run.GetStdRGB(i), one.GetStdRGB(i)) << c.Name << ", entry " << i;
      EXPECT_EQ(run.PColors(i)->UsageCount, one.PColors(i)->UsageCount) << c.Name << ", entry " << i;
      const TCvLinRGBColor a = run.GetLinRGB(i), b = one.GetLinRGB(i);
      // memcmp compares bits, so it catches a -0.0 stored where 0.0 was expected, which == on
      // doubles would pass.
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.Name << ", entry " << i;
    }
  }
  // More colours than a palette holds: both stop at the same one.
  std::vector<TCvColor> many(2000);
  for (size_t i = 0; i < many.size(); ++i)
    many[i].InitStdRGBBytes(uint8_t(i), uint8_t(i >> 8), uint8_t(i % 3 == 0 ? 0 : 9));
  TCvPalette256 one, run;
  size_t stoppedAt = 0;
  try {
    for (; stoppedAt < many.size(); ++stoppedAt) one.IndexOfOrAddColor(many[stoppedAt]);
  } catch (const ETooManyColors&) {
  }
  ASSERT_LT(stoppedAt, many.size());
  EXPECT_THROW(run.IndexOfOrAddColors(many.data(), many.size()), ETooManyColors);
  EXPECT_EQ(run.Count(), one.Count());
}

// A full palette still finds its colours: a later run of lookups, whose own
// table has not met them, finds every one without an error, and only a
// colour it does not hold overflows.
TEST(CvPalette256, IndexOfOrAddColorsFindsTheColoursOfAFullPalette) {
  std::vector<TCvColor> all(TCvPalette256::Capacity);
  for (size_t i = 0; i < all.size(); ++i)
    all[i].InitStdRGBBytes(uint8_t(i % 9 * 31), uint8_t(i / 9 % 9 * 31), uint8_t(i / 81 * 31));
  TCvPalette256 p;
  p.IndexOfOrAddColors(all.data(), all.size());
  ASSERT_EQ(p.Count(), TCvPalette256::Capacity);
  // Reversed and then forward, so every colour is met twice and every UsageCount reaches 2.
  std::vector<TCvColor> again(all.rbegin(), all.rend());
  again.insert(again.end(), all.begin(), all.end());
  p.IndexOfOrAddColors(again.data(), again.size());
  EXPECT_EQ(p.Count(), TCvPalette256::Capacity);
  for (int32_t i = 0; i < p.Count(); ++i) {
    EXPECT_EQ(p.GetStdRGB(i), all[size_t(i)].GetStdRGB()) << "entry " << i;
    EXPECT_EQ(p.PColors(i)->UsageCount, 2) << "entry " << i;
  }
  TCvColor other;
  other.InitStdRGBBytes(1, 2, 3);
  try {
    p.IndexOfOrAddColors(&other, 1);
    ADD_FAILURE() << "a colour more was taken";
  } catch (const ETooManyColors& e) {
    // Message() carries the same text that what() gives in the limit test.
    EXPECT_EQ(e.Message(), "Too many colors");
  }
  EXPECT_EQ(p.Count(), TCvPalette256::Capacity);
}
