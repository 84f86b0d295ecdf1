// The "Auto" palette searches of the BK-0011, Okean-240 and Lvov writers
// choose exactly what the plain search chooses: every candidate dithered in
// full, the first least error kept. Pictures built so that many candidates
// tie or nearly tie, with one processor and with several.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PaletteSearchReference.h"
#include "core/CvImage.h"
#include "core/CvThreadJob.h"
#include "platforms/eastern/CvPlatformBK0010.h"
#include "platforms/eastern/CvPlatformLvov.h"
#include "platforms/eastern/CvSavePlatformBK0010.h"
#include "platforms/eastern/CvSavePlatformLvov.h"
#include "platforms/eastern/CvSavePlatformOkean240.h"

namespace auto_palette_search_test {

namespace {

// Calls AColor exactly once per pixel, row by row from the top and left to right within a row, so
// a colour function that keeps state, as the noise picture's does, gives the same image on every
// run.
template <class TColor>
TCvImage Painted(int32_t AWidth, int32_t AHeight, TColor AColor) {
  TCvImage image(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) image.GetPixels(x, y)->InitStdRGB(AColor(x, y));
  return image;
}

// Black and white only (every palette holding both ties), black with a
// grey halfway to white (near-ties), a flat colour no palette has, noise.
std::vector<std::pair<std::string, TCvImage>> Pictures() {
  std::vector<std::pair<std::string, TCvImage>> result;
  // A pixel is black only where (x + y) is a multiple of 3, so about a third of the 12x6 pixels
  // are black and the rest white; every candidate palette that holds both colours reproduces this
  // picture equally well.
  result.emplace_back("black and white", Painted(12, 6, [](int32_t x, int32_t y) {
                        return (x + y) % 3 ? TCvStdRGBColor{255, 255, 255} : TCvStdRGBColor{0, 0, 0};
                      }));
  // Alternates black with a grey of 188 so that palettes differing only in their mid tones come
  // out with nearly equal errors.
  result.emplace_back("halfway", Painted(10, 6, [](int32_t x, int32_t y) {
                        return (x + y) % 2 ? TCvStdRGBColor{188, 188, 188} : TCvStdRGBColor{0, 0, 0};
                      }));
  result.emplace_back("flat", Painted(7, 5, [](int32_t, int32_t) { return TCvStdRGBColor{120, 60, 200}; }));
  // A fixed seed makes the noise the same on every run; the lambda captures it by reference, so
  // each pixel takes one linear congruential step and uses the state's top three bytes as red,
  // green and blue.
  uint32_t seed = 99;
  result.emplace_back("noise", Painted(11, 7, [&](int32_t, int32_t) {
                        seed = seed * 1664525u + 1013904223u;
                        return TCvStdRGBColor{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)};
                      }));
  return result;
}

// Only the dither method varies between cases; the maximum flickering set here is also handed to
// the candidate lists, so the reference and the automatic search weigh the same mixes.
std::unique_ptr<TCvDestEngineOptions> Options(TCvDitherMethod AMethod) {
  auto options = TCvDestEngineOptions::Create();
  options->SetDitherMethod(AMethod);
  options->SetErrorDiffusion(90);
  options->SetMaxFlickering(40);
  return options;
}

// Runs ACheck(picture name, image, options) for every picture and method on
// one and on three processors.
template <class TCheck>
void ForEachCase(TCheck ACheck) {
  // The machine's processor count is saved here and restored after every case has run, so later
  // tests do not keep the forced count.
  const int32_t processors = ProcessorCount();
  for (auto& [name, image] : Pictures()) {
    // Colours are precomputed once per picture, before any of the searches that read it.
    image.PrecomputeColors();
    for (TCvDitherMethod method : {TCvDitherMethod::dmFloydSteinberg, TCvDitherMethod::dmOrdered2x2})
      for (int32_t count : {1, 3}) {
        SCOPED_TRACE(name + ", method " + std::to_string(int(method)) + ", " + std::to_string(count) +
                     " processors");
        // Each case runs with one processor and then with three, so a parallel search has to break
        // ties exactly as the serial one does.
        SetProcessorCountForTesting(count);
        ACheck(image, method);
      }
  }
  SetProcessorCountForTesting(processors);
}

TEST(AutoPaletteSearch, BK0011ChoosesWhatThePlainSearchChooses) {
  using namespace CvSavePlatformBK0010;
  ForEachCase([](const TCvImage& AImage, TCvDitherMethod AMethod) {
    for (bool mixes : {false, true}) {
      auto options = Options(AMethod);
      TCvImage::PrepareDitherOptions(*options);
      // The candidate list is built from options already passed through PrepareDitherOptions, so
      // the reference loads the same palettes, mixed ones included, that the automatic search
      // tries.
      const TCvBKCandidates candidates{BK0011AutoCandidates(*options), mixes, options->MaxFlickering()};
      TCvPalette256 scratch;
      const int32_t position =
          ReferencePaletteSearch(AImage, *options, 0, int32_t(candidates.Palettes.size()),
                                 [&](int32_t i, TCvPalette256& p) { candidates.Load(i, p, scratch); });
      // FindBestBK0011Palette returns a palette number while the reference returns a position in
      // the list, hence the lookup through Palettes.
      EXPECT_EQ(FindBestBK0011Palette(nullptr, AImage, *options, nullptr, mixes),
                candidates.Palettes[size_t(position)])
          << "mixes " << mixes;
    }
  });
}

TEST(AutoPaletteSearch, Okean240ChoosesWhatThePlainSearchChooses) {
  using namespace CvSavePlatformOkean240;
  ForEachCase([](const TCvImage& AImage, TCvDitherMethod AMethod) {
    // Every kind is searched with the same fixed palette and background, with mixes off and on.
    for (int32_t kind : {0, 1, 2})
      for (bool mixes : {false, true}) {
        auto options = Options(AMethod);
        TCvOkeanSearch search;
        search.Kind = kind;
        search.Palette = 2;
        search.Background = 3;
        search.Mixes = mixes;
        search.MaxFlickering = options->MaxFlickering();
        TCvPalette256 scratch;
        // The reference covers the same span First() to First()+Count() that the search itself
        // walks, and both results are candidate indices, so they compare directly.
        const int32_t expected = ReferencePaletteSearch(AImage, *options, search.First(), search.Count(),
                                                        [&](int32_t i, TCvPalette256& p) { search.Load(i, p, scratch); });
        EXPECT_EQ(FindBestOkeanCandidate(nullptr, AImage, *options, search, nullptr), expected)
            << "kind " << kind << ", mixes " << mixes;
      }
  });
}

TEST(AutoPaletteSearch, LvovChoosesWhatThePlainSearchChooses) {
  using namespace CvSavePlatformLvov;
  ForEachCase([](const TCvImage& AImage, TCvDitherMethod AMethod) {
    auto options = Options(AMethod);
    const TCvLvovCandidates candidates;
    TCvPalette256 scratch;
    const int32_t expected =
        ReferencePaletteSearch(AImage, *options, 1, CvPlatformLvov::LvovPortCount,
                               [&](int32_t i, TCvPalette256& p) { candidates.Load(i, p, scratch); });
    // The port range 1 to LvovPortCount given here is the same range the reference was given.
    EXPECT_EQ(CvFindBestPaletteCandidate(nullptr, AImage, *options, nullptr, candidates, 1,
                                         CvPlatformLvov::LvovPortCount, 0, true),
              expected);
  });
}

}  // namespace

}  // namespace auto_palette_search_test
