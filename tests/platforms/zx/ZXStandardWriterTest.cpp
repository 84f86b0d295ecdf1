// The "ZX Spectrum" standard screen writer "256x192x4": byte-level checks of
// the 6912- and 6144-byte files made from small crafted pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <vector>

#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvSavePlatformZX.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace zx_standard_writer_test {

using namespace CvPlatformZxSpectrum;
using namespace CvSavePlatformZxSpectrum;

namespace {

// Turns a ZX colour number into the 32-bit colour the linear palette gives it, so test pictures
// hold exact palette colours and the converter has nothing to approximate.
TColor32 Colour32(int32_t AColor) {
  const TCvStdRGBColor c = ZxSpectrumColor(TCvPaletteType::ptColoredLinear, AColor);
  return CvColor32(c.R, c.G, c.B);
}

// Keeps everything one conversion hands back; Options stays alive because some tests read its
// palette after the run.
struct TRun {
  std::unique_ptr<TCvDestEngineOptions> Options;
  std::unique_ptr<TCvBitmap> Result;
  std::unique_ptr<TCvStreamList> Streams;

  // Requires exactly one stream with the "scr" extension and copies its bytes out, so tests can
  // compare and index plain vectors.
  std::vector<uint8_t> File() const {
    EXPECT_TRUE(Streams);
    EXPECT_EQ(Streams->Count(), 1);
    EXPECT_EQ(Streams->GetExtension(0), "scr");
    const TCvStream* s = Streams->GetStream(0);
    return std::vector<uint8_t>(s->Memory(), s->Memory() + s->Size());
  }
};

// Builds fresh options, applies the caller's changes between BeginUpdate and EndUpdate, then runs
// a conversion with a cancel flag that stays false. The engine fills Streams through its last
// parameter and returns the preview bitmap.
TRun Convert(const TBitmap32& APicture, const std::function<void(TCvDestEngineOptions&)>& ASetUp) {
  TCvZxSpectrumEngine engine;
  TRun run;
  run.Options = engine.CreateOptions();
  run.Options->BeginUpdate();
  ASetUp(*run.Options);
  run.Options->EndUpdate();
  std::atomic<bool> cancel{false};
  TCvDestProgress progress;
  run.Result = engine.Convert(&cancel, APicture, nullptr, nullptr, run.Options.get(), &progress, run.Streams);
  return run;
}

// Reads the file's bit for pixel (X, Y): ZxLineOffset gives the start of row Y's 32 bytes, X / 8
// picks the byte and bit 7 is the leftmost pixel. For X = 13 that is byte 1 with mask 0x80 >> 5 =
// 0x04.
bool Bit(const std::vector<uint8_t>& AFile, int32_t X, int32_t Y) {
  return (AFile[size_t(ZxLineOffset(Y) + X / 8)] & (0x80 >> (X & 7))) != 0;
}

TEST(ZXStandardWriter, ModeAndOptions) {
  TCvZxSpectrumEngine engine;
  EXPECT_EQ(engine.GetPlatformName(), "ZX Spectrum");
  EXPECT_EQ(engine.GetModeName(), "256x192x4");
  EXPECT_EQ(engine.GetPreviewZoom(), 1);
  auto options = engine.CreateOptions();
  EXPECT_EQ(options->PaletteType(), TCvPaletteType::ptColoredLinear);
  EXPECT_EQ(options->PaletteMode(), TCvPaletteMode::pmColor);
  EXPECT_EQ(options->ErrorDiffusion(), 90);
  EXPECT_FALSE(options->LimitErrorInsideBlock());
  EXPECT_FALSE(options->LimitErrorAtBlockBoundary());
  EXPECT_EQ(options->GetCellWidth(), 8);
  EXPECT_EQ(options->GetCellHeight(), 8);
  // Asking for 320 x 200 must still leave the fixed 256 x 192 screen.
  options->SetWidth(320);
  options->SetHeight(200);
  EXPECT_EQ(options->GetWidth(), 256);
  EXPECT_EQ(options->GetHeight(), 192);
  EXPECT_EQ(options->GetPalette()->Count(), 16);
  struct TCase {
    TCvPaletteMode Mode;
    std::vector<int32_t> Colours;
  };
  // Black-and-white must give exactly black then white. Gray must give ZX colours 0, 7, 8 and 15
  // in that order.
  const TCase cases[] = {{TCvPaletteMode::pmBlackWhite, {}}, {TCvPaletteMode::pmGray, {0, 7, 8, 15}}};
  for (const TCase& c : cases) {
    options->BeginUpdate();
    options->SetPaletteMode(c.Mode);
    options->EndUpdate();
    const TCvPalette256* palette = options->GetPalette();
    if (c.Colours.empty()) {
      ASSERT_EQ(palette->Count(), 2);
      EXPECT_EQ(palette->GetStdRGB(0), StdRGBColor(0, 0, 0));
      EXPECT_EQ(palette->GetStdRGB(1), StdRGBColor(255, 255, 255));
      continue;
    }
    ASSERT_EQ(palette->Count(), int32_t(c.Colours.size()));
    for (size_t i = 0; i < c.Colours.size(); ++i)
      EXPECT_EQ(palette->GetStdRGB(int32_t(i)), ZxSpectrumColor(TCvPaletteType::ptColoredLinear, c.Colours[i]));
  }
}

TEST(ZXStandardWriter, RegisteredUnderItsPlatform) {
  // The engine list is initialised before registration and again after the checks.
  InitializeDestEngines();
  RegisterZxSpectrumDestEngines();
  // The platform must be found at a positive index, and its first mode must be the standard screen
  // made by this engine class.
  const int32_t index = EngineList().IndexOfPlatform("ZX Spectrum");
  ASSERT_GT(index, 0);
  const TCvDestSubTypes* modes = EngineList().GetSubTypes(index);
  ASSERT_GE(modes->Count(), 1);
  EXPECT_EQ(modes->Strings(0), "256x192x4");
  EXPECT_EQ(modes->GetEngineClass(0), CvEngineClass<TCvZxSpectrumEngine>());
  InitializeDestEngines();
}

// In black-and-white the file is 6144 bytes with no attribute area. A clear bit is white and a set
// bit is black, so a white screen is all 0x00 and a black one all 0xFF.
TEST(ZXStandardWriter, BlackAndWhiteFileIsTheBareBitmap) {
  struct TCase {
    TColor32 Colour;
    uint8_t Byte;
  };
  for (const TCase& c : {TCase{CvColor32(255, 255, 255), 0x00}, TCase{CvColor32(0, 0, 0), 0xFF}}) {
    TBitmap32 picture(256, 192);
    picture.Clear(c.Colour);
    TRun run = Convert(picture, [](TCvDestEngineOptions& o) { o.SetPaletteMode(TCvPaletteMode::pmBlackWhite); });
    const std::vector<uint8_t> file = run.File();
    ASSERT_EQ(file.size(), 6144u);
    EXPECT_EQ(std::set<uint8_t>(file.begin(), file.end()), std::set<uint8_t>{c.Byte});
  }
}

TEST(ZXStandardWriter, BlackAndWhitePixelsLandAtTheirAddresses) {
  // White dots on black, scanned serpentine (every other row from the
  // right): each dot is the one clear bit at its interleaved address.
  const std::vector<std::pair<int32_t, int32_t>> dots{{0, 0},   {0, 1},   {0, 8},    {0, 64},  {255, 191},
                                                      {255, 1}, {13, 77}, {200, 130}, {7, 63}, {128, 127}};
  TBitmap32 picture(256, 192);
  picture.Clear(CvColor32(0, 0, 0));
  for (const auto& [x, y] : dots) picture.SetPixel(x, y, CvColor32(255, 255, 255));
  // Each pixel is exactly black or white, so the test requires the same file with and without
  // Floyd-Steinberg dithering, even with serpentine rows.
  for (const TCvDitherMethod method : {TCvDitherMethod::dmNone, TCvDitherMethod::dmFloydSteinberg}) {
    TRun run = Convert(picture, [method](TCvDestEngineOptions& o) {
      o.SetPaletteMode(TCvPaletteMode::pmBlackWhite);
      o.SetDitherMethod(method);
      o.SetSerpentine(true);
    });
    const std::vector<uint8_t> file = run.File();
    ASSERT_EQ(file.size(), 6144u);
    std::vector<uint8_t> expected(6144, 0xFF);
    for (const auto& [x, y] : dots) expected[size_t(ZxLineOffset(y) + x / 8)] &= uint8_t(~(0x80 >> (x & 7)));
    EXPECT_EQ(file, expected);
    // Spot checks on the interleaved layout: row 1 starts 256 bytes in, row 8 starts 32 bytes in,
    // row 64 starts at 2048. Pixel (255, 191) is bit 0 of the last byte, giving 0xFE.
    EXPECT_EQ(file[0], 0x7F);
    EXPECT_EQ(file[256], 0x7F);
    EXPECT_EQ(file[32], 0x7F);
    EXPECT_EQ(file[2048], 0x7F);
    EXPECT_EQ(file[6143], 0xFE);
    // The preview shows the same picture, left to right.
    ASSERT_TRUE(run.Result);
    int32_t wrongPreview = 0;
    for (int32_t y = 0; y < 192; ++y)
      for (int32_t x = 0; x < 256; ++x)
        if (run.Result->GetPixel(x, y) != (picture.GetPixel(x, y) == CvColor32(255, 255, 255) ? 1 : 0))
          ++wrongPreview;
    EXPECT_EQ(wrongPreview, 0);
  }
}

// A picture whose every 8 x 8 cell holds exactly two ZX colours of one half,
// in a pattern that differs from cell to cell; Paper and Ink give the
// smaller and the larger colour number of each cell.
struct TTwoColourPicture {
  TBitmap32 Picture{256, 192};
  int32_t Paper[24][32];
  int32_t Ink[24][32];

