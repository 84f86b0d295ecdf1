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

std::vector<uint32_t> Colors(const TCvPalette256& APalette) {
  std::vector<uint32_t> colors;
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    const TCvStdRGBColor c = APalette.GetStdRGB(i);
    colors.push_back((uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B);
  }
  return colors;
}

TEST(AppleIIPalettes, GraySubsetsKeepEqualGraysOnce) {
  TCvPalette256 palette;
  GetAppleII4ColorPalette(palette, T::ptAppleIIWikipedia);
  EXPECT_EQ(Colors(palette), (std::vector<uint32_t>{0x000000, 0x808080, 0xFFFFFF}));
  GetAppleII4ColorPalette(palette, T::ptAppleIIKegs32);
  EXPECT_EQ(Colors(palette), (std::vector<uint32_t>{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}));
  GetAppleII2ColorPalette(palette, T::ptAppleIIQuorvane);
  EXPECT_EQ(Colors(palette), (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
}

TEST(AppleIIPalettes, EveryKindHasSixteenColorsInColorNumberOrder) {
  TCvPalette256 kegs, superConvert;
  GetAppleIIPalette(kegs, T::ptAppleIIKegs32);
  GetAppleIIPalette(superConvert, T::ptAppleIISuperConvert);
  EXPECT_EQ(Colors(kegs), Colors(superConvert));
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

TEST(AppleIIPalettes, OtherKindIsRefusedWithAnEmptyPalette) {
  using TFill = void (*)(TCvPalette256&, TCvPaletteType);
  for (TFill fill : {TFill(&GetAppleIIPalette), TFill(&GetAppleII4ColorPalette), TFill(&GetAppleII2ColorPalette)})
    for (uint8_t kind : {uint8_t(T::ptAppleIIKegs32) - 1, uint8_t(T::ptAppleIIQuorvane) + 1}) {
      TCvPalette256 palette;
      palette.AddRGB(1, 2, 3);
      try {
        fill(palette, T(kind));
        ADD_FAILURE() << "kind " << int(kind) << " accepted";
      } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_INVALID_PARAMETER_CODE);
      }
      EXPECT_EQ(palette.Count(), 0);
    }
}

// ---------------------------------------------------------------------------
// PackBytes

TBytes Pack(const TBytes& AData) {
  TBytes out;
  PackBytes(out, AData.data(), AData.size());
  return out;
}

TBytes Repeat(const TBytes& APattern, size_t ATimes) {
  TBytes data;
  for (size_t i = 0; i < ATimes; ++i) data.insert(data.end(), APattern.begin(), APattern.end());
  return data;
}

// The flag format read back, independently of the packer.
TBytes Unpack(const TBytes& APacked) {
  TBytes out;
  for (size_t i = 0; i < APacked.size();) {
    const uint8_t flag = APacked[i++];
    const size_t count = (flag & 0x3F) + 1u;
    switch (flag >> 6) {
      case 0:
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

TEST(AppleIIGSPackBytes, KnownLines) {
  struct TCase {
    const char* Name;
    TBytes Data, Packed;
  };
  const TCase cases[] = {
      {"160 zeros", TBytes(160, 0), {0xE7, 0x00}},
      {"70 sevens", TBytes(70, 7), {0x01, 0x07, 0x07, 0xD0, 0x07}},
      {"10 sevens", TBytes(10, 7), {0x49, 0x07}},
      {"pattern 40 times", Repeat({0x12, 0x34, 0x56, 0x78}, 40), {0xA7, 0x12, 0x34, 0x56, 0x78}},
      {"pattern twice, one byte", {1, 2, 3, 4, 1, 2, 3, 4, 9}, {0x81, 1, 2, 3, 4, 0x00, 9}},
      {"triple run", {1, 2, 5, 5, 5, 3}, {0x01, 1, 2, 0x42, 5, 0x00, 3}},
      {"ten literals", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Pack(c.Data), c.Packed);
  }
  EXPECT_TRUE(Pack({}).empty());
}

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
        const TBytes copies = Repeat(pattern, 1 + length / 4);
        line.insert(line.end(), copies.begin(), copies.end());
      } else {
        for (size_t i = 0; i < length; ++i) line.push_back(uint8_t(random() % (runRich ? 3 : 256)));
      }
    }
    line.resize(160);
    const TBytes packed = Pack(line);
    ASSERT_EQ(Unpack(packed), line) << "line " << n;
  }
  // Runs longer than one chunk of 256 bytes.
  for (size_t length : {255u, 256u, 300u, 513u, 1000u})
    EXPECT_EQ(Unpack(Pack(TBytes(length, 0xAB))), TBytes(length, 0xAB)) << length;
}

}  // namespace

}  // namespace apple_ii_platform_test
