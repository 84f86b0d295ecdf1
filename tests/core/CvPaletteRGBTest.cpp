/*
 * Exercises TCvPaletteRGB, a palette described by a grid of per-channel levels rather than a
 * stored list of entries. Each test builds one through a static factory (Create by type,
 * CreateBits by bit counts, CreatePWM or a named variant), then reads colours by index, searches
 * by colour or compares the optional gray sub-palette. Out-of-grid indexes and colours are
 * expected to raise Exception rather than wrap or clamp. The factories share one result type, so
 * level tables, gray palettes and searches are checked the same way for every kind.
 */
#include "core/CvPaletteRGB.h"

#include <gtest/gtest.h>

TEST(CvPaletteRGB, CaptionsFollowTheMembers) {
  EXPECT_STREQ(PaletteTypeCaption(TCvPaletteType::ptRGB888), "RGB888");
  // ptSymbOS has an empty caption, so callers showing captions must cope with "".
  EXPECT_STREQ(PaletteTypeCaption(TCvPaletteType::ptSymbOS), "");
  EXPECT_STREQ(PaletteTypeCaption(TCvPaletteType::ptPentEvoPWM3), "Pentevo + PWM 3 bit");
  EXPECT_STREQ(PaletteTypeCaption(TCvPaletteType::ptCommandore64Light), "Light");
  EXPECT_STREQ(PaletteTypeCaption(TCvPaletteType::ptAtariSTE), "Atari STE");
  // Pins the numeric value of ptAtariSTE, so inserting or reordering enum members before it fails
  // here.
  EXPECT_EQ(static_cast<int>(TCvPaletteType::ptAtariSTE), 103);
}

TEST(CvPaletteRGB, RGB332Layout) {
  auto p = TCvPaletteRGB::Create(TCvPaletteType::ptRGB332, false);
  EXPECT_EQ(p->GetCount(), 256);
  EXPECT_EQ(p->GetStdRGB(255), StdRGBColor(255, 255, 255));
  // Blue has 2 bits (levels 0, 85, 170, 255) in the lowest index bits, so index 1 is the first
  // blue step.
  EXPECT_EQ(p->GetStdRGB(1), StdRGBColor(0, 0, 85));
  // Index 4 is binary 100, the first step of the 3-bit green field; green levels step by 0x24 =
  // 36, packed in the middle byte.
  EXPECT_EQ(p->GetRGBQuad(4), 0x002400);
  EXPECT_FALSE(p->UseGray());
  // Without a gray sub-palette, gray searches throw instead of falling back to a colour search.
  EXPECT_THROW(p->FindNearestGrayLin({0.5, 0.5, 0.5}), Exception);
  EXPECT_THROW(p->GetStdRGB(256), Exception) << "an index past the palette must not wrap";
  EXPECT_THROW(p->GetLinRGB(-1), Exception);
}

TEST(CvPaletteRGB, GrayPalettes) {
  auto p = TCvPaletteRGB::Create(TCvPaletteType::ptRGB111, true);
  EXPECT_EQ(p->GetCount(), 8);
  ASSERT_TRUE(p->UseGray());
  // A 1-bit-per-channel grid yields only black and white as grays.
  EXPECT_EQ(p->GrayPalette()->Count(), 2);
  EXPECT_EQ(p->GrayPalette()->GetStdRGB(1), StdRGBColor(255, 255, 255));
  // With 6 green levels against 5 red and blue bits, some "gray" entries cannot have equal bytes,
  // which the tinted count confirms.
  auto q = TCvPaletteRGB::CreateBits(5, 6, 5, true);
  const TCvPalette256* grays = q->GrayPalette();
  ASSERT_EQ(grays->Count(), 32);
  int tinted = 0;
  for (int i = 0; i < 32; ++i) {
    const TCvStdRGBColor c = grays->GetStdRGB(i);
    if (!(c.R == c.G && c.G == c.B)) ++tinted;
    uint8_t r, g, b;
    // GetLevelIndexes throws for colours off the grid, so passing here shows each gray lies on the
    // grid.
    q->GetLevelIndexes(c, r, g, b);  // every gray is a colour of the palette
  }
  EXPECT_GT(tinted, 0);
  TCvColor mid;
  mid.InitGray(0.2);
  const int32_t gi = q->FindNearestGray(mid);
  // FindNearestGray returns an index into the gray sub-palette, not into the full grid.
  EXPECT_EQ(gi, grays->IndexOfNearestLuminance(0.2));
}

