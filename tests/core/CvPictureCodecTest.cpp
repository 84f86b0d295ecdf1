/*
 * Tests the picture codecs. Fixture builders (Bmp, Png, MakeGif, MakeJpeg) produce files in
 * memory, and the tests check the decoded depth, palette and pixels, the error text for malformed
 * input, signature detection, loading from disk and encoder round trips. GetPixel returns a
 * palette index for indexed depths and 0xRRGGBB for direct colour, and every Rows literal follows
 * that convention. Parameterised suites name their cases through PrintTo and a name-generator
 * lambda. MessageOf turns a thrown Exception into its text, so fault cases can match phrases.
 */
#include "core/CvPictureCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/CvExceptions.h"
#include "core/PictureFixtures.h"

using namespace fixtures;
using Rows = std::vector<std::vector<uint32_t>>;  // GetPixel values, rows from the top
using CodecColors = std::vector<std::array<uint8_t, 3>>;

namespace {

// Reads rows top to bottom through GetPixel, so the result is the same whatever row order the
// decoder stores.
Rows PixelsOf(const TCvPicture& APicture) {
  Rows R(size_t(APicture.Height()));
  for (int32_t Y = 0; Y < APicture.Height(); ++Y)
    for (int32_t X = 0; X < APicture.Width(); ++X) R[size_t(Y)].push_back(APicture.GetPixel(X, Y));
  return R;
}

std::vector<TCvPictureRGB> CodecPal(const CodecColors& AColors) {
  std::vector<TCvPictureRGB> P;
  for (auto& C : AColors) P.push_back({C[0], C[1], C[2]});
  return P;
}

// Evenly spaced grays. For example, 4 levels give 0, 85, 170, 255. At least 2 levels are needed,
// since the step divides by ALevels - 1.
std::vector<TCvPictureRGB> CodecGrayRamp(int ALevels) {
  std::vector<TCvPictureRGB> P;
  for (int I = 0; I < ALevels; ++I) {
    const uint8_t V = uint8_t(I * 255 / (ALevels - 1));
    P.push_back({V, V, V});
  }
  return P;
}

// Returns "(no exception)" when the action completes, so a substring match fails with readable
// output. Only Exception-derived throws are caught.
std::string MessageOf(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "(no exception)";
}

}  // namespace

// ---------------------------------------------------------------- BMP

struct BmpCase {
  const char* Name;
  // The file to build; Bits, Palette and Pixels hold the expected decode.
  Bmp File;
  uint8_t Bits;
  CodecColors Palette;
  Rows Pixels;
  friend void PrintTo(const BmpCase& C, std::ostream* AOut) { *AOut << C.Name; }
};

class BmpDecode : public testing::TestWithParam<BmpCase> {};

TEST_P(BmpDecode, GivesThePixelsAndPaletteOfTheFile) {
  const BmpCase& C = GetParam();
  const TCvPicture P = DecodeBmp(C.File.Build());
  EXPECT_EQ(P.BitsPerPixel(), C.Bits);
  EXPECT_EQ(P.Palette(), CodecPal(C.Palette));
  EXPECT_EQ(PixelsOf(P), C.Pixels);
}

const CodecColors CRedBlue = {{255, 0, 0}, {0, 0, 255}};
const CodecColors CFour = {{1, 2, 3}, {40, 50, 60}, {70, 80, 90}, {200, 210, 220}};

