// The Spectra screen file and its writers: the trailer
// and the attribute areas at the byte level, the attribute encodings of the
// screens, the candidate lists, the mixed rows of the 1-line double-set
// images, the files the eight modes write, and round trips through the
// readers in every kind, palette mode, colour usage and cell method.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FullSweep.h"
#include "OpenTestSupport.h"
#include "WriterTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvOpenPlatformZXSpectra.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvPlatformZXSpectra.h"
#include "platforms/zx/CvSavePlatformZXSpectra.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_spectra_writer_test {

using namespace writer_test;
using namespace CvPlatformZXSpectra;
using namespace CvSavePlatformZXSpectra;

namespace {

// Short names for the four palette types of the Spectra writers, called kinds 36 to 39 in the case
// names.
constexpr TCvPaletteType K36 = TCvPaletteType::ptColored15x1;
constexpr TCvPaletteType K37 = TCvPaletteType::ptColored15x2;
constexpr TCvPaletteType K38 = TCvPaletteType::ptColored64x1;
constexpr TCvPaletteType K39 = TCvPaletteType::ptColored64x2;

// Builds a proper trailer for AMode and then overwrites the two signature bytes, so tests can try
// wrong or swapped letters with the same mode.
TCvSpectraTrailer Trailer(char AP, char AS, uint8_t AMode) {
  TCvSpectraTrailer t;
  InitSpectraTrailer(t, AMode);
  t.Signature[0] = uint8_t(AP);
  t.Signature[1] = uint8_t(AS);
  return t;
}

// Ramps, blocks and flat areas: cells of every sort.
TBitmap32 Photo() {
  TBitmap32 picture(256, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      // Diagonal bands of 12 x 7 blocks, one in three, get two-level colours; the rest carry red
      // and green ramps and a mixed blue.
      const bool block = ((x / 12) + (y / 7)) % 3 == 0;
      const auto r = uint8_t(x * 255 / 255), g = uint8_t(y * 255 / 191);
      picture.ScanLine(y)[x] = block ? CvColor32(uint8_t(r & 0x80 ? 240 : 10), 30, uint8_t(g & 0x40 ? 200 : 60))
                                     : CvColor32(r, g, uint8_t((x * 37 + y * 11) & 0xFF));
    }
  return picture;
}

TBitmap32 Solid(TColor32 AColor) {
  TBitmap32 picture(256, 192);
  Fill(picture, 0, 0, 256, 192, AColor);
  return picture;
}

// Reads entry AIndex as a paper/ink pair. The dynamic_cast to a reference throws std::bad_cast if
// the entry is another kind of palette.
const TCvCellPaperIncPalette& Pair(const TCvCellPaletteList& AList, int32_t AIndex) {
  return dynamic_cast<const TCvCellPaperIncPalette&>(*AList.GetPalette(AIndex));
}

}  // namespace

// ---------------------------------------------------------------------------
// File format

TEST(SpectraFormat, TrailerFitsExactlyTheSizeOfItsLayout) {
  // Every mode byte with bits 4-6 clear names one of eight sizes.
  const int32_t sizes[] = {6915, 9731, 11267, 14339, 7939, 11779, 15363, 16387};
  // Each size is a layout plus the 3 trailer bytes, for example 6912 + 3 = 6915. Worked mode: bits
  // 0-1 pick one of the first four sizes and bit 3 adds 4, so 0x87 gives sizes[3] = 14339 and 0x0B
  // gives sizes[7] = 16387. Bits 2 and 7 leave the size alone, which is why each size takes four
  // mode bytes.
  int32_t accepted = 0;
  for (int32_t mode = 0; mode < 256; ++mode) {
    const int32_t expected = (mode & 0x70) ? 0 : sizes[(mode & 3) + ((mode & 8) ? 4 : 0)];
    for (const int32_t size : sizes) {
      const bool valid = IsSpectraTrailer(Trailer('P', 'S', uint8_t(mode)), size);
      EXPECT_EQ(valid, size == expected) << "mode " << mode << " size " << size;
      accepted += valid ? 1 : 0;
    }
    // 16384 is none of the sizes, so it fails for every mode.
    EXPECT_FALSE(IsSpectraTrailer(Trailer('P', 'S', uint8_t(mode)), 16384)) << mode;
  }
  EXPECT_EQ(accepted, 32);  // 8 sizes x 4 mode bytes each
  EXPECT_TRUE(IsSpectraTrailer(Trailer('P', 'S', 0x87), 14339));
  // 0x0B also sets bit 3, naming 16387, so it fails at 14339.
  EXPECT_FALSE(IsSpectraTrailer(Trailer('P', 'S', 0x0B), 14339));
  // Lowercase or swapped signature letters fail even with a valid mode and size.
  EXPECT_FALSE(IsSpectraTrailer(Trailer('p', 's', 0x87), 14339));
  EXPECT_FALSE(IsSpectraTrailer(Trailer('P', 's', 0x87), 14339));
  EXPECT_FALSE(IsSpectraTrailer(Trailer('S', 'P', 0x87), 14339));
  // Setting any one of bits 4-6 fails.
  for (const uint8_t bit : {0x10, 0x20, 0x40}) EXPECT_FALSE(IsSpectraTrailer(Trailer('P', 'S', 0x07 | bit), 14339));
}

