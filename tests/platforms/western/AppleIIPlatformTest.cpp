// The Apple II palettes and the PackBytes compression of IIGS scan lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/CvExceptions.h"
#include "platforms/western/CvPlatformApple.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace apple_ii_platform_test {

using namespace CvPlatformApple;

namespace {

using TBytes = std::vector<uint8_t>;
using T = TCvPaletteType;

// Packs each entry into one 0xRRGGBB number, in palette order, so whole palettes compare as a
// single vector. For example, R=0x9D, G=0x09, B=0x66 gives 0x9D0966.
std::vector<uint32_t> Colors(const TCvPalette256& APalette) {
  std::vector<uint32_t> colors;
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    const TCvStdRGBColor c = APalette.GetStdRGB(i);
    colors.push_back((uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B);
  }
  return colors;
}

// The 4-colour and 2-colour fills keep only the table's grays, and a gray that appears twice is
// listed once. Wikipedia holds 0x808080 at both entries 5 and 10, so its 4-colour palette has
// three colours. Kegs32's two grays differ, so it keeps four. Quorvane's 2-colour fill leaves just
// black and white.
TEST(AppleIIPalettes, GraySubsetsKeepEqualGraysOnce) {
  TCvPalette256 palette;
  GetAppleII4ColorPalette(palette, T::ptAppleIIWikipedia);
  EXPECT_EQ(Colors(palette), (std::vector<uint32_t>{0x000000, 0x808080, 0xFFFFFF}));
  GetAppleII4ColorPalette(palette, T::ptAppleIIKegs32);
  EXPECT_EQ(Colors(palette), (std::vector<uint32_t>{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}));
  GetAppleII2ColorPalette(palette, T::ptAppleIIQuorvane);
  EXPECT_EQ(Colors(palette), (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
}

// Kegs32 and SuperConvert give identical tables. Then every kind from Kegs32 to Quorvane must give
// 16 colours, with black as colour 0 and white as colour 15.
TEST(AppleIIPalettes, EveryKindHasSixteenColorsInColorNumberOrder) {
  TCvPalette256 kegs, superConvert;
  GetAppleIIPalette(kegs, T::ptAppleIIKegs32);
  GetAppleIIPalette(superConvert, T::ptAppleIISuperConvert);
  EXPECT_EQ(Colors(kegs), Colors(superConvert));
  // Steps through the enum's numeric values, so it relies on the kinds from Kegs32 to Quorvane
  // being consecutive. SCOPED_TRACE names the failing kind by number.
  for (uint8_t kind = uint8_t(T::ptAppleIIKegs32); kind <= uint8_t(T::ptAppleIIQuorvane); ++kind) {
    SCOPED_TRACE(int(kind));
    TCvPalette256 palette;
    GetAppleIIPalette(palette, T(kind));
    const std::vector<uint32_t> colors = Colors(palette);
    ASSERT_EQ(colors.size(), 16u);
    EXPECT_EQ(colors[0], 0x000000u);
    EXPECT_EQ(colors[15], 0xFFFFFFu);
  }
  // A few entries read straight from the tables.
  TCvPalette256 palette;
  GetAppleIIPalette(palette, T::ptAppleIINewAppleWin);
  EXPECT_EQ(Colors(palette)[1], 0x9D0966u);
  GetAppleIIPalette(palette, T::ptAppleIIToHgrHGR);
  EXPECT_EQ(Colors(palette)[10], 0x7F7E77u);
  GetAppleIIPalette(palette, T::ptAppleIIQuorvane);
  EXPECT_EQ(Colors(palette)[14], 0x72FFD0u);
}

// The ten tables, colour numbers 0 to 15 in order.
TEST(AppleIIPalettes, EveryKindHoldsItsTable) {
  // One expected table per kind: the kind to fill and its 16 colours as 0xRRGGBB.
  struct TCase {
    T Kind;
    std::vector<uint32_t> Colors;
  };
  const TCase cases[] = {
      {T::ptAppleIIKegs32,
       {0x000000, 0xDD0033, 0x000099, 0xDD00DD, 0x007700, 0x555555, 0x2222FF, 0x66AAFF,
        0x885522, 0xFF6600, 0xAAAAAA, 0xFF9988, 0x00DD00, 0xFFFF00, 0x00FF99, 0xFFFFFF}},
      {T::ptAppleIICiderPress,
       {0x000000, 0xDD0033, 0x000099, 0xDD22DD, 0x007722, 0x555555, 0x2222FF, 0x66AAFF,
        0x885500, 0xFF6600, 0xAAAAAA, 0xFF9988, 0x11DD00, 0xFFFF00, 0x44FF99, 0xFFFFFF}},
      {T::ptAppleIIOldAppleWin,
       {0x000000, 0xD00030, 0x000080, 0xFF00FF, 0x008000, 0x808080, 0x0000FF, 0x60A0FF,
        0x805000, 0xFF8000, 0xC0C0C0, 0xFF9080, 0x00FF00, 0xFFFF00, 0x40FF90, 0xFFFFFF}},
      {T::ptAppleIINewAppleWin,
       {0x000000, 0x9D0966, 0x2A2AE5, 0xC734FF, 0x00761A, 0x808080, 0x0DA1FF, 0xAAAAFF,
        0x555500, 0xF25E00, 0xC0C0C0, 0xFF89E5, 0x38CB00, 0xD5D51A, 0x62F699, 0xFFFFFF}},
      {T::ptAppleIIWikipedia,
       {0x000000, 0x722640, 0x40337F, 0xE434FE, 0x0E5940, 0x808080, 0x1B9AFE, 0xBFB3FF,
        0x404C00, 0xE46501, 0x808080, 0xF1A6BF, 0x1BCB01, 0xBFCC80, 0x8DD9BF, 0xFFFFFF}},
      {T::ptAppleIIToHgrDHGR,
       {0x000000, 0x940C7D, 0x2036D4, 0xBC37FF, 0x336F00, 0x7E7E7E, 0x07A8E1, 0x9EACFF,
        0x634D00, 0xF9561D, 0x7E7E7E, 0xFF81EC, 0x43C800, 0xDDCE17, 0x5DF885, 0xFFFFFF}},
      {T::ptAppleIIToHgrHGR,
       {0x000000, 0xAD1828, 0x551BE1, 0xE82CF8, 0x017363, 0x7E827F, 0x3485FC, 0xD195FF,
        0x336F00, 0xD08101, 0x7F7E77, 0xFE93A3, 0x1DD609, 0xAEEA22, 0x5BEBD9, 0xFFFFFF}},
      {T::ptAppleIISuperConvert,
       {0x000000, 0xDD0033, 0x000099, 0xDD00DD, 0x007700, 0x555555, 0x2222FF, 0x66AAFF,
        0x885522, 0xFF6600, 0xAAAAAA, 0xFF9988, 0x00DD00, 0xFFFF00, 0x00FF99, 0xFFFFFF}},
      {T::ptAppleIIJace,
       {0x000000, 0xB1005D, 0x2029FF, 0xD229FF, 0x007F22, 0x7F7F7F, 0x00A8FF, 0xA0A8FF,
        0x5E5600, 0xFF5600, 0x7F7F7F, 0xFF7FDC, 0x2CD500, 0xDED500, 0x4DFFA1, 0xFFFFFF}},
      {T::ptAppleIIQuorvane,
       {0x000000, 0xE31E60, 0x604EBD, 0xFF44FD, 0x00A360, 0x9C9C9C, 0x14CFFD, 0xD0C3FF,
        0x607203, 0xFF6A3C, 0x9C9C9C, 0xFFA0D0, 0x14F53C, 0xD0DD8D, 0x72FFD0, 0xFFFFFF}},
  };
  // Each kind is filled into a fresh palette, and a mismatch is reported with the kind's number.
  for (const TCase& c : cases) {
    TCvPalette256 palette;
    GetAppleIIPalette(palette, c.Kind);
    EXPECT_EQ(Colors(palette), c.Colors) << int(c.Kind);
  }
}

// Tries each of the three fill functions with the value just below Kegs32 and the value just above
// Quorvane. Each must throw EOSError carrying ERROR_INVALID_PARAMETER_CODE.
TEST(AppleIIPalettes, OtherKindIsRefusedWithAnEmptyPalette) {
  using TFill = void (*)(TCvPalette256&, TCvPaletteType);
  for (TFill fill : {TFill(&GetAppleIIPalette), TFill(&GetAppleII4ColorPalette), TFill(&GetAppleII2ColorPalette)})
    for (uint8_t kind : {uint8_t(T::ptAppleIIKegs32) - 1, uint8_t(T::ptAppleIIQuorvane) + 1}) {
      TCvPalette256 palette;
      // The palette is pre-filled with one colour, so the Count check after the call shows that
      // the palette was cleared, not merely left untouched.
      palette.AddRGB(1, 2, 3);
      try {
        fill(palette, T(kind));
        ADD_FAILURE() << "kind " << int(kind) << " accepted";
      } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_INVALID_PARAMETER_CODE);
      }
      // Checked even when no exception came, so an accepted kind is reported twice: once as
      // accepted and once by its count.
      EXPECT_EQ(palette.Count(), 0);
    }
}

// ---------------------------------------------------------------------------
// PackBytes

TBytes Pack(const TBytes& AData) {
  // Runs the packer under test on the whole buffer and returns what it appended.
  TBytes out;
  PackBytes(out, AData.data(), AData.size());
  return out;
}

// Concatenates ATimes copies of APattern. For example, a 4-byte pattern repeated 64 times gives
// 256 bytes.
TBytes Repeat(const TBytes& APattern, size_t ATimes) {
  TBytes data;
  for (size_t i = 0; i < ATimes; ++i) data.insert(data.end(), APattern.begin(), APattern.end());
  return data;
}

// The flag format read back, independently of the packer.
TBytes Unpack(const TBytes& APacked) {
  // The top two bits of a flag choose the kind of run, and the low six bits hold the count minus
  // one, so the count is 1 to 64. Kind 0 copies count literal bytes. Kind 1 repeats one byte count
  // times. Kind 2 repeats the next four bytes count times. Kind 3 repeats one byte 4×count times.
  // For example, 0xE7 is kind 3 with count 40, which gives 160 bytes.
  TBytes out;
  for (size_t i = 0; i < APacked.size();) {
    const uint8_t flag = APacked[i++];
    const size_t count = (flag & 0x3F) + 1u;
    switch (flag >> 6) {
      case 0:
        // A literal run cut off by the end of the input is reported, and std::min keeps the copy
        // inside the buffer.
        EXPECT_LE(i + count, APacked.size());
        out.insert(out.end(), APacked.begin() + i, APacked.begin() + std::min(i + count, APacked.size()));
        i += count;
        break;
      case 1: out.insert(out.end(), count, APacked.at(i++)); break;
      case 2:
        for (size_t k = 0; k < count; ++k) out.insert(out.end(), APacked.begin() + i, APacked.begin() + i + 4);
        i += 4;
        break;
      default: out.insert(out.end(), 4 * count, APacked.at(i++)); break;
    }
  }
  return out;
}

// Worked traces. 0x49 is kind 1 with count 10. For 70 sevens, the packer gives 0x01 (two literal
// sevens) and then 0xD0 (kind 3, count 17, so 68 sevens). For the triple run, 0x42 is kind 1 with
// count 3, placed between two literal runs. For 40 patterns, 0xA7 is kind 2 with count 40.
TEST(AppleIIGSPackBytes, KnownLines) {
  struct TCase {
    const char* Name;
    TBytes Data, Packed;
  };
  const TCase cases[] = {
      {"160 zeros", TBytes(160, 0), {0xE7, 0x00}},
      {"70 sevens", TBytes(70, 7), {0x01, 0x07, 0x07, 0xD0, 0x07}},
      {"10 sevens", TBytes(10, 7), {0x49, 0x07}},
      // A run of 64 is the longest single-byte run; one byte more moves the
      // odd byte in front and the 64 into a run of fours.
      {"64 sevens", TBytes(64, 7), {0x7F, 0x07}},
      {"65 sevens", TBytes(65, 7), {0x00, 0x07, 0xCF, 0x07}},
      // 64 copies are the most one pattern flag holds.
      {"pattern 64 times", Repeat({0x12, 0x34, 0x56, 0x78}, 64), {0xBF, 0x12, 0x34, 0x56, 0x78}},
      {"pattern 65 times", Repeat({0x12, 0x34, 0x56, 0x78}, 65),
       {0x03, 0x12, 0x34, 0x56, 0x78, 0xBF, 0x12, 0x34, 0x56, 0x78}},
      {"pattern 40 times", Repeat({0x12, 0x34, 0x56, 0x78}, 40), {0xA7, 0x12, 0x34, 0x56, 0x78}},
      {"pattern twice, one byte", {1, 2, 3, 4, 1, 2, 3, 4, 9}, {0x81, 1, 2, 3, 4, 0x00, 9}},
      {"triple run", {1, 2, 5, 5, 5, 3}, {0x01, 1, 2, 0x42, 5, 0x00, 3}},
      {"ten literals", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Pack(c.Data), c.Packed);
  }
  // Empty input must append nothing, not even a flag.
  EXPECT_TRUE(Pack({}).empty());
}

// The fixed seed makes the 300 lines the same on every run. Even-numbered lines are pure noise
// over 0–255. Odd-numbered lines mix runs of values 0–3, repeated random 4-byte patterns, and
// noise over 0–2, so they exercise runs and patterns.
TEST(AppleIIGSPackBytes, LinesUnpackToThemselves) {
  std::mt19937 random(59);
  for (int32_t n = 0; n < 300; ++n) {
    // Random lines, and lines of runs, repeated patterns and noise in turn.
    TBytes line;
    const bool runRich = n % 2 == 1;
    while (line.size() < 160) {
      const uint32_t kind = runRich ? random() % 4 : 3;
      const size_t length = 1 + random() % (runRich ? 80 : 160);
      if (kind == 0) {
        line.insert(line.end(), length, uint8_t(random() % 4));
      } else if (kind == 1) {
        const TBytes pattern{uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random())};
        // 1 + length/4 copies always yields at least one whole pattern, even when length is below
        // 4.
        const TBytes copies = Repeat(pattern, 1 + length / 4);
        line.insert(line.end(), copies.begin(), copies.end());
      } else {
        for (size_t i = 0; i < length; ++i) line.push_back(uint8_t(random() % (runRich ? 3 : 256)));
      }
    }
    // Pieces can overshoot the 160 bytes, so the line is cut back to exactly 160.
    line.resize(160);
    const TBytes packed = Pack(line);
    // Unpack is written apart from the packer, so a mistake in one is not hidden by the same
    // mistake in the other.
    ASSERT_EQ(Unpack(packed), line) << "line " << n;
  }
  // Runs longer than one chunk of 256 bytes.
  for (size_t length : {255u, 256u, 300u, 513u, 1000u})
    EXPECT_EQ(Unpack(Pack(TBytes(length, 0xAB))), TBytes(length, 0xAB)) << length;
}

}  // namespace

}  // namespace apple_ii_platform_test
