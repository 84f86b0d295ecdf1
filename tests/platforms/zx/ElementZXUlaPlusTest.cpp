// The ElementZX ULA+ and Timex modes: the files of the ULAplus and Timex
// writers under the platform's captions and extensions, the palettes their
// options start from, and round trips through the readers that open them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FullSweep.h"
#include "OpenTestSupport.h"
#include "WriterTestSupport.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"
#include "platforms/zx/CvOpenPlatformTimex.h"
#include "platforms/zx/CvOpenPlatformZXUlaPlus.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXUlaPlus.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace element_zx_ula_plus_test {

using namespace writer_test;
using namespace CvSavePlatformElementZX;
using open_test::MakeReader;
using open_test::TBytes;
using open_test::TExactSource;

namespace {

using PM = TCvPaletteMode;

// Ramps and blocks: many different cells.
TBitmap32 Photo(int32_t AWidth, int32_t AHeight) {
  // Inside blocks where (x / 12 + y / 8) % 3 == 0, red is 0 or 255 and blue is 40 or 182, chosen
  // by the top bit of the ramps. Elsewhere red ramps with x, green ramps with y, and blue follows
  // a mixed pattern.
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const bool block = ((x / 12) + (y / 8)) % 3 == 0;
      // The divisor is the size minus one, so the last column and the last line reach 255. Every
      // caller passes sizes of 48 or more.
      const auto r = uint8_t(x * 255 / (AWidth - 1)), g = uint8_t(y * 255 / (AHeight - 1));
      picture.ScanLine(y)[x] = block ? CvColor32(uint8_t(r & 0x80 ? 255 : 0), 0, uint8_t(g & 0x80 ? 182 : 40))
                                     : CvColor32(r, g, uint8_t((x * 37 + y * 11) & 0xFF));
    }
  return picture;
}

// The settings both writers of a pair get, whatever their own defaults.
std::function<void(TCvDestEngineOptions&)> Settings(PM AMode) {
  // The dither method, its strength and both error limits are pinned so that a pair of writers
  // sees identical options. The files are compared byte for byte, so differing defaults would
  // break the comparison.
  return [AMode](TCvDestEngineOptions& o) {
    o.SetPaletteMode(AMode);
    o.SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
    o.SetErrorDiffusion(80);
    o.SetLimitErrorInsideBlock(false);
    o.SetLimitErrorAtBlockBoundary(false);
  };
}

}  // namespace

// Each ElementZX mode must write exactly the bytes of the writer it shares (ULAplus, ULAplus
// Timex, Timex mono) under its own extension. 6976 is 64 bytes more than a 6912-byte screen, 12352
// is 64 more than 12288, and 12289 is one more.
TEST(ElementZXUlaPlus, ModesWriteTheFilesOfTheWritersTheyShare) {
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Mine, Theirs;
    std::vector<PM> Modes;
    const char* MyExtension;
    const char* TheirExtension;
    size_t Size;
  };
  namespace U = CvSavePlatformZxSpectrumULAPlus;
  const TCase cases[] = {
      {[] { return std::make_unique<TCvElementZXSCRUlaPlusEngine>(); },
       [] { return std::make_unique<U::TCvULAPlusEngine>(); }, {PM::pmGray, PM::pmColor17, PM::pmColor64}, "scr",
       "scr", 6976},
      {[] { return std::make_unique<TCvElementZXTimexHiColorUlaPlusEngine>(); },
       [] { return std::make_unique<U::TCvULAPlusTimexEngine>(); }, {PM::pmGray, PM::pmColor17, PM::pmColor64},
       "tcu", "scr", 12352},
      {[] { return std::make_unique<TCvElementZXTimexHiResEngine>(); },
       [] { return std::make_unique<CvSavePlatformTimex::TCvTimexMonoEngine>(); }, {PM::pmBlackWhite}, "thr", "scr",
       12289},
  };
  const TBitmap32 picture = Photo(64, 48);
  for (const TCase& c : cases)
    for (const PM mode : c.Modes) {
      auto mine = c.Mine();
      auto theirs = c.Theirs();
      SCOPED_TRACE(mine->GetModeName() + " mode " + std::to_string(int(mode)));
      EXPECT_EQ(mine->GetPlatformName(), "EleMeNt ZX/MB03+");
      // Both writers get the same picture and the same settings, so only the engine can make the
      // files differ.
      const TRun a = RunWriter(*mine, picture, Settings(mode));
      const TRun b = RunWriter(*theirs, picture, Settings(mode));
      // Exactly one stream is written, so the file fetched by extension is the whole output.
      ASSERT_EQ(a.Streams->Count(), 1);
      const std::vector<uint8_t> file = a.File(c.MyExtension);
      EXPECT_EQ(file.size(), c.Size);
      EXPECT_EQ(file, b.File(c.TheirExtension));
    }
}

