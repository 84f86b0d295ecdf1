// The palette choices writers share.
#include <gtest/gtest.h>

#include "PaletteSearchReference.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvImage.h"
#include "core/CvPaletteSets.h"
#include "core/CvThreadJob.h"

namespace {

// The height is the colour count divided by AWidth, so callers pass a whole number of rows; the
// pixels are filled row by row, so eight colours at width 4 give a 4 x 2 image.
TCvImage ImageOf(int32_t AWidth, const std::vector<TCvStdRGBColor>& AColors) {
  TCvImage image(AWidth, int32_t(AColors.size()) / AWidth);
  for (size_t i = 0; i < AColors.size(); ++i) image.PixelData()[i].InitStdRGB(AColors[i]);
  return image;
}

// Colours are added in the order given, and the tests rely on that order when they compare indexes
// or palette contents.
TCvPalette256 DestPaletteOf(const std::vector<TCvStdRGBColor>& AColors) {
  TCvPalette256 result;
  for (const auto& c : AColors) result.AddStdRGB(c);
  return result;
}

// Entries are read from index 0 up to Count() - 1, so comparing the result with a vector checks
// the order as well as the colours.
std::vector<TCvStdRGBColor> ColorsOf(const TCvPalette256* APalette) {
  std::vector<TCvStdRGBColor> result;
  for (int32_t i = 0; i < APalette->Count(); ++i) result.push_back(APalette->GetStdRGB(i));
  return result;
}

// With dithering off, each pixel maps straight to one palette colour, so the errors and the
// colours chosen in these tests can be predicted.
std::unique_ptr<TCvDestEngineOptions> PlainOptions() {
  auto options = TCvDestEngineOptions::Create();
  options->SetDitherMethod(TCvDitherMethod::dmNone);
  return options;
}

const TCvStdRGBColor Black{0, 0, 0}, Gray85{85, 85, 85}, Gray170{170, 170, 170}, White{255, 255, 255};

// The picture uses only Black and White out of four greys, and the fixed palette already holds
// Gray85.
TEST(CvDestPalettes, SelectPaletteKeepsExactlyTheColoursUsed) {
  const TCvImage image = ImageOf(4, {Black, Black, White, White});
  const TCvPalette256 grays = DestPaletteOf({Black, Gray85, Gray170, White});
  auto options = PlainOptions();
  const TCvPalette256 fixed = DestPaletteOf({Gray85});
  options->SetFixedPalette(&fixed);
  int32_t dark = -1, bright = -1;
  EXPECT_TRUE(TCvDestEngine::SelectPalette(nullptr, image, &grays, 4, options.get(), dark, bright));
  // The fixed palette keeps its own entry first and then gains the picture's two colours in
  // palette order, while the main palette gets only those two.
  EXPECT_EQ(ColorsOf(options->GetFixedPalette()), (std::vector<TCvStdRGBColor>{Gray85, Black, White}));
  EXPECT_EQ(ColorsOf(options->GetPalette()), (std::vector<TCvStdRGBColor>{Black, White}));
  EXPECT_TRUE(options->GrayPalette());
}

TEST(CvDestPalettes, SelectPaletteGoesOnAfterACancelledTrial) {
  const TCvImage image = ImageOf(2, {Black, Gray170});
  const TCvPalette256 grays = DestPaletteOf({Black, Gray85, Gray170, White});
  auto options = PlainOptions();
  // The cancel flag is set before the call, so every trial that checks it stops at once; the test
  // then checks only that the fixed palette was still filled.
  std::atomic<bool> cancel{true};
  int32_t dark = -1, bright = -1;
  TCvDestEngine::SelectPalette(&cancel, image, &grays, 2, options.get(), dark, bright);
  // The source's colours were used: the fixed palette got its extremes.
  EXPECT_EQ(ColorsOf(options->GetFixedPalette()), (std::vector<TCvStdRGBColor>{Black, White}));
}

// Passing the options' own main palette as the source must raise an Exception with the message
// "Internal error"; FAIL() is reached only if nothing is thrown.
TEST(CvDestPalettes, QuantizePaletteRefusesTheMainPaletteAsSource) {
  TCvImage image = ImageOf(1, {Black});
  auto options = PlainOptions();
  const TCvPalette256 grays = DestPaletteOf({Black, White});
  options->SetPalette(&grays);
  try {
    TCvDestEngine::QuantizePalette(nullptr, image, options->GetPalette(), 2, options.get());
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Internal error");
  }
}

// The picture uses three of the four greys in the order White, Black, Gray85, and a limit of 3
// keeps them all in palette order, not picture order.
TEST(CvDestPalettes, QuantizePaletteKeepsTheUsedColoursWhenFew) {
  TCvImage image = ImageOf(3, {White, Black, Gray85});
  const TCvPalette256 grays = DestPaletteOf({Black, Gray85, Gray170, White});
  auto options = PlainOptions();
  TCvDestEngine::QuantizePalette(nullptr, image, &grays, 3, options.get());
  EXPECT_EQ(ColorsOf(options->GetPalette()), (std::vector<TCvStdRGBColor>{Black, Gray85, White}));
}

// The first four-colour set holding AColor (every such set dithers a
// picture of that colour alone without error).
int32_t FirstSetWith(const TCvPaletteList4& AList, const TCvStdRGBColor& AColor) {
  TCvPalette256 set;
  // The sets are checked in list order, and one palette buffer is reused for each, so the first
  // match is the lowest index; -1 means no set holds AColor.
  for (int32_t i = 0; i < AList.Count(); ++i) {
    AList.GetPalette(i, &set);
    if (set.FindStdRGB(AColor) >= 0) return i;
  }
  return -1;
}

TEST(CvDestPalettes, EqualErrorsGoToTheLowerIndexSeriallyAndInParallel) {
  const TCvStdRGBColor target{40, 200, 90};
  const TCvPalette256 palette =
      DestPaletteOf({Black, {200, 0, 0}, {0, 0, 200}, White, {90, 90, 0}, {0, 90, 90}, target});
  // Every pixel is the target, so every set that contains it has zero error and many sets tie.
  const TCvImage image = ImageOf(4, {target, target, target, target, target, target, target, target});
  auto list = TCvPaletteList4::Create(&palette);
  const int32_t expected = FirstSetWith(*list, target);
  // The winner must not be index 0, so a search that just returned the first set it tried would
  // fail.
  ASSERT_GT(expected, 0);
  // The real count is saved here and restored after the loop, so later tests run with the
  // machine's own count.
  const int32_t processors = ProcessorCount();
  // One, three and eight workers split the sets differently; the lowest tying index must win in
  // every split.
  for (int32_t count : {1, 3, 8}) {
    SetProcessorCountForTesting(count);
    auto options = PlainOptions();
    TCvDestProgress progress;
    EXPECT_EQ(TCvDestEngine::FindBestPaletteIndex(nullptr, image, list.get(), &progress, options.get()), expected)
        << count;
    // The maximum and the position must both equal the number of sets, so each set is counted once
    // whatever the split.
    int32_t max = 0, position = 0;
    progress.GetProgress(max, position);
    EXPECT_EQ(max, list->Count());
    EXPECT_EQ(position, list->Count());
  }
  SetProcessorCountForTesting(processors);
}

TEST(CvDestPalettes, FindBestPaletteLoadsTheWinnerAndCancels) {
  const TCvImage image = ImageOf(2, {Black, {200, 0, 0}});
  const TCvPalette256 palette = DestPaletteOf({Black, {200, 0, 0}, {0, 0, 200}, White, {0, 200, 0}});
  auto options = PlainOptions();
  // The picture uses Black and dark red out of five colours; the winning four-colour set loaded
  // into the main palette must contain both.
  TCvDestEngine::FindBestPalette(nullptr, image, &palette, nullptr, options.get());
  const TCvPalette256* main = options->GetPalette();
  ASSERT_EQ(main->Count(), 4);
  EXPECT_GE(main->FindStdRGB(Black), 0);
  EXPECT_GE(main->FindStdRGB({200, 0, 0}), 0);

  // The same call with the cancel flag already set must throw EAbort rather than return.
  std::atomic<bool> cancel{true};
  EXPECT_THROW(TCvDestEngine::FindBestPalette(&cancel, image, &palette, nullptr, options.get()), EAbort);
}

TEST(CvDestPalettes, FindBestPaletteWithoutCandidatesKeepsToTheColoursThereAre) {
  const TCvImage image = ImageOf(2, {Black, White});
  const TCvPalette256 palette = DestPaletteOf({White, Black, Gray85});
  for (bool gigascreen : {false, true}) {
    auto options = PlainOptions();
    // A three-colour palette may give an empty set list; if the list is not empty, the test is
    // skipped, and GTEST_SKIP leaves the whole test.
    auto list = TCvPaletteList4::CreateFromOptions(options.get(), &palette);
    if (list->Count() > 0) GTEST_SKIP() << "the set list fills short palettes itself";
    // With no sets, the index search returns -1, and both palette searches then fall back to the
    // three colours there are.
    EXPECT_EQ(TCvDestEngine::FindBestPaletteIndex(nullptr, image, list.get(), nullptr, options.get()), -1);
    if (gigascreen)
      TCvDestEngine::FindBestGigascreenPalette(nullptr, image, &palette, nullptr, options.get());
    else
      TCvDestEngine::FindBestPalette(nullptr, image, &palette, nullptr, options.get());
    // The colours come back as Black, Gray85, White, not in the order White, Black, Gray85 that
    // the palette was given in.
    EXPECT_EQ(ColorsOf(options->GetPalette()), (std::vector<TCvStdRGBColor>{Black, Gray85, White}));
  }
}

}  // namespace

