// The TI-99/4A F18A writers: the palette file words and the colour codes of
// each usage, the palettes kept without quantising, the two-colour fallback
// of "Gray" over a fixed palette, the per-line palettes, the fixed-palette
// limit, and conversions opened again through the bitmap reader.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "WriterRunSupport.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/other/CvOpenPlatformTI99.h"
#include "platforms/other/CvSavePlatformTI99.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ti99_f18a_writers_test {

using namespace CvSavePlatformTI99;
using namespace open_test;
using namespace writer_run_test;

namespace {

using M = TCvPaletteMode;
using U = TCvPaletteUsage;

struct TRun : TWriterRun {
  // 0 patterns, 1 colours, 2 palette: the data behind the header, unpadded.
  TBytes Data(int32_t AFile, int32_t ASize) const {
    const TCvStream* main = Streams->GetStream(0);
    const TCvStream* s = AFile == 0 ? main : main->GetSubStream(AFile - 1);
    return TBytes(s->Memory() + 128, s->Memory() + 128 + ASize);
  }
  TBytes Colors() const { return Data(1, 6144); }
  // The palette words of block ABlock.
  std::vector<uint32_t> Words(int32_t ABlock = 0) const {
    const TBytes b = Data(2, (ABlock + 1) * 32);
    std::vector<uint32_t> w;
    for (size_t i = size_t(ABlock) * 32; i < b.size(); i += 2) w.push_back(uint32_t((b[i] << 8) | b[i + 1]));
    return w;
  }
};

using TPixel = TPixelFn;

TRun Convert(TCvDestEngine& AEngine, const TPixel& APixel, const TSetUpFn& ASetUp) {
  return RunWriterOn<TRun>(AEngine, ASetUp, [&](const TCvDestEngineOptions&) { return DrawPicture(256, 192, APixel); });
}

// Blocks of 8 x 4 pixels in a few hundred colours: enough for every colour
// code, cheap to quantise.
TColor32 Photo(int32_t x, int32_t y) {
  return CvColor32(uint8_t((x / 8) * 8), uint8_t((y / 4) * 5), uint8_t(((x / 16) * 37 + (y / 12) * 91) & 0xFF));
}

// The colour codes the cells use.
std::set<int32_t> Codes(const TBytes& AColors) {
  std::set<int32_t> codes;
  for (const uint8_t b : AColors) {
    codes.insert(b >> 4);
    codes.insert(b & 15);
  }
  return codes;
}

uint32_t Word444(int32_t R, int32_t G, int32_t B) { return uint32_t((R << 8) | (G << 4) | B); }
TColor32 Color444(int32_t R, int32_t G, int32_t B) {
  return CvColor32(uint8_t(R * 17), uint8_t(G * 17), uint8_t(B * 17));
}

TEST(TI99F18A, FewColoursAreKeptSortedAfterBlack) {
  // Four colours of the 4096 in stripes, black among them: usage "Border +
  // 15 colors" puts black first, then the rest by luminance, unquantised.
  const TColor32 stripes[] = {Color444(15, 15, 0), Color444(0, 0, 0), Color444(3, 9, 12), Color444(12, 0, 2)};
  TCvTiF18AEngine engine;
  const TRun run = Convert(engine, [&](int32_t x, int32_t) { return stripes[(x / 8) % 4]; },
                           [](TCvDestEngineOptions&) {});
  const std::vector<uint32_t> words = run.Words();
  EXPECT_EQ(words, (std::vector<uint32_t>{Word444(0, 0, 0), Word444(12, 0, 2), Word444(3, 9, 12),
                                          Word444(15, 15, 0), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Each 8-pixel column is one colour: black cells use code 0 like any other.
  const TBytes colors = run.Colors();
  EXPECT_EQ(Codes(colors), (std::set<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(colors[8] & 15, 0);   // column 1 (black): paper code 0
  EXPECT_EQ(colors[0] & 15, 3);  // column 0 (yellow)
}

TEST(TI99F18A, GrayOverAFixedPaletteWithoutGraysUsesTwoColours) {
  // Sixteen reds: the grays keep black only, so the picture gets the
  // darkest and the brightest red and one colour byte throughout.
  auto reds = std::make_shared<TCvPalette256>();
  for (int32_t r = 0; r < 16; ++r) reds->AddStdRGB({uint8_t(r * 17), 0, 0});
  TCvTiF18AEngine engine;
  const TRun run = Convert(engine, Photo, [&](TCvDestEngineOptions& o) {
    o.SetPaletteUsage(U::puAllColors);
    o.SetPaletteMode(M::pmGray);
    o.SetFixedPalette(reds.get());
  });
  EXPECT_EQ(run.Colors(), TBytes(6144, 0xF0));
  const std::vector<uint32_t> words = run.Words();
  for (int32_t r = 0; r < 16; ++r) EXPECT_EQ(words[size_t(r)], Word444(r, 0, 0));
}

TEST(TI99F18A, AFixedPaletteLargerThanTheUsageShowsIsRefused) {
  // "15 colors" writes words 1..15: sixteen grays would run past the file.
  auto grays = std::make_shared<TCvPalette256>();
  for (int32_t g = 0; g < 16; ++g) grays->AddStdRGB({uint8_t(g * 17), uint8_t(g * 17), uint8_t(g * 17)});
  TCvTiF18AEngine engine;
  for (const M mode : {M::pmGray, M::pmColor}) {
    try {
      Convert(engine, Photo, [&](TCvDestEngineOptions& o) {
        o.SetPaletteUsage(U::puColorsLessOne);
        o.SetPaletteMode(mode);
        o.SetFixedPalette(grays.get());
      });
      ADD_FAILURE() << "accepted in mode " << int(mode);
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "The fixed palette has 16 colors, more than the 15 this mode can show.");
    }
  }
  // With 16 words the same palette is taken.
  const TRun run = Convert(engine, Photo, [&](TCvDestEngineOptions& o) {
    o.SetPaletteUsage(U::puAllColors);
    o.SetPaletteMode(M::pmGray);
    o.SetFixedPalette(grays.get());
  });
  EXPECT_EQ(run.Words()[15], Word444(15, 15, 15));
}

TEST(TI99F18A, PaletteWordsStayInsideTheirPlace) {
  auto rgb = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  TCvPalette256 colors;
  for (int32_t i = 0; i < 16; ++i) colors.AddStdRGB({uint8_t(i * 17), 0x22, 0xFF});
  std::vector<uint8_t> block(34, 0xEE);
  TCvTiF18AEngine::WriteF18APalette(std::span<uint8_t>(block).first(32), colors, *rgb);
  EXPECT_EQ(block[30], 0x0F);
  EXPECT_EQ(block[31], 0x2F);
  EXPECT_EQ(block[32], 0xEE);
  // From word 1 only 15 fit.
  EXPECT_THROW(TCvTiF18AEngine::WriteF18APalette(std::span<uint8_t>(block).subspan(2, 30), colors, *rgb), Exception);
  EXPECT_EQ(block[32], 0xEE);
  TCvPalette256 off;
  off.AddStdRGB({16, 0, 0});
  EXPECT_THROW(TCvTiF18AEngine::WriteF18APalette(block, off, *rgb), Exception);
}

TEST(TI99F18AScanline, EachLinePaletteSeesTheLineAboveAndItself) {
  // Line 0 red, the others blue: block 0 holds red alone, block 1 red and
  // blue, block 2 blue alone.
  TCvTiF18AScanlineEngine engine;
  const TRun run = Convert(engine, [](int32_t, int32_t y) { return y == 0 ? Color444(15, 0, 0) : Color444(0, 0, 15); },
                           [](TCvDestEngineOptions& o) { o.SetPaletteUsage(U::puAllColors); });
  auto has = [&](int32_t ABlock, uint32_t AWord) {
    const std::vector<uint32_t> w = run.Words(ABlock);
    return std::find(w.begin(), w.end(), AWord) != w.end();
  };
  const uint32_t red = Word444(15, 0, 0), blue = Word444(0, 0, 15);
  EXPECT_TRUE(has(0, red));
  EXPECT_FALSE(has(0, blue));
  EXPECT_TRUE(has(1, red));
  EXPECT_TRUE(has(1, blue));
  EXPECT_TRUE(has(2, blue));
  EXPECT_FALSE(has(2, red));
  EXPECT_EQ(run.Result->GetStdRGB(5, 0), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(run.Result->GetStdRGB(5, 1), (TCvStdRGBColor{0, 0, 255}));
}

// With an ordered method the scanline cells copy the ordered picture: each
// pixel takes the nearer colour of its cell's pair, no error moves on.
void ExpectNearerColourOfEachPair(const TRun& ARun) {
  TBitmap32 picture(256, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) picture.SetPixel(x, y, Photo(x, y));
  auto options = TCvTiF18AScanlineEngine().CreateOptions();
  options->SetDitherMethod(TCvDitherMethod::dmOrdered4x4);
  TCvImage ordered(picture, options.get());
  auto rgb = TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false);
  ordered.DitherInPlace(nullptr, *options, rgb.get(), false, 0, 0);
  const TBytes colors = ARun.Colors();
  int32_t mismatches = 0;
  for (int32_t y = 0; y < 192; ++y) {
    const std::vector<uint32_t> words = ARun.Words(y);
    for (int32_t x = 0; x < 256; ++x) {
      const uint8_t attr = colors[size_t((y / 8) * 256 + (x / 8) * 8 + y % 8)];
      TCvPalette256 pair;
      for (const int32_t code : {attr & 15, attr >> 4}) {
        const uint32_t w = words[size_t(code)];
        pair.AddStdRGB({uint8_t((w >> 8) * 17), uint8_t(((w >> 4) & 15) * 17), uint8_t((w & 15) * 17)});
      }
      const TCvStdRGBColor nearer = pair.GetStdRGB(pair.FindNearestColor(*ordered.GetPixels(x, y)));
      if (ARun.Result->GetStdRGB(x, y) != nearer && ++mismatches <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The words and codes of a whole-picture palette: usage "15 colors" leaves
// word 0 empty and uses codes 1..15, the others codes 0..15.
void ExpectUsageWordsAndCodes(const TRun& ARun, U AUsage) {
  const int32_t lowest = AUsage == U::puColorsLessOne ? 1 : 0;
  const std::vector<uint32_t> words = ARun.Words();
  const std::set<int32_t> codes = Codes(ARun.Colors());
  EXPECT_EQ(*codes.begin(), lowest);
  EXPECT_EQ(*codes.rbegin(), 15);
  EXPECT_EQ(codes.size(), size_t(16 - lowest));
  if (lowest == 1) {
    EXPECT_EQ(words[0], 0u);
  }
  EXPECT_EQ(std::set<uint32_t>(words.begin() + lowest, words.end()).size(), size_t(16 - lowest));
}

// Both modes saved and opened through the bitmap reader give the preview.
TEST(TI99F18A, ConversionsOpenAgainAsThePreview) {
  RegisterOnce("TCvTi9918AEngine", RegisterTI99SourceEngines);
  TCvTiF18AEngine whole;
  TCvTiF18AScanlineEngine lines;
  const auto jjn = TCvDitherMethod::dmJarvisJudiceNinke, ordered = TCvDitherMethod::dmOrdered4x4;
  struct TCase {
    TCvDestEngine* Engine;
    U Usage;
    M Mode;
    bool Gray;
    TCvDitherMethod Method;
  };
  const TCase cases[] = {
      {&whole, U::puColorsLessOne, M::pmColor, false, jjn},
      {&whole, U::puBorderAndColorsLessOne, M::pmGray, false, jjn},
      {&whole, U::puAllColors, M::pmColor, false, jjn},
      {&whole, U::puColorsLessOne, M::pmGray, false, jjn},
      {&lines, U::puColorsLessOne, M::pmColor, false, jjn},
      {&lines, U::puBorderAndColorsLessOne, M::pmColor, true, jjn},
      {&lines, U::puAllColors, M::pmColor, false, ordered},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName() + " usage " + std::to_string(int(c.Usage)) + " mode " +
                 std::to_string(int(c.Mode)) + (c.Gray ? " gray" : ""));
    const TRun run = Convert(*c.Engine, Photo, [&](TCvDestEngineOptions& o) {
      o.SetPaletteUsage(c.Usage);
      o.SetPaletteMode(c.Mode);
      o.SetGrayPalette(c.Gray);
      o.SetDitherMethod(c.Method);
    });
    if (c.Engine == &whole && c.Mode == M::pmColor) ExpectUsageWordsAndCodes(run, c.Usage);
    if (c.Method == ordered) ExpectNearerColourOfEachPair(run);
    TTempFolder folder;
    const std::filesystem::path path = folder.Write("pic.tiap", {});
    SaveStreamTree(*run.Streams->GetStream(0), path);
    std::unique_ptr<TCvFileLoadSource> source;
    const auto engines = FindNativeEngines(path, source);
    ASSERT_GT(engines->GetCount(), 0);
    const auto bitmap = engines->GetEngine(0)->Load();
    ExpectSameColors(*run.Result, *bitmap);
  }
}

}  // namespace

}  // namespace ti99_f18a_writers_test
