// ATM Turbo ".grf" files: the header bytes, the multicolour screen's layout
// and packing, the cell candidates, the reader over a hand-made file (the
// walk over tests/data damages one), and the writers on flat and few-colour
// pictures.
#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "OpenTestSupport.h"
#include "WriterTestSupport.h"
#include "platforms/zx/CvOpenPlatformATMTurbo.h"
#include "platforms/zx/CvPlatformATMTurbo.h"
#include "platforms/zx/CvSavePlatformATMTurbo.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace atm_turbo_grf_test {

using namespace open_test;
using namespace CvPlatformATMTurbo;
using namespace CvSavePlatformATMTurbo;
using CvOpenPlatformATMTurbo::TCvATMGrfPairReader;
using CvOpenPlatformATMTurbo::TCvATMTurboMultiColorEngine;

namespace {

// A picture of AAcross cells x AHeight lines: palette digits all "0" but
// entry 13 "333" (white) and entry 8 "100" (green 85), the pixel bytes
// APixels (zeros when short), then APairs.
TBytes GrfFile(int32_t AAcross, int32_t AHeight, const TBytes& APixels, const TBytes& APairs) {
  // The header is ATMGrfHeaderSize zero bytes. The writes below fill 16 palette entries of three
  // digits each (48 bytes), the "GRF" tag at offset 48, and the cell count and height at offsets
  // 130 and 131.
  TBytes file(size_t(ATMGrfHeaderSize), 0);
  std::fill_n(file.begin(), 48, uint8_t('0'));
  // Entry 13 spans offsets 39 to 41.
  std::fill_n(file.begin() + 3 * 13, 3, uint8_t('3'));
  // Offset 24 is the first digit of entry 8, turning "000" into "100".
  file[3 * 8] = '1';
  file[48] = 'G';
  file[49] = 'R';
  file[50] = 'F';
  // Both sizes are single bytes, and the width is stored in 8-pixel cells, not pixels.
  file[130] = uint8_t(AAcross);
  file[131] = uint8_t(AHeight);
  TBytes pixels = APixels;
  // Resizing to one byte per cell and line pads a short APixels with zeros and cuts a long one, so
  // the pairs always start right after AAcross * AHeight pixel bytes.
  pixels.resize(size_t(AAcross * AHeight), 0);
  file.insert(file.end(), pixels.begin(), pixels.end());
  file.insert(file.end(), APairs.begin(), APairs.end());
  return file;
}

// The whole buffer length is passed as the file size, so the check sees cut or padded files
// exactly as built.
bool IsHeader(const TBytes& AFile) { return IsATMGrfHeader(std::span<const uint8_t>(AFile), int64_t(AFile.size())); }

TBitmap32 Flat(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 picture(AWidth, AHeight);
  writer_test::Fill(picture, 0, 0, AWidth, AHeight, AColor);
  return picture;
}

// Every file reopened here must be recognised by content, extension and exact size together before
// it is loaded.
std::unique_ptr<TCvBitmap> Reopen(const TBytes& AFile) {
  TExactSource source(AFile, "pic.grf");
  EXPECT_EQ(TCvATMTurboMultiColorEngine::Detect(*source),
            TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize);
  return MakeReader<TCvATMTurboMultiColorEngine>(*source)->Load();
}

}  // namespace

