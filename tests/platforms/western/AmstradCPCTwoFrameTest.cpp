// The two-frame Amstrad CPC writers B0 and B1: where the pens of a pair
// land in the ".eve" and ".odd" frames, how the pens are chosen from the
// pairs a trial dithering uses, the files with their headers, and the
// preview's frames read back through the files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "WesternWriterSupport.h"
#include "core/CvImage.h"
#include "platforms/western/CvPlatformAmstradCPC.h"
#include "platforms/western/CvSavePlatformAmstradCPC.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace amstrad_cpc_two_frame_test {

using namespace CvPlatformAmstradCPC;
using namespace CvSavePlatformAmstradCPC;
using namespace western_writer_test;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;

// One frame body: 272 rows of 96 bytes with no gap between rows. Saved as a file it gains a
// 128-byte header, and that header gives the length 0x6600, which is this same 26112.
constexpr size_t FrameBody = 26112;

// The pen of pixel (x, y) in a frame body: rows of 96 bytes, mode 0 bits
// (pen bits 0..3 at byte bits 7, 3, 5, 1, one lower for the right pixel)
// or mode 1 bits (pen bit 0 at 7 - k, bit 1 at 3 - k).
int32_t FramePen(const TBytes& ABody, int32_t X, int32_t Y, bool AMode0) {
  if (AMode0) {
    // Shifting the byte left by X & 1 moves a right pixel's bits onto the left pixel's positions,
    // so one decode serves both. For example 0xAA, with bits 7, 3, 5 and 1 set, reads back as pen
    // 15 for the left pixel.
    const int32_t b = ABody[size_t(Y) * 96 + size_t(X / 2)] << (X & 1);
    return ((b >> 7) & 1) | (((b >> 3) & 1) << 1) | (((b >> 5) & 1) << 2) | (((b >> 1) & 1) << 3);
  }
  // Four pixels per byte, with k counting from the left. Pen 3 at X = 3 sets bits 4 and 0, giving
  // the byte 0x11.
  const int32_t b = ABody[size_t(Y) * 96 + size_t(X / 4)], k = X & 3;
  return ((b >> (7 - k)) & 1) | (((b >> (3 - k)) & 1) << 1);
}

// Every pixel has the same colour, so a conversion of it falls into a single histogram cell.
TBitmap32 Flat(int32_t AWidth, int32_t AHeight, const TCvStdRGBColor& AColor) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.ScanLine(y)[x] = CvColor32(AColor.R, AColor.G, AColor.B);
  return picture;
}

// The inks of the given kind, indexed by ink number, so a palette index found in it is the number
// the files store.
TCvPalette256 Inks(T AKind = T::ptCPCGateArray) {
  TCvPalette256 inks;
  GetAmstradCPCPalette(inks, AKind);
  return inks;
}

// The ink numbers of a palette's colours.
std::vector<int32_t> InkNumbers(const TCvPalette256& APalette, const TCvPalette256& AInks) {
  std::vector<int32_t> numbers;
  // Each entry is the index FindStdRGB finds for the pen's colour among the inks, which makes pens
  // comparable with the ink numbers in the ".pph" body.
  for (int32_t i = 0; i < APalette.Count(); ++i) numbers.push_back(AInks.FindStdRGB(APalette.GetStdRGB(i)));
  return numbers;
}

// The ".pph" body, then the ".eve" and ".odd" bodies.
std::vector<TBytes> Bodies(const TRun& ARun) {
  std::vector<TBytes> bodies;
  // Each file loses its first 128 bytes, the header; the order is that of ARun.Files().
  for (const TBytes& file : ARun.Files()) bodies.emplace_back(file.begin() + 128, file.end());
  return bodies;
}

// ---------------------------------------------------------------------------
// Screens