TEST(SpectraFormat, AttributeAreas) {
  struct TCase {
    int32_t Height;
    bool Double;
    int32_t Row, Column, First, Second;
  };
  // Double-set areas lie 1024 bytes apart for 8-line cells, 2048 for 4-line and 4096 for 2-line
  // cells. In the 1-line double-set layout rows 0-127 have sets 4096 apart, and mixed rows 1024
  // apart from 6144, so row 159 column 5 is 6144 + 31 * 32 + 5 = 7141.
  const TCase cases[] = {
      {8, false, 0, 0, 6144, -1},     {8, true, 23, 31, 6911, 7935},
      {4, false, 1, 0, 8448, -1},     {4, false, 1, 31, 8479, -1},
      {4, true, 2, 0, 8224, 10272},   {4, false, 16, 0, 8704, -1},
      {4, true, 47, 31, 9727, 11775}, {2, true, 1, 0, 8448, 12544},
      {2, false, 95, 31, 11263, -1},  {1, false, 9, 0, 8192 + 257 * 1 - 1 + 32, -1},
      {1, false, 191, 31, 14335, -1}, {1, true, 127, 0, 12256, 16352},
      {1, true, 128, 0, 6144, 7168},  {1, true, 129, 0, 6400, 7424},
      {1, true, 159, 5, 7141, 8165},
  };
  // Set 1 is checked only where Second is not -1, since single-set layouts have no second set.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Height) + (c.Double ? " double row " : " single row ") + std::to_string(c.Row));
    EXPECT_EQ(SpectraAttrOffset(c.Height, c.Double, c.Row, c.Column, 0), c.First);
    if (c.Second >= 0) {
      EXPECT_EQ(SpectraAttrOffset(c.Height, c.Double, c.Row, c.Column, 1), c.Second);
    }
  }
  // Line 9 is pixel row 1 of character row 1: 8192 + 256 + 32.
  EXPECT_EQ(SpectraAttrOffset(1, false, 9, 0, 0), 8480);
  // Lines 128 and 129 form cell row 128, lines 190 and 191 cell row 159.
  const std::pair<int32_t, int32_t> lines[] = {{127, 127}, {128, 128}, {129, 128}, {130, 129}, {191, 159}};
  for (const auto& [line, row] : lines) EXPECT_EQ(SpectraCellRowOfLine(1, true, line), row) << line;
  EXPECT_EQ(SpectraCellRowOfLine(1, false, 191), 191);
  // 128 one-line rows plus 64 / 2 = 32 two-line rows give 160.
  EXPECT_EQ(SpectraCellRows(1, true), 160);
  // Asking for set 1 of a single-set layout throws, as does row 160 of the 160-row layout.
  EXPECT_THROW(SpectraAttrOffset(8, false, 0, 0, 1), Exception);
  EXPECT_THROW(SpectraAttrOffset(1, true, 160, 0, 0), Exception);
}

TEST(SpectraFormat, TrailerOfTheWriters) {
  struct TCase {
    TCvPaletteType Kind;
    int32_t Height;
    bool Four;
    uint8_t Mode;
  };
  const TCase cases[] = {{K36, 8, false, 0x00}, {K39, 8, false, 0x0C}, {K38, 2, false, 0x06},
                         {K37, 1, true, 0x8B},  {K39, 4, true, 0x8D},  {K36, 8, true, 0x80}};
  for (const TCase& c : cases) {
    TCvStream stream("bin");
    // A 10-byte stream: the expectation reads the trailer from its last three bytes, offsets 7-9.
    stream.SetSize(10);
    WriteSpectraTrailer(stream, c.Kind, c.Height, c.Four);
    EXPECT_EQ(std::vector<uint8_t>(stream.Memory() + 7, stream.Memory() + 10),
              (std::vector<uint8_t>{'P', 'S', c.Mode}));
  }
  TCvStream stream("bin");
  stream.SetSize(10);
  try {
    // Height 3 has no mode, and the writer throws an Exception with an empty message.
    WriteSpectraTrailer(stream, K36, 3, false);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "");
  }
}

// ---------------------------------------------------------------------------
// Screens

