// The ZX candidate lists and the colour cell image on its own (no writer).
#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_cell_image_test {

using namespace CvSavePlatformZxSpectrumCommon;
using namespace CvPlatformZxSpectrum;

namespace {

using TPairs = std::vector<std::pair<int32_t, int32_t>>;

const TCvPalette256& ZxColours() {
  static const TCvPalette256 palette = [] {
    TCvPalette256 p;
    MakeZxSpectrumPalette(p, TCvPaletteType::ptColoredLinear);
    p.FillCaches();
    return p;
  }();
  return palette;
}

TPairs PairsOf(const TCvCellPaletteList& AList) {
  TPairs result;
  for (int32_t i = 0; i < AList.Count(); ++i) {
    const auto* pair = dynamic_cast<const TCvCellPaperIncPalette*>(AList.GetPalette(i));
    EXPECT_NE(pair, nullptr);
    if (!pair) continue;
    result.emplace_back(pair->Paper(), pair->Ink());
    // Paper first, ink second, copied from the working palette.
    EXPECT_EQ(pair->Palette()->GetStdRGB(0), ZxColours().GetStdRGB(pair->Paper()));
    EXPECT_EQ(pair->Palette()->GetStdRGB(1), ZxColours().GetStdRGB(pair->Ink()));
  }
  return result;
}

TPairs Solids(int32_t AFirst, int32_t ALast) {
  TPairs result;
  for (int32_t i = AFirst; i <= ALast; ++i) result.emplace_back(i, i);
  return result;
}

TPairs Pairs(int32_t AFirst, int32_t ALast) {
  TPairs result;
  for (int32_t p = AFirst; p <= ALast; ++p)
    for (int32_t q = p + 1; q <= ALast; ++q) result.emplace_back(p, q);
  return result;
}

TPairs Join(std::initializer_list<TPairs> AParts) {
  TPairs result;
  for (const TPairs& part : AParts) result.insert(result.end(), part.begin(), part.end());
  return result;
}

TEST(ZXCandidates, ColourListFollowsTheUsage) {
  struct TCase {
    TCvColorUsage Usage;
    bool NoSolid;
    TPairs Expected;
  };
  const TCase cases[] = {
      {TCvColorUsage::cuDarkAndBright, false, Join({Solids(0, 7), Solids(8, 15), Pairs(0, 7), Pairs(8, 15)})},
      {TCvColorUsage::cuDarkAndBright, true, Join({Pairs(0, 7), Pairs(8, 15)})},
      {TCvColorUsage::cuDarkOnly, false, Join({Solids(0, 7), Pairs(0, 7)})},
      {TCvColorUsage::cuDarkOnlyForceBright, true, Pairs(0, 7)},
      {TCvColorUsage::cuBrightOnly, false, Join({Solids(8, 15), Pairs(8, 15)})},
  };
  for (const TCase& c : cases) {
    TCvZxSpectrumColorPaletteList list(c.Usage, &ZxColours(), c.NoSolid);
    EXPECT_EQ(PairsOf(list), c.Expected) << int(c.Usage) << " " << c.NoSolid;
  }
  EXPECT_EQ(TCvZxSpectrumColorPaletteList(TCvColorUsage::cuDarkAndBright, &ZxColours(), false).Count(), 72);
  TCvZxSpectrumColorPaletteList bright(TCvColorUsage::cuBrightOnly, &ZxColours(), false);
  EXPECT_EQ(bright.Count(), 36);
  EXPECT_EQ(PairsOf(bright).front(), std::make_pair(8, 8));
}

TEST(ZXCandidates, GrayAndNoFlashLists) {
  for (const TCvColorUsage usage : {TCvColorUsage::cuDarkAndBright, TCvColorUsage::cuBrightOnly,
                                    TCvColorUsage::cuDarkOnlyForceBright}) {
    EXPECT_EQ(PairsOf(TCvZxSpectrumGrayPaletteList(usage, &ZxColours(), false)),
              (TPairs{{0, 0}, {7, 7}, {15, 15}, {0, 7}, {8, 15}}));
    EXPECT_EQ(PairsOf(TCvZxSpectrumGrayPaletteList(usage, &ZxColours(), true)), (TPairs{{0, 7}, {8, 15}}));
  }
  EXPECT_EQ(PairsOf(TCvZxSpectrumGrayNoFlashPaletteList(&ZxColours(), false)),
            (TPairs{{0, 0}, {7, 7}, {15, 15}, {0, 7}, {7, 15}, {0, 15}}));
  EXPECT_EQ(PairsOf(TCvZxSpectrumColorNoFlashPaletteList(&ZxColours(), false)), Join({Solids(0, 15), Pairs(0, 15)}));
  EXPECT_EQ(TCvZxSpectrumColorNoFlashPaletteList(&ZxColours(), true).Count(), 120);
}

TColor32 Colour32(int32_t AColor) {
  const TCvStdRGBColor c = ZxColours().GetStdRGB(AColor);
  return CvColor32(c.R, c.G, c.B);
}

std::unique_ptr<TCvDestEngineOptions> ZxOptions(TCvColorUsage AUsage) {
  auto options = TCvDestEngineOptions::Create();
  options->SetPaletteType(TCvPaletteType::ptColoredLinear);
  options->SetPaletteMode(TCvPaletteMode::pmColor);
  options->SetColorUsage(AUsage);
  options->SetZxPalette();
  return options;
}

TEST(ZXColorImage, ForcedBrightShowsTheBrightColoursAndNeedsNoScreen) {
  // Dark blue and dark yellow stripes: with "Dark only but force set bright
  // bit" every cell is the pair (1, 6), stored as $4E and shown as 9 and 14.
  TBitmap32 picture(16, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) picture.SetPixel(x, y, Colour32((x + y) % 3 == 0 ? 6 : 1));
  auto options = ZxOptions(TCvColorUsage::cuDarkOnlyForceBright);
  TCvSpectrumZxColorImage image(8, 8, picture, options.get());
  std::vector<uint8_t> buffer(ZxScreenSize, 0);
  TCvZxSpectrumColorScreen screen(buffer);
  std::atomic<bool> cancel{false};
  std::unique_ptr<TCvBitmap> result = image.Convert(&cancel, *options, nullptr, &screen);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->BitsPerPixel(), 4);
  EXPECT_EQ(image.ColorUsage(), TCvColorUsage::cuDarkOnlyForceBright);
  EXPECT_EQ(buffer[6144], 0x4E);
  EXPECT_EQ(buffer[6145], 0x4E);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const bool ink = (x + y) % 3 == 0;
      EXPECT_EQ(result->GetPixel(x, y), ink ? 14 : 9);
      EXPECT_EQ(screen.GetPixel(x, y), ink ? 1 : 0);
    }

  // Without a screen the same conversion still gives the preview.
  TCvSpectrumZxColorImage again(8, 8, picture, options.get());
  std::unique_ptr<TCvBitmap> preview = again.Convert(&cancel, *options, nullptr, nullptr);
  ASSERT_TRUE(preview);
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(preview->GetPixel(x, 0), result->GetPixel(x, 0));
}

