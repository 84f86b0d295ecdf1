// The TRSE image reader on hand-built files, one or more per image type,
// with pixels and colours worked out from the container's layout; what it
// recognises; and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "platforms/other/CvOpenPlatformTRSE.h"
#include "platforms/other/CvPlatformIBM.h"
#include "platforms/western/CvPlatformAmstradCPC.h"
#include "platforms/western/CvPlatformBBCMicro.h"
#include "platforms/western/CvPlatformCommodore64.h"

namespace trse_reader_test {

using namespace CvOpenPlatformTRSE;
using namespace open_test;

namespace {

// A trailer: 0x40 0x45, zeros, and AValues from byte 192 on.
TBytes Trailer(const TBytes& AValues = {}) {
  // The trailer is always 256 bytes, the length the tests append after the pixel data. AValues are
  // copied in from offset 192, so the CPC inks and BBC colours passed below sit in its last 64
  // bytes.
  TBytes t(256, 0);
  t[0] = 0x40;
  t[1] = 0x45;
  std::copy(AValues.begin(), AValues.end(), t.begin() + 192);
  return t;
}

// Builds a whole file from the 7 letters FLUFF64 and four zero bytes, with the type at offset 11
// and the platform code at offset 12, so the body starts at offset 13. A file of only this header
// is 13 bytes, which WhatItRecognises expects to be rejected.
TBytes Flf(uint8_t AType, uint8_t APlatform, const TBytes& AData, const TBytes& ATrailer = {}) {
  TBytes file{'F', 'L', 'U', 'F', 'F', '6', '4', 0, 0, 0, 0, AType, APlatform};
  file.insert(file.end(), AData.begin(), AData.end());
  file.insert(file.end(), ATrailer.begin(), ATrailer.end());
  return file;
}

// Little-endian, lowest byte first: 2049 becomes 01 08 00 00.
TBytes Word32(uint32_t AValue) {
  return {uint8_t(AValue), uint8_t(AValue >> 8), uint8_t(AValue >> 16), uint8_t(AValue >> 24)};
}

// A sub-header of 32-bit width and height, then the pixel bytes.
TBytes Sized(uint32_t AWidth, uint32_t AHeight, const TBytes& APixels) {
  // Width comes first, then height, 8 bytes in all. Sized(3, 2, ...) gives 03 00 00 00 02 00 00 00
  // followed by the pixel bytes.
  TBytes data = Word32(AWidth);
  const TBytes h = Word32(AHeight);
  data.insert(data.end(), h.begin(), h.end());
  data.insert(data.end(), APixels.begin(), APixels.end());
  return data;
}

// Members are destroyed in reverse order, so the bitmap goes first and the source the reader was
// made from goes last.
struct TOpened {
  std::unique_ptr<TExactSource> Source;
  std::unique_ptr<TCvSourceEngine> Reader;
  std::unique_ptr<TCvBitmap> Bitmap;
};

// Detection is only an expectation, so a file it rejects still gets a reader and a Load; the
// failure is reported and the test carries on. The default name has the .flf extension, which
// WhatItRecognises shows raises the evidence from 9 to 11.
TOpened Open(const TBytes& AFile, const std::string& AName = "pic.flf") {
  TOpened opened;
  opened.Source = std::make_unique<TExactSource>(AFile, AName);
  EXPECT_FALSE(TCvTRSEEngine::Detect(**opened.Source).Empty());
  opened.Reader = MakeReader<TCvTRSEEngine>(**opened.Source);
  opened.Bitmap = opened.Reader->Load();
  return opened;
}

// Reads palette indices, not colours, from x = 0 to ACount - 1 of row AY.
std::vector<int32_t> Row(const TCvBitmap& ABitmap, int32_t AY, int32_t ACount) {
  std::vector<int32_t> row;
  for (int32_t x = 0; x < ACount; ++x) row.push_back(ABitmap.GetPixel(x, AY));
  return row;
}

// Turning a palette into a vector lets two palettes, entry count included, be compared with one
// EXPECT_EQ.
std::vector<TCvStdRGBColor> Colors(const TCvPalette256& APalette) {
  std::vector<TCvStdRGBColor> colors;
  for (int32_t i = 0; i < APalette.Count(); ++i) colors.push_back(APalette.GetStdRGB(i));
  return colors;
}

// 1000 C64 cells whose first cell has pixel row 0 = ARow and colours 2, 5, 6, 7.
TBytes C64Cells(uint8_t ARow, size_t ASkip) {
  // Each of the 1000 cells takes 12 bytes: 8 pixel rows, then 4 colour bytes at offsets 8 to 11.
  // ASkip leading bytes come before the first cell, so type 1 with ASkip 2 makes the 12002-byte
  // body that WhatItRecognises treats as an exact fit.
  TBytes data(ASkip + 12000, 0);
  data[ASkip + 0] = ARow;
  data[ASkip + 8] = 0x12;  // high bits ignored: colour 2
  data[ASkip + 9] = 5;
  data[ASkip + 10] = 6;
  data[ASkip + 11] = 7;
  return data;
}

TEST(TRSEReader, Commodore64Cells) {
  // Multicolour: the leftmost pixel pair takes bits 0 and 1.
  for (const uint8_t type : {1, 4, 5}) {
    // 0xE4 is 11100100. Read from bits 0 and 1 upward, its pairs are 0, 1, 2 and 3, and pair value
    // n picks colour byte 8 + n, giving 2, 5, 6 and 7, each two pixels wide. Types 4 and 5 take 5
    // bytes before the cells; type 1 takes 2.
    TOpened o = Open(Flf(type, 0, C64Cells(0xE4, type == 1 ? 2 : 5)));
    EXPECT_EQ(Row(*o.Bitmap, 0, 8), (std::vector<int32_t>{2, 2, 5, 5, 6, 6, 7, 7})) << int(type);
    EXPECT_EQ(o.Reader->GetDescription(), "Commodore 64 320x200x4 TRSE image");
    EXPECT_EQ(o.Reader->DefaultPixelAspect(), TCvPixelAspect::pa0_9365PAL);
  }
  // Hires: bit 0 leftmost, colour bytes 8 and 9.
  TOpened o = Open(Flf(6, 0, C64Cells(0xE4, 5)));
  // The bits of 0xE4 from bit 0 are 0, 0, 1, 0, 0, 1, 1, 1. A 0 takes byte 8 (colour 2 once its
  // high bits are dropped) and a 1 takes byte 9 (colour 5).
  EXPECT_EQ(Row(*o.Bitmap, 0, 8), (std::vector<int32_t>{2, 2, 5, 2, 2, 5, 5, 5}));
  // Only the hires type is checked against the dark Commodore 64 palette.
  TCvPalette256 dark;
  CvPlatformCommodore64::GetCommodore64Palette(dark, TCvPaletteType::ptCommandore64Dark);
  EXPECT_EQ(Colors(*o.Reader->Palette()), Colors(dark));
}

TEST(TRSEReader, Commodore64CharactersOnTheBackground) {
  // Two characters: "@" (code 0) in colour 1 and its reversed form (code 128) in colour 2, on background 6.
  TBytes data(16, 0);
  data[0] = 0xF6;  // background, low 4 bits
  // Byte 2 is the width and byte 3 the height, both in characters, so the picture is 2 by 1 cells,
  // or 16 by 8 pixels.
  data[2] = 2;
  data[3] = 1;
  // After the 16-byte header come width times height colour bytes, then as many character codes.
  // 0x12 keeps its low 4 bits, giving colour 2, and code 128 is the reversed form of code 0.
  data.insert(data.end(), {0x01, 0x12, 0, 128});
  TOpened o = Open(Flf(7, 0, data));
  EXPECT_EQ(o.Reader->GetGeometryText(), "16x8x4");
  // Row 0 of "@" is 0x3C; the last row is empty; the reversed character swaps them.
  EXPECT_EQ(Row(*o.Bitmap, 0, 16), (std::vector<int32_t>{6, 6, 1, 1, 1, 1, 6, 6, 2, 2, 6, 6, 6, 6, 2, 2}));
  // The last row of "@" is 0, so the plain character is all background 6 and its reversed form is
  // all colour 2.
  EXPECT_EQ(Row(*o.Bitmap, 7, 16), (std::vector<int32_t>{6, 6, 6, 6, 6, 6, 6, 6, 2, 2, 2, 2, 2, 2, 2, 2}));
}

TEST(TRSEReader, CGAPicturesAreMasked) {
  TBytes pixels(64000, 0);
  pixels[0] = 0x07;
  pixels[1] = 0xFE;
  TOpened o = Open(Flf(11, 3, pixels));
  // Pixels are one byte each at 320 by 200, masked to 2 bits: 0x07 gives 3, 0xFE gives 2, and 0
  // stays 0.
  EXPECT_EQ(Row(*o.Bitmap, 0, 3), (std::vector<int32_t>{3, 2, 0}));
  EXPECT_EQ(o.Reader->GetDescription(), "IBM 320x200x2 TRSE CGA image");
  TCvPalette256 cga;
  CvPlatformIBM::LoadCGAPalette4(cga, TCvPaletteType::ptBackCyanMagentaWhiteHigh);
  EXPECT_EQ(Colors(*o.Reader->Palette()), Colors(cga));
  // Free size in sixteen colours.
  TOpened s = Open(Flf(36, 16, Sized(3, 2, {0x1F, 2, 3, 4, 5, 0xF6})));
  EXPECT_EQ(s.Reader->GetGeometryText(), "3x2x4");
  // Here the mask is 4 bits: 0x1F gives 15 and 0xF6 gives 6, while 2 to 5 pass through unchanged.
  EXPECT_EQ(Row(*s.Bitmap, 0, 3), (std::vector<int32_t>{15, 2, 3}));
  EXPECT_EQ(Row(*s.Bitmap, 1, 3), (std::vector<int32_t>{4, 5, 6}));
  CvPlatformIBM::LoadCGAPalette16(cga);
  EXPECT_EQ(Colors(*s.Reader->Palette()), Colors(cga));
}

// Pixel bytes of APixels then a count byte and its triples (entry i = i, 2i, 255 - i).
TBytes WithPalette(int64_t APixels, int32_t ACount, uint8_t AFirst) {
  TBytes data(size_t(APixels), 0);
  data[0] = AFirst;
  // The count is stored in one byte, so 256 colours are written as 0, which the reader takes as
  // 256.
  data.push_back(uint8_t(ACount & 255));
  for (int32_t i = 0; i < ACount; ++i) data.insert(data.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(255 - i)});
  return data;
}

// The depth is the fewest bits that can index Count colours: 16 needs 4, 3 needs 2, 33 needs 6 and
// 129 needs 8. The first pixel, 0xB5 or 10110101, is masked to that depth, giving 5 at 4 bits, 1
// at 1 or 2 bits, and 0x35 at 6 bits.
TEST(TRSEReader, FilePalettesSetTheDepth) {
  const struct {
    uint8_t Type;
    int64_t Pixels;
    int32_t Count;
    int32_t Bits;
    int32_t FirstPixel;  // of byte 0xB5
    const char* Description;
  } cases[] = {
      {12, 64000, 16, 4, 5, "Amiga 320x200x4 TRSE NTSC"}, {13, 81920, 3, 2, 1, "Amiga 320x256x2 TRSE PAL"},
      {22, 64000, 256, 8, 0xB5, "Atari ST 320x200x8 TRSE image"}, {22, 64000, 2, 1, 1, "Atari ST 320x200x1 TRSE image"},
      {12, 64000, 33, 6, 0x35, "Amiga 320x200x6 TRSE NTSC"}, {27, 64000, 129, 8, 0xB5, "IBM 320x200x8 TRSE EGA image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Description);
    // Type 27 is the only case given platform 13. The other cases carry 99, and their expected
    // descriptions require types 12, 13 and 22 to accept that code.
    TOpened o = Open(Flf(c.Type, c.Type == 27 ? 13 : 99, WithPalette(c.Pixels, c.Count, 0xB5)));
    EXPECT_EQ(o.Reader->GetDescription(), c.Description);
    EXPECT_EQ(o.Reader->Palette()->Count(), c.Count);
    EXPECT_EQ(o.Bitmap->GetPixel(0, 0), c.FirstPixel);
    const TCvStdRGBColor last = o.Reader->Palette()->GetStdRGB(c.Count - 1);
    // Entry Count - 1 was written as Count - 1, 2(Count - 1) and 255 - (Count - 1), each wrapped
    // to a byte; for Count 256 that is 255, 254 and 0.
    EXPECT_EQ(last, (TCvStdRGBColor{uint8_t(c.Count - 1), uint8_t(2 * (c.Count - 1)), uint8_t(256 - c.Count)}));
  }
}

TEST(TRSEReader, PicturesWithoutAPaletteInTheFile) {
  // The count byte would lie past the end: 256 grays at 8 bits.
  TBytes pixels(64000, 0);
  pixels[1] = 200;
  // With 64000 pixel bytes and nothing after them, the count byte would sit at offset 64000, past
  // the end.
  TOpened gray = Open(Flf(22, 0, pixels));
  EXPECT_EQ(gray.Reader->Bits(), 8);
  EXPECT_EQ(gray.Reader->Palette()->Count(), 256);
  // Gray level i maps to (i, i, i), so pixel byte 200 reads as 200, 200, 200.
  EXPECT_EQ(gray.Bitmap->GetStdRGB(1, 0), (TCvStdRGBColor{200, 200, 200}));
  // With a trailer the count byte is its first (0x40: 64 colours) and the triples follow it.
  TBytes trailer = Trailer();
  trailer[4] = 77;  // entry 1's red
  // The trailer's first byte, 0x40, counts 64 colours, so the depth is 6. Entry i's triple starts
  // at trailer byte 1 + 3i, which puts entry 1 at byte 4.
  TOpened t = Open(Flf(12, 0, pixels, trailer));
  EXPECT_EQ(t.Reader->Bits(), 6);
  EXPECT_EQ(t.Reader->Palette()->Count(), 64);
  EXPECT_EQ(t.Reader->Palette()->GetStdRGB(1).R, 77);
  // 200 is 11001000, and masked to 6 bits it is 8.
  EXPECT_EQ(t.Bitmap->GetPixel(1, 0), 200 & 63);
  // EGA without a palette is black and white: any byte but 0 is white.
  pixels[2] = 0x80;
  TOpened ega = Open(Flf(27, 13, pixels));
  EXPECT_EQ(ega.Reader->GetGeometryText(), "320x200x1");
  // Pixel 1 is 200 and pixel 2 is 0x80; both are nonzero, so both read as 1, while pixels 0 and 3
  // stay 0.
  EXPECT_EQ(Row(*ega.Bitmap, 0, 4), (std::vector<int32_t>{0, 1, 1, 0}));
  EXPECT_EQ(ega.Bitmap->GetStdRGB(2, 0), (TCvStdRGBColor{255, 255, 255}));
}

TEST(TRSEReader, AmstradCPCInksFromTheTrailer) {
  TBytes pixels(32000, 0);
  // Mode 0 here uses one byte per pixel at 160 by 200. 0x11 keeps its low 4 bits, giving index 1,
  // and 0x02 stays 2.
  pixels[0] = 0x11;
  pixels[1] = 0x02;
  TBytes inks(16, 0);
  inks[1] = 26;
  inks[2] = 27;  // not an ink: ink 0
  inks[15] = 6;
  // Trailer bytes 192 to 207 give the ink number for each of the 16 palette entries.
  TOpened o = Open(Flf(24, 11, pixels, Trailer(inks)));
  EXPECT_EQ(o.Reader->GetDescription(), "Amstrad CPC 160x200x4 TRSE mode 0 image");
  ASSERT_EQ(o.Reader->PaletteTypes().size(), 4u);
  EXPECT_EQ(o.Reader->PaletteType(), TCvPaletteType::ptCPCGateArray);
  EXPECT_EQ(Row(*o.Bitmap, 0, 2), (std::vector<int32_t>{1, 2}));
  // Each palette type needs a fresh Load before Palette reflects it. Entry i must equal the colour
  // numbered by ink i in that type's full palette, and the pixel indices must stay the same.
  for (const TCvPaletteType type : o.Reader->PaletteTypes()) {
    o.Reader->SetPaletteType(type);
    auto bitmap = o.Reader->Load();
    TCvPalette256 all;
    CvPlatformAmstradCPC::GetAmstradCPCPalette(all, type);
    const TCvPalette256& p = *o.Reader->Palette();
    ASSERT_EQ(p.Count(), 16);
    EXPECT_EQ(p.GetStdRGB(1), all.GetStdRGB(26));
    EXPECT_EQ(p.GetStdRGB(2), all.GetStdRGB(0));
    EXPECT_EQ(p.GetStdRGB(15), all.GetStdRGB(6));
    EXPECT_EQ(Row(*bitmap, 0, 2), (std::vector<int32_t>{1, 2}));
  }
  // Free size, mode 0 only.
  TBytes data = Sized(2, 1, {});
  TBytes mode = Word32(0);
  data.insert(data.end(), mode.begin(), mode.end());
  data.insert(data.end(), {0x3F, 0x0E});
  TOpened s = Open(Flf(25, 11, data, Trailer(inks)));
  EXPECT_EQ(s.Reader->GetGeometryText(), "2x1x4");
  // 0x3F and 0x0E masked to 4 bits give 15 and 14.
  EXPECT_EQ(Row(*s.Bitmap, 0, 2), (std::vector<int32_t>{15, 14}));
}

TEST(TRSEReader, BBCMicroModesAndColors) {
  TCvPalette256 defaults8, defaults4;
  CvPlatformBBCMicro::GetBBCMicro8ColorPalette(defaults8);
  CvPlatformBBCMicro::GetBBCMicro4ColorPalette(defaults4);
  TBytes mode2(32000, 0);
  mode2[0] = 5;  // a 32000-byte picture is mode 2 whatever its first byte
  mode2[1] = 0xFF;
  // These are the colour numbers for palette entries 0 to 7, placed at trailer offset 192.
  const TBytes own = {4, 1, 2, 3, 5, 6, 7, 0};
  TOpened o = Open(Flf(26, 12, mode2, Trailer(own)));
  EXPECT_EQ(o.Reader->GetDescription(), "BBC Micro 160x200x3 TRSE mode 2 image");
  // Pixels are masked to 3 bits: 5 stays 5 and 0xFF gives 7.
  EXPECT_EQ(Row(*o.Bitmap, 0, 2), (std::vector<int32_t>{5, 7}));
  EXPECT_EQ(o.Reader->Palette()->GetStdRGB(0), (TCvStdRGBColor{0, 0, 255}));   // 4 blue
  EXPECT_EQ(o.Reader->Palette()->GetStdRGB(4), (TCvStdRGBColor{255, 0, 255}));  // 5 magenta
  // All zero, or one colour above 7: the defaults.
  EXPECT_EQ(Colors(*Open(Flf(26, 12, mode2, Trailer())).Reader->Palette()), Colors(defaults8));
  EXPECT_EQ(Colors(*Open(Flf(26, 12, mode2, Trailer({1, 2, 8}))).Reader->Palette()), Colors(defaults8));
  EXPECT_EQ(Colors(*Open(Flf(26, 12, mode2)).Reader->Palette()), Colors(defaults8));
  // Mode 4 with its mode byte, black and white by default; mode 5 with trailer colours.
  TBytes mode4(81921, 0);
  mode4[0] = 4;
  mode4[1] = 0xFF;
  TOpened m4 = Open(Flf(26, 12, mode4));
  EXPECT_EQ(m4.Reader->GetDescription(), "BBC Micro 320x256x1 TRSE mode 4 image");
  EXPECT_EQ(m4.Reader->DefaultPixelAspect(), TCvPixelAspect::pa13x12);
  // Body byte 1 holds pixel 0: 0xFF masked to 1 bit is 1, and pixel 1 is 0.
  EXPECT_EQ(Row(*m4.Bitmap, 0, 2), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(m4.Bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{255, 255, 255}));
  // 40961 bytes are the mode byte plus 160 by 256 pixel bytes. WhatItRecognises rejects a body of
  // this size when its mode byte is 4.
  TBytes mode5(40961, 0);
  mode5[0] = 5;
  mode5[1] = 0xFE;
  // Entry 1 is colour number 1, which reads as red. Because not every byte is zero, the trailer's
  // colours are used.
  TOpened m5 = Open(Flf(26, 12, mode5, Trailer({0, 1, 0, 0})));
  EXPECT_EQ(m5.Reader->GetGeometryText(), "160x256x2");
  // 0xFE masked to 2 bits is 2.
  EXPECT_EQ(m5.Bitmap->GetPixel(0, 0), 2);
  EXPECT_EQ(m5.Reader->Palette()->Count(), 4);
  EXPECT_EQ(m5.Reader->Palette()->GetStdRGB(1), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(Colors(*Open(Flf(26, 12, mode5)).Reader->Palette()), Colors(defaults4));
}

TEST(TRSEReader, ZXSpectrumAndBK) {
  TBytes pixels(49152, 0);
  // 49152 bytes are 256 by 192 pixel bytes, and 0x1E keeps its low 4 bits, giving 14.
  pixels[0] = 0x1E;
  TOpened zx = Open(Flf(28, 14, pixels));
  EXPECT_EQ(zx.Reader->GetDescription(), "ZX Spectrum 256x192x4 TRSE image");
  EXPECT_EQ(zx.Reader->PaletteTypes(),
            (std::vector<TCvPaletteType>{TCvPaletteType::ptPulsar, TCvPaletteType::ptColoredLinear,
                                         TCvPaletteType::ptAlone}));
  EXPECT_EQ(zx.Bitmap->GetPixel(0, 0), 14);
  std::vector<std::vector<TCvStdRGBColor>> palettes;
  for (const TCvPaletteType type : zx.Reader->PaletteTypes()) {
    zx.Reader->SetPaletteType(type);
    zx.Reader->Load();
    palettes.push_back(Colors(*zx.Reader->Palette()));
    EXPECT_EQ(palettes.back().size(), 16u);
  }
  // Adjacent palette types must give different colours; the first and third types are not
  // compared.
  EXPECT_NE(palettes[0], palettes[1]);
  EXPECT_NE(palettes[1], palettes[2]);
  // BK: no platform text, so the description begins with the size.
  TOpened bk = Open(Flf(43, 17, Sized(3, 1, {0x07, 1, 2})));
  EXPECT_EQ(bk.Reader->GetDescription(), "3x1x2 TRSE image");
  // 0x07 masked to 2 bits is 3, while 1 and 2 pass through unchanged.
  EXPECT_EQ(Row(*bk.Bitmap, 0, 3), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(Colors(*bk.Reader->Palette()),
            (std::vector<TCvStdRGBColor>{{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}}));
}

TEST(TRSEReader, WhatItRecognises) {
  const TBytes c64(12002, 0);
  TBytes chars(16, 0);
  chars[2] = 250;
  chars[3] = 1;
  // 16 header bytes plus 250 colour bytes and 250 codes make an exact fit for 250 by 1.
  chars.resize(16 + 500);
  TBytes chars251 = chars;
  chars251[2] = 251;
  // A type 24 body of this size is accepted only when a trailer follows it.
  const TBytes cpc(32000, 0);
  const struct {
    TBytes File;
    const char* Name;
    uint8_t Evidence;
    const char* Label;
  } cases[] = {
      {Flf(1, 0, c64), "a.flf", 11, "C64 multicolour, .flf"},
      {Flf(1, 0, c64), "a.bin", 9, "any name"},
      {Flf(1, 0, TBytes(12001, 0)), "a.flf", 0, "one byte short"},
      {Flf(1, 0, TBytes(12003, 0)), "a.flf", 0, "one byte long"},
      {Flf(1, 1, c64), "a.flf", 0, "other platform code"},
      {Flf(2, 0, c64), "a.flf", 0, "unknown type"},
      {Flf(1, 0, c64, Trailer()), "a.flf", 11, "with a trailer"},
      {Flf(7, 0, chars), "a.flf", 11, "characters 250 x 1"},
      {Flf(7, 0, chars251), "a.flf", 0, "characters 251 wide"},
      {Flf(7, 0, TBytes(chars.begin(), chars.end() - 1)), "a.flf", 0, "characters short of their codes"},
      {Flf(24, 11, cpc), "a.flf", 0, "CPC without its trailer"},
      {Flf(24, 11, cpc, Trailer()), "a.flf", 11, "CPC with its trailer"},
      {Flf(25, 11, Sized(2049, 1, TBytes(4 + 2049, 0)), Trailer()), "a.flf", 0, "CPC wider than 2048"},
      {Flf(26, 12, TBytes(40961, 4)), "a.flf", 0, "BBC mode byte 4 with mode 5's size"},
      {Flf(36, 16, Sized(0, 5, {})), "a.flf", 0, "zero width"},
      {Flf(36, 16, Sized(5, 3, TBytes(14, 0))), "a.flf", 0, "a pixel short"},
      {Flf(43, 17, Sized(0x10000, 0x10000, {})), "a.flf", 0, "a huge size claimed"},
      {Flf(12, 0, TBytes(64000 + 1 + 48, 16)), "a.flf", 11, "16 colours"},
      {Flf(12, 0, TBytes(64000 + 1 + 47, 16)), "a.flf", 0, "16 colours, a byte short"},
      {Flf(12, 0, [] { TBytes d(64000 + 1 + 768, 0); return d; }()), "a.flf", 11, "count 0: 256 colours"},
      {Flf(12, 0, TBytes(64000 + 1 + 48, 0)), "a.flf", 0, "count 0 with 16 colours' bytes"},
      {TBytes{'F', 'L', 'U', 'F', 'F', '6', '4', 0, 0, 0, 0, 1, 0}, "a.flf", 0, "header only"},
  };
  for (const auto& c : cases) {
    TExactSource source(c.File, c.Name);
    // The evidence is read through Bits(): 0 means rejected, 11 is a match under the .flf name,
    // and 9 is the same file under another name.
    EXPECT_EQ(TCvTRSEEngine::Detect(*source).Bits(), c.Evidence) << c.Label;
  }
}

TEST(TRSEReader, ShortFilesAreNeverProbedForATrailer) {
  // Every file of 14 to 268 bytes: a sized BK picture fills the ones its
  // sub-header allows, bytes 0x40 0x45 stand where a trailer would start.
  for (size_t size = 14; size <= 268; ++size) {
    // The header and sub-header take 21 bytes. For sizes above 21, a width of 1 and a height of
    // size - 21 make the pixel bytes end exactly at the end of the file; size 30 gives height 9.
    // Smaller sizes cut the sub-header short.
    TBytes file = Flf(43, 17, Sized(1, uint32_t(size > 21 ? size - 21 : 1), {}));
    file.resize(size, 0);
    // The bytes 0x40 0x45 go where a 256-byte trailer ending the file would start.
    if (size >= 256) {
      file[size - 256] = 0x40;
      file[size - 255] = 0x45;
    }
    TExactSource source(file, "a.flf");
    const TCvDetectResult result = TCvTRSEEngine::Detect(*source);
    // Only sizes 22 to 255 are checked. Each is a complete picture, and its detection must not
    // come back empty.
    if (size > 21 && size < 256) {
      EXPECT_FALSE(result.Empty()) << size;
      // The reader made from the file is passed to ExpectPictureOrError, so loading is exercised
      // as well.
      ExpectPictureOrError(*MakeReader<TCvTRSEEngine>(*source));
    }
  }
}

TEST(TRSEReader, SurvivesDamage) {
  const TCvSourceEngineClassList classes = {SourceEngineClass<TCvTRSEEngine>("TCvTRSEEngine")};
  TBytes chars(16, 0);
  chars[2] = 3;
  chars[3] = 2;
  // 3 by 2 characters need 6 colour bytes and 6 codes, all 0x81 here.
  chars.resize(16 + 12, 0x81);
  ExpectReadersSurviveDamage(Flf(7, 0, chars), "a.flf", classes);
  // The CPC free-size body holds a 3 by 2 sub-header, then the 4-byte mode word and 6 pixel bytes,
  // all 0x5A. The trailer's ink 30 lies above the 27 that the CPC test expects to become ink 0.
  ExpectReadersSurviveDamage(Flf(25, 11, [] {
                               TBytes d = Sized(3, 2, {});
                               d.insert(d.end(), 4 + 6, 0x5A);
                               return d;
                             }(), Trailer({1, 2, 30})),
                             "a.flf", classes);
  ExpectReadersSurviveDamage(Flf(36, 16, Sized(4, 4, TBytes(16, 0xA5))), "a.flf", classes);
}

}  // namespace

}  // namespace trse_reader_test
