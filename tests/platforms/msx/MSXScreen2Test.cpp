// The MSX Screen 2 and Screen 4 writers: the video-memory file's tables,
// the candidate lists, the palette registers, and cells of two colours.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "core/CvExceptions.h"
#include "MSXWriterTestSupport.h"
#include "core/CvStream.h"
#include "platforms/msx/CvPlatformMSX.h"
#include "platforms/msx/CvSavePlatformMSXScreen2.h"

using namespace CvSavePlatformMSX;
using namespace msx_writer_test;

namespace {

using TRun = TWriterRun;

// Wraps RunWriter so the Screen 2 and Screen 4 engines share one call; ASetUp runs after the
// palette mode is set and before EndUpdate, so its options are in place before Convert.
TRun ConvertScreen2(TCvDestEngine& AEngine, const TBitmap32& APicture, TCvPaletteMode AMode,
             const std::function<void(TCvDestEngineOptions&)>& ASetUp = {}) {
  return RunWriter(AEngine, APicture, AMode, ASetUp);
}

// Red follows x, green follows y (y * 4 / 3 reaches 254 at y = 191), and blue falls along the
// diagonal, so both black-and-white and colour conversions meet many different cells.
TBitmap32 Screen2Gradient() {
  TBitmap32 picture(256, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x), uint8_t(y * 4 / 3), uint8_t(255 - (x + y) / 2));
  return picture;
}

// The 7-byte header comes first, so the name table starts at 7 + 6144; the colour table at 8199
// runs 6144 bytes to the end of the 14343-byte file (8199 + 6144 = 14343).
constexpr size_t NameOffset = 6151, PaletteOffset = 7047, ColorOffset = 8199;

// Copies the 6144 colour bytes that run from ColorOffset to the end of the file.
TBytes ColorTable(const TBytes& AFile) {
  return TBytes(AFile.begin() + ptrdiff_t(ColorOffset), AFile.begin() + ptrdiff_t(ColorOffset + 6144));
}

}  // namespace

TEST(MSXScreen2, BlackWhiteFileLayout) {
  TCvMSXScr2Engine engine;
  const TRun run = ConvertScreen2(engine, Screen2Gradient(), TCvPaletteMode::pmBlackWhite);
  const TBytes file = run.File();
  ASSERT_EQ(file.size(), 14343u);
  EXPECT_EQ(run.Streams->GetExtension(0), "sc2");
  // The end address 0x37FF = 14335 is the file size 14343 minus 8, and the start and execution
  // addresses are 0.
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 7), (TBytes{0xFE, 0, 0, 0xFF, 0x37, 0, 0}));
  // uint8_t(i) wraps every 256, so each of the three bands of 256 cells numbers its cells 0..255
  // in order.
  for (size_t i = 0; i < 768; ++i) ASSERT_EQ(file[NameOffset + i], uint8_t(i)) << i;
  for (size_t i = PaletteOffset; i < PaletteOffset + 32; ++i) EXPECT_EQ(file[i], 0) << i;
  // Every pattern row gets the same colour byte, so the pattern bits alone decide black or white.
  for (uint8_t b : ColorTable(file)) ASSERT_EQ(b, 0xF1);
  // Pattern bits are the preview: 1 for white.
  for (int32_t y : {0, 7, 8, 100, 191})
    for (int32_t x : {0, 9, 128, 255}) {
      // Each 8x8 cell holds 8 consecutive bytes, one per row, and a band of 8 pixel rows spans 32
      // cells = 256 bytes; for x = 128, y = 100 the byte is at 7 + 4 + 12 x 256 + 16 x 8 = 3211.
      const uint8_t b = file[size_t(7 + (y % 8) + (y / 8) * 256 + (x / 8) * 8)];
      // Bit 7 is the leftmost pixel of the byte, so x = 9 reads bit 6 of the second cell's byte.
      const int32_t bit = (b >> (7 - x % 8)) & 1;
      EXPECT_EQ(bit, run.Result->GetStdRGB(x, y).R > 128 ? 1 : 0) << x << ", " << y;
    }
}

TEST(MSXScreen2, CandidateCounts) {
  TCvPalette256 palette;
  CvPlatformMSX::LoadTMS9918Palette(palette);
  // 105 is the number of pairs i < j of colours 1..15 that the next test walks through; 120 is the
  // same count over 16 colours, and Screen 4 adds 16 to it.
  EXPECT_EQ(TCvMSXScr2ColorPaletteList(&palette, true).Count(), 120);
  EXPECT_EQ(TCvMSXScr2ColorPaletteList(&palette, false).Count(), 105);
  EXPECT_EQ(TCvMSXScr2GrayPaletteList(&palette, true).Count(), 6);
  EXPECT_EQ(TCvMSXScr4ColorPaletteList(&palette, nullptr, true).Count(), 16 + 120);
}

