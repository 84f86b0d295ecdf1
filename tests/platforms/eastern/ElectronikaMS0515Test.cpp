// The Elektronika MS 0515 writers and readers: the screen bytes the colour
// mode writes for crafted pictures, its cell candidates by colour usage and
// cell method, files opened again as their previews, and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/eastern/CvOpenPlatformElectronikaMS0515.h"
#include "platforms/eastern/CvSavePlatformElectronikaMS0515.h"
#include "platforms/western/WesternWriterSupport.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace electronika_ms0515_test {

using namespace open_test;
using namespace CvSavePlatformElectronikaMS0515;
using western_writer_test::Convert;
using western_writer_test::Gradient;
using western_writer_test::Rgb;
using western_writer_test::TRun;
using M = TCvPaletteMode;

namespace {

TBitmap32 Filled(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.ScanLine(y)[x] = AColor;
  return picture;
}

// The top-left of AOpened has the preview's colours.
void ExpectOpensAsPreview(const TCvBitmap& APreview, const TCvBitmap& AOpened) {
  ASSERT_LE(APreview.Width(), AOpened.Width());
  ASSERT_LE(APreview.Height(), AOpened.Height());
  int32_t mismatches = 0;
  for (int32_t y = 0; y < APreview.Height(); ++y)
    for (int32_t x = 0; x < APreview.Width(); ++x)
      if (!(APreview.GetStdRGB(x, y) == AOpened.GetStdRGB(x, y)) && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << ", " << y;
  EXPECT_EQ(mismatches, 0);
}

std::vector<uint8_t> Attributes(const TBytes& AFile) {
  std::vector<uint8_t> result;
  for (size_t i = 1; i < AFile.size(); i += 2) result.push_back(AFile[i]);
  return result;
}

TEST(MS0515Writer, BlackWhiteInTheColourModeKeepsEveryAttribute) {
  TCvMS0515Engine engine;
  const TRun run = Convert(engine, Gradient(320, 200), [](TCvDestEngineOptions& O) {
    O.SetPaletteMode(M::pmBlackWhite);
  });
  const TBytes file = run.File();
  ASSERT_EQ(file.size(), 16000u);
  for (const uint8_t attr : Attributes(file)) ASSERT_EQ(attr, 0x47);
  int32_t set = 0;
  for (size_t i = 0; i < file.size(); i += 2) set += file[i] != 0;
  EXPECT_GT(set, 0);
}

TEST(MS0515Writer, AttributesFollowTheColourUsage) {
  using U = TCvColorUsage;
  // Dark red ink (2) on dark blue paper (1) in each cell, a light picture
  // for the bright half.
  TBitmap32 stripes(16, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 16; ++x) stripes.ScanLine(y)[x] = x % 2 ? Rgb(0xBC0000) : Rgb(0x0000BC);
  struct TCase {
    U Usage;
    uint8_t Attr;         // of the first cell
    int32_t PreviewInk;   // preview value of pixel 1
  };
  const TCase cases[] = {
      {U::cuDarkAndBright, 0x0A, 2},
      {U::cuDarkOnly, 0x0A, 2},
      {U::cuDarkOnlyForceBright, 0x4A, 10},
      {U::cuBrightOnly, 0x4A, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Usage));
    TCvMS0515Engine engine;
    const TRun run = Convert(engine, stripes, [&](TCvDestEngineOptions& O) {
      O.SetColorUsage(c.Usage);
      O.SetDitherMethod(TCvDitherMethod::dmNone);
    });
    const TBytes file = run.File();
    EXPECT_EQ(file[1], c.Attr);
    EXPECT_EQ(file[0], 0x55);
    EXPECT_EQ(run.Result->GetPixel(1, 0), c.PreviewInk);
    EXPECT_EQ(run.Result->GetPixel(0, 0), c.PreviewInk - 1);
    if (c.Usage == U::cuBrightOnly || c.Usage == U::cuDarkOnlyForceBright) {
      for (int32_t cx = 0; cx < 2; ++cx) EXPECT_NE(file[size_t(2 * cx + 1)] & 0x40, 0);
    }
  }
}

TEST(MS0515Writer, DarkOnlyDimsWhatIsBrighterThanDarkWhite) {
  // White over black: the white rows take dark white (7) with no error left
  // over, so none spills into the black rows below. Undimmed, each white
  // pixel would pass half its brightness on and light the first black rows.
  TBitmap32 picture = Filled(16, 8, Rgb(0x000000));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 16; ++x) picture.ScanLine(y)[x] = Rgb(0xFFFFFF);
  TCvMS0515Engine engine;
  const TRun run = Convert(engine, picture, [](TCvDestEngineOptions& O) {
    O.SetColorUsage(TCvColorUsage::cuDarkOnly);
  });
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(run.Result->GetPixel(x, y), y < 4 ? 7 : 0) << x << ", " << y;
}