namespace {

// Small pictures where many sets tie or nearly tie: one colour every set
// with it matches exactly, two colours in blocks, greys halfway between
// palette colours, and noise.
std::vector<std::pair<const char*, TCvImage>> TiePictures() {
  std::vector<std::pair<const char*, TCvImage>> result;
  // The lambda calls AColor once for each pixel, row by row, so a stateful colour source sees the
  // pixels in a fixed order.
  auto painted = [](int32_t AWidth, int32_t AHeight, auto AColor) {
    TCvImage image(AWidth, AHeight);
    for (int32_t y = 0; y < AHeight; ++y)
      for (int32_t x = 0; x < AWidth; ++x) image.GetPixels(x, y)->InitStdRGB(AColor(x, y));
    return image;
  };
  result.emplace_back("flat", painted(9, 5, [](int32_t, int32_t) { return TCvStdRGBColor{170, 0, 0}; }));
  result.emplace_back("blocks", painted(9, 6, [](int32_t x, int32_t y) {
                        // Squares three pixels wide and two high alternate between the two
                        // colours.
                        return (x / 3 + y / 2) % 2 ? TCvStdRGBColor{0, 170, 170} : TCvStdRGBColor{255, 255, 85};
                      }));
  result.emplace_back("halfway", painted(8, 6, [](int32_t x, int32_t) {
                        // The columns alternate between two greys that do not match the palette's
                        // steps exactly.
                        return x % 2 ? TCvStdRGBColor{127, 127, 127} : TCvStdRGBColor{213, 213, 213};
                      }));
  // A fixed seed makes the noise the same on every run; the lambda captures the seed by reference,
  // so each pixel advances it and takes three of its bytes as red, green and blue.
  uint32_t seed = 77;
  result.emplace_back("noise", painted(10, 7, [&](int32_t, int32_t) {
                        seed = seed * 1664525u + 1013904223u;
                        return TCvStdRGBColor{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)};
                      }));
  return result;
}

}  // namespace

