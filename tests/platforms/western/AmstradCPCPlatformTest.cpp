// The Amstrad CPC shared module: the inks under each palette kind, the
// derived palettes, the AMSDOS header and the companion file bodies,
// checked against values worked out by hand from the formats.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvRound.h"
#include "platforms/western/CvOpenPlatformAmstradCPC.h"
#include "platforms/western/CvPlatformAmstradCPC.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace amstrad_cpc_platform_test {

using namespace CvPlatformAmstradCPC;

namespace {

using TBytes = std::vector<uint8_t>;
using T = TCvPaletteType;

// The sRGB byte of a linear value, by the standard's transfer function.
uint8_t SRGBByte(double ALinear) {
  const double v = ALinear <= 0.0031308 ? 12.92 * ALinear : 1.055 * std::pow(ALinear, 1 / 2.4) - 0.055;
  return CvRoundByte(v * 255.0);
}

TEST(AmstradCPCPalette, InksOfEachKind) {
  struct TCase {
    T Kind;
    int32_t Ink;
    TCvStdRGBColor Expected;
  };
  const TCase cases[] = {
      {T::ptCPCGateArrayRGB, 0, {0, 2, 1}},
      {T::ptCPCGateArrayRGB, 26, {255, 243, 249}},
      // 50 % lands on 127.5.
      {T::ptCPCGateArrayRGB, 17, {250, 128, 249}},
      {T::ptCPCASICRGB, 0, {2, 7, 2}},
      {T::ptCPCASICRGB, 7, {255, 7, 100}},
      {T::ptCPCGateArray, 26, {255, SRGBByte(0.951923), SRGBByte(0.975962)}},
      {T::ptCPCGateArray, 13, {SRGBByte(0.432692), SRGBByte(0.490385), SRGBByte(0.418269)}},
      {T::ptCPCASIC, 24, {SRGBByte(0.995885), SRGBByte(0.958848), SRGBByte(0.016461)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Kind) << " ink " << c.Ink);
    TCvPalette256 inks;
    GetAmstradCPCPalette(inks, c.Kind);
    ASSERT_EQ(inks.Count(), 27);
    const TCvStdRGBColor color = inks.GetStdRGB(c.Ink);
    EXPECT_EQ(int(color.R), int(c.Expected.R));
    EXPECT_EQ(int(color.G), int(c.Expected.G));
    EXPECT_EQ(int(color.B), int(c.Expected.B));
  }
}

// Every ink of every kind, from the two chips' measured levels in percent:
// the RGB kinds scale a percentage to a byte, the sRGB kinds take it as
// linear light. Each ink's hardware code is read back to its ink number.
TEST(AmstradCPCPalette, EveryInkOfEveryKind) {
  struct TLevels {
    double R, G, B;
  };
  struct TInk {
    uint8_t Hardware;
    TLevels GateArray, ASIC;
  };
  const TInk table[27] = {
      {0x54, {0, 0.9615, 0.4808}, {0.823, 2.8807, 0.823}},               // ink 0
      {0x44, {0, 0.9615, 41.8269}, {2.0576, 2.4691, 38.6831}},           // ink 1
      {0x55, {4.8077, 0.9615, 95.6731}, {2.0576, 2.8807, 94.6502}},      // ink 2
      {0x5C, {42.3077, 0.9615, 0.4808}, {40.3292, 2.4691, 0}},           // ink 3
      {0x58, {41.3462, 0.9615, 40.8654}, {40.7407, 2.8807, 39.0947}},    // ink 4
      {0x5D, {42.3077, 0.9615, 94.7115}, {40.7407, 2.8807, 94.6502}},    // ink 5
      {0x4C, {95.1923, 1.9231, 2.4038}, {99.177, 2.8807, 1.6461}},       // ink 6
      {0x45, {94.2308, 0.9615, 40.8654}, {100, 2.8807, 39.0947}},        // ink 7
      {0x4D, {95.1923, 0.9615, 95.6731}, {99.177, 2.8807, 95.0617}},     // ink 8
      {0x56, {0.9615, 47.1154, 0.4808}, {1.6461, 40.3292, 1.2346}},      // ink 9
      {0x46, {0, 47.1154, 40.8654}, {1.6461, 40.3292, 39.0947}},         // ink 10
      {0x57, {4.8077, 48.0769, 95.6731}, {2.0576, 40.3292, 94.6502}},    // ink 11
      {0x5E, {43.2692, 48.0769, 0.4808}, {40.7407, 40.3292, 1.6461}},    // ink 12
      {0x40, {43.2692, 49.0385, 41.8269}, {40.7407, 40.3292, 39.0947}},  // ink 13
      {0x5F, {43.2692, 48.0769, 96.6346}, {40.7407, 40.3292, 94.6502}},  // ink 14
      {0x4E, {95.1923, 49.0385, 5.2885}, {99.177, 40.3292, 1.6461}},     // ink 15
      {0x47, {95.1923, 49.0385, 41.8269}, {99.177, 40.3292, 38.6831}},   // ink 16
      {0x4F, {98.0769, 50, 97.5962}, {99.177, 40.3292, 94.6502}},        // ink 17
      {0x52, {0.9615, 94.2308, 0.4808}, {1.6461, 95.8848, 0.823}},       // ink 18
      {0x42, {0, 95.1923, 41.8269}, {1.6461, 95.8848, 38.2716}},         // ink 19
      {0x53, {5.7692, 95.1923, 94.7115}, {1.6461, 95.8848, 94.6502}},    // ink 20
      {0x5A, {44.2308, 96.1538, 1.4423}, {40.7407, 95.8848, 0}},         // ink 21
      {0x59, {44.2308, 95.1923, 41.8269}, {40.7407, 95.8848, 39.0947}},  // ink 22
      {0x5B, {44.2308, 95.1923, 95.6731}, {40.7407, 95.8848, 94.6502}},  // ink 23
      {0x4A, {95.1923, 95.1923, 5.2885}, {99.5885, 95.8848, 1.6461}},    // ink 24
      {0x43, {95.1923, 95.1923, 42.7885}, {99.177, 95.8848, 38.6831}},   // ink 25
      {0x4B, {100, 95.1923, 97.5962}, {99.177, 95.8848, 94.2387}},       // ink 26
  };
  const auto scaled = [](double APercent) { return CvRoundByte(APercent * 255.0 / 100.0); };
  const auto linear = [](double APercent) { return SRGBByte(APercent / 100.0); };
  struct TKind {
    T Kind;
    bool ASIC, Linear;
  };
  for (const TKind& kind : {TKind{T::ptCPCGateArray, false, true}, TKind{T::ptCPCGateArrayRGB, false, false},
                            TKind{T::ptCPCASIC, true, true}, TKind{T::ptCPCASICRGB, true, false}}) {
    TCvPalette256 inks;
    GetAmstradCPCPalette(inks, kind.Kind);
    ASSERT_EQ(inks.Count(), 27);
    for (int32_t ink = 0; ink < 27; ++ink) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind.Kind) << " ink " << ink);
      const TLevels& l = kind.ASIC ? table[ink].ASIC : table[ink].GateArray;
      const auto byte = [&](double APercent) { return int(kind.Linear ? linear(APercent) : scaled(APercent)); };
      const TCvStdRGBColor color = inks.GetStdRGB(ink);
      EXPECT_EQ(int(color.R), byte(l.R));
      EXPECT_EQ(int(color.G), byte(l.G));
      EXPECT_EQ(int(color.B), byte(l.B));
    }
  }
  for (uint8_t ink = 0; ink < 27; ++ink) {
    EXPECT_EQ(CPCInkHardwareColor[ink], table[ink].Hardware) << int(ink);
    EXPECT_EQ(CvOpenPlatformAmstradCPC::HardwareToFirmwareInk(table[ink].Hardware), ink) << int(ink);
  }
}