// Cells of two TMS9918 colours keep exactly those colours, with either
// cell method.
TEST(MSXScreen2, TwoColourCellsKeepTheirColours) {
  TCvPalette256 tms;
  CvPlatformMSX::LoadTMS9918Palette(tms);
  TBitmap32 picture(256, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      // Each 8-pixel span of a row shares one pair, and the pair index moves on by one per row, so
      // all 105 pairs appear across the picture.
      const int32_t cell = (x / 8 + y) % 105;
      // Pair number cell: colours i < j of 1..15.
      int32_t i = 1, j = 2, n = 0;
      // There is no break: the assignment fires once, when n reaches cell; for cell 5 the row a =
      // 1 gives pairs (1,2)..(1,15) as n = 0..13, so i = 1, j = 7.
      for (int32_t a = 1; a <= 15; ++a)
        for (int32_t b = a + 1; b <= 15; ++b)
          if (n++ == cell) i = a, j = b;
      // Any 8 consecutive x hold two or three multiples of 3, so each cell row shows both of its
      // colours.
      const TCvStdRGBColor c = tms.GetStdRGB(x % 3 == 0 ? j : i);
      picture.ScanLine(y)[x] = CvColor32(c.R, c.G, c.B);
    }
  TCvMSXScr2Engine engine;
  // The same engine serves both cell methods, and each run creates fresh options.
  for (TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
    const TRun run = ConvertScreen2(engine, picture, TCvPaletteMode::pmColor,
                             [&](TCvDestEngineOptions& AOptions) { AOptions.SetCellMethod(method); });
    const TBytes colors = ColorTable(run.File());
    for (int32_t y = 0; y < 192; y += 5)
      for (int32_t x = 0; x < 256; ++x) {
        const uint32_t p = picture.ScanLine(y)[x];
        // Unpacks the source pixel as red in bits 16..23, green in 8..15 and blue in 0..7, and
        // requires the preview to match it exactly.
        ASSERT_EQ(run.Result->GetStdRGB(x, y), (TCvStdRGBColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)}))
            << x << ", " << y;
      }
    // Every colour byte names two different colours, none of them 0.
    for (uint8_t b : colors) {
      EXPECT_NE(b >> 4, b & 15);
      EXPECT_NE(b & 15, 0);
    }
  }
}

TEST(MSXScreen4, PaletteRegistersAndBlackWhite) {
  TCvMSXScr4Engine engine;
  const TRun bw = ConvertScreen2(engine, Screen2Gradient(), TCvPaletteMode::pmBlackWhite);
  const TBytes file = bw.File();
  ASSERT_EQ(file.size(), 16391u);
  // The end address 0x3FFF = 16383 is 16391 minus 8.
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 7), (TBytes{0xFE, 0, 0, 0xFF, 0x3F, 0, 0}));
  // Nibbles 1 and 0 select registers 1 and 0, which the palette block fills with white and black.
  for (uint8_t b : ColorTable(file)) ASSERT_EQ(b, 0x10);
  TBytes expected(32, 0);
  // Register 1 holds level 7 in every channel; register 0 stays all zero.
  expected[2] = 0x77;
  expected[3] = 0x07;
  EXPECT_EQ(TBytes(file.begin() + PaletteOffset, file.begin() + PaletteOffset + 32), expected);

  const TRun color = ConvertScreen2(engine, Screen2Gradient(), TCvPaletteMode::pmColor);
  const TBytes colorFile = color.File();
  const int32_t n = color.Options->GetPalette()->Count();
  ASSERT_GT(n, 2);
  ASSERT_LE(n, 16);
  // Each register takes two bytes, so every byte past the n used registers, up to the 16th
  // register, must be zero.
  for (int32_t i = n * 2; i < 32; ++i) EXPECT_EQ(colorFile[PaletteOffset + size_t(i)], 0) << i;
  // A register holds the colour's 3-bit levels.
  for (int32_t i = 0; i < n; ++i) {
    const TCvStdRGBColor c = color.Options->GetPalette()->GetStdRGB(i);
    // First byte: red in the high nibble, blue in the low 3 bits; second byte: green. LevelByte
    // must give back each channel exactly, so every palette colour lies on the 3-bit levels.
    const uint8_t rb = colorFile[PaletteOffset + size_t(2 * i)], g = colorFile[PaletteOffset + size_t(2 * i) + 1];
    EXPECT_EQ(CvPlatformMSX::LevelByte(3, rb >> 4), c.R) << i;
    EXPECT_EQ(CvPlatformMSX::LevelByte(3, rb & 7), c.B) << i;
    EXPECT_EQ(CvPlatformMSX::LevelByte(3, g), c.G) << i;
  }
}

TEST(MSXScreen4, FixedPaletteLargerThanTheRegistersIsRefused) {
  TCvMSXScr4Engine engine;
  EXPECT_THROW(ConvertScreen2(engine, Screen2Gradient(), TCvPaletteMode::pmColor,
                       [](TCvDestEngineOptions& AOptions) {
                         TCvPalette256 fixed;
                         // 17 reds, one more than the 16 registers hold.
                         for (int i = 0; i < 17; ++i) fixed.AddRGB(uint8_t(i * 15), 0, 0);
                         AOptions.SetFixedPalette(&fixed);
                       }),
               Exception);
}
