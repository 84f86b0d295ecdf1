#include "reduction/CvHAM.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/CvThreadJob.h"

namespace {

// A varied picture: smooth ramps crossed with a pattern, so that sets,
// modifies and dithering all occur.
uint32_t TestColor(int32_t x, int32_t y) {
  const auto r = uint8_t((x * 255) / 47);
  const auto g = uint8_t((y * 255) / 13);
  const auto b = uint8_t(((x * 7 + y * 13) % 23) * 11);
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

template <class TImage>
std::unique_ptr<TImage> MakeImage(int32_t AWidth, int32_t AHeight, const std::function<uint32_t(int32_t, int32_t)>& AColor) {
  auto image = std::make_unique<TImage>(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const uint32_t v = AColor(x, y);
      image->GetPixels(x, y)->InitStdRGBBytes(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    }
  return image;
}

// What a display does with the codes: a set takes a base colour, a modify
// keeps the previous pixel's colour with one channel replaced by the value
// scaled to a byte (4 bits: v * 17; 6 bits: v * 4).
struct THAMDecoder {
  bool Ham8;
  uint8_t Mode;  // HAM8: 0 rows start from base 0, 1 rows continue, 2 first pixel of a row sets

  std::vector<uint32_t> Decode(const std::vector<uint8_t>& ACodes, int32_t AWidth, int32_t AHeight,
                               const TCvPalette256& ABase) const {
    std::vector<uint32_t> out;
    TCvStdRGBColor c{0, 0, 0};
    const int32_t valueBits = Ham8 ? 6 : 4;
    const int32_t valueMask = (1 << valueBits) - 1;
    for (int32_t y = 0; y < AHeight; ++y) {
      if (!Ham8 || Mode == 0) c = ABase.GetStdRGB(0);
      for (int32_t x = 0; x < AWidth; ++x) {
        const uint8_t code = ACodes[size_t(y) * size_t(AWidth) + size_t(x)];
        const int32_t op = code >> valueBits;
        const int32_t v = code & valueMask;
        const auto level = uint8_t(Ham8 ? v * 4 : v * 17);
        if (Ham8 && x == 0 && (Mode == 2 || (Mode == 1 && y == 0))) {
          EXPECT_EQ(op, 0) << "row " << y << " must set";
        }
        switch (op) {
          case 0: c = ABase.GetStdRGB(v); break;
          case 1: c.B = level; break;
          case 2: c.R = level; break;
          default: c.G = level; break;
        }
        out.push_back((uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B);
      }
    }
    return out;
  }
};

struct THAMRun {
  std::vector<uint8_t> Codes;
  std::vector<uint32_t> Preview;
  std::vector<uint32_t> Base;
};

struct THAMCase {
  bool Ham8;
  uint8_t Mode;  // HAM6: palette usage; HAM8: the mode
  TCvDitherMethod Dither;
};

THAMRun RunHAM(const THAMCase& ACase, int32_t AWidth, int32_t AHeight,
               const std::function<uint32_t(int32_t, int32_t)>& AColor, TCvPalette256& APalette,
               TCvDestEngineOptions& AOptions) {
  THAMRun run;
  run.Codes.assign(size_t(AWidth) * size_t(AHeight), 0xEE);
  TCvScreen8 screen(AWidth, AHeight, run.Codes);
  TCvDestProgress progress;
  std::atomic<bool> abort{false};
  std::unique_ptr<TCvBitmap24> preview;
  if (ACase.Ham8)
    preview = MakeImage<TCvHAM8Image>(AWidth, AHeight, AColor)->Convert(&abort, &progress, AOptions, &screen, &APalette, ACase.Mode);
  else
    preview = MakeImage<TCvHAM6Image>(AWidth, AHeight, AColor)->Convert(&abort, &progress, AOptions, &screen, &APalette);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) run.Preview.push_back(uint32_t(preview->GetPixel(x, y)));
  for (int32_t i = 0; i < APalette.Count(); ++i) run.Base.push_back(uint32_t(APalette.GetRGBQuad(i)));
  int32_t max, position;
  progress.GetProgress(max, position);
  EXPECT_EQ(max, AWidth * AHeight);
  EXPECT_EQ(position, max);
  return run;
}

std::unique_ptr<TCvDestEngineOptions> MakeOptions(const THAMCase& ACase) {
  auto options = TCvDestEngineOptions::Create();
  options->SetDitherMethod(ACase.Dither);
  options->SetFillColor(0x336699);
  if (!ACase.Ham8) options->SetPaletteUsage(TCvPaletteUsage(ACase.Mode));
  return options;
}

class HAMDecodeTest : public ::testing::TestWithParam<THAMCase> {
protected:
  void TearDown() override { SetProcessorCountForTesting(ProcessorCount()); }
};

TEST_P(HAMDecodeTest, CodesDecodeToThePreviewAndSerialEqualsParallel) {
  const THAMCase c = GetParam();
  const int32_t w = 48, h = 14;
  std::vector<THAMRun> runs;
  for (int32_t processors : {1, 4}) {
    SetProcessorCountForTesting(processors);
    auto options = MakeOptions(c);
    TCvPalette256 base;
    runs.push_back(RunHAM(c, w, h, TestColor, base, *options));
    EXPECT_LE(base.Count(), c.Ham8 ? 64 : 16);
    const THAMDecoder decoder{c.Ham8, c.Mode};
    EXPECT_EQ(decoder.Decode(runs.back().Codes, w, h, base), runs.back().Preview);
    for (uint8_t code : runs.back().Codes) {
      const int32_t op = code >> (c.Ham8 ? 6 : 4);
      if (op == 0) {
        EXPECT_LT(code, base.Count());
      }
      if (!c.Ham8) {
        EXPECT_LT(code, 0x40);
      }
    }
  }
  EXPECT_EQ(runs[0].Codes, runs[1].Codes);
  EXPECT_EQ(runs[0].Preview, runs[1].Preview);
  EXPECT_EQ(runs[0].Base, runs[1].Base);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HAMDecodeTest,
    ::testing::Values(THAMCase{false, 0, TCvDitherMethod::dmFloydSteinberg},
                      THAMCase{false, 1, TCvDitherMethod::dmNone}, THAMCase{false, 2, TCvDitherMethod::dmOrdered4x4},
                      THAMCase{true, 0, TCvDitherMethod::dmFloydSteinberg}, THAMCase{true, 1, TCvDitherMethod::dmNone},
                      THAMCase{true, 2, TCvDitherMethod::dmAtkinson}));

// The four colours of {0, 204}^3 with an even number of lit channels differ
// pairwise in two channels, so no modify reaches a pixel from its left
// neighbour exactly; 0 and 204 lie on both level grids. Rows start with
// black, which differs from the white row-start colour in every channel.
TEST(HAMImage, PictureWithinTheBasePaletteUsesOnlySets) {
  const auto color = [](int32_t x, int32_t y) {
    static const uint32_t even[] = {0x000000, 0xCCCC00, 0x00CCCC, 0xCC00CC};
    return x % 4 == 0 ? 0x000000u : even[size_t(1 + (x + y) % 3)];
  };
  const int32_t w = 21, h = 6;
  for (const THAMCase c : {THAMCase{false, 0, TCvDitherMethod::dmFloydSteinberg},
                           THAMCase{true, 2, TCvDitherMethod::dmFloydSteinberg}}) {
    auto options = MakeOptions(c);
    options->SetFillColor(0xFFFFFF);  // row starts (first column) are never white-ish
    TCvPalette256 base;
    const THAMRun run = RunHAM(c, w, h, color, base, *options);
    for (uint8_t code : run.Codes) EXPECT_LT(code, base.Count()) << "Ham8 " << c.Ham8;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) EXPECT_EQ(run.Preview[size_t(y * w + x)], color(x, y));
  }
}

TEST(HAMImage, Ham6FillColourStartsThePaletteBeingBuiltAndLeavesTheOptionsPaletteAlone) {
  const THAMCase c{false, 0, TCvDitherMethod::dmFloydSteinberg};
  auto options = MakeOptions(c);
  options->SetFillColor(0x123456);
  options->GetPalette()->AddRGB(1, 2, 3);
  TCvPalette256 base;
  RunHAM(c, 48, 14, TestColor, base, *options);
  ASSERT_GE(base.Count(), 2);
  EXPECT_LE(base.Count(), 16);
  // The nearest 4-bit level colour of $123456 is $113355.
  EXPECT_EQ(base.GetRGBQuad(0), 0x113355);
  ASSERT_EQ(options->GetPalette()->Count(), 1);
  EXPECT_EQ(options->GetPalette()->GetRGBQuad(0), 0x010203);

  // The writers pass the options' palette itself: the same base palette.
  auto options2 = MakeOptions(c);
  options2->SetFillColor(0x123456);
  TCvPalette256* own = options2->GetPalette();
  RunHAM(c, 48, 14, TestColor, *own, *options2);
  EXPECT_TRUE(own->IsEqual(&base));
}

// Usage 0: the fill colour at index 0 and 15 built colours; usage 1: 16
// built colours, the fill colour first among them; usage 2: 16 built colours.
TEST(HAMImage, Ham6PaletteUsageGivesSixteenBaseColours) {
  for (const uint8_t usage : {0, 1, 2}) {
    const THAMCase c{false, usage, TCvDitherMethod::dmFloydSteinberg};
    auto options = MakeOptions(c);  // fill $336699 lies on the 12-bit grid
    TCvPalette256 base;
    RunHAM(c, 48, 14, TestColor, base, *options);
    EXPECT_EQ(base.Count(), 16) << "usage " << int(usage);
    if (usage != 2) {
      EXPECT_EQ(base.GetRGBQuad(0), 0x336699) << "usage " << int(usage);
    }
  }
}

// Rows of A, black, B, black: A and B cost the same to reach from black by
// one modify (the channel it leaves wrong is off by the same amount), but A
// starts its row, after the black that ended the row above, and B does not.
TEST(HAMImage, RowStartsWeighFiveHundredTimesMore) {
  const uint32_t a[2] = {0x888800, 0x880088}, b[2] = {0x88CC00, 0xCC0088};
  const auto color = [&](int32_t x, int32_t y) { return x == 0 ? a[y] : (x == 2 ? b[y] : 0u); };
  struct Case {
    bool Ham8;
    uint8_t Mode;
    double SecondRow;  // the factor of row 1's start
  };
  for (const Case& k : {Case{false, 0, 500}, Case{true, 0, 500}, Case{true, 1, 1}, Case{true, 2, 500}}) {
    const THAMCase c{k.Ham8, k.Mode, TCvDitherMethod::dmNone};
    auto options = MakeOptions(c);
    TCvPalette256 base;
    TCvDestProgress progress;
    std::vector<uint8_t> codes(8);
    TCvScreen8 screen(4, 2, codes);
    auto ham8 = k.Ham8 ? MakeImage<TCvHAM8Image>(4, 2, color) : nullptr;
    auto ham6 = k.Ham8 ? nullptr : MakeImage<TCvHAM6Image>(4, 2, color);
    if (ham8)
      ham8->Convert(nullptr, &progress, *options, &screen, &base, k.Mode);
    else
      ham6->Convert(nullptr, &progress, *options, &screen, &base);
    const double* weights = ham8 ? ham8->Weights() : ham6->Weights();
    // HAM6 cells are 4-bit levels (byte / 17), HAM8 cells byte / 4.
    const auto weight = [&](uint32_t rgb) {
      const uint32_t step = k.Ham8 ? 4 : 17, side = k.Ham8 ? 64 : 16;
      return weights[((rgb >> 16) / step * side + ((rgb >> 8) & 0xFF) / step) * side + (rgb & 0xFF) / step];
    };
    ASSERT_GT(weight(b[0]), 0.0);
    EXPECT_DOUBLE_EQ(weight(a[0]) / weight(b[0]), 500.0) << "Ham8 " << k.Ham8 << " mode " << int(k.Mode);
    EXPECT_DOUBLE_EQ(weight(a[1]) / weight(b[1]), k.SecondRow) << "Ham8 " << k.Ham8 << " mode " << int(k.Mode);
  }
}

// Equal errors go to the larger combination number: at a row end the
// missing look-ahead steps tie, so the current pixel's operation prefers
// green, then red, then blue, then a set.
class THAM6Codes : public TCvHAM6Image {
public:
  using TCvHAM6Image::TCvHAM6Image;
  std::vector<uint8_t> Codes(TCvPalette256& ABase) {
    std::vector<uint8_t> codes(size_t(Width() * Height()));
    TCvScreen8 screen(Width(), Height(), codes);
    Begin(nullptr, nullptr, &ABase, &screen, TCvPaletteRGB::Create(TCvPaletteType::ptRGB444, false));
    PrecomputeColors();
    ABase.FillCaches();
    ConvertPixels({4, false}, 0, false, true);
    End();
    return codes;
  }
};

TEST(HAMImage, EqualErrorsGoToTheLargerCombination) {
  TCvPalette256 base;
  base.AddRGB(0, 0, 0);
  base.AddRGB(0, 0, 0xFF);
  base.AddRGB(0xFF, 0, 0);
  // Every row starts from black. Blue (red) is reached exactly by a set of
  // its entry or by a blue (red) modify: the modify wins. The second pixel
  // repeats the first: every operation is exact there, and green wins.
  auto image = MakeImage<THAM6Codes>(2, 2, [](int32_t, int32_t y) { return y == 0 ? 0x0000FFu : 0xFF0000u; });
  EXPECT_EQ(image->Codes(base), (std::vector<uint8_t>{0x1F, 0x30, 0x2F, 0x30}));
}

TEST(HAMImage, CancelFlagStopsTheConversion) {
  for (bool ham8 : {false, true}) {
    auto options = TCvDestEngineOptions::Create();
    std::atomic<bool> abort{true};
    TCvPalette256 base;
    if (ham8)
      EXPECT_THROW(MakeImage<TCvHAM8Image>(8, 4, TestColor)->Convert(&abort, nullptr, *options, nullptr, &base, 0), EAbort);
    else
      EXPECT_THROW(MakeImage<TCvHAM6Image>(8, 4, TestColor)->Convert(&abort, nullptr, *options, nullptr, &base), EAbort);
  }
}

}  // namespace