TEST(CvPaletteRGB, TypesAndTheirLevelGrids) {
  // A null palette is not contained.
  EXPECT_TRUE(TCvPaletteRGB::Create(TCvPaletteType::ptMSX9938, false)->ContainsAll(nullptr) == false);
  auto a = TCvPaletteRGB::Create(TCvPaletteType::ptMSX9938, false);
  auto b = TCvPaletteRGB::Create(TCvPaletteType::ptRGB333, false);
  ASSERT_EQ(a->GetCount(), b->GetCount());
  // MSX9938 and RGB333 produce the same linear colours entry by entry.
  for (int i = 0; i < a->GetCount(); ++i) ASSERT_EQ(a->GetLinRGB(i), b->GetLinRGB(i));
  // Create refuses these types; ptVideoDAC is built through CreatePWM instead, giving 32 levels
  // per channel.
  EXPECT_THROW(TCvPaletteRGB::Create(TCvPaletteType::ptVideoDAC, false), Exception);
  EXPECT_THROW(TCvPaletteRGB::Create(TCvPaletteType::ptAtariST, false), Exception);
  auto dac = TCvPaletteRGB::CreatePWM(TCvPaletteType::ptVideoDAC, false);
  EXPECT_EQ(dac->GetCount(), 32 * 32 * 32);
  EXPECT_EQ(TCvPaletteRGB::CreateMSX256()->GetCount(), 256);
  // Step 4 means 6-bit level 1 maps to byte 4.
  EXPECT_EQ(TCvPaletteRGB::CreateRGB666Step4(false)->GetStdRGB(1), StdRGBColor(0, 0, 4));
  auto r565 = TCvPaletteRGB::CreateRGB565Replicated(false);
  EXPECT_EQ(r565->RLevels().Count, 32);
  // Red level 17 and green level 35 of the replicated grid land on the same linear value.
  EXPECT_EQ(r565->RLevels().Linear[17], r565->GLevels().Linear[35]);
  auto odd = TCvPaletteRGB::CreateRGB555Of666(true, false);
  // With the flag set, 5-bit red level 0 uses the odd 6-bit value 1.
  EXPECT_DOUBLE_EQ(odd->RLevels().Linear[0], SRGB6ToLinear(1));
  // Without odd values, 5-bit level 31 is 6-bit value 2 × 31 = 62.
  EXPECT_DOUBLE_EQ(TCvPaletteRGB::CreateRGB565Of666(false)->RLevels().Linear[31], SRGB6ToLinear(62));
}

TEST(CvPaletteRGB, PWMLevelsAreMeansOfTheirNeighbours) {
  auto p = TCvPaletteRGB::CreatePWM(TCvPaletteType::ptEvoEGAPWM1, true);
  // 7 levels per channel, 7³ = 343 entries.
  EXPECT_EQ(p->GetCount(), 343);
  const TCvChannelLevels& L = p->RLevels();
  ASSERT_EQ(L.Count, 7);
  // Odd levels sit halfway between neighbours in linear light.
  for (int i : {1, 3, 5}) EXPECT_DOUBLE_EQ(L.Linear[i], (L.Linear[i - 1] + L.Linear[i + 1]) / 2);
  EXPECT_EQ(L.Bytes[2], 0x55);
  EXPECT_EQ(p->GrayPalette()->Count(), 7);
  auto pent = TCvPaletteRGB::CreatePWM(TCvPaletteType::ptPentEvoPWM3, false);
  EXPECT_EQ(pent->RLevels().Count, 25);
  EXPECT_EQ(pent->RLevels().Bytes[8], 0x5D);
}

TEST(CvPaletteRGB, NearestLevelsAndSearch) {
  auto p = TCvPaletteRGB::CreateBits(1, 1, 1, false);
  double lin;
  uint8_t byte;
  // With levels 0 and 1, 0.5 is a tie.
  EXPECT_EQ(p->NearestRLevel(0.5, lin, byte), 0) << "a halfway value takes the lower level";
  EXPECT_EQ(p->NearestRLevel(0.6, lin, byte), 1);
  EXPECT_EQ(byte, 255);
  // Inputs outside 0..1 land on the black and white corners, indexes 0 and 7.
  EXPECT_EQ(p->FindNearest({-1, -1, -1}), 0);
  EXPECT_EQ(p->FindNearest({2, 2, 2}), 7);
  // The bracketed search agrees with a full scan on a coarse grid.
  auto q = TCvPaletteRGB::Create(TCvPaletteType::ptRGB222, false);
  // A plain TCvPalette256 copy gives the brute-force reference search.
  TCvPalette256 full;
  full.AssignColors(q.get());
  for (double r = 0; r <= 1; r += 0.13)
    for (double g = 0; g <= 1; g += 0.17)
      for (double b = 0; b <= 1; b += 0.11)
        EXPECT_EQ(q->FindNearest({r, g, b}), full.FindNearest({r, g, b}));
  uint8_t lr, lg, lb;
  // On the 2-bit grid 0, 85, 170, 255, bytes 0x55, 0xAA, 0xFF are levels 1, 2, 3.
  q->GetLevelIndexesRGBQuad(0x55AAFF, lr, lg, lb);
  EXPECT_EQ(lr, 1);
  EXPECT_EQ(lg, 2);
  EXPECT_EQ(lb, 3);
  // Red byte 1 lies on no level, so the lookup throws.
  EXPECT_THROW(q->GetLevelIndexes(StdRGBColor(1, 0, 0), lr, lg, lb), Exception);
}

TEST(CvPaletteRGB, CloneAndContainsAll) {
  auto p = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, true);
  // Clone keeps the concrete type, the gray flag and the colours.
  auto c = p->Clone();
  auto* rgb = dynamic_cast<TCvPaletteRGB*>(c.get());
  ASSERT_NE(rgb, nullptr);
  EXPECT_TRUE(rgb->UseGray());
  EXPECT_EQ(rgb->GrayPalette()->Count(), 16);
  EXPECT_EQ(rgb->GetStdRGB(1234), p->GetStdRGB(1234));
  TCvPalette256 pal;
  // 0x11, 0x22 and 0xFF are multiples of 17, hence on the 4-bit grid; 0x12 is not.
  pal.AddRGB(0x11, 0x22, 0xFF);
  EXPECT_TRUE(p->ContainsAll(&pal));
  pal.AddRGB(0x12, 0x22, 0xFF);
  EXPECT_FALSE(p->ContainsAll(&pal));
}
