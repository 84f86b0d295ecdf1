// ULAplus colours, cells, screens, the 17-colour layout, the colour table,
// the 64-colour search and the two writers "256x192x8 (8x8)" and
// "256x192x8 (8x1)": byte-level checks on small crafted pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvPlatformZXUlaPlus.h"
#include "platforms/zx/CvSavePlatformZXUlaPlus.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ula_plus_writer_test {

using namespace CvPlatformZxSpectrumUlaPlus;
using namespace CvSavePlatformZxSpectrumULAPlus;
using CvPlatformZxSpectrum::ZxLineOffset;

namespace {

constexpr TCvPaletteType Kinds[] = {TCvPaletteType::ptV10, TCvPaletteType::ptV11, TCvPaletteType::ptV11Gray};
constexpr TCvPaletteMode Modes[] = {TCvPaletteMode::pmGray, TCvPaletteMode::pmColor17, TCvPaletteMode::pmColor64,
                                    TCvPaletteMode::pmCustom};

TCvStdRGBColor Gray(uint8_t AValue) { return {AValue, AValue, AValue}; }

// Returns true only when AAction throws EOSError carrying ACode. It returns false when nothing is
// thrown or when the code differs, and lets any other exception type escape.
bool IsOSError(const std::function<void()>& AAction, uint32_t ACode) {
  try {
    AAction();
  } catch (const EOSError& E) {
    return E.ErrorCode() == ACode;
  }
  return false;
}

// One conversion's results. The options stay owned here so a test can read the palette the engine
// chose after the run, next to the preview bitmap and the bytes of the single output stream.
struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::vector<uint8_t> File;
};

// Builds fresh options from AEngine, applies ASetUp, converts APicture and copies the one "scr"
// stream into File.
TRun Convert(const TCvULAPlusEngine& AEngine, const TBitmap32& APicture,
             const std::function<void(TCvDestEngineOptions&)>& ASetUp) {
  TRun run;
  // CreateOptions is reached through a const_cast because AEngine arrives as const.
  run.Options = const_cast<TCvULAPlusEngine&>(AEngine).CreateOptions();
  // Setters run between BeginUpdate and EndUpdate. ModesAndOptions shows the palette reflects the
  // new type and mode once EndUpdate has run.
  run.Options->BeginUpdate();
  ASetUp(*run.Options);
  run.Options->EndUpdate();
  // The cancel flag is never raised, so the conversion always runs to completion.
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  run.Result = AEngine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, streams);
  EXPECT_TRUE(streams);
  // Without a stream list File stays empty, so the caller's size assertion fails instead of
  // dereferencing null.
  if (!streams) return run;
  // Each writer here must produce exactly one stream, with the "scr" extension.
  EXPECT_EQ(streams->Count(), 1);
  EXPECT_EQ(streams->GetExtension(0), "scr");
  const TCvStream* s = streams->GetStream(0);
  run.File.assign(s->Memory(), s->Memory() + s->Size());
  return run;
}

// Vertical bands of the given colours, each 256 / count wide.
TBitmap32 Bands(const std::vector<TColor32>& AColors) {
  // Column x takes colour index x * count / 256, always below count since x < 256. With three
  // colours, x = 85 gives 255 / 256 = 0, x = 86 gives 258 / 256 = 1, and x = 171 gives 513 / 256 =
  // 2.
  TBitmap32 picture(256, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) picture.SetPixel(x, y, AColors[size_t(x * int32_t(AColors.size()) / 256)]);
  return picture;
}

// Colour ramps with saturated blocks: many colour pairs.
TBitmap32 Rich() {
  TBitmap32 picture(256, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      // Cells where (x / 24 + y / 16) is a multiple of three get a saturated block. Red is 255
      // only for x >= 128, and blue is 255 only for y in 64..127, else 40. Elsewhere red follows
      // x, green spans 0..255 down the rows, and blue wraps modulo 256 through the uint8_t cast.
      const bool block = ((x / 24) + (y / 16)) % 3 == 0;
      picture.SetPixel(x, y,
                       block ? CvColor32(x & 0x80 ? 255 : 0, 0, y & 0x40 ? 255 : 40)
                             : CvColor32(uint8_t(x), uint8_t(y * 255 / 191), uint8_t((x / 8) * 37 + y * 3)));
    }
  return picture;
}

// Distinct preview colours in row-major order of first appearance, found by a linear search over
// the colours seen so far.
std::vector<TCvStdRGBColor> PreviewColors(const TCvBitmap& ABitmap) {
  std::vector<TCvStdRGBColor> result;
  for (int32_t y = 0; y < ABitmap.Height(); ++y)
    for (int32_t x = 0; x < ABitmap.Width(); ++x) {
      const TCvStdRGBColor c = ABitmap.GetStdRGB(x, y);
      if (std::find(result.begin(), result.end(), c) == result.end()) result.push_back(c);
    }
  return result;
}

}  // namespace