TEST(AmstradCPCPalette, DerivedPalettesTakeTheirInks) {
  TCvPalette256 inks, palette;
  GetAmstradCPCPalette(inks, T::ptCPCASICRGB);
  GetAmstradCPCBlackWhitePalette(palette, T::ptCPCASICRGB);
  ASSERT_EQ(palette.Count(), 2);
  EXPECT_EQ(palette.GetStdRGB(0), inks.GetStdRGB(0));
  EXPECT_EQ(palette.GetStdRGB(1), inks.GetStdRGB(26));
  GetAmstradCPCGrayPalette(palette, T::ptCPCASICRGB);
  ASSERT_EQ(palette.Count(), 3);
  EXPECT_EQ(palette.GetStdRGB(1), inks.GetStdRGB(13));
  GetAmstradCPCCornerPalette(palette, T::ptCPCGateArrayRGB);
  // Eight corners at full and half level; every entry one of the inks.
  EXPECT_GT(palette.Count(), 8);
  GetAmstradCPCPalette(inks, T::ptCPCGateArrayRGB);
  for (int32_t i = 0; i < palette.Count(); ++i) EXPECT_GE(inks.FindStdRGB(palette.GetStdRGB(i)), 0) << i;
  for (int32_t i = 1; i < palette.Count(); ++i) EXPECT_LE(palette.GetLinGray(i - 1), palette.GetLinGray(i)) << i;
}

