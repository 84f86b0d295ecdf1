// The Commodore 64 palettes and writers: the colour tables and subsets, the
// ".art" and ".koa" layouts byte by byte, the candidate lists, the choice
// of the multicolour background, and conversions of small pictures.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "WesternWriterSupport.h"
#include "core/CvExceptions.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/western/CvPlatformCommodore64.h"
#include "platforms/western/CvSavePlatformCommodore64.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace commodore64_writers_test {

using namespace CvPlatformCommodore64;
using namespace CvSavePlatformCommodore64;
using namespace western_writer_test;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;

// Palette entry AIndex as 0xRRGGBB, so expectations can be hex literals.
uint32_t RGB(const TCvPalette256& APalette, int32_t AIndex) {
  const TCvStdRGBColor c = APalette.GetStdRGB(AIndex);
  return (uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B;
}

// All entries in palette order, so one vector compare checks both the colours and their order.
std::vector<uint32_t> RGBs(const TCvPalette256& APalette) {
  std::vector<uint32_t> colors;
  for (int32_t i = 0; i < APalette.Count(); ++i) colors.push_back(RGB(APalette, i));
  return colors;
}

// ---------------------------------------------------------------------------
// Palettes

TEST(Commodore64Palettes, SubsetsOfBothKinds) {
  struct TCase {
    const char* Name;
    void (*Get)(TCvPalette256&, TCvPaletteType);
    T Kind;
    std::vector<uint32_t> Colors;
  };
  const TCase cases[] = {
      {"gray 4 dark", &GetCommodore64Gray4Palette, T::ptCommandore64Dark, {0x000000, 0x6C6C6C, 0x959595, 0xFFFFFF}},
      {"gray 4 light", &GetCommodore64Gray4Palette, T::ptCommandore64Light, {0x000000, 0x777777, 0xBBBBBB, 0xFFFFFF}},
      {"gray 5 dark",
       &GetCommodore64Gray5Palette,
       T::ptCommandore64Dark,
       {0x000000, 0x444444, 0x6C6C6C, 0x959595, 0xFFFFFF}},
      {"no gray light",
       &GetCommodore64NoGrayPalette,
       T::ptCommandore64Light,
       {0x000000, 0xFFFFFF, 0x880000, 0xAAFFEE, 0xCC44CC, 0x00CC55, 0x0000AA, 0xEEEE77, 0xDD8855, 0x664400, 0xFF7777,
        0xAAFF66, 0x0088FF}},
      {"all dark",
       &GetCommodore64Palette,
       T::ptCommandore64Dark,
       {0x000000, 0xFFFFFF, 0x68372B, 0x70A4B2, 0x6F3D86, 0x588D43, 0x352879, 0xB8C76F, 0x6F4F25, 0x433900, 0x9A6759,
        0x444444, 0x6C6C6C, 0x9AD284, 0x6C5EB5, 0x959595}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCvPalette256 palette;
    // A stray entry goes in first. No expected list holds it, so each getter must clear the
    // palette before filling it.
    palette.AddStdRGB({1, 2, 3});
    c.Get(palette, c.Kind);
    EXPECT_EQ(RGBs(palette), c.Colors);
  }
  // The grays are 11, 12 and 15. Black 0 and white 1 do not count as grays, which is why the
  // no-gray palette keeps them.
  EXPECT_TRUE(IsCommodore64Gray(11) && IsCommodore64Gray(12) && IsCommodore64Gray(15));
  EXPECT_FALSE(IsCommodore64Gray(0) || IsCommodore64Gray(1) || IsCommodore64Gray(13) || IsCommodore64Gray(14));
}

TEST(Commodore64Palettes, OtherKindIsAnInternalErrorWithThePaletteEmpty) {
  for (auto get : {&GetCommodore64Palette, &GetCommodore64NoGrayPalette, &GetCommodore64Gray5Palette,
                   &GetCommodore64Gray4Palette}) {
    TCvPalette256 palette;
    palette.AddStdRGB({1, 2, 3});
    try {
      get(palette, static_cast<T>(88));
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Internal error");
    }
    // Even when it fails, the getter leaves the palette empty rather than holding the stray entry.
    EXPECT_EQ(palette.Count(), 0);
  }
}

// ---------------------------------------------------------------------------
// Screens

TEST(Commodore64Screens, FreshFiles) {
  // Both buffers start as 0xEE, so any byte the constructors leave unset shows up in the checks
  // below.
  TBytes art(9003, 0xEE), koa(10003, 0xEE);
  // The second argument, 7, lands as the border byte at offset 9002.
  TCvCommandore320x200Screen hires(art, 7);
  TCvCommandore160x200Screen multi(koa);
  EXPECT_EQ(art[0], 0x00);
  EXPECT_EQ(art[1], 0x20);
  EXPECT_EQ(koa[0], 0x00);
  EXPECT_EQ(koa[1], 0x60);
  EXPECT_EQ(art[9002], 7);
  for (size_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(art[8002 + i], 0x10) << i;
    ASSERT_EQ(koa[8002 + i], 0x10) << i;
    // Multicolour files also get colour RAM 0 at 9002 to 10001. Both layouts share the screen 0x10
    // and a zero bitmap.
    ASSERT_EQ(koa[9002 + i], 0) << i;
  }
  EXPECT_EQ(std::count(art.begin() + 2, art.begin() + 8002, 0), 8000);
  EXPECT_EQ(std::count(koa.begin() + 2, koa.begin() + 8002, 0), 8000);
  EXPECT_EQ(koa[10002], 0);
  // A file of another size is an internal error, never a write past its end.
  TBytes shortFile(9002, 0);
  // 9002 bytes is one short of the hires size.
  EXPECT_THROW(TCvCommandore320x200Screen(shortFile, 0), Exception);
}

TEST(Commodore64Screens, PixelsAndCellBytesLandInTheLayout) {
  struct TCase {
    const char* Name;
    bool Multicolor;
    bool Mirrored;
    std::function<void(TCvCellScreen&)> Write;
    size_t Offset;
    uint8_t Byte;
  };
  const TCase cases[] = {
      {"hires (0, 0)", false, false, [](TCvCellScreen& S) { S.SetPixel(0, 0, 1); }, 2, 0x80},
      {"hires (8, 0)", false, false, [](TCvCellScreen& S) { S.SetPixel(8, 0, 1); }, 10, 0x80},
      {"hires (0, 8)", false, false, [](TCvCellScreen& S) { S.SetPixel(0, 8, 1); }, 322, 0x80},
      {"hires (13, 9)", false, false, [](TCvCellScreen& S) { S.SetPixel(13, 9, 1); }, 2 + 320 + 8 + 1, 0x04},
      {"hires mirrored (0, 0)", false, true, [](TCvCellScreen& S) { S.SetPixel(0, 0, 1); }, 2 + 39 * 8, 0x01},
      {"hires attribute", false, false, [](TCvCellScreen& S) { S.SetAttr(3, 2, 0xAB); }, 8002 + 80 + 3, 0xAB},
      {"hires mirrored attribute", false, true, [](TCvCellScreen& S) { S.SetAttr(0, 24, 0x5E); }, 8002 + 960 + 39,
       0x5E},
      // Entry 0 of a cell candidate is pair 11, entry 3 pair 00.
      {"multicolour entry 0", true, false, [](TCvCellScreen& S) { S.SetPixel(0, 0, 0); }, 2, 0xC0},
      {"multicolour entry 1 at 1", true, false, [](TCvCellScreen& S) { S.SetPixel(1, 0, 1); }, 2, 0x20},
      {"multicolour entry 2 at 3", true, false, [](TCvCellScreen& S) { S.SetPixel(3, 0, 2); }, 2, 0x01},
      {"multicolour entry 3 over 0", true, false,
       [](TCvCellScreen& S) {
         S.SetPixel(2, 0, 0);
         // The second write replaces the pair rather than adding to it. Entry 3, pair 00, over
         // entry 0 leaves 0x00.
         S.SetPixel(2, 0, 3);
       },
       2, 0x00},
      {"multicolour (4, 9)", true, false, [](TCvCellScreen& S) { S.SetPixel(4, 9, 0); }, 2 + 320 + 8 + 1, 0xC0},
      {"multicolour direct", true, false,
       [](TCvCellScreen& S) {
         // With direct values, a value is written as its own pair: 1 at x = 1 gives 01 in bits 5
         // to 4, that is 0x10.
         static_cast<TCvCommandore160x200Screen&>(S).SetDirectValues(true);
         S.SetPixel(1, 0, 1);
       },
       2, 0x10},
      {"multicolour mirrored", true, true, [](TCvCellScreen& S) { S.SetPixel(0, 0, 0); }, 2 + 39 * 8, 0x03},
      {"multicolour screen memory", true, true, [](TCvCellScreen& S) { S.SetAttr(1, 1, 0x9C); }, 8002 + 40 + 38,
       0x9C},
      {"multicolour colour memory", true, true,
       [](TCvCellScreen& S) { static_cast<TCvCommandore160x200Screen&>(S).SetColorMemory(1, 1, 9); }, 9002 + 40 + 38,
       9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes file(c.Multicolor ? 10003 : 9003);
    std::unique_ptr<TCvCellScreen> screen;
    if (c.Multicolor)
      screen = std::make_unique<TCvCommandore160x200Screen>(file);
    else
      screen = std::make_unique<TCvCommandore320x200Screen>(file, 0);
    // The fresh layout is captured after construction, so only the change that Write makes is
    // compared.
    const TBytes fresh = file;
    screen->SetMirrored(c.Mirrored);
    c.Write(*screen);
    EXPECT_EQ(int(file[c.Offset]), int(c.Byte));
    // Restoring the target byte lets the whole-file compare catch any other byte that was touched.
    file[c.Offset] = fresh[c.Offset];
    EXPECT_EQ(file, fresh) << "other bytes changed";
  }
}

// ---------------------------------------------------------------------------
// Candidate lists

using TPair = std::pair<int32_t, int32_t>;

std::vector<TPair> Pairs(const TCvCellPaletteList& AList) {
  std::vector<TPair> pairs;
  for (int32_t i = 0; i < AList.Count(); ++i) {
    const auto* p = dynamic_cast<const TCvCellPaperIncPalette*>(AList.GetPalette(i));
    // Each hires candidate is recorded as (paper, ink).
    pairs.emplace_back(p->Paper(), p->Ink());
  }
  return pairs;
}

TEST(Commodore64Candidates, HiresLists) {
  TCvPalette256 colors;
  GetCommodore64Palette(colors, T::ptCommandore64Dark);
  // Five solid grays first, in the order 0, 11, 12, 15, 1, then each pair of two different grays
  // in that order: 5 + 10 = 15.
  const std::vector<TPair> gray{{0, 0},   {11, 11}, {12, 12}, {15, 15}, {1, 1},   {0, 11},  {0, 12}, {0, 15},
                                {0, 1},   {11, 12}, {11, 15}, {11, 1},  {12, 15}, {12, 1},  {15, 1}};
  EXPECT_EQ(Pairs(TCvCommandore320x200GrayPaletteList(&colors)), gray);

  const std::vector<TPair> withGrays = Pairs(TCvCommandore320x200ColorPaletteList(&colors, true));
  // 16 solids plus the 120 pairs of distinct colours. The solids fill indexes 0 to 15, the pairs
  // with 0 fill 16 to 30, and (1, 2) starts the pairs with 1 at 31.
  ASSERT_EQ(withGrays.size(), 136u);
  EXPECT_EQ(withGrays[15], TPair(15, 15));
  EXPECT_EQ(withGrays[16], TPair(0, 1));
  EXPECT_EQ(withGrays[31], TPair(1, 2));
  EXPECT_EQ(withGrays[135], TPair(14, 15));

  const std::vector<TPair> noGrays = Pairs(TCvCommandore320x200ColorPaletteList(&colors, false));
  // 13 non-gray solids plus 78 pairs make 91. The last solid, (14, 14), sits at 12.
  ASSERT_EQ(noGrays.size(), 91u);
  EXPECT_EQ(noGrays[12], TPair(14, 14));
  EXPECT_EQ(noGrays[13], TPair(0, 1));
  EXPECT_EQ(noGrays[90], TPair(13, 14));
  for (const TPair& p : noGrays) EXPECT_FALSE(IsCommodore64Gray(p.first) || IsCommodore64Gray(p.second));
}

TEST(Commodore64Candidates, MulticolorListHoldsTheBackgroundLast) {
  TCvPalette256 colors;
  GetCommodore64Palette(colors, T::ptCommandore64Light);
  for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
    SCOPED_TRACE(int(method));
    const TCvCommandore160x200ColorPaletteList list(&colors, 6, method);
    // cmV1 puts 16 one-colour candidates first; cmV2 has none.
    const int32_t solids = method == TCvCellMethod::cmV1 ? 16 : 0;
    // 455 is the number of ways to choose 3 of the 15 colours other than the background 6.
    ASSERT_EQ(list.Count(), solids + 455);
    for (int32_t i = 0; i < solids; ++i) {
      const auto* p = dynamic_cast<const TCvCellPalette4*>(list.GetPalette(i));
      EXPECT_EQ(p->ColorCount(), 1);
      // A solid candidate holds its colour in all four entries and reports one colour.
      for (int32_t e = 0; e < 4; ++e) EXPECT_EQ(p->GetIndex(e), i);
    }
    std::set<std::array<int32_t, 3>> triples;
    std::array<int32_t, 3> previous{-1, -1, -1};
    for (int32_t i = solids; i < list.Count(); ++i) {
      const auto* p = dynamic_cast<const TCvCellPalette4*>(list.GetPalette(i));
      const std::array<int32_t, 3> t{p->GetIndex(0), p->GetIndex(1), p->GetIndex(2)};
      // Entry 3, written as pair 00, is the background in every candidate.
      EXPECT_EQ(p->GetIndex(3), 6);
      EXPECT_TRUE(t[0] < t[1] && t[1] < t[2] && t[0] != 6 && t[1] != 6 && t[2] != 6);
      // std::array compares lexicographically, so the triples must arrive in strictly increasing
      // order. The starting {-1, -1, -1} precedes any triple.
      EXPECT_LT(previous, t);
      previous = t;
      triples.insert(t);
    }
    // The triple count matches the candidate count, so no triple repeats.
    EXPECT_EQ(triples.size(), 455u);
  }
}

// ---------------------------------------------------------------------------
// Background

TEST(Commodore64Background, ChosenFromTheCellsThatNeedFourColours) {
  TCvPalette256 colors;
  GetCommodore64Palette(colors, T::ptCommandore64Dark);
  using TCell = TCvCommandore64CellColors;
  struct TCase {
    const char* Name;
    std::vector<TCell> Cells;
    int32_t Background;
  };
  // Each cell gives its colour count, its four colours and the pixels of each. The counts total
  // 32, one 4 by 8 multicolour cell.
  const TCase cases[] = {
      // In a single cell each candidate's nearest entry is itself: 6 and 14
      // cover 12 pixels each, and the first found keeps the choice.
      {"tie", {TCell{4, {6, 14, 3, 1}, {12, 12, 4, 4}}}, 6},
      {"no cell of four colours", {TCell{2, {1, 0, 0, 0}, {16, 16, 0, 0}}, TCell{3, {5, 6, 7, 0}, {10, 10, 12, 0}}}, 0},
      // Candidates 11, 2, 6, 9, 15, 1, 7, 13. For 11 the nearest entries are
      // 11 itself (29 pixels) and the light gray 15 of the second cell (29):
      // 58 pixels, no candidate covers more, and the mean of the two grays
      // in linear light (0.0578 and 0.3005) lies nearest to the middle gray
      // 12 (0.1521), which neither cell holds. The two-colour cell is left out.
      {"mean of the grays",
       {TCell{4, {11, 2, 6, 9}, {29, 1, 1, 1}}, TCell{4, {15, 1, 7, 13}, {29, 1, 1, 1}},
        TCell{2, {1, 0, 0, 0}, {16, 16, 0, 0}}},
       12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TCvCommandore160x200ColorImage::ChooseBackground(colors, c.Cells), c.Background);
  }
}

// ---------------------------------------------------------------------------
// Conversions

// Columns left of ASplit in colour ALeft, the others in ARight ($RRGGBB).
TBitmap32 TwoColors(int32_t AWidth, int32_t AHeight, int32_t ASplit, uint32_t ALeft, uint32_t ARight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const uint32_t c = x < ASplit ? ALeft : ARight;
      // Splits 0xRRGGBB into its three channels.
      picture.ScanLine(y)[x] = CvColor32(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    }
  return picture;
}

std::function<void(TCvDestEngineOptions&)> Mode(M AMode, TCvCellMethod AMethod = TCvCellMethod::cmV2) {
  // Returns a setter for the options a conversion builds. It captures by value, so it outlives
  // this call. The default cmV2 matches the multicolour writer's own default.
  return [=](TCvDestEngineOptions& O) {
    O.SetPaletteMode(AMode);
    O.SetCellMethod(AMethod);
  };
}

TEST(Commodore64Writers, ModesAndDefaults) {
  TCvCommandore320x200Engine hires;
  TCvCommandore160x200Engine multi;
  EXPECT_EQ(hires.GetPlatformName(), "Commodore 64");
  EXPECT_EQ(multi.GetPlatformName(), "Commodore 64");
  EXPECT_EQ(hires.GetModeName(), "320x200x4");
  EXPECT_EQ(multi.GetModeName(), "160x200x4");
  const auto h = hires.CreateOptions();
  const auto m = multi.CreateOptions();
  h->SetWidth(10);
  // The width is fixed by the mode: setting 10 still leaves 320.
  EXPECT_EQ(h->GetWidth(), 320);
  EXPECT_EQ(m->GetWidth(), 160);
  EXPECT_EQ(m->GetHeight(), 200);
  // Cell width and height read as one number: 8 by 8 for hires gives 88, and 4 by 8 for
  // multicolour gives 48.
  EXPECT_EQ(h->GetCellWidth() * 10 + h->GetCellHeight(), 88);
  EXPECT_EQ(m->GetCellWidth() * 10 + m->GetCellHeight(), 48);
  EXPECT_EQ(h->PixelAspect(), TCvPixelAspect::pa0_9365PAL);
  EXPECT_EQ(m->PixelAspect(), TCvPixelAspect::pa1_8730PAL);
  EXPECT_EQ(h->CellMethod(), TCvCellMethod::cmV1);
  EXPECT_EQ(m->CellMethod(), TCvCellMethod::cmV2);
  for (const auto* o : {h.get(), m.get()}) {
    EXPECT_EQ(o->PaletteType(), T::ptCommandore64Dark);
    EXPECT_EQ(o->PaletteMode(), M::pmColor);
    EXPECT_TRUE(o->LimitErrorInsideBlock() && o->LimitErrorAtBlockBoundary());
    EXPECT_EQ(o->GetPalette()->Count(), 16);
  }
}

TEST(Commodore64Writers, OptionPalettesFollowTheMode) {
  struct TCase {
    TCvDestEngine* Engine;
    M Mode;
    std::vector<uint32_t> Colors;  // empty: another mode, refused
  };
  TCvCommandore320x200Engine hires;
  TCvCommandore160x200Engine multi;
  TCvPalette256 noGray;
  GetCommodore64NoGrayPalette(noGray, T::ptCommandore64Light);
  // Hires gray has five levels and multicolour gray four. Hires refuses a custom palette, and
  // multicolour refuses colour without gray.
  const TCase cases[] = {
      {&hires, M::pmBlackWhite, {0x000000, 0xFFFFFF}},
      {&hires, M::pmGray, {0x000000, 0x333333, 0x777777, 0xBBBBBB, 0xFFFFFF}},
      {&hires, M::pmColorWithoutGray, RGBs(noGray)},
      {&hires, M::pmCustom, {}},
      {&multi, M::pmGray, {0x000000, 0x777777, 0xBBBBBB, 0xFFFFFF}},
      {&multi, M::pmColorWithoutGray, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Engine->GetModeName() << " mode " << int(c.Mode));
    auto options = c.Engine->CreateOptions();
    options->BeginUpdate();
    options->SetPaletteType(T::ptCommandore64Light);
    options->SetPaletteMode(c.Mode);
    if (c.Colors.empty()) {
      try {
        // The refusal comes from EndUpdate, when the batched settings are applied, not from
        // SetPaletteMode.
        options->EndUpdate();
        ADD_FAILURE() << "no error";
      } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), 87u);
      }
      continue;
    }
    options->EndUpdate();
    EXPECT_EQ(RGBs(*options->GetPalette()), c.Colors);
  }
}