// Both ULA+ writers start in the 17-colour mode with palette type V11, an empty main palette and a
// 256-entry full palette.
TEST(ElementZXUlaPlus, OptionsStartWithAnEmptyMainPalette) {
  for (auto engine : std::vector<std::function<std::unique_ptr<TCvDestEngine>()>>{
           [] { return std::make_unique<TCvElementZXSCRUlaPlusEngine>(); },
           [] { return std::make_unique<TCvElementZXTimexHiColorUlaPlusEngine>(); }}) {
    auto options = engine()->CreateOptions();
    SCOPED_TRACE(engine()->GetModeName());
    EXPECT_EQ(options->PaletteMode(), PM::pmColor17);
    EXPECT_EQ(options->PaletteType(), TCvPaletteType::ptV11);
    EXPECT_EQ(options->GetPalette()->Count(), 0);
    ASSERT_NE(options->GetFullPalette(), nullptr);
    EXPECT_EQ(options->GetFullPalette()->GetCount(), 256);
    // The 64-colour search works without the type's colours in the options.
    options->SetPaletteMode(PM::pmColor64);
    options->UpdatePalette();
    // Switching to the 64-colour mode and updating empties the full palette. Switching back to
    // gray refills it to 256 entries.
    EXPECT_EQ(options->GetFullPalette()->GetCount(), 0);
    options->SetPaletteMode(PM::pmGray);
    options->UpdatePalette();
    EXPECT_EQ(options->GetFullPalette()->GetCount(), 256);
    // No mode change puts entries into the main palette.
    EXPECT_EQ(options->GetPalette()->Count(), 0);
  }
}

// In gray mode the non-ULA+ Timex HiColor writer gives a 12288-byte file. The colours its options
// hold and the colours its preview shows come from two different palettes.
TEST(ElementZXUlaPlus, GrayHiColorKeepsTheElementZXColoursInThePicture) {
  TCvElementZXTimexHiColorEngine engine;
  const TRun run = RunWriter(engine, Photo(256, 192), [](TCvDestEngineOptions& o) { o.SetPaletteMode(PM::pmGray); });
  EXPECT_EQ(run.File("thc").size(), 12288u);
  // The options hold the ZX Spectrum grays of their palette type ...
  const TCvZxLevels& zx = CvZxLevels(run.Options->PaletteType());
  const TCvPalette256* main = run.Options->GetPalette();
  ASSERT_EQ(main->Count(), 4);
  // The four gray codes of the palette type, in the order they are held: 0, 7, 8 and 15.
  const int32_t grays[] = {0, 7, 8, 15};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(main->GetStdRGB(i), zx.Color(grays[i])) << i;
  // ... while the picture shows the platform's levels.
  TCvPalette256 base;
  CvPlatformElementZX::LoadElementZXPalette(base);
  bool sawWhite = false;
  for (int32_t y = 0; y < 192; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const TCvStdRGBColor c = run.Result->GetStdRGB(x, y);
      // Every preview pixel must be base colour 0, 7 or 15 of the platform palette.
      ASSERT_TRUE(c == base.GetStdRGB(0) || c == base.GetStdRGB(7) || c == base.GetStdRGB(15)) << x << "," << y;
      sawWhite = sawWhite || c == base.GetStdRGB(7);
    }
  // Requires base colour 7 to appear at least once, so a picture that comes out entirely dark or
  // entirely bright cannot pass.
  EXPECT_TRUE(sawWhite);
}

