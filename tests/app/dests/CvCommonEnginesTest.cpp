// The "Common" writers convert a small picture to the expected pixels.
#include <gtest/gtest.h>

#include "app/dests/CvCommonEngines.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"

namespace {

TBitmap32 Picture(int32_t AWidth, const std::vector<TColor32>& APixels) {
  TBitmap32 result(AWidth, int32_t(APixels.size()) / AWidth);
  for (size_t i = 0; i < APixels.size(); ++i) result.Bits()[i] = APixels[i];
  return result;
}

std::vector<int32_t> PixelsOf(const TCvBitmap& ABitmap) {
  std::vector<int32_t> result;
  for (int32_t y = 0; y < ABitmap.Height(); ++y)
    for (int32_t x = 0; x < ABitmap.Width(); ++x) result.push_back(ABitmap.GetPixel(x, y));
  return result;
}

TCvPalette256 PaletteOf(const std::vector<TCvStdRGBColor>& AColors) {
  TCvPalette256 result;
  for (const auto& c : AColors) result.AddStdRGB(c);
  return result;
}

struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;
};

// Converts APicture with the options prepared by ASetUp, without dithering.
template <class TEngine, class TSetUp>
TRun Convert(const TBitmap32& APicture, const TCvPalette256* AFilePalette, const TCvPalette256* AUsedPalette,
             TSetUp ASetUp) {
  TEngine engine;
  TRun run;
  run.Options = engine.CreateOptions();
  run.Options->BeginUpdate();
  run.Options->SetDitherMethod(TCvDitherMethod::dmNone);
  ASetUp(*run.Options);
  run.Options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = engine.Convert(&cancel, APicture, AFilePalette, AUsedPalette, run.Options.get(), &progress, run.Streams);
  return run;
}

const TBitmap32 Grays = Picture(4, {0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFFC0C0C0});

TEST(CvCommonEngines, BlackWhiteThresholdsAtHalfLuminance) {
  // sRGB 128 is linear 0.216 (dark), sRGB 192 is 0.527 (bright).
  TRun run = Convert<TCvCustomBWEngine>(Grays, nullptr, nullptr, [](TCvDestEngineOptions&) {});
  ASSERT_TRUE(run.Result);
  EXPECT_EQ(run.Result->BitsPerPixel(), 1);
  EXPECT_EQ(PixelsOf(*run.Result), (std::vector<int32_t>{0, 1, 0, 1}));
  EXPECT_EQ(run.Streams, nullptr);
}

TEST(CvCommonEngines, PaletteModeMapsToTheChosenPalette) {
  const TBitmap32 picture = Picture(3, {CvColor32(250, 10, 10), CvColor32(10, 10, 240), CvColor32(200, 30, 220)});
  {
    // The level palette RGB 1-1-1: index (r * 2 + g) * 2 + b.
    TRun run = Convert<TCvCustomPaletteEngine>(picture, nullptr, nullptr, [](TCvDestEngineOptions& O) {
      O.SetPaletteType(TCvPaletteType::ptRGB111);
    });
    EXPECT_EQ(PixelsOf(*run.Result), (std::vector<int32_t>{4, 1, 5}));
    EXPECT_EQ(run.Options->GetPalette()->Count(), 8);
    EXPECT_EQ(run.Options->GetFullPalette()->GetCount(), 8);
  }
  {
    // A library palette, held in the main palette.
    const TCvPalette256 library = PaletteOf({{0, 0, 255}, {255, 0, 0}, {255, 0, 255}});
    TRun run = Convert<TCvCustomPaletteEngine>(picture, nullptr, nullptr, [&](TCvDestEngineOptions& O) {
      O.SetPaletteType(TCvPaletteType::ptColored);
      O.SetPalette(&library);
    });
    EXPECT_EQ(PixelsOf(*run.Result), (std::vector<int32_t>{1, 0, 2}));
    EXPECT_TRUE(run.Result->Palette()->IsEqual(&library));
  }
}

TEST(CvCommonEngines, PaletteModeAsGrayPaletteKeepsTheChosenGrays) {
  // Four gray levels, two allowed: the extremes are kept; 85 and 170 (linear
  // 0.09 and 0.40) fall to black.
  const TBitmap32 picture = Picture(4, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF});
  TRun run = Convert<TCvCustomPaletteEngine>(picture, nullptr, nullptr, [](TCvDestEngineOptions& O) {
    O.SetPaletteType(TCvPaletteType::ptRGB222);
    O.SetGrayPalette(true);
    O.SetMaxColorCount(2);
  });
  EXPECT_EQ(PixelsOf(*run.Result), (std::vector<int32_t>{0, 0, 0, 1}));
  const TCvPalette256* main = run.Options->GetPalette();
  ASSERT_EQ(main->Count(), 2);
  EXPECT_EQ(main->GetStdRGB(0), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(main->GetStdRGB(1), (TCvStdRGBColor{255, 255, 255}));
}

