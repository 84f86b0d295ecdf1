// The Scorpion GMX writers byte by byte, on pictures crafted at the modes'
// native sizes so that every pixel's colour is known in advance.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformScorpionGMX.h"
#include "platforms/zx/CvSavePlatformScorpionGMX.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace gmx_writer_test {

using namespace CvSavePlatformScorpionGMX;

namespace {

// ZX colour number to the "Linear" palette type's colour.
TColor32 ZxColor32(int32_t AColor) {
  // Each channel is on or off by one bit of the colour number: bit 1 red, bit 2 green, bit 0 blue.
  // Numbers above 7 are the bright half and use 0xFF, the others 0xBC. For example, 9 gives (0, 0,
  // 0xFF) and 6 gives (0xBC, 0xBC, 0), the entries the options test expects at those indices. 0
  // and 8 both give black.
  const uint8_t on = AColor > 7 ? 0xFF : 0xBC;
  return CvColor32(AColor & 2 ? on : 0, AColor & 4 ? on : 0, AColor & 1 ? on : 0);
}

// Calls AColor once per pixel, row by row, with x and y in picture coordinates, and stores the
// result in place.
TBitmap32 MakePicture(int32_t AWidth, int32_t AHeight, const std::function<TColor32(int32_t, int32_t)>& AColor) {
  TBitmap32 bitmap(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) bitmap.ScanLine(y)[x] = AColor(x, y);
  return bitmap;
}

// A deterministic scramble for crafted patterns.
uint32_t Mix(uint32_t A, uint32_t B) {
  // A pure function of both arguments, so the tests can call it again to recompute the colour they
  // put at any pixel or cell.
  uint32_t h = A * 0x9E3779B1u ^ (B + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 13;
  h *= 0xC2B2AE3Du;
  return h ^ (h >> 16);
}

// Keeps the options alive after the engine is gone, so a test can still read the palette the
// conversion left in them.
struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
  // Copies the first stream whole. It needs Streams to be set and to hold at least one stream.
  std::vector<uint8_t> Bytes() const {
    const TCvStream* s = Streams->GetStream(0);
    return std::vector<uint8_t>(s->Memory(), s->Memory() + s->Size());
  }
};

// The engine is local to the call; only its options, preview and streams outlive it, through the
// unique_ptrs in TRun. ASetup runs after the engine's defaults are created and before Convert, so
// it overrides them.
template <class TEngine>
TRun ConvertWith(const TBitmap32& APicture, const std::function<void(TCvDestEngineOptions&)>& ASetup = {}) {
  TEngine engine;
  TRun run;
  run.Options = engine.CreateOptions();
  if (ASetup) ASetup(*run.Options);
  // Never set, so the conversion always runs to its end.
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = engine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  // These are EXPECTs rather than ASSERTs, so the caller still gets the run back when they fail.
  EXPECT_TRUE(run.Result);
  EXPECT_TRUE(run.Streams);
  EXPECT_EQ(run.Streams->Count(), 1);
  EXPECT_EQ(run.Streams->GetExtension(0), "c");
  return run;
}

void BlackWhite(TCvDestEngineOptions& AOptions) { AOptions.SetPaletteMode(TCvPaletteMode::pmBlackWhite); }

// White where a scrambled bit says so: every row differs from its mirror
// image, so serpentine rows written at mirrored columns would show.
bool WhiteAt(int32_t X, int32_t Y) { return (Mix(uint32_t(X), uint32_t(Y)) >> 7) & 1; }

}  // namespace

