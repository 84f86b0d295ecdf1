// The Spectra images of cells 4 pixels wide: their candidate lists, the
// layers each paired image offers and the cell method it runs, the pair
// rules on crafted pictures read back from the file, the attribute bytes
// the images hand to the screens, and the mixed rows of the 1-line
// double-set images.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "WriterTestSupport.h"
#include "core/CvExceptions.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvPlatformZXSpectra.h"
#include "platforms/zx/CvSavePlatformZXSpectra.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_spectra_four_wide_test {

using namespace writer_test;
using namespace CvPlatformZXSpectra;
using namespace CvSavePlatformZXSpectra;

namespace {

using TPairs = std::vector<std::pair<int32_t, int32_t>>;

// Short names for the three palette types the 4-pixel-wide images take; the case names call them
// kinds 36, 37 and 39.
constexpr TCvPaletteType K36 = TCvPaletteType::ptColored15x1;
constexpr TCvPaletteType K37 = TCvPaletteType::ptColored15x2;
constexpr TCvPaletteType K39 = TCvPaletteType::ptColored64x2;

// Turns a candidate list into (paper, ink) pairs in list order, so that whole lists compare with
// EXPECT_EQ. The dynamic_cast to a reference throws std::bad_cast if an entry is not a paper/ink
// pair.
TPairs PairsOf(const TCvCellPaletteList& AList) {
  TPairs result;
  for (int32_t i = 0; i < AList.Count(); ++i) {
    const auto& pair = dynamic_cast<const TCvCellPaperIncPalette&>(*AList.GetPalette(i));
    result.emplace_back(pair.Paper(), pair.Ink());
  }
  return result;
}

// A 256 x 192 picture of one colour, the full screen size the images are built on.
TBitmap32 Solid(TColor32 AColor) {
  TBitmap32 picture(256, 192);
  Fill(picture, 0, 0, 256, 192, AColor);
  return picture;
}

// What a paired image offered: its layers' candidates and the cell method it ran.
template <class TBase>
class TLayerProbe : public TBase {
public:
  using TBase::TBase;
  // Runs the base method unchanged. When it returns a list, its pairs are recorded as one more
  // layer, along with the cell method in force at that moment. A null list is passed on without a
  // record.
  std::unique_ptr<TCvCellPaletteList> CreateLayerPaletteList(int32_t AIndex) override {
    std::unique_ptr<TCvCellPaletteList> list = TBase::CreateLayerPaletteList(AIndex);
    if (list) Layers.push_back(PairsOf(*list));
    Method = this->CellMethod();
    return list;
  }
  // One entry per layer list the image asked for, in the order asked.
  std::vector<TPairs> Layers;
  // Stays V1 when no layer list was created, so a check on Method says something only alongside a
  // check that Layers is filled.
  TCvCellMethod Method = TCvCellMethod::cmV1;
};

// The same for the single-cell image of kind 39.
class TSingleProbe : public TCvZxSpectrumSpectraColor4xNx64x2Image {
public:
  using TCvZxSpectrumSpectraColor4xNx64x2Image::TCvZxSpectrumSpectraColor4xNx64x2Image;
  // Records the pairs of the image's one palette list and the cell method at the moment of
  // creation, then hands the list back unchanged.
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override {
    std::unique_ptr<TCvCellPaletteList> list = TCvZxSpectrumSpectraColor4xNx64x2Image::CreatePaletteList();
    Layers.push_back(PairsOf(*list));
    Method = CellMethod();
    return list;
  }
  std::vector<TPairs> Layers;
  TCvCellMethod Method = TCvCellMethod::cmV1;
};

}  // namespace