TEST(AmstradCPCTwoFrameScreens, PairCodesSplitIntoTheFrames) {
  struct TCase {
    const char* Name;
    bool B0;
    int32_t Pens;
    bool Mirrored;
    int32_t X, Y, Code;
    size_t Offset;
    uint8_t Eve, Odd;
  };
  // A pair code is the first pen times Pens plus the second pen. The first pen goes to the ".eve"
  // frame and the second to ".odd". For "B0 five pens", 4 * 5 + 3 puts pen 4 (bit 2 at byte bit 5,
  // 0x20) in eve and pen 3 (bits 7 and 3, 0x88) in odd, at offset 96 for row 1.
  const TCase cases[] = {
      {"B0 pens 15 and 1", true, 16, false, 0, 0, 15 * 16 + 1, 0, 0xAA, 0x80},
      {"B0 right pixel of line 2", true, 16, false, 1, 2, 4 * 16 + 8, 192, 0x10, 0x01},
      {"B0 mirrored", true, 16, true, 0, 0, 1 * 16 + 2, 95, 0x40, 0x04},
      {"B0 five pens", true, 5, false, 0, 1, 4 * 5 + 3, 96, 0x20, 0x88},
      {"B1 pens 3 and 2", false, 4, false, 3, 1, 3 * 4 + 2, 96, 0x11, 0x01},
      {"B1 three pens", false, 3, false, 4, 0, 2 * 3 + 1, 1, 0x08, 0x80},
      {"B1 mirrored last line", false, 4, true, 0, 271, 1 * 4 + 3, 271 * 96 + 95, 0x10, 0x11},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both frames start zeroed, so the expected frames differ from all-zero only at the one offset
    // the pixel reaches.
    TBytes eve(FrameBody, 0), odd(FrameBody, 0);
    std::unique_ptr<TCvBitmapData> screen;
    if (c.B0)
      screen = std::make_unique<TCvAmstradCPCModeB0Screen>(192, 272, eve, odd, c.Pens);
    else
      screen = std::make_unique<TCvAmstradCPCModeB1Screen>(384, 272, eve, odd, c.Pens);
    // Mirroring counts x from the right edge. In the B0 case x = 0 lands in the right pixel of
    // byte 95, the row's last, giving 0x40 in eve and 0x04 in odd.
    screen->SetMirrored(c.Mirrored);
    screen->SetPixel(c.X, c.Y, c.Code);
    TBytes expectedEve(FrameBody, 0), expectedOdd(FrameBody, 0);
    expectedEve[c.Offset] = c.Eve;
    expectedOdd[c.Offset] = c.Odd;
    EXPECT_EQ(eve, expectedEve);
    EXPECT_EQ(odd, expectedOdd);
  }
}

// The odd frame here holds a single 96-byte row. Pair code 5 (pens 1 and 1 with 4 pens) fits on
// row 0, while row 1 of that frame lies past its end.
TEST(AmstradCPCTwoFrameScreens, PixelOutsideAFrameIsAnInternalError) {
  TBytes eve(FrameBody, 0), odd(96, 0);
  TCvAmstradCPCModeB1Screen screen(384, 272, eve, odd, 4);
  screen.SetPixel(0, 0, 5);
  EXPECT_THROW(screen.SetPixel(0, 1, 5), Exception);
}

// ---------------------------------------------------------------------------
// Pen choice

TEST(AmstradCPCPairPens, FlatInkTakesInkZeroOrOneAsPartner) {
  const TCvPalette256 inks = Inks();
  struct TCase {
    int32_t Ink;
    std::vector<int32_t> Pens;
  };
  // An 8 by 4 flat picture puts all 32 pixels in the cell [ink][ink]. The chosen pens are that ink
  // with ink 0 as partner, or ink 1 when the ink is 0 itself, with ink 0 listed first.
  for (const TCase& c : {TCase{13, {0, 13}}, TCase{0, {0, 1}}, TCase{26, {0, 26}}}) {
    SCOPED_TRACE(c.Ink);
    auto options = TCvDestEngineOptions::Create<TCvAmstradCPCModeB0EngineOptions>();
    std::unique_ptr<TCvImage> image =
        TCvImage::CreateFromBitmap32(Flat(8, 4, inks.GetStdRGB(c.Ink)), options.get());
    TCvPairHistogram histogram;
    BuildPairHistogram(nullptr, *options, *image, inks, histogram);
    for (int32_t i = 0; i < 27; ++i)
      for (int32_t j = 0; j < 27; ++j)
        EXPECT_EQ(histogram[size_t(i)][size_t(j)], i == c.Ink && j == c.Ink ? 32 : 0) << i << " " << j;
    TCvPalette256 target;
    // Although up to 16 pens are allowed, the expected result holds only two.
    ChoosePairPalette(histogram, 16, inks, target);
    EXPECT_EQ(InkNumbers(target, inks), c.Pens);
  }
}

