// The ZX picture model: screen addressing, attribute bytes, palettes, pair
// colours, the MultiArtist header and the content checks of read-only formats.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "core/CvDestEngineOptions.h"
#include "platforms/zx/CvPlatformZX.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_screen_test {

using namespace CvPlatformZxSpectrum;

namespace {

// Packs a colour as 0xRRGGBB so it compares directly with the hex values in the tables.
int32_t RGBOf(const TCvStdRGBColor& AColor) { return (AColor.R << 16) | (AColor.G << 8) | AColor.B; }

// The one byte that differs from zero after writing one pixel, with its value.
std::pair<size_t, uint8_t> OnlySetByte(const std::vector<uint8_t>& ABuffer) {
  // The position starts at the buffer size, so a buffer with no set byte gives (size, 0), and a
  // second nonzero byte fails the expectation.
  std::pair<size_t, uint8_t> result{ABuffer.size(), 0};
  for (size_t i = 0; i < ABuffer.size(); ++i)
    if (ABuffer[i] != 0) {
      EXPECT_EQ(result.first, ABuffer.size()) << "a second byte changed at " << i;
      result = {i, ABuffer[i]};
    }
  return result;
}

TEST(ZXScreen, PixelsLieInTheInterleavedLineOrder) {
  struct TCase {
    int32_t X, Y;
    size_t Offset;
    uint8_t Bit;
  };
  const TCase cases[] = {
      {0, 0, 0, 0x80},    {0, 1, 256, 0x80},   {0, 8, 32, 0x80},     {0, 64, 2048, 0x80},
      {255, 191, 6143, 0x01}, {9, 0, 1, 0x40}, {100, 77, 2048 + 5 * 256 + 1 * 32 + 12, 0x08},
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> buffer(ZxScreenSize, 0);
    TCvZxSpectrumColorScreen screen(buffer);
    screen.SetPixel(c.X, c.Y, 1);
    EXPECT_EQ(OnlySetByte(buffer), std::make_pair(c.Offset, c.Bit)) << c.X << "," << c.Y;
    EXPECT_EQ(screen.GetPixel(c.X, c.Y), 1);
    // Clearing the pixel must clear its bit again, so SetPixel writes both 1 and 0.
    screen.SetPixel(c.X, c.Y, 0);
    EXPECT_EQ(buffer[c.Offset], 0);
  }
}

TEST(ZXScreen, EveryLineHasItsOwn32Bytes) {
  std::set<int32_t> offsets;
  for (int32_t y = 0; y < ZxScreenHeight; ++y) {
    const int32_t offset = ZxLineOffset(y);
    EXPECT_EQ(offset % 32, 0);
    EXPECT_LT(offset, ZxBitmapSize);
    offsets.insert(offset);
  }
  // 192 distinct multiples of 32 below ZxBitmapSize means each line has its own 32 bytes and no
  // two lines overlap.
  EXPECT_EQ(offsets.size(), size_t(ZxScreenHeight));
}

TEST(ZXScreen, AttributesFollowTheBitmapByCellRow) {
  std::vector<uint8_t> buffer(ZxScreenSize, 0);
  TCvZxSpectrumColorScreen screen(buffer);
  screen.SetAttr(0, 0, 0x38);
  screen.SetAttr(31, 23, 0x47);
  // Attributes start at 6144 with 32 bytes a row: (31, 23) is 6144 + 23 * 32 + 31 = 6911.
  EXPECT_EQ(buffer[6144], 0x38);
  EXPECT_EQ(buffer[6911], 0x47);
  EXPECT_EQ(screen.GetAttr(31, 23), 0x47);
  // One attribute row past a standard screen is past its buffer.
  EXPECT_THROW(screen.SetAttr(0, 24, 1), Exception);
  EXPECT_THROW(screen.SetAttr(32, 0, 1), Exception);
  EXPECT_THROW(screen.SetPixel(256, 0, 1), Exception);

  // Cell height 1: one attribute row per pixel line.
  std::vector<uint8_t> multicolor(12288, 0);
  // A 12288-byte buffer holds 6144 bitmap bytes plus 192 attribute rows, so (31, 191) is 6144 +
  // 191 * 32 + 31 = 12287.
  TCvZxSpectrumColorScreen lines(multicolor);
  lines.SetAttr(31, 191, 0x12);
  EXPECT_EQ(multicolor[12287], 0x12);
}

TEST(ZXScreen, MirroredAccessMapsToTheTrueColumn) {
  std::vector<uint8_t> buffer(ZxScreenSize, 0);
  TCvZxSpectrumColorScreen screen(buffer);
  // Mirroring maps column x to 255 - x, and attribute column c to 31 - c.
  screen.SetMirrored(true);
  screen.SetPixel(0, 0, 1);
  screen.SetAttr(0, 0, 0x07);
  // Pixel 0 becomes pixel 255, bit 0x01 of byte 31; attribute column 0 becomes 6144 + 31 = 6175.
  EXPECT_EQ(buffer[31], 0x01);
  EXPECT_EQ(buffer[6175], 0x07);
  EXPECT_EQ(screen.GetPixel(0, 0), 1);
  EXPECT_EQ(screen.GetAttr(0, 0), 0x07);
  screen.SetMirrored(false);
  EXPECT_EQ(screen.GetPixel(255, 0), 1);
  EXPECT_EQ(screen.GetAttr(31, 0), 0x07);
}

TEST(ZXScreen, AttributeFromColourPair) {
  struct TCase {
    int32_t Paper, Ink;
    bool Force;
    uint8_t Attr;
  };
  // Paper goes in bits 5-3 and ink in bits 2-0; in these cases bright (0x40) is set when either
  // colour is 8 or more, or when Force is on, e.g. (1, 6, true) gives 0x08 + 0x06 + 0x40 = 0x4E.
  const TCase cases[] = {
      {0, 15, false, 0x47}, {0, 7, false, 0x07}, {8, 15, false, 0x47}, {15, 15, false, 0x7F},
      {1, 6, true, 0x4E},   {2, 2, false, 0x12}, {7, 0, false, 0x38},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ZxAttrFromPair(c.Paper, c.Ink, c.Force), c.Attr) << c.Paper << "," << c.Ink;
    // Reading back gives the same bright bit to ink and paper, so a pair such as (0, 15) comes
    // back as paper 8.
    const int32_t bright = (c.Attr & 0x40) ? 8 : 0;
    EXPECT_EQ(ZxAttrInk(c.Attr), bright | (c.Ink & 7));
    EXPECT_EQ(ZxAttrPaper(c.Attr), bright | (c.Paper & 7));
  }
  // FLASH does not change the colours shown.
  EXPECT_EQ(ZxAttrInk(0xC7), 15);
  EXPECT_EQ(ZxAttrPaper(0x87), 0);
}