TEST(CvCommonEngines, PaletteModeOptimisesWithinTheLevelPalette) {
  TBitmap32 picture(32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) picture.SetPixel(x, y, CvColor32(uint8_t(x * 8), uint8_t(y * 8), uint8_t(x * y / 4)));
  TRun run = Convert<TCvCustomPaletteEngine>(picture, nullptr, nullptr, [](TCvDestEngineOptions& O) {
    O.SetPaletteType(TCvPaletteType::ptRGB333);
    O.SetMaxColorCount(16);
  });
  const TCvPalette256* main = run.Options->GetPalette();
  ASSERT_GT(main->Count(), 1);
  ASSERT_LE(main->Count(), 16);
  auto isLevel = [](uint8_t AByte) {
    for (int32_t i = 0; i < 8; ++i)
      if (AByte == uint8_t((i * 255 + 3) / 7)) return true;
    return false;
  };
  for (int32_t i = 0; i < main->Count(); ++i) {
    const TCvStdRGBColor c = main->GetStdRGB(i);
    EXPECT_TRUE(isLevel(c.R) && isLevel(c.G) && isLevel(c.B)) << int(c.R) << "," << int(c.G) << "," << int(c.B);
  }
  for (int32_t v : PixelsOf(*run.Result)) ASSERT_LT(v, main->Count());
}

TEST(CvCommonEngines, PaletteModeWithALargeLibraryPaletteAndNoLimitGives24Bits) {
  TCvPalette256 library;
  for (int32_t i = 0; i < 300; ++i) library.AddRGB(uint8_t(i), uint8_t(255 - i / 2), uint8_t(i * 7));
  const TBitmap32 picture = Picture(2, {CvColor32(10, 250, 70), CvColor32(200, 155, 120)});
  TRun run = Convert<TCvCustomPaletteEngine>(picture, nullptr, nullptr, [&](TCvDestEngineOptions& O) {
    O.SetPaletteType(TCvPaletteType::ptColored);
    O.SetPalette(&library);
    O.SetMaxColorCount(0);
  });
  EXPECT_EQ(run.Result->BitsPerPixel(), 24);
  EXPECT_EQ(PixelsOf(*run.Result), (std::vector<int32_t>{0x0AFA46, 0xC89B78}));
}

TEST(CvCommonEngines, OriginalPaletteUsesTheFilePaletteIndexes) {
  const TBitmap32 picture = Picture(4, {0xFF000000, 0xFFFFFFFF, 0xFF808080, CvColor32(250, 0, 0)});
  const TCvPalette256 file = PaletteOf({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {128, 128, 128}});
  const TCvPalette256 used = PaletteOf({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}});
  struct TCase {
    bool OnlyOriginal;
    std::vector<int32_t> Pixels;
  };
  // With only the used colours the gray the palette offers is never chosen.
  for (const TCase& c : {TCase{false, {0, 1, 3, 2}}, TCase{true, {0, 1, 0, 2}}}) {
    TRun run = Convert<TCvCustomOriginalPaletteEngine>(picture, &file, &used, [&](TCvDestEngineOptions& O) {
      O.SetOnlyOriginalColors(c.OnlyOriginal);
    });
    EXPECT_EQ(PixelsOf(*run.Result), c.Pixels) << c.OnlyOriginal;
    EXPECT_TRUE(run.Options->GetPalette()->IsEqual(&file));
    EXPECT_EQ(run.Streams, nullptr);
  }
}

TEST(CvCommonEngines, OriginalPaletteWithoutFilePaletteKeepsThePicture) {
  const TBitmap32 picture = Picture(2, {CvColor32(1, 2, 3), CvColor32(200, 100, 50)});
  const TCvPalette256 empty;
  for (const TCvPalette256* file : {static_cast<const TCvPalette256*>(nullptr), &empty}) {
    TRun run = Convert<TCvCustomOriginalPaletteEngine>(picture, file, nullptr, [](TCvDestEngineOptions&) {});
    EXPECT_EQ(run.Result->BitsPerPixel(), 24);
    EXPECT_EQ(PixelsOf(*run.Result), (std::vector<int32_t>{0x010203, 0xC86432}));
  }
}

}  // namespace
