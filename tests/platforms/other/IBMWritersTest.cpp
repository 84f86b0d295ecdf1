// The IBM PC writers: the CGA palettes, the "Auto" palette search, the EGA
// and VGA palette branches, and that no mode writes a native file.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvRound.h"
#include "core/CvStream.h"
#include "platforms/other/CvPlatformIBM.h"
#include "platforms/other/CvSavePlatformIBM.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ibm_writers_test {

using namespace CvPlatformIBM;
using namespace CvSavePlatformIBM;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;

// Looks up CGA colour number ANumber in CGAColors and packs it as a picture colour, so each stripe
// in the Auto test is exactly one CGA colour.
TColor32 Cga(int32_t ANumber) {
  const TCvStdRGBColor& c = CGAColors[size_t(ANumber)];
  return CvColor32(c.R, c.G, c.B);
}

// Red rises across the 32 columns and green down the 16 rows, each reaching 255 at the far edge;
// blue is (x + y) * 5, at most (31 + 15) * 5 = 230, so no channel passes 255. For example, x = 31
// and y = 15 gives 255, 255, 230.
TColor32 Gradient(int32_t x, int32_t y) {
  return CvColor32(uint8_t(x * 255 / 31), uint8_t(y * 255 / 15), uint8_t((x + y) * 5));
}

// Holds the options, streams and result of one conversion together, so a test can read back the
// palette type and border the options settled on after Convert.
struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvStreamList> Streams;
  std::unique_ptr<TCvBitmap> Result;
  // Collects the palette index of every pixel of the result.
  std::set<int32_t> Indices() const {
    std::set<int32_t> used;
    for (int32_t y = 0; y < Result->Height(); ++y)
      for (int32_t x = 0; x < Result->Width(); ++x) used.insert(Result->GetPixel(x, y));
    return used;
  }
  // Packs each pixel's channels as $RRGGBB: CGA brown R 0xAA, G 0x55, B 0 becomes 0xAA5500, so the
  // sets compare directly with the hex tables below.
  std::set<int32_t> Colors() const {  // as $RRGGBB
    std::set<int32_t> used;
    for (int32_t y = 0; y < Result->Height(); ++y)
      for (int32_t x = 0; x < Result->Width(); ++x) {
        const TCvStdRGBColor c = Result->GetStdRGB(x, y);
        used.insert((c.R << 16) | (c.G << 8) | c.B);
      }
    return used;
  }
};