TEST(Commodore64Writers, ArtBlackWhiteAndBorder) {
  TCvCommandore320x200Engine engine;
  const struct {
    int32_t Fill;
    T Kind;
    uint8_t Border;
  } cases[] = {{0x000000, T::ptCommandore64Dark, 0},
               {0xFF0000, T::ptCommandore64Dark, 10},
               {0x808080, T::ptCommandore64Dark, 12},
               {0x0000FF, T::ptCommandore64Dark, 14},
               {0x0000FF, T::ptCommandore64Light, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fill);
    const TRun run = Convert(engine, Gradient(32, 16), [&](TCvDestEngineOptions& O) {
      O.SetPaletteMode(M::pmBlackWhite);
      O.SetPaletteType(c.Kind);
      O.SetFillColor(c.Fill);
    });
    ASSERT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Streams->GetExtension(0), "art");
    const TBytes file = run.File();
    ASSERT_EQ(file.size(), 9003u);
    EXPECT_EQ(file[0], 0x00);
    EXPECT_EQ(file[1], 0x20);
    // In black-and-white mode every screen byte is 0x10.
    EXPECT_EQ(std::count(file.begin() + 8002, file.begin() + 9002, 0x10), 1000);
    EXPECT_EQ(file[9002], c.Border);
    // The gradient runs from dark to bright: both bits occur.
    EXPECT_GT(std::count(file.begin() + 2, file.begin() + 8002, 0), 0);
    EXPECT_GT(std::count_if(file.begin() + 2, file.begin() + 8002, [](uint8_t b) { return b != 0; }), 0);
  }
}

