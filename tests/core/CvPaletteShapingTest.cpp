/*
 * Exercises TCvPalette256 operations that reshape a palette: mix tables, pair insertion under a
 * size limit, linear scaling, farthest-colour selection, extension from a working palette, and
 * fixed generators. Small helpers build palettes from byte colours or from linear gray values.
 * Most checks compare indexes, Skip flags or exact colours, so they pin both the order of entries
 * and which ones are marked unusable. Several operations also rewrite their source argument or
 * report dark and bright indexes through out parameters, and the tests check those side effects
 * too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/CvPalette.h"

namespace {

TCvStdRGBColor ShapingRgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }

TCvPalette256 Palette(std::initializer_list<TCvStdRGBColor> AColors) {
  TCvPalette256 p;
  for (const auto& c : AColors) p.AddStdRGB(c);
  return p;
}

TCvPalette256 Grays(std::initializer_list<double> ALinear) {
  TCvPalette256 p;
  for (double v : ALinear) p.AddLinRGB({v, v, v});
  return p;
}

}  // namespace

TEST(CvPaletteShaping, BuildMixesFillsPadsAndSkipsMirroredPairs) {
  const TCvPalette256 base = Palette({ShapingRgb(0, 0, 0), ShapingRgb(255, 0, 0), ShapingRgb(0, 0, 255)});
  TCvPalette256 mix;
  // A side of 4 makes a 4 × 4 table whose entry i × 4 + j mixes base colours i and j; row and
  // column 3 have no base colour.
  mix.BuildMixes(&base, 100, 4);
  ASSERT_EQ(mix.Count(), 16);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const TCvColor& e = *mix.PColors(i * 4 + j);
      const bool pad = i == 3 || j == 3;
      // Padding is black and skipped; the lower triangle mirrors the upper and is skipped too.
      EXPECT_EQ(e.Skip, pad || j < i) << i << "," << j;
      if (pad) {
        EXPECT_EQ(e.GetStdRGB(), ShapingRgb(0, 0, 0));
      }
    }
  }
  // Red and blue averaged in linear light give (0.5, 0, 0.5).
  const TCvLinRGBColor m = mix.GetLinRGB(1 * 4 + 2);
  EXPECT_DOUBLE_EQ(m.R, 0.5);
  EXPECT_DOUBLE_EQ(m.G, 0.0);
  EXPECT_DOUBLE_EQ(m.B, 0.5);
}

TEST(CvPaletteShaping, BuildMixesWithZeroDifferenceKeepsOnlyEqualLuminance) {
  // Colours 1 and 2 are the same white, so their pair has no luminance difference.
  const TCvPalette256 base = Palette({ShapingRgb(0, 0, 0), ShapingRgb(255, 255, 255), ShapingRgb(255, 255, 255)});
  TCvPalette256 mix;
  // Side 0 sizes the table to the base, 3 × 3; limit 0 keeps only pairs of equal luminance.
  mix.BuildMixes(&base, 0, 0);
  ASSERT_EQ(mix.Count(), 9);
  // Usable: the diagonal and entry 5, the two whites (1, 2); black-white pairs and the lower
  // triangle are skipped.
  const bool usable[9] = {true, false, false, false, true, true, false, false, true};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(!mix.PColors(k)->Skip, usable[k]) << k;
}

TEST(CvPaletteShaping, MixTablesLargerThanThePaletteAreRefusedUnchanged) {
  const TCvPalette256 base = Palette({ShapingRgb(0, 0, 0), ShapingRgb(255, 255, 255)});
  TCvPalette256 mix = Palette({ShapingRgb(1, 2, 3)});
  // 28 × 28 = 784 entries exceed the palette, and the throw leaves the target untouched.
  EXPECT_THROW(mix.BuildMixes(&base, 100, 28), ETooManyColors);
  EXPECT_EQ(mix.Count(), 1);
  TCvPalette256 cross;
  cross.BuildCrossMixes(&base, &base);
  ASSERT_EQ(cross.Count(), 4);
  // Entry 1 mixes black and white: 0.5 in linear light.
  EXPECT_EQ(cross.GetLinRGB(1), LinRGBColor(0.5, 0.5, 0.5));
  // Cross mixes do not skip the mirrored pair (1, 0).
  EXPECT_FALSE(cross.PColors(2)->Skip);
}

TEST(CvPaletteShaping, AddColorPairCases) {
  const TCvPalette256 pair = Palette({ShapingRgb(200, 0, 0), ShapingRgb(0, 0, 200)});
  int32_t i0 = -1, i1 = -1;

  TCvPalette256 empty;
  // An empty palette simply receives both colours.
  empty.AddColorPair(&pair, 4, i0, i1);
  EXPECT_TRUE(empty.IsEqual(&pair));
  EXPECT_EQ(i0, 0);
  EXPECT_EQ(i1, 1);

  // Over the limit: the palette becomes the two nearest entries.
  TCvPalette256 over = Palette({ShapingRgb(0, 0, 0), ShapingRgb(0, 0, 255), ShapingRgb(255, 0, 0)});
  // The limit 2 is below the current count 3.
  over.AddColorPair(&pair, 2, i0, i1);
  const TCvPalette256 expectOver = Palette({ShapingRgb(255, 0, 0), ShapingRgb(0, 0, 255)});
  EXPECT_TRUE(over.IsEqual(&expectOver));
  EXPECT_EQ(i0, 0);
  EXPECT_EQ(i1, 1);

  // Full: nearest entries, nothing added.
  TCvPalette256 full = Palette({ShapingRgb(0, 0, 0), ShapingRgb(0, 0, 255), ShapingRgb(255, 0, 0)});
  full.AddColorPair(&pair, 3, i0, i1);
  EXPECT_EQ(full.Count(), 3);
  // Red (200, 0, 0) maps to the existing red at 2, blue to the blue at 1.
  EXPECT_EQ(i0, 2);
  EXPECT_EQ(i1, 1);

  // One free entry, both missing: red (200) is farther from its nearest
  // entry than blue (10 away from 210), so red gets the entry.
  TCvPalette256 oneFree = Palette({ShapingRgb(0, 0, 0), ShapingRgb(0, 0, 210)});
  oneFree.AddColorPair(&pair, 3, i0, i1);
  EXPECT_EQ(oneFree.Count(), 3);
  EXPECT_EQ(i0, 2);
  EXPECT_EQ(oneFree.GetStdRGB(2), ShapingRgb(200, 0, 0));
  EXPECT_EQ(i1, 1);

  // Equal distances: the second colour is added.
  const TCvPalette256 grayPair = Palette({ShapingRgb(100, 100, 100), ShapingRgb(100, 100, 100)});
  TCvPalette256 tie = Palette({ShapingRgb(0, 0, 0)});
  tie.AddColorPair(&grayPair, 2, i0, i1);
  // The first gray maps to black at index 0 and the second is appended as index 1.
  EXPECT_EQ(i0, 0);
  EXPECT_EQ(i1, 1);

  // Room enough: present colours are counted, missing ones appended.
  TCvPalette256 room = Palette({ShapingRgb(0, 0, 200)});
  room.AddColorPair(&pair, 8, i0, i1);
  EXPECT_EQ(i0, 1);
  // The existing blue at 0 serves colour 1; red is appended as index 1.
  EXPECT_EQ(i1, 0);
  // Reusing an existing entry increments its usage count.
  EXPECT_EQ(room.PColors(0)->UsageCount, 1);

  const TCvPalette256 three = Palette({ShapingRgb(0, 0, 0), ShapingRgb(1, 1, 1), ShapingRgb(2, 2, 2)});
  // The source must hold exactly two colours.
  EXPECT_THROW(room.AddColorPair(&three, 8, i0, i1), Exception);
}

TEST(CvPaletteShaping, ScaleToWhiteAndBlack) {
  TCvPalette256 p = Grays({0.1, 0.25});
  p.AddLinRGB({0.5, 0.2, 0.0});
  // The largest channel in the range, 0.5, is scaled to 1, so every value doubles: 0.25 → 0.5, 0.2
  // → 0.4.
  p.ScaleToWhite(1, 0);  // 0 means up to the last entry
  EXPECT_DOUBLE_EQ(p.GetLinRGB(0).R, 0.1) << "entries before the range stay";
  EXPECT_DOUBLE_EQ(p.GetLinRGB(1).R, 0.5);
  EXPECT_DOUBLE_EQ(p.GetLinRGB(2).R, 1.0);
  EXPECT_DOUBLE_EQ(p.GetLinRGB(2).G, 0.4);

  TCvPalette256 q = Grays({0.5, 1.0});
  q.AddLinRGB({1.0, 0.75, 0.25});
  // With the smallest channel m = 0.25, each value becomes (v − m) / (1 − m): 0.5 → 1/3, 0.25 → 0,
  // 1 stays 1.
  q.ScaleToBlack(0, 0);
  EXPECT_DOUBLE_EQ(q.GetLinRGB(0).R, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(q.GetLinRGB(1).R, 1.0) << "white stays white";
  EXPECT_DOUBLE_EQ(q.GetLinRGB(2).B, 0.0);

  TCvPalette256 white = Grays({1.0, 1.0});
  // With nothing to stretch, all-white and all-black palettes come back unchanged.
  white.ScaleToBlack(0, 0);
  TCvPalette256 black = Grays({0.0, 0.0});
  black.ScaleToWhite(0, 0);
  EXPECT_EQ(white.GetLinRGB(0), LinRGBColor(1, 1, 1));
  EXPECT_EQ(black.GetLinRGB(1), LinRGBColor(0, 0, 0));
}

TEST(CvPaletteShaping, AddFarthestColorsRanksByLargestDistance) {
  TCvPalette256 p = Grays({0.0});
  TCvPalette256 candidates = Grays({0.0, 0.1, 1.0});
  candidates.AddLinRGB({1.0, 0.0, 0.0});
  // The count passed is the target total, so two colours are added; the black candidate is already
  // present.
  p.AddFarthestColors(&candidates, 3);
  ASSERT_EQ(p.Count(), 3);
  // White is farthest from black and is taken first.
  EXPECT_EQ(p.GetStdRGB(1), ShapingRgb(255, 255, 255));
  // Dark gray lies 0.9 from white, red only 0.887: ranking by the nearest
  // chosen colour would have picked red instead.
  EXPECT_DOUBLE_EQ(p.GetLinRGB(2).R, 0.1);
  EXPECT_FALSE(p.PColors(2)->Skip);
}

TEST(CvPaletteShaping, ExtendFromPaletteFullWithNothingInCommon) {
  TCvPalette256 fixed;
  fixed.FillGRBBright(205);
  TCvPalette256 work = Palette({ShapingRgb(10, 20, 30), ShapingRgb(120, 30, 60), ShapingRgb(250, 240, 230)});
  int32_t dark = -1, bright = -1;
  // The 16-entry palette is already at the limit and shares no colour with work, so nothing is
  // added and false is returned.
  EXPECT_FALSE(fixed.ExtendFromPalette(&work, 16, dark, bright));
  EXPECT_EQ(fixed.Count(), 16);
  EXPECT_EQ(dark, 0);
  // Dark and bright are the indexes of black and white in the extended palette.
  EXPECT_EQ(bright, 15);
  const TCvPalette256 expected = Palette({ShapingRgb(0, 0, 0), ShapingRgb(255, 255, 255)});
  // Work is replaced by just the black and white entries.
  EXPECT_TRUE(work.IsEqual(&expected));
}

TEST(CvPaletteShaping, ExtendFromPaletteGrowsWithSpreadColours) {
  TCvPalette256 fixed = Grays({0.0, 1.0});
  TCvPalette256 work = Grays({1.0, 0.7, 0.0, 0.3});
  int32_t dark = -1, bright = -1;
  // Black and white are already present, leaving room for exactly 0.3 and 0.7.
  EXPECT_TRUE(fixed.ExtendFromPalette(&work, 4, dark, bright));
  ASSERT_EQ(fixed.Count(), 4);
  EXPECT_EQ(fixed.GetStdRGB(0), ShapingRgb(0, 0, 0));
  EXPECT_EQ(fixed.GetStdRGB(1), ShapingRgb(255, 255, 255));
  EXPECT_DOUBLE_EQ(fixed.GetLinRGB(2).R, 0.3) << "added colours come after, by luminance";
  EXPECT_DOUBLE_EQ(fixed.GetLinRGB(3).R, 0.7);
  EXPECT_EQ(dark, 0);
  EXPECT_EQ(bright, 1);
  ASSERT_EQ(work.Count(), 4);
  EXPECT_DOUBLE_EQ(work.GetLinRGB(1).R, 0.3) << "the working palette is sorted";
}

TEST(CvPaletteShaping, ExtendFromPaletteWithOneFreeEntry) {
  TCvPalette256 fixed = Grays({0.0, 1.0});
  TCvPalette256 work = Grays({0.6, 0.2});
  int32_t dark = -1, bright = -1;
  // One free entry for two candidates leads to false.
  EXPECT_FALSE(fixed.ExtendFromPalette(&work, 3, dark, bright));
  // 0.6 is farther from white than 0.2 from black, so it takes the entry.
  ASSERT_EQ(fixed.Count(), 3);
  EXPECT_NEAR(fixed.GetLinRGB(2).R, 0.6, 0.005);
  const TCvPalette256 expected = Palette({ShapingRgb(0, 0, 0), ShapingRgb(255, 255, 255)});
  // Work is again reduced to black and white.
  EXPECT_TRUE(work.IsEqual(&expected));
}

TEST(CvPaletteShaping, ExtendFromPaletteTrimsAnOverfullPalette) {
  TCvPalette256 fixed = Palette({ShapingRgb(255, 255, 255), ShapingRgb(255, 0, 0), ShapingRgb(0, 0, 0), ShapingRgb(0, 0, 255)});
  TCvPalette256 work = Palette({ShapingRgb(255, 0, 0), ShapingRgb(0, 255, 0)});
  int32_t dark = -1, bright = -1;
  // Four fixed colours exceed the limit 3; blue is dropped, green is not added, and the rest is
  // sorted by luminance.
  EXPECT_TRUE(fixed.ExtendFromPalette(&work, 3, dark, bright));
  const TCvPalette256 expected = Palette({ShapingRgb(0, 0, 0), ShapingRgb(255, 0, 0), ShapingRgb(255, 255, 255)});
  EXPECT_TRUE(fixed.IsEqual(&expected));
  EXPECT_TRUE(work.IsEqual(&expected));
  EXPECT_EQ(dark, 0);
  EXPECT_EQ(bright, 2);
}

TEST(CvPaletteShaping, FillCorners16) {
  TCvPalette256 bw;
  bw.SetBlackWhite();
  TCvPalette256 p;
  // Only the corner colours present in the source are kept.
  p.FillCorners16(&bw);
  const TCvPalette256 expected = Palette({ShapingRgb(0, 0, 0), ShapingRgb(255, 255, 255)});
  EXPECT_TRUE(p.IsEqual(&expected));

  TCvPalette256 rgb;
  rgb.FillRGB111();
  p.FillCorners16(&rgb);
  ASSERT_EQ(p.Count(), 8);
  // The eight RGB111 colours come out in rising gray order.
  for (int i = 1; i < 8; ++i) EXPECT_LE(p.GetLinGray(i - 1), p.GetLinGray(i));
}

TEST(CvPaletteShaping, Generators) {
  struct Case {
    const char* name;
    void (*fill)(TCvPalette256&);
    int count;
    int index;
    TCvStdRGBColor colour;
  };
  // Bit layouts read off the cases: BGR111 has red in bit 0 and blue in bit 2, RGB111 the reverse,
  // GRB111 has red in bit 1 and green in bit 2. GRBBright has blue 1, red 2, green 4 and a bright
  // bit 8. In GRBBrightLevels(10, 200, 20, 250) the arguments are dim off, dim on, bright off,
  // bright on: index 3 is dim red+blue, index 12 bright green. RGB222 puts red in bits 4–5 and
  // blue in bits 0–1, and BGR222Levels maps each 2-bit level through the given table.
  const Case cases[] = {
      {"BGR111", [](TCvPalette256& p) { p.FillBGR111(); }, 8, 1, ShapingRgb(255, 0, 0)},
      {"BGR111 blue", [](TCvPalette256& p) { p.FillBGR111(); }, 8, 4, ShapingRgb(0, 0, 255)},
      {"RGB111", [](TCvPalette256& p) { p.FillRGB111(); }, 8, 1, ShapingRgb(0, 0, 255)},
      {"RGB111 red", [](TCvPalette256& p) { p.FillRGB111(); }, 8, 4, ShapingRgb(255, 0, 0)},
      {"GRB111", [](TCvPalette256& p) { p.FillGRB111(); }, 8, 2, ShapingRgb(255, 0, 0)},
      {"GRB111 green", [](TCvPalette256& p) { p.FillGRB111(); }, 8, 4, ShapingRgb(0, 255, 0)},
      {"GRBBright 1", [](TCvPalette256& p) { p.FillGRBBright(205); }, 16, 1, ShapingRgb(0, 0, 205)},
      {"GRBBright 2", [](TCvPalette256& p) { p.FillGRBBright(205); }, 16, 2, ShapingRgb(205, 0, 0)},
      {"GRBBright 4", [](TCvPalette256& p) { p.FillGRBBright(205); }, 16, 4, ShapingRgb(0, 205, 0)},
      {"GRBBright 8", [](TCvPalette256& p) { p.FillGRBBright(205); }, 16, 8, ShapingRgb(0, 0, 0)},
      {"GRBBright 15", [](TCvPalette256& p) { p.FillGRBBright(205); }, 16, 15, ShapingRgb(255, 255, 255)},
      {"GRBBrightLevels 3", [](TCvPalette256& p) { p.FillGRBBrightLevels(10, 200, 20, 250); }, 16, 3,
       ShapingRgb(200, 10, 200)},
      {"GRBBrightLevels 12", [](TCvPalette256& p) { p.FillGRBBrightLevels(10, 200, 20, 250); }, 16, 12,
       ShapingRgb(20, 250, 20)},
      {"GRBBrightNearest 6", [](TCvPalette256& p) { p.FillGRBBrightNearest(nullptr); }, 16, 6,
       ShapingRgb(188, 188, 0)},
      {"GRBBrightNearest 9", [](TCvPalette256& p) { p.FillGRBBrightNearest(nullptr); }, 16, 9,
       ShapingRgb(0, 0, 255)},
      {"Gray4", [](TCvPalette256& p) { p.FillGray4(); }, 4, 2, ShapingRgb(170, 170, 170)},
      {"RGB222", [](TCvPalette256& p) { p.FillRGB222(); }, 64, 16 + 3, ShapingRgb(85, 0, 255)},
      {"BGR222", [](TCvPalette256& p) { p.FillBGR222(); }, 64, 16 + 3, ShapingRgb(255, 0, 85)},
      {"BGR222Levels", [](TCvPalette256& p) { p.FillBGR222Levels({0, 1, 2, 3}); }, 64, 32 + 4 + 1,
       ShapingRgb(1, 1, 2)},
      {"BGR233 1", [](TCvPalette256& p) { p.FillBGR233(); }, 256, 1, ShapingRgb(36, 0, 0)},
      {"BGR233 5", [](TCvPalette256& p) { p.FillBGR233(); }, 256, 5, ShapingRgb(182, 0, 0)},
      {"BGR233 8", [](TCvPalette256& p) { p.FillBGR233(); }, 256, 8 * 6, ShapingRgb(0, 219, 0)},
      {"BGR233 64", [](TCvPalette256& p) { p.FillBGR233(); }, 256, 64, ShapingRgb(0, 0, 85)},
      {"BGR233 255", [](TCvPalette256& p) { p.FillBGR233(); }, 256, 255, ShapingRgb(255, 255, 255)},
  };
  for (const Case& c : cases) {
    // Generators must discard prior entries and their Skip flags, so the palette starts with three
    // skipped-first grays.
    TCvPalette256 p = Grays({0.5, 0.5, 0.5});
    p.PColors(0)->Skip = true;
    c.fill(p);
    ASSERT_EQ(p.Count(), c.count) << c.name;
    EXPECT_EQ(p.GetStdRGB(c.index), c.colour) << c.name;
    EXPECT_FALSE(p.PColors(0)->Skip) << c.name << ": generated entries start fresh";
  }
}

TEST(CvPaletteShaping, GeneratorNotifications) {
  int events = 0;
  TCvPalette256 p;
  // The callback counts change notifications.
  p.SetOnChange([&](TCvPalette256*) { ++events; });
  p.FillBGR233();
  p.FillGRBBrightLevels(0, 1, 2, 3);
  EXPECT_EQ(events, 0) << "direct generators are silent";
  p.FillGray4();
  EXPECT_EQ(events, 5) << "Clear and four appends";
}

TEST(CvPaletteShaping, FillGRBBrightNearestSnapsToThePalette) {
  TCvPalette256 target = Palette({ShapingRgb(0, 0, 0), ShapingRgb(0, 0, 160), ShapingRgb(255, 255, 255)});
  TCvPalette256 p;
  // Each generated colour is snapped to the nearest target colour: dim blue becomes (0, 0, 160),
  // white and black stay.
  p.FillGRBBrightNearest(&target);
  EXPECT_EQ(p.GetStdRGB(1), ShapingRgb(0, 0, 160));
  EXPECT_EQ(p.GetStdRGB(15), ShapingRgb(255, 255, 255));
  EXPECT_EQ(p.GetStdRGB(8), ShapingRgb(0, 0, 0));
}
