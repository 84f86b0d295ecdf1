// The BK-0011 palette tables: the colours behind each palette number, the
// mixes of the two-frame modes, the union of all palettes and the ".bin"
// load header.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformBK0010.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace bk0010_platform_test {

using namespace CvPlatformBK0010;

namespace {

std::string Names(const TCvPalette256& APalette) {
  std::string result;
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    if (i > 0) result += "/";
    result += ColorName(APalette.GetStdRGB(i));
  }
  return result;
}

TEST(BK0010Palettes, EachNumberHasItsFourColours) {
  // The machine's documented colour names; the one-hue palettes' shades
  // are checked by their red levels below.
  const char* names[BK0011PaletteCount] = {
      "Black/Blue/Green/Red",    "Black/Yellow/Magenta/Red",  "Black/Cyan/Blue/Magenta",
      "Black/Green/Cyan/Yellow", "Black/Magenta/Cyan/White",  "Black/White/White/White",
      "Black/Red/Red/Red",       "Black/Green/Green/Yellow",  "Black/Magenta/Magenta/Magenta",
      "Black/Green/Magenta/Red", "Black/Green/Magenta/Red",   "Black/Cyan/Yellow/Red",
      "Black/Red/Green/Cyan",    "Black/Cyan/Yellow/White",   "Black/Yellow/Green/White",
      "Black/Cyan/Green/White"};
  const int reds[][3] = {{6, 0xC0, 0x90}, {7, 0xC0, 0x90}, {8, 0xC0, 0x90}, {9, 0x90, 0x90}, {10, 0xC0, 0xC0}};
  TCvPalette256 palette;
  for (int32_t n = 0; n < BK0011PaletteCount; ++n) {
    SCOPED_TRACE(n);
    GetBK0011Palette(n + 1, palette);
    EXPECT_EQ(Names(palette), names[n]);
  }
  for (const auto& r : reds) {
    GetBK0011Palette(r[0] + 1, palette);
    EXPECT_EQ(palette.GetStdRGB(1).R, r[1]);
    EXPECT_EQ(palette.GetStdRGB(2).R, r[2]);
  }
  GetBK0011Palette(0, palette);
  EXPECT_EQ(palette.Count(), 0);
  EXPECT_THROW(GetBK0011Palette(17, palette), Exception);
}

TEST(BK0010Palettes, CandidateListsLeaveOutTheOneHuePalettes) {
  // Numbers counted from 1: palette 5 is entry 6.
  for (int32_t k : BK0011OrderedCandidates) EXPECT_TRUE(k <= 5 || k >= 10) << k;
  for (int32_t k : BK0011LineCandidates) EXPECT_NE(k, 6);
  EXPECT_TRUE(std::is_sorted(BK0011OrderedCandidates.begin(), BK0011OrderedCandidates.end()));
  EXPECT_TRUE(std::is_sorted(BK0011LineCandidates.begin(), BK0011LineCandidates.end()));
  EXPECT_EQ(BK0011LineCandidates.front(), 1);
  EXPECT_EQ(BK0011LineCandidates.back(), 16);
}

TEST(BK0010Palettes, AllPalettesHoldFourteenColoursByLuminance) {
  TCvPalette256 all;
  GetBK0011AllPalettes(all);
  ASSERT_EQ(all.Count(), 14);
  for (int32_t i = 1; i < all.Count(); ++i) EXPECT_LE(all.GetLinGray(i - 1), all.GetLinGray(i));
  TCvPalette256 palette;
  for (int32_t k = 1; k <= BK0011PaletteCount; ++k) {
    GetBK0011Palette(k, palette);
    for (int32_t i = 0; i < 4; ++i) EXPECT_GE(all.IndexOfStdRGB(palette.GetStdRGB(i)), 0);
  }
}

TEST(BK0010Palettes, MixPaletteAveragesFrameColoursAndSkipsReversedPairs) {
  TCvPalette256 base, mix;
  GetBK0011Palette(1, base);
  GetBK0011MixPalette(1, 100, mix);
  ASSERT_EQ(mix.Count(), 16);
  // Blue (1) in frame 0 and red (3) in frame 1.
  const TCvLinRGBColor mixed = mix.GetLinRGB(1 * 4 + 3), expected = LinRGBAverage(base.GetLinRGB(1), base.GetLinRGB(3));
  EXPECT_DOUBLE_EQ(mixed.R, expected.R);
  EXPECT_DOUBLE_EQ(mixed.G, expected.G);
  EXPECT_DOUBLE_EQ(mixed.B, expected.B);
  EXPECT_GT(expected.B, 0.0);
  EXPECT_GT(expected.R, 0.0);
  EXPECT_FALSE(mix.PColors(1 * 4 + 3)->Skip);
  EXPECT_TRUE(mix.PColors(3 * 4 + 1)->Skip);
  // Black and green differ by more than half the luminance range.
  GetBK0011MixPalette(1, 50, mix);
  EXPECT_TRUE(mix.PColors(0 * 4 + 2)->Skip);
  EXPECT_FALSE(mix.PColors(0 * 4 + 1)->Skip);
}

TEST(BK0010Bin, HeaderWordsStandHighByteFirst) {
  std::vector<uint8_t> screen(BKScreenSize), file(BKScreenSize + BKBinHeaderSize, 0xEE);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 7);
  InitBKBinHeader(file, 0x4000, 0x1234, screen);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), (std::vector<uint8_t>{0x40, 0x00, 0x12, 0x34}));
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), file.begin() + 4));
  std::vector<uint8_t> shortFile(BKScreenSize + 3);
  EXPECT_THROW(InitBKBinHeader(shortFile, 0x4000, 0x4000, screen), Exception);
}

}  // namespace

}  // namespace bk0010_platform_test