TEST(ZXPalette, SixteenColoursOfEveryType) {
  const std::array<TCvPaletteType, 5> types{TCvPaletteType::ptPulsar, TCvPaletteType::ptColoredLinear,
                                            TCvPaletteType::ptAlone, TCvPaletteType::ptStdRGBMiddle,
                                            TCvPaletteType::ptOrthodox};
  // Rows are colour indexes 0-15 and columns follow the order of types; 0 and 8 are both black in
  // every type.
  const int32_t expected[16][5] = {
      {0x000000, 0x000000, 0x000000, 0x000000, 0x000000}, {0x0000CD, 0x0000BC, 0x0000A0, 0x000080, 0x0000CD},
      {0xCD0000, 0xBC0000, 0xA00000, 0x800000, 0xA70000}, {0xCD00CD, 0xBC00BC, 0xA000A0, 0x800080, 0xA700CD},
      {0x00CD00, 0x00BC00, 0x00A000, 0x008000, 0x00B700}, {0x00CDCD, 0x00BCBC, 0x00A0A0, 0x008080, 0x00B7CD},
      {0xCDCD00, 0xBCBC00, 0xA0A000, 0x808000, 0xA7B700}, {0xCDCDCD, 0xBCBCBC, 0xA0A0A0, 0x808080, 0xA7B7CD},
      {0x000000, 0x000000, 0x000000, 0x000000, 0x000000}, {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF},
      {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xD00000}, {0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF, 0xD000FF},
      {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0x00E400}, {0x00FFFF, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0x00E4FF},
      {0xFFFF00, 0xFFFF00, 0xFFFF00, 0xFFFF00, 0xD0E400}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xD0E4FF},
  };
  for (size_t t = 0; t < types.size(); ++t) {
    TCvPalette256 palette;
    MakeZxSpectrumPalette(palette, types[t]);
    // Built twice into the same palette to check that the second call replaces the entries rather
    // than adding to them.
    MakeZxSpectrumPalette(palette, types[t]);  // built twice: still 16
    ASSERT_EQ(palette.Count(), 16);
    for (int32_t n = 0; n < 16; ++n)
      EXPECT_EQ(RGBOf(palette.GetStdRGB(n)), expected[n][t]) << "type " << t << " colour " << n;

    // The options' builder gives the same colours, so readers and writers agree.
    auto options = TCvDestEngineOptions::Create();
    options->SetPaletteMode(TCvPaletteMode::pmColor);
    options->SetPaletteType(types[t]);
    // SetZxPalette reads the palette type and mode set just before it.
    options->SetZxPalette();
    EXPECT_TRUE(options->GetPalette()->IsEqual(&palette)) << "type " << t;
  }
}