// The 15-colour lists are built on the half-bright palette and the 64-colour ones on the 64-level
// palette, each from its own options object.
TEST(SpectraFourWide, CandidateLists) {
  TCvDestEngineOptions options;
  options.SetHalfBrightPalette();
  const TCvPalette256* p15 = options.GetPalette();
  TCvDestEngineOptions options64;
  options64.SetLevels64Palette();
  const TCvPalette256* p64 = options64.GetPalette();
  using TList = TCvSpectrumSpectraColor4xNx15x2PaletteList;
  // list15x2 takes the brightness of paper and ink separately, giving the four layers of kind 37;
  // list15x1 takes one dark flag for the whole cell.
  const auto list15x2 = [&](bool APaper, bool AInk, bool AGray) { return PairsOf(TList(p15, APaper, AInk, AGray)); };
  const auto list15x1 = [&](bool ADark, bool AGray) {
    return PairsOf(TCvSpectrumSpectraColor4xNx15x1PaletteList(p15, ADark, AGray));
  };
  // Whole lists where they are short.
  struct TExact {
    const char* Name;
    TPairs Got, Expected;
  };
  // The gray lists keep only black and white of each half: dark pairs use 0 and 7, bright pairs 8
  // and 15. Kind 39 gray keeps paper 0 with inks 0, 21, 42 and 63.
  const TExact exact[] = {
      {"kind 36 dark", list15x1(true, false), {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}},
      // Colour usage 3: 8 candidates, all on paper 8.
      {"kind 36 bright", list15x1(false, false),
       {{8, 8}, {8, 9}, {8, 10}, {8, 11}, {8, 12}, {8, 13}, {8, 14}, {8, 15}}},
      {"kind 36 gray dark", list15x1(true, true), {{0, 0}, {0, 7}}},
      {"kind 36 gray bright", list15x1(false, true), {{8, 8}, {8, 15}}},
      {"kind 37 gray dark/dark", list15x2(false, false, true), {{0, 0}, {7, 7}, {0, 7}}},
      {"kind 37 gray dark/bright", list15x2(false, true, true), {{0, 8}, {0, 15}, {7, 8}, {7, 15}}},
      {"kind 37 gray bright/dark", list15x2(true, false, true), {{8, 0}, {8, 7}, {15, 0}, {15, 7}}},
      {"kind 37 gray bright/bright", list15x2(true, true, true), {{8, 8}, {15, 15}, {8, 15}}},
      {"kind 39 gray", PairsOf(TCvZxSpectrumSpectraHalf64GrayS2PaletteList(p64)), {{0, 0}, {0, 21}, {0, 42}, {0, 63}}},
  };
  for (const TExact& c : exact) EXPECT_EQ(c.Got, c.Expected) << c.Name;

  // Long lists: size, order at both ends, the halves of papers and inks.
  struct TLong {
    const char* Name;
    TPairs Got;
    size_t Count;
    std::pair<int32_t, int32_t> First, Last;
    int32_t PaperLow, PaperHigh, InkLow, InkHigh;
    size_t Solids;  // leading solids
  };
  // Worked counts: a layer with paper and ink in the same half has 8 solids plus 8 x 7 / 2 = 28
  // pairs with paper below ink, 36 in all. A mixed layer pairs 8 papers with 8 inks, 64, with no
  // solids. Kind 39 colour fixes paper 0 against 64 inks, with only (0, 0) solid.
  const TLong lists[] = {
      {"kind 37 colour layer 0", list15x2(false, false, false), 36, {0, 0}, {6, 7}, 0, 7, 0, 7, 8},
      {"kind 37 colour layer 1", list15x2(false, true, false), 64, {0, 8}, {7, 15}, 0, 7, 8, 15, 0},
      {"kind 37 colour layer 2", list15x2(true, false, false), 64, {8, 0}, {15, 7}, 8, 15, 0, 7, 0},
      {"kind 37 colour layer 3", list15x2(true, true, false), 36, {8, 8}, {14, 15}, 8, 15, 8, 15, 8},
      {"kind 39 colour", PairsOf(TCvZxSpectrumSpectraHalf64ColorS2PaletteList(p64)), 64, {0, 0}, {0, 63}, 0, 0, 0, 63,
       1},
  };
  for (const TLong& c : lists) {
    SCOPED_TRACE(c.Name);
    // The count is asserted first, so front() and back() below never read an empty list.
    ASSERT_EQ(c.Got.size(), c.Count);
    EXPECT_EQ(c.Got.front(), c.First);
    EXPECT_EQ(c.Got.back(), c.Last);
    // seen catches a pair that is listed twice.
    std::set<std::pair<int32_t, int32_t>> seen;
    for (size_t i = 0; i < c.Got.size(); ++i) {
      const auto [paper, ink] = c.Got[i];
      EXPECT_TRUE(seen.insert(c.Got[i]).second) << "double pair at " << i;
      EXPECT_TRUE(paper >= c.PaperLow && paper <= c.PaperHigh) << i;
      EXPECT_TRUE(ink >= c.InkLow && ink <= c.InkHigh) << i;
      // The solids lead; after them, within one half, paper below ink.
      EXPECT_EQ(paper == ink, i < c.Solids) << i;
      // The paper-below-ink order is checked only where papers and inks share a half; in layer 2
      // every paper is above every ink.
      if (c.PaperLow == c.InkLow && i >= c.Solids) {
        EXPECT_LT(paper, ink) << i;
      }
    }
  }
}