TEST(SpectraScreens, AttributeEncodings) {
  struct TCase {
    const char* Name;
    int32_t Width, Height, Colors, Sets;
    bool Mirrored;
    std::vector<std::pair<int32_t, int32_t>> Writes;  // (cell column, value) in cell row 0, in order
    std::vector<TByte> Bytes;
  };
  // For kind 38 the high byte is the paper, 0 or 42, and shows only as bit 6: 42 with ink 5 gives
  // 0x45, 42 with 42 gives 0x6A, and 0 with 63 gives 0x3F. For 8-pixel kind 37, 0x92 puts paper 9
  // in the high nibble, so ink 2 goes to 6144 as 0x02 and paper 9 to 7168 as 0x40 + 1.
  const TCase cases[] = {
      {"8 wide, kind 36", 8, 8, 15, 1, false, {{3, 0x47}}, {{6147, 0x47}}},
      // Paper 9, ink 2: each with its own brightness.
      {"8 wide, kind 37", 8, 8, 15, 2, false, {{0, 0x92}}, {{6144, 0x02}, {7168, 0x41}}},
      {"8 wide, kind 38, gray paper", 8, 8, 64, 1, false, {{0, (42 << 8) | 5}}, {{6144, 0x45}}},
      {"8 wide, kind 38, solid gray", 8, 8, 64, 1, false, {{1, (42 << 8) | 42}}, {{6145, 0x6A}}},
      {"8 wide, kind 38, black paper", 8, 8, 64, 1, false, {{2, 63}}, {{6146, 0x3F}}},
      {"8 wide, kind 39", 8, 4, 64, 2, false, {{0, (21 << 8) | 63}}, {{8192, 63}, {10240, 21}}},
      {"8 wide, mirrored", 8, 8, 15, 1, true, {{0, 0x12}}, {{6144 + 31, 0x12}, {6144, 0xFF}}},
      // Left ink 3 (dark), then right ink 12 (bright): the later bit 6 wins.
      {"4 wide, kind 36", 4, 8, 15, 1, false, {{0, 0x03}, {1, 0x44}}, {{6144, 0xDC}}},
      {"4 wide, kind 37", 4, 8, 15, 2, false, {{0, (9 << 8) | 2}, {1, (1 << 8) | 15}}, {{6144, 0x89}, {7168, 0xD7}}},
      {"4 wide, kind 39", 4, 8, 64, 2, false, {{0, 17}, {1, 40}}, {{7168, 17}, {6144, 40}}},
      // Cell 0 of a mirrored row is cell 63: the right half of byte column 31.
      {"4 wide, mirrored", 4, 8, 15, 1, true, {{0, 0x05}}, {{6144 + 31, 0xBD}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The buffer is sized to the whole file for the height and set count and filled with 0xFF, so
    // untouched bits read as 1.
    std::vector<uint8_t> buffer(size_t(SpectraFileSize(c.Height, c.Sets == 2)), 0xFF);
    TCvZxSpectrumSpectraColorCellScreen screen(buffer, c.Width, c.Height, c.Colors, c.Sets);
    screen.SetMirrored(c.Mirrored);
    // Writes run in list order; with 4-pixel cells the later cell's bit 6 is the one the shared
    // byte keeps.
    for (const auto& [column, value] : c.Writes) screen.SetAttr(column, 0, value);
    for (const TByte& b : c.Bytes) EXPECT_EQ(int(buffer.at(b.Offset)), int(b.Value)) << "byte " << b.Offset;
  }
}

TEST(SpectraScreens, PixelsAndMirroring) {
  std::vector<uint8_t> buffer(7936, 0xFF);
  TCvZxSpectrumSpectraBWScreen bw(buffer);
  bw.SetPixel(1, 1, 1);  // light: bit clear
  EXPECT_EQ(buffer[256], 0xBF);
  EXPECT_EQ(bw.GetPixel(1, 1), 1);
  EXPECT_EQ(bw.GetPixel(0, 1), 0);
  TCvZxSpectrumSpectraColor8x8x64x2Screen colour(buffer);
  colour.SetMirrored(true);
  colour.SetPixel(0, 8, 0);  // X 255 of line 8: byte 32 + 31, bit 0
  EXPECT_EQ(buffer[63], 0xFE);
  EXPECT_EQ(colour.GetPixel(0, 8), 0);
  EXPECT_EQ(colour.GetAttr(0, 0), 0);
  TCvZxSpectrumSpectraColor8x8x15x1Screen standard(buffer);
  standard.SetAttr(2, 1, 0x38);
  EXPECT_EQ(standard.GetAttr(2, 1), 0x38);
  // Row 1, column 2 of the 8-line single set sits at 6144 + 32 + 2.
  EXPECT_EQ(buffer[6144 + 32 + 2], 0x38);
}

// ---------------------------------------------------------------------------
// Candidates and images

TEST(SpectraImages, CandidateLists) {
  // All four lists take the 64-level palette; Make's flag, when true, leaves out the solid pairs
  // (V2).
  TCvDestEngineOptions options;
  options.SetLevels64Palette();
  const TCvPalette256* p = options.GetPalette();
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TCvCellPaletteList>(bool)> Make;
    int32_t CountV1, CountV2;
    std::pair<int32_t, int32_t> FirstV1, FirstV2, Last;
    bool SingleByte;
  };
  // Worked counts: the S1 lists use papers 0 and 42 with two solids, so colour S1 drops from 127
  // to 125 and gray S1 from 2 x 4 = 8 to 6. Colour S2 has 64 x 65 / 2 = 2080 and 64 x 63 / 2 =
  // 2016 pairs, and gray S2 on four grays has 4 x 5 / 2 = 10 and 4 x 3 / 2 = 6.
  const TCase cases[] = {
      {"colour S1",
       [&](bool A) { return std::make_unique<TCvZxSpectrumSpectra64ColorS1PaletteList>(p, A); },
       127,
       125,
       {0, 0},
       {0, 1},
       {42, 63},
       true},
      {"gray S1",
       [&](bool A) { return std::make_unique<TCvZxSpectrumSpectra64GrayS1PaletteList>(p, A); },
       8,
       6,
       {0, 0},
       {0, 21},
       {42, 63},
       true},
      {"colour S2",
       [&](bool A) { return std::make_unique<TCvZxSpectrumSpectra64ColorS2PaletteList>(p, A); },
       2080,
       2016,
       {0, 0},
       {0, 1},
       {62, 63},
       false},
      {"gray S2",
       [&](bool A) { return std::make_unique<TCvZxSpectrumSpectra64GrayS2PaletteList>(p, A); },
       10,
       6,
       {0, 0},
       {0, 21},
       {42, 63},
       false},
  };
  for (const TCase& c : cases)
    for (const bool noSolid : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (noSolid ? " V2" : " V1"));
      const auto list = c.Make(noSolid);
      // The count is asserted before the first and last entries are read.
      ASSERT_EQ(list->Count(), noSolid ? c.CountV2 : c.CountV1);
      const auto first = noSolid ? c.FirstV2 : c.FirstV1;
      EXPECT_EQ(Pair(*list, 0).Paper(), first.first);
      EXPECT_EQ(Pair(*list, 0).Ink(), first.second);
      EXPECT_EQ(Pair(*list, list->Count() - 1).Paper(), c.Last.first);
      EXPECT_EQ(Pair(*list, list->Count() - 1).Ink(), c.Last.second);
      std::set<std::pair<int32_t, int32_t>> seen;
      for (int32_t i = 0; i < list->Count(); ++i) {
        const TCvCellPaperIncPalette& pair = Pair(*list, i);
        if (noSolid) {
          // V2 lists hold no solid pair.
          EXPECT_NE(pair.Paper(), pair.Ink()) << i;
        }
        EXPECT_TRUE(seen.insert({pair.Paper(), pair.Ink()}).second) << "double pair at " << i;
        // One attribute byte shows no paper but black and gray 42.
        if (c.SingleByte) {
          EXPECT_TRUE(pair.Paper() == 0 || pair.Paper() == 42) << i;
        }
      }
    }
  // The V2 gray S1 list in full order: paper 0 first, then paper 42, each with the other three
  // grays.
  const TCvZxSpectrumSpectra64GrayS1PaletteList gray(p, true);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 21}, {0, 42}, {0, 63}, {42, 0}, {42, 21}, {42, 63}};
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_EQ(std::make_pair(Pair(gray, i).Paper(), Pair(gray, i).Ink()), expected[size_t(i)]);
}

