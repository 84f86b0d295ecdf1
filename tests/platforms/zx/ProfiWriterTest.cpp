// The Profi writer "512x240x4": its options, screen and attribute bytes,
// the candidate lists, the bytes of its files, round trips through the
// Profi reader at three sizes, and pictures of very few colours.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "OpenTestSupport.h"
#include "WriterTestSupport.h"
#include "core/CvExceptions.h"
#include "platforms/zx/CvOpenPlatformProfi.h"
#include "platforms/zx/CvPlatformProfi.h"
#include "platforms/zx/CvSavePlatformProfi.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace profi_writer_test {

using namespace CvSavePlatformProfi;
using namespace CvPlatformProfi;
using writer_test::RunWriter;
using writer_test::TRun;

namespace {

// The two palette kinds the tests switch between: Kind15 gives a fixed 16-entry palette and no
// full palette, while Kind256, the engine's default, picks up to 16 colours from a full palette of
// 256.
constexpr TCvPaletteType Kind15 = TCvPaletteType::ptColored15;
constexpr TCvPaletteType Kind256 = TCvPaletteType::ptColored16of256;

// Hues across, dark to light downwards, with a band of gray steps and one
// of fine stripes, so every mode meets gradients, edges and flat runs.
TBitmap32 Picture(int32_t AWidth, int32_t AHeight) {
  // Columns walk six hue sectors and rows run from value 30 at the top to 255 at the bottom. band
  // = 4 * y / AHeight splits the rows into quarters 0..3. Quarter 1 becomes eight gray steps and
  // quarter 3 gets black stripes. For AWidth 512 and x 100, h = 1536 * 100 / 512 = 300, so h >> 8
  // picks sector 1 with f = 44.
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const int32_t band = 4 * y / AHeight;
      // std::max keeps a one-line picture from dividing by zero.
      const int32_t v = 30 + 225 * y / std::max(AHeight - 1, 1);
      const int32_t h = 6 * 256 * x / AWidth;
      const int32_t f = h & 255, up = v * f / 255, down = v * (255 - f) / 255;
      int32_t r = 0, g = 0, b = 0;
      switch (h >> 8) {
        case 0: r = v, g = up; break;
        case 1: r = down, g = v; break;
        case 2: g = v, b = up; break;
        case 3: g = down, b = v; break;
        case 4: r = up, b = v; break;
        default: r = v, b = down; break;
      }
      // x * 8 / AWidth gives steps 0..7. At x 256 of 512 the step is 4, so the gray is 255 * 4 / 7
      // = 145.
      if (band == 1) r = g = b = 255 * (x * 8 / AWidth) / 7;
      // Columns 3..5, 9..11 and so on turn black, giving edges every three pixels.
      if (band == 3 && (x / 3) % 2 == 1) r = g = b = 0;
      picture.SetPixel(x, y, CvColor32(uint8_t(r), uint8_t(g), uint8_t(b)));
    }
  return picture;
}

TBitmap32 Flat(int32_t AWidth, int32_t AHeight, const std::vector<TColor32>& AColors) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      picture.SetPixel(x, y, AColors[size_t((x / 5 + y / 3) % int32_t(AColors.size()))]);
  return picture;
}

// Parses the written bytes as a file named pic.grf through the Profi reader and returns its loaded
// bitmap.
std::unique_ptr<TCvBitmap> ReadBack(const std::vector<uint8_t>& AFile) {
  open_test::TExactSource source(AFile, "pic.grf");
  auto reader = open_test::MakeReader<CvOpenPlatformProfi::TCvProfiEngine>(*source);
  return reader->Load();
}

// The lambda captures the kind, mode and AMore by value, so it can run after Setting returns.
// AMore runs last, so its settings are applied after the palette type and mode. An empty AMore is
// skipped.
std::function<void(TCvDestEngineOptions&)> Setting(TCvPaletteType AKind, TCvPaletteMode AMode,
                                                   std::function<void(TCvDestEngineOptions&)> AMore = {}) {
  return [=](TCvDestEngineOptions& AOptions) {
    AOptions.SetPaletteType(AKind);
    AOptions.SetPaletteMode(AMode);
    if (AMore) AMore(AOptions);
  };
}