TEST(AmstradCPCPalette, OtherKindsRaiseInvalidParameter) {
  TCvPalette256 palette;
  using TBuilder = void (*)(TCvPalette256&, TCvPaletteType);
  for (TBuilder builder : {&GetAmstradCPCPalette, &GetAmstradCPCBlackWhitePalette, &GetAmstradCPCGrayPalette,
                           &GetAmstradCPCCornerPalette})
    for (T kind : {T::ptCPCPlus, T::ptRGB444, T::ptMSX9938}) {
      try {
        builder(palette, kind);
        ADD_FAILURE() << "no error for kind " << int(kind);
      } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), 87u);
      }
    }
  EXPECT_THROW(GetPphPenCount(3), EOSError);
  EXPECT_EQ(GetPphPenCount(4), 16);
  EXPECT_EQ(GetPphPenCount(5), 4);
}

std::string NameOf(const std::string& AFileName) {
  TBytes header(128, 0);
  SetAmsdosFileName(header, AFileName);
  return std::string(header.begin() + 1, header.begin() + 12);
}

TEST(AmstradCPCHeader, FileNames) {
  struct TCase {
    std::string FileName;
    std::string Expected;  // 8 name and 3 extension characters
  };
  const TCase cases[] = {
      {"my.picture.scr", "MY-PICTUSCR"},
      {"pic.scr", "PIC     SCR"},
      {"", "           "},
      {"    .pal", "        PAL"},
      {"C:\\dir\\a_b.pal", "A-B     PAL"},
      {"x:photo", "PHOTO      "},
      // Bytes of 127 and above, and the forbidden signs, become "-".
      {"\xE9t\xE9%(1).kit", "-T---1- KIT"},
      {"abcdefgh_ij.scr", "ABCDEFGHSCR"},
      {" sp ace .s c", "SP-ACE  S-C"},
      {"a.longext", "A       LON"},
  };
  for (const TCase& c : cases) EXPECT_EQ(NameOf(c.FileName), c.Expected) << c.FileName;
}

TEST(AmstradCPCHeader, FieldsAndChecksum) {
  TBytes header(128, 0xEE);
  InitAmsdosHeader(header, 2, 0xC000, 0x4000, 0xC7D0);
  SetAmsdosFileName(header, "a.scr");
  UpdateAmsdosChecksum(header);
  TBytes expected(128, 0);
  const uint8_t fields[][2] = {{0x01, 'A'},  {0x02, ' '},  {0x09, 'S'},  {0x0A, 'C'},  {0x0B, 'R'},
                               {0x12, 2},    {0x14, 0x40}, {0x16, 0xC0}, {0x19, 0x40}, {0x1A, 0xD0},
                               {0x1B, 0xC7}, {0x41, 0x40}};
  for (size_t i = 0x02; i <= 0x08; ++i) expected[i] = ' ';
  for (const auto& f : fields) expected[f[0]] = f[1];
  // 'A' + 7 spaces + "SCR" + 2 + 0x40 + 0xC0 + 0x40 + 0xD0 + 0xC7 + 0x40
  const int sum = 0x41 + 7 * 0x20 + 0x53 + 0x43 + 0x52 + 2 + 0x40 + 0xC0 + 0x40 + 0xD0 + 0xC7 + 0x40;
  expected[0x43] = uint8_t(sum);
  expected[0x44] = uint8_t(sum >> 8);
  EXPECT_EQ(header, expected);
  EXPECT_EQ(GetAmsdosChecksum(header), sum);
}