TEST(Commodore64Writers, ArtCellColoursOfEachMode) {
  TCvCommandore320x200Engine engine;
  const struct {
    M Mode;
    std::set<int32_t> Allowed;
  } cases[] = {{M::pmGray, {0, 1, 11, 12, 15}}, {M::pmColorWithoutGray, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    const TRun run = Convert(engine, Gradient(64, 32), Mode(c.Mode, TCvCellMethod::cmV1));
    const TBytes file = run.File();
    std::set<int32_t> used;
    for (size_t i = 8002; i < 9002; ++i) {
      // Each screen byte holds two colour indexes, one per nibble.
      used.insert(file[i] >> 4);
      used.insert(file[i] & 15);
    }
    for (int32_t n : used) EXPECT_TRUE(c.Allowed.count(n)) << n;
    // More than two colours must actually be used, so the check above cannot pass on black and
    // white alone.
    EXPECT_GT(used.size(), 2u);
    // The options' palette is the mode's again; the preview keeps all 16.
    EXPECT_EQ(run.Options->GetPalette()->Count(), int32_t(c.Allowed.size()));
    EXPECT_EQ(run.Result->Palette()->Count(), 16);
  }
}

// Two colours of the machine side by side, on rows scanned from either
// side: every cell takes its own colour as a solid cell, in both methods.
TEST(Commodore64Writers, SolidCellsLandOnTheirSideInMirroredRows) {
  TCvPalette256 colors;
  GetCommodore64Palette(colors, T::ptCommandore64Dark);
  // Colours 2 and 5 of the dark palette, so each half matches a machine colour exactly.
  const uint32_t red = RGB(colors, 2), green = RGB(colors, 5);
  TCvCommandore320x200Engine hires;
  TCvCommandore160x200Engine multi;
  for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
    SCOPED_TRACE(int(method));
    // 16 by 32 split at 8: cell column 0 is red, column 1 green, over four cell rows.
    const TBytes art = Convert(hires, TwoColors(16, 32, 8, red, green), Mode(M::pmColor, method)).File();
    for (size_t row = 0; row < 4; ++row) {
      // Both nibbles of a solid hires cell hold its one colour: 0x22 and 0x55.
      EXPECT_EQ(art[8002 + row * 40], 0x22) << row;
      EXPECT_EQ(art[8002 + row * 40 + 1], 0x55) << row;
    }
    // Multicolour cells are 4 pixels wide, so a split at 4 of 8 pixels gives the same two cell
    // columns.
    const TRun koa = Convert(multi, TwoColors(8, 32, 4, red, green), Mode(M::pmColor, method));
    const TBytes file = koa.File();
    EXPECT_EQ(file[10002], 0);
    // cmV2 offers no solid candidates, so the exact cell bytes below hold only for cmV1.
    if (method == TCvCellMethod::cmV2) continue;
    for (size_t row = 0; row < 4; ++row) {
      EXPECT_EQ(file[8002 + row * 40], 0x22) << row;
      EXPECT_EQ(file[8002 + row * 40 + 1], 0x55) << row;
      // Colour RAM holds the colour as well, because value 3 draws from it.
      EXPECT_EQ(file[9002 + row * 40], 2) << row;
      EXPECT_EQ(file[9002 + row * 40 + 1], 5) << row;
      // Every pixel is entry 0 of its cell: pair 11.
      for (size_t line = 0; line < 8; ++line) {
        // 0xFF is pair 11 four times, that is entry 0 on every pixel.
        EXPECT_EQ(file[2 + row * 320 + line], 0xFF);
        EXPECT_EQ(file[2 + row * 320 + 8 + line], 0xFF);
      }
    }
    EXPECT_EQ(koa.Result->GetPixel(0, 31), 2);
    EXPECT_EQ(koa.Result->GetPixel(7, 31), 5);
  }
}