// Turns a candidate list into (paper, ink) pairs. An entry of any other type fails the test and is
// left out, so the size checks of the callers also catch it.
std::vector<std::pair<int32_t, int32_t>> Pairs(const TCvCellPaletteList& AList) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int32_t i = 0; i < AList.Count(); ++i) {
    const auto* pair = dynamic_cast<const TCvCellPaperIncPalette*>(AList.GetPalette(i));
    EXPECT_NE(pair, nullptr);
    if (pair) pairs.emplace_back(pair->Paper(), pair->Ink());
  }
  return pairs;
}

// The type is set inside BeginUpdate/EndUpdate. The palette is then returned by value, so it
// outlives the options object.
TCvPalette256 ZxColors() {
  auto options = TCvProfiEngine().CreateOptions();
  options->BeginUpdate();
  options->SetPaletteType(Kind15);
  options->EndUpdate();
  return *options->GetPalette();
}

}  // namespace

TEST(ProfiWriter, OptionsOfTheMode) {
  TCvProfiEngine engine;
  EXPECT_EQ(engine.GetPlatformName(), "Profi");
  EXPECT_EQ(engine.GetModeName(), "512x240x4");
  auto options = engine.CreateOptions();
  EXPECT_EQ(options->PaletteType(), Kind256);
  EXPECT_EQ(options->PaletteMode(), TCvPaletteMode::pmColor);
  EXPECT_EQ(options->NativePixelAspect(), TCvPixelAspect::pa3x4);
  EXPECT_EQ(options->DitherMethod(), TCvDitherMethod::dmJarvisJudiceNinke);
  EXPECT_EQ(options->ErrorDiffusion(), 90);
  EXPECT_FALSE(options->LimitErrorInsideBlock());
  EXPECT_FALSE(options->LimitErrorAtBlockBoundary());
  EXPECT_EQ(options->GetWidth(), 512);
  EXPECT_EQ(options->GetHeight(), 240);
  EXPECT_EQ(options->GetCellWidth(), 8);
  // Cells are one byte wide (8 pixels) and one line high.
  EXPECT_EQ(options->GetCellHeight(), 1);
  // The size is free; the full palette is the 256 colours to pick from.
  options->SetWidth(513);
  EXPECT_EQ(options->GetWidth(), 513);
  EXPECT_EQ(options->GetFullPalette()->GetCount(), 256);
  // The main palette stays empty until a conversion fills it.
  EXPECT_EQ(options->GetPalette()->Count(), 0);

  options->BeginUpdate();
  options->SetPaletteType(Kind15);
  options->EndUpdate();
  // Kind15 drops the full palette and fixes 16 entries. Entry 8 is black like entry 0, and entry
  // 10 is pure red.
  EXPECT_EQ(options->GetFullPalette()->GetCount(), 0);
  ASSERT_EQ(options->GetPalette()->Count(), 16);
  EXPECT_EQ(options->GetPalette()->GetStdRGB(8), StdRGBColor(0, 0, 0));
  EXPECT_EQ(options->GetPalette()->GetStdRGB(10), StdRGBColor(255, 0, 0));
  options->BeginUpdate();
  options->SetPaletteMode(TCvPaletteMode::pmBlackWhite);
  options->EndUpdate();
  // Black-and-white mode narrows the fixed palette to two entries.
  EXPECT_EQ(options->GetPalette()->Count(), 2);
}