  // A fixed seed makes the picture the same on every run.
  TTwoColourPicture() {
    uint32_t seed = 12345;
    auto next = [&seed]() {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7FFF;
    };
    for (int32_t cy = 0; cy < 24; ++cy)
      for (int32_t cx = 0; cx < 32; ++cx) {
        // b is drawn from seven values and moved past a, so the two colours always differ. For
        // example, a = 3 and b = 3 gives b = 4, while b = 2 stays 2.
        const int32_t a = int32_t(next() % 8);
        int32_t b = int32_t(next() % 7);
        if (b >= a) ++b;
        // Bright cells avoid bright black, which looks like dark black.
        const int32_t half = ((cx + cy) % 3 == 0 && a != 0 && b != 0) ? 8 : 0;
        Paper[cy][cx] = std::min(a, b) + half;
        Ink[cy][cx] = std::max(a, b) + half;
        // pattern holds 15 random bits, one for each value of i % 15.
        const uint32_t pattern = next();
        for (int32_t y = 0; y < 8; ++y)
          for (int32_t x = 0; x < 8; ++x) {
            // Pixel 0 is always paper, pixel 1 always ink, the rest vary.
            const int32_t i = y * 8 + x;
            // Forcing pixel 0 to paper and pixel 1 to ink guarantees both colours appear in every
            // cell.
            const bool ink = i == 1 || (i != 0 && ((pattern >> (i % 15)) ^ (i * 7 / 5)) & 1);
            Picture.SetPixel(cx * 8 + x, cy * 8 + y, Colour32(ink ? Ink[cy][cx] : Paper[cy][cx]));
          }
      }
  }