// The screen bytes of a dark-only conversion of a picture whose left cell
// is AWhite and whose other two cells are a mid gray.
std::vector<uint8_t> DarkOnlyScreen(TColor32 AWhite) {
  TBitmap32 picture(24, 8);
  picture.Clear(CvColor32(120, 120, 120));
  picture.FillRect(0, 0, 8, 8, AWhite);
  std::atomic<bool> cancel{false};
  std::vector<uint8_t> buffer(ZxScreenSize, 0);
  TCvZxSpectrumColorScreen screen(buffer);
  auto options = ZxOptions(TCvColorUsage::cuDarkOnly);
  TCvSpectrumZxColorImage image(8, 8, picture, options.get());
  image.Convert(&cancel, *options, nullptr, &screen);
  return buffer;
}

TEST(ZXColorImage, DarkUsageSeesBrightWhiteAsDarkWhite) {
  // No pixel may be brighter than dark white: bright white is brought down
  // to it before the cells are chosen, so it leaves no error behind that
  // would lighten the gray beside it.
  const std::vector<uint8_t> bright = DarkOnlyScreen(CvColor32(255, 255, 255));
  EXPECT_EQ(bright, DarkOnlyScreen(Colour32(7)));
  EXPECT_EQ(bright[6144], 0x3F);
}

TEST(ZXColorImage, GrayConversionIgnoresTheForcingUsage) {
  // Black and dark white: the gray pair (0, 7) without BRIGHT, shown as 0
  // and 7, although the options ask to force the bright bit.
  TBitmap32 picture(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.SetPixel(x, y, Colour32(((x ^ y) & 1) ? 7 : 0));
  std::atomic<bool> cancel{false};
  std::vector<uint8_t> buffer(ZxScreenSize, 0);
  TCvZxSpectrumColorScreen screen(buffer);
  auto options = ZxOptions(TCvColorUsage::cuDarkOnlyForceBright);
  options->SetDitherMethod(TCvDitherMethod::dmNone);
  TCvSpectrumZxColorImage image(8, 8, picture, options.get());
  std::unique_ptr<TCvBitmap> result = image.ConvertGray(&cancel, *options, nullptr, &screen);
  EXPECT_TRUE(options->GrayPalette());
  EXPECT_EQ(image.ColorUsage(), TCvColorUsage::cuDarkAndBright);
  EXPECT_EQ(buffer[6144], 0x07);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool white = ((x ^ y) & 1) != 0;
      EXPECT_EQ(result->GetPixel(x, y), white ? 7 : 0);
      EXPECT_EQ(screen.GetPixel(x, y), white ? 1 : 0);
    }
}

}  // namespace

}  // namespace zx_cell_image_test