TEST(MS0515Writer, GrayTakesNoColourUsage) {
  // The panel disables the usage for gray; a usage stored for colour must
  // not force the bright bit onto the grays (leaving black and white).
  using U = TCvColorUsage;
  const TBitmap32 picture = Gradient(64, 8);
  auto gray = [&](U AUsage) {
    TCvMS0515Engine engine;
    return Convert(engine, picture, [&](TCvDestEngineOptions& O) {
      O.SetPaletteMode(M::pmGray);
      O.SetColorUsage(AUsage);
    });
  };
  const TRun plain = gray(U::cuDarkAndBright);
  const TBytes file = plain.File();
  // The dark pair (black, dark white) is in use.
  bool dark = false;
  for (const uint8_t attr : Attributes(file)) dark = dark || (attr & 0x40) == 0;
  EXPECT_TRUE(dark);
  for (U usage : {U::cuDarkOnly, U::cuDarkOnlyForceBright, U::cuBrightOnly}) {
    SCOPED_TRACE(int(usage));
    const TRun run = gray(usage);
    EXPECT_EQ(run.File(), file);
    ExpectOpensAsPreview(*plain.Result, *run.Result);
  }
}

TEST(MS0515Writer, CandidateListsByUsageAndMethod) {
  TCvPalette256 palette;
  palette.FillGRBBrightNearest(nullptr);
  using U = TCvColorUsage;
  EXPECT_EQ(TCvMS0515ColorPaletteList(&palette, U::cuDarkAndBright, true).Count(), 16 + 56);
  EXPECT_EQ(TCvMS0515ColorPaletteList(&palette, U::cuDarkAndBright, false).Count(), 56);
  EXPECT_EQ(TCvMS0515ColorPaletteList(&palette, U::cuDarkOnly, true).Count(), 8 + 28);
  EXPECT_EQ(TCvMS0515ColorPaletteList(&palette, U::cuBrightOnly, false).Count(), 28);
  const TCvMS0515ColorPaletteList both(&palette, U::cuDarkAndBright, true);
  for (int32_t i = 0; i < both.Count(); ++i) {
    const auto* pair = static_cast<const TCvCellPaperIncPalette*>(both.GetPalette(i));
    EXPECT_EQ(pair->Paper() / 8, pair->Ink() / 8) << i;
    if (i < 16) {
      EXPECT_EQ(pair->Paper(), pair->Ink());
    }
  }
  EXPECT_EQ(TCvMS0515GrayPaletteList(&palette, true).Count(), 5);
  EXPECT_EQ(TCvMS0515GrayPaletteList(&palette, false).Count(), 2);

  // A flat dark blue picture: one-colour cells with V1; with V2 or ordered
  // dithering the cells take a pair.
  struct TCase {
    TCvCellMethod Method;
    TCvDitherMethod Dither;
    bool Solid;
  };
  const TCase cases[] = {
      {TCvCellMethod::cmV1, TCvDitherMethod::dmJarvisJudiceNinke, true},
      {TCvCellMethod::cmV2, TCvDitherMethod::dmJarvisJudiceNinke, false},
      {TCvCellMethod::cmV1, TCvDitherMethod::dmOrdered4x4, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Method) * 100 + int(c.Dither));
    TCvMS0515Engine engine;
    const TRun run = Convert(engine, Filled(16, 2, Rgb(0x0000BC)), [&](TCvDestEngineOptions& O) {
      O.SetCellMethod(c.Method);
      O.SetDitherMethod(c.Dither);
    });
    const uint8_t attr = run.File()[1];
    EXPECT_EQ(attr & 7, 1);
    EXPECT_EQ(((attr >> 3) & 7) == 1, c.Solid) << int(attr);
  }
}

// ---------------------------------------------------------------------------
// Readers

void RegisterMS0515Readers() {
  RegisterOnce("TCvMS0515Engine", RegisterElectronikaMS0515SourceEngines);
}