TEST(ZXPalette, OtherTypesGiveTheLinearColours) {
  TCvPalette256 linear, other;
  MakeZxSpectrumPalette(linear, TCvPaletteType::ptColoredLinear);
  // Types with no ZX colours of their own fall back to ptColoredLinear.
  for (const TCvPaletteType type : {TCvPaletteType::ptRGB888, TCvPaletteType::ptColored15}) {
    MakeZxSpectrumPalette(other, type);
    EXPECT_TRUE(other.IsEqual(&linear));
  }
}

TEST(ZXPalette, StandardPairColours) {
  const TCvPaletteType pulsar = TCvPaletteType::ptPulsar;
  EXPECT_EQ(RGBOf(ZxMixColor(pulsar, 0, 15)), 0x9F9F9F);
  EXPECT_EQ(RGBOf(ZxMixColor(pulsar, 1, 9)), 0x0000E9);
  EXPECT_EQ(RGBOf(ZxMixColor(pulsar, 7, 0)), 0x767676);
  EXPECT_EQ(RGBOf(ZxMixColor(pulsar, 15, 15)), 0xFFFFFF);
  EXPECT_EQ(RGBOf(ZxMixColor(pulsar, 2, 2)), 0xCD0000);
  // Orthodox runs the levels through its matrix: 233 * 208 / 255 = 190.05.
  EXPECT_EQ(RGBOf(ZxMixColor(TCvPaletteType::ptOrthodox, 2, 10)), 0xBE0000);
  // The same two levels in swapped argument order give 96 and 160, so for ptAlone the order of the
  // pair matters.
  EXPECT_EQ(ZxMixLevel(TCvPaletteType::ptAlone, 1, 0, false, true), 96);
  EXPECT_EQ(ZxMixLevel(TCvPaletteType::ptAlone, 0, 1, false, true), 160);
}

TEST(ZXPalette, PairPaletteKeepsEveryIndexAndFlagsUnusablePairs) {
  TCvPalette256 pairs;
  MakeZxMixedPalette(pairs, TCvPaletteType::ptPulsar, false, false);
  // Entry i * 16 + j is the pair (i, j), and all 256 are kept even when flagged unusable.
  ASSERT_EQ(pairs.Count(), 256);
  EXPECT_EQ(RGBOf(pairs.GetStdRGB(0 * 16 + 15)), 0x9F9F9F);
  EXPECT_EQ(RGBOf(pairs.GetStdRGB(1 * 16 + 9)), 0x0000E9);
  struct TCase {
    int32_t I, J;
    bool Skip, SkipNoDarkBright;
  };
  const TCase cases[] = {{0, 15, false, true}, {3, 3, false, false}, {5, 2, true, true},
                         {9, 12, false, false}, {9, 3, true, true},  {7, 8, false, true}};
  TCvPalette256 noDarkBright;
  MakeZxMixedPalette(noDarkBright, TCvPaletteType::ptPulsar, false, true);
  for (const TCase& c : cases) {
    EXPECT_EQ(pairs.PColors(c.I * 16 + c.J)->Skip, c.Skip) << c.I << "," << c.J;
    EXPECT_EQ(noDarkBright.PColors(c.I * 16 + c.J)->Skip, c.SkipNoDarkBright) << c.I << "," << c.J;
  }

  TCvPalette256 base, linear, flash;
  MakeZxSpectrumPalette(base, TCvPaletteType::ptPulsar);
  MakeZxMixedPalette(linear, TCvPaletteType::ptPulsar, true, false);
  MakeZxLinearMixedPalette(flash, TCvPaletteType::ptPulsar);
  // In the linear palettes a pair's colour is the mean of its two colours in linear RGB.
  const TCvLinRGBColor mean = LinRGBAverage(base.GetLinRGB(2), base.GetLinRGB(12));
  EXPECT_EQ(linear.GetLinRGB(2 * 16 + 12), mean);
  EXPECT_EQ(flash.GetLinRGB(2 * 16 + 12), mean);
  EXPECT_TRUE(linear.PColors(9 * 16 + 3)->Skip);
  // The flash palette keeps (9, 12) and (3, 12) but flags (12, 3), so a pair and its reverse can
  // differ.
  EXPECT_FALSE(flash.PColors(9 * 16 + 12)->Skip);
  EXPECT_FALSE(flash.PColors(3 * 16 + 12)->Skip);
  EXPECT_TRUE(flash.PColors(12 * 16 + 3)->Skip);
}