// The same solid mid-tone picture goes through every case, so only the options change what the
// image offers.
TEST(SpectraFourWide, LayersAndCellMethodOfTheImages) {
  const TBitmap32 picture = Solid(CvColor32(200, 40, 90));
  // One 0xFF-filled buffer serves both screens; this test looks only at the recorded lists and
  // methods, never at the bytes.
  std::vector<uint8_t> buffer(16384, 0xFF);
  TCvZxSpectrumSpectraColor4x8x15x1Screen screen36(buffer);
  TCvZxSpectrumSpectraColor4x1x64x2Screen screen39(buffer);
  const TPairs dark = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}};
  const TPairs bright = {{8, 8}, {8, 9}, {8, 10}, {8, 11}, {8, 12}, {8, 13}, {8, 14}, {8, 15}};
  struct TCase {
    const char* Name;
    TCvColorUsage Usage;
    std::vector<TPairs> Layers;
  };
  // The usage decides which halves become layers: dark-and-bright gives the dark list and then the
  // bright list, and the forcing usage still offers only the dark list.
  const TCase cases[] = {{"dark and bright", TCvColorUsage::cuDarkAndBright, {dark, bright}},
                         {"dark only", TCvColorUsage::cuDarkOnly, {dark}},
                         {"dark, bright bit forced", TCvColorUsage::cuDarkOnlyForceBright, {dark}},
                         {"bright only", TCvColorUsage::cuBrightOnly, {bright}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCvDestEngineOptions options;
    options.SetHalfBrightPalette();
    options.SetColorUsage(c.Usage);
    // The paired images leave "Cell method:" aside: V1 unless ordered.
    options.SetCellMethod(TCvCellMethod::cmV2);
    TLayerProbe<TCvSpectrumSpectraColor4xNx15x1Image> image(4, 8, picture, &options);
    std::atomic<bool> cancel{false};
    image.Convert(&cancel, options, nullptr, &screen36);
    EXPECT_EQ(image.Layers, c.Layers);
    EXPECT_EQ(image.Method, TCvCellMethod::cmV1);
  }
  // Kind 39 with 1-line cells: the 64 black-paper pairs, solid black
  // included, whichever method runs.
  for (const TCvDitherMethod dither : {TCvDitherMethod::dmFloydSteinberg, TCvDitherMethod::dmOrdered4x4}) {
    TCvDestEngineOptions options;
    options.SetLevels64Palette();
    options.SetDitherMethod(dither);
    TLayerProbe<TCvZxSpectrumSpectraColor4x1x64x2Image> image(4, 2, picture, &options);
    std::atomic<bool> cancel{false};
    image.Convert(&cancel, options, nullptr, &screen39);
    // A single layer of 64 pairs led by solid black (0, 0), as in the kind-39 colour list checked
    // above.
    ASSERT_EQ(image.Layers.size(), 1u);
    ASSERT_EQ(image.Layers[0].size(), 64u);
    EXPECT_EQ(image.Layers[0][0], std::make_pair(0, 0));
    // Only ordered dithering moves the paired image to V2; Floyd-Steinberg leaves it at V1.
    EXPECT_EQ(image.Method, dither == TCvDitherMethod::dmOrdered4x4 ? TCvCellMethod::cmV2 : TCvCellMethod::cmV1);
  }
  // Kind 39 with taller cells is a single-cell image: the option holds.
  for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
    TCvDestEngineOptions options;
    options.SetLevels64Palette();
    options.SetCellMethod(method);
    // Each run gets its own kind-39 8-line screen on the shared buffer.
    TCvZxSpectrumSpectraColor4x8x64x2Screen screen(buffer);
    TSingleProbe image(4, 8, picture, &options);
    std::atomic<bool> cancel{false};
    image.Convert(&cancel, options, nullptr, &screen);
    ASSERT_EQ(image.Layers.size(), 1u);
    EXPECT_EQ(image.Layers[0].size(), 64u);
    // Here the recorded method follows the option, unlike in the paired images above.
    EXPECT_EQ(image.Method, method);
  }
}