// Converts a 32 x 16 picture whose pixels APixel gives.
TRun Convert(TCvDestEngine&& AEngine, M AMode, const std::function<TColor32(int32_t, int32_t)>& APixel,
             const std::function<void(TCvDestEngineOptions&)>& ASetUp = nullptr) {
  // Every engine here gets a 32 x 16 picture, whatever the mode's own size.
  TRun run;
  run.Options = AEngine.CreateOptions();
  run.Options->BeginUpdate();
  run.Options->SetPaletteMode(AMode);
  // ASetUp runs after the palette mode is set and before EndUpdate, so its changes land in the
  // same update as the mode.
  if (ASetUp) ASetUp(*run.Options);
  run.Options->EndUpdate();
  TBitmap32 picture(32, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) picture.SetPixel(x, y, APixel(x, y));
  // Never set, so the conversion runs to its end.
  const std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  // Streams receives any native files; the tests expect it to stay null when the mode writes none.
  run.Result = AEngine.Convert(&cancel, picture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

// Keeps the palette's entry order, unlike the sets of TRun, so a comparison also checks which
// index holds which colour.
std::vector<int32_t> Rgbs(const TCvPalette256& APalette) {
  std::vector<int32_t> rgbs;
  for (int32_t i = 0; i < APalette.Count(); ++i) {
    const TCvStdRGBColor c = APalette.GetStdRGB(i);
    rgbs.push_back((c.R << 16) | (c.G << 8) | c.B);
  }
  return rgbs;
}

// Each mode in its default palette mode shows no more colours than its
// adapter can at once, and only colours the adapter has: the 16 CGA
// colours, 16 of the 64 EGA colours (levels 0, 85, 170, 255) or 6-bit VGA
// levels. No mode writes a native file.
TEST(IBMWriters, EveryModeShowsOnlyItsAdaptersColours) {
  // Builds a predicate that is true when all three channels of an $RRGGBB value lie in ALevels;
  // ALevels is captured by value so the predicate outlives its argument.
  const auto onLevels = [](const std::set<int32_t>& ALevels) {
    return [ALevels](int32_t ARgb) {
      return ALevels.count(ARgb >> 16) && ALevels.count((ARgb >> 8) & 255) && ALevels.count(ARgb & 255);
    };
  };
  std::set<int32_t> vgaLevels;
  // The 6-bit VGA levels as bytes: i = 1 gives 4.05, rounded to 4; i = 32 gives 129.5, rounded to
  // 130.
  for (int32_t i = 0; i < 64; ++i) vgaLevels.insert(CvRound(i * 255.0 / 63.0));
  const std::set<int32_t> cga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const auto isCga = [&](int32_t ARgb) { return cga.count(ARgb) > 0; };
  const auto isBlackOrWhite = [](int32_t ARgb) { return ARgb == 0x000000 || ARgb == 0xFFFFFF; };
  // std::function lets the lambdas of different types share the Allowed field.
  const std::function<bool(int32_t)> ega = onLevels({0, 85, 170, 255}), vga = onLevels(vgaLevels);
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    const char* Name;
    int32_t Width, Height;
    std::function<bool(int32_t)> Allowed;
    size_t MaxColors;
  };
  // MaxColors is 2 to the power of the bits in the mode name: x1 gives 2, x2 gives 4, x4 gives 16,
  // x8 gives 256.
  TCase cases[] = {
      {std::make_unique<TCvCGA160x100Engine>(), "CGA 160x100x4", 160, 100, isCga, 16},
      {std::make_unique<TCvCGA320x200Engine>(), "CGA 320x200x2", 320, 200, isCga, 4},
      {std::make_unique<TCvCGAMonoEngine>(), "CGA 640x200x1", 640, 200, isBlackOrWhite, 2},
      {std::make_unique<TCvEGA320x200Engine>(), "EGA 320x200x4", 320, 200, ega, 16},
      {std::make_unique<TCvEGA640x200Engine>(), "EGA 640x200x4", 640, 200, ega, 16},
      {std::make_unique<TCvEGA640x350Engine>(), "EGA 640x350x4", 640, 350, ega, 16},
      {std::make_unique<TCvVGA320x200Engine>(), "VGA 320x200x8", 320, 200, vga, 256},
      {std::make_unique<TCvVGA640x480Engine>(), "VGA 640x480x4", 640, 480, vga, 16},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Engine->GetPlatformName(), "IBM");
    EXPECT_EQ(c.Engine->GetModeName(), c.Name);
    const auto options = c.Engine->CreateOptions();
    EXPECT_EQ(options->GetWidth(), c.Width);
    EXPECT_EQ(options->GetHeight(), c.Height);
    // std::move only casts, so the engine binds to Convert's rvalue-reference parameter; Convert
    // never moves from it and c.Engine keeps owning it.
    TCvDestEngine& engine = *c.Engine;
    const TRun run = Convert(std::move(engine), options->PaletteMode(), Gradient);
    ASSERT_NE(run.Result, nullptr);
    EXPECT_EQ(run.Streams, nullptr);
    const std::set<int32_t> colors = run.Colors();
    // At least two colours, so an all-black result cannot pass the colour checks.
    EXPECT_GT(colors.size(), 1u);
    EXPECT_LE(colors.size(), c.MaxColors);
    for (const int32_t rgb : colors) EXPECT_TRUE(c.Allowed(rgb)) << std::hex << rgb;
  }
}

TEST(IBMPalettes, FourColourPaletteOnTheBorderColour) {
  auto options = TCvCGA320x200EngineOptions::Create<TCvCGA320x200EngineOptions>();
  // An empty palette stands for "Auto" until a type is chosen.
  EXPECT_EQ(options->GetPalette()->Count(), 0);  // "Auto"
  options->BeginUpdate();
  options->SetBorderColorIndex(1);  // "Blue"
  options->SetPaletteType(T::ptBackCyanMagentaWhiteLow);
  options->EndUpdate();
  // The border colour, Blue, takes entry 0 ahead of the three colours of the palette type.
  EXPECT_EQ(Rgbs(*options->GetPalette()), (std::vector<int32_t>{0x0000AA, 0x00AAAA, 0xAA00AA, 0xAAAAAA}));

  TCvPalette256 palette;
  // Filled first to show that a failed build leaves the palette empty, not holding this entry.
  palette.AddRGB(1, 2, 3);
  try {
    // A type value the builder refuses with error code 87.
    BuildCGAPalette4(palette, CGAColors[0], T(45));
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), 87u);
  }
  EXPECT_EQ(palette.Count(), 0);
}