  // Paper and ink always differ, so matching the ink colour is enough to tell the two apart.
  bool IsInk(int32_t X, int32_t Y) const {
    const uint32_t c = Picture.GetPixel(X, Y);
    return c == Colour32(Ink[Y / 8][X / 8]);
  }
};

// With two exact colours per cell, both cell methods must reproduce each cell exactly. The file's
// set bits mark ink, and the preview holds ZX colour numbers 0 to 15.
TEST(ZXStandardWriter, TwoColourCellsGiveExactlyTheirInkAndPaper) {
  const TTwoColourPicture picture;
  struct TCase {
    TCvCellMethod Method;
    bool Serpentine;
  };
  for (const TCase& c : {TCase{TCvCellMethod::cmV1, true}, TCase{TCvCellMethod::cmV1, false},
                         TCase{TCvCellMethod::cmV2, true}}) {
    TRun run = Convert(picture.Picture, [&c](TCvDestEngineOptions& o) {
      o.SetCellMethod(c.Method);
      o.SetSerpentine(c.Serpentine);
    });
    const std::vector<uint8_t> file = run.File();
    ASSERT_EQ(file.size(), 6912u);
    ASSERT_TRUE(run.Result);
    SCOPED_TRACE(testing::Message() << "method " << int(c.Method) << " serpentine " << c.Serpentine);
    int32_t wrongAttrs = 0, wrongBits = 0, wrongPreview = 0;
    for (int32_t cy = 0; cy < 24; ++cy)
      for (int32_t cx = 0; cx < 32; ++cx)
        if (file[size_t(6144 + cy * 32 + cx)] != ZxAttrFromPair(picture.Paper[cy][cx], picture.Ink[cy][cx], false))
          ++wrongAttrs;
    // Every pixel sits at its true column, also in rows scanned from the right.
    for (int32_t y = 0; y < 192; ++y)
      for (int32_t x = 0; x < 256; ++x) {
        if (Bit(file, x, y) != picture.IsInk(x, y)) ++wrongBits;
        const int32_t expected = picture.IsInk(x, y) ? picture.Ink[y / 8][x / 8] : picture.Paper[y / 8][x / 8];
        if (run.Result->GetPixel(x, y) != expected) ++wrongPreview;
      }
    EXPECT_EQ(wrongAttrs, 0);
    EXPECT_EQ(wrongBits, 0);
    EXPECT_EQ(wrongPreview, 0);
  }
}

// A one-colour cell gets that colour as both paper and ink and no set bits. Bright white gives
// 0x40 | 7 << 3 | 7 = 0x7F, and dark red gives 2 << 3 | 2 = 0x12.
TEST(ZXStandardWriter, SolidCellsArePaperOnly) {
  // Left cell bright white, right cell dark red, the rest black.
  TBitmap32 picture(256, 192);
  picture.Clear(CvColor32(0, 0, 0));
  picture.FillRect(0, 0, 8, 8, Colour32(15));
  picture.FillRect(8, 0, 16, 8, Colour32(2));
  TRun run = Convert(picture, [](TCvDestEngineOptions&) {});
  const std::vector<uint8_t> file = run.File();
  ASSERT_EQ(file.size(), 6912u);
  EXPECT_EQ(file[6144], 0x7F);
  EXPECT_EQ(file[6145], 0x12);
  EXPECT_EQ(file[6146], 0x00);
  // Every bitmap byte is 0, so every pixel of every cell is paper.
  EXPECT_EQ(std::set<uint8_t>(file.begin(), file.begin() + 6144), std::set<uint8_t>{0});
}

TEST(ZXStandardWriter, DarkTonesSurviveTheDefaults) {
  // A flat dark blue, far below ZX blue in linear light: error diffusion has
  // to build up across cells until blue pixels appear, in about the share
  // of the colour's linear blue to ZX blue. A mode that drops a one-colour
  // cell's incoming error never gets there and paints everything black.
  TBitmap32 picture(256, 192);
  picture.Clear(CvColor32(30, 50, 100));
  TRun run = Convert(picture, [](TCvDestEngineOptions&) {});
  ASSERT_TRUE(run.Result);
  TCvColor dark;
  dark.InitStdRGBBytes(30, 50, 100);
  // linearShare is the input's linear blue divided by the linear blue of palette entry 1. The test
  // only requires half that share of blue pixels, counting both 1 and 9.
  const double linearShare = dark.GetLinRGB().B / run.Options->GetPalette()->GetLinRGB(1).B;
  int32_t blue = 0;
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const int32_t colour = run.Result->GetPixel(x, y);
      if (colour == 1 || colour == 9) ++blue;
    }
  const double blueShare = blue / (256.0 * 192.0);
  EXPECT_GE(blueShare, linearShare / 2) << "blue " << blueShare << ", linear share " << linearShare;
}