// --- Colours ---

TEST(ULAPlusColors, CodesUnderEveryKind) {
  // A 3-bit level expands to 8 bits: the top level 7 gives 255 and level 3 gives 109.
  EXPECT_EQ(ExpandULAplusLevel(7), 255);
  EXPECT_EQ(ExpandULAplusLevel(3), 109);
  struct TCase {
    uint8_t Code;
    TCvPaletteType Type;
    TCvStdRGBColor Color;
  };
  // Code 0x02 is where "v1.0" and "v1.1" differ (146 against 182 blue), while 0x1C gives pure red
  // under both. Codes 0x6D and 0x92 give the grays 109 and 146 under "v1.0".
  const TCase cases[] = {
      {0xFF, TCvPaletteType::ptV10, Gray(255)},      {0xFF, TCvPaletteType::ptV11, Gray(255)},
      {0xFF, TCvPaletteType::ptV11Gray, Gray(255)},  {0x02, TCvPaletteType::ptV10, {0, 0, 146}},
      {0x02, TCvPaletteType::ptV11, {0, 0, 182}},    {0x1C, TCvPaletteType::ptV10, {255, 0, 0}},
      {0x1C, TCvPaletteType::ptV11, {255, 0, 0}},    {0x00, TCvPaletteType::ptV11Gray, Gray(0)},
      {0x6D, TCvPaletteType::ptV10, Gray(109)},      {0x92, TCvPaletteType::ptV10, Gray(146)},
      {0x03, TCvPaletteType::ptRGB888, {0, 0, 255}},  // any other type reads as "v1.0"
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Code));
    EXPECT_EQ(GetULAplusColor(c.Code, c.Type), c.Color);
  }
}

TEST(ULAPlusColors, FullPalettes) {
  // For both colour types the 256-entry palette must match GetULAplusColor code by code. Code 109
  // must be gray 109 in both.
  for (const TCvPaletteType type : {TCvPaletteType::ptV10, TCvPaletteType::ptV11}) {
    TCvPalette256 palette;
    GetULAplusPalette(palette, type);
    ASSERT_EQ(palette.Count(), 256);
    EXPECT_EQ(palette.GetStdRGB(109), Gray(109));
    for (int32_t code = 0; code < 256; ++code) EXPECT_EQ(palette.GetStdRGB(code), GetULAplusColor(uint8_t(code), type));
  }
  // Under the gray type the blue-only code 3 becomes a dark gray: equal channels, strictly between
  // 0 and 128.
  TCvPalette256 gray;
  GetULAplusPalette(gray, TCvPaletteType::ptV11Gray);
  ASSERT_EQ(gray.Count(), 256);
  const TCvStdRGBColor blue = gray.GetStdRGB(3);
  EXPECT_EQ(blue.R, blue.G);
  EXPECT_EQ(blue.G, blue.B);
  EXPECT_GT(blue.R, 0);
  EXPECT_LT(blue.R, 128);
}

TEST(ULAPlusColors, GraySubPalettes) {
  struct TCase {
    TCvPaletteType Type;
    int32_t Count;
    std::vector<TCvStdRGBColor> Expected;  // empty: eight entries checked by order only
  };
  // Count 0 asks for the plain gray levels, four of them, whose middle two differ between "v1.0"
  // and "v1.1". Count 100 yields eight entries.
  const TCase cases[] = {
      {TCvPaletteType::ptV10, 0, {Gray(0), Gray(109), Gray(146), Gray(255)}},
      {TCvPaletteType::ptV11, 0, {Gray(0), Gray(109), Gray(182), Gray(255)}},
      {TCvPaletteType::ptV10, 100, {}},
      {TCvPaletteType::ptV11, 100, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Count);
    TCvPalette256 palette;
    // The seeded colour (1, 2, 3) must not survive: the exact counts below prove the call replaces
    // the palette rather than appending to it.
    palette.AddRGB(1, 2, 3);
    GetULAplusSubPalette(palette, c.Type, c.Count);
    if (!c.Expected.empty()) {
      ASSERT_EQ(palette.Count(), int32_t(c.Expected.size()));
      for (size_t i = 0; i < c.Expected.size(); ++i) EXPECT_EQ(palette.GetStdRGB(int32_t(i)), c.Expected[i]);
      continue;
    }
    // The eight grays must each exist in the full palette and rise strictly in luminance.
    ASSERT_EQ(palette.Count(), 8);
    TCvPalette256 full;
    GetULAplusPalette(full, c.Type);
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_GE(full.FindStdRGB(palette.GetStdRGB(i)), 0);
      if (i > 0) {
        EXPECT_GT(palette.PColors(i)->GetLuminance(), palette.PColors(i - 1)->GetLuminance());
      }
    }
  }
  // The gray type with count 0 is rejected with an invalid-parameter error, and the palette keeps
  // its single seeded entry.
  TCvPalette256 untouched;
  untouched.AddRGB(1, 2, 3);
  EXPECT_TRUE(IsOSError([&] { GetULAplusSubPalette(untouched, TCvPaletteType::ptV11Gray, 0); },
                        ERROR_INVALID_PARAMETER_CODE));
  EXPECT_EQ(untouched.Count(), 1);
}

