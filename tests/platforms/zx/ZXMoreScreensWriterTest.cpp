// The multicolour, interlaced and tricolour writers of the platform "ZX
// Spectrum" and the writers of the platform "Timex": the mode lists, and
// byte-level checks of every file layout on small crafted pictures whose
// colours are exact palette colours, so no dithering blurs the cells.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "platforms/zx/CvSavePlatformTimex.h"
#include "platforms/zx/CvSavePlatformZX.h"
#include "platforms/zx/CvSavePlatformZXInterlaced.h"
#include "platforms/zx/CvSavePlatformZXMulticolor.h"
#include "platforms/zx/CvSavePlatformZXTricolor.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_more_screens_writer_test {

using namespace CvPlatformZxSpectrum;
using namespace CvSavePlatformZxSpectrum;
using namespace CvSavePlatformTimex;
using namespace writer_test;

namespace {

// Black, with bright white on pixels 0..3 of line 1, a bright red cell on
// line 2 (column 5), a bright green cell on line 8 (column 1) and a bright
// blue cell at the end of the last line.
TBitmap32 CellPicture(int32_t AHeight) {
  TBitmap32 picture(256, AHeight);
  picture.Clear(Colour32(0));
  Fill(picture, 0, 1, 4, 1, Colour32(15));
  Fill(picture, 40, 2, 8, 1, Colour32(10));
  Fill(picture, 8, 8, 8, 1, Colour32(12));
  Fill(picture, 248, AHeight - 1, 8, 1, Colour32(9));
  return picture;
}

// A colourful picture whose cells get many different pairs.
TBitmap32 RampPicture(int32_t AHeight) {
  TBitmap32 picture(256, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < 256; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x), uint8_t(y * 255 / (AHeight - 1)), uint8_t((x * 7 + y * 3) & 0xFF));
  return picture;
}

std::vector<std::string> ModeNames(const char* APlatform) {
  std::vector<std::string> names;
  const int32_t index = EngineList().IndexOfPlatform(APlatform);
  if (index < 0) return names;
  const TCvDestSubTypes* modes = EngineList().GetSubTypes(index);
  for (int32_t i = 0; i < modes->Count(); ++i) names.push_back(modes->Strings(i));
  return names;
}

}  // namespace

TEST(ZXMoreScreensWriter, ModesKeepTheirPlaceInTheScreenLists) {
  InitializeDestEngines();
  RegisterZxSpectrumDestEngines();
  RegisterTimexDestEngines();
  EXPECT_EQ(ModeNames("ZX Spectrum"),
            (std::vector<std::string>{"256x192x4", "256x384x4@2 Interlaced v1", "256x384x4@2 Interlaced v2",
                                      "256x384x4@2 Interlaced v3",
                                      "256x192x4 Multicolor 8x1", "256x192x4 Multicolor 8x2",
                                      "256x192x1@2 B/W Gigascreen", "256x192x4@2 Gigascreen",
                                      "256x192x4@2 MultiGigascreen 8x4", "256x192x4@2 MultiGigascreen 8x2",
                                      "256x192x4@2 MultiGigascreen 8x1 (16)",
                                      "256x192x4@2 MultiGigascreen 8x1 (32)", "256x192x3 Tricolor"}));
  EXPECT_EQ(ModeNames("Timex"),
            (std::vector<std::string>{"256x192x4", "256x384x4 Interlaced", "512x192x1", "512x192x2"}));
  InitializeDestEngines();
}