TEST(ATMTurboGrf, HeaderBytes) {
  // The size is the header, one pixel byte per cell and line, and two bytes per cell for the worst
  // case of one pair each: 132 + 16000 + 32000 = 48132, and 1024 x 255 gives 132 + 32640 + 65280 =
  // 98052.
  EXPECT_EQ(GetATMGrfFileSize(640, 200), 48132);
  EXPECT_EQ(GetATMGrfFileSize(1024, 255), 98052);

  std::array<uint8_t, 132> header;
  // Filling with 0xAA first shows that InitATMGrfHeader writes all 132 bytes checked below, the
  // zeros from 51 to 129 included.
  header.fill(0xAA);
  InitATMGrfHeader(header, 636, 9);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 9), "000333000");
  EXPECT_TRUE(std::all_of(header.begin() + 9, header.begin() + 48, [](uint8_t b) { return b == '0'; }));
  EXPECT_EQ(std::string(header.begin() + 48, header.begin() + 51), "GRF");
  EXPECT_TRUE(std::all_of(header.begin() + 51, header.begin() + 130, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(header[130], 80);  // 636 is stored as 640
  EXPECT_EQ(header[131], 9);

  // Entry 0: colour 37 (R 2, G 1, B 1) as green, red, blue; entry 1 white
  // (a second colour replaces the default "333"); entry 2 pure blue.
  const std::unique_ptr<TCvPalette256> colors = MakeATMPalette();
  ASSERT_EQ(colors->Count(), 64);
  // Colour indexes count red * 16 + green * 4 + blue in steps of 85: 37 = 2 * 16 + 1 * 4 + 1 gives
  // (170, 85, 85).
  EXPECT_EQ(colors->GetStdRGB(37), StdRGBColor(170, 85, 85));
  TCvPalette256 palette;
  palette.AddStdRGB(colors->GetStdRGB(37));
  palette.AddStdRGB(colors->GetStdRGB(0));
  palette.AddStdRGB(colors->GetStdRGB(3));
  FillATMGrfHeader(header, 640, 200, *colors, palette, StdRGBColor(0, 10, 250));
  // Entries are written green, red, blue: colour 37 gives "121", colour 0 gives "000", colour 3
  // gives "003", and entry 3 keeps "000".
  EXPECT_EQ(std::string(header.begin(), header.begin() + 12), "121000003000");
  // The border (0, 10, 250) is closest to entry 2, pure blue, and offsets 51 and 52 both hold that
  // index.
  EXPECT_EQ(header[51], 2);  // the entry nearest to the border colour
  EXPECT_EQ(header[52], 2);
  EXPECT_EQ(header[130], 80);
  EXPECT_EQ(header[131], 200);

  TCvPalette256 one;
  one.AddStdRGB(colors->GetStdRGB(5));
  // Colour 5 is R0 G1 B1, so entry 0 reads "101". With only one colour, entry 1 keeps the default
  // "333".
  FillATMGrfHeader(header, 8, 8, *colors, one, StdRGBColor(0, 0, 0));
  EXPECT_EQ(std::string(header.begin(), header.begin() + 9), "101333000");

  TCvPalette256 seventeen;
  for (int32_t i = 0; i < 17; ++i) seventeen.AddStdRGB(colors->GetStdRGB(i));
  // Sixteen entries is the limit: a 17th colour must raise EOSError with the invalid-data code,
  // not some other exception.
  try {
    FillATMGrfHeader(header, 8, 8, *colors, seventeen, StdRGBColor(0, 0, 0));
    ADD_FAILURE() << "17 colours accepted";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), ERROR_INVALID_DATA_CODE);
  }
  TCvPalette256 foreign;
  foreign.AddRGB(1, 2, 3);
  // (1, 2, 3) is not one of the 64 machine colours, so it has no digits to write.
  EXPECT_THROW(FillATMGrfHeader(header, 8, 8, *colors, foreign, StdRGBColor(0, 0, 0)), Exception);
}