TEST(MS0515Readers, ScreensDecodeFromTheirBytes) {
  RegisterMS0515Readers();
  TBytes file(16000, 0);
  file[0] = 0x80;   // pixel 0 ink
  file[1] = 0x8A;   // bit 7 set: ink 2, paper 1, dark
  file[80] = 0x01;  // line 1, pixel 7 ink
  file[81] = 0x4C;  // ink 4, paper 1, bright
  TExactSource source(file, "a.scr");
  auto colour = MakeReader<CvOpenPlatformElectronikaMS0515::TCvMS0515Engine>(*source);
  EXPECT_EQ(colour->GetDescription(), "Elektronika MC 0515 320x200x4 image");
  const auto picture = colour->Load();
  EXPECT_EQ(picture->GetStdRGB(0, 0), (TCvStdRGBColor{188, 0, 0}));
  EXPECT_EQ(picture->GetStdRGB(1, 0), (TCvStdRGBColor{0, 0, 188}));
  EXPECT_EQ(picture->GetStdRGB(7, 1), (TCvStdRGBColor{0, 255, 0}));
  EXPECT_EQ(picture->GetStdRGB(6, 1), (TCvStdRGBColor{0, 0, 255}));
  EXPECT_EQ(picture->GetStdRGB(8, 0), (TCvStdRGBColor{0, 0, 0}));

  auto mono = MakeReader<CvOpenPlatformElectronikaMS0515::TCvMS0515BWEngine>(*source);
  EXPECT_EQ(mono->GetDescription(), "Elektronika MC 0515 640x200x1 image");
  EXPECT_EQ(mono->DefaultPixelAspect(), TCvPixelAspect::pa1x2);
  const auto bw = mono->Load();
  EXPECT_EQ(bw->GetStdRGB(0, 0), (TCvStdRGBColor{255, 255, 255}));
  EXPECT_EQ(bw->GetStdRGB(1, 0), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(bw->GetStdRGB(8, 0), (TCvStdRGBColor{255, 255, 255}));  // 0x8A, bit 7
  EXPECT_EQ(bw->GetStdRGB(639, 0), (TCvStdRGBColor{0, 0, 0}));
}

TEST(MS0515Readers, BothOfferEverySixteenThousandByteFileColourFirst) {
  RegisterMS0515Readers();
  const std::type_index colour = typeid(CvOpenPlatformElectronikaMS0515::TCvMS0515Engine);
  const std::type_index mono = typeid(CvOpenPlatformElectronikaMS0515::TCvMS0515BWEngine);
  for (const char* name : {"a.scr", "a.bin"}) {
    SCOPED_TRACE(name);
    TExactSource source(TBytes(16000, 0x11), name);
    std::vector<std::type_index> order;
    for (const TCandidate& c : Candidates(*source->FindEngines()))
      if (c.Class == colour || c.Class == mono) order.push_back(c.Class);
    EXPECT_EQ(order, (std::vector<std::type_index>{colour, mono}));
  }
  TExactSource other(TBytes(16001, 0), "a.scr");
  for (const TCandidate& c : Candidates(*other->FindEngines())) EXPECT_NE(c.Class, colour);
}

TEST(MS0515RoundTrip, EveryModeOpensAsItsPreview) {
  RegisterMS0515Readers();
  struct TTrip {
    std::string Name;
    bool HiRes;
    std::function<void(TCvDestEngineOptions&)> SetUp;
  };
  const auto mode = [](M AMode, TCvColorUsage AUsage, TCvCellMethod AMethod) {
    return [=](TCvDestEngineOptions& O) {
      O.SetPaletteMode(AMode);
      O.SetColorUsage(AUsage);
      O.SetCellMethod(AMethod);
    };
  };
  using U = TCvColorUsage;
  const std::vector<TTrip> trips = {
      {"colour", false, mode(M::pmColor, U::cuDarkAndBright, TCvCellMethod::cmV1)},
      {"colour V2", false, mode(M::pmColor, U::cuDarkAndBright, TCvCellMethod::cmV2)},
      {"dark only", false, mode(M::pmColor, U::cuDarkOnly, TCvCellMethod::cmV1)},
      {"forced bright", false, mode(M::pmColor, U::cuDarkOnlyForceBright, TCvCellMethod::cmV1)},
      {"bright only", false, mode(M::pmColor, U::cuBrightOnly, TCvCellMethod::cmV1)},
      {"gray", false, mode(M::pmGray, U::cuDarkAndBright, TCvCellMethod::cmV1)},
      {"black/white", false, mode(M::pmBlackWhite, U::cuDarkAndBright, TCvCellMethod::cmV1)},
      {"640x200", true, {}},
  };
  for (const TTrip& t : trips) {
    SCOPED_TRACE(t.Name);
    std::unique_ptr<TCvDestEngine> engine;
    if (t.HiRes)
      engine = std::make_unique<TCvMS0515HiResolutionEngine>();
    else
      engine = std::make_unique<TCvMS0515Engine>();
    // A small picture fills the top-left of the screen: without serpentine
    // rows no row runs from the screen's right edge.
    const TRun run = Convert(*engine, Gradient(t.HiRes ? 96 : 48, 24), [&](TCvDestEngineOptions& O) {
      if (t.SetUp) t.SetUp(O);
      O.SetSerpentine(false);
    });
    TExactSource source(run.File(), "picture.scr");
    std::unique_ptr<TCvSourceEngine> reader;
    if (t.HiRes)
      reader = MakeReader<CvOpenPlatformElectronikaMS0515::TCvMS0515BWEngine>(*source);
    else
      reader = MakeReader<CvOpenPlatformElectronikaMS0515::TCvMS0515Engine>(*source);
    const auto opened = reader->Load();
    ExpectOpensAsPreview(*run.Result, *opened);
  }
}

TEST(MS0515Readers, DamagedFilesEndInAPictureOrAClearError) {
  RegisterMS0515Readers();
  const TCvSourceEngineClassList classes = RegisteredReaders("TCvMS0515");
  ASSERT_EQ(classes.size(), 2u);
  ExpectReadersSurviveDamage(TBytes(16000, 0xC7), "a.scr", classes, 4);
}

}  // namespace

}  // namespace electronika_ms0515_test