// A colourful picture: hue across, brightness down.
TBitmap32 Rainbow() {
  TBitmap32 picture(256, 192);
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x)
      picture.SetPixel(x, y, CvColor32(uint8_t((x * 3 + y) & 255), uint8_t((255 - x + y * 2) & 255),
                                       uint8_t((x * y / 64) & 255)));
  return picture;
}

// The 768 attribute bytes after the 6144-byte bitmap, collected as a sorted set.
std::set<uint8_t> Attributes(const std::vector<uint8_t>& AFile) {
  return std::set<uint8_t>(AFile.begin() + 6144, AFile.end());
}

TEST(ZXStandardWriter, GrayModeUsesOnlyTheGrayPairs) {
  // These are the attributes that pair only the gray colours: black, white and bright white, solid
  // or as white ink on black paper.
  const std::set<uint8_t> allowed{0x00, 0x3F, 0x7F, 0x07, 0x47};
  // Every colour usage is tried with both cell methods, and each run must use more than one
  // allowed attribute.
  for (int32_t usage = 0; usage < CvColorUsageCount; ++usage)
    for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
      TRun run = Convert(Rainbow(), [usage, method](TCvDestEngineOptions& o) {
        o.SetPaletteMode(TCvPaletteMode::pmGray);
        o.SetColorUsage(TCvColorUsage(usage));
        o.SetCellMethod(method);
      });
      const std::vector<uint8_t> file = run.File();
      ASSERT_EQ(file.size(), 6912u);
      const std::set<uint8_t> attrs = Attributes(file);
      // std::includes needs sorted ranges, which std::set provides.
      EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), attrs.begin(), attrs.end())) << "usage " << usage;
      EXPECT_GT(attrs.size(), 1u);
      // The options' palette ends with the four grays.
      EXPECT_EQ(run.Options->GetPalette()->Count(), 4);
      ASSERT_TRUE(run.Result);
      EXPECT_EQ(run.Result->BitsPerPixel(), 4);
    }
}