// The buffer is prefilled with 0xAA, so any byte the writer leaves alone stands out, as byte 128
// does.
TEST(GMXHeader, InitWritesSignatureThenZerosAndCheckLooksAtFiveBytesOnly) {
  std::vector<uint8_t> buffer(130, 0xAA);
  CvPlatformScorpionGMX::InitScorpionGMXHeader(buffer);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 5),
            (std::vector<uint8_t>{0x47, 0x4D, 0x58, 0x0F, 0x00}));
  // Everything after the five signature bytes up to byte 127 is zeroed.
  for (size_t i = 5; i < 128; ++i) ASSERT_EQ(buffer[i], 0) << i;
  EXPECT_EQ(buffer[128], 0xAA);
  EXPECT_TRUE(CvPlatformScorpionGMX::IsScorpionGMXHeader(buffer));

  // Header validity must not depend on anything past byte 4.
  buffer[100] = 0x55;  // beyond the checked bytes
  EXPECT_TRUE(CvPlatformScorpionGMX::IsScorpionGMXHeader(buffer));
  // Changing either of the last two signature bytes makes the check fail.
  buffer[4] = 1;
  EXPECT_FALSE(CvPlatformScorpionGMX::IsScorpionGMXHeader(buffer));
  buffer[4] = 0;
  buffer[3] = 0x0E;
  EXPECT_FALSE(CvPlatformScorpionGMX::IsScorpionGMXHeader(buffer));
  const uint8_t shortData[4] = {0x47, 0x4D, 0x58, 0x0F};
  // Fewer than five bytes is never a header.
  EXPECT_FALSE(CvPlatformScorpionGMX::IsScorpionGMXHeader(shortData));
  std::vector<uint8_t> tooSmall(127);
  // A buffer of 127 bytes is too small for the 128-byte header, so Init throws.
  EXPECT_THROW(CvPlatformScorpionGMX::InitScorpionGMXHeader(tooSmall), Exception);
}

TEST(GMXRegistration, BothModesUnderTheirPlatformInOrder) {
  InitializeDestEngines();
  // Registration adds the two modes to the list that InitializeDestEngines set up.
  RegisterScorpionGMXDestEngines();
  const TCvDestEngineList& list = EngineList();
  const int32_t platform = list.IndexOfPlatform("Scorpion GMX");
  ASSERT_GE(platform, 0);
  const TCvDestSubTypes* modes = list.GetSubTypes(platform);
  ASSERT_EQ(modes->Count(), 2);
  EXPECT_EQ(modes->Strings(0), "640x200x4");
  EXPECT_EQ(modes->Strings(1), "160x200x4");
  EXPECT_EQ(modes->GetEngineClass(1)->GetModeName(), "160x200x4");
  // Called again so that later tests see the list as InitializeDestEngines makes it, without the
  // GMX modes added here.
  InitializeDestEngines();
}

TEST(GMXOptions, FixedSizeAspectAndConversionDefaults) {
  // mode, width, height, native aspect, cell width, dithering
  using TRow = std::tuple<std::unique_ptr<TCvDestEngineOptions>, int32_t, int32_t, TCvPixelAspect, int32_t,
                          TCvDitherMethod>;
  TRow rows[] = {
      {TCvScorpionGMX640Engine().CreateOptions(), 640, 200, TCvPixelAspect::pa1x2, 8,
       TCvDitherMethod::dmJarvisJudiceNinke},
      {TCvScorpionGMX160Engine().CreateOptions(), 160, 200, TCvPixelAspect::pa2x1, 2,
       TCvDitherMethod::dmFloydSteinberg},
  };
  for (auto& [options, width, height, aspect, cellWidth, method] : rows) {
    // Asks for a non-native size; the getters below still report the mode's own size, so the size
    // cannot be changed.
    options->SetWidth(100);
    options->SetHeight(100);
    EXPECT_EQ(options->GetWidth(), width);
    EXPECT_EQ(options->GetHeight(), height);
    EXPECT_EQ(options->NativePixelAspect(), aspect);
    EXPECT_EQ(options->GetCellWidth(), cellWidth);
    EXPECT_EQ(options->GetCellHeight(), 1);
    EXPECT_EQ(options->DitherMethod(), method);
    EXPECT_EQ(options->ErrorDiffusion(), 90);
    EXPECT_EQ(options->PaletteMode(), TCvPaletteMode::pmColor);
    EXPECT_EQ(options->PaletteType(), TCvPaletteType::ptColoredLinear);
    EXPECT_FALSE(options->LimitErrorInsideBlock());
    EXPECT_FALSE(options->LimitErrorAtBlockBoundary());
    // The Linear palette holds 16 colours. Entries 9 and 6 agree with ZxColor32, so pictures built
    // with that helper match the palette exactly.
    ASSERT_EQ(options->GetPalette()->Count(), 16);
    EXPECT_EQ(options->GetPalette()->GetStdRGB(9), (TCvStdRGBColor{0, 0, 255}));
    EXPECT_EQ(options->GetPalette()->GetStdRGB(6), (TCvStdRGBColor{0xBC, 0xBC, 0}));
  }
}