TEST(Commodore64Writers, KoaBlackWhiteAndGray) {
  TCvCommandore160x200Engine engine;
  for (const M mode : {M::pmBlackWhite, M::pmGray}) {
    SCOPED_TRACE(int(mode));
    const TRun run = Convert(engine, Gradient(32, 16), Mode(mode));
    ASSERT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Streams->GetExtension(0), "koa");
    const TBytes file = run.File();
    ASSERT_EQ(file.size(), 10003u);
    EXPECT_EQ(file[0], 0x00);
    EXPECT_EQ(file[1], 0x60);
    const bool gray = mode == M::pmGray;
    // Black and white uses screen 0x10 and colour RAM 0. Gray uses screen 0xCF (12 and 15) and
    // colour RAM 1.
    EXPECT_EQ(std::count(file.begin() + 8002, file.begin() + 9002, gray ? 0xCF : 0x10), 1000);
    EXPECT_EQ(std::count(file.begin() + 9002, file.begin() + 10002, gray ? 1 : 0), 1000);
    EXPECT_EQ(file[10002], 0);
    std::set<int32_t> pairs;
    for (size_t i = 2; i < 8002; ++i)
      for (int32_t shift = 0; shift < 8; shift += 2) pairs.insert((file[i] >> shift) & 3);
    const std::set<int32_t> expected = gray ? std::set<int32_t>{0, 1, 2, 3} : std::set<int32_t>{0, 1};
    EXPECT_EQ(pairs, expected);
  }
}