// With "Auto", black and white mode ends on the high cyan-red-white palette and uses only its
// black (0) and white (3) entries.
TEST(IBMWriters, CGABlackWhiteWithAutoUsesBlackAndWhiteOfTheLastPalette) {
  const TRun run = Convert(TCvCGA320x200Engine(), M::pmBlackWhite, Gradient);
  EXPECT_EQ(run.Options->PaletteType(), T::ptBackCyanRedWhiteHigh);
  EXPECT_EQ(Rgbs(*run.Options->GetPalette()), (std::vector<int32_t>{0x000000, 0x55FFFF, 0xFF5555, 0xFFFFFF}));
  EXPECT_EQ(run.Indices(), (std::set<int32_t>{0, 3}));
}

TEST(IBMWriters, CGAAutoTriesOnlyTheHighIntensityPalettes) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Colors;  // CGA numbers in vertical stripes
    T Expected;
  };
  // The expected type shows that low-intensity colours still pick a high-intensity palette.
  const TCase cases[] = {
      {"black: all equal, the first stays", {0}, T::ptBackGreenRedYellowHigh},
      {"low green, red, brown", {2, 4, 6}, T::ptBackGreenRedYellowHigh},
      {"light cyan, magenta, white", {11, 13, 15}, T::ptBackCyanMagentaWhiteHigh},
      {"light cyan, red, white", {11, 12, 15}, T::ptBackCyanRedWhiteHigh},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun run = Convert(TCvCGA320x200Engine(), M::pmColor, [&](int32_t x, int32_t) {
      // Stripe index is x * count / 32: with three colours, columns 0..10 give 0, 11..21 give 1
      // and 22..31 give 2 (22 * 3 / 32 = 2).
      return Cga(c.Colors[size_t(x) * c.Colors.size() / 32]);
    });
    EXPECT_EQ(run.Options->PaletteType(), c.Expected);
    EXPECT_EQ(run.Options->BorderColorIndex(), 0);
  }
}

TEST(IBMWriters, CGA16ColourGrayUsesTheFourGrays) {
  const TRun run = Convert(TCvCGA160x100Engine(), M::pmGray, Gradient);
  EXPECT_EQ(run.Result->Palette()->Count(), 16);
  // In the CGA list, numbers 0, 7, 8 and 15 are black, 0xAAAAAA, 0x555555 and white.
  EXPECT_EQ(run.Indices(), (std::set<int32_t>{0, 7, 8, 15}));
}

TEST(IBMWriters, EGABlackWhiteFallsOntoAFullFixedPalette) {
  // 16 EGA colours with strong red and little blue: neither black nor white.
  TCvPalette256 fixed;
  for (int32_t i = 0; i < 16; ++i)
    fixed.AddRGB(uint8_t(170 + 85 * (i & 1)), uint8_t(85 * ((i >> 1) & 3)), uint8_t(85 * ((i >> 3) & 1)));
  fixed.FillCaches();
  const int32_t dark = fixed.FindNearest({0.0, 0.0, 0.0});
  const int32_t light = fixed.FindNearest({1.0, 1.0, 1.0});
  // Two distinct entries make the two-colour check meaningful.
  ASSERT_NE(dark, light);
  const TRun run = Convert(TCvEGA320x200Engine(), M::pmBlackWhite, Gradient,
                           [&](TCvDestEngineOptions& AOptions) { AOptions.SetFixedPalette(&fixed); });
  EXPECT_EQ(Rgbs(*run.Options->GetPalette()), Rgbs(fixed));
  EXPECT_EQ(run.Colors(), (std::set<int32_t>{Rgbs(fixed)[size_t(dark)], Rgbs(fixed)[size_t(light)]}));
}

TEST(IBMWriters, ColourModesRefuseMoreFixedColoursThanTheyShow) {
  TCvPalette256 fixed17;
  // A red ramp 0..240 in steps of 15, one entry more than a 16-colour mode shows.
  for (int32_t i = 0; i < 17; ++i) fixed17.AddRGB(uint8_t(i * 15), 0, 0);
  const auto withFixed = [&](TCvDestEngineOptions& AOptions) { AOptions.SetFixedPalette(&fixed17); };
  EXPECT_THROW(Convert(TCvEGA640x350Engine(), M::pmColor, Gradient, withFixed), Exception);
  EXPECT_THROW(Convert(TCvEGA640x350Engine(), M::pmCustom, Gradient, withFixed), Exception);
  EXPECT_THROW(Convert(TCvVGA640x480Engine(), M::pmColor, Gradient, withFixed), Exception);
  // The 256-colour VGA mode accepts the 17 entries and keeps them all in its palette.
  const TRun vga = Convert(TCvVGA320x200Engine(), M::pmColor, Gradient, withFixed);
  EXPECT_TRUE(vga.Options->GetFixedPalette()->IsSubsetOf(vga.Options->GetPalette()));
}

}  // namespace

}  // namespace ibm_writers_test