TEST(ZXMoreScreensWriter, OptionsGiveEachModeItsSizeCellsAndAspect) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    int32_t Width, Height, CellHeight;
    TCvPixelAspect Aspect;
  };
  const TCase cases[] = {
      {"8x1", [] { return std::make_unique<TCvZxSpectrumMultiColor1Engine>(); }, 256, 192, 1, TCvPixelAspect::pa1x1},
      {"8x2", [] { return std::make_unique<TCvZxSpectrumMultiColor2Engine>(); }, 256, 192, 2, TCvPixelAspect::pa1x1},
      {"8x1 interlaced", [] { return std::make_unique<TCvTimexExtendedInterlacedEngine>(); }, 256, 384, 1,
       TCvPixelAspect::pa2x1},
      {"interlaced v1", [] { return std::make_unique<TCvZxSpectrumInterlacedEngine>(); }, 256, 384, 16,
       TCvPixelAspect::pa2x1},
      {"tricolour", [] { return std::make_unique<TCvZxSpectrumTricolorEngine>(); }, 256, 192, 1,
       TCvPixelAspect::pa1x1},
      {"hi-res", [] { return std::make_unique<TCvTimexMonoEngine>(); }, 512, 192, 1, TCvPixelAspect::pa1x2},
      {"two-frame hi-res", [] { return std::make_unique<TCvTimexMono2Engine>(); }, 512, 192, 1,
       TCvPixelAspect::pa1x2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto options = c.Make()->CreateOptions();
    // The size is the native one whatever is asked.
    options->BeginUpdate();
    options->SetWidth(100);
    options->SetHeight(100);
    options->EndUpdate();
    EXPECT_EQ(options->GetWidth(), c.Width);
    EXPECT_EQ(options->GetHeight(), c.Height);
    EXPECT_EQ(options->GetCellHeight(), c.CellHeight);
    EXPECT_EQ(options->NativePixelAspect(), c.Aspect);
  }
  auto multicolor = TCvZxSpectrumMultiColor1Engine().CreateOptions();
  EXPECT_EQ(multicolor->PaletteMode(), TCvPaletteMode::pmColor);
  EXPECT_EQ(multicolor->DitherMethod(), TCvDitherMethod::dmJarvisJudiceNinke);
  EXPECT_FALSE(multicolor->LimitErrorInsideBlock());
  EXPECT_FALSE(multicolor->LimitErrorAtBlockBoundary());
  // Two-frame hi-res dithers to black, gray and white without a palette.
  EXPECT_EQ(TCvTimexMono2Engine().CreateOptions()->GetPalette()->Count(), 0);
}