TEST(Commodore64Writers, KoaColourCellsHoldTheBackground) {
  TCvCommandore160x200Engine engine;
  const TRun run = Convert(engine, Gradient(32, 32), Mode(M::pmColor));
  const TBytes file = run.File();
  // The chosen background is read from the file's last byte.
  const int32_t background = file[10002];
  EXPECT_EQ(run.Options->GetPalette()->Count(), 16);
  // Method V2 has no one-colour cells: no cell colour is the background.
  for (size_t row = 0; row < 4; ++row)
    for (size_t column = 0; column < 8; ++column) {
      const size_t cell = row * 40 + column;
      EXPECT_NE(file[8002 + cell] >> 4, background);
      EXPECT_NE(file[8002 + cell] & 15, background);
      EXPECT_NE(file[9002 + cell], background);
    }
  // Every preview pixel is the colour its bit pair names.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      // Multicolour cells are 4 pixels wide and 8 lines tall, with 40 cells per cell row.
      const size_t cell = size_t(y / 8) * 40 + size_t(x / 4);
      // Pixel x % 4 = 0 sits in bits 7 to 6. For example, x = 5 is shifted right by 4.
      const int32_t pair = (file[2 + cell * 8 + size_t(y % 8)] >> (6 - 2 * (x % 4))) & 3;
      // Pair 0 is the background, 1 the screen's high nibble, 2 its low nibble and 3 colour RAM.
      const int32_t color = pair == 0   ? background
                            : pair == 1 ? file[8002 + cell] >> 4
                            : pair == 2 ? file[8002 + cell] & 15
                                        : file[9002 + cell];
      ASSERT_EQ(run.Result->GetPixel(x, y), color) << x << ", " << y;
    }
}