TEST(GMX640Writer, BlackWhiteBitsInPlainLinesAndEveryAttributeBrightWhiteOnBlack) {
  const TBitmap32 picture =
      MakePicture(640, 200, [](int32_t x, int32_t y) { return WhiteAt(x, y) ? ZxColor32(15) : ZxColor32(0); });
  // Serpentine Floyd-Steinberg on a picture of pure black and white leaves
  // no error, so every bit must match its pixel at its true column.
  const TRun run = ConvertWith<TCvScorpionGMX640Engine>(picture, [](TCvDestEngineOptions& o) {
    BlackWhite(o);
    o.SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
    o.SetSerpentine(true);
  });
  const std::vector<uint8_t> bytes = run.Bytes();
  // The file is 32768 bytes: 200 rows of 80 bitmap bytes (16000), zero padding up to 16384, then
  // the attribute block.
  ASSERT_EQ(bytes.size(), 32768u);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 640; ++x)
      ASSERT_EQ((bytes[size_t(y * 80 + x / 8)] >> (7 - x % 8)) & 1, WhiteAt(x, y) ? 1 : 0) << x << "," << y;
  for (size_t i = 16000; i < 16384; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // 0x47 has the bright bit 0x40, paper 0 and ink 7, the same layout that attr is built with in
  // the colour test.
  for (size_t i = 16384; i < 32768; ++i) ASSERT_EQ(bytes[i], 0x47) << i;
  ASSERT_EQ(run.Result->Width(), 640);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 640; ++x) ASSERT_EQ(run.Result->GetPixel(x, y), WhiteAt(x, y) ? 1 : 0) << x << "," << y;
}

TEST(GMX160Writer, BlackWhitePairsHoldBlackOrWhiteFieldsWithBrightBehindTheHeader) {
  const TBitmap32 picture =
      MakePicture(160, 200, [](int32_t x, int32_t y) { return WhiteAt(x, y) ? ZxColor32(15) : ZxColor32(0); });
  const TRun run = ConvertWith<TCvScorpionGMX160Engine>(picture, [](TCvDestEngineOptions& o) {
    BlackWhite(o);
    o.SetSerpentine(true);
  });
  const std::vector<uint8_t> bytes = run.Bytes();
  // The file is a 128-byte header plus 200 rows of 80 bytes: 128 + 16000 = 16128.
  ASSERT_EQ(bytes.size(), 16128u);
  const std::vector<uint8_t> header{0x47, 0x4D, 0x58, 0x0F, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), header);
  for (size_t i = 5; i < 128; ++i) ASSERT_EQ(bytes[i], 0) << i;
  std::set<uint8_t> seen;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t p = 0; p < 80; ++p) {
      // Each byte covers two pixels. The left pixel is in bits 3..5 (0x38 when white) and the
      // right in bits 0..2 (0x07), always with 0x40. For example, white left and black right gives
      // 0x78.
      const uint8_t expected =
          uint8_t(0x40 | (WhiteAt(2 * p, y) ? 0x38 : 0) | (WhiteAt(2 * p + 1, y) ? 0x07 : 0));
      ASSERT_EQ(bytes[size_t(128 + y * 80 + p)], expected) << p << "," << y;
      seen.insert(expected);
      // Only the right pixel of each pair is checked in the preview.
      ASSERT_EQ(run.Result->GetPixel(2 * p + 1, y), WhiteAt(2 * p + 1, y) ? 1 : 0) << p << "," << y;
    }
  // All four black/white combinations must occur, so each field is exercised both ways.
  EXPECT_EQ(seen, (std::set<uint8_t>{0x40, 0x47, 0x78, 0x7F}));
}