TEST(SpectraImages, ImagesHandTheirPairsToTheScreen) {
  const TBitmap32 picture = Solid(CvColor32(0, 0, 0));
  TCvDestEngineOptions options;
  options.SetHalfBrightPalette();
  std::vector<uint8_t> buffer(7936, 0xFF);
  TCvZxSpectrumSpectraColor8x8x15x2Screen screen15(buffer);
  TCvZxSpectrumSpectraColor15Image image15(8, 8, picture, &options);
  TCvCellPaperIncPalette pair92(options.GetPalette(), 9, 2);
  // The 8-pixel kind-37 image returns paper in the high nibble, 0x92. The screen splits it into
  // ink 0x02 at 6144 and paper 9 as 0x40 + 1 at 7168.
  EXPECT_EQ(image15.WriteCellAttr(&screen15, 0, 0, &pair92), 0x92);
  ExpectBytes(buffer, {{6144, 0x02}, {7168, 0x41}});
  // The same options switch to the 64-level palette; the buffer keeps the bytes checked above.
  options.SetLevels64Palette();
  TCvZxSpectrumSpectraColor8x8x64x1Screen screen64(buffer);
  TCvZxSpectrumSpectraColor64x1Image image64(8, 8, picture, &options);
  TCvCellPaperIncPalette gray5(options.GetPalette(), 42, 5), solid(options.GetPalette(), 42, 42);
  // For kind 38 the image returns paper in the high byte: (42 << 8) | 5.
  EXPECT_EQ(image64.WriteCellAttr(&screen64, 1, 0, &gray5), (42 << 8) | 5);
  image64.WriteCellAttr(&screen64, 2, 0, &solid);
  ExpectBytes(buffer, {{6145, 0x45}, {6146, 0x6A}});
}

TEST(SpectraImages, MixedRowsOfTheOneLineDoubleSetImage) {
  const TBitmap32 picture = Solid(CvColor32(0, 0, 0));
  TCvDestEngineOptions options;
  TCvZxSpectrumSpectraColor8x1x15x2Image image(8, 2, picture, &options);
  struct TCase {
    int32_t X, Y, Left, Top, Right, Bottom;
  };
  for (const TCase& c : {TCase{0, 0, 0, 0, 8, 1}, TCase{0, 127, 0, 127, 8, 128}, TCase{0, 128, 0, 128, 8, 130},
                         TCase{3, 129, 24, 130, 32, 132}, TCase{31, 159, 248, 190, 256, 192}}) {
    const TRect r = image.GetCellRect(c.X, c.Y);
    EXPECT_EQ((std::vector<int32_t>{r.Left, r.Top, r.Right, r.Bottom}),
              (std::vector<int32_t>{c.Left, c.Top, c.Right, c.Bottom}))
        << c.X << ", " << c.Y;
  }
  EXPECT_THROW(image.GetCellRect(0, 160), Exception);
}

TEST(SpectraImages, CellMethodV2OfTheMixedRowsCountsEveryCell) {
  TCvZxSpectrumSpectra8x1Engine engine;
  for (const TCvPaletteType kind : {K37, K39}) {
    auto options = engine.CreateOptions();
    options->BeginUpdate();
    options->SetPaletteType(kind);
    options->SetCellMethod(TCvCellMethod::cmV2);
    options->EndUpdate();
    std::atomic<bool> cancel{false};
    TCvDestProgress progress;
    std::unique_ptr<TCvStreamList> streams;
    engine.Convert(&cancel, Photo(), nullptr, nullptr, options.get(), &progress, streams);
    int32_t max = 0, position = 0;
    progress.GetProgress(max, position);
    // 5120 = 32 cells x 160 rows, the 128 one-line rows plus the 32 two-line rows: V2 advances the
    // progress once per cell of this layout.
    EXPECT_EQ(max, 5120);
    EXPECT_EQ(position, 5120);
  }
}