// The background pass on one cell: 16 pixels of a dark blue two fifths of
// the way from black to blue 6 in linear light, 14 white (1) and 2 red (2).
// The trial keeps black, blue, red and white. Mapped one by one with the
// error spread (Floyd-Steinberg at 90%), 5 of the dark pixels take blue, so
// black covers 11 pixels and white, with 14, is the background. Mapped
// without the error every dark pixel is black (16 against 14), and counting
// every pixel on the cell's first (darkest) colour gives black all 32.
TEST(Commodore64Background, TheTrialSpreadsTheErrorAndCountsEachPixelOnItsColour) {
  const char* rows[] = {"dddd", "dddd", "dddd", "dddd", "wwww", "wwww", "wwww", "wwrr"};
  TBitmap32 picture(4, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const char c = rows[y][x];
      // 0x68372B is colour 2 of the dark palette and 0xFFFFFF is colour 1. The cell holds 16 dark,
      // 14 white and 2 red pixels.
      picture.ScanLine(y)[x] = Rgb(c == 'd' ? 0x20174E : c == 'r' ? 0x68372B : 0xFFFFFF);
    }
  TCvCommandore160x200Engine engine;
  const TBytes file = Convert(engine, picture, [](TCvDestEngineOptions& O) {
                        O.SetPaletteMode(M::pmColor);
                        O.SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
                        O.SetErrorDiffusion(90);
                      }).File();
  // White is chosen as the background.
  EXPECT_EQ(int(file[10002]), 1);
  // The cell holds the other three: black (colour memory), red and blue.
  EXPECT_EQ(int(file[9002]), 0);
  // 0x62 holds blue 6 in the high nibble (pair 01) and red 2 in the low nibble (pair 10).
  EXPECT_EQ(int(file[8002]), 0x62);
}