// Every attribute layout on the same crafted cells: where the bits of line 1
// and the attributes of the coloured cells land.
TEST(ZXMoreScreensWriter, CellsLandWhereTheirLayoutSays) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    int32_t Height;
    const char* Extension;
    size_t Size;
    std::initializer_list<TByte> Bytes;
  };
  // Pairs: black with bright white is (8, 15) = $47, ink bits for white; a
  // one-colour 8 x 1 cell is solid, all bits clear: red $52, green $64,
  // blue $49; a taller cell with black beside the colour is (8, colour).
  const TCase cases[] = {
      {"8x1 mlt", [] { return std::make_unique<TCvZxSpectrumMultiColor1Engine>(); }, 192, "mlt", 12288,
       {{0, 0x00}, {256, 0xF0}, {6144, 0x00}, {6144 + 32, 0x47}, {6144 + 64 + 5, 0x52}, {6144 + 256 + 1, 0x64},
        {12287, 0x49}}},
      // Line 1 is at 32 in the plain order, line 8 at 256.
      {"8x1 mc", [] { return std::make_unique<TCvZxSpectrumMultiColor1Engine>(); }, 192, "mc", 12288,
       {{32, 0xF0}, {256, 0x00}, {6144 + 32, 0x47}, {6144 + 64 + 5, 0x52}, {6144 + 256 + 1, 0x64}, {12287, 0x49}}},
      // Lines 190 and 191, column 31: black over blue is (8, 9) = $41 at 9215.
      {"8x2 ifl", [] { return std::make_unique<TCvZxSpectrumMultiColor2Engine>(); }, 192, "ifl", 9216,
       {{256, 0xF0}, {6144, 0x47}, {512 + 5, 0xFF}, {6144 + 32 + 5, 0x42}, {6143, 0xFF}, {9215, 0x41}}},
      // Attributes in the bitmap's order: line 1 at 6144 + 256, line 8 at 6144 + 32.
      {"Timex hi-colour", [] { return std::make_unique<TCvTimexExtendedEngine>(); }, 192, "scr", 12288,
       {{256, 0xF0}, {6400, 0x47}, {6144 + 512 + 5, 0x52}, {6176 + 1, 0x64}, {12287, 0x49}}},
      // Picture line 1 is line 0 of the second half (bits at 12288, attribute
      // at 18432); line 2 is line 1 of the first; line 8 is line 4 of the first.
      {"8x1 interlaced", [] { return std::make_unique<TCvTimexExtendedInterlacedEngine>(); }, 384, "lce", 24576,
       {{0, 0x00}, {12288, 0xF0}, {18432, 0x47}, {6144 + 256 + 5, 0x52}, {6144 + 1024 + 1, 0x64}, {24575, 0x49}}},
      // 8 x 16 cells with the same attribute in both screens: line 1 is
      // line 0 of the second screen (6912), line 2 line 1 of the first (256).
      {"interlaced v1", [] { return std::make_unique<TCvZxSpectrumInterlacedEngine>(); }, 384, "lce", 13824,
       {{0, 0x00}, {6912, 0xF0}, {256 + 5, 0xFF}, {6144, 0x47}, {13056, 0x47}, {6144 + 1, 0x44}, {6144 + 5, 0x42},
        {13056 + 5, 0x42}, {13055, 0xFF}, {6911, 0x41}, {13823, 0x41}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = c.Make();
    const TRun run = RunWriter(*engine, CellPicture(c.Height));
    const std::vector<uint8_t> file = run.File(c.Extension);
    ASSERT_EQ(file.size(), c.Size);
    ExpectBytes(file, c.Bytes);
  }
}

TEST(ZXMoreScreensWriter, MultiColorFilesHoldOnePictureInTwoLineOrders) {
  TCvZxSpectrumMultiColor1Engine engine;
  const TRun run = RunWriter(engine, RampPicture(192));
  const std::vector<uint8_t> mlt = run.File("mlt"), mc = run.File("mc");
  ASSERT_EQ(mlt.size(), 12288u);
  ASSERT_EQ(mc.size(), 12288u);
  for (int32_t y = 0; y < 192; ++y)
    EXPECT_TRUE(std::equal(mc.begin() + y * 32, mc.begin() + y * 32 + 32, mlt.begin() + ZxLineOffset(y)))
        << "line " << y;
  EXPECT_TRUE(std::equal(mc.begin() + 6144, mc.end(), mlt.begin() + 6144));
  EXPECT_GT(std::set<uint8_t>(mc.begin() + 6144, mc.end()).size(), 8u);
}

TEST(ZXMoreScreensWriter, InterlacedV1ScreensShareTheirAttributes) {
  TCvZxSpectrumInterlacedEngine engine;
  const std::vector<uint8_t> colour = RunWriter(engine, RampPicture(384)).File("lce");
  ASSERT_EQ(colour.size(), 13824u);
  EXPECT_TRUE(std::equal(colour.begin() + 6144, colour.begin() + 6912, colour.begin() + 13056));
  EXPECT_GT(std::set<uint8_t>(colour.begin() + 6144, colour.begin() + 6912).size(), 4u);

  // Black and white: every attribute stays bright white INK on black PAPER,
  // and white sets the bits (the opposite of the standard black-and-white file).
  struct TCase {
    TColor32 Colour;
    uint8_t Bits;
  };
  for (const TCase& c : {TCase{CvColor32(255, 255, 255), 0xFF}, TCase{CvColor32(0, 0, 0), 0x00}}) {
    TBitmap32 picture(256, 384);
    picture.Clear(c.Colour);
    const std::vector<uint8_t> file =
        RunWriter(engine, picture, [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmBlackWhite); })
            .File("lce");
    ASSERT_EQ(file.size(), 13824u);
    for (const int32_t screen : {0, 6912}) {
      EXPECT_EQ(std::set<uint8_t>(file.begin() + screen, file.begin() + screen + 6144), std::set<uint8_t>{c.Bits});
      EXPECT_EQ(std::set<uint8_t>(file.begin() + screen + 6144, file.begin() + screen + 6912),
                std::set<uint8_t>{0x47});
    }
  }
}

TEST(ZXMoreScreensWriter, TricolorPlanesAreRedGreenBlue) {
  struct TCase {
    const char* Name;
    TColor32 Colour;
    uint8_t Red, Green, Blue;
  };
  const TCase cases[] = {
      {"white", CvColor32(255, 255, 255), 0xFF, 0xFF, 0xFF}, {"black", CvColor32(0, 0, 0), 0, 0, 0},
      {"red", CvColor32(255, 0, 0), 0xFF, 0, 0},             {"green", CvColor32(0, 255, 0), 0, 0xFF, 0},
      {"blue", CvColor32(0, 0, 255), 0, 0, 0xFF},            {"yellow", CvColor32(255, 255, 0), 0xFF, 0xFF, 0},
      {"cyan", CvColor32(0, 255, 255), 0, 0xFF, 0xFF},
  };
  TCvZxSpectrumTricolorEngine engine;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap32 picture(256, 192);
    picture.Clear(c.Colour);
    const std::vector<uint8_t> file = RunWriter(engine, picture).File("rgb");
    ASSERT_EQ(file.size(), 18432u);
    EXPECT_EQ(std::set<uint8_t>(file.begin(), file.begin() + 6144), std::set<uint8_t>{c.Red});
    EXPECT_EQ(std::set<uint8_t>(file.begin() + 6144, file.begin() + 12288), std::set<uint8_t>{c.Green});
    EXPECT_EQ(std::set<uint8_t>(file.begin() + 12288, file.end()), std::set<uint8_t>{c.Blue});
  }
  // One magenta pixel at (9, 65): red and blue bits at the interleaved
  // address of line 65 (2048 + 256) and column 1, bit 6.
  TBitmap32 picture(256, 192);
  picture.Clear(CvColor32(0, 0, 0));
  picture.ScanLine(65)[9] = CvColor32(255, 0, 255);
  TCvZxSpectrumTricolorEngine dotEngine;
  const TRun run = RunWriter(dotEngine, picture, [](TCvDestEngineOptions& o) { o.SetErrorDiffusion(0); });
  const std::vector<uint8_t> file = run.File("rgb");
  std::vector<uint8_t> expected(18432, 0);
  expected[2048 + 256 + 1] = 0x40;
  expected[12288 + 2048 + 256 + 1] = 0x40;
  EXPECT_EQ(file, expected);
  // The preview shows the bright colours of the palette type.
  EXPECT_EQ(run.Result->GetStdRGB(9, 65), StdRGBColor(255, 0, 255));
}