TEST(ProfiWriter, ScreenAndAttributeBytes) {
  struct TAttr {
    int32_t Paper, Ink;
    uint8_t Byte;
  };
  // The attribute byte keeps ink bits 0..2 in bits 0..2 and paper bits 0..2 in bits 3..5. Ink bit
  // 3 goes to bit 6 and paper bit 3 to bit 7. For paper 8 and ink 15: 0x07 + 0x40 + 0x80 = 0xC7.
  for (const TAttr& a : {TAttr{0, 1, 0x01}, TAttr{7, 0, 0x38}, TAttr{0, 8, 0x40}, TAttr{8, 15, 0xC7},
                         TAttr{9, 2, 0x8A}, TAttr{15, 15, 0xFF}})
    EXPECT_EQ(int(ProfiAttr(a.Paper, a.Ink)), int(a.Byte)) << a.Paper << ", " << a.Ink;

  // 513 x 10: 65 cells, lines of 130 bytes.
  std::vector<uint8_t> area(1300, 0);
  // 513 columns need ceil(513 / 8) = 65 cells. Each cell is a pixel byte followed by its attribute
  // byte, so a line takes 130 bytes and ten lines fill the 1300-byte area.
  TCvProfiColorScreen screen(513, 10, area);
  EXPECT_EQ(screen.CellsAcross(), 65);
  EXPECT_EQ(screen.BytesPerLine(), 130);
  screen.SetPixel(0, 0, 1);
  screen.SetPixel(9, 0, 1);
  screen.SetPixel(512, 9, 1);
  screen.SetAttr(64, 9, 0xC7);
  EXPECT_EQ(area[0], 0x80);
  // Column 9 is bit 1 from the left of cell 1, whose pixel byte sits at offset 2, hence 0x40.
  EXPECT_EQ(area[2], 0x40);
  EXPECT_EQ(area[9 * 130 + 128], 0x80);
  EXPECT_EQ(area[9 * 130 + 129], 0xC7);
  EXPECT_EQ(screen.GetPixel(9, 0), 1);
  EXPECT_EQ(screen.GetPixel(10, 0), 0);
  screen.SetPixel(9, 0, 0);
  EXPECT_EQ(area[2], 0x00);

  // Mirrored, cell 0 and column 0 are the last ones of the line.
  screen.SetMirrored(true);
  screen.SetAttr(0, 3, 0x38);
  screen.SetPixel(0, 3, 1);
  EXPECT_EQ(area[3 * 130 + 129], 0x38);
  // Mirrored column 0 lands on column 512, the leftmost bit of the last cell.
  EXPECT_EQ(area[3 * 130 + 128], 0x80);
  EXPECT_EQ(screen.GetAttr(64, 3), 0);
  EXPECT_EQ(screen.GetAttr(0, 9), 0xC7);

  EXPECT_THROW(screen.SetAttr(65, 0, 1), Exception);
  EXPECT_THROW(screen.SetAttr(0, 10, 1), Exception);
  EXPECT_THROW(screen.SetPixel(513, 0, 1), Exception);
}