// --- Cells and screens ---

TEST(ULAPlusCells, CandidateLists) {
  // With 64 distinct colours the list holds 64 solids plus 4 CLUTs x 8 papers x 8 inks = 256
  // pairs.
  TCvPalette256 distinct;
  for (int32_t i = 0; i < 64; ++i) distinct.AddRGB(uint8_t(i * 4), uint8_t(255 - i), uint8_t(i));
  EXPECT_EQ(TCvULAPlusPalette64List(&distinct, false).Count(), 64 + 256);

  TCvPalette256 sixteen;
  for (int32_t i = 0; i < 16; ++i) sixteen.AddRGB(uint8_t(i * 16), 0, 0);
  // With 16 colours only CLUT 0 exists: 16 solids plus 8 x 8 = 64 pairs.
  EXPECT_EQ(TCvULAPlusPalette64List(&sixteen, false).Count(), 16 + 64);

  // Entry 17 repeats entry 1; entries 20..23 are padding.
  TCvPalette256 repeated;
  for (int32_t i = 0; i < 32; ++i) repeated.AddRGB(uint8_t(i * 8), 10, 10);
  repeated.PColors(17)->SetStdRGB(repeated.GetStdRGB(1));
  for (int32_t i = 20; i < 24; ++i) repeated.PColors(i)->Skip = true;
  TCvULAPlusPalette64List list(&repeated, false);
  // 32 - 4 padded - 1 repeated solids; CLUT 0: 64 pairs; CLUT 1: paper 16..19 and 24..27... minus padding.
  EXPECT_EQ(list.Count(), 27 + 64 + 4 * 8);
  // No candidate may use a padding entry 20..23 on either side. The colour repeated at entry 17
  // must appear as exactly one solid, kept at entry 1.
  int32_t solidsOfColor1 = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const auto* pair = static_cast<const TCvCellPaperIncPalette*>(list.GetPalette(i));
    EXPECT_FALSE(pair->Paper() >= 20 && pair->Paper() < 24);
    EXPECT_FALSE(pair->Ink() >= 20 && pair->Ink() < 24);
    if (pair->Solid() && pair->Paper() % 16 == 1) {
      ++solidsOfColor1;
      EXPECT_EQ(pair->Paper(), 1);
    }
  }
  EXPECT_EQ(solidsOfColor1, 1);

  // The allowed-colour filter.
  TCvPalette256 allowed;
  // Only sixteen's colours 0 and 9 are allowed, leaving solid 0, solid 9 and, last at index 2, the
  // pair with paper 0 and ink 9 (ink half of CLUT 0).
  allowed.AddStdRGB(sixteen.GetStdRGB(0));
  allowed.AddStdRGB(sixteen.GetStdRGB(9));
  TCvULAPlusPalette64List filtered(&sixteen, &allowed);
  ASSERT_EQ(filtered.Count(), 3);
  const auto* pair = static_cast<const TCvCellPaperIncPalette*>(filtered.GetPalette(2));
  EXPECT_EQ(pair->Paper(), 0);
  EXPECT_EQ(pair->Ink(), 9);
}