TEST(SpectraImages, MixedRowsChooseBeforeTheErrorOfTheLinesAboveArrives) {
  // With "Limit error at block boundary" a cell picks its pair before the
  // error of earlier cells reaches it. In the 8 x 1 double-set image the
  // line under a 1-line cell, and the pair of lines under a 2-line cell,
  // belong to later rows of cells: a line of another colour above them must
  // not change their pairs.
  struct TCase {
    int32_t Line, Row;  // the changed line and the row of cells under it
  };
  const TCase cases[] = {{10, 11}, {129, 129}};
  for (const TCvPaletteType kind : {K37, K39}) {
    // Both error limits are on, and each call builds a fresh engine.
    const auto convert = [&](const TBitmap32& APicture) {
      TCvZxSpectrumSpectra8x1Engine engine;
      return RunWriter(engine, APicture, [&](TCvDestEngineOptions& o) {
               o.SetPaletteType(kind);
               o.SetLimitErrorInsideBlock(true);
               o.SetLimitErrorAtBlockBoundary(true);
             })
          .File("bin");
    };
    const TBitmap32 plain = Solid(CvColor32(150, 110, 60));
    const std::vector<uint8_t> reference = convert(plain);
    for (const TCase& c : cases) {
      SCOPED_TRACE("kind " + std::to_string(int(kind)) + " line " + std::to_string(c.Line));
      TBitmap32 picture = plain;
      // Two colours, so that the line's own cells spread error too.
      for (int32_t x = 0; x < 256; ++x)
        picture.ScanLine(c.Line)[x] = x % 3 == 0 ? CvColor32(240, 20, 20) : CvColor32(20, 230, 240);
      const std::vector<uint8_t> file = convert(picture);
      ASSERT_EQ(file.size(), reference.size());
      // Collects both sets of all 32 byte columns in the row under the changed line.
      const auto rowAttrs = [&](const std::vector<uint8_t>& AFile) {
        std::vector<uint8_t> attrs;
        for (int32_t x = 0; x < 32; ++x)
          for (int32_t set = 0; set < 2; ++set)
            attrs.push_back(AFile[size_t(SpectraAttrOffset(1, true, c.Row, x, set))]);
        return attrs;
      };
      EXPECT_EQ(rowAttrs(file), rowAttrs(reference));
    }
  }
}

// ---------------------------------------------------------------------------
// Writers

TEST(SpectraWriter, ModesAndDefaults) {
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    const char* Mode;
    int32_t CellWidth, CellHeight;
    TCvPaletteType Kind;
    TCvDitherMethod Dither;
    bool Limits;
    size_t Size;
    uint8_t ModeByte;
  };
  // The defaults per mode: 8-pixel modes take kind 39 and 4-pixel modes kind 37.
  // Jarvis-Judice-Ninke is used for 1- and 2-line cells and Floyd-Steinberg for 4- and 8-line
  // cells, with the error limits on except for 1-line cells. The sizes and mode bytes follow the
  // layout checked in TrailerOfTheWriters.
  const TCase cases[] = {
      {[] { return std::make_unique<TCvZxSpectrumSpectra8x1Engine>(); }, "256x192 (8x1)", 8, 1, K39,
       TCvDitherMethod::dmJarvisJudiceNinke, false, 16387, 0x0F},
      {[] { return std::make_unique<TCvZxSpectrumSpectra8x2Engine>(); }, "256x192 (8x2)", 8, 2, K39,
       TCvDitherMethod::dmJarvisJudiceNinke, true, 15363, 0x0E},
      {[] { return std::make_unique<TCvZxSpectrumSpectra8x4Engine>(); }, "256x192 (8x4)", 8, 4, K39,
       TCvDitherMethod::dmFloydSteinberg, true, 11779, 0x0D},
      {[] { return std::make_unique<TCvZxSpectrumSpectra8x8Engine>(); }, "256x192 (8x8)", 8, 8, K39,
       TCvDitherMethod::dmFloydSteinberg, true, 7939, 0x0C},
      {[] { return std::make_unique<TCvZxSpectrumSpectra4x1Engine>(); }, "256x192 (4x1)", 4, 1, K37,
       TCvDitherMethod::dmJarvisJudiceNinke, false, 16387, 0x8B},
      {[] { return std::make_unique<TCvZxSpectrumSpectra4x2Engine>(); }, "256x192 (4x2)", 4, 2, K37,
       TCvDitherMethod::dmJarvisJudiceNinke, true, 15363, 0x8A},
      {[] { return std::make_unique<TCvZxSpectrumSpectra4x4Engine>(); }, "256x192 (4x4)", 4, 4, K37,
       TCvDitherMethod::dmFloydSteinberg, true, 11779, 0x89},
      {[] { return std::make_unique<TCvZxSpectrumSpectra4x8Engine>(); }, "256x192 (4x8)", 4, 8, K37,
       TCvDitherMethod::dmFloydSteinberg, true, 7939, 0x88},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    auto engine = c.Make();
    EXPECT_EQ(engine->GetPlatformName(), "ZX Spectrum Spectra");
    EXPECT_EQ(engine->GetModeName(), c.Mode);
    auto options = engine->CreateOptions();
    EXPECT_EQ(options->PaletteType(), c.Kind);
    EXPECT_EQ(options->PaletteMode(), TCvPaletteMode::pmColor);
    EXPECT_EQ(options->ErrorDiffusion(), 90);
    EXPECT_EQ(options->GetCellWidth(), c.CellWidth);
    EXPECT_EQ(options->GetCellHeight(), c.CellHeight);
    EXPECT_EQ(options->DitherMethod(), c.Dither);
    EXPECT_EQ(options->LimitErrorInsideBlock(), c.Limits);
    EXPECT_EQ(options->LimitErrorAtBlockBoundary(), c.Limits);
    // Kind 39 uses the 64-entry palette and kind 37 a 16-entry one.
    EXPECT_EQ(options->GetPalette()->Count(), c.Kind == K39 ? 64 : 16);
    const TRun run = RunWriter(*engine, Photo());
    const std::vector<uint8_t> file = run.File("bin");
    ASSERT_EQ(file.size(), c.Size);
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 3, file.end()), (std::vector<uint8_t>{'P', 'S', c.ModeByte}));
    // The writer produces one stream, the .bin file.
    EXPECT_EQ(run.Streams->Count(), 1);
  }
  // The writers in the order of the "&Screen:" list.
  InitializeDestEngines();
  // The list is read between two InitializeDestEngines calls, after registering only the Spectra
  // engines, so the modes come out in registration order.
  RegisterZxSpectrumSpectraDestEngines();
  const int32_t index = EngineList().IndexOfPlatform("ZX Spectrum Spectra");
  ASSERT_GE(index, 0);
  const TCvDestSubTypes* modes = EngineList().GetSubTypes(index);
  std::vector<std::string> registered;
  for (int32_t i = 0; i < modes->Count(); ++i) registered.push_back(modes->Strings(i));
  InitializeDestEngines();
  EXPECT_EQ(registered, (std::vector<std::string>{"256x192 (8x1)", "256x192 (8x2)", "256x192 (8x4)",
                                                  "256x192 (8x8)", "256x192 (4x1)", "256x192 (4x2)",
                                                  "256x192 (4x4)", "256x192 (4x8)"}));
}