TEST(AmstradCPCPairPens, PairThatAddsNothingIsConsumed) {
  const TCvPalette256 inks = Inks();
  // Value-initialising zeroes every cell, so only the three counts set below take part.
  TCvPairHistogram histogram{};
  histogram[5][7] = 100;
  histogram[9][9] = 10;
  histogram[3][3] = 4;
  TCvPalette256 target;
  target.AddColor(*inks.PColors(7));
  target.AddColor(*inks.PColors(5));
  // The first pair's inks are there already; the next pair brings 9 and 3.
  ChoosePairPalette(histogram, 4, inks, target);
  std::vector<int32_t> pens = InkNumbers(target, inks);
  ASSERT_EQ(pens.size(), 4u);
  // Pens already in the target keep slots 0 and 1, in the order they were added.
  EXPECT_EQ(std::vector<int32_t>(pens.begin(), pens.begin() + 2), std::vector<int32_t>({7, 5}));
  // The added pens come sorted by luminance.
  EXPECT_LE(target.GetLinGray(2), target.GetLinGray(3));
  EXPECT_EQ(std::set<int32_t>(pens.begin() + 2, pens.end()), std::set<int32_t>({9, 3}));
}

// With room for one pen, the order of a pair decides which ink is taken:
// the pair scan keeps the first of equal scores, and within the pair the
// ink with more single-colour pixels goes first, the lower ink on a tie.
TEST(AmstradCPCPairPens, TiesKeepTheFirstPairAndItsLowerInk) {
  const TCvPalette256 inks = Inks();
  struct TCount {
    int32_t I, J, Pixels;
  };
  struct TCase {
    const char* Name;
    std::vector<TCount> Counts;
    int32_t Expected;
  };
  const TCase cases[] = {
      {"equal single counts", {{4, 4, 5}, {9, 9, 5}, {4, 9, 1}}, 4},
      {"the higher ink used more alone", {{4, 4, 3}, {9, 9, 5}, {4, 9, 1}}, 9},
      {"two pairs of equal score", {{2, 3, 10}, {5, 6, 10}}, 2},
      {"a later pair scoring more", {{2, 3, 10}, {5, 6, 11}}, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCvPairHistogram histogram{};
    // Each count fills the cell [I][J]. In the first case the single-ink counts of 4 and 9 are
    // both 5, so the tie goes to the lower ink, 4.
    for (const TCount& count : c.Counts) histogram[size_t(count.I)][size_t(count.J)] = count.Pixels;
    TCvPalette256 target;
    ChoosePairPalette(histogram, 1, inks, target);
    EXPECT_EQ(InkNumbers(target, inks), std::vector<int32_t>{c.Expected});
  }
}

TEST(AmstradCPCPairPens, SixteenFixedInksAreThePens) {
  const TCvPalette256 inks = Inks();
  std::vector<int32_t> fixedInks;
  // Inks 26 down to 11, sixteen in descending order, filling every B0 pen slot.
  for (int32_t ink = 26; ink > 10; --ink) fixedInks.push_back(ink);
  TCvAmstradCPCModeB0Engine engine;
  const TRun run = Convert(engine, Gradient(16, 8), [&](TCvDestEngineOptions& O) {
    for (int32_t ink : fixedInks) O.GetFixedPalette()->AddColor(*inks.PColors(ink));
  });
  const TBytes pph = Bodies(run)[0];
  // After the 6-byte header, the ".pph" body lists the fixed inks in the order given, not sorted
  // again.
  EXPECT_EQ(std::vector<int32_t>(pph.begin() + 6, pph.end()), fixedInks);
}

TEST(AmstradCPCPairPens, FlatInkGivesIdenticalFrames) {
  const TCvPalette256 inks = Inks();
  TCvAmstradCPCModeB0Engine b0;
  TCvAmstradCPCModeB1Engine b1;
  for (TCvDestEngine* engine : {static_cast<TCvDestEngine*>(&b0), static_cast<TCvDestEngine*>(&b1)}) {
    SCOPED_TRACE(engine->GetModeName());
    const TRun run = Convert(*engine, Flat(16, 8, inks.GetStdRGB(20)), Set(T::ptCPCGateArray, M::pmColor));
    const std::vector<TBytes> bodies = Bodies(run);
    // Both frames must be byte-equal. The pen at (5, 3) must name ink 20 in the ".pph"; engine ==
    // &b0 picks the mode 0 bit layout for B0 and mode 1 for B1.
    EXPECT_EQ(bodies[1], bodies[2]);
    EXPECT_EQ(bodies[0][size_t(6 + FramePen(bodies[1], 5, 3, engine == &b0))], 20);
  }
}

TEST(AmstradCPCPairPens, NoFlickerAllowedGivesIdenticalFrames) {
  TCvAmstradCPCModeB1Engine engine;
  const TRun run = Convert(engine, Gradient(32, 16), [](TCvDestEngineOptions& O) {
    O.SetPaletteMode(M::pmColor);
    // A flicker limit of 0 is expected to give each pixel the same pen in both frames, so the
    // bodies must match byte for byte.
    O.SetMaxFlickering(0);
  });
  const std::vector<TBytes> bodies = Bodies(run);
  EXPECT_EQ(bodies[1], bodies[2]);
}

// ---------------------------------------------------------------------------
// Conversions

TEST(AmstradCPCTwoFrameWriters, FramesOfThePreviewAreTheFiles) {
  struct TCase {
    const char* Name;
    bool B0;
    T Kind;
    M Mode;
    std::vector<int32_t> FixedInks;
    std::vector<int32_t> CustomInks;
  };
  // Grey with a red fixed ink: the pair codes name the fixed palette's pens.
  const TCase cases[] = {
      {"B0 colour", true, T::ptCPCGateArray, M::pmColor, {}, {}},
      {"B0 grey with red", true, T::ptCPCASICRGB, M::pmGray, {6}, {}},
      {"B0 custom", true, T::ptCPCGateArray, M::pmCustom, {3}, {1, 9, 18, 24, 26}},
      {"B1 colour", false, T::ptCPCASIC, M::pmColor, {}, {}},
      {"B1 grey", false, T::ptCPCGateArray, M::pmGray, {}, {}},
      {"B1 bright", false, T::ptCPCGateArrayRGB, M::pmColorBright, {2}, {}},
  };
  TCvAmstradCPCModeB0Engine b0;
  TCvAmstradCPCModeB1Engine b1;
  const TBitmap32 picture = Gradient(32, 16);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCvPalette256 inks = Inks(c.Kind);
    // Per case the options set the kind, the mode, the fixed inks, and a colour mask with one bit
    // per custom ink number; the mask stays empty when the case lists none.
    const TRun run = Convert(c.B0 ? static_cast<TCvDestEngine&>(b0) : b1, picture, [&](TCvDestEngineOptions& O) {
      O.SetPaletteType(c.Kind);
      O.SetPaletteMode(c.Mode);
      for (int32_t ink : c.FixedInks) O.GetFixedPalette()->AddColor(*inks.PColors(ink));
      TCvColorMask mask;
      for (int32_t ink : c.CustomInks) mask.set(size_t(ink));
      O.SetColorMask(mask);
    });
    const std::vector<TBytes> bodies = Bodies(run);
    ASSERT_EQ(bodies.size(), 3u);
    const TBytes& pph = bodies[0];
    // B0 has 16 pen slots and B1 has 4, so the ".pph" body is 22 or 10 bytes; with headers these
    // are the 150- and 138-byte files.
    const int32_t penSlots = c.B0 ? 16 : 4;
    ASSERT_EQ(pph.size(), size_t(6 + penSlots));
    // The six header bytes are the same for both modes except the first, which is 4 for B0 and 5
    // for B1.
    EXPECT_EQ(TBytes(pph.begin(), pph.begin() + 6), TBytes({uint8_t(c.B0 ? 4 : 5), 0x80, 1, 0x10, 1, 1}));

    // The result palette: a row of pen pairs per pen slot, each pair above
    // the diagonal; the diagonal shows the pens of the ".pph" file.
    const TCvPalette256& grid = *run.Options->GetPalette();
    // The grid has 16 columns whatever the slot count, so a cell is i * 16 + j and B1's grid has
    // 64 entries.
    ASSERT_EQ(grid.Count(), 16 * penSlots);
    int32_t pens = 0;
    while (pens < penSlots && !grid.PColors(pens * 17)->Skip) ++pens;
    EXPECT_GE(pens, 2);
    for (int32_t i = 0; i < penSlots; ++i)
      for (int32_t j = 0; j < 16; ++j) {
        const int32_t cell = i * 16 + j;
        // Among used pens only the diagonal is compared, against the ink in ".pph" slot i. Every
        // cell outside the used upper triangle must be skipped and black.
        if (i < pens && j < pens && j >= i) {
          if (i == j) {
            EXPECT_EQ(inks.FindStdRGB(grid.GetStdRGB(cell)), pph[size_t(6 + i)]) << i;
          }
        } else {
          EXPECT_TRUE(grid.PColors(cell)->Skip) << i << " " << j;
          EXPECT_EQ(grid.GetStdRGB(cell), TCvStdRGBColor({0, 0, 0})) << i << " " << j;
        }
      }
    // Slots past the pens in use hold 0 in the ".pph".
    for (int32_t i = pens; i < penSlots; ++i) EXPECT_EQ(pph[size_t(6 + i)], 0) << i;

    ASSERT_NE(run.Result->Frames(), nullptr);
    ASSERT_EQ(run.Result->Frames()->Count(), 2);
    int32_t mismatches = 0;
    // Preview frame 0 is compared with the ".eve" body and frame 1 with the ".odd" body.
    for (int32_t f = 0; f < 2; ++f) {
      const TCvBitmap& frame = *run.Result->Frames()->GetBitmap(f);
      for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x) {
          const int32_t pen = FramePen(bodies[size_t(1 + f)], x, y, c.B0);
          // A pen with no ink in the ".pph" is given the colour {1, 2, 3}. Such a pixel then fails
          // the comparison unless the preview shows exactly that colour.
          const TCvStdRGBColor fromFile = pen < pens ? inks.GetStdRGB(pph[size_t(6 + pen)]) : TCvStdRGBColor{1, 2, 3};
          if (frame.Palette()->GetStdRGB(frame.GetPixel(x, y)) != fromFile) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(AmstradCPCTwoFrameWriters, SavedWithNamedFrames) {
  TCvAmstradCPCModeB1Engine engine;
  TRun run = Convert(engine, Gradient(16, 8), Set(T::ptCPCGateArray, M::pmColor));
  open_test::TTempFolder folder;
  // An empty "picture.pph" supplies the path. SaveStreamTree writes the files beside it, and their
  // extensions are swapped in below.
  const std::filesystem::path path = folder.Write("picture.pph", {});
  SaveStreamTree(*run.Streams->GetStream(0), path);
  for (const char* extension : {"pph", "eve", "odd"}) {
    SCOPED_TRACE(extension);
    std::filesystem::path file = path;
    file.replace_extension(std::string(".") + extension);
    const TBytes bytes = ReadFile(file);
    const bool frame = std::string(extension) != "pph";
    // 0x6600 is FrameBody, 26112; 10 is the B1 ".pph" body, 6 header bytes and 4 pens.
    const uint16_t length = frame ? 0x6600 : 10;
    ASSERT_EQ(bytes.size(), size_t(length) + 128);
    std::string name = "PICTURE " + std::string(extension);
    for (char& ch : name) ch = char(std::toupper(ch));
    // Bytes 1 to 11 hold the name in 8.3 form without the dot, upper-cased: "PICTURE" and a space
    // make eight characters, then the three-letter extension.
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 12), name);
    // The word at 0x15 is 0x4000 for the frames and 0x2CE0 for the ".pph"; the word at 0x1A is 0
    // in all three files.
    EXPECT_EQ(Word(bytes, 0x15), frame ? 0x4000 : 0x2CE0);
    EXPECT_EQ(Word(bytes, 0x1A), 0);
    EXPECT_TRUE(IsAmsdosHeader(TCvByteView(bytes.data(), int64_t(bytes.size())), 2, length));
  }
}

TEST(AmstradCPCTwoFrameWriters, UnofferedModesAreInternalErrors) {
  TCvAmstradCPCModeB0Engine b0;
  TCvAmstradCPCModeB1Engine b1;
  // B0 does not accept the bright colour mode, and B1 does not accept black and white; either
  // conversion throws Exception.
  EXPECT_THROW(Convert(b0, Gradient(8, 4), Set(T::ptCPCGateArray, M::pmColorBright)), Exception);
  EXPECT_THROW(Convert(b1, Gradient(8, 4), Set(T::ptCPCGateArray, M::pmBlackWhite)), Exception);
}

}  // namespace

}  // namespace amstrad_cpc_two_frame_test