TEST(ULAPlusCells, AttributesAndScreenBits) {
  TCvPalette256 palette;
  for (int32_t i = 0; i < 64; ++i) palette.AddRGB(uint8_t(i * 4), 0, 0);
  auto options = TCvULAPlusEngine().CreateOptions();
  options->SetPalette(&palette);
  TBitmap32 picture(256, 192);
  TCvULAPlusImage image(8, 8, picture, options.get());
  // 6976 bytes: 6144 of bitmap, 768 of attributes from 6144, and a 64-byte colour table from 6912.
  std::vector<uint8_t> buffer(6976, 0);
  TCvULAPlusScreen screen(buffer);

  // Paper 17 and ink 29 both lie in CLUT 1 (entries 16..31). CLUT 1 gives 0x40, paper 17 - 16 = 1
  // gives 0x08 and ink 29 - 24 = 5 gives 0x05, so the attribute is 0x4D. It lands at 6144 + row *
  // 32 + column.
  TCvCellPaperIncPalette pair(&palette, 17, 29);
  EXPECT_EQ(image.WriteCellAttr(&screen, 3, 2, &pair), 0x4D);
  EXPECT_EQ(buffer[6144 + 2 * 32 + 3], 0x4D);
  // Paper 17 lies in CLUT 1 but ink 45 in CLUT 2, so no single attribute can hold both.
  TCvCellPaperIncPalette across(&palette, 17, 45);
  EXPECT_TRUE(IsOSError([&] { image.WriteCellAttr(&screen, 0, 0, &across); }, ERROR_INVALID_PARAMETER_CODE));

  struct TCase {
    int32_t Entry;
    uint8_t Attr;
    uint8_t Bits;
  };
  // Entry 56 is ink 0 of CLUT 3, giving attribute 0xC0 and all-ink bits 0xFF. Entry 50 is paper 2
  // of CLUT 3, giving 0xC0 | 2 << 3 = 0xD0 and all-paper bits 0x00.
  for (const TCase& c : {TCase{56, 0xC0, 0xFF}, TCase{50, 0xD0, 0x00}}) {
    SCOPED_TRACE(c.Entry);
    // The bitmap is pre-filled with 0x5A so both results prove every bit was written, set or
    // cleared.
    std::fill(buffer.begin(), buffer.begin() + 6144, uint8_t(0x5A));
    auto solid = TCvCellPaperIncPalette::CreateEx(&palette, c.Entry, c.Entry, true, c.Entry % 16 < 8);
    EXPECT_EQ(image.WriteCellAttr(&screen, 0, 0, solid.get()), c.Attr);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) image.WriteScreenPixel(&screen, x, y, solid.get(), 0);
    // ZxLineOffset(y) is the bitmap offset of pixel row y, here for column 0 of the top-left cell.
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(buffer[size_t(ZxLineOffset(y))], c.Bits);
  }
}

TEST(ULAPlusCells, TwoColourScreenAndTimexAttributes) {
  // 12352 bytes: a 6144-byte bitmap, a 6144-byte per-row attribute area from 6144, then 64 table
  // bytes. Row r of column 0 sits at 6144 + ZxLineOffset(r), e.g. row 1 at 6400 and row 64 at
  // 8192.
  std::vector<uint8_t> buffer(12352, 0);
  TCvULAPlusExtendedScreen screen(buffer);
  struct TCase {
    int32_t Row;
    size_t Offset;
  };
  for (const TCase& c : {TCase{1, 6400}, TCase{8, 6176}, TCase{64, 8192}, TCase{0, 6144}}) {
    screen.SetAttr(0, c.Row, 0x40 + c.Row);
    EXPECT_EQ(buffer[c.Offset], 0x40 + c.Row) << c.Row;
    EXPECT_EQ(screen.GetAttr(0, c.Row), 0x40 + c.Row);
  }
  // Mirrored, column 0 is stored at the last byte of its 32-byte row.
  screen.SetMirrored(true);
  screen.SetAttr(0, 1, 0x11);
  EXPECT_EQ(buffer[6400 + 31], 0x11);
  screen.SetMirrored(false);

  // In two-colour mode only entries 5 and 30 are accepted. Here entry 5 at x = 0 sets the top bit,
  // entry 30 at x = 1 leaves bit 0x40 clear, giving 0x80, and any other entry throws.
  screen.SetTwoColorMode(5, 30, true);
  screen.SetPixel(0, 0, 5);
  screen.SetPixel(1, 0, 30);
  EXPECT_EQ(buffer[0], 0x80);
  EXPECT_TRUE(IsOSError([&] { screen.SetPixel(2, 0, 6); }, ERROR_INVALID_PARAMETER_CODE));
}

// --- The 17-colour layout and the colour table ---

TEST(ULAPlusLayout, SeventeenColourTables) {
  // Entry g * 8 + i must hold colour starts[g] + i, or be a black Skip entry when that colour is
  // past count. For 17 colours this puts papers 0..7 with inks 1..8 in CLUT 0, papers 0..7 with
  // inks 9..16 in CLUT 1, and papers 8..15 with inks 9..16 in CLUT 2.
  for (const int32_t count : {9, 17}) {
    SCOPED_TRACE(count);
    auto options = TCvULAPlusEngine().CreateOptions();
    TCvPalette256 colors;
    for (int32_t i = 0; i < count; ++i) colors.AddRGB(uint8_t(10 + i), 0, 0);
    options->SetPalette(&colors);
    TCvULAPlusEngine::LayoutPalette17(options.get());
    const TCvPalette256* main = options->GetPalette();
    const std::vector<int32_t> starts = count == 9 ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0, 1, 0, 9, 8, 9};
    ASSERT_EQ(main->Count(), int32_t(8 * starts.size()));
    for (size_t g = 0; g < starts.size(); ++g)
      for (int32_t i = 0; i < 8; ++i) {
        const int32_t entry = int32_t(g) * 8 + i, colour = starts[g] + i;
        EXPECT_EQ(main->PColors(entry)->Skip, colour >= count) << entry;
        EXPECT_EQ(main->GetStdRGB(entry), colour < count ? colors.GetStdRGB(colour) : Gray(0)) << entry;
      }
  }
  // More than 17 colours cannot be laid out and raise an invalid-parameter error.
  auto options = TCvULAPlusEngine().CreateOptions();
  TCvPalette256 many;
  for (int32_t i = 0; i < 18; ++i) many.AddRGB(uint8_t(i), 0, 0);
  options->SetPalette(&many);
  EXPECT_TRUE(IsOSError([&] { TCvULAPlusEngine::LayoutPalette17(options.get()); }, ERROR_INVALID_PARAMETER_CODE));
}