TEST(ProfiWriter, CandidateLists) {
  const TCvPalette256 zx = ZxColors();
  using TPairs = std::vector<std::pair<int32_t, int32_t>>;

  // V1: 15 solids (no 8), then 105 pairs; no pair repeats black as 8.
  const TPairs v1 = Pairs(TCvProfi16ColorPaletteList(&zx, false));
  // 15 solids plus C(15, 2) = 105 pairs make 120. The solids skip colour 8, so entry 8 is (9, 9).
  ASSERT_EQ(v1.size(), 120u);
  EXPECT_EQ(v1[0], std::make_pair(0, 0));
  EXPECT_EQ(v1[7], std::make_pair(7, 7));
  EXPECT_EQ(v1[8], std::make_pair(9, 9));
  EXPECT_EQ(v1[15], std::make_pair(0, 1));
  EXPECT_EQ(v1.back(), std::make_pair(14, 15));
  for (size_t i = 15; i < v1.size(); ++i) {
    EXPECT_NE(v1[i].first, 8);
    EXPECT_NE(v1[i].second, 8);
  }
  // V2: black with black first, then the same pairs.
  const TPairs v2 = Pairs(TCvProfi16ColorPaletteList(&zx, true));
  // One (0, 8) entry plus the same 105 pairs make 106.
  ASSERT_EQ(v2.size(), 106u);
  EXPECT_EQ(v2[0], std::make_pair(0, 8));
  EXPECT_TRUE(std::equal(v2.begin() + 1, v2.end(), v1.begin() + 15));

  // The grays 0, 7 and 15 give three solids and three pairs. With true, only the pairs are left.
  EXPECT_EQ(Pairs(TCvProfi16GrayPaletteList(&zx, false)), TPairs({{0, 0}, {7, 7}, {15, 15}, {0, 7}, {0, 15}, {7, 15}}));
  EXPECT_EQ(Pairs(TCvProfi16GrayPaletteList(&zx, true)), TPairs({{0, 7}, {0, 15}, {7, 15}}));

  TCvPalette256 profi;
  MakeProfiPalette(profi);
  TCvPalette256 four;
  for (const int32_t i : {0, 3, 0xE0, 0xFF}) four.AddStdRGB(profi.GetStdRGB(i));
  // Four colours give 4 solids and C(4, 2) = 6 pairs. With true, only the 6 pairs are left.
  EXPECT_EQ(Pairs(TCvProfi256ColorPaletteList(&four, nullptr, false)),
            TPairs({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
  EXPECT_EQ(Pairs(TCvProfi256ColorPaletteList(&four, nullptr, true)).size(), 6u);
  // Numbered by another palette: indexes there, colours from there.
  TCvPalette256 header;
  for (const int32_t i : {0x1C, 0xFF, 0x00, 0x55, 0xE0, 0x03}) header.AddStdRGB(profi.GetStdRGB(i));
  TCvProfi256ColorPaletteList indexed(&four, &header, true);
  // The pairs (0,1) .. (2,3) of four are renumbered by where their colours sit in header. Profi
  // colours 0, 3, 0xE0 and 0xFF sit at header indexes 2, 5, 4 and 1.
  EXPECT_EQ(Pairs(indexed), TPairs({{2, 5}, {2, 4}, {2, 1}, {5, 4}, {5, 1}, {4, 1}}));
  // Entry 1 of the first candidate's palette is profi colour 3, the colour found at header index
  // 5.
  EXPECT_EQ(indexed.GetPalette(0)->Palette()->GetStdRGB(1), profi.GetStdRGB(3));
  TCvPalette256 lacking;
  lacking.AddStdRGB(profi.GetStdRGB(0));
  // A numbering palette that lacks colours of the list throws.
  EXPECT_THROW(TCvProfi256ColorPaletteList(&four, &lacking, false), Exception);
  // One colour has no pair: its solid stays, so a flat picture has a candidate.
  TCvPalette256 one;
  one.AddStdRGB(profi.GetStdRGB(0x55));
  // With true, a single colour would have no candidate at all, so its solid is kept.
  EXPECT_EQ(Pairs(TCvProfi256ColorPaletteList(&one, nullptr, true)), TPairs({{0, 0}}));
}

TEST(ProfiWriter, FileBytes) {
  TCvProfiEngine engine;
  const TBitmap32 picture = Picture(512, 240);

  // Defaults: colour from 256 at 512 x 240, the palette in the main palette's order.
  const TRun colour = RunWriter(engine, picture);
  const std::vector<uint8_t> file = colour.File("grf");
  // 128 header bytes plus 240 lines of 64 cells * 2 bytes = 30848.
  ASSERT_EQ(file.size(), 30848u);
  // Width 0x0200, height 0x00F0, 4 pixels a byte, stride 0x0080, header length 1, and the palette
  // flag 0x13.
  const uint8_t head[] = {0x00, 0x02, 0xF0, 0x00, 0x04, 0x00, 0x80, 0x00, 0x01, 0x13};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), file.begin()));
  const TCvPalette256& main = *colour.Options->GetPalette();
  ASSERT_GT(main.Count(), 8);
  ASSERT_LE(main.Count(), 16);
  TCvPalette256 profi;
  MakeProfiPalette(profi);
  for (int32_t n = 0; n < main.Count(); ++n)
    EXPECT_EQ(int(file[size_t(10 + n)]), int(ProfiIndexToPaletteByte(profi.IndexOfStdRGB(main.GetStdRGB(n))))) << n;

  // "15 colors" in black and white: the monochrome file, light pixels set.
  const TRun mono = RunWriter(engine, picture, Setting(Kind15, TCvPaletteMode::pmBlackWhite));
  const std::vector<uint8_t> monoFile = mono.File("grf");
  // 128 + 240 * 64 bytes, since one bit per pixel makes 64-byte lines.
  ASSERT_EQ(monoFile.size(), 15488u);
  writer_test::ExpectBytes(monoFile, {{4, 8}, {6, 64}, {7, 0}, {8, 1}, {9, 0}});
  // Line 100 runs from gray 0 to white.
  EXPECT_EQ(monoFile[128 + 100 * 64], 0x00);
  EXPECT_EQ(monoFile[128 + 100 * 64 + 63], 0xFF);

  // "16 from 256 colors" in black and white with no fixed colours: black
  // and white in the header, every attribute (paper 0, ink 1).
  const TBitmap32 halves = Flat(16, 8, {CvColor32(0, 0, 0), CvColor32(255, 255, 255)});
  const TRun bw = RunWriter(engine, halves, Setting(Kind256, TCvPaletteMode::pmBlackWhite));
  const std::vector<uint8_t> bwFile = bw.File("grf");
  // 16 columns make 2 cells, so each line is 4 bytes.
  ASSERT_EQ(bwFile.size(), size_t(128 + 8 * 4));
  writer_test::ExpectBytes(bwFile, {{9, 0x13}, {10, 0x00}, {11, 0xFF}, {12, 0x00}});
  for (size_t line = 0; line < 8; ++line) {
    // Offsets 1 and 3 of each line are the attributes of the two cells.
    EXPECT_EQ(bwFile[128 + line * 4 + 1], 0x01);
    EXPECT_EQ(bwFile[128 + line * 4 + 3], 0x01);
  }
  // Columns 0..4 of line 0 are black, 5..9 white.
  EXPECT_EQ(bwFile[128], 0x07);
  // Columns 8 and 9 are the two top bits of cell 1's pixel byte.
  EXPECT_EQ(bwFile[130] & 0xC0, 0xC0);
  EXPECT_EQ(bw.Options->GetPalette()->Count(), 2);
}