TEST(ATMTurboGrf, ScreenLayoutAndPacking) {
  // 640 x 200: pixel byte of (8, 0) is byte 200, its attribute number 200.
  std::vector<uint8_t> buffer(size_t(GetATMGrfFileSize(640, 200) - ATMGrfHeaderSize), 0xEE);
  // Pixel bytes lie column by column, 200 per 8-pixel column, and the unpacked attributes start at
  // 32000 in the same order. The 0xEE fill shows that the constructor writes both areas.
  TCvATMMultiColorScreen screen(640, 200, buffer, 0, 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[32000], 0x01);
  screen.SetPixel(8, 0, 1);
  screen.SetAttr(1, 0, 0xC5);
  EXPECT_EQ(buffer[200], 0x80);
  EXPECT_EQ(buffer[32000 + 200], 0xC5);
  EXPECT_EQ(screen.GetPixel(8, 0), 1);
  EXPECT_EQ(screen.GetAttr(1, 0), 0xC5);
  screen.SetPixel(15, 3, 1);
  EXPECT_EQ(buffer[203], 0x01);
  screen.SetPixel(15, 3, 2);  // only 1 sets the bit
  EXPECT_EQ(buffer[203], 0x00);
  // Mirrored: column 631 is 8, cell column 78 is 1.
  screen.SetMirrored(true);
  EXPECT_EQ(screen.GetPixel(631, 0), 1);
  EXPECT_EQ(screen.GetAttr(78, 0), 0xC5);
  screen.SetMirrored(false);
  // Paper 8 and ink 13 combine to 0xC5 and split back out of it.
  EXPECT_EQ(ATMAttr(8, 13), 0xC5);
  EXPECT_EQ(ATMAttrPaper(0xC5), 8);
  EXPECT_EQ(ATMAttrInk(0xC5), 13);

  // 16000 equal attributes: 62 runs of 255 and one of 190, packed straight
  // after the 16000 pixel bytes.
  screen.SetAttr(1, 0, 0x01);
  EXPECT_EQ(screen.Pack(), 16000 + 2 * 63);
  for (int32_t i = 0; i < 62; ++i) {
    // Each pair is a count byte followed by the attribute.
    ASSERT_EQ(buffer[size_t(16000 + 2 * i)], 255) << i;
    ASSERT_EQ(buffer[size_t(16000 + 2 * i + 1)], 0x01) << i;
  }
  EXPECT_EQ(buffer[16000 + 124], 190);
  EXPECT_EQ(buffer[16000 + 125], 0x01);

  // Runs of 1, 3 and 258 (split at 255) in 2 cells x 131 lines.
  std::vector<uint8_t> column(3 * 2 * 131, 0);
  TCvATMMultiColorScreen two(16, 131, column, 0, 0);
  two.SetAttr(0, 0, 7);
  for (int32_t y = 1; y < 4; ++y) two.SetAttr(0, y, 9);
  EXPECT_EQ(two.Pack(), 262 + 2 * 4);
  const uint8_t pairs[] = {1, 7, 3, 9, 255, 0, 3, 0};
  EXPECT_TRUE(std::equal(std::begin(pairs), std::end(pairs), column.begin() + 262));
}