namespace {

// A colour picture whose every cell of ACellWidth x 1 holds one or two ZX
// colours of one half, so that exactly one candidate pair fits it without
// error. AColors receives the colour number of every pixel.
TBitmap32 MakeTwoColourCells(int32_t AWidth, int32_t ACellWidth, std::vector<int32_t>& AColors) {
  // Cells are ACellWidth wide and one row high; AWidth must be a multiple of ACellWidth for every
  // pixel to be set.
  AColors.assign(size_t(AWidth) * 200, 0);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t c = 0; c < AWidth / ACellWidth; ++c) {
      const uint32_t h = Mix(uint32_t(c), uint32_t(y) + 1000);
      // The low hash bit chooses the half, so both colours of a cell are always dark (0..7) or
      // always bright (8..15).
      const int32_t half = (h & 1) ? 8 : 0;
      int32_t a = half + int32_t((h >> 1) & 7);
      int32_t b = half + int32_t((h >> 4) & 7);
      if (a == b && (a & 7) == 0) a = b = 0;  // black is the same in both halves
      // Bit ACellWidth - 1 of the pattern is the leftmost pixel, and a set bit picks b. With
      // ACellWidth 2 the pattern may be 0 or 3, which gives a solid pair.
      uint32_t pattern = (h >> 8) & ((1u << ACellWidth) - 1);
      // Wide cells always show both colours; pairs may be solid.
      if (ACellWidth > 2 && (pattern == 0 || pattern == (1u << ACellWidth) - 1)) pattern = 1;
      // Moves b to the next colour of the same half, wrapping within the half. For example, a = 15
      // gives b = 8, and a = 0 after the black rule gives b = 1.
      if (ACellWidth > 2 && a == b) b = half + ((a + 1) & 7);
      for (int32_t i = 0; i < ACellWidth; ++i) {
        const bool second = (pattern >> (ACellWidth - 1 - i)) & 1;
        AColors[size_t(y * AWidth + c * ACellWidth + i)] = second ? b : a;
      }
    }
  return MakePicture(AWidth, 200, [&](int32_t x, int32_t y) { return ZxColor32(AColors[size_t(y * AWidth + x)]); });
}

// Captures by value, so the returned setup stays usable after this call returns.
std::function<void(TCvDestEngineOptions&)> CellSetup(TCvCellMethod AMethod, TCvDitherMethod ADither) {
  return [=](TCvDestEngineOptions& o) {
    o.SetCellMethod(AMethod);
    o.SetDitherMethod(ADither);
    o.SetSerpentine(true);
  };
}

}  // namespace

// The cell method and dither method are taken from INSTANTIATE_TEST_SUITE_P.
class GMXColorCells : public ::testing::TestWithParam<std::tuple<TCvCellMethod, TCvDitherMethod>> {};

// The expected paper is the lower colour number of the cell and the ink the higher. Bits are set
// where the ink is, and the cell is bright when the ink is above 7. For example, colours 2 and 6
// give attribute (2 << 3) | 6 = 0x16.
TEST_P(GMXColorCells, Mode640StoresEachCellsPairAsPaperAndInkAtItsTrueColumn) {
  std::vector<int32_t> colors;
  const TBitmap32 picture = MakeTwoColourCells(640, 8, colors);
  const TRun run =
      ConvertWith<TCvScorpionGMX640Engine>(picture, CellSetup(std::get<0>(GetParam()), std::get<1>(GetParam())));
  const std::vector<uint8_t> bytes = run.Bytes();
  ASSERT_EQ(bytes.size(), 32768u);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t c = 0; c < 80; ++c) {
      const int32_t* cell = &colors[size_t(y * 640 + c * 8)];
      // Sentinels outside 0..15, so the first pixel always replaces both.
      int32_t paper = 99, ink = -1;
      for (int32_t i = 0; i < 8; ++i) {
        paper = std::min(paper, cell[i]);
        ink = std::max(ink, cell[i]);
      }
      uint8_t bits = 0;
      for (int32_t i = 0; i < 8; ++i)
        if (cell[i] == ink) bits |= uint8_t(0x80 >> i);
      const uint8_t attr = uint8_t(((paper & 7) << 3) | (ink & 7) | (ink > 7 ? 0x40 : 0));
      ASSERT_EQ(bytes[size_t(16384 + y * 80 + c)], attr) << c << "," << y;
      ASSERT_EQ(bytes[size_t(y * 80 + c)], bits) << c << "," << y;
    }
  // The padding between bitmap and attributes stays zero, and the attribute bytes past the 200
  // rows (32384..32767) keep 0x47.
  for (size_t i = 16000; i < 16384; ++i) ASSERT_EQ(bytes[i], 0) << i;
  for (size_t i = 32384; i < 32768; ++i) ASSERT_EQ(bytes[i], 0x47) << i;
  // The preview shows colour numbers (black of the bright half as 8).
  for (int32_t x = 0; x < 640; ++x) ASSERT_EQ(run.Result->GetPixel(x, 7) & 7, colors[size_t(7 * 640 + x)] & 7) << x;
}