TEST(ProfiWriter, RoundTripsThroughTheReader) {
  TCvProfiEngine engine;
  // Three sizes, two kinds and four modes make 24 conversions.
  const TCvPaletteMode modes[] = {TCvPaletteMode::pmBlackWhite, TCvPaletteMode::pmGray, TCvPaletteMode::pmColor,
                                  TCvPaletteMode::pmCustom};
  const std::array<std::pair<int32_t, int32_t>, 3> sizes{{{512, 240}, {513, 10}, {8, 8}}};
  // Custom: two colours the conversion must keep.
  TCvColorMask mask;
  // These two mask bits are later checked as pure blue and pure yellow in the main palette.
  mask.set(0x03);
  mask.set(0xFC);
  for (const auto& size : sizes) {
    const TBitmap32 picture = Picture(size.first, size.second);
    for (const TCvPaletteType kind : {Kind15, Kind256})
      for (const TCvPaletteMode mode : modes) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second << ", kind " << int(kind)
                                        << ", mode " << PaletteModeCaption(mode));
        const TRun run =
            RunWriter(engine, picture, Setting(kind, mode, [&](TCvDestEngineOptions& o) { o.SetColorMask(mask); }));
        ASSERT_TRUE(run.Result);
        const std::vector<uint8_t> file = run.File("grf");
        // Only Kind15 in black-and-white mode writes the 1-bit file.
        const bool monoFile = kind == Kind15 && mode == TCvPaletteMode::pmBlackWhite;
        EXPECT_EQ(file.size(), size_t(monoFile ? GetProfiGrfMonoSize(size.first, size.second)
                                               : GetProfiGrfColorSize(size.first, size.second)));
        EXPECT_EQ(file[9], kind == Kind256 ? 0x13 : 0x00);
        const std::unique_ptr<TCvBitmap> read = ReadBack(file);
        ASSERT_EQ(read->Width(), size.first);
        ASSERT_EQ(read->Height(), size.second);
        // Kind15 compares colour numbers because the reader shows those colours at other RGB
        // levels. Kind256 compares colours.
        if (kind == Kind15) {
          // Colour numbers: the reader shows them at other levels.
          int32_t mismatches = 0;
          for (int32_t y = 0; y < size.second; ++y)
            for (int32_t x = 0; x < size.first; ++x)
              if (read->GetPixel(x, y) != run.Result->GetPixel(x, y)) ++mismatches;
          EXPECT_EQ(mismatches, 0);
        } else {
          open_test::ExpectSameColors(*run.Result, *read);
        }
        // The 8 x 8 size is left out of this check.
        if (kind == Kind256 && mode == TCvPaletteMode::pmCustom && size.first > 8) {
          const TCvPalette256& main = *run.Options->GetPalette();
          EXPECT_GE(main.IndexOfStdRGB(StdRGBColor(0, 0, 255)), 0);
          EXPECT_GE(main.IndexOfStdRGB(StdRGBColor(255, 255, 0)), 0);
        }
      }
  }
}