TEST(ATMTurboGrf, CandidateLists) {
  const std::unique_ptr<TCvPalette256> colors = MakeATMPalette();
  TCvPalette256 main;
  // Colours 0, 21 and 63 become main entries 0, 1 and 2.
  for (int32_t c : {0, 21, 63}) main.AddStdRGB(colors->GetStdRGB(c));
  auto pairsOf = [](const TCvCellPaletteList& AList) {
    std::vector<std::pair<int32_t, int32_t>> result;
    for (int32_t i = 0; i < AList.Count(); ++i) {
      const auto* pair = dynamic_cast<const TCvCellPaperIncPalette*>(AList.GetPalette(i));
      EXPECT_NE(pair, nullptr);
      if (pair) result.emplace_back(pair->Paper(), pair->Ink());
    }
    return result;
  };
  using TPairs = std::vector<std::pair<int32_t, int32_t>>;
  // Without the flag, the singles (i, i) come first, then each pair i < j in order. With the flag,
  // only the pairs stay.
  EXPECT_EQ(pairsOf(TCvATMMultiColorPaletteList(&main, nullptr, false)),
            TPairs({{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}));
  EXPECT_EQ(pairsOf(TCvATMMultiColorPaletteList(&main, nullptr, true)), TPairs({{0, 1}, {0, 2}, {1, 2}}));

  // With the map palette the candidates index it.
  TCvPalette256 map;
  // In the map, colour 63 is index 0, colour 0 is index 2 and colour 21 is index 3. So main
  // entries 0, 1 and 2 become 2, 3 and 0, in the same candidate order.
  for (int32_t c : {63, 5, 0, 21}) map.AddStdRGB(colors->GetStdRGB(c));
  const TCvATMMultiColorPaletteList mapped(&main, &map, false);
  EXPECT_EQ(pairsOf(mapped), TPairs({{2, 2}, {3, 3}, {0, 0}, {2, 3}, {2, 0}, {3, 0}}));
  // Candidate 4 is (2, 0), and entry 1 of its own palette is the ink: map index 0, colour 63.
  EXPECT_EQ(mapped.GetPalette(4)->Palette()->GetStdRGB(1), colors->GetStdRGB(63));
  EXPECT_EQ(pairsOf(TCvATMMultiColorPaletteList(&main, &map, true)), TPairs({{2, 3}, {2, 0}, {3, 0}}));

  // One colour and no pair: the single stays even without singles.
  TCvPalette256 flat;
  flat.AddStdRGB(colors->GetStdRGB(21));
  // With one colour there is no pair, so the single (0, 0) is kept, or (3, 3) through the map,
  // where colour 21 is index 3.
  EXPECT_EQ(pairsOf(TCvATMMultiColorPaletteList(&flat, nullptr, true)), TPairs({{0, 0}}));
  EXPECT_EQ(pairsOf(TCvATMMultiColorPaletteList(&flat, &map, true)), TPairs({{3, 3}}));

  TCvPalette256 absent;
  absent.AddStdRGB(colors->GetStdRGB(42));
  // Colour 42 has no index in the map, so construction throws.
  EXPECT_THROW(TCvATMMultiColorPaletteList(&absent, &map, false), Exception);
}

TEST(ATMTurboGrf, HeaderCheck) {
  // 2 cells x 3 lines: 132 + 6 pixel bytes + at least one pair.
  struct TCase {
    const char* Name;
    TBytes File;
    bool Expected;
  };
  auto with = [](size_t AOffset, uint8_t AValue) {
    // The pair {6, 0} covers the 6 attributes exactly, so the one changed byte alone decides the
    // result.
    TBytes file = GrfFile(2, 3, {}, {6, 0});
    file[AOffset] = AValue;
    return file;
  };
  TBytes shortFile = GrfFile(2, 3, {}, {6});
  // Digits must lie in '0' to '3', the cell count in 1 to 128 and the height above 0. A stray byte
  // after complete runs passes, but at least one whole pair must follow the pixels, and 131 bytes
  // is not a header.
  const TCase cases[] = {
      {"one pair", GrfFile(2, 3, {}, {6, 0}), true},
      {"longer", GrfFile(2, 3, {}, {3, 0, 3, 1, 9}), true},
      {"one byte short of a pair", shortFile, false},
      {"digit 4", with(47, '4'), false},
      {"digit below 0", with(0, '/'), false},
      {"0 cells across", with(130, 0), false},
      {"128 cells across", GrfFile(128, 1, {}, {128, 0}), true},
      {"129 cells across", GrfFile(129, 1, {}, {129, 0}), false},
      {"height 0", with(131, 0), false},
      {"header cut", TBytes(131, '0'), false},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsHeader(c.File), c.Expected) << c.Name;
}

TEST(ATMTurboGrf, PairReader) {
  struct TCase {
    const char* Name;
    TBytes Pairs;
    bool Verified;
    int32_t RunLeft;
  };
  // Verify(2, 3) needs runs covering 6 attributes. 4 + 2 is exact, 5 + 9 = 14 leaves RunLeft at 8,
  // and 4 + 1 = 5 is too few. A zero count, a pair cut to its count, or no pairs at all also fail.
  const TCase cases[] = {
      {"exact", {4, 1, 2, 2}, true, 0},
      {"run left over", {5, 1, 9, 2}, true, 8},
      {"zero count", {4, 1, 0, 2, 2, 2}, false, 0},
      {"cut inside a pair", {4, 1, 2}, false, 0},
      {"too few", {4, 1, 1, 2}, false, 0},
      {"none", {}, false, 0},
  };
  for (const TCase& c : cases) {
    TCvATMGrfPairReader reader;
    reader.Init(c.Pairs.data(), int64_t(c.Pairs.size()));
    EXPECT_EQ(reader.Verify(2, 3), c.Verified) << c.Name;
    if (c.Verified) {
      EXPECT_EQ(reader.RunLeft, c.RunLeft) << c.Name;
    }
  }
  // Past the pairs the attributes read 0.
  const TBytes pairs = {2, 0x47, 1};
  TCvATMGrfPairReader reader;
  reader.Init(pairs.data(), int64_t(pairs.size()));
  EXPECT_EQ(reader.ReadByte(), 0x47);
  EXPECT_EQ(reader.ReadByte(), 0x47);
  EXPECT_EQ(reader.ReadByte(), 0);
  EXPECT_EQ(reader.ReadByte(), 0);
}

TEST(ATMTurboGrf, ReadsAHandMadeFile) {
  // 2 cells x 2 lines. Column 0: line 0 0x81 under $C5 (ink 13, paper 8),
  // line 1 0x00 under $C5; column 1: 0xF0 under $3D (paper 7, ink 5), twice.
  TBytes file = GrfFile(2, 2, {0x81, 0x00, 0xF0, 0xF0}, {2, 0xC5, 2, 0x3D});
  // Entry 5's digits "032" are green 0, red 3 and blue 2.
  file[3 * 5] = '0';
  file[3 * 5 + 1] = '3';
  file[3 * 5 + 2] = '2';  // entry 5: red 255, blue 170
  TExactSource source(file, "pic.grf");
  auto reader = MakeReader<TCvATMTurboMultiColorEngine>(*source);
  EXPECT_EQ(reader->PlatformName(), "ATM Turbo");
  EXPECT_EQ(reader->Suffix(), " multicolor image");
  EXPECT_EQ(reader->DefaultExtension(), ".grf");
  EXPECT_EQ(reader->Bits(), 4);
  EXPECT_EQ(reader->DefaultPixelAspect(), TCvPixelAspect::pa1x2);
  EXPECT_TRUE(reader->PixelAspects().test(size_t(TCvPixelAspect::pa5x12)));
  EXPECT_TRUE(reader->PixelAspects().test(size_t(TCvPixelAspect::pa1x1)));
  auto bitmap = reader->Load();
  ASSERT_EQ(bitmap->Width(), 16);
  ASSERT_EQ(bitmap->Height(), 2);
  EXPECT_EQ(reader->Palette()->Count(), 16);
  const std::array<int32_t, 3> pixels[] = {{0, 0, 13}, {1, 0, 8},  {7, 0, 13}, {3, 1, 8},
                                           {8, 0, 5},  {11, 1, 5}, {12, 0, 7}, {15, 1, 7}};
  for (const auto& p : pixels) EXPECT_EQ(bitmap->GetPixel(p[0], p[1]), p[2]) << p[0] << "," << p[1];
  // Entry 13 "333" is white, entry 8 "100" is green 85, entry 5 is (255, 0, 170) and entry 7 "000"
  // is black.
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(255, 255, 255));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), StdRGBColor(0, 85, 0));
  EXPECT_EQ(bitmap->GetStdRGB(8, 0), StdRGBColor(255, 0, 170));
  EXPECT_EQ(bitmap->GetStdRGB(12, 0), StdRGBColor(0, 0, 0));
}