// Each ordered pair of distinct colours among the 17 must resolve to one paper and one ink in a
// common CLUT. Pair (0, 12), for example, can only be paper 0 with ink 12 in CLUT 1.
TEST(ULAPlusLayout, EveryPairOfTheSeventeenSharesACLUT) {
  auto options = TCvULAPlusEngine().CreateOptions();
  TCvPalette256 colors;
  for (int32_t i = 0; i < 17; ++i) colors.AddRGB(uint8_t(10 * i), 1, 2);
  options->SetPalette(&colors);
  TCvULAPlusEngine::LayoutPalette17(options.get());
  const TCvPalette256* laid = options->GetPalette();
  std::vector<uint8_t> buffer(6976, 0);
  TCvULAPlusScreen screen(buffer);
  for (int32_t a = 0; a <= 16; ++a)
    for (int32_t b = 0; b <= 16; ++b) {
      if (a == b) continue;
      SCOPED_TRACE(std::to_string(a) + "," + std::to_string(b));
      int32_t index0 = a, index1 = b;
      bool swapped = false;
      // FindClutAttribute rewrites index0 and index1 into laid-out entries. The swapped flag tells
      // which of them became the ink.
      TCvULAPlusEngine::FindClutAttribute(&screen, 8, index0, index1, swapped);
      EXPECT_EQ(laid->GetStdRGB(index0), colors.GetStdRGB(a));
      EXPECT_EQ(laid->GetStdRGB(index1), colors.GetStdRGB(b));
      const int32_t paper = swapped ? index1 : index0, ink = swapped ? index0 : index1;
      // This equality holds only when paper % 16 is below 8, i.e. the paper half of its CLUT.
      EXPECT_EQ(paper % 16, paper % 16 % 8);  // a paper entry
      EXPECT_GE(ink % 16, 8);
      const uint8_t attr = ULAPlusAttr(paper, ink);
      // The attribute is checked at the first and the last of the 768 attribute bytes.
      EXPECT_EQ(buffer[6144], attr);
      EXPECT_EQ(buffer[6144 + 767], attr);
    }
  // Two equal colours have no paper-ink pair and are rejected.
  int32_t same0 = 0, same1 = 0;
  bool swapped = false;
  EXPECT_TRUE(IsOSError([&] { TCvULAPlusEngine::FindClutAttribute(&screen, 8, same0, same1, swapped); },
                        ERROR_INVALID_PARAMETER_CODE));
}

TEST(ULAPlusLayout, ColourTableStoresInkFirst) {
  TCvPalette256 full;
  GetULAplusPalette(full, TCvPaletteType::ptV11);
  // Entry n shows code 3 n + 1 (distinct colours under "v1.1").
  TCvPalette256 main;
  // Codes 3n + 1 reach at most 190, so every entry has its own code.
  for (int32_t n = 0; n < 64; ++n) main.AddStdRGB(full.GetStdRGB(3 * n + 1));
  main.PColors(8)->Skip = true;
  auto options = TCvULAPlusEngine().CreateOptions();
  options->SetPalette(&main);
  std::vector<uint8_t> buffer(6976, 0xEE);
  TCvULAPlusEngine engine;
  engine.WritePalette(options.get(), &full, buffer);
  for (int32_t c = 0; c < 4; ++c)
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t ink = 16 * c + 8 + i, paper = 16 * c + i;
      // Within CLUT c, table bytes 16c + 0..7 hold the ink entries 16c + 8..15 and bytes 16c +
      // 8..15 hold the papers. So skipped entry 8 leaves byte 6912 at its 0xEE fill, while byte
      // 6920 gets entry 0's code 1.
      EXPECT_EQ(buffer[size_t(6912 + 16 * c + i)], ink == 8 ? 0xEE : 3 * ink + 1) << c << "," << i;
      EXPECT_EQ(buffer[size_t(6912 + 16 * c + 8 + i)], 3 * paper + 1) << c << "," << i;
    }
  // A colour absent from the full palette has no code, so WritePalette throws.
  main.PColors(5)->SetStdRGB({1, 2, 3});
  options->SetPalette(&main);
  EXPECT_THROW(engine.WritePalette(options.get(), &full, buffer), Exception);
}