TEST(SpectraWriter, BlackAndWhiteFiles) {
  // A white left half over a black right half.
  TBitmap32 picture = Solid(CvColor32(0, 0, 0));
  Fill(picture, 0, 0, 128, 192, CvColor32(255, 255, 255));
  struct TCase {
    TCvPaletteType Kind;
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    size_t Size;
    uint8_t Mode;
    std::vector<std::pair<int32_t, int32_t>> FirstSet, SecondSet;  // inclusive ranges
    uint8_t First, Second;
    bool WhiteInk;
  };
  const auto e8x2 = [] { return std::make_unique<TCvZxSpectrumSpectra8x2Engine>(); };
  const auto e8x8 = [] { return std::make_unique<TCvZxSpectrumSpectra8x8Engine>(); };
  const auto e8x1 = [] { return std::make_unique<TCvZxSpectrumSpectra8x1Engine>(); };
  // First and Second are the attribute bytes of each set. For kind 36 8x8, 0x78 is bright, paper 7
  // and ink 0, so white shows as paper and WhiteInk is false. For kind 38, 0x3F is ink 63 on paper
  // 0, so white shows as ink.
  const TCase cases[] = {
      {K38, e8x2, 11267, 0x06, {{8192, 11263}}, {}, 0x3F, 0, true},
      {K36, e8x8, 6915, 0x00, {{6144, 6911}}, {}, 0x78, 0, false},
      {K37, e8x8, 7939, 0x08, {{6144, 6911}}, {{7168, 7935}}, 0x00, 0x47, false},
      {K39, e8x1, 16387, 0x0F, {{6144, 7167}, {8192, 12287}}, {{7168, 8191}, {12288, 16383}}, 0x00, 0x3F, false},
      {K36, [] { return std::make_unique<TCvZxSpectrumSpectra4x8Engine>(); }, 6915, 0x80, {{6144, 6911}}, {}, 0x7F,
       0, true},
      {K37, [] { return std::make_unique<TCvZxSpectrumSpectra4x4Engine>(); }, 11779, 0x89, {{8192, 9727}},
       {{10240, 11775}}, 0x00, 0x7F, false},
      {K39, [] { return std::make_unique<TCvZxSpectrumSpectra4x1Engine>(); }, 16387, 0x8F, {{6144, 7167}, {8192, 12287}},
       {{7168, 8191}, {12288, 16383}}, 0x3F, 0x3F, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    auto engine = c.Make();
    const TRun run = RunWriter(*engine, picture, [&](TCvDestEngineOptions& o) {
      o.SetPaletteType(c.Kind);
      o.SetPaletteMode(TCvPaletteMode::pmBlackWhite);
    });
    const std::vector<uint8_t> file = run.File("bin");
    ASSERT_EQ(file.size(), c.Size);
    EXPECT_EQ(file[c.Size - 1], c.Mode);
    // Bytes outside the pixel rows and the attribute ranges are expected to stay 0xFF; the three
    // trailer bytes are left out.
    std::vector<uint8_t> expected(c.Size - 3, 0xFF);
    for (int32_t y = 0; y < 192; ++y)
      for (int32_t column = 0; column < 32; ++column) {
        const bool white = column < 16;
        // A pixel byte is all ones when its white half matches WhiteInk, and all zeros otherwise.
        expected[size_t(CvPlatformZxSpectrum::ZxLineOffset(y) + column)] = white == c.WhiteInk ? 0xFF : 0x00;
      }
    for (const auto& [from, to] : c.FirstSet)
      for (int32_t i = from; i <= to; ++i) expected[size_t(i)] = c.First;
    for (const auto& [from, to] : c.SecondSet)
      for (int32_t i = from; i <= to; ++i) expected[size_t(i)] = c.Second;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
    // The preview shows white as white whichever way the file has it.
    EXPECT_EQ(run.Result->GetStdRGB(0, 0), (TCvStdRGBColor{255, 255, 255}));
    EXPECT_EQ(run.Result->GetStdRGB(255, 191), (TCvStdRGBColor{0, 0, 0}));
  }
}

// Palette types outside kinds 36-39 make the 8x8 writer throw an Exception with an empty message.
TEST(SpectraWriter, KindsTheModeCannotWriteRaiseWithoutMessage) {
  TCvZxSpectrumSpectra8x8Engine engine;
  for (const TCvPaletteType kind : {TCvPaletteType::ptColored15, TCvPaletteType::ptColoredLinear}) {
    try {
      RunWriter(engine, Photo(), [&](TCvDestEngineOptions& o) { o.SetPaletteType(kind); });
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "");
    }
  }
}