TEST(ATMTurboGrf, Detection) {
  RegisterReaders();
  struct TCase {
    const char* Name;
    TBytes File;
    std::vector<TCandidate> Expected;
  };
  TBytes digit = GrfFile(2, 3, {}, {6, 0});
  // Offset 20 is a palette digit, and 4 lies outside '0' to '3'.
  digit[20] = '4';
  TBytes header = GrfFile(2, 3, {}, {});
  // Cutting to 132 bytes leaves the header with neither pixel bytes nor pairs.
  header.resize(132);
  // Only the first three files match. The .bin name loses the extension match and an overlong last
  // run loses the exact size, and each lowers the score. The rejected files have a zero count,
  // runs of 5 for 6 attributes, a cut pair, a bad digit or no body.
  const TCase cases[] = {
      {"pic.grf", GrfFile(2, 3, {}, {6, 0}), {Candidate<TCvATMTurboMultiColorEngine>(13)}},
      {"pic.bin", GrfFile(2, 3, {}, {2, 0, 4, 1}), {Candidate<TCvATMTurboMultiColorEngine>(9)}},
      // The last run reaches past the picture: no exact size.
      {"pic.grf", GrfFile(2, 3, {}, {9, 0}), {Candidate<TCvATMTurboMultiColorEngine>(12)}},
      {"pic.grf", GrfFile(2, 3, {}, {2, 0, 0, 1, 4, 1}), {}},
      {"pic.grf", GrfFile(2, 3, {}, {2, 0, 3, 1}), {}},
      {"pic.grf", GrfFile(2, 3, {}, {2, 0, 4}), {}},
      {"pic.grf", digit, {}},
      {"pic.grf", header, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(c.File.size()));
    TExactSource source(c.File, c.Name);
    EXPECT_EQ(Candidates(*source->MatchEngines(SourceEngineRegistry())), c.Expected);
  }
  TExactSource cut(GrfFile(2, 3, {}, {6}), "pic.grf");
  // A count byte with no attribute after it is worse than a mismatch: building a reader on it
  // throws ETruncatedData.
  EXPECT_THROW(MakeReader<TCvATMTurboMultiColorEngine>(*cut), ETruncatedData);
}