// The searches that stop hopeless trials early choose exactly the set the
// plain search chooses, with one processor and with several, plainly and
// through the pair mixes, with diffusion, gray and ordered dithering.
TEST(CvDestPalettes, FastSearchesChooseWhatThePlainSearchChooses) {
  // Ten colours of the CGA: 210 sets, many with equal errors.
  TCvPalette256 cga;
  // Each colour comes from the bits of i: bit 3 raises the low level from 0 to 85 and the high
  // level to lo + 170, bits 2, 1 and 0 choose red, green and blue. For i = 6, the colour is {170,
  // 85, 0}, because green is forced to 85.
  for (int32_t i = 0; i < 10; ++i) {
    const uint8_t lo = (i & 8) ? 85 : 0, hi = uint8_t(lo + 170);
    const uint8_t g = (i == 6) ? 85 : ((i & 2) ? hi : lo);
    cga.AddStdRGB({(i & 4) ? hi : lo, g, (i & 1) ? hi : lo});
  }
  const auto list = TCvPaletteList4::Create(&cga);
  // Choosing 4 colours from 10 gives 210 sets.
  ASSERT_EQ(list->Count(), 210);
  struct TSetting {
    TCvDitherMethod Method;
    bool Gray;
    int32_t MaxFlickering;
  };
  // The three settings cover colour diffusion, grey diffusion with a flicker limit of 30, and
  // ordered dithering with no flicker allowed.
  const TSetting settings[] = {{TCvDitherMethod::dmFloydSteinberg, false, 100},
                               {TCvDitherMethod::dmAtkinson, true, 30},
                               {TCvDitherMethod::dmOrdered4x4, false, 0}};
  const int32_t processors = ProcessorCount();
  for (const auto& [name, image] : TiePictures())
    for (const TSetting& setting : settings)
      for (bool gigascreen : {false, true}) {
        auto options = TCvDestEngineOptions::Create();
        options->SetDitherMethod(setting.Method);
        options->SetGrayPalette(setting.Gray);
        options->SetMaxFlickering(setting.MaxFlickering);
        // The reference search tries every set from 0 to Count() - 1; for Gigascreen, each
        // four-colour set is first expanded by BuildMixes into its pair mixes, limited by
        // MaxFlickering.
        const int32_t expected = ReferencePaletteSearch(image, *options, 0, list->Count(), [&](int32_t i, TCvPalette256& p) {
          if (!gigascreen) return list->GetPalette(i, &p);
          TCvPalette256 four;
          list->GetPalette(i, &four);
          p.BuildMixes(&four, options->MaxFlickering(), 0);
        });
        // Each fast search runs on one and then three processors, and both must match the
        // reference.
        for (int32_t count : {1, 3}) {
          SetProcessorCountForTesting(count);
          const int32_t found =
              gigascreen ? TCvDestEngine::FindBestGigascreenPaletteIndex(nullptr, image, list.get(), nullptr, options.get())
                         : TCvDestEngine::FindBestPaletteIndex(nullptr, image, list.get(), nullptr, options.get());
          EXPECT_EQ(found, expected) << name << ", method " << int(setting.Method) << ", gigascreen " << gigascreen
                                     << ", " << count << " processors";
        }
        // The machine's processor count is restored after each setting, so the next reference
        // search and later tests use it.
        SetProcessorCountForTesting(processors);
      }
}