// Both colours of a pair come from one half (and two blacks become 0 at construction), so the
// larger number above 8 decides the shared bright bit.
TEST_P(GMXColorCells, Mode160StoresBothPixelsOfEveryPairWithTheirSharedBrightness) {
  std::vector<int32_t> colors;
  const TBitmap32 picture = MakeTwoColourCells(160, 2, colors);
  const TRun run =
      ConvertWith<TCvScorpionGMX160Engine>(picture, CellSetup(std::get<0>(GetParam()), std::get<1>(GetParam())));
  const std::vector<uint8_t> bytes = run.Bytes();
  ASSERT_EQ(bytes.size(), 16128u);
  EXPECT_TRUE(CvPlatformScorpionGMX::IsScorpionGMXHeader(bytes));
  int32_t leftInk = 0;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t p = 0; p < 80; ++p) {
      const int32_t left = colors[size_t(y * 160 + 2 * p)], right = colors[size_t(y * 160 + 2 * p + 1)];
      // A pair of blacks only is the dark solid black.
      const bool bright = std::max(left, right) > 8;
      // Left ink, right paper: (ink shl 3) or paper, plus bright.
      if (left > right) ++leftInk;
      // For example, left 13 and right 9 give (5 << 3) | 1 | 0x40 = 0x69.
      const uint8_t expected = uint8_t(((left & 7) << 3) | (right & 7) | (bright ? 0x40 : 0));
      ASSERT_EQ(bytes[size_t(128 + y * 80 + p)], expected) << p << "," << y;
    }
  EXPECT_GT(leftInk, 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, GMXColorCells,
                         ::testing::Values(std::make_tuple(TCvCellMethod::cmV1, TCvDitherMethod::dmFloydSteinberg),
                                           std::make_tuple(TCvCellMethod::cmV2, TCvDitherMethod::dmFloydSteinberg)));

