// The MSX shared module: header tests, the fixed palettes of the video
// chips, and the YJK, YJK+YAE and YUV decoders, checked against values
// worked out by hand from the formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platforms/msx/CvPlatformMSX.h"

using namespace CvPlatformMSX;

namespace {

using TBytes = std::vector<uint8_t>;

TCvByteView View(const TBytes& ABytes) { return TCvByteView(ABytes.data(), int64_t(ABytes.size())); }

int32_t RGB(int32_t R, int32_t G, int32_t B) { return (R << 16) | (G << 8) | B; }

TEST(MSXHeaders, BSaveHeaderSizeTolerance) {
  // Start 0x1000, end 0x100F: 16 data bytes.
  const TBytes header = {0xFE, 0x00, 0x10, 0x0F, 0x10, 0x00, 0x00};
  struct TCase {
    int64_t Size;
    bool Expected;
  };
  for (const TCase& c : {TCase{7 + 16, true}, TCase{7 + 15, true}, TCase{7 + 17, false}}) {
    SCOPED_TRACE(c.Size);
    EXPECT_EQ(IsBSaveHeader(View(header), c.Size, 0x1000, 0), c.Expected);
  }
  EXPECT_FALSE(IsBSaveHeader(View(header), 23, 0, 0));       // another start
  EXPECT_FALSE(IsBSaveHeader(View(header), 23, 0x1000, 1));  // another execution address
  EXPECT_FALSE(IsBSaveHeaderFD(View(header), 23, 0x1000, 0));
  TBytes fd = header;
  fd[0] = 0xFD;
  EXPECT_TRUE(IsBSaveHeaderFD(View(fd), 23, 0x1000, 0));
  EXPECT_FALSE(IsBSaveHeader(View(fd), 23, 0x1000, 0));
  EXPECT_FALSE(IsBSaveHeader(View(TBytes(header.begin(), header.begin() + 6)), 23, 0x1000, 0));
}

TEST(MSXHeaders, WriteBSaveHeaderEndsAtLengthMinusOne) {
  std::array<uint8_t, 7> header{};
  WriteBSaveHeader(header, 30368, 0);
  EXPECT_EQ(header, (std::array<uint8_t, 7>{0xFE, 0x00, 0x00, 0x9F, 0x76, 0x00, 0x00}));
}

TEST(MSXHeaders, STPSizeWindow) {
  const TBytes header = {3, 0, 5, 0};  // 3 x 5: c = 4
  for (int64_t size = 6; size <= 14; ++size) {
    SCOPED_TRACE(size);
    EXPECT_EQ(IsSTPHeader(View(header), size), size >= 8 && size <= 12);
  }
  EXPECT_FALSE(IsSTPHeader(View(TBytes{0, 0, 5, 0}), 8));
  EXPECT_FALSE(IsGLHeader(View(TBytes{0x41, 0x1F, 1, 0})));  // 8001 wide
  EXPECT_TRUE(IsGLHeader(View(TBytes{0x40, 0x1F, 1, 0})));   // 8000 wide
}

TEST(MSXHeaders, CMPHeader) {
  struct TCase {
    TBytes Header;
    bool Expected;
  };
  for (const TCase& c : {TCase{{128, 212, 212}, true}, TCase{{129, 212, 212}, false}, TCase{{1, 1, 1}, true},
                         TCase{{1, 213, 1}, false}, TCase{{1, 10, 0}, false}, TCase{{1, 10, 11}, false},
                         TCase{{0, 10, 1}, false}, TCase{{1, 10}, false}}) {
    EXPECT_EQ(IsCMPHeader(View(c.Header)), c.Expected)
        << int(c.Header[0]) << " " << (c.Header.size() > 1 ? int(c.Header[1]) : -1);
  }
}

TEST(MSXHeaders, PublisherAndSi2) {
  const std::string dp = "DYNAMIC PUBLISHER SCREEN and more";
  const std::string eu = "E U R O PUBLISHER SCREEN";
  const std::string other = "DYNAMIC PUBLISHER SCREEM";
  const auto view = [](const std::string& s) {
    return TCvByteView(reinterpret_cast<const uint8_t*>(s.data()), int64_t(s.size()));
  };
  EXPECT_TRUE(IsDynamicPublisherScreen(view(dp)));
  EXPECT_TRUE(IsDynamicPublisherScreen(view(eu)));
  EXPECT_FALSE(IsDynamicPublisherScreen(view(other)));
  EXPECT_FALSE(IsDynamicPublisherScreen(view(eu.substr(0, 23))));

  TBytes si2(12290, 0);
  si2[0] = 16;
  si2[1] = 24;
  EXPECT_TRUE(IsSi2Image(View(si2)));
  si2.push_back(0);
  EXPECT_FALSE(IsSi2Image(View(si2)));
}

TEST(MSXPalettes, TMS9918) {
  TCvPalette256 palette;
  LoadTMS9918Palette(palette);
  ASSERT_EQ(palette.Count(), 16);
  EXPECT_EQ(palette.GetRGBQuad(0), RGB(0, 0, 0));
  EXPECT_EQ(palette.GetRGBQuad(1), RGB(1, 1, 1));
  EXPECT_EQ(palette.GetRGBQuad(2), RGB(62, 184, 73));
  EXPECT_EQ(palette.GetRGBQuad(9), RGB(255, 137, 125));
  EXPECT_EQ(palette.GetRGBQuad(13), RGB(183, 102, 181));
  EXPECT_EQ(palette.GetRGBQuad(15), RGB(255, 255, 255));
  LoadMSXMono3Palette(palette);
  ASSERT_EQ(palette.Count(), 3);
  EXPECT_EQ(palette.GetRGBQuad(0), RGB(1, 1, 1));
  EXPECT_EQ(palette.GetRGBQuad(1), RGB(204, 204, 204));
  EXPECT_EQ(palette.GetRGBQuad(2), RGB(255, 255, 255));
}

TEST(MSXPalettes, Screen8WithAndWithoutV9958) {
  TCvPalette256 v9938, v9958;
  LoadMSX2Screen8Palette(v9938, false);
  LoadMSX2Screen8Palette(v9958, true);
  ASSERT_EQ(v9938.Count(), 256);
  ASSERT_EQ(v9958.Count(), 256);
  EXPECT_EQ(v9958.GetRGBQuad(255), RGB(255, 255, 255));
  EXPECT_EQ(v9958.GetRGBQuad(3), RGB(0, 0, 255));
  EXPECT_EQ(v9938.GetRGBQuad(1), RGB(0, 0, 73));
  EXPECT_EQ(v9958.GetRGBQuad(1), RGB(0, 0, 74));
  // Index GGGRRRBB: G 5, R 2, B 2 (blue level 4).
  EXPECT_EQ(v9938.GetRGBQuad(5 * 32 + 2 * 4 + 2), RGB(73, 182, 146));
  // The V9958 DAC: 3-bit level 5 is 5-bit 22, shown as 181.
  EXPECT_EQ(v9958.GetRGBQuad(5 * 32 + 2 * 4 + 2), RGB(74, 181, 148));
  // Every entry differs from every other.
  for (int32_t i = 1; i < 256; ++i) EXPECT_NE(v9938.GetRGBQuad(i), v9938.GetRGBQuad(i - 1)) << i;
}

TEST(MSXPalettes, V9990) {
  TCvPalette256 palette;
  LoadV9990Palette256(palette);
  ASSERT_EQ(palette.Count(), 256);
  EXPECT_EQ(palette.GetRGBQuad(0), RGB(0, 0, 0));
  EXPECT_EQ(palette.GetRGBQuad(1), RGB(0, 0, 90));    // blue 11 of 31
  EXPECT_EQ(palette.GetRGBQuad(2), RGB(0, 0, 173));   // 21
  EXPECT_EQ(palette.GetRGBQuad(4), RGB(33, 0, 0));    // red level 1: 4 of 31
  EXPECT_EQ(palette.GetRGBQuad(32), RGB(0, 33, 0));   // green level 1
  EXPECT_EQ(palette.GetRGBQuad(255), RGB(255, 255, 255));
}

TEST(MSXDecoders, Formulas) {
  struct TCase {
    int32_t Y, K, J, Expected;
  };
  for (const TCase& c : {
           TCase{0, 0, 0, RGB(0, 0, 0)},
           TCase{31, 0, 0, RGB(255, 255, 255)},  // B = 157 div 4 = 39, clamped to 31
           TCase{0, 1, 1, RGB(8, 8, 0)},         // B = -1 div 4 = 0
           TCase{0, 1, 3, RGB(25, 8, 0)},        // B = -5 div 4 = -1, clamped to 0
           TCase{1, 1, 1, RGB(16, 16, 8)},       // B = 4 div 4 = 1
           TCase{4, 1, 0, RGB(33, 41, 41)},      // B = 21 div 4 = 5
           TCase{10, -32, 0, RGB(82, 0, 173)},   // G = -22 clamped; B = 84 div 4 = 21
       }) {
    SCOPED_TRACE(::testing::Message() << c.Y << " " << c.K << " " << c.J);
    EXPECT_EQ(YJKToRGB(c.Y, c.K, c.J), c.Expected);
  }
  // YUV: R = Y + V, B = Y + U, G = (5Y - 2V - U + 2) div 4.
  EXPECT_EQ(YUVToRGB(0, -31, 31), RGB(255, 0, 0));
  EXPECT_EQ(YUVToRGB(2, 5, 0), RGB(16, 8, 58));
}

TEST(MSXDecoders, Groups) {
  TCvPalette256 palette;
  for (int32_t i = 0; i < 16; ++i) palette.AddRGB(uint8_t(i * 16), 1, 2);
  struct TCase {
    TCvMSXColorCoding Coding;
    std::array<uint8_t, 4> Bytes;
    std::array<int32_t, 4> Expected;
  };
  const int32_t k32 = RGB(82, 0, 173);
  for (const TCase& c : {
           TCase{TCvMSXColorCoding::YJK, {0, 0, 0, 0}, {0, 0, 0, 0}},
           TCase{TCvMSXColorCoding::YJK, {0xF8, 0xF8, 0xF8, 0xF8}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
           // K raw 100000 (byte 0 low bits 000, byte 1 low bits 100) is -32.
           TCase{TCvMSXColorCoding::YJK, {0x50, 0x54, 0x50, 0x50}, {k32, k32, k32, k32}},
           // 0x0F and 0x08 select palette entry 0, 0xF8 entry 15; 0x10 is YJK
           // with Y 2, K 7, J 0.
           TCase{TCvMSXColorCoding::YJKYAE,
                 {0x0F, 0x08, 0xF8, 0x10},
                 {RGB(0, 1, 2), RGB(0, 1, 2), RGB(240, 1, 2), RGB(16, 74, 8)}},
           // U from bytes 0/1 (-31: raw 100001), V from bytes 2/3 (31: raw 011111).
           TCase{TCvMSXColorCoding::YUV,
                 {0x01, 0x04, 0x07, 0x03},
                 {RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0)}},
       }) {
    SCOPED_TRACE(::testing::Message() << int(c.Bytes[0]) << " " << int(c.Bytes[1]));
    EXPECT_EQ(DecodeGroup(c.Coding, c.Bytes.data(), 4, &palette), c.Expected);
  }
}

TEST(MSXDecoders, ShortGroupReadsOnlyItsBytes) {
  // A row of 6 pixels: one full group, then one of 2 whose missing bytes
  // count as 0 for J. The view ends after byte 5, so reading past it raises.
  const TBytes row = {0, 0, 0, 0, 0x21, 0x28};
  std::unique_ptr<uint8_t[]> exact(new uint8_t[row.size()]);
  std::copy(row.begin(), row.end(), exact.get());
  TCvByteView data(exact.get(), int64_t(row.size()));
  TCvBitmap24 bitmap(6, 1);
  int32_t count = 6;
  DecodeYJKBitmap(bitmap, 0, 0, data, count);
  EXPECT_EQ(count, 2);
  DecodeYJKBitmap(bitmap, 1, 0, data, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(data.Size(), 0);
  EXPECT_EQ(bitmap.GetPixel(4, 0), RGB(33, 41, 41));  // Y 4, K 1, J 0
  EXPECT_EQ(bitmap.GetPixel(5, 0), RGB(41, 49, 49));  // Y 5: B = 26 div 4 = 6

  TCvByteView shortData(exact.get(), 3);
  count = 4;
  EXPECT_THROW(DecodeYUVBitmap(bitmap, 0, 0, shortData, count), ETruncatedData);
}

}  // namespace
