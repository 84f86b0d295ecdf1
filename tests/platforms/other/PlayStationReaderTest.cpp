// The TIM reader: the header check, the colour table rows as palette
// variants, the widths of each kind and a header whose sizes would wrap.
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

TEST(PlayStationTim, TableRowsAreVariants) {
  TBytes data = Tim(8, 2, 1, 3);
  ASSERT_EQ(data[8], 108);  // the table block's length
  TExactSource source(data, "a.tim");
  auto reader = MakeReader<TCvPlayStationSourceEngine>(*source);
  ASSERT_EQ(reader->GetPaletteVariantCount(), 3);
  EXPECT_EQ(reader->GetPaletteVariant(0), "Clut 1");
  EXPECT_EQ(reader->GetPaletteVariant(2), "Clut 3");
  // Entry e of the table holds e in both bytes: Clut 2 starts at entry 16.
  reader->SetPaletteVariant("Clut 2");
  auto bitmap = reader->Load();
  const uint32_t word = 16 | 16 << 8;
  const uint8_t red = uint8_t(((word & 31) * 255 + 15) / 31);
  EXPECT_EQ(bitmap->Palette()->GetStdRGB(0).R, red);
  EXPECT_EQ(bitmap->Palette()->Count(), 16);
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