TEST(GMXWriter, GrayModeLeavesFourGraysAndOnlyGrayAttributes) {
  // A horizontal gray ramp with some noise.
  const TBitmap32 picture = MakePicture(640, 200, [](int32_t x, int32_t y) {
    // A ramp from 0 to 255 across the width, plus up to 16 of scramble, wrapped to a byte by &
    // 0xFF.
    const uint8_t v = uint8_t((x * 255 / 639 + int32_t(Mix(uint32_t(x), uint32_t(y)) % 17)) & 0xFF);
    // The picture is coloured, not grey, so the grey mode itself has to reduce it.
    return CvColor32(v, uint8_t(v / 2), uint8_t(255 - v));
  });
  const auto gray = [](TCvDestEngineOptions& o) {
    o.SetPaletteMode(TCvPaletteMode::pmGray);
    o.SetColorUsage(TCvColorUsage::cuDarkOnlyForceBright);
  };
  const TRun run640 = ConvertWith<TCvScorpionGMX640Engine>(picture, gray);
  const std::vector<uint8_t> bytes = run640.Bytes();
  // With paper in bits 3..5, ink in bits 0..2 and bright in 0x40, every allowed attribute has
  // paper and ink of 0 or 7 only.
  const std::set<uint8_t> grayAttrs{0x00, 0x3F, 0x7F, 0x07, 0x47};
  // Only the 200 rows of attributes are checked (16384..32383); the padding after them is not.
  for (size_t i = 16384; i < 32384; ++i) ASSERT_TRUE(grayAttrs.count(bytes[i])) << i << ": " << int(bytes[i]);
  const TCvPalette256* palette = run640.Options->GetPalette();
  // Two blacks, one dark grey at 0xBC and one white.
  ASSERT_EQ(palette->Count(), 4);
  EXPECT_EQ(palette->GetStdRGB(0), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(palette->GetStdRGB(1), (TCvStdRGBColor{0xBC, 0xBC, 0xBC}));
  EXPECT_EQ(palette->GetStdRGB(2), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(palette->GetStdRGB(3), (TCvStdRGBColor{0xFF, 0xFF, 0xFF}));

  // Takes every fourth column of the wide picture, so both modes see the same image.
  const TBitmap32 small = MakePicture(160, 200, [&](int32_t x, int32_t y) { return picture.ScanLine(y)[x * 4]; });
  const TRun run160 = ConvertWith<TCvScorpionGMX160Engine>(small, gray);
  EXPECT_EQ(run160.Options->GetPalette()->Count(), 4);
  // Every field shows black or white; bright only with white.
  const std::vector<uint8_t> bytes160 = run160.Bytes();
  // The loop starts at 128, so the header is skipped.
  for (size_t i = 128; i < bytes160.size(); ++i) {
    const uint8_t b = bytes160[i];
    ASSERT_TRUE((b & 7) == 0 || (b & 7) == 7) << i;
    ASSERT_TRUE(((b >> 3) & 7) == 0 || ((b >> 3) & 7) == 7) << i;
    // Bit 7 is never set.
    ASSERT_EQ(b & 0x80, 0) << i;
  }
}

TEST(GMX160Screen, PairStatePicksTheFieldsAtTheTrueColumn) {
  std::vector<uint8_t> data(TCvScorpionGMX160Screen::GetDataSize(), 0xEE);
  // The 0xEE fill shows that the screen rewrites every byte of its buffer when it is constructed.
  TCvScorpionGMX160Screen screen(data, false);
  EXPECT_TRUE(CvPlatformScorpionGMX::IsScorpionGMXHeader(data));
  for (size_t i = 5; i < data.size(); ++i) ASSERT_EQ(data[i], 0) << i;

  // Attribute ink 5, paper 2, bright: fields by which pixel is ink.
  const int32_t attr = 0x40 | (2 << 3) | 5;
  struct TCase {
    bool Mirrored;
    int32_t Cell;     // scan cell column
    bool FirstInk;    // pixel at scan column 2 * Cell
    bool SecondInk;   // pixel at scan column 2 * Cell + 1
    size_t Offset;    // byte written
    uint8_t Value;
  };
  // Without mirroring, byte 128 + 3 holds the field of the first scan column in bits 3..5. Each
  // field is ink 5 where that pixel is set and paper 2 otherwise, always with bright. For example,
  // first pixel ink and second paper gives 0x40 | (5 << 3) | 2 = 0x6A.
  const TCase cases[] = {
      {false, 3, false, false, 128 + 3, 0x52}, {false, 3, true, false, 128 + 3, 0x6A},
      {false, 3, false, true, 128 + 3, 0x55},  {false, 3, true, true, 128 + 3, 0x6D},
      // Mirrored: scan columns 6, 7 are true columns 153, 152; cell 3 is byte 76.
      {true, 3, true, false, 128 + 76, 0x55},  {true, 3, false, true, 128 + 76, 0x6A},
  };
  // Each case sets the two pixels and then the attribute, and reads the byte only after SetAttr,
  // on row 9 (offset 9 * 80).
  for (const TCase& c : cases) {
    screen.SetMirrored(c.Mirrored);
    screen.SetPixel(2 * c.Cell, 9, c.FirstInk ? 1 : 0);
    screen.SetPixel(2 * c.Cell + 1, 9, c.SecondInk ? 1 : 0);
    screen.SetAttr(c.Cell, 9, attr);
    EXPECT_EQ(data[c.Offset + 9 * 80], c.Value) << c.Mirrored << c.FirstInk << c.SecondInk;
  }
  // Reading back throws, and column 80 is outside the 80 pair columns 0..79.
  EXPECT_THROW(screen.GetPixel(0, 0), Exception);
  EXPECT_THROW(screen.GetAttr(0, 0), Exception);
  EXPECT_THROW(screen.SetAttr(80, 0, 0), Exception);
}

TEST(GMX640Screen, AttributesFollowTheMirrorFlag) {
  std::vector<uint8_t> data(TCvScorpionGMX640Screen::GetDataSize(), 0xEE);
  TCvScorpionGMX640Screen screen(data);
  // This screen has no header, so the attribute of row y is at 16384 + y * 80 + column.
  screen.SetAttr(0, 199, 0x12);
  EXPECT_EQ(data[16384 + 199 * 80], 0x12);
  screen.SetMirrored(true);
  // With mirroring on, column 0 lands at column 79.
  screen.SetAttr(0, 0, 0x21);
  EXPECT_EQ(data[16384 + 79], 0x21);
  // GetAttr uses the same mirrored mapping, so it reads back the value just set.
  EXPECT_EQ(screen.GetAttr(0, 0), 0x21);
  screen.SetPixel(0, 0, 1);
  // Mirrored pixel 0 is true column 639, which is the lowest bit of byte 79.
  EXPECT_EQ(data[79], 0x01);
}

}  // namespace gmx_writer_test