TEST(ZXFiles, MultiArtistHeader) {
  // Filled with 0xAA first, so every byte the writer leaves alone shows up in the comparison.
  std::vector<uint8_t> header(256, 0xAA);
  WriteMultiArtistHeader(header, 4, 6);
  std::vector<uint8_t> expected(256, 0);
  expected[0] = 'M';
  expected[1] = 'G';
  expected[2] = 'H';
  expected[3] = 1;
  expected[4] = 4;
  expected[5] = 6;
  expected[6] = 6;
  expected[255] = 0xFF;
  EXPECT_EQ(header, expected);
  // The second argument must equal the value written at byte 4; 8 against 4 fails.
  EXPECT_TRUE(IsMultiArtistHeader(header, 4));
  EXPECT_FALSE(IsMultiArtistHeader(header, 8));
  // Four bytes are too short for a header, and so is the 255-byte buffer below, which the writer
  // refuses with an exception.
  EXPECT_FALSE(IsMultiArtistHeader(std::span<const uint8_t>(header.data(), 4), 4));
  header[3] = 2;
  EXPECT_FALSE(IsMultiArtistHeader(header, 4));
  std::vector<uint8_t> small(255);
  EXPECT_THROW(WriteMultiArtistHeader(small, 8, 0), Exception);
}

TEST(ZXFiles, ContentChecksOfReadOnlyFormats) {
  const std::vector<uint8_t> hlrStart{0x76, 0xAF, 0xD3, 0xFE, 0x21, 0x00, 0x58, 0x11, 0x01, 0x58, 0x01, 0xFF,
                                      0x02, 0x75, 0xED, 0xB0, 0x21, 0x00, 0x40, 0xCD, 0x43, 0x80, 0x21, 0x00,
                                      0x48, 0xCD, 0x43, 0x80, 0x21, 0x00, 0x50, 0xCD, 0x43, 0x80, 0x76, 0x21,
                                      0x5C, 0x80, 0x11, 0x00, 0x58, 0x01, 0x00, 0x03, 0xED, 0xB0, 0x76, 0x21,
                                      0x5C, 0x83, 0x11, 0x00, 0x58, 0x01, 0x00, 0x03, 0xED, 0xB0, 0xAF, 0xDB,
                                      0xFE, 0xF6, 0xE0, 0x3C, 0x28, 0xE0, 0xC9, 0x11, 0x54, 0x80, 0x06, 0x08,
                                      0x4C, 0x1A, 0x77, 0x13, 0x24, 0x10, 0xFA, 0x61, 0x2C, 0x20, 0xF0, 0xC9};
  std::vector<uint8_t> hlr = hlrStart;
  // The file is padded to 1628 bytes behind the fixed viewer prefix.
  hlr.resize(1628, 0x55);
  EXPECT_TRUE(IsHlrViewerFile(hlr));
  // The first 83 bytes leave out the prefix's last byte, which is enough to refuse the file.
  EXPECT_FALSE(IsHlrViewerFile(std::span<const uint8_t>(hlr.data(), 83)));
  // A change to the last prefix byte alone is enough to refuse it.
  hlr[83] = 0xC8;
  EXPECT_FALSE(IsHlrViewerFile(hlr));

  std::vector<uint8_t> chr{'c', 'h', 'r', '$', 4, 3, 9};
  // 115 is 7 + 4 * 3 * 9, and a file one byte shorter is refused.
  chr.resize(115, 0);
  EXPECT_TRUE(IsChrFile(chr));
  EXPECT_FALSE(IsChrFile(std::span<const uint8_t>(chr.data(), 114)));
  // Zero in byte 4 or 5, 10 in byte 6 or a changed fourth signature byte each make the file
  // invalid.
  for (const auto& [offset, value] : std::vector<std::pair<size_t, uint8_t>>{{4, 0}, {5, 0}, {6, 10}, {3, '_'}}) {
    std::vector<uint8_t> broken = chr;
    broken[offset] = value;
    EXPECT_FALSE(IsChrFile(broken)) << offset;
  }
  EXPECT_FALSE(IsChrFile(std::span<const uint8_t>(chr.data(), 6)));

  std::vector<uint8_t> bsp{'b', 's', 'p', 0xC0, 0};
  // 13896 bytes pass and one byte fewer fails; the signature is case sensitive.
  bsp.resize(13896, 0);
  EXPECT_TRUE(IsBspFile(bsp));
  EXPECT_FALSE(IsBspFile(std::span<const uint8_t>(bsp.data(), 13895)));
  bsp[0] = 'B';
  EXPECT_FALSE(IsBspFile(bsp));
}

}  // namespace

}  // namespace zx_screen_test