TEST(SpectraWriter, ColourUsageServesOnlyTheSingleByteFifteenColours) {
  // Dark red: with the forcing usage in force it would become bright red.
  TCvZxSpectrumSpectra8x8Engine engine;
  const TBitmap32 picture = Solid(CvColor32(188, 0, 0));  // linear 0.5
  const TRun run = RunWriter(engine, picture, [](TCvDestEngineOptions& o) {
    o.SetPaletteType(K37);
    o.SetColorUsage(TCvColorUsage::cuDarkOnlyForceBright);
  });
  // Kind 37 resets the usage to dark-and-bright, so the preview keeps dark red, index 2.
  EXPECT_EQ(run.Options->ColorUsage(), TCvColorUsage::cuDarkAndBright);
  EXPECT_EQ(run.Result->GetPixel(100, 100), 2);
  // Pixel (100, 100) lies in cell column 12, row 12, at byte 12 * 32 + 12 of each 8-line set.
  const std::vector<uint8_t> file = run.File("bin");
  // Paper and ink both dark red (solid): 2 with bit 6 clear in both sets.
  ExpectBytes(file, {{6144 + 12 * 32 + 12, 0x02}, {7168 + 12 * 32 + 12, 0x02}});
  // Kind 36 keeps it: the attribute's BRIGHT bit is set.
  const TRun forced = RunWriter(engine, picture, [](TCvDestEngineOptions& o) {
    o.SetPaletteType(K36);
    o.SetColorUsage(TCvColorUsage::cuDarkOnlyForceBright);
  });
  // Kind 36 with the same usage sets bit 6 in that byte.
  EXPECT_EQ(forced.File("bin")[6144 + 12 * 32 + 12] & 0x40, 0x40);
}

// Gray mode on kind 39, the 8x4 default, limits the palette to four grays.
TEST(SpectraWriter, GrayKind39UsesFourGrays) {
  TCvZxSpectrumSpectra8x4Engine engine;
  const TRun run =
      RunWriter(engine, Photo(), [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmGray); });
  const TCvPalette256* palette = run.Options->GetPalette();
  ASSERT_EQ(palette->Count(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const TCvStdRGBColor c = palette->GetStdRGB(i);
    EXPECT_EQ(c.R, (std::array<int, 4>{0, 89, 185, 255}[size_t(i)]));
    EXPECT_TRUE(c.R == c.G && c.G == c.B);
  }
  const std::vector<uint8_t> file = run.File("bin");
  // These are the 4-line set areas: 1536 = 48 rows x 32 bytes from 8192, with the second set 2048
  // bytes further on. Every byte must be one of the gray indices 0, 21, 42 or 63.
  for (int32_t i = 8192; i < 8192 + 1536; ++i) {
    const int32_t ink = file[size_t(i)], paper = file[size_t(i) + 2048];
    EXPECT_TRUE(ink == 0 || ink == 21 || ink == 42 || ink == 63) << i;
    EXPECT_TRUE(paper == 0 || paper == 21 || paper == 42 || paper == 63) << i;
  }
}

TEST(SpectraWriter, MixedRowsGiveTheSameBytesOnOneProcessorAndOnAll) {
  // The processor count is saved and restored after each case, and the search grain is set back to
  // its default, so later tests run as before.
  const int32_t saved = ProcessorCount();
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    TCvPaletteType Kind;
    TCvCellMethod Method;
    TCvDitherMethod Dither;
  };
  const auto e8x1 = [] { return std::make_unique<TCvZxSpectrumSpectra8x1Engine>(); };
  // The paired images run V1 unless the dithering is ordered.
  const auto e4x1 = [] { return std::make_unique<TCvZxSpectrumSpectra4x1Engine>(); };
  const TCvDitherMethod jarvis = TCvDitherMethod::dmJarvisJudiceNinke, ordered = TCvDitherMethod::dmOrdered4x4;
  const TCase cases[] = {
      {e8x1, K37, TCvCellMethod::cmV1, jarvis}, {e8x1, K37, TCvCellMethod::cmV2, jarvis},
      {e8x1, K39, TCvCellMethod::cmV1, jarvis}, {e8x1, K39, TCvCellMethod::cmV2, jarvis},
      {e4x1, K37, TCvCellMethod::cmV1, jarvis}, {e4x1, K37, TCvCellMethod::cmV1, ordered},
      {e4x1, K39, TCvCellMethod::cmV1, jarvis}, {e4x1, K39, TCvCellMethod::cmV1, ordered},
  };
  for (const TCase& c : cases) {
    // Under the sanitizers half the cases: each image with each kind once,
    // the 8x1 image with either method, the 4x1 image with either dithering.
    const size_t index = size_t(&c - cases);
    if (!FullSweep() && index != 0 && index != 3 && index != 5 && index != 6) continue;
    auto engine = c.Make();
    SCOPED_TRACE(engine->GetModeName() + " kind " + std::to_string(int(c.Kind)) + " method " +
                 std::to_string(int(c.Method)) + " dither " + std::to_string(int(c.Dither)));
    std::vector<uint8_t> files[2];
    std::vector<int32_t> previews[2];
    for (int32_t k = 0; k < 2; ++k) {
      // Run 0 uses one processor with the default search grain, and run 1 uses eight processors
      // with grain 0; files and previews must match exactly.
      SetProcessorCountForTesting(k == 0 ? 1 : 8);
      SetCellSearchGrainForTesting(k == 0 ? CvCellSearchGrainDefault : 0);
      const TRun run = RunWriter(*engine, Photo(), [&](TCvDestEngineOptions& o) {
        o.SetPaletteType(c.Kind);
        o.SetCellMethod(c.Method);
        o.SetDitherMethod(c.Dither);
      });
      files[k] = run.File("bin");
      for (int32_t y = 0; y < 192; ++y)
        for (int32_t x = 0; x < 256; ++x) previews[k].push_back(run.Result->GetPixel(x, y));
    }
    SetProcessorCountForTesting(saved);
    SetCellSearchGrainForTesting(CvCellSearchGrainDefault);
    EXPECT_TRUE(files[0] == files[1]);
    EXPECT_TRUE(previews[0] == previews[1]);
  }
}

// ---------------------------------------------------------------------------
// Round trips: what the reader opens is the preview, pixel for pixel.