TEST(Commodore64Writers, CancelledConversionRaisesAbort) {
  TCvCommandore160x200Engine engine;
  auto options = engine.CreateOptions();
  // The cancel flag is already set, so the conversion must raise EAbort instead of returning a
  // preview.
  std::atomic<bool> cancel{true};
  TCvDestProgress progress;
  std::unique_ptr<TCvStreamList> streams;
  EXPECT_THROW(engine.Convert(&cancel, Gradient(16, 8), nullptr, nullptr, options.get(), &progress, streams), EAbort);
}

TEST(Commodore64Writers, SameFilesOnOneProcessorAndOnAll) {
  const TBitmap32 picture = Gradient(48, 32);
  TCvCommandore320x200Engine hires;
  TCvCommandore160x200Engine multi;
  // Saved so the processor count can be restored after each case.
  const int32_t processors = ProcessorCount();
  for (TCvDestEngine* engine : {static_cast<TCvDestEngine*>(&hires), static_cast<TCvDestEngine*>(&multi)})
    for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
      SCOPED_TRACE(testing::Message() << engine->GetModeName() << " method " << int(method));
      // Converts first on a single processor.
      SetProcessorCountForTesting(1);
      const TRun one = Convert(*engine, picture, Mode(M::pmColor, method));
      // The pool takes even these few cells.
      SetProcessorCountForTesting(8);
      SetCellSearchGrainForTesting(0);
      const TRun all = Convert(*engine, picture, Mode(M::pmColor, method));
      // Restores the defaults so later tests run with the normal grain and processor count.
      SetCellSearchGrainForTesting(CvCellSearchGrainDefault);
      SetProcessorCountForTesting(processors);
      // The written bytes must not depend on how the cells are split among threads.
      EXPECT_EQ(one.File(), all.File());
    }
}

}  // namespace

}  // namespace commodore64_writers_test