// Each case writes into a fresh 0xFF-filled buffer, so bits and bytes the image leaves alone read
// as 1 in the expected values.
TEST(SpectraFourWide, ImagesHandTheirCellsToTheScreen) {
  const TBitmap32 picture = Solid(CvColor32(0, 0, 0));
  struct TCase {
    const char* Name;
    // Write receives the buffer and the half-bright palette; the 64-colour cases ignore that
    // palette and take options64's palette instead.
    std::function<void(std::vector<uint8_t>&, const TCvPalette256*)> Write;
    std::vector<TByte> Bytes;
  };
  TCvDestEngineOptions options;
  options.SetHalfBrightPalette();
  TCvDestEngineOptions options64;
  options64.SetLevels64Palette();
  const TCase cases[] = {
      // Left ink 3 (dark), then right ink 12 (bright) into $FF: the later
      // bit 6 holds for both, bit 7 stays.
      {"kind 36",
       [&](std::vector<uint8_t>& ABuffer, const TCvPalette256* APalette) {
         TCvZxSpectrumSpectraColor4x8x15x1Screen screen(ABuffer);
         TCvSpectrumSpectraColor4xNx15x1Image image(4, 8, picture, &options);
         // Paper 0 with ink 3 is a dark cell; paper 8 with ink 12 is a bright one.
         TCvCellPaperIncPalette left(APalette, 0, 3), right(APalette, 8, 12);
         EXPECT_EQ(image.WriteCellAttr(&screen, 0, 0, &left), 0x03);
         // Worked byte: left ink 3 lands in bits 3-5 (0x18) and right ink 12 as 12 - 8 = 4 in bits
         // 0-2. Bit 6 comes from the bright right cell, and bit 7 keeps the buffer's 1: 0x80 +
         // 0x40 + 0x18 + 0x04 = 0xDC. The returned 0x03 and 0x44 are each ink with bit 6 set when
         // bright.
         EXPECT_EQ(image.WriteCellAttr(&screen, 1, 0, &right), 0x44);
       },
       {{6144, 0xDC}}},
      // Paper 9 and ink 2 left, paper 1 and ink 15 right.
      {"kind 37",
       [&](std::vector<uint8_t>& ABuffer, const TCvPalette256* APalette) {
         TCvZxSpectrumSpectraColor4x4x15x2Screen screen(ABuffer);
         TCvSpectrumSpectraColor4xNx15x2Image image(4, 4, picture, &options);
         TCvCellPaperIncPalette left(APalette, 9, 2), right(APalette, 1, 15);
         // The value returned carries ink in the high byte and paper in the low byte: (2 << 8) |
         // 9.
         EXPECT_EQ(image.WriteCellAttr(&screen, 0, 0, &left), (2 << 8) | 9);
         // Worked bytes: the set at 8192 takes the inks, left 2 in bits 3-5 and right 15 as 7 in
         // bits 0-2, with bit 6 from the bright ink 15, giving 0xD7. The set at 10240 takes the
         // papers 9 and 1 as 1 and 1, with bit 6 clear from the later dark paper 1 and bit 7 kept,
         // giving 0x89.
         image.WriteCellAttr(&screen, 1, 0, &right);
       },
       {{8192, 0xD7}, {10240, 0x89}}},
      {"kind 39",
       [&](std::vector<uint8_t>& ABuffer, const TCvPalette256*) {
         TCvZxSpectrumSpectraColor4x8x64x2Screen screen(ABuffer);
         TCvZxSpectrumSpectraColor4xNx64x2Image image(4, 8, picture, &options64);
         TCvCellPaperIncPalette left(options64.GetPalette(), 0, 17), right(options64.GetPalette(), 0, 40);
         // Kind 39 returns the ink alone, 17, since the paper is 0.
         EXPECT_EQ(image.WriteCellAttr(&screen, 0, 0, &left), 17);
         // Each 4-pixel cell of kind 39 owns a whole byte. In byte column 0, the left cell's ink
         // 17 goes to 7168 and the right cell's 40 goes to 6144.
         image.WriteCellAttr(&screen, 1, 0, &right);
       },
       {{7168, 17}, {6144, 40}}},
      // Cell row 159 of the mixed rows: the 2-line cells at the bottom.
      {"kind 39, 1-line cells",
       [&](std::vector<uint8_t>& ABuffer, const TCvPalette256*) {
         TCvZxSpectrumSpectraColor4x1x64x2Screen screen(ABuffer);
         TCvZxSpectrumSpectraColor4x1x64x2Image image(4, 2, picture, &options64);
         TCvCellPaperIncPalette right(options64.GetPalette(), 0, 33);
         // Cell 63 of row 159 is the right half of byte column 31. Row 159 is the 32nd mixed row,
         // so its first-set byte is 6144 + 31 * 32 + 31 = 7136 + 31, and the byte at 8160 + 31 is
         // left at 0xFF.
         EXPECT_EQ(image.WriteCellAttr(&screen, 63, 159, &right), 33);
       },
       {{7136 + 31, 33}, {8160 + 31, 0xFF}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> buffer(16384, 0xFF);
    // The half-bright palette goes to every case; the kind-39 lambdas do not use it.
    c.Write(buffer, options.GetPalette());
    // buffer.at throws on an offset past the buffer instead of reading out of range.
    for (const TByte& b : c.Bytes) EXPECT_EQ(int(buffer.at(b.Offset)), int(b.Value)) << "byte " << b.Offset;
  }
}

// The 4 x 1 double-set image has cells 4 pixels wide: rows 0-127 are one line high and rows
// 128-159 are two lines high.
TEST(SpectraFourWide, MixedRowsOfTheOneLineImages) {
  const TBitmap32 picture = Solid(CvColor32(0, 0, 0));
  TCvDestEngineOptions options;
  TCvZxSpectrumSpectraColor4x1x15x2Image image(4, 2, picture, &options);
  struct TCase {
    int32_t X, Y, Left, Top, Right, Bottom;
  };
  for (const TCase& c : {TCase{0, 0, 0, 0, 4, 1}, TCase{1, 127, 4, 127, 8, 128}, TCase{0, 128, 0, 128, 4, 130},
                         TCase{63, 159, 252, 190, 256, 192}}) {
    const TRect r = image.GetCellRect(c.X, c.Y);
    EXPECT_EQ((std::vector<int32_t>{r.Left, r.Top, r.Right, r.Bottom}),
              (std::vector<int32_t>{c.Left, c.Top, c.Right, c.Bottom}))
        << c.X << ", " << c.Y;
  }
  // The limits are 64 cells across and 160 rows; one past either throws.
  EXPECT_THROW(image.GetCellRect(64, 0), Exception);
  EXPECT_THROW(image.GetCellRect(0, 160), Exception);

  // Ordered dithering runs V2: one step per pair.
  TCvZxSpectrumSpectra4x1Engine engine;
  // One engine serves both kinds, and each run gets fresh options set between BeginUpdate and
  // EndUpdate.
  for (const TCvPaletteType kind : {K37, K39}) {
    auto options1 = engine.CreateOptions();
    options1->BeginUpdate();
    options1->SetPaletteType(kind);
    options1->SetDitherMethod(TCvDitherMethod::dmOrdered8x8);
    options1->EndUpdate();
    std::atomic<bool> cancel{false};
    TCvDestProgress progress;
    std::unique_ptr<TCvStreamList> streams;
    TBitmap32 photo(256, 192);
    // Using the coordinates as colour channels gives neighbouring cells different colours.
    for (int32_t y = 0; y < 192; ++y)
      for (int32_t x = 0; x < 256; ++x) photo.ScanLine(y)[x] = CvColor32(uint8_t(x), uint8_t(y), uint8_t(x ^ y));
    engine.Convert(&cancel, photo, nullptr, nullptr, options1.get(), &progress, streams);
    int32_t max = 0, position = 0;
    progress.GetProgress(max, position);
    // 5120 = 32 byte columns x 160 cell rows. With V2 the progress takes one step per pair of
    // 4-pixel cells, not per cell, which would give 64 x 160 = 10240.
    EXPECT_EQ(max, 5120) << int(kind);
    EXPECT_EQ(position, 5120) << int(kind);
  }
}

// Pairs of cells that would like colours of both halves: bright red beside
// dark blue, dark green beside bright cyan, and a ramp below. Each half of a
// byte shows in the preview number (8..15 bright, 0..7 dark, for the paper
// too), so every pixel's number must agree with its byte's bit 6.
TEST(SpectraFourWide, BothCellsOfAByteShareTheBrightness) {
  TBitmap32 picture(256, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      // left is true for the first cell of each byte, x 0-3 of every 8.
      const bool left = (x / 4) % 2 == 0;
      TColor32 c = 0;
      if (y < 64)
        c = left ? CvColor32(255, 0, 0) : CvColor32(0, 0, 188);
      else if (y < 128)
        c = left ? CvColor32(0, 188, 0) : CvColor32(0, 255, 255);
      else
        c = CvColor32(uint8_t(x), uint8_t(255 - x), uint8_t(y));
      picture.ScanLine(y)[x] = c;
    }
  struct TMode {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    int32_t Height;
  };
  // Both 4-pixel engines, with 8-line and 1-line cells; Height feeds the offset helpers below.
  const TMode modes[] = {{[] { return std::make_unique<TCvZxSpectrumSpectra4x8Engine>(); }, 8},
                         {[] { return std::make_unique<TCvZxSpectrumSpectra4x1Engine>(); }, 1}};
  struct TCase {
    TCvPaletteType Kind;
    TCvColorUsage Usage;
    TCvDitherMethod Dither;
  };
  // Kind 36 runs with both dithers and with the forcing usage; kind 37 runs with both dithers.
  const TCase cases[] = {{K36, TCvColorUsage::cuDarkAndBright, TCvDitherMethod::dmFloydSteinberg},
                         {K36, TCvColorUsage::cuDarkAndBright, TCvDitherMethod::dmOrdered4x4},
                         {K36, TCvColorUsage::cuDarkOnlyForceBright, TCvDitherMethod::dmFloydSteinberg},
                         {K37, TCvColorUsage::cuDarkAndBright, TCvDitherMethod::dmFloydSteinberg},
                         {K37, TCvColorUsage::cuDarkAndBright, TCvDitherMethod::dmOrdered4x4}};
  for (const TMode& m : modes)
    for (const TCase& c : cases) {
      SCOPED_TRACE("height " + std::to_string(m.Height) + " kind " + std::to_string(int(c.Kind)) + " usage " +
                   std::to_string(int(c.Usage)) + " dither " + std::to_string(int(c.Dither)));
      auto engine = m.Make();
      const TRun run = RunWriter(*engine, picture, [&](TCvDestEngineOptions& o) {
        o.SetPaletteType(c.Kind);
        o.SetColorUsage(c.Usage);
        o.SetDitherMethod(c.Dither);
      });
      const std::vector<uint8_t> file = run.File("bin");
      // Kind 37 has two attribute sets, and the helpers need this to find the row and the area.
      const bool twoSets = c.Kind == K37;
      int32_t bright = 0, dark = 0;
      for (int32_t y = 0; y < 192; ++y)
        for (int32_t x = 0; x < 256; ++x) {
          // In the 1-line double-set layout the lines from 128 down pair into one cell row, so the
          // row comes from the helper and not from y.
          const int32_t row = SpectraCellRowOfLine(m.Height, twoSets, y);
          // Reads the pixel bit from the standard ZX line layout: byte x / 8 of the line, with the
          // leftmost pixel in the most significant bit.
          const bool ink = (file[size_t(CvPlatformZxSpectrum::ZxLineOffset(y) + x / 8)] & (0x80 >> (x % 8))) != 0;
          // Kind 37 keeps the paper's brightness in the second set.
          const int32_t set = twoSets && !ink ? 1 : 0;
          // Ink pixels read set 0, and in kind 37 paper pixels read set 1; in kind 36 both read
          // the one set.
          const uint8_t attr = file[size_t(SpectraAttrOffset(m.Height, twoSets, row, x / 8, set))];
          // The preview's palette index: 8-15 are the bright half and 0-7 the dark half.
          const int32_t shown = run.Result->GetPixel(x, y);
          const bool bit6 = (attr & 0x40) != 0;
          // ASSERT ends the test at the first pixel whose preview half disagrees with bit 6.
          ASSERT_EQ(shown >= 8, bit6) << x << ", " << y << " preview " << shown << " attribute " << int(attr);
          (bit6 ? bright : dark) += 1;
        }
      // Both halves are in use, except where the usage forces the bit.
      EXPECT_GT(bright, 0);
      // With the forcing usage every attribute must have bit 6 set, so dark must stay 0.
      if (c.Usage == TCvColorUsage::cuDarkOnlyForceBright)
        EXPECT_EQ(dark, 0);
      else
        EXPECT_GT(dark, 0);
    }
}

}  // namespace zx_spectra_four_wide_test