TEST(ProfiWriter, PicturesOfVeryFewColours) {
  TCvProfiEngine engine;
  const std::vector<std::vector<TColor32>> pictures{
      {CvColor32(73, 146, 170)},
      {CvColor32(0, 0, 0), CvColor32(255, 255, 0)},
      {CvColor32(255, 0, 0), CvColor32(36, 219, 85), CvColor32(0, 0, 170)},
  };
  // Three pictures, two dither methods and two cell methods make 12 runs on 40 x 12 pictures of 5
  // cells a line.
  const TCvDitherMethod methods[] = {TCvDitherMethod::dmJarvisJudiceNinke, TCvDitherMethod::dmOrdered4x4};
  for (const auto& colours : pictures)
    for (const TCvDitherMethod method : methods)
      for (const TCvCellMethod cells : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
        SCOPED_TRACE(testing::Message() << colours.size() << " colours, " << DitherMethodCaption(method)
                                        << ", method " << int(cells));
        const TBitmap32 picture = Flat(40, 12, colours);
        const TRun run = RunWriter(engine, picture, Setting(Kind256, TCvPaletteMode::pmColor, [&](auto& o) {
                                     o.SetDitherMethod(method);
                                     o.SetCellMethod(cells);
                                   }));
        ASSERT_TRUE(run.Result);
        const std::vector<uint8_t> file = run.File("grf");
        ASSERT_TRUE(IsProfiGrfHeader(file, int64_t(file.size())));
        const int32_t count = run.Options->GetPalette()->Count();
        // Profi colours all: error diffusion keeps exactly them.
        EXPECT_GE(count, 1);
        if (method == TCvDitherMethod::dmJarvisJudiceNinke) {
          // Error diffusion keeps exactly the picture's colours; ordered dither is only held to at
          // least one.
          EXPECT_EQ(count, int32_t(colours.size()));
        }
        // Every attribute names colours of the header's palette.
        for (size_t i = 129; i < file.size(); i += 2) {
          // Offsets 129, 131 and so on are the attribute bytes. They are decoded as the reverse of
          // ProfiAttr: bit 6 gives ink bit 3 and bit 7 gives paper bit 3.
          const int32_t ink = (file[i] & 7) | ((file[i] >> 3) & 8);
          const int32_t paper = ((file[i] >> 3) & 7) | ((file[i] >> 4) & 8);
          ASSERT_LT(ink, count) << i;
          ASSERT_LT(paper, count) << i;
        }
        open_test::ExpectSameColors(*run.Result, *ReadBack(file));
      }

  // "15 colors" with method V2: black cells take the first candidate, (0, 8).
  const TRun black =
      RunWriter(engine, Flat(16, 8, {CvColor32(0, 0, 0)}),
                Setting(Kind15, TCvPaletteMode::pmColor, [](auto& o) { o.SetCellMethod(TCvCellMethod::cmV2); }));
  const std::vector<uint8_t> blackFile = black.File("grf");
  // 0x40 is paper 0 with ink 8, the (0, 8) candidate.
  for (size_t i = 129; i < blackFile.size(); i += 2) EXPECT_EQ(blackFile[i], 0x40) << i;
}

TEST(ProfiWriter, CancelledConversionsEndInAbort) {
  TCvProfiEngine engine;
  const TBitmap32 picture = Picture(64, 16);
  for (const TCvPaletteType kind : {Kind15, Kind256})
    for (const TCvPaletteMode mode : {TCvPaletteMode::pmBlackWhite, TCvPaletteMode::pmGray, TCvPaletteMode::pmColor}) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind) << ", " << PaletteModeCaption(mode));
      auto options = engine.CreateOptions();
      options->BeginUpdate();
      Setting(kind, mode)(*options);
      options->EndUpdate();
      // The flag is already set before Convert starts, so each kind and mode must end in EAbort
      // and leave the stream list unset.
      std::atomic<bool> cancel{true};
      TCvDestProgress progress;
      std::unique_ptr<TCvStreamList> streams;
      EXPECT_THROW(engine.Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams), EAbort);
      EXPECT_EQ(streams, nullptr);
    }
}

}  // namespace profi_writer_test
