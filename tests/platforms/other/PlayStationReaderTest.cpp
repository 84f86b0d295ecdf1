// The TIM reader: the header check, the colour table rows as palette
// variants that colour the picture, the widths of each kind and a header
// whose sizes would wrap.
#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"
#include "platforms/other/CvOpenPlatformPlayStation.h"
#include "platforms/other/CvPlatformPlayStation.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace play_station_reader_test {

using namespace CvOpenPlatformPlayStation;
using namespace CvPlatformPlayStation;
using namespace open_test;

namespace {

void Put32(TBytes& AData, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AData.push_back(uint8_t(AValue >> (8 * i)));
}
void Put16(TBytes& AData, uint32_t AValue) {
  AData.push_back(uint8_t(AValue));
  AData.push_back(uint8_t(AValue >> 8));
}
void Block(TBytes& AData, uint32_t AWidth, uint32_t AHeight, size_t ABytes) {
  Put32(AData, uint32_t(ABytes + 12));
  Put32(AData, 0);
  Put16(AData, AWidth);
  Put16(AData, AHeight);
  for (size_t i = 0; i < ABytes; ++i) AData.push_back(uint8_t(i / 2));
}
// A TIM of AKind (flags) with a table of AClutRows rows for the paletted kinds.
TBytes Tim(uint32_t AKind, uint32_t AWidth, uint32_t AHeight, uint32_t AClutRows = 1) {
  TBytes data;
  Put32(data, 16);
  Put32(data, AKind);
  const uint32_t kind = AKind & 15;
  if (kind == 8 || kind == 9) {
    const uint32_t entries = kind == 8 ? 16 : 256;
    Block(data, entries, AClutRows, size_t(entries) * AClutRows * 2);
  }
  Block(data, AWidth, AHeight, size_t(AWidth) * AHeight * 2);
  return data;
}

TEST(PlayStationTim, KindsWidthsAndEvidence) {
  struct TCase {
    const char* Name;
    TBytes Data;
    const char* FileName;
    uint8_t Evidence;
    int32_t Width, Bits;
  };
  TBytes trailing = Tim(2, 3, 2);
  trailing.push_back(0);
  const TCase cases[] = {
      {"4 bits, W 8", Tim(8, 8, 2), "a.tim", 11, 32, 4},
      {"8 bits", Tim(9, 8, 2), "a.tim", 11, 16, 8},
      {"15 bits", Tim(2, 8, 2), "a.tim", 11, 8, 15},
      {"24 bits, W 480", Tim(3, 480, 1), "a.tim", 11, 320, 24},
      {"another name", Tim(2, 8, 2), "a.bin", 9, 8, 15},
      {"bytes after the image", trailing, "a.tim", 11, 3, 15},
      {"kind 0", Tim(0, 8, 2), "a.tim", 0, 0, 0},
      {"kind 10", Tim(10, 8, 2), "a.tim", 0, 0, 0},
      {"kind 11", Tim(11, 8, 2), "a.tim", 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(c.Data, c.FileName);
    EXPECT_EQ(TCvPlayStationSourceEngine::Detect(*source).Bits(), c.Evidence);
    if (c.Evidence == 0) continue;
    auto reader = MakeReader<TCvPlayStationSourceEngine>(*source);
    EXPECT_EQ(reader->Width(), c.Width);
    EXPECT_EQ(reader->Bits(), c.Bits);
    EXPECT_NE(reader->Load(), nullptr);
  }
}

// A 4-bit TIM of four pixels (entries 0, 1, 2, 15) over a table of three
// rows, each with its own colours: the chosen row colours the picture, the
// first when none is chosen.
TEST(PlayStationTim, ChosenTableRowColoursThePicture) {
  // Entry words: red bits 0-4, green 5-9, blue 10-14 (bit 15 ignored).
  const uint16_t rows[3][4] = {{31, 8 << 5, 16 << 10, 0x7FFF},
                               {31 << 5, 8 << 10, 16, 0x8000},
                               {31 << 10, 8, 16 << 5, 31 | 31 << 5}};
  TBytes data;
  Put32(data, 16);
  Put32(data, 8);
  Put32(data, 3 * 32 + 12);
  Put32(data, 0);
  Put16(data, 16);
  Put16(data, 3);
  for (const auto& row : rows)
    for (int32_t e = 0; e < 16; ++e) Put16(data, e == 15 ? row[3] : e < 3 ? row[e] : 0);
  Put32(data, 2 + 12);
  Put32(data, 0);
  Put16(data, 1);
  Put16(data, 1);
  data.push_back(0x10);  // entries 0, 1: the left pixel in the low nibble
  data.push_back(0xF2);  // entries 2, 15
  // 5-bit levels 8, 16 and 31 as bytes: 66, 132, 255.
  struct TCase {
    const char* Variant;
    uint32_t Colors[4];
  };
  const TCase cases[] = {
      {nullptr, {0xFF0000, 0x004200, 0x000084, 0xFFFFFF}},
      {"Clut 1", {0xFF0000, 0x004200, 0x000084, 0xFFFFFF}},
      {"Clut 2", {0x00FF00, 0x000042, 0x840000, 0x000000}},
      {"Clut 3", {0x0000FF, 0x420000, 0x008400, 0xFFFF00}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Variant ? c.Variant : "none chosen");
    TExactSource source(data, "a.tim");
    auto reader = MakeReader<TCvPlayStationSourceEngine>(*source);
    ASSERT_EQ(reader->GetPaletteVariantCount(), 3);
    if (c.Variant) reader->SetPaletteVariant(c.Variant);
    const auto bitmap = reader->Load();
    ASSERT_EQ(bitmap->Width(), 4);
    for (int32_t x = 0; x < 4; ++x) {
      const TCvStdRGBColor color = bitmap->GetStdRGB(x, 0);
      EXPECT_EQ((uint32_t(color.R) << 16) | (uint32_t(color.G) << 8) | color.B, c.Colors[x]) << x;
    }
  }
}

TEST(PlayStationTim, SizesThatWouldWrapIn32BitsAreRefused) {
  // W x H x 2 + 12 is 32780 in 32 bits: the length of this 33 KB file.
  TBytes data;
  Put32(data, 16);
  Put32(data, 2);
  Put32(data, 32780);
  Put32(data, 0);
  Put16(data, 0xC000);
  Put16(data, 0xAAAB);
  data.resize(8 + 32780, 0);
  EXPECT_LT(CheckTimHeader(data.data(), int64_t(data.size())), 0);
  TExactSource source(data, "a.tim");
  EXPECT_TRUE(TCvPlayStationSourceEngine::Detect(*source).Empty());
}

}  // namespace

}  // namespace play_station_reader_test
