// The trials of the palette searches: the very total DitherInPlace
// accumulates, and the stop that spares the trials which can no longer win.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvPaletteTrial.h"

namespace {

// An odd-sized picture of gradients and noise, so that every kernel tap
// meets an edge and the error keeps moving.
TCvImage Picture(int32_t AWidth, int32_t AHeight) {
  TCvImage image(AWidth, AHeight);
  uint32_t seed = 2024;
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      image.GetPixels(x, y)->InitStdRGBBytes(uint8_t(x * 255 / AWidth), uint8_t((seed >> 24) & 0xFF),
                                             uint8_t(y * 255 / AHeight));
    }
  return image;
}

TCvPalette256 PaletteOf(std::initializer_list<TCvStdRGBColor> AColors) {
  TCvPalette256 p;
  for (const auto& c : AColors) p.AddStdRGB(c);
  return p;
}

double ReferenceTotal(const TCvImage& AImage, TCvDestEngineOptions& AOptions, const TCvPalette256& APalette) {
  const std::unique_ptr<TCvImage> copy = TCvImage::CreateCopy(AImage);
  copy->DitherInPlace(nullptr, AOptions, &APalette, false, 0, 0);
  return copy->TotalError();
}

double TrialTotal(const TCvImage& AImage, TCvDestEngineOptions& AOptions, const TCvPalette256& APalette) {
  const TCvPaletteTrials trials(AImage, AOptions);
  const auto scratch = trials.NewScratch();
  double total = -1.0;
  EXPECT_TRUE(trials.Run(nullptr, APalette, 0, nullptr, *scratch, total));
  return total;
}

}  // namespace

// Bit for bit, for every method, scan order, strength and the gray flag, with
// a plain palette and a mix palette whose skipped entries must stay unused.
TEST(CvPaletteTrial, TotalIsExactlyThatOfDitherInPlace) {
  const TCvImage image = Picture(13, 9);
  const TCvPalette256 four = PaletteOf({{0, 0, 0}, {200, 30, 40}, {20, 160, 220}, {250, 250, 200}});
  TCvPalette256 mixes;
  mixes.BuildMixes(&four, 30, 0);
  const TCvPalette256 two = PaletteOf({{10, 10, 10}, {240, 240, 240}});
  for (int32_t m = 0; m < CvDitherMethodCount; ++m)
    for (bool serpentine : {true, false})
      for (bool gray : {false, true})
        for (int32_t strength : {90, 100})
          for (const TCvPalette256* palette : {&four, static_cast<const TCvPalette256*>(&mixes), &two}) {
            auto options = TCvDestEngineOptions::Create();
            options->SetDitherMethod(TCvDitherMethod(m));
            options->SetSerpentine(serpentine);
            options->SetGrayPalette(gray);
            options->SetErrorDiffusion(strength);
            TCvImage::PrepareDitherOptions(*options);
            const double expected = ReferenceTotal(image, *options, *palette);
            const double total = TrialTotal(image, *options, *palette);
            EXPECT_EQ(std::bit_cast<uint64_t>(total), std::bit_cast<uint64_t>(expected))
                << "method " << m << " serpentine " << serpentine << " gray " << gray << " strength " << strength
                << " colours " << palette->Count() << ": " << total << " vs " << expected;
          }
}

// A total equal to the best so far loses to an earlier candidate only: a
// later one stops, an earlier one runs to its end. Less than the best always
// goes on; any bound below the total stops both.
TEST(CvPaletteTrial, BoundKeepsTheTieRule) {
  const TCvImage image = Picture(11, 7);
  const TCvPalette256 palette = PaletteOf({{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}});
  auto options = TCvDestEngineOptions::Create();
  const TCvPaletteTrials trials(image, *options);
  const auto scratch = trials.NewScratch();
  double total = 0.0;
  ASSERT_TRUE(trials.Run(nullptr, palette, 0, nullptr, *scratch, total));
  ASSERT_GT(total, 0.0);

  TCvTrialBound equal;
  equal.Offer(5, total);
  double error = 0.0;
  EXPECT_TRUE(trials.Run(nullptr, palette, 4, &equal, *scratch, error));
  EXPECT_EQ(error, total);
  EXPECT_FALSE(trials.Run(nullptr, palette, 6, &equal, *scratch, error));

  TCvTrialBound above;
  above.Offer(5, std::nextafter(total, 1e300));
  EXPECT_TRUE(trials.Run(nullptr, palette, 6, &above, *scratch, error));

  TCvTrialBound below;
  below.Offer(5, std::nextafter(total, 0.0));
  EXPECT_FALSE(trials.Run(nullptr, palette, 4, &below, *scratch, error));
  EXPECT_FALSE(trials.Run(nullptr, palette, 6, &below, *scratch, error));

  // The bound keeps the least total, the earlier candidate on a tie.
  TCvTrialBound bound;
  bound.Offer(7, 2.0);
  bound.Offer(9, 2.0);
  bound.Offer(3, 2.0);
  bound.Offer(1, 2.5);
  int32_t candidate = -1;
  double best = 0.0;
  ASSERT_TRUE(bound.Best(candidate, best));
  EXPECT_EQ(candidate, 3);
  EXPECT_EQ(best, 2.0);
}

TEST(CvPaletteTrial, CancelStopsATrial) {
  const TCvImage image = Picture(5, 5);
  const TCvPalette256 palette = PaletteOf({{0, 0, 0}, {255, 255, 255}});
  auto options = TCvDestEngineOptions::Create();
  const TCvPaletteTrials trials(image, *options);
  const auto scratch = trials.NewScratch();
  std::atomic<bool> cancel{true};
  double error = 0.0;
  EXPECT_THROW(trials.Run(&cancel, palette, 0, nullptr, *scratch, error), EAbort);
}
