// The Agat shared tables: the character code, the palettes of the nine
// palette kinds, and the .fil header, trailer and stream, against values
// worked out by hand from the file description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformAgat.h"
#include "platforms/eastern/CvSavePlatformAgat.h"

namespace agat_platform_test {

using namespace CvPlatformAgat;
using CvSavePlatformAgat::TCvFilStream;
using T = TCvPaletteType;

namespace {

// Copies every entry in index order, so whole palettes compare with == and a wrong count shows up
// as a size mismatch.
std::vector<TCvStdRGBColor> Colors(const TCvPalette256& APalette) {
  std::vector<TCvStdRGBColor> result;
  for (int32_t i = 0; i < APalette.Count(); ++i) result.push_back(APalette.GetStdRGB(i));
  return result;
}

// Only an exact match counts: a colour one step off every entry is reported absent.
bool HasColor(const TCvPalette256& APalette, TCvStdRGBColor AColor) {
  for (const TCvStdRGBColor& c : Colors(APalette))
    if (c == AColor) return true;
  return false;
}

// Latin and Cyrillic capitals take codes with bit 7 set, and each small letter sits 0x80 lower (A
// 0xC1 and a 0x41, Ю 0xE0 and ю 0x60). Characters with no code, such as Ё and newline, come out as
// 0xDF, the same code as '~'.
TEST(AgatCharset, EdgeCases) {
  EXPECT_EQ(AgatCharToCode(u'A'), 0xC1);
  EXPECT_EQ(AgatCharToCode(u'a'), 0x41);
  EXPECT_EQ(AgatCharToCode(u'Ю'), 0xE0);
  EXPECT_EQ(AgatCharToCode(u'ю'), 0x60);
  EXPECT_EQ(AgatCharToCode(u' '), 0xA0);
  EXPECT_EQ(AgatCharToCode(u'~'), 0xDF);
  EXPECT_EQ(AgatCharToCode(u'`'), 0x40);
  EXPECT_EQ(AgatCharToCode(u'Ё'), 0xDF);
  EXPECT_EQ(AgatCharToCode(u'\n'), 0xDF);
  // 0x5E decodes to '`' although '`' encodes to 0x40, so 0x5E cannot round-trip and is left out
  // below; codes outside the mapped ranges decode to '_'.
  EXPECT_EQ(AgatCodeToChar(0x5E), u'`');
  for (uint8_t code : {0x5F, 0x80, 0x3F, 0x00, 0x9F}) EXPECT_EQ(AgatCodeToChar(code), u'_') << int(code);
}

TEST(AgatCharset, EveryCharacterCodeRoundTrips) {
  for (int code = 0; code < 256; ++code) {
    // The three ranges hold 30, 32 and 96 codes, 158 in all; 0x00..0x3F, 0x5E, 0x5F and 0x80..0x9F
    // are skipped.
    const bool mapped = (code >= 0x40 && code <= 0x5D) || (code >= 0x60 && code <= 0x7F) || code >= 0xA0;
    if (!mapped) continue;
    EXPECT_EQ(AgatCharToCode(AgatCodeToChar(uint8_t(code))), code) << code;
  }
  // The three ranges in the order of the strings.
  EXPECT_EQ(AgatCodeToChar(0x5D), u'}');
  // The last small letter and the last capital (0xFF) are again 0x80 apart.
  EXPECT_EQ(AgatCodeToChar(0x7F), u'ъ');
  EXPECT_EQ(AgatCodeToChar(0xC0), u'@');
  EXPECT_EQ(AgatCodeToChar(0xFF), u'Ъ');
}

// Each kind is checked for its entry count and its leading entries; Expected may list fewer
// entries than Count.
TEST(AgatPalette, NineKinds) {
  struct TCase {
    T Type;
    std::vector<TCvStdRGBColor> Expected;  // every entry, or the first few
    int32_t Count;
  };
  const TCase cases[] = {
      {T::ptColored15, {{0, 0, 0}, {0xD9, 0, 0}}, 15},
      {T::ptColored16, {{0, 0, 0}, {0xD9, 0, 0}, {0, 0xD9, 0}}, 16},
      {T::ptColored8, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}}, 8},
      // 217 scaled to white.
      {T::ptColoredBRGB, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 4},
      {T::ptColoredWRGB, {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 4},
      {T::ptGray8, {{0, 0, 0}}, 8},
      {T::ptGray16, {{0, 0, 0}, {0x82, 0x82, 0x82}, {0x59, 0x59, 0x59}, {0xDD, 0xDD, 0xDD}}, 16},
      {T::ptGrayBRGB, {{0, 0, 0}}, 4},
      {T::ptGrayWRGB, {{255, 255, 255}}, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(PaletteTypeCaption(c.Type));
    TCvPalette256 palette;
    MakeAgatPalette(palette, c.Type);
    // A failed ASSERT ends the whole test, not just this kind, and it keeps the entry loop from
    // reading past a short palette.
    ASSERT_EQ(palette.Count(), c.Count);
    for (size_t i = 0; i < c.Expected.size(); ++i) {
      const TCvStdRGBColor got = palette.GetStdRGB(int32_t(i));
      EXPECT_EQ(got, c.Expected[i]) << "entry " << i << ": " << int(got.R) << " " << int(got.G) << " " << int(got.B);
    }
  }
  // The 15-colour kind has no dark gray of 0x26, while the 16-colour gray choice below has one;
  // entry 8 still uses 0x26 for its green and blue.
  TCvPalette256 palette;
  MakeAgatPalette(palette, T::ptColored15);
  EXPECT_FALSE(HasColor(palette, {0x26, 0x26, 0x26}));
  EXPECT_EQ(palette.GetStdRGB(8), (TCvStdRGBColor{0xFF, 0x26, 0x26}));
  // Scaled to white and then to black: the darkest gray becomes black.
  MakeAgatPalette(palette, T::ptGrayWRGB);
  EXPECT_EQ(palette.GetStdRGB(3), (TCvStdRGBColor{0, 0, 0}));
  // The brightest of the eight grays (F1) becomes white.
  MakeAgatPalette(palette, T::ptGray8);
  EXPECT_EQ(palette.GetStdRGB(7), (TCvStdRGBColor{255, 255, 255}));
  MakeAgatPalette(palette, T::ptGrayBRGB);
  EXPECT_EQ(palette.GetStdRGB(1), (TCvStdRGBColor{255, 255, 255}));
}

TEST(AgatPalette, OtherKindsRaiseInvalidParameter) {
  // The palette gets one entry first, so the zero count afterwards shows the palette is left empty
  // when the kind is refused. An exception of any type other than EOSError escapes the try and
  // fails the test.
  for (T type : {T::ptColored4096, T::ptRGB888, T::ptColored5}) {
    TCvPalette256 palette;
    palette.AddRGB(1, 2, 3);
    try {
      MakeAgatPalette(palette, type);
      ADD_FAILURE() << PaletteTypeCaption(type);
    } catch (const EOSError& e) {
      EXPECT_EQ(e.ErrorCode(), 87u);
    }
    EXPECT_EQ(palette.Count(), 0);
  }
}

// One palette object is reused, and each call replaces its contents: the count goes from 4 down to
// 2 and then up to 16.
TEST(AgatPalette, GrayAndBlackWhiteChoices) {
  TCvPalette256 palette;
  MakeAgatGrayPalette(palette, T::ptColored16);
  const std::vector<TCvStdRGBColor> grays = {{0, 0, 0}, {0x26, 0x26, 0x26}, {0xD9, 0xD9, 0xD9}, {255, 255, 255}};
  EXPECT_EQ(Colors(palette), grays);
  // "Black + RGB" has a single gray: the darkest and brightest colours stand in.
  MakeAgatGrayPalette(palette, T::ptColoredBRGB);
  ASSERT_EQ(palette.Count(), 2);
  EXPECT_EQ(palette.GetStdRGB(0), (TCvStdRGBColor{0, 0, 0}));
  // For white plus RGB, the two colours are blue and white, in that order.
  MakeAgatBlackWhitePalette(palette, T::ptColoredWRGB);
  const std::vector<TCvStdRGBColor> blackWhite = {{0, 0, 255}, {255, 255, 255}};
  EXPECT_EQ(Colors(palette), blackWhite);
  MakeAgatLoResPalette(palette);
  ASSERT_EQ(palette.Count(), 16);
  EXPECT_EQ(palette.GetStdRGB(9), (TCvStdRGBColor{0xE2, 0x7C, 0x36}));
}

// The stream is 44 header bytes, then the data, then 252 trailer bytes: 44 + 16384 + 252 = 16680,
// and 44 + 8960 + 252 = 9256 for the second stream.
TEST(AgatFil, InitFilLaysOutHeaderAndTrailer) {
  TCvFilStream stream("fil");
  stream.InitFil(16384, 96, 0x10, "Hi");
  ASSERT_EQ(stream.Size(), 16680);
  const uint8_t* h = stream.GetHeader();
  for (int i = 0; i < 30; ++i) EXPECT_EQ(h[i], 0xA0) << i;
  for (int i = 30; i < 39; ++i) EXPECT_EQ(h[i], 0) << i;
  EXPECT_EQ(h[39], 4);
  EXPECT_EQ(h[40], 0);
  EXPECT_EQ(h[41], 32);
  // Bytes 42 and 43 hold the data length, low byte first: 16384 = 0x4000 gives 00 40, and 8960 =
  // 0x2300 gives 00 23. h[44] is already the first data byte, which is zero-filled.
  EXPECT_EQ(h[42], 0x00);
  EXPECT_EQ(h[43], 0x40);
  EXPECT_EQ(h[44], 0);
  const uint8_t* t = stream.GetTrailer();
  EXPECT_EQ(t, stream.Memory() + 44 + 16384);
  // Trailer bytes 2 and 3 are InitFil's second and third arguments. Bytes 4..59 stay zero. The
  // comment field runs from 60 to 251, uses the character table (H 0xC8, i 0x49) and is padded
  // with 0xAA.
  EXPECT_EQ(t[0], 0xD6);
  EXPECT_EQ(t[1], 0xD2);
  EXPECT_EQ(t[2], 96);
  EXPECT_EQ(t[3], 0x10);
  for (int i = 4; i < 60; ++i) EXPECT_EQ(t[i], 0) << i;
  EXPECT_EQ(t[60], 0xC8);  // H
  EXPECT_EQ(t[61], 0x49);  // i
  for (int i = 62; i < 252; ++i) EXPECT_EQ(t[i], 0xAA) << i;

  TCvFilStream band("fil");
  band.InitFil(8960, 80, 0xE0, "");
  EXPECT_EQ(band.Size(), 9256);
  EXPECT_EQ(band.GetHeader()[42], 0x00);
  EXPECT_EQ(band.GetHeader()[43], 0x23);
}

// The cut counts characters, not bytes. 191 Я (382 UTF-8 bytes) plus the first b fill the 192
// bytes 60..251, and the last eight b are dropped.
TEST(AgatFil, CommentIsCutAt192Characters) {
  std::vector<uint8_t> trailer(252, 0);
  // Cyrillic letters are two UTF-8 bytes but one character each.
  std::string comment;
  for (int i = 0; i < 200; ++i) comment += i < 191 ? "Я" : "b";
  InitFilTrailer(trailer, 16, 0, comment);
  // Each Я becomes the single code 0xF1.
  for (int i = 0; i < 191; ++i) EXPECT_EQ(trailer[60 + i], 0xF1) << i;
  EXPECT_EQ(trailer[251], 0x42);
  EXPECT_FALSE(IsFilCommentEmpty(trailer));

  // InitFilTrailer rewrites the whole comment field, so the earlier text leaves no trace.
  InitFilTrailer(trailer, 16, 0, "");
  for (int i = 60; i < 252; ++i) EXPECT_EQ(trailer[i], 0xAA) << i;
  // A field padded with 0xAA does not count as empty; only an all-zero field 60..251 does.
  EXPECT_FALSE(IsFilCommentEmpty(trailer));
  std::fill(trailer.begin() + 60, trailer.end(), uint8_t(0));
  EXPECT_TRUE(IsFilCommentEmpty(trailer));
}

// Only the last extension is cut: "PIC.0.fil" keeps ".0", coded AE B0. A name without a dot is
// kept whole, and longer names are cut to the 30-byte field.
TEST(AgatFil, SetFileNameStoresTheNameWithoutItsExtension) {
  struct TCase {
    std::string FileName;
    std::vector<uint8_t> Expected;  // the name bytes; the rest stay $A0
  };
  const TCase cases[] = {
      {"x.fil", {0x58}},
      {"PIC.0.fil", {0xD0, 0xC9, 0xC3, 0xAE, 0xB0}},
      {"Юг.fil", {0xE0, 0x67}},
      {"NOEXT", {0xCE, 0xCF, 0xC5, 0xD8, 0xD4}},
      {std::string(40, 'A') + ".fil", std::vector<uint8_t>(30, 0xC1)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FileName);
    TCvFilStream stream("0.fil");
    stream.InitFil(1024, 0xCA, 0, "");
    stream.SetFileName(c.FileName);
    const uint8_t* h = stream.GetHeader();
    for (size_t i = 0; i < 30; ++i) EXPECT_EQ(h[i], i < c.Expected.size() ? c.Expected[i] : 0xA0) << i;
    // Byte 30 stays zero even when the name fills all 30 bytes.
    EXPECT_EQ(h[30], 0);
    // SetFileName leaves the extension given to the constructor unchanged.
    EXPECT_EQ(stream.Extension(), "0.fil");
  }
}

// A channel's level is its value divided by 17 (0x44 = 68 gives 4). Red levels are stored from
// byte 4, green from 20 and blue from 36, two entries per byte with the earlier one in the high
// nibble, so black then white gives 0x0F.
TEST(AgatFil, PaletteLevelNibbles) {
  std::vector<uint8_t> trailer(252, 0);
  TCvPalette256 two;
  two.AddRGB(0, 0, 0);
  two.AddRGB(255, 255, 255);
  WriteFilPalette4(trailer, two);
  for (int channel : {4, 20, 36}) {
    EXPECT_EQ(trailer[channel], 0x0F) << channel;
    EXPECT_EQ(trailer[channel + 1], 0x00) << channel;
  }

  std::fill(trailer.begin(), trailer.end(), uint8_t(0));
  TCvPalette256 four;
  four.AddRGB(0x11, 0x22, 0x33);
  four.AddRGB(0x44, 0x55, 0x66);
  four.AddRGB(0x77, 0x88, 0x99);
  four.AddRGB(0xAA, 0xBB, 0xCC);
  // The red of the five positions reads 1, 4, 7, A, A. It is packed as 14 7A A0, with the low
  // nibble of the third byte and the whole fourth byte left zero.
  WriteFilPalette4(trailer, four);
  // Positions 0..4: the four colours with the fourth twice.
  const std::vector<uint8_t> red(trailer.begin() + 4, trailer.begin() + 8);
  const std::vector<uint8_t> green(trailer.begin() + 20, trailer.begin() + 24);
  const std::vector<uint8_t> blue(trailer.begin() + 36, trailer.begin() + 40);
  EXPECT_EQ(red, (std::vector<uint8_t>{0x14, 0x7A, 0xA0, 0}));
  EXPECT_EQ(green, (std::vector<uint8_t>{0x25, 0x8B, 0xB0, 0}));
  EXPECT_EQ(blue, (std::vector<uint8_t>{0x36, 0x9C, 0xC0, 0}));

  // A colour between levels goes to the nearest: 217 is nearer to 221 (13) than 204.
  std::fill(trailer.begin(), trailer.end(), uint8_t(0));
  TCvPalette256 colours;
  MakeAgatPalette(colours, T::ptColored16);
  // The 16 entries take eight bytes per channel at the same offsets, so byte 11 (4 + 7) holds the
  // red of entries 14 and 15, and byte 27 (20 + 7) holds their green.
  WriteFilPalette16(trailer, colours);
  EXPECT_EQ(trailer[4], 0x0D);   // entries 0 and 1: red 0 and 217
  EXPECT_EQ(trailer[11], 0x2F);  // entries 14 and 15: red 38 (nearest 34, level 2) and 255
  EXPECT_EQ(trailer[27], 0xFF);  // green of 14 and 15
}

}  // namespace
}  // namespace agat_platform_test