// Rows are padded to 4 bytes. In Bits1BottomUp, 0x60 is 0110 0000, which gives 0, 1, 1 for the
// bottom row, and 0xA0 gives 1, 0, 1 for the top. In Bits16Rgb555, bytes 0x21 0x40 read as 0x4021:
// red bits 10000 = 16 become 0x84, and green and blue, each 00001, become 0x08, giving 0x840808.
INSTANTIATE_TEST_SUITE_P(
    Variants, BmpDecode,
    testing::Values(
        // Bottom-up: the first stored row is the lowest; the high bit is the leftmost pixel.
        BmpCase{"Bits1BottomUp", {.Width = 3, .Height = 2, .Bits = 1, .Colors = CRedBlue,
                                  .Pixels = {0x60, 0, 0, 0, 0xA0, 0, 0, 0}},
                1, CRedBlue, {{1, 0, 1}, {0, 1, 1}}},
        // Top-down, a 3-entry table; index 5 is kept as it is.
        BmpCase{"Bits4TopDownShortTable", {.Width = 3, .Height = -2, .Bits = 4, .ClrUsed = 3,
                                           .Colors = {CFour[0], CFour[1], CFour[2]},
                                           .Pixels = {0x12, 0x00, 0, 0, 0x21, 0x50, 0, 0}},
                4, {CFour[0], CFour[1], CFour[2]}, {{1, 2, 0}, {2, 1, 5}}},
        // The old OS/2 header: 3-byte colours, the table cut by the pixel offset.
        BmpCase{"Bits8Os2CoreHeader", {.HeaderSize = 12, .Width = 2, .Height = 2, .Bits = 8, .Colors = CFour,
                                       .Pixels = {3, 2, 0, 0, 0, 1, 0, 0}},
                8, CFour, {{0, 1}, {3, 2}}},
        BmpCase{"Bits8Os2V2Header", {.HeaderSize = 64, .Width = 1, .Height = 1, .Bits = 8, .ClrUsed = 2,
                                     .Colors = CRedBlue, .Pixels = {1, 0, 0, 0}},
                8, CRedBlue, {{1}}},
        BmpCase{"Bits8V4HeaderZeroOffset", {.HeaderSize = 108, .Width = 2, .Height = 1, .Bits = 8, .ClrUsed = 2,
                                            .Colors = CRedBlue, .Pixels = {1, 0, 0, 0}, .OffBits = 0},
                8, CRedBlue, {{1, 0}}},
        // RLE8: a run, a literal run clipped at the right edge, end of line,
        // a delta (right 1, up 1), a run of one, end of picture.
        BmpCase{"Rle8", {.Width = 4, .Height = 3, .Bits = 8, .Compression = 1, .ClrUsed = 2, .Colors = CRedBlue,
                         .Pixels = {2, 5, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 1, 1, 1, 4, 0, 1}},
                8, CRedBlue, {{0, 4, 0, 0}, {0, 0, 0, 0}, {5, 5, 7, 8}}},
        // RLE4: a run alternates its two nibbles; a literal run of 3 nibbles
        // takes 2 bytes (an even count, so no pad).
        BmpCase{"Rle4", {.Width = 4, .Height = 2, .Bits = 4, .Compression = 2, .ClrUsed = 2, .Colors = CRedBlue,
                         .Pixels = {3, 0x12, 0, 0, 0, 3, 0x34, 0x50, 1, 0x70, 0, 1}},
                4, CRedBlue, {{3, 4, 5, 7}, {1, 2, 1, 0}}},
        // 5-5-5: each channel scaled to 0..255 and rounded (16 -> 132, 1 -> 8); the top bit is unused.
        BmpCase{"Bits16Rgb555", {.Width = 3, .Height = 1, .Bits = 16, .Pixels = {0x00, 0x7C, 0x21, 0x40, 0x1F, 0x80, 0, 0}},
                16, {}, {{0xFF0000, 0x840808, 0x0000FF}}},
        // 5-6-5 bit fields after a 40-byte header: green 2 of 63 -> 8.
        BmpCase{"Bits16BitFields565", {.Width = 3, .Height = 1, .Bits = 16, .Compression = 3,
                                       .Masks = {0xF800, 0x07E0, 0x001F},
                                       .Pixels = {0x00, 0xF8, 0xE0, 0x07, 0x41, 0x08, 0, 0}},
                16, {}, {{0xFF0000, 0x00FF00, 0x080808}}},
        BmpCase{"Bits24BottomUp", {.Width = 2, .Height = 2, .Bits = 24,
                                   .Pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}},
                24, {}, {{0x090807, 0x0C0B0A}, {0x030201, 0x060504}}},
        // The alpha byte is kept as stored, and does not show in the colour.
        BmpCase{"Bits32", {.Width = 1, .Height = 1, .Bits = 32, .Pixels = {0x1E, 0x14, 0x0A, 0x00}},
                32, {}, {{0x0A141E}}},
        // Bit fields inside a V5 header, in R-G-B byte order.
        BmpCase{"Bits32BitFieldsV5", {.HeaderSize = 124, .Width = 1, .Height = 1, .Bits = 32, .Compression = 3,
                                      .Masks = {0x0000FF, 0x00FF00, 0xFF0000}, .Pixels = {0x0A, 0x14, 0x1E, 0x00}},
                32, {}, {{0x0A141E}}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(BmpDecode, RowsWithout32BitStorageKeepTheirBytes) {
  // A 32-bit picture with alpha 0 keeps the byte; the importer decides what alpha becomes.
  const TCvPicture P = DecodeBmp(Bmp{.Width = 1, .Height = 1, .Bits = 32, .Pixels = {1, 2, 3, 0}}.Build());
  // Byte 3 of the 32-bit row is the stored alpha, still 0.
  EXPECT_EQ(P.ScanLine(0)[3], 0);
}

struct BmpFaultCase {
  const char* Name;
  Bmp File;
  const char* Message;
  friend void PrintTo(const BmpFaultCase& C, std::ostream* AOut) { *AOut << C.Name; }
};

class BmpFaults : public testing::TestWithParam<BmpFaultCase> {};

// Each case expects a phrase inside the message, not the whole text.
TEST_P(BmpFaults, RaiseAClearMessage) {
  const BmpFaultCase& C = GetParam();
  const fixtures::Bytes F = C.File.Build();
  EXPECT_THAT(MessageOf([&] { DecodeBmp(F); }), testing::HasSubstr(C.Message));
}

// Each case changes a few fields from the fixture defaults. TooLarge has only 4 pixel bytes, so
// its "too large" result shows the size is refused before the row data is measured.
INSTANTIATE_TEST_SUITE_P(
    Table, BmpFaults,
    testing::Values(
        BmpFaultCase{"Depth2", {.Bits = 2, .Colors = CRedBlue, .Pixels = {0, 0, 0, 0}}, "2 bits per pixel"},
        BmpFaultCase{"UnknownHeader", {.HeaderSize = 100, .Pixels = {0, 0, 0, 0}}, "header size 100"},
        BmpFaultCase{"Rle8On4Bits", {.Bits = 4, .Compression = 1, .Colors = CRedBlue, .Pixels = {0, 1}}, "RLE8"},
        BmpFaultCase{"TopDownRle", {.Height = -1, .Compression = 1, .Colors = CRedBlue, .Pixels = {0, 1}},
                     "top-down"},
        BmpFaultCase{"Os2Huffman", {.HeaderSize = 64, .Bits = 16, .Compression = 3, .Pixels = {0, 0, 0, 0}},
                     "OS/2 compression"},
        BmpFaultCase{"SplitMask", {.Bits = 16, .Compression = 3, .Masks = {0xF00F, 0x07E0, 0x001F},
                                   .Pixels = {0, 0, 0, 0}},
                     "one run of bits"},
        BmpFaultCase{"Jpeg", {.Bits = 24, .Compression = 4, .Pixels = {0, 0, 0, 0}}, "compression 4"},
        BmpFaultCase{"ZeroWidth", {.Width = 0, .Bits = 24, .Pixels = {0, 0, 0, 0}}, "empty"},
        BmpFaultCase{"TooLarge", {.Width = 10000, .Height = 10000, .Bits = 24, .Pixels = {0, 0, 0, 0}}, "too large"},
        BmpFaultCase{"TableCutShort", {.Bits = 8, .ClrUsed = 200, .Colors = CRedBlue, .OffBits = 2000}, "colour table"},
        BmpFaultCase{"RowsCutShort", {.Width = 4, .Height = 2, .Bits = 24, .Pixels = Bytes(20)}, "cut short"},
        BmpFaultCase{"RleWithoutEnd", {.Width = 2, .Height = 2, .Bits = 8, .Compression = 1, .Colors = CRedBlue,
                                       .Pixels = {2, 1, 0, 0}},
                     "cut short"},
        BmpFaultCase{"NoPixels", {.Bits = 24}, "missing"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// ---------------------------------------------------------------- PNG

namespace {

// Samples that vary in every bit, so a wrong shift or byte shows.
uint32_t Hash(int AX, int AY, int AChannel, int ABitDepth) {
  // Three odd multipliers spread x, y and channel. The xor-shift and multiply rounds then mix high
  // bits into low ones before the mask.
  uint32_t H = uint32_t(AX) * 73856093u ^ uint32_t(AY) * 19349663u ^ uint32_t(AChannel + 1) * 83492791u;
  H ^= H >> 13;
  H *= 0x5BD1E995;
  H ^= H >> 15;
  // Keeps the low ABitDepth bits; depth 2, for example, gives 0..3. ABitDepth must stay below 32
  // for the shift.
  return H & ((1u << ABitDepth) - 1);
}

// Samples below 3, for palettes of three entries.
uint32_t Small(int AX, int AY, int, int) { return uint32_t(AX + 2 * AY) % 3; }

struct PngCase {
  const char* Name;
  Png File;
  friend void PrintTo(const PngCase& C, std::ostream* AOut) { *AOut << C.Name; }
};

// What each input kind becomes: indexes and gray levels as indexes (2 bits
// widened to 4), gray palettes as even ramps, 16-bit samples by their high
// byte, alpha and tRNS ignored, colour rows as $RRGGBB.
void ExpectPngDecoded(const Png& AFile, const TCvPicture& P) {
  // Colour-type bit 2 is set for types 2, 3 and 6, so palette type 3 needs its own test.
  const bool LColor = AFile.ColorType & 2, LPalette = AFile.ColorType == 3;
  const int LDepth = AFile.BitDepth == 16 ? 8 : AFile.BitDepth;
  // The expected depth: Gray2 and Palette2 widen to 4 bits, GrayAlpha16 becomes 8, Rgb16 becomes
  // 24 and Rgba16 becomes 32.
  const int LBits = (LPalette || !LColor) ? (LDepth == 2 ? 4 : LDepth) : (AFile.ColorType == 6 ? 32 : 24);
  ASSERT_EQ(P.Width(), AFile.Width);
  ASSERT_EQ(P.Height(), AFile.Height);
  ASSERT_EQ(P.BitsPerPixel(), LBits);
  if (LPalette) EXPECT_EQ(P.Palette(), CodecPal(AFile.Palette));
  else if (!LColor) EXPECT_EQ(P.Palette(), CodecGrayRamp(1 << LDepth));
  else EXPECT_TRUE(P.Palette().empty());
  // A 16-bit sample is compared by its high byte; for example, 0xABCD must decode as 0xAB.
  const int LShift = AFile.BitDepth == 16 ? 8 : 0;
  for (int Y = 0; Y < AFile.Height; ++Y)
    for (int X = 0; X < AFile.Width; ++X) {
      auto S = [&](int C) { return AFile.Sample(X, Y, C, AFile.BitDepth) >> LShift; };
      // Colour rows expect 0xRRGGBB built from the first three samples. Indexed and gray rows
      // expect sample 0, so any alpha sample is ignored.
      const uint32_t LWant = LColor && !LPalette ? S(0) << 16 | S(1) << 8 | S(2) : S(0);
      ASSERT_EQ(P.GetPixel(X, Y), LWant) << "at " << X << "," << Y;
    }
}

}  // namespace

class PngDecode : public testing::TestWithParam<PngCase> {};

TEST_P(PngDecode, FollowsTheRulesOfItsKind) {
  const Png& F = GetParam().File;
  ExpectPngDecoded(F, DecodePng(F.Build()));
}

const CodecColors CThree = {{10, 20, 30}, {200, 100, 0}, {0, 255, 128}};

// Png fields in order: width, height, bit depth, colour type, interlace, palette, tRNS and the
// sample function. The interlaced cases use odd sizes and a 1 x 1 picture so that some passes are
// empty.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngDecode,
    testing::Values(PngCase{"Palette1", {9, 3, 1, 3, false, {CThree[0], CThree[1]}, {}, [](int X, int Y, int, int) {
                                           // Alternates 0 and 1 for the two-entry palette.
                                           return uint32_t(X + Y) % 2;
                                         }}},
                    PngCase{"Palette2", {7, 3, 2, 3, false, CThree, {}, Small}},
                    PngCase{"Palette4", {5, 2, 4, 3, false, CThree, {}, Small}},
                    PngCase{"Palette8WithTrns", {3, 3, 8, 3, false, CThree, {0, 128}, Small}},
                    PngCase{"Gray1", {11, 2, 1, 0, false, {}, {}, Hash}},
                    PngCase{"Gray2", {7, 2, 2, 0, false, {}, {}, Hash}},
                    PngCase{"Gray4", {5, 2, 4, 0, false, {}, {}, Hash}},
                    PngCase{"Gray8WithTrns", {4, 2, 8, 0, false, {}, {0, 7}, Hash}},
                    PngCase{"Gray16", {4, 2, 16, 0, false, {}, {}, Hash}},
                    PngCase{"GrayAlpha8", {4, 2, 8, 4, false, {}, {}, Hash}},
                    PngCase{"GrayAlpha16", {4, 2, 16, 4, false, {}, {}, Hash}},
                    PngCase{"Rgb8", {4, 2, 8, 2, false, {}, {}, Hash}},
                    PngCase{"Rgb16", {4, 2, 16, 2, false, {}, {}, Hash}},
                    PngCase{"Rgba8", {4, 2, 8, 6, false, {}, {}, Hash}},
                    PngCase{"Rgba16", {4, 2, 16, 6, false, {}, {}, Hash}},
                    PngCase{"Rgb8Interlaced", {11, 10, 8, 2, true, {}, {}, Hash}},
                    PngCase{"Gray2Interlaced", {9, 9, 2, 0, true, {}, {}, Hash}},
                    PngCase{"Palette4Interlaced1x1", {1, 1, 4, 3, true, CThree, {}, Small}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(PngDecodeFaults, RaiseClearMessages) {
  Png LGood{4, 2, 8, 2, false, {}, {}, Hash};
  Bytes LCrc = LGood.Build();
  // Offsets 16..23 hold IHDR's width and height, so byte 20 alters the height and the chunk no
  // longer matches its CRC.
  LCrc[20] ^= 1;  // inside IHDR, CRC left as it was
  EXPECT_THAT(MessageOf([&] { DecodePng(LCrc); }), testing::StartsWith("Invalid PNG picture: "));
  Bytes LCut = LGood.Build();
  // Drops the 12-byte IEND chunk and 8 bytes before it.
  LCut.erase(LCut.end() - 20, LCut.end());
  EXPECT_THAT(MessageOf([&] { DecodePng(LCut); }), testing::HasSubstr("cut short"));
  // Palette colour type with an empty palette.
  Png LNoPalette{2, 2, 8, 3, false, {}, {}, Small};
  EXPECT_THAT(MessageOf([&] { DecodePng(LNoPalette.Build()); }), testing::StartsWith("Invalid PNG picture: "));
  // The size is refused before any pixel is read or allocated.
  Bytes LHuge = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes LIhdr;
  Put32BE(LIhdr, 9000);
  Put32BE(LIhdr, 9000);
  // Bit depth 8, gray, no interlace. The IDAT holds only a tiny zlib stream, so a "too large"
  // message means the size was checked first.
  LIhdr.insert(LIhdr.end(), {8, 0, 0, 0, 0});
  PngChunk(LHuge, "IHDR", LIhdr);
  PngChunk(LHuge, "IDAT", {0x78, 0x9C, 0x03, 0x00});
  PngChunk(LHuge, "IEND", {});
  EXPECT_THAT(MessageOf([&] { DecodePng(LHuge); }), testing::HasSubstr("too large"));
}

// ---------------------------------------------------------------- GIF

TEST(GifDecode, GlobalTableFrameAndPixels) {
  // A 3 x 2 frame at the origin that indexes a four-colour global table with background 0.
  const Bytes F = MakeGif(3, 2, CFour, 0, {GifFrame{0, 0, 3, 2, false, {}, {3, 2, 1, 0, 1, 2}}});
  const TCvPicture P = DecodeGif(F);
  EXPECT_EQ(P.BitsPerPixel(), 8);
  EXPECT_EQ(P.Palette(), CodecPal(CFour));
  EXPECT_EQ(PixelsOf(P), (Rows{{3, 2, 1}, {0, 1, 2}}));
}

TEST(GifDecode, LocalTableWinsOverTheGlobalOne) {
  const Bytes F = MakeGif(2, 1, CRedBlue, 0, {GifFrame{0, 0, 2, 1, false, CFour, {3, 1}}});
  const TCvPicture P = DecodeGif(F);
  EXPECT_EQ(P.Palette(), CodecPal(CFour));
  EXPECT_EQ(PixelsOf(P), (Rows{{3, 1}}));
}

TEST(GifDecode, OnlyTheFirstFrameAndBackgroundAroundIt) {
  const Bytes F = MakeGif(4, 3, CFour, 2,
                          {GifFrame{1, 1, 2, 2, false, {}, {0, 1, 3, 3}}, GifFrame{0, 0, 4, 3, false, {}, Bytes(12, 1)}});
  EXPECT_EQ(PixelsOf(DecodeGif(F)), (Rows{{2, 2, 2, 2}, {2, 0, 1, 2}, {2, 3, 3, 2}}));
}

TEST(GifDecode, AFrameBeyondTheScreenEnlargesThePicture) {
  // With a local table the background index means nothing: 0 around the frame.
  const Bytes F = MakeGif(2, 2, CRedBlue, 1, {GifFrame{1, 1, 2, 2, false, CFour, {1, 2, 3, 1}}});
  // The 2 x 2 frame at (1, 1) needs a 3 x 3 picture. Background 1 is ignored, so the border is 0.
  EXPECT_EQ(PixelsOf(DecodeGif(F)), (Rows{{0, 0, 0}, {0, 1, 2}, {0, 3, 1}}));
}

TEST(GifDecode, InterlacedRowsComeBackInOrderAndTransparencyIsIgnored) {
  Bytes LPixels;
  for (int Y = 0; Y < 11; ++Y) LPixels.push_back(uint8_t(Y % 4));
  // Eleven interlaced rows reach every pass. The trailing 0 is passed as the transparent index,
  // yet pixel 0 stays index 0 and the palette is unchanged.
  const Bytes F = MakeGif(1, 11, CFour, 0, {GifFrame{0, 0, 1, 11, true, {}, LPixels}}, 0);
  const TCvPicture P = DecodeGif(F);
  EXPECT_EQ(P.Palette(), CodecPal(CFour));
  for (int Y = 0; Y < 11; ++Y) EXPECT_EQ(P.GetPixel(0, Y), uint32_t(Y % 4)) << Y;
}

TEST(GifDecode, Faults) {
  // The global table taken out of a file: flag bit cleared, its 4 x 3 bytes removed.
  Bytes LNoTable = MakeGif(1, 1, CFour, 0, {GifFrame{0, 0, 1, 1, false, {}, {0}}});
  // Byte 10 is the screen's packed field, and bit 7 is its global-table flag. The table follows
  // the background and aspect bytes at 11 and 12.
  LNoTable[10] &= 0x7F;
  LNoTable.erase(LNoTable.begin() + 13, LNoTable.begin() + 25);
  EXPECT_THAT(MessageOf([&] { DecodeGif(LNoTable); }), testing::HasSubstr("no colour table"));
  // A file with a table but no frame.
  EXPECT_THAT(MessageOf([] { DecodeGif(MakeGif(1, 1, CFour, 0, {})); }), testing::HasSubstr("no picture"));
  EXPECT_THAT(MessageOf([] { DecodeGif(MakeGif(9000, 9000, CFour, 0, {GifFrame{0, 0, 1, 1, false, {}, {0}}})); }),
              testing::HasSubstr("too large"));
  Bytes LCut = MakeGif(3, 2, CFour, 0, {GifFrame{0, 0, 3, 2, false, {}, {3, 2, 1, 0, 1, 2}}});
  // Removes the trailer and the bytes just before it.
  LCut.erase(LCut.end() - 6, LCut.end());
  EXPECT_THAT(MessageOf([&] { DecodeGif(LCut); }), testing::StartsWith("Invalid GIF picture: "));
}

// ---------------------------------------------------------------- JPEG

namespace {

// Repeats ASample once per pixel; its length is the component count.
Bytes Solid(int AWidth, int AHeight, std::initializer_list<uint8_t> ASample) {
  Bytes B;
  for (int I = 0; I < AWidth * AHeight; ++I) B.insert(B.end(), ASample);
  return B;
}

void ExpectAllNear(const TCvPicture& P, uint32_t AWant, int ATolerance) {
  for (int32_t Y = 0; Y < P.Height(); ++Y)
    for (int32_t X = 0; X < P.Width(); ++X) {
      // Each of the three low bytes is compared within ATolerance. For an indexed gray picture the
      // index is the low byte and the higher bytes are 0, so AWant 100 checks the gray level.
      const uint32_t V = P.GetPixel(X, Y);
      for (int S = 0; S < 24; S += 8)
        ASSERT_NEAR(int(V >> S & 0xFF), int(AWant >> S & 0xFF), ATolerance) << X << "," << Y;
    }
}

}  // namespace

TEST(JpegDecode, GrayBecomesIndexedWithTheGrayRamp) {
  // A lossy codec, so the level may differ by 1 from 100.
  const TCvPicture P = DecodeJpeg(MakeJpeg(16, 8, 1, Solid(16, 8, {100})));
  EXPECT_EQ(P.BitsPerPixel(), 8);
  EXPECT_EQ(P.Palette(), CodecGrayRamp(256));
  ExpectAllNear(P, 100, 1);
}

TEST(JpegDecode, ColourBecomes24Bits) {
  const TCvPicture P = DecodeJpeg(MakeJpeg(16, 16, 3, Solid(16, 16, {200, 100, 50})));
  EXPECT_EQ(P.BitsPerPixel(), 24);
  EXPECT_TRUE(P.Palette().empty());
  ExpectAllNear(P, 0xC86432, 2);
}

TEST(JpegDecode, ProgressiveFilesDecodeToo) {
  // The trailing true asks for a progressive file.
  const TCvPicture P = DecodeJpeg(MakeJpeg(24, 8, 3, Solid(24, 8, {10, 200, 30}), 95, true));
  ExpectAllNear(P, 0x0AC81E, 3);
}

TEST(JpegDecode, AdobeCmykIsReadAsInvertedInk) {
  // Stored inverted (255 - ink), as Adobe files do: C 0, M 128, Y 255, K 0
  // is red 255, green 127, blue 0.
  const TCvPicture P = DecodeJpeg(MakeJpeg(8, 8, 4, Solid(8, 8, {255, 127, 0, 255})));
  EXPECT_EQ(P.BitsPerPixel(), 24);
  ExpectAllNear(P, 0xFF7F00, 2);
  // Half black: every channel halves.
  ExpectAllNear(DecodeJpeg(MakeJpeg(8, 8, 4, Solid(8, 8, {255, 255, 255, 128}))), 0x808080, 2);
}

TEST(JpegDecode, Faults) {
  Bytes F = MakeJpeg(16, 8, 3, Solid(16, 8, {1, 2, 3}));
  // Only the first 100 bytes are kept.
  Bytes LCut(F.begin(), F.begin() + 100);
  EXPECT_THAT(MessageOf([&] { DecodeJpeg(LCut); }), testing::StartsWith("Invalid JPEG picture: "));
  // The frame header claims 60000 x 60000: refused before the pixels are made.
  for (size_t I = 0; I + 9 < F.size(); ++I)
    if (F[I] == 0xFF && F[I + 1] == 0xC0) {
      // After the SOF0 marker come a 2-byte length and a precision byte. Offsets 5 to 8 are the
      // height and width, each set to 60000.
      F[I + 5] = 0xEA, F[I + 6] = 0x60, F[I + 7] = 0xEA, F[I + 8] = 0x60;
      break;
    }
  EXPECT_THAT(MessageOf([&] { DecodeJpeg(F); }), testing::HasSubstr("too large"));
}

// ---------------------------------------------------------------- detection, files

TEST(PictureDetect, BySignature) {
  EXPECT_EQ(DetectPictureKind(Bmp{.Pixels = {0, 0, 0, 0}}.Build()), TCvPictureKind::pkBmp);
  EXPECT_EQ(DetectPictureKind(Png{1, 1, 8, 0, false, {}, {}, Hash}.Build()), TCvPictureKind::pkPng);
  EXPECT_EQ(DetectPictureKind(MakeGif(1, 1, CFour, 0, {})), TCvPictureKind::pkGif);
  EXPECT_EQ(DetectPictureKind(MakeJpeg(8, 8, 1, Solid(8, 8, {0}))), TCvPictureKind::pkJpeg);
  // A GIF-like prefix with a version the detector does not accept.
  const Bytes LText = {'G', 'I', 'F', '8', '8', 'a'};
  EXPECT_EQ(DetectPictureKind(LText), TCvPictureKind::pkUnknown);
  EXPECT_THROW(DecodePicture(LText), EUnknownImageType);
  // Empty input is unknown rather than an error.
  EXPECT_EQ(DetectPictureKind({}), TCvPictureKind::pkUnknown);
}

TEST(PictureFile, LoadsByContentAndNamesAMissingFile) {
  // The process id keeps concurrent runs from sharing the directory.
  const auto LDir = std::filesystem::temp_directory_path() / ("cv_codec_" + std::to_string(::getpid()));
  std::filesystem::create_directories(LDir);
  const Bytes F = MakeGif(3, 2, CFour, 0, {GifFrame{0, 0, 3, 2, false, {}, {3, 2, 1, 0, 1, 2}}});
  // GIF bytes under a .bmp name: loading picks the decoder by content, not by extension.
  std::ofstream(LDir / "p.bmp", std::ios::binary).write(reinterpret_cast<const char*>(F.data()), std::streamsize(F.size()));
  const TCvPicture P = LoadPictureFromFile(LDir / "p.bmp");
  EXPECT_EQ(PixelsOf(P), (Rows{{3, 2, 1}, {0, 1, 2}}));
  // A missing file's message names the file.
  EXPECT_THAT(MessageOf([&] { LoadPictureFromFile(LDir / "none.png"); }), testing::HasSubstr("none.png"));
  std::filesystem::remove_all(LDir);
}

// ---------------------------------------------------------------- encoders

namespace {

// A picture of the given depth filled with a varied pattern, and a palette of ACount colours.
TCvPicture CodecPattern(int32_t AWidth, int32_t AHeight, uint8_t ABits, int ACount) {
  TCvPicture P(AWidth, AHeight, ABits);
  // The palette holds (7I, 255 - I, 31I), wrapped to bytes.
  for (int I = 0; I < ACount; ++I) P.Palette().push_back({uint8_t(I * 7), uint8_t(255 - I), uint8_t(I * 31)});
  for (int32_t Y = 0; Y < AHeight; ++Y) {
    uint8_t* R = P.ScanLine(Y);
    for (int32_t X = 0; X < AWidth; ++X) {
      const uint32_t H = Hash(X, Y, 0, 24);
      switch (ABits) {
        // One bit per pixel, most significant first. ACount is not used here.
        case 1: R[X >> 3] |= uint8_t((H & 1) << (7 - (X & 7))); break;
        // Two pixels per byte, the even pixel in the high nibble, indexes below ACount.
        case 4: R[X >> 1] |= uint8_t((H % uint32_t(ACount)) << ((X & 1) ? 0 : 4)); break;
        case 8: R[X] = uint8_t(H % uint32_t(ACount)); break;
        // 24 bits: the three low bytes of H in memory order.
        default: std::memcpy(R + X * 3, &H, 3);
      }
    }
  }
  return P;
}

struct EncodeCase {
  uint8_t Bits;
  int Colors;
};

// Palettes smaller than the depth allows ({4, 5} and {8, 3}), and 24 bits with no palette.
std::vector<EncodeCase> EncodeCases() { return {{1, 2}, {4, 16}, {4, 5}, {8, 256}, {8, 3}, {24, 0}}; }

}  // namespace

TEST(PictureEncode, BmpAndPngRoundTripForEveryWidth) {
  for (const EncodeCase& C : EncodeCases())
    for (int32_t W = 1; W <= 17; ++W) {
      SCOPED_TRACE("bits " + std::to_string(C.Bits) + " width " + std::to_string(W));
      const TCvPicture P = CodecPattern(W, 3, C.Bits, C.Colors);
      // Both round trips go through the same checks; PNG uses compression level 6.
      for (const TCvPicture& Q : {DecodeBmp(EncodeBmp(P.View())), DecodePng(EncodePng(P.View(), 6))}) {
        EXPECT_EQ(Q.BitsPerPixel(), C.Bits);
        EXPECT_EQ(Q.Palette(), P.Palette());
        EXPECT_EQ(PixelsOf(Q), PixelsOf(P));
      }
    }
}

TEST(PictureEncode, BmpWritesBottomUpRowsAndReadsBottomUpMemory) {
  const TCvPicture P = CodecPattern(5, 4, 8, 9);
  // A view over the same rows seen from the bottom (negative stride) writes the mirror picture.
  TCvPictureView V = P.View();
  V.FirstRow = P.ScanLine(3);
  // FirstRow at the last row with a negated stride walks the rows upward, so the picture written
  // is P flipped top to bottom.
  V.Stride = -V.Stride;
  const TCvPicture Q = DecodeBmp(EncodeBmp(V));
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 5; ++X) ASSERT_EQ(Q.GetPixel(X, Y), P.GetPixel(X, 3 - Y));
  // Bottom-up in the file: the first stored row is the picture's last.
  const Bytes F = EncodeBmp(P.View());
  // Offset 14 + 40 + 9 × 4 = 104 is the first pixel byte after the file header, a 40-byte info
  // header and the 9-entry table. It must hold P's last row.
  EXPECT_EQ(F[14 + 40 + 9 * 4], P.ScanLine(3)[0]);
}

TEST(PictureEncode, GifRoundTripsIndexesAndPadsTheTable) {
  for (const EncodeCase& C : EncodeCases()) {
    if (C.Bits > 8) continue;
    const TCvPicture P = CodecPattern(13, 5, C.Bits, C.Colors);
    const TCvPicture Q = DecodeGif(EncodeGif(P.View()));
    // GIF output always decodes as 8 bits per pixel.
    EXPECT_EQ(Q.BitsPerPixel(), 8);
    EXPECT_EQ(PixelsOf(Q), PixelsOf(P));
    // The table is the palette followed by black up to a power of two.
    std::vector<TCvPictureRGB> LWant = P.Palette();
    size_t N = 2;
    while (N < LWant.size()) N *= 2;
    LWant.resize(N);
    EXPECT_EQ(Q.Palette(), LWant) << int(C.Bits) << " bits, " << C.Colors << " colours";
  }
  // An index beyond the palette gets a table entry of its own.
  TCvPicture P(2, 1, 8);
  P.Palette() = {{1, 1, 1}, {2, 2, 2}};
  P.ScanLine(0)[1] = 6;
  const TCvPicture Q = DecodeGif(EncodeGif(P.View()));
  // Index 6 needs 7 entries, which round up to 8.
  EXPECT_EQ(Q.Palette().size(), 8u);
  EXPECT_EQ(Q.GetPixel(1, 0), 6u);
}

TEST(PictureEncode, PngWritesItsTextChunkAndCompressionLevel) {
  const TCvPicture P = CodecPattern(64, 64, 8, 2);
  const Bytes F = EncodePng(P.View(), 9, "Software", "Chromavert");
  // A tEXt chunk is its type, then the keyword, a NUL and the text.
  const std::string LChunk = std::string("tEXtSoftware") + '\0' + "Chromavert";
  EXPECT_NE(std::search(F.begin(), F.end(), LChunk.begin(), LChunk.end()), F.end());
  const Bytes LStored = EncodePng(P.View(), 0);
  // At level 0, each of the 64 rows is stored as a filter byte plus 64 index bytes.
  EXPECT_GT(LStored.size(), size_t(64 * 65));  // level 0 stores the rows as they are
  EXPECT_LT(F.size(), LStored.size());
  const std::string LNone = "tEXt";
  // Without a keyword, no tEXt chunk is written.
  EXPECT_EQ(std::search(LStored.begin(), LStored.end(), LNone.begin(), LNone.end()), LStored.end());
}

TEST(PictureEncode, RefusesWhatTheFormatCannotHold) {
  const TCvPicture LRgb = CodecPattern(2, 2, 24, 0);
  // GIF takes indexed pictures only.
  EXPECT_THROW(EncodeGif(LRgb.View()), Exception);
  TCvPicture LBig = CodecPattern(2, 2, 1, 2);
  // Three palette entries do not fit a 1-bit picture, and both BMP and PNG refuse it.
  LBig.Palette().resize(3);
  EXPECT_THROW(EncodeBmp(LBig.View()), Exception);
  EXPECT_THROW(EncodePng(LBig.View()), Exception);
  // Level 10 is refused while 0 and 9 are accepted.
  EXPECT_THROW(EncodePng(CodecPattern(2, 2, 8, 2).View(), 10), Exception);
  TCvPicture L16 = DecodeBmp(Bmp{.Bits = 16, .Pixels = {0, 0, 0, 0}}.Build());
  // A 16-bit picture decodes but cannot be written back as BMP.
  EXPECT_THROW(EncodeBmp(L16.View()), Exception);
}