TEST(ATMTurboGrf, DefaultPictureAndOneCellPicture) {
  // A flat default picture: every attribute equal, 63 pairs.
  TCvATMMultiColorEngine writer;
  const writer_test::TRun flat =
      writer_test::RunWriter(writer, Flat(640, 200, CvColor32(0, 0, 0)), [](TCvDestEngineOptions& AOptions) {
        AOptions.SetPaletteMode(TCvPaletteMode::pmBlackWhite);
      });
  const TBytes file = flat.File("grf");
  // 132 header bytes + 16000 pixel bytes + 63 pairs (126 bytes) = 16258.
  ASSERT_EQ(file.size(), 16258u);
  EXPECT_EQ(file[130], 80);
  EXPECT_EQ(file[131], 200);
  // The first count, 255, sits straight after the pixels, and the last, 190, sits 124 bytes later.
  EXPECT_EQ(file[132 + 16000], 255);
  EXPECT_EQ(file[132 + 16000 + 124], 190);
  ExpectSameColors(*flat.Result, *Reopen(file));

  // 8 x 8 black and white: one pair, 142 bytes, and it opens again.
  const writer_test::TRun small =
      writer_test::RunWriter(writer, Flat(8, 8, CvColor32(255, 255, 255)), [](TCvDestEngineOptions& AOptions) {
        AOptions.SetPaletteMode(TCvPaletteMode::pmBlackWhite);
        AOptions.SetWidth(8);
        AOptions.SetHeight(8);
      });
  const TBytes one = small.File("grf");
  // 132 + 8 pixel bytes (1 cell x 8 lines) + one pair = 142, and the pair's count at offset 140
  // covers all 8 attributes.
  ASSERT_EQ(one.size(), 142u);
  EXPECT_EQ(one[140], 8);
  ExpectSameColors(*small.Result, *Reopen(one));
  EXPECT_EQ(small.Result->GetStdRGB(3, 3), StdRGBColor(255, 255, 255));
}

TEST(ATMTurboGrf, OptionsAndNoFileFromTheSmallMode) {
  TCvATMMultiColorEngine multi;
  auto options = multi.CreateOptions();
  EXPECT_EQ(options->GetWidth(), 640);
  EXPECT_EQ(options->GetHeight(), 200);
  EXPECT_EQ(options->PixelAspect(), TCvPixelAspect::pa1x2);
  EXPECT_EQ(options->DitherMethod(), TCvDitherMethod::dmJarvisJudiceNinke);
  // Widths round up to whole 8-pixel cells, so 636 becomes 640.
  options->SetWidth(636);
  EXPECT_EQ(options->GetWidth(), 640);
  // 1024 x 255 matches the header's limits of 128 cells and a one-byte height.
  EXPECT_EQ(options->GetMaxSize(), CvMakePair(1024, 255));
  EXPECT_EQ(options->GetFullPalette()->GetCount(), 64);

  TCvATMEngine small;
  // The small-mode engine converts the picture at 320 wide and returns a bitmap, but it leaves
  // Streams null and writes no file.
  const writer_test::TRun run = writer_test::RunWriter(small, Flat(320, 200, CvColor32(200, 30, 30)));
  EXPECT_EQ(run.Options->GetWidth(), 320);
  ASSERT_NE(run.Result, nullptr);
  EXPECT_EQ(run.Streams, nullptr);

  auto bad = multi.CreateOptions();
  // Convert must reject pmColor17 with EOSError and the invalid-parameter code, even when called
  // with no progress object.
  bad->SetPaletteMode(TCvPaletteMode::pmColor17);
  std::atomic<bool> cancel{false};
  std::unique_ptr<TCvStreamList> streams;
  const TBitmap32 picture = Flat(640, 200, CvColor32(0, 0, 0));
  try {
    multi.Convert(&cancel, picture, nullptr, nullptr, bad.get(), nullptr, streams);
    ADD_FAILURE() << "unknown mode accepted";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), ERROR_INVALID_PARAMETER_CODE);
  }
}

}  // namespace atm_turbo_grf_test
