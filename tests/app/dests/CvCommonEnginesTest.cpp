// The "Common" writers convert a small picture to the expected pixels.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app/dests/CvCommonEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPictureCodec.h"
#include "core/CvReferencePaths.h"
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

namespace {

// A shared photo sampled to AWidth x AHeight (nearest pixel).
TBitmap32 Photo(const char* AName, int32_t AWidth, int32_t AHeight) {
  static std::map<std::string, TCvPicture> loaded;
  auto it = loaded.find(AName);
  if (it == loaded.end())
    it = loaded.emplace(AName, LoadPictureFromFile(std::string(CV_SHARED_DATA_DIR "/") + AName)).first;
  const TCvPicture& p = it->second;
  TBitmap32 result(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      result.SetPixel(x, y, 0xFF000000u | p.GetPixel(x * p.Width() / AWidth, y * p.Height() / AHeight));
  return result;
}

// FNV-1a over the result's depth, its pixels and its palette, then the main
// palette the conversion leaves in the options.
uint64_t ResultSum(const TCvBitmap& AResult, const TCvPalette256& AMain) {
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](uint32_t AValue) {
    for (int i = 0; i < 4; ++i) h = (h ^ ((AValue >> (8 * i)) & 0xFF)) * 1099511628211ull;
  };
  auto addPalette = [&](const TCvPalette256* APalette) {
    add(APalette ? uint32_t(APalette->Count()) : 0xFFFFFFFFu);
    for (int32_t i = 0; APalette && i < APalette->Count(); ++i) add(uint32_t(APalette->GetRGBQuad(i)));
  };
  add(uint32_t(AResult.BitsPerPixel()));
  for (int32_t v : PixelsOf(AResult)) add(uint32_t(v));
  addPalette(AResult.Palette());
  addPalette(&AMain);
  return h;
}

}  // namespace

// The whole "Palette" conversion with default options (an optimised palette
// of 256 colours in 24-bit colour, then dithering) gives what it gave before
// its quantiser and searches were made faster, byte for byte.
TEST(CvCommonEngines, PaletteModeGivesTheRecordedResult) {
  // Flat on top, a rich gradient below: the first rows of the trial dithering
  // hold few colours, the whole picture far more than 256.
  TBitmap32 banded(180, 120);
  for (int32_t y = 0; y < banded.Height(); ++y)
    for (int32_t x = 0; x < banded.Width(); ++x)
      banded.SetPixel(x, y, y < 40 ? CvColor32(90, 90, 90) : CvColor32(uint8_t(x * 17 / 12), uint8_t(y * 2), uint8_t((x * y) & 255)));
  auto defaults = [](TCvDestEngineOptions&) {};
  const struct {
    const char* Name;
    TBitmap32 Picture;
    std::function<void(TCvDestEngineOptions&)> SetUp;
    uint64_t Sum;
  } cases[] = {
      {"astronaut 200x150", Photo("astronaut.png", 200, 150), defaults, 0x5c23cb0ac26bd022},
      {"coffee 200x150", Photo("coffee.png", 200, 150), defaults, 0x7c20640a6cb5dfe2},
      {"banded", banded, defaults, 0xabc19adb8ccb2671},
      {"coffee 160x120, 64 of RGB 5-5-5, Stucki", Photo("coffee.png", 160, 120),
       [](TCvDestEngineOptions& O) {
         O.SetPaletteType(TCvPaletteType::ptRGB555);
         O.SetMaxColorCount(64);
         O.SetDitherMethod(TCvDitherMethod::dmStucki);
       },
       0xcda643d980a96d5e},
      {"astronaut 160x120, 32, ordered", Photo("astronaut.png", 160, 120),
       [](TCvDestEngineOptions& O) {
         O.SetMaxColorCount(32);
         O.SetDitherMethod(TCvDitherMethod::dmOrdered4x4);
       },
       0x8c5ce850c560e3b5},
      // Pixel counts that the parts of the quantiser's parallel steps do not
      // divide: a prime width and height, an odd count, a single pixel.
      {"coffee 257x257", Photo("coffee.png", 257, 257), defaults, 0x741f0e87f92b2d75},
      {"astronaut 345x191, 64", Photo("astronaut.png", 345, 191),
       [](TCvDestEngineOptions& O) { O.SetMaxColorCount(64); }, 0x294cd571995a1147},
      {"astronaut 1x1", Photo("astronaut.png", 1, 1), defaults, 0x88aa5eb0f7142e69},
  };
  for (const auto& c : cases) {
    TCvCustomPaletteEngine engine;
    std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
    options->BeginUpdate();
    c.SetUp(*options);
    options->EndUpdate();
    std::atomic<bool> cancel{false};
    TCvDestProgress progress;
    std::unique_ptr<TCvStreamList> streams;
    const std::unique_ptr<TCvBitmap> result =
        engine.Convert(&cancel, c.Picture, nullptr, nullptr, options.get(), &progress, streams);
    ASSERT_TRUE(result) << c.Name;
    EXPECT_EQ(ResultSum(*result, *options->GetPalette()), c.Sum)
        << c.Name << ": 0x" << std::hex << ResultSum(*result, *options->GetPalette());
  }
}

// The trial dithering answers from its first rows when those already hold
// more colours than a palette: the same result as the whole trial, also
// where the first rows overflow (a photo), where only the whole picture
// does (flat rows on top) and where nothing does (few colours, kept as
// they are).
TEST(CvCommonEngines, PaletteModeTrialFromTheFirstRowsAsFromTheWhole) {
  TBitmap32 banded(120, 200);
  TBitmap32 few(120, 200);
  for (int32_t y = 0; y < banded.Height(); ++y)
    for (int32_t x = 0; x < banded.Width(); ++x) {
      banded.SetPixel(x, y, y < 150 ? CvColor32(40, 80, 120) : CvColor32(uint8_t(x * 2), uint8_t(y), uint8_t(x ^ y)));
      few.SetPixel(x, y, (x / 10 + y / 10) % 3 == 0 ? CvColor32(200, 30, 30) : CvColor32(20, 20, 90));
    }
  const struct {
    const char* Name;
    TBitmap32 Picture;
  } cases[] = {{"photo", Photo("coffee.png", 120, 200)}, {"banded", banded}, {"few colours", few}};
  for (const auto& c : cases) {
    uint64_t sums[2] = {};
    for (bool reference : {true, false}) {
      SetReferencePaths(reference);
      TCvCustomPaletteEngine engine;
      std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
      std::atomic<bool> cancel{false};
      TCvDestProgress progress;
      std::unique_ptr<TCvStreamList> streams;
      const std::unique_ptr<TCvBitmap> result =
          engine.Convert(&cancel, c.Picture, nullptr, nullptr, options.get(), &progress, streams);
      sums[reference ? 0 : 1] = ResultSum(*result, *options->GetPalette());
    }
    SetReferencePaths(false);
    EXPECT_EQ(sums[1], sums[0]) << c.Name;
  }
}
