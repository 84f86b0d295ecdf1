/*
 * Exercises TCvPaletteList4, which lists sets of four palette indexes, and TCvPalette256List, an
 * owning ordered list of palettes. Fill builds palettes of distinct colours, and
 * ExpectDistinctSets checks that no set repeats an index and no two sets match after sorting. The
 * factories differ in which indexes each set must hold: none (Create), two or three given ones
 * (CreateWith2/3), or fixed colours or a mask taken from TCvDestEngineOptions. Expected counts are
 * binomial coefficients over the indexes still free.
 */
#include "core/CvPaletteSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/CvDestEngineOptions.h"

namespace {
// N distinct colours, entry 0 black.
void Fill(TCvPalette256& P, int N) {
  // For N up to 16 the channel bytes stay in range (15 × 15 = 225, 255 − 11 × 15 = 90) and the
  // green values keep each entry distinct.
  for (int i = 0; i < N; ++i) P.AddRGB(uint8_t(i * 15), uint8_t(255 - i * 11), uint8_t(i * 7));
  // Entry 0 would otherwise be (0, 255, 0).
  P.PColors(0)->InitStdRGBBytes(0, 0, 0);
}

// Every set is four distinct indexes and no two sets are the same.
void ExpectDistinctSets(const TCvPaletteList4& L) {
  std::set<std::array<int32_t, 4>> seen;
  for (int32_t i = 0; i < L.Count(); ++i) {
    auto s = L.Items(i);
    // Sorting a copy lets adjacent_find detect a repeated index and the std::set detect the same
    // set in another order.
    std::sort(s.begin(), s.end());
    EXPECT_TRUE(std::adjacent_find(s.begin(), s.end()) == s.end()) << i;
    EXPECT_TRUE(seen.insert(s).second) << "set " << i << " repeats";
  }
}

bool Holds(const TCvPalette4& S, int32_t AIndex) { return std::find(S.begin(), S.end(), AIndex) != S.end(); }
}  // namespace

TEST(CvPaletteList4, AllSetsOfAPalette) {
  struct Case {
    int Colors, Sets;
  };
  // Counts are C(n, 4): three colours give none, C(5, 4) = 5, C(16, 4) = 1820.
  for (const Case c : {Case{3, 0}, Case{4, 1}, Case{5, 5}, Case{16, 1820}}) {
    TCvPalette256 p;
    Fill(p, c.Colors);
    auto list = TCvPaletteList4::Create(&p);
    EXPECT_EQ(list->Count(), c.Sets) << c.Colors;
    EXPECT_EQ(list->Palette(), &p);
    EXPECT_EQ(list->FixedCount(), 0);
    if (c.Colors == 16) {
      // Sets come in lexicographic index order.
      EXPECT_EQ(list->Items(0), (TCvPalette4{0, 1, 2, 3}));
      EXPECT_EQ(list->Items(1), (TCvPalette4{0, 1, 2, 4}));
      EXPECT_EQ(list->Items(1819), (TCvPalette4{12, 13, 14, 15}));
      ExpectDistinctSets(*list);
    }
  }
}

TEST(CvPaletteList4, DuplicateColoursMakeNoExtraSets) {
  TCvPalette256 p;
  Fill(p, 5);
  p.AddRGB(0, 0, 0);  // a second black
  auto list = TCvPaletteList4::Create(&p);
  EXPECT_EQ(list->Count(), 5);
  // The duplicate black at index 5 never appears, so the count stays C(5, 4).
  for (int32_t i = 0; i < list->Count(); ++i) EXPECT_FALSE(Holds(list->Items(i), 5));
}

TEST(CvPaletteList4, SetsHoldingGivenEntries) {
  TCvPalette256 p;
  Fill(p, 16);
  auto two = TCvPaletteList4::CreateWith2(&p, 0, 5);
  // The two given indexes lead each set and two of the other 14 follow: C(14, 2) = 91.
  EXPECT_EQ(two->Count(), 91);
  for (int32_t i = 0; i < two->Count(); ++i) {
    EXPECT_EQ(two->Items(i)[0], 0);
    EXPECT_EQ(two->Items(i)[1], 5);
  }
  ExpectDistinctSets(*two);
  auto three = TCvPaletteList4::CreateWith3(&p, 2, 7, 9);
  // Three given indexes plus one of the remaining 13.
  EXPECT_EQ(three->Count(), 13);
}