// --- The 64-colour search ---

TEST(ULAPlusSearch, PairListOfTwoColours) {
  TCvPalette256 palette;
  palette.AddRGB(0, 0, 0);
  palette.AddRGB(255, 255, 255);
  TCvULAPlusPreparePaletteList list(&palette);
  // Solids come first, (0, 0) then (1, 1), followed by the one two-colour pair (0, 1).
  ASSERT_EQ(list.Count(), 3);
  const std::pair<int32_t, int32_t> expected[] = {{0, 0}, {1, 1}, {0, 1}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list.GetPalette(i)->Paper(), expected[i].first);
    EXPECT_EQ(list.GetPalette(i)->Ink(), expected[i].second);
  }
  list.GetPalette(1)->InkCount = 1;
  // Only the candidate given a non-zero ink count survives RemoveUnused.
  list.RemoveUnused();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetPalette(0)->Paper(), 1);
}

TEST(ULAPlusSearch, HalvesNeverHoldMoreThanEight) {
  // Twenty two-colour pairs of distinct colours and five singles in one
  // cluster: 20 papers, 20 inks and 5 more colours reduce to 8 + 8.
  TCvPalette256 palette;
  for (int32_t i = 0; i < 50; ++i) palette.AddRGB(uint8_t(i * 5), uint8_t(255 - i * 5), uint8_t(i * 3));
  TCvPalette256 full;
  GetULAplusPalette(full, TCvPaletteType::ptV11);
  TCvULAPlusPreparePaletteList list(&palette);
  TCvULAPlusQuantization search;
  search.Start(nullptr, nullptr, &list, false, &full);
  TCvULAPlusCluster* cluster = search.GetCluster(0);
  for (int32_t i = 0; i < list.Count(); ++i) {
    TCvULAPlusColor* pair = list.GetPalette(i);
    // Kept: the five solids 40..44 and the twenty pairs (2k, 2k + 1) for k below 20.
    const bool wanted = pair->Solid() ? pair->Paper() >= 40 && pair->Paper() < 45
                                      : pair->Paper() < 40 && pair->Paper() % 2 == 0 && pair->Ink() == pair->Paper() + 1;
    if (!wanted) continue;
    // Usage counts are set by hand because UpdateMiddle runs without any conversion.
    pair->PaperCount = 10;
    pair->InkCount = 5;
    cluster->Add(pair);
  }
  ASSERT_EQ(cluster->Count(), 25);
  // UpdateMiddle must cut each half to eight colours, all taken from the full "v1.1" palette.
  cluster->UpdateMiddle();
  EXPECT_EQ(cluster->PaperPalette()->Count(), 8);
  EXPECT_EQ(cluster->InkPalette()->Count(), 8);
  for (const TCvPalette256* half : {cluster->PaperPalette(), cluster->InkPalette()})
    for (int32_t i = 0; i < half->Count(); ++i) EXPECT_GE(full.FindStdRGB(half->GetStdRGB(i)), 0);
}

TEST(ULAPlusSearch, EveryResultHasSixtyFourSortedEntries) {
  TCvULAPlusEngine engine;
  const TBitmap32 picture = Rich();
  TRun run = Convert(engine, picture, [](TCvDestEngineOptions& o) {
    o.SetPaletteMode(TCvPaletteMode::pmColor64);
  });
  const TCvPalette256* palette = run.Options->GetPalette();
  // The palette is eight halves of eight. In each half, non-skipped entries come first in
  // non-decreasing luminance, and more than 32 entries must be used overall.
  ASSERT_EQ(palette->Count(), 64);
  int32_t used = 0;
  for (int32_t half = 0; half < 8; ++half) {
    int32_t inHalf = 0;
    for (int32_t i = 0; i < 8; ++i) {
      const TCvColor* c = palette->PColors(8 * half + i);
      if (c->Skip) continue;
      ++inHalf;
      EXPECT_EQ(i, inHalf - 1) << "padding comes last";
      if (i > 0) {
        EXPECT_GE(c->GetLuminance(), palette->PColors(8 * half + i - 1)->GetLuminance());
      }
    }
    used += inHalf;
  }
  EXPECT_GT(used, 32);
}