TEST(ZXMoreScreensWriter, TimexHiResPixelsLandInTheirColumnHalves) {
  struct TCase {
    int32_t X, Y;
    size_t Offset;
    uint8_t Value;
  };
  // Byte columns alternate between the halves: column 1 (pixel 8) is the
  // first byte of the second half, column 2 (pixel 16) the second byte of the first.
  const TCase cases[] = {{0, 0, 0, 0x80}, {8, 0, 6144, 0x80}, {16, 0, 1, 0x80}, {9, 1, 6144 + 256, 0x40},
                         {511, 191, 12287, 0x01}};
  TCvTimexMonoEngine engine;
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pixel (" << c.X << ", " << c.Y << ")");
    TBitmap32 picture(512, 192);
    picture.Clear(CvColor32(255, 255, 255));
    picture.ScanLine(c.Y)[c.X] = CvColor32(0, 0, 0);
    std::vector<uint8_t> expected(12289, 0);
    expected[c.Offset] = c.Value;
    EXPECT_EQ(RunWriter(engine, picture).File("scr"), expected);
  }
  TBitmap32 black(512, 192);
  black.Clear(CvColor32(0, 0, 0));
  std::vector<uint8_t> expected(12289, 0xFF);
  expected[12288] = 0;  // the mode byte: black ink on white paper
  EXPECT_EQ(RunWriter(engine, black).File("scr"), expected);
}

TEST(ZXMoreScreensWriter, TimexTwoFrameHiResSetsGrayInOneFrame) {
  // Gray on the left half, white on the next quarter, black on the last.
  TBitmap32 picture(512, 192);
  picture.Clear(CvColor32(0, 0, 0));
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 384; ++x) picture.ScanLine(y)[x] = x < 256 ? CvColor32(188, 188, 188) : CvColor32(255, 255, 255);
  TCvTimexMono2Engine engine;
  const TRun run = RunWriter(engine, picture, [](TCvDestEngineOptions& o) {
    o.SetDitherMethod(TCvDitherMethod::dmNone);
    // Palette settings change nothing here.
    o.SetPaletteMode(TCvPaletteMode::pmColor);
  });
  const std::vector<uint8_t> file = run.File("hgr");
  ASSERT_EQ(file.size(), 24578u);
  EXPECT_EQ(file[12288], 0);
  EXPECT_EQ(file[24577], 0);
  auto bit = [&file](size_t AFrame, int32_t X, int32_t Y) {
    const size_t offset = AFrame * 12289 + size_t((X >> 3) & 1) * 6144 + size_t(ZxLineOffset(Y)) + size_t(X >> 4);
    return (file[offset] >> (7 - (X & 7))) & 1;
  };
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 512; ++x) {
      const int32_t set = bit(0, x, y) + bit(1, x, y);
      const int32_t expected = x < 256 ? 1 : x < 384 ? 0 : 2;
      if (set != expected) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") set in " << set << " frames";
        return;
      }
    }
  std::set<uint32_t> colours;
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 512; ++x) {
      const TCvStdRGBColor c = run.Result->GetStdRGB(x, y);
      colours.insert(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B);
    }
  EXPECT_EQ(colours, (std::set<uint32_t>{0x000000, 0xBCBCBC, 0xFFFFFF}));
}

}  // namespace zx_more_screens_writer_test