namespace {

// One writer mode for the round trips: how to build it, its name for the traces and the kinds it
// writes.
struct TRoundTripMode {
  std::function<std::unique_ptr<TCvDestEngine>()> Make;
  const char* Name;
  std::vector<TCvPaletteType> Kinds;
};

// Cell method V2 through the option, and through ordered dithering (the
// one way the paired images of the 4-pixel cells take it).
struct TRoundTripMethod {
  TCvCellMethod Cell;
  TCvDitherMethod Dither;
};

// Every kind, palette mode, colour usage (kind 36 in colour) and method.
void ExpectReadersOpenThePreview(const TRoundTripMode& AMode, const std::vector<TRoundTripMethod>& AMethods) {
  using namespace CvOpenPlatformZXSpectra;
  const TBitmap32 picture = Photo();
  auto engine = AMode.Make();
  // Under the sanitizers every kind, palette mode and colour usage runs with
  // one of the methods, which take turns; CV_FULL_SWEEP=1 runs each with all.
  size_t turn = 0;
  // turn counts the (kind, palette mode, usage) combinations, one per pass of the usage loop.
  for (const TCvPaletteType kind : AMode.Kinds)
    for (const TCvPaletteMode mode : {TCvPaletteMode::pmBlackWhite, TCvPaletteMode::pmGray, TCvPaletteMode::pmColor})
      for (int32_t usage = 0; usage < (kind == K36 && mode == TCvPaletteMode::pmColor ? 4 : 1); ++usage, ++turn)
        for (const TRoundTripMethod& method : AMethods) {
          // Black and white runs only with the first method.
          if (mode == TCvPaletteMode::pmBlackWhite && &method != &AMethods.front()) continue;
          // Outside the full sweep, every other combination runs only the method at turn % method
          // count, so successive combinations rotate through the methods.
          if (!FullSweep() && mode != TCvPaletteMode::pmBlackWhite &&
              size_t(&method - AMethods.data()) != turn % AMethods.size())
            continue;
          SCOPED_TRACE(std::string(AMode.Name) + " kind " + std::to_string(int(kind)) + " mode " +
                       std::to_string(int(mode)) + " usage " + std::to_string(usage) + " method " +
                       std::to_string(int(method.Cell)) + " dither " + std::to_string(int(method.Dither)));
          const TRun run = RunWriter(*engine, picture, [&](TCvDestEngineOptions& o) {
            o.SetPaletteType(kind);
            o.SetPaletteMode(mode);
            o.SetColorUsage(TCvColorUsage(usage));
            o.SetCellMethod(method.Cell);
            o.SetDitherMethod(method.Dither);
          });
          open_test::TExactSource source(run.File("bin"), "pic.bin");
          // Detect must recognise the file before a reader is made from it.
          ASSERT_FALSE(TCvSpectraSourceEngine::Detect(*source).Empty());
          auto reader = open_test::MakeReader<TCvSpectraSourceEngine>(*source);
          const auto bitmap = reader->Load();
          // The colours of the loaded bitmap must match the preview pixel for pixel.
          open_test::ExpectSameColors(*run.Result, *bitmap);
          // Stops at the first failing combination instead of running the rest.
          if (::testing::Test::HasFailure()) return;
        }
}

}  // namespace

TEST(SpectraWriter, ReadersOpenThePreviewOfEightPixelCells) {
  // All four kinds, with both cell methods set through the option.
  const std::vector<TCvPaletteType> kinds = {K36, K37, K38, K39};
  const std::vector<TRoundTripMethod> methods = {{TCvCellMethod::cmV1, TCvDitherMethod::dmFloydSteinberg},
                                                 {TCvCellMethod::cmV2, TCvDitherMethod::dmFloydSteinberg}};
  const TRoundTripMode modes[] = {{[] { return std::make_unique<TCvZxSpectrumSpectra8x1Engine>(); }, "8x1", kinds},
                                  {[] { return std::make_unique<TCvZxSpectrumSpectra8x2Engine>(); }, "8x2", kinds},
                                  {[] { return std::make_unique<TCvZxSpectrumSpectra8x4Engine>(); }, "8x4", kinds},
                                  {[] { return std::make_unique<TCvZxSpectrumSpectra8x8Engine>(); }, "8x8", kinds}};
  for (const TRoundTripMode& m : modes) {
    ExpectReadersOpenThePreview(m, methods);
    // Stops at the first mode that fails.
    if (HasFailure()) return;
  }
}

TEST(SpectraWriter, ReadersOpenThePreviewOfFourPixelCells) {
  // Kind 38 is not in the 4-pixel list.
  const std::vector<TCvPaletteType> kinds = {K36, K37, K39};
  const std::vector<TRoundTripMethod> methods = {{TCvCellMethod::cmV1, TCvDitherMethod::dmFloydSteinberg},
                                                 {TCvCellMethod::cmV2, TCvDitherMethod::dmFloydSteinberg},
                                                 {TCvCellMethod::cmV1, TCvDitherMethod::dmOrdered4x4}};
  const TRoundTripMode modes[] = {{[] { return std::make_unique<TCvZxSpectrumSpectra4x1Engine>(); }, "4x1", kinds},
                                  {[] { return std::make_unique<TCvZxSpectrumSpectra4x2Engine>(); }, "4x2", kinds},
                                  {[] { return std::make_unique<TCvZxSpectrumSpectra4x4Engine>(); }, "4x4", kinds},
                                  {[] { return std::make_unique<TCvZxSpectrumSpectra4x8Engine>(); }, "4x8", kinds}};
  for (const TRoundTripMode& m : modes) {
    ExpectReadersOpenThePreview(m, methods);
    // Stops at the first mode that fails.
    if (HasFailure()) return;
  }
}

}  // namespace zx_spectra_writer_test