// Pairs each writer with the reader of its file and runs every palette mode, colour usage and cell
// method it offers. Only the non-ULA+ HiColor writer is run under all four colour usages.
TEST(ElementZXUlaPlus, WrittenFilesOpenAsTheirPreview) {
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    std::function<std::unique_ptr<TCvSourceEngine>(TCvLoadSource&)> Reader;
    std::vector<PM> Modes;
    std::vector<TCvColorUsage> Usages;
  };
  using CU = TCvColorUsage;
  const TCase cases[] = {
      {[] { return std::make_unique<TCvElementZXSCRUlaPlusEngine>(); },
       MakeReader<CvOpenPlatformZxSpectrumUlaPlus::TCvZxSpectrumUlaPlusEngine>,
       {PM::pmGray, PM::pmColor17, PM::pmColor64},
       {CU::cuDarkAndBright}},
      {[] { return std::make_unique<TCvElementZXTimexHiColorUlaPlusEngine>(); },
       MakeReader<CvOpenPlatformZxSpectrumUlaPlus::TCvTimexUlaPlusEngine>,
       {PM::pmGray, PM::pmColor17, PM::pmColor64},
       {CU::cuDarkAndBright}},
      {[] { return std::make_unique<TCvElementZXTimexHiColorEngine>(); },
       MakeReader<CvOpenPlatformElementZX::TCvElementZXTimexHiColorEngine>,
       {PM::pmGray, PM::pmColor},
       {CU::cuDarkAndBright, CU::cuDarkOnly, CU::cuDarkOnlyForceBright, CU::cuBrightOnly}},
      {[] { return std::make_unique<TCvElementZXTimexHiResEngine>(); },
       MakeReader<CvOpenPlatformTimex::TCvTimexBWEngine>,
       {PM::pmBlackWhite},
       {CU::cuDarkAndBright}},
  };
  for (const TCase& c : cases) {
    auto engine = c.Make();
    // The picture width comes from the engine's options, so the hi-res writer gets its wider
    // picture. The height is 192 for every writer.
    const TBitmap32 picture = Photo(engine->CreateOptions()->GetWidth(), 192);
    for (size_t m = 0; m < c.Modes.size(); ++m)
      for (size_t u = 0; u < c.Usages.size(); ++u)
        for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
          // Under the sanitizers the methods take turns over the palette
          // modes and usages: every mode and usage still runs, and each
          // writer but the one-mode hi-res meets both methods.
          if (!FullSweep() && (m + u + (method == TCvCellMethod::cmV2)) % 2 != 0) continue;
          const PM mode = c.Modes[m];
          const CU usage = c.Usages[u];
          SCOPED_TRACE(engine->GetModeName() + " mode " + std::to_string(int(mode)) + " usage " +
                       std::to_string(int(usage)) + " method " + std::to_string(int(method)));
          const TRun run = RunWriter(*engine, picture, [&](TCvDestEngineOptions& o) {
            o.SetPaletteMode(mode);
            o.SetColorUsage(usage);
            o.SetCellMethod(method);
          });
          // The extension is read from the stream because the writers differ ("scr", "tcu", "thc",
          // "thr"), and the reader is given a name with the same extension.
          const std::string extension = run.Streams->GetExtension(0);
          TExactSource source(run.File(extension), "pic." + extension);
          auto bitmap = c.Reader(*source)->Load();
          ASSERT_TRUE(bitmap);
          // Checking the width first keeps the pixel loop, which runs over the reader's size,
          // inside the preview's bounds.
          ASSERT_EQ(bitmap->Width(), run.Result->Width());
          for (int32_t y = 0; y < bitmap->Height(); ++y)
            for (int32_t x = 0; x < bitmap->Width(); ++x)
              ASSERT_EQ(bitmap->GetStdRGB(x, y), run.Result->GetStdRGB(x, y)) << x << "," << y;
        }
  }
}

// Flat pictures of one to four colours must give a single stream and a preview whose bands stay
// flat, in every mode of the three 256-wide writers.
TEST(ElementZXUlaPlus, FlatAndFewColourPicturesGiveValidFiles) {
  const std::vector<std::vector<TColor32>> pictures = {
      {CvColor32(0, 0, 0)},
      {CvColor32(255, 255, 255)},
      {CvColor32(0, 0, 255), CvColor32(255, 255, 0)},
      {CvColor32(0, 0, 0), CvColor32(0, 255, 0), CvColor32(255, 0, 255)},
  };
  struct TCase {
    std::function<std::unique_ptr<TCvDestEngine>()> Make;
    std::vector<PM> Modes;
  };
  const TCase cases[] = {
      {[] { return std::make_unique<TCvElementZXSCRUlaPlusEngine>(); }, {PM::pmGray, PM::pmColor17, PM::pmColor64}},
      {[] { return std::make_unique<TCvElementZXTimexHiColorUlaPlusEngine>(); },
       {PM::pmGray, PM::pmColor17, PM::pmColor64}},
      {[] { return std::make_unique<TCvElementZXTimexHiColorEngine>(); }, {PM::pmGray, PM::pmColor}},
  };
  for (const TCase& c : cases)
    for (const PM mode : c.Modes)
      for (const auto& colours : pictures) {
        auto engine = c.Make();
        SCOPED_TRACE(engine->GetModeName() + " mode " + std::to_string(int(mode)) + " colours " +
                     std::to_string(colours.size()));
        TBitmap32 picture(256, 192);
        for (size_t i = 0; i < colours.size(); ++i)
          Fill(picture, int32_t(i) * 256 / int32_t(colours.size()), 0, 256 / int32_t(colours.size()), 192, colours[i]);
        const TRun run = RunWriter(*engine, picture, [mode](TCvDestEngineOptions& o) {
          o.SetPaletteMode(mode);
          o.SetDitherMethod(TCvDitherMethod::dmNone);
        });
        ASSERT_NE(run.Result, nullptr);
        EXPECT_EQ(run.Streams->Count(), 1);
        // Flat colours without dithering: each band one colour of the preview.
        for (size_t i = 0; i < colours.size(); ++i) {
          const int32_t x0 = int32_t(i) * 256 / int32_t(colours.size());
          const TCvStdRGBColor first = run.Result->GetStdRGB(x0 + 8, 8);
          EXPECT_EQ(run.Result->GetStdRGB(x0 + 8 + 7, 100), first) << i;
          if (mode != PM::pmGray && colours[i] == CvColor32(255, 255, 255)) {
            // Outside gray mode, white must come out bright: a channel sum of at least 540 means
            // an average of at least 180.
            EXPECT_GE(int(first.R) + first.G + first.B, 3 * 180);
          }
        }
      }
}

}  // namespace element_zx_ula_plus_test