TEST(ULAPlusSearch, SameFileWithOneProcessorAndWithAll) {
  TCvULAPlusEngine engine;
  const TBitmap32 picture = Rich();
  const auto setUp = [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmColor64); };
  // The processor count is saved and restored around two runs. The file must be byte-identical
  // whether the search is split over eight processors or one.
  const int32_t processors = ProcessorCount();
  SetProcessorCountForTesting(8);
  const TRun parallel = Convert(engine, picture, setUp);
  SetProcessorCountForTesting(1);
  const TRun serial = Convert(engine, picture, setUp);
  SetProcessorCountForTesting(processors);
  EXPECT_EQ(serial.File, parallel.File);
}

// --- Writers ---

TEST(ULAPlusWriter, ModesAndOptions) {
  TCvULAPlusEngine plain;
  TCvULAPlusTimexEngine timex;
  EXPECT_EQ(plain.GetPlatformName(), "ZX Spectrum UlaPlus");
  EXPECT_EQ(timex.GetPlatformName(), "ZX Spectrum UlaPlus");
  EXPECT_EQ(plain.GetModeName(), "256x192x8 (8x8)");
  EXPECT_EQ(timex.GetModeName(), "256x192x8 (8x1)");
  // 6976 bytes for 8x8 attributes, 12352 for one attribute per pixel row.
  EXPECT_EQ(plain.GetFileSize(), 6976);
  EXPECT_EQ(timex.GetFileSize(), 12352);
  auto options = plain.CreateOptions();
  EXPECT_EQ(options->PaletteType(), TCvPaletteType::ptV11);
  EXPECT_EQ(options->PaletteMode(), TCvPaletteMode::pmColor17);
  EXPECT_EQ(options->ErrorDiffusion(), 80);
  EXPECT_EQ(options->GetPalette()->Count(), 256);
  EXPECT_EQ(options->GetFullPalette()->GetCount(), 256);
  auto timexOptions = timex.CreateOptions();
  EXPECT_EQ(timexOptions->GetCellHeight(), 1);
  EXPECT_EQ(timexOptions->DitherMethod(), TCvDitherMethod::dmJarvisJudiceNinke);
  EXPECT_FALSE(timexOptions->LimitErrorInsideBlock());
  EXPECT_FALSE(timexOptions->LimitErrorAtBlockBoundary());
  options->BeginUpdate();
  options->SetPaletteType(TCvPaletteType::ptV10);
  options->SetPaletteMode(TCvPaletteMode::pmGray);
  options->EndUpdate();
  // Gray mode under "v1.0" leaves the four gray levels.
  EXPECT_EQ(options->GetPalette()->Count(), 4);
  options->BeginUpdate();
  options->SetPaletteMode(TCvPaletteMode::pmColor64);
  options->EndUpdate();
  // In 64-colour mode the full palette stays empty.
  EXPECT_EQ(options->GetFullPalette()->GetCount(), 0);
}

TEST(ULAPlusWriter, DefaultFileKeepsCLUT3Empty) {
  TRun run = Convert(TCvULAPlusEngine(), Rich(), [](TCvDestEngineOptions&) {});
  ASSERT_EQ(run.File.size(), 6976u);
  int32_t nonZero = 0;
  // A default run fills CLUTs 0..2 at most (48 bytes). More than 16 non-zero bytes shows more than
  // CLUT 0 is used, and the 16 CLUT 3 bytes stay zero.
  for (size_t i = 6912; i < 6976; ++i) nonZero += run.File[i] != 0;
  EXPECT_LE(nonZero, 48);
  EXPECT_GT(nonZero, 16);
  for (size_t i = 6960; i < 6976; ++i) EXPECT_EQ(run.File[i], 0) << i;
}

TEST(ULAPlusWriter, FewColoursUseCLUT0Only) {
  const TBitmap32 picture =
      Bands({CvColor32(0, 0, 0), CvColor32(255, 0, 0), CvColor32(0, 255, 0), CvColor32(255, 255, 255)});
  for (const TCvPaletteType type : Kinds) {
    TRun run = Convert(TCvULAPlusEngine(), picture, [type](TCvDestEngineOptions& o) { o.SetPaletteType(type); });
    ASSERT_EQ(run.File.size(), 6976u);
    // Four colours need only CLUT 0: a 16-entry palette, table bytes past 6927 zero, and no
    // attribute with CLUT bits 0xC0 set.
    EXPECT_EQ(run.Options->GetPalette()->Count(), 16);
    for (size_t i = 6928; i < 6976; ++i) EXPECT_EQ(run.File[i], 0) << i;
    for (size_t i = 6144; i < 6912; ++i) EXPECT_EQ(run.File[i] & 0xC0, 0) << i;
    if (type == TCvPaletteType::ptV11Gray) {
      const std::set<uint8_t> codes(run.File.begin() + 6912, run.File.begin() + 6928);
      EXPECT_TRUE(codes.count(255));
      EXPECT_TRUE(codes.count(0));
    }
  }
}