TEST(AmstradCPCHeader, Recognition) {
  TBytes header(128, 0);
  InitAmsdosHeader(header, 2, 0x8809, 239, 0x8809);
  SetAmsdosFileName(header, "p.pal");
  UpdateAmsdosChecksum(header);
  const auto view = [](const TBytes& ABytes, size_t ACount) { return TCvByteView(ABytes.data(), int64_t(ACount)); };
  EXPECT_TRUE(IsAmsdosHeader(view(header, 128), 2, 239));
  EXPECT_TRUE(IsAmsdosHeader(view(header, 0x45), 2, 239));
  EXPECT_FALSE(IsAmsdosHeader(view(header, 0x44), 2, 239));
  EXPECT_FALSE(IsAmsdosHeader(view(header, 0), 2, 239));
  EXPECT_FALSE(IsAmsdosHeader(view(header, 128), 0, 239));
  EXPECT_FALSE(IsAmsdosHeader(view(header, 128), 2, 240));
  struct TCase {
    size_t Offset;
    uint8_t Value;
    bool Recognised;
  };
  // A changed checksum, a real length above 16 bits, or the logical
  // length: refused; load address, data length and name are not tested.
  for (const TCase& c : {TCase{0x43, 0, false}, TCase{0x42, 1, false}, TCase{0x18, 0xEE, false},
                         TCase{0x15, 0x12, true}, TCase{0x13, 0x12, true}}) {
    TBytes changed = header;
    const int delta = int(c.Value) - int(changed[c.Offset]);
    changed[c.Offset] = c.Value;
    if (c.Offset <= 0x42) {
      // The checksum follows the change, as a writer would store it, so
      // only the field itself can refuse the header.
      const uint16_t sum = uint16_t(changed[0x43] + (changed[0x44] << 8) + delta);
      changed[0x43] = uint8_t(sum);
      changed[0x44] = uint8_t(sum >> 8);
    }
    EXPECT_EQ(IsAmsdosHeader(view(changed, 128), 2, 239), c.Recognised) << c.Offset;
  }
}

// Black and bright white: inks 0 and 26.
TCvPalette256 TwoPens(const TCvPalette256& AInks) {
  TCvPalette256 pens;
  pens.AddColor(*AInks.PColors(0));
  pens.AddColor(*AInks.PColors(26));
  return pens;
}

TEST(AmstradCPCBodies, PalBodyWithTwoPens) {
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, T::ptCPCGateArray);
  TBytes body(239, 0xEE);
  // Pure red is nearest to ink 6 (bright red, 0x4C).
  InitAmstradCPCPalFile(body, 1, inks, TwoPens(inks), 0xFF0000);
  TBytes expected(239, 0);
  expected[0] = 1;
  for (int pen = 0; pen < 16; ++pen)
    for (int i = 0; i < 12; ++i) expected[size_t(3 + 12 * pen + i)] = pen == 0 ? 0x54 : pen == 1 ? 0x4B : 0x40;
  for (size_t i = 195; i < 207; ++i) expected[i] = 0x4C;
  EXPECT_EQ(body, expected);
}

TEST(AmstradCPCBodies, PphBodyWithTwoPens) {
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, T::ptCPCASICRGB);
  TBytes body(22, 0xEE);
  InitPphHeader(body, 4, 192, 272, inks, TwoPens(inks));
  TBytes expected(22, 0);
  expected[0] = 4;
  expected[1] = 192;
  expected[3] = 272 & 255;
  expected[4] = 1;
  expected[5] = 1;
  expected[7] = 26;
  EXPECT_EQ(body, expected);
  TBytes small(10, 0xEE);
  InitPphHeader(small, 5, 384, 272, inks, TwoPens(inks));
  EXPECT_EQ(small, TBytes({5, 384 & 255, 1, 272 & 255, 1, 1, 0, 26, 0, 0}));
}

TEST(AmstradCPCBodies, PenThatIsNoInkIsAnInternalError) {
  TCvPalette256 inks, pens;
  GetAmstradCPCPalette(inks, T::ptCPCGateArrayRGB);
  pens.AddRGB(1, 2, 3);
  TBytes body(239);
  EXPECT_THROW(InitAmstradCPCPalFile(body, 0, inks, pens, 0), Exception);
  EXPECT_THROW(InitPphHeader(body, 4, 1, 1, inks, pens), Exception);
}

TEST(AmstradCPCBodies, PlusColorWord) {
  EXPECT_EQ(PackCPCPlusColor(0xA, 0x5, 0x3), 0x05A3);
  EXPECT_EQ(PackCPCPlusColor(15, 15, 15), 0x0FFF);
}

}  // namespace

}  // namespace amstrad_cpc_platform_test