TEST(CvPaletteList4, OneFixedColourLeadsEverySet) {
  TCvPalette256 p;
  Fill(p, 16);
  auto o = TCvDestEngineOptions::Create();
  o->GetFixedPalette()->AddRGB(0, 0, 0);
  auto list = TCvPaletteList4::CreateFromOptions(o.get(), &p);
  // Black already sits in the palette, so it is fixed and three of the other 15 are chosen: C(15,
  // 3) = 455.
  EXPECT_EQ(list->Count(), 455);
  EXPECT_EQ(list->FixedCount(), 1);
  EXPECT_NE(list->Palette(), &p) << "works on its own copy";
  for (int32_t i = 0; i < list->Count(); ++i) ASSERT_EQ(list->Items(i)[0], 0) << i;
  ExpectDistinctSets(*list);

  // Black keeps the first place; the others follow by rising luminance.
  TCvPalette256 out;
  // The last set; GetPalette reorders the colours it copies out.
  list->GetPalette(454, &out);
  ASSERT_EQ(out.Count(), 4);
  EXPECT_EQ(out.GetStdRGB(0), StdRGBColor(0, 0, 0));
  EXPECT_LE(out.GetLinGray(1), out.GetLinGray(2));
  EXPECT_LE(out.GetLinGray(2), out.GetLinGray(3));
}

TEST(CvPaletteList4, FixedColoursNotInThePaletteJoinIt) {
  TCvPalette256 p;
  Fill(p, 6);
  auto o = TCvDestEngineOptions::Create();
  o->GetFixedPalette()->AddRGB(1, 2, 3);
  o->GetFixedPalette()->AddRGB(4, 5, 6);
  auto list = TCvPaletteList4::CreateFromOptions(o.get(), &p);
  // The two fixed colours are appended as entries 6 and 7 and lead every set.
  EXPECT_EQ(list->Palette()->Count(), 8);
  // C(6, 2) = 15.
  EXPECT_EQ(list->Count(), 15);  // two of the six others
  EXPECT_EQ(list->Items(0), (TCvPalette4{6, 7, 0, 1}));
}

TEST(CvPaletteList4, SixFixedColoursAreTheWholeChoice) {
  TCvPalette256 p;
  Fill(p, 16);
  auto o = TCvDestEngineOptions::Create();
  for (int i = 0; i < 6; ++i) o->GetFixedPalette()->AddRGB(uint8_t(10 + i), 0, 0);
  auto list = TCvPaletteList4::CreateFromOptions(o.get(), &p);
  // Six fixed colours become the whole palette, so C(6, 4) = 15 sets with nothing counted as
  // fixed.
  EXPECT_EQ(list->Count(), 15);
  EXPECT_EQ(list->FixedCount(), 0);
  EXPECT_EQ(list->Palette()->Count(), 6);
}

TEST(CvPaletteList4, CustomModeUsesTheMaskedColours) {
  TCvPalette256 p;
  Fill(p, 16);
  auto o = TCvDestEngineOptions::Create();
  o->SetPaletteMode(TCvPaletteMode::pmCustom);
  TCvColorMask m;
  for (int i : {1, 3, 5, 7, 9, 11}) m.set(i);
  o->SetColorMask(m);
  auto six = TCvPaletteList4::CreateFromOptions(o.get(), &p);
  // In custom mode only the six masked indexes are used: C(6, 4) = 15.
  EXPECT_EQ(six->Count(), 15);
  for (int32_t i = 0; i < six->Count(); ++i)
    for (int32_t index : six->Items(i)) EXPECT_TRUE(m.test(index)) << index;

  m.reset();
  m.set(2);
  m.set(4);
  o->SetColorMask(m);
  auto two = TCvPaletteList4::CreateFromOptions(o.get(), &p);
  // Two masked colours are held by every set, with two of the other 14 added: C(14, 2) = 91, yet
  // FixedCount stays 0.
  EXPECT_EQ(two->Count(), 91) << "every set holds both chosen colours";
  EXPECT_EQ(two->FixedCount(), 0);
  for (int32_t i = 0; i < two->Count(); ++i) EXPECT_TRUE(Holds(two->Items(i), 2) && Holds(two->Items(i), 4));
}

TEST(CvPaletteList4, IndexesOutsideTheListAreInternalErrors) {
  TCvPalette256 p;
  Fill(p, 5);
  auto list = TCvPaletteList4::Create(&p);
  EXPECT_THROW(list->Items(5), Exception);
  EXPECT_THROW(list->Items(-1), Exception);
  // Index 5 does not exist in a five-colour palette.
  EXPECT_THROW(TCvPaletteList4::CreateWith2(&p, 0, 5), Exception) << "an index beyond the palette";
}

TEST(CvPalette256List, OwnsAndReorders) {
  TCvPalette256List l;
  EXPECT_EQ(l.Count(), 0);
  l.Add()->AddRGB(1, 1, 1);
  l.Add()->AddRGB(2, 2, 2);
  // AddFirst prepends, giving order 0, 1, 2 by red byte.
  l.AddFirst()->AddRGB(0, 0, 0);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Palettes(0)->GetStdRGB(0).R, 0);
  // Moving the first palette to the end gives 1, 2, 0.
  l.Move(0, 2);
  EXPECT_EQ(l.Palettes(0)->GetStdRGB(0).R, 1);
  EXPECT_EQ(l.Palettes(2)->GetStdRGB(0).R, 0);
  // Deleting the middle gives 1, 0; index 2 is then past the end.
  l.Delete(1);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Palettes(1)->GetStdRGB(0).R, 0);
  EXPECT_THROW(l.Delete(2), Exception);
}