TEST(ZXStandardWriter, ColourUsageDecidesBright) {
  struct TCase {
    TCvColorUsage Usage;
    TCvDitherMethod Method;
    bool AllBright, NoneBright;
  };
  const TCase cases[] = {
      {TCvColorUsage::cuBrightOnly, TCvDitherMethod::dmFloydSteinberg, true, false},
      {TCvColorUsage::cuBrightOnly, TCvDitherMethod::dmOrdered4x4, true, false},
      {TCvColorUsage::cuDarkOnlyForceBright, TCvDitherMethod::dmFloydSteinberg, true, false},
      {TCvColorUsage::cuDarkOnly, TCvDitherMethod::dmFloydSteinberg, false, true},
      {TCvColorUsage::cuDarkAndBright, TCvDitherMethod::dmFloydSteinberg, false, false},
  };
  for (const TCase& c : cases) {
    TRun run = Convert(Rainbow(), [&c](TCvDestEngineOptions& o) {
      o.SetColorUsage(c.Usage);
      o.SetDitherMethod(c.Method);
    });
    const std::vector<uint8_t> file = run.File();
    ASSERT_EQ(file.size(), 6912u);
    int32_t bright = 0;
    for (const uint8_t attr : std::vector<uint8_t>(file.begin() + 6144, file.end())) {
      // Bit 7 of an attribute must never be set. Bit 6 (0x40) is the bright bit, counted over the
      // 768 cells.
      EXPECT_EQ(attr & 0x80, 0);
      if (attr & 0x40) ++bright;
    }
    SCOPED_TRACE(testing::Message() << "usage " << int(c.Usage) << " method " << int(c.Method));
    // Bright-only and dark-only-force-bright must make every cell bright, and dark-only must make
    // none bright. Mixed usage must land strictly between 0 and 768.
    if (c.AllBright) {
      EXPECT_EQ(bright, 768);
    } else if (c.NoneBright) {
      EXPECT_EQ(bright, 0);
    } else {
      EXPECT_GT(bright, 0);
      EXPECT_LT(bright, 768);
    }
  }
}

TEST(ZXStandardWriter, CancelledConversionRaisesAndKeepsTheStream) {
  TCvZxSpectrumEngine engine;
  auto options = engine.CreateOptions();
  // The flag is already set, so the engine must throw EAbort. The stream list must still come back
  // holding its one stream.
  std::atomic<bool> cancel{true};
  std::unique_ptr<TCvStreamList> streams;
  EXPECT_THROW(engine.Convert(&cancel, Rainbow(), nullptr, nullptr, options.get(), nullptr, streams), EAbort);
  ASSERT_TRUE(streams);
  EXPECT_EQ(streams->Count(), 1);
}

}  // namespace

}  // namespace zx_standard_writer_test