TEST(ULAPlusWriter, GrayModeWritesExactGrays) {
  TRun run = Convert(TCvULAPlusEngine(), Rich(), [](TCvDestEngineOptions& o) {
    o.SetPaletteType(TCvPaletteType::ptV10);
    o.SetPaletteMode(TCvPaletteMode::pmGray);
  });
  ASSERT_EQ(run.File.size(), 6976u);
  // Gray mode under "v1.0" may write only these four codes, and only into CLUT 0's 16 bytes.
  const std::set<uint8_t> allowed{0, 109, 146, 255};
  for (size_t i = 6912; i < 6976; ++i) {
    EXPECT_TRUE(allowed.count(run.File[i])) << i;
    if (i >= 6928) {
      EXPECT_EQ(run.File[i], 0) << i;
    }
  }
}

TEST(ULAPlusWriter, TimexFileLayout) {
  const TBitmap32 picture = Bands({CvColor32(0, 0, 255), CvColor32(255, 255, 0)});
  TRun run = Convert(TCvULAPlusTimexEngine(), picture, [](TCvDestEngineOptions&) {});
  ASSERT_EQ(run.File.size(), 12352u);
  // Row 1 of column 0 is blue: its attribute at 6400 names blue's entry.
  const TCvPalette256* palette = run.Options->GetPalette();
  // Column 0 is blue since x < 128. The CLUT comes from the top two bits, and the row's first
  // bitmap bit picks the ink (8 + attr & 7) or paper ((attr >> 3) & 7) entry.
  const uint8_t attr = run.File[6400];
  const int32_t clut = attr >> 6;
  const bool ink = (run.File[size_t(ZxLineOffset(1))] & 0x80) != 0;
  const int32_t entry = clut * 16 + (ink ? 8 + (attr & 7) : (attr >> 3) & 7);
  EXPECT_EQ(palette->GetStdRGB(entry), GetULAplusColor(0x03, TCvPaletteType::ptV11));
  // The colour table occupies the last 64 bytes, from 12288, and must not be all zero.
  EXPECT_NE(std::vector<uint8_t>(run.File.begin() + 12288, run.File.end()), std::vector<uint8_t>(64, 0));
}

TEST(ULAPlusWriter, FlatAndFewColourPicturesInEveryMode) {
  struct TPicture {
    const char* Name;
    std::vector<TColor32> Colors;
  };
  const TPicture pictures[] = {
      {"black", {CvColor32(0, 0, 0)}},
      {"white", {CvColor32(255, 255, 255)}},
      {"red", {CvColor32(255, 0, 0)}},
      {"two", {CvColor32(0, 0, 255), CvColor32(255, 255, 0)}},
      {"three", {CvColor32(0, 0, 0), CvColor32(0, 255, 0), CvColor32(255, 0, 255)}},
  };
  // Without dithering the preview must show exactly the input colours. In gray mode each input is
  // grayed and snapped to the nearest of the four "v1.1" grays first.
  for (const TPicture& p : pictures)
    for (const TCvPaletteMode mode : Modes) {
      SCOPED_TRACE(std::string(p.Name) + " mode " + std::to_string(int(mode)));
      TRun run = Convert(TCvULAPlusEngine(), Bands(p.Colors), [mode](TCvDestEngineOptions& o) {
        o.SetPaletteMode(mode);
        o.SetDitherMethod(TCvDitherMethod::dmNone);
      });
      ASSERT_EQ(run.File.size(), 6976u);
      ASSERT_NE(run.Result, nullptr);
      std::vector<TCvStdRGBColor> expected;
      for (const TColor32 c : p.Colors) {
        // TColor32 holds red in bits 16..23, green in 8..15 and blue in 0..7.
        TCvStdRGBColor rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        if (mode == TCvPaletteMode::pmGray) {
          TCvColor gray;
          gray.InitStdRGB(rgb);
          gray.MakeGray();
          TCvPalette256 grays;
          GetULAplusSubPalette(grays, TCvPaletteType::ptV11, 0);
          rgb = grays.GetStdRGB(grays.FindNearest(gray.GetLinRGB()));
        }
        expected.push_back(rgb);
      }
      std::vector<TCvStdRGBColor> shown = PreviewColors(*run.Result);
      std::sort(shown.begin(), shown.end(), [](auto A, auto B) { return std::tie(A.R, A.G, A.B) < std::tie(B.R, B.G, B.B); });
      std::sort(expected.begin(), expected.end(), [](auto A, auto B) { return std::tie(A.R, A.G, A.B) < std::tie(B.R, B.G, B.B); });
      // Two inputs can snap to the same gray, so duplicates are dropped before comparing the
      // sorted lists.
      expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
      EXPECT_EQ(shown, expected);
    }
}

}  // namespace ula_plus_writer_test
