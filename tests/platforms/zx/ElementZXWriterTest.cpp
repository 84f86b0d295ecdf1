// Writers of the ElementZX standard, HRC, two-frame and two-layer screens:
// the platform's colours, byte positions worked out by hand from the file
// layouts, the candidate lists, and files that are the same whatever the
// number of processors.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXHRXC.h"
#include "platforms/zx/CvSavePlatformElementZXHRXCLayer.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace element_zx_writer_test {

using namespace writer_test;
using namespace CvPlatformElementZX;
using namespace CvSavePlatformElementZX;

namespace {

// Builds an RGB triple in red, green, blue order for the comparisons below.
TCvStdRGBColor Rgb(uint8_t R, uint8_t G, uint8_t B) { return {R, G, B}; }

// Base colour AColor of the platform as a picture colour.
TColor32 Base32(int32_t AColor) {
  // Loads the 16-colour platform palette afresh on each call, so AColor must lie from 0 to 15.
  TCvPalette256 base;
  LoadElementZXPalette(base);
  const TCvStdRGBColor c = base.GetStdRGB(AColor);
  return CvColor32(c.R, c.G, c.B);
}

TBitmap32 Solid(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 picture(AWidth, AHeight);
  Fill(picture, 0, 0, AWidth, AHeight, AColor);
  return picture;
}

// Ramps and blocks: many different cells.
TBitmap32 Photo(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      // Same pattern as the ULA+ tests' picture: blocks of saturated red and blue among ramps, so
      // neighbouring cells need different attributes.
      const bool block = ((x / 12) + (y / 8)) % 3 == 0;
      const auto r = uint8_t(x * 255 / (AWidth - 1)), g = uint8_t(y * 255 / (AHeight - 1));
      picture.ScanLine(y)[x] =
          block ? CvColor32(uint8_t(r & 0x80 ? 255 : 0), 0, uint8_t(g & 0x80 ? 182 : 40))
                : CvColor32(r, g, uint8_t((x * 37 + y * 11) & 0xFF));
    }
  return picture;
}

// Passed directly as the options callback. Flat pictures then map to exact palette colours, with
// no error spread into neighbouring pixels.
void NoDither(TCvDestEngineOptions& AOptions) { AOptions.SetDitherMethod(TCvDitherMethod::dmNone); }

}  // namespace

// ---------------------------------------------------------------------------
// Palettes and registration

TEST(ElementZXPalette, BaseAndAveragedColours) {
  // Entries 1, 6 and 10 show the dark level 182 and the bright level 255; entry 8 is black.
  TCvPalette256 base;
  LoadElementZXPalette(base);
  ASSERT_EQ(base.Count(), 16);
  EXPECT_EQ(base.GetStdRGB(1), Rgb(0, 0, 182));
  EXPECT_EQ(base.GetStdRGB(6), Rgb(182, 182, 0));
  EXPECT_EQ(base.GetStdRGB(8), Rgb(0, 0, 0));
  EXPECT_EQ(base.GetStdRGB(10), Rgb(255, 0, 0));

  TCvPalette256 mixed;
  BuildElementZXGigaPalette(mixed);
  ASSERT_EQ(mixed.Count(), 256);
  struct TCase {
    int32_t I, J;
    TCvStdRGBColor Colour;
    bool Skip;
  };
  const TCase cases[] = {
      {7, 15, Rgb(218, 218, 218), false}, {15, 7, Rgb(218, 218, 218), true}, {0, 15, Rgb(127, 127, 127), false},
      {0, 8, Rgb(0, 0, 0), false},        {8, 0, Rgb(0, 0, 0), true},        {0, 2, Rgb(91, 0, 0), false},
      {3, 3, Rgb(182, 0, 182), false},    {12, 1, Rgb(0, 127, 91), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.I) + "," + std::to_string(c.J));
    EXPECT_EQ(mixed.GetStdRGB(c.I * 16 + c.J), c.Colour);
    EXPECT_EQ(mixed.PColors(c.I * 16 + c.J)->Skip, c.Skip);
  }
}

TEST(ElementZXWriter, PlatformListsItsModesInOrder) {
  // The platform is registered after the engine list is initialised, and the order of its 18 mode
  // names is checked.
  InitializeDestEngines();
  RegisterElementZXDestEngines();
  const int32_t index = EngineList().IndexOfPlatform("EleMeNt ZX/MB03+");
  ASSERT_GE(index, 0);
  const TCvDestSubTypes* modes = EngineList().GetSubTypes(index);
  std::vector<std::string> names;
  for (int32_t i = 0; i < modes->Count(); ++i) names.push_back(modes->Strings(i));
  EXPECT_EQ(names, (std::vector<std::string>{"256x192x4", "256x192x4@2 Gigascreen", "256x192x4@2 KLayer",
                                             "256x192x4 ULA+", "256x192x4 Timex HiColor",
                                             "256x192x4 Timex HiColor ULA+", "512x192x1 Timex HiRes",
                                             "128x96x4 Radastan", "512x192x4 HRC", "512x192x4@2 HRC Gigascreen",
                                             "512x192x4@2 HRC KLayer", "512x192x4 HRXC",
                                             "512x192x4@2 HRXC KLayer", "256x192x8 HGFX", "512x192x8 HGFX",
                                             "512x384x4 HGFX", "256x192x8 HGFX HAM", "512x192x8 HGFX HAM"}));
  // Called again at the end so later tests start from the list this test started from.
  InitializeDestEngines();
}

TEST(ElementZXWriter, OptionsGiveSizeCellsAspectAndCellMethod) {
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    int32_t Width, Height, CellHeight;
    TCvPixelAspect Aspect;
    TCvCellMethod Method;
  };
  // SCR modes are 256x192 with 8x8 cells and square pixels. HRC modes are 512x192 with 8x4 cells
  // and a 1x2 aspect. The plain modes default to cmV1; the two-frame and layer modes default to
  // cmV2.
  TCase cases[] = {
      {std::make_unique<TCvElementZXSCREngine>(), 256, 192, 8, TCvPixelAspect::pa1x1, TCvCellMethod::cmV1},
      {std::make_unique<TCvElementZXSCRGigaEngine>(), 256, 192, 8, TCvPixelAspect::pa1x1, TCvCellMethod::cmV2},
      {std::make_unique<TCvElementZXSCRLayerEngine>(), 256, 192, 8, TCvPixelAspect::pa1x1, TCvCellMethod::cmV2},
      {std::make_unique<TCvElementZXHRCEngine>(), 512, 192, 4, TCvPixelAspect::pa1x2, TCvCellMethod::cmV1},
      {std::make_unique<TCvElementZXHRCGigaEngine>(), 512, 192, 4, TCvPixelAspect::pa1x2, TCvCellMethod::cmV2},
      {std::make_unique<TCvElementZXHRCLayerEngine>(), 512, 192, 4, TCvPixelAspect::pa1x2, TCvCellMethod::cmV2},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName());
    EXPECT_EQ(c.Engine->GetPlatformName(), "EleMeNt ZX/MB03+");
    auto options = c.Engine->CreateOptions();
    EXPECT_EQ(options->GetWidth(), c.Width);
    EXPECT_EQ(options->GetHeight(), c.Height);
    EXPECT_EQ(options->GetCellWidth(), 8);
    EXPECT_EQ(options->GetCellHeight(), c.CellHeight);
    EXPECT_EQ(options->PixelAspect(), c.Aspect);
    EXPECT_EQ(options->CellMethod(), c.Method);
    EXPECT_EQ(options->PaletteMode(), TCvPaletteMode::pmColor);
    EXPECT_EQ(options->GetPalette()->GetStdRGB(7), Rgb(182, 182, 182));
  }
}

// ---------------------------------------------------------------------------
// Files

TEST(ElementZXWriter, EveryModeWritesOneStreamOfItsSize) {
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    TCvPaletteMode Mode;
    const char* Extension;
    size_t Size;
  };
  using PM = TCvPaletteMode;
  // 6144 = 256 * 192 / 8 bitmap bytes, and 6912 adds 768 attributes (32 x 24). HRC is 12288 = 512
  // * 192 / 8, and 15360 adds 3072 attributes (64 x 48). Two-frame files double these sizes; layer
  // files add one byte to that.
  TCase cases[] = {
      {std::make_unique<TCvElementZXSCREngine>(), PM::pmBlackWhite, "scr", 6144},
      {std::make_unique<TCvElementZXSCREngine>(), PM::pmGray, "scr", 6912},
      {std::make_unique<TCvElementZXSCREngine>(), PM::pmColor, "scr", 6912},
      {std::make_unique<TCvElementZXHRCEngine>(), PM::pmBlackWhite, "hrc", 12288},
      {std::make_unique<TCvElementZXHRCEngine>(), PM::pmGray, "hrc", 15360},
      {std::make_unique<TCvElementZXHRCEngine>(), PM::pmColor, "hrc", 15360},
      {std::make_unique<TCvElementZXSCRGigaEngine>(), PM::pmGray, "gsc", 13824},
      {std::make_unique<TCvElementZXSCRGigaEngine>(), PM::pmColor, "gsc", 13824},
      {std::make_unique<TCvElementZXHRCGigaEngine>(), PM::pmGray, "hgs", 30720},
      {std::make_unique<TCvElementZXHRCGigaEngine>(), PM::pmColor, "hgs", 30720},
      {std::make_unique<TCvElementZXSCRLayerEngine>(), PM::pmGray, "skl", 13825},
      {std::make_unique<TCvElementZXSCRLayerEngine>(), PM::pmColor, "skl", 13825},
      {std::make_unique<TCvElementZXHRCLayerEngine>(), PM::pmGray, "hkl", 30721},
      {std::make_unique<TCvElementZXHRCLayerEngine>(), PM::pmColor, "hkl", 30721},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Engine->GetModeName() + " mode " + std::to_string(int(c.Mode)));
    // A 32x16 picture is enough because only the size and the last byte are checked.
    const TRun run = RunWriter(*c.Engine, Photo(32, 16), [&](TCvDestEngineOptions& o) { o.SetPaletteMode(c.Mode); });
    ASSERT_EQ(run.Streams->Count(), 1);
    const std::vector<uint8_t> file = run.File(c.Extension);
    EXPECT_EQ(file.size(), c.Size);
    // Layered files end in the key byte 0.
    if (c.Size % 2 == 1) {
      EXPECT_EQ(file.back(), 0);
    }
  }
}

TEST(ElementZXWriter, UnofferedPaletteModesAreInternalErrors) {
  TCvElementZXSCREngine scr;
  TCvElementZXHRCEngine hrc;
  TCvElementZXSCRLayerEngine layer;
  for (TCvDestEngine* engine : std::initializer_list<TCvDestEngine*>{&scr, &hrc, &layer}) {
    SCOPED_TRACE(engine->GetModeName());
    // The layer writer is given black-and-white and the others the eight-colour mode: a mode each
    // of them does not offer.
    const TCvPaletteMode mode = engine == &layer ? TCvPaletteMode::pmBlackWhite : TCvPaletteMode::pmColors8;
    try {
      RunWriter(*engine, Photo(16, 8), [&](TCvDestEngineOptions& o) { o.SetPaletteMode(mode); });
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Internal error");
    }
  }
}

TEST(ElementZXWriter, BlackWhitePixelPositions) {
  // One black pixel at (0, 1) on white: bit 7 of byte 256 (interleaved) or
  // of byte 64 (HRC rows one after the other), nothing else set.
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    int32_t Width;
    const char* Extension;
    size_t Offset;
  };
  TCase cases[] = {{std::make_unique<TCvElementZXSCREngine>(), 256, "scr", 256},
                   {std::make_unique<TCvElementZXHRCEngine>(), 512, "hrc", 64}};
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Extension);
    TBitmap32 picture = Solid(c.Width, 192, CvColor32(255, 255, 255));
    picture.ScanLine(1)[0] = CvColor32(0, 0, 0);
    const TRun run = RunWriter(*c.Engine, picture, [](TCvDestEngineOptions& o) {
      o.SetPaletteMode(TCvPaletteMode::pmBlackWhite);
      NoDither(o);
    });
    const std::vector<uint8_t> file = run.File(c.Extension);
    for (size_t i = 0; i < file.size(); ++i) ASSERT_EQ(int(file[i]), i == c.Offset ? 0x80 : 0) << "byte " << i;
    EXPECT_EQ(run.Result->GetStdRGB(0, 1), Rgb(0, 0, 0));
    EXPECT_EQ(run.Result->GetStdRGB(1, 1), Rgb(255, 255, 255));
  }
}

TEST(ElementZXWriter, HrcCellRowOneIsFourLinesDown) {
  // Cell (0, 1) covers lines 4 to 7: its left half red (2), right half blue
  // (1); only the pair blue paper, red ink fits.
  TBitmap32 picture = Solid(512, 192, Base32(0));
  Fill(picture, 0, 4, 4, 4, Base32(2));
  Fill(picture, 4, 4, 4, 4, Base32(1));
  TCvElementZXHRCEngine engine;
  const TRun run = RunWriter(engine, picture, NoDither);
  const std::vector<uint8_t> file = run.File("hrc");
  ExpectBytes(file, {{12352, 0x0A}, {4 * 64, 0xF0}, {7 * 64, 0xF0}, {3 * 64, 0x00}, {8 * 64, 0x00}});
  // Cell (0, 0) is all black, so it must not carry the red and blue pair.
  EXPECT_NE(file[12288], 0x0A);
  // GetPixel returns palette indices, so the preview is checked by colour code rather than RGB.
  EXPECT_EQ(run.Result->GetPixel(0, 4), 2);
  EXPECT_EQ(run.Result->GetPixel(4, 7), 1);
}

TEST(ElementZXWriter, ForceSetBrightBitOnEveryAttribute) {
  TCvElementZXSCREngine scr;
  TCvElementZXHRCEngine hrc;
  for (TCvDestEngine* engine : std::initializer_list<TCvDestEngine*>{&scr, &hrc}) {
    SCOPED_TRACE(engine->GetModeName());
    const TRun run = RunWriter(*engine, Photo(engine == &scr ? 256 : 512, 192), [](TCvDestEngineOptions& o) {
      o.SetColorUsage(TCvColorUsage::cuDarkOnlyForceBright);
      o.SetCellMethod(TCvCellMethod::cmV2);
    });
    const std::vector<uint8_t> file = run.File(engine == &scr ? "scr" : "hrc");
    const size_t first = engine == &scr ? 6144 : 12288;
    // Every attribute must have bit 6 set and bit 7 clear (mask 0xC0 equals 0x40). Bit 6 is the
    // bright bit that adds 8 to a code in the decoding used below.
    for (size_t i = first; i < file.size(); ++i) ASSERT_EQ(file[i] & 0xC0, 0x40) << "byte " << i;
  }
}

TEST(ElementZXWriter, GigascreenFramesHoldBothAttributeAreas) {
  // Every pixel decoded by hand from the two frames (attributes at 6144 and
  // 13056, or 12288 and 27648) is the averaged colour of the preview.
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    const char* Extension;
    int32_t Width;
    size_t Frame, Attr, Columns, CellHeight;
    bool Linear;
  };
  TCase cases[] = {{std::make_unique<TCvElementZXSCRGigaEngine>(), "gsc", 256, 6912, 6144, 32, 8, false},
                   {std::make_unique<TCvElementZXHRCGigaEngine>(), "hgs", 512, 15360, 12288, 64, 4, true}};
  TCvPalette256 base;
  LoadElementZXPalette(base);
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Extension);
    // Default options, so the check covers the colour mode that both Gigascreen engines start
    // with.
    const TRun run = RunWriter(*c.Engine, Photo(c.Width, 192));
    const std::vector<uint8_t> file = run.File(c.Extension);
    std::set<int32_t> colours;
    for (int32_t y = 0; y < 192; ++y)
      for (int32_t x = 0; x < c.Width; ++x) {
        // The HRC layout is linear at 64 bytes a line. SCR is interleaved: for y = 9 the byte is
        // (9 % 8) * 256 + (9 / 8 % 8) * 32 + 0 = 288, plus x / 8.
        const size_t byte = c.Linear ? size_t(y) * 64 + size_t(x / 8)
                                     : size_t((y % 8) * 256 + ((y / 8) % 8) * 32 + (y / 64) * 2048 + x / 8);
        const size_t attr = c.Attr + size_t(y) / c.CellHeight * c.Columns + size_t(x / 8);
        int32_t frameColour[2];
        for (size_t f = 0; f < 2; ++f) {
          const uint8_t a = file[attr + f * c.Frame];
          const bool ink = (file[byte + f * c.Frame] >> (7 - x % 8)) & 1;
          // A set bit picks ink (a & 7) and a clear bit picks paper ((a >> 3) & 7). Bit 6 adds 8,
          // giving a code from 0 to 15 into the base palette.
          frameColour[f] = (ink ? a & 7 : (a >> 3) & 7) + (a & 0x40 ? 8 : 0);
          ASSERT_EQ(a & 0x80, 0);
        }
        // If both frames were always the same, the keys would be f * 17 for at most 16 codes. More
        // than 16 distinct keys therefore proves the frames differ.
        colours.insert(frameColour[0] * 16 + frameColour[1]);
        const TCvStdRGBColor p = base.GetStdRGB(frameColour[0]), q = base.GetStdRGB(frameColour[1]);
        // The preview must be the truncated average of the two frames' base colours, channel by
        // channel.
        ASSERT_EQ(run.Result->GetStdRGB(x, y),
                  Rgb(uint8_t((p.R + q.R) / 2), uint8_t((p.G + q.G) / 2), uint8_t((p.B + q.B) / 2)))
            << x << "," << y;
      }
    // The frames differ somewhere: a real two-frame picture.
    EXPECT_GT(colours.size(), 16u);
  }
}

TEST(ElementZXWriter, GrayGigascreenAttributesAndBothFramesBits) {
  struct TCase {
    TCvColorUsage Usage;
    uint8_t Attr;
  };
  // Dark-only gray uses attribute 7 (ink 7, paper 0). Bright-only uses 71, which is the same pair
  // with bit 6 set.
  for (const TCase& c : {TCase{TCvColorUsage::cuDarkOnly, 7}, TCase{TCvColorUsage::cuBrightOnly, 71}}) {
    SCOPED_TRACE(int(c.Usage));
    TCvElementZXSCRGigaEngine scr;
    TCvElementZXHRCGigaEngine hrc;
    for (TCvDestEngine* engine : std::initializer_list<TCvDestEngine*>{&scr, &hrc}) {
      const bool wide = engine == &hrc;
      // Left white (value 3: both frames), right black (value 0: neither).
      TBitmap32 picture = Solid(wide ? 512 : 256, 192, CvColor32(0, 0, 0));
      Fill(picture, 0, 0, 8, 192, CvColor32(255, 255, 255));
      const TRun run = RunWriter(*engine, picture, [&](TCvDestEngineOptions& o) {
        o.SetPaletteMode(TCvPaletteMode::pmGray);
        o.SetColorUsage(c.Usage);
        NoDither(o);
      });
      const std::vector<uint8_t> file = run.File(wide ? "hgs" : "gsc");
      const size_t frame = wide ? 15360 : 6912, bitmap = wide ? 12288 : 6144;
      for (size_t f = 0; f < 2; ++f) {
        // Every attribute byte of both frames must be the usage's single gray attribute.
        for (size_t i = bitmap; i < frame; ++i) ASSERT_EQ(file[f * frame + i], c.Attr) << "byte " << i;
        // The first byte of each frame covers the white 8-pixel strip, so it is all ink; the next
        // byte is black, so it is all paper.
        EXPECT_EQ(file[f * frame], 0xFF);
        EXPECT_EQ(file[f * frame + 1], 0x00);
        // The last line's first byte is at 64 * 191 in HRC. In SCR it is 7 * 256 + 7 * 32 + 2 *
        // 2048 = 6112, which is 6143 - 31.
        EXPECT_EQ(file[f * frame + (wide ? 64 * 191 : 6143 - 31)], 0xFF);
      }
    }
  }
}

TEST(ElementZXWriter, KLayerThirdColourGoesToLayerOne) {
  // Every cell: columns 0-2 blue, 3-5 red, 6-7 bright green. Only the pair
  // blue/red with the third colour bright green (12) shows all three.
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    const char* Extension;
    int32_t Width;
    size_t Layer, Attr;
  };
  TCase cases[] = {{std::make_unique<TCvElementZXSCRLayerEngine>(), "skl", 256, 6912, 6144},
                   {std::make_unique<TCvElementZXHRCLayerEngine>(), "hkl", 512, 15360, 12288}};
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Extension);
    for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
      TBitmap32 picture(c.Width, 192);
      for (int32_t x = 0; x < c.Width; x += 8) {
        Fill(picture, x, 0, 3, 192, Base32(1));
        Fill(picture, x + 3, 0, 3, 192, Base32(2));
        Fill(picture, x + 6, 0, 2, 192, Base32(12));
      }
      const TRun run = RunWriter(*c.Engine, picture, [&](TCvDestEngineOptions& o) {
        o.SetCellMethod(method);
        NoDither(o);
      });
      const std::vector<uint8_t> file = run.File(c.Extension);
      // Layer 0 holds red as ink over blue paper: bits 0x1C for columns 3-5 and attribute 0x0A.
      // Layer 1 sets columns 6-7 (0x03) with attribute 0x44, which is ink 4 plus the bright bit,
      // i.e. code 12. The last attribute of each layer matches the first, and the final byte, at 2
      // * Layer, is 0.
      ExpectBytes(file, {{0, 0x1C}, {c.Layer, 0x03}, {c.Attr, 0x0A}, {c.Layer + c.Attr, 0x44},
                         {c.Layer - 1, 0x0A}, {2 * c.Layer - 1, 0x44}, {2 * c.Layer, 0}});
      // The preview holds palette codes 1, 2 and 12 at the three column groups, down to the last
      // line.
      EXPECT_EQ(run.Result->GetPixel(0, 0), 1);
      EXPECT_EQ(run.Result->GetPixel(3, 0), 2);
      EXPECT_EQ(run.Result->GetPixel(7, 191), 12);
    }
  }
}

TEST(ElementZXWriter, GrayKLayerUsesBlackWhiteAndBrightWhite) {
  TCvElementZXSCRLayerEngine engine;
  const TRun run = RunWriter(engine, Photo(256, 192), [](TCvDestEngineOptions& o) {
    o.SetPaletteMode(TCvPaletteMode::pmGray);
  });
  const std::vector<uint8_t> file = run.File("skl");
  // Layer 0 uses attribute 7 and layer 1 uses 71 throughout, each at the same offset within its
  // layer.
  for (size_t i = 6144; i < 6912; ++i) {
    ASSERT_EQ(file[i], 7) << "byte " << i;
    ASSERT_EQ(file[6912 + i], 71) << "byte " << 6912 + i;
  }
  // A pixel never has both layers' bits.
  for (size_t i = 0; i < 6144; ++i) ASSERT_EQ(file[i] & file[6912 + i], 0) << "byte " << i;
}

// ---------------------------------------------------------------------------
// Candidate lists

TEST(ElementZXCandidates, GigascreenListFollowsTheColourUsage) {
  struct TCase {
    TCvColorUsage Usage;
    int32_t Low, High;  // codes allowed
  };
  for (const TCase& c : {TCase{TCvColorUsage::cuDarkAndBright, 0, 15}, TCase{TCvColorUsage::cuDarkOnly, 0, 7},
                         TCase{TCvColorUsage::cuBrightOnly, 8, 15}}) {
    SCOPED_TRACE(int(c.Usage));
    for (const bool gray : {false, true}) {
      std::unique_ptr<TCvCellPaletteList> list;
      if (gray)
        list = std::make_unique<TCvElementZXSCRGigaGrayPaletteList>(c.Usage);
      else
        list = std::make_unique<TCvElementZXSCRGigaColorPaletteList>(c.Usage);
      ASSERT_GT(list->Count(), 0);
      // Starts at 4, the most distinct colours that a cell of four combined entries can have, so
      // the first candidate may have any count.
      int32_t previous = 4;
      for (int32_t i = 0; i < list->Count(); ++i) {
        // Each candidate combines the two frames' paper and ink into four colours, read through
        // its palette.
        const auto& cell = dynamic_cast<const TCvElementZXSCRGigaPalette&>(*list->GetPalette(i));
        std::set<uint32_t> distinct;
        for (int32_t k = 0; k < 4; ++k) {
          const TCvStdRGBColor s = cell.Palette()->GetStdRGB(k);
          distinct.insert((uint32_t(s.R) << 16) | (uint32_t(s.G) << 8) | s.B);
        }
        ASSERT_GE(distinct.size(), 2u) << i;
        // The number of distinct colours must never rise along the list: the richest candidates
        // come first.
        ASSERT_LE(int32_t(distinct.size()), previous) << i;  // richest first
        previous = int32_t(distinct.size());
        for (const int32_t code : {cell.Frame0Paper(), cell.Frame0Ink(), cell.Frame1Paper(), cell.Frame1Ink()}) {
          ASSERT_GE(code, c.Low) << i;
          ASSERT_LE(code, c.High) << i;
        }
        // Frame 0 bright with frame 1 dark is never offered.
        ASSERT_FALSE(cell.Frame0Paper() > 7 && cell.Frame1Paper() < 8) << i;
      }
    }
  }
  // Gray: black and white of each set, so three grays per dark pair of frames.
  TCvElementZXSCRGigaGrayPaletteList dark(TCvColorUsage::cuDarkOnly);
  ASSERT_GE(dark.Count(), 1);
  // Entry 1 of the first dark gray candidate is 91, the truncated average of black and the dark
  // white 182.
  EXPECT_EQ(dark.GetPalette(0)->Palette()->GetStdRGB(1), Rgb(91, 91, 91));
}

TEST(ElementZXCandidates, KLayerListsCountsAndEnds) {
  TCvPalette256 base;
  LoadElementZXPalette(base);
  struct TCase {
    bool V2;
    int32_t Count;
    int32_t First[3];
  };
  // V2 gives 518 candidates starting with paper 0, ink 1, third 2. V1 gives 533 and starts with
  // solid 0 with no third colour (-1).
  for (const TCase& c : {TCase{true, 518, {0, 1, 2}}, TCase{false, 533, {0, 0, -1}}}) {
    TCvElementZXLayerColorPaletteList list(&base, c.V2);
    ASSERT_EQ(list.Count(), c.Count);
    const auto at = [&](int32_t AIndex) {
      const auto& p = dynamic_cast<const TCvCellPaperIncIncPalette&>(*list.GetPalette(AIndex));
      return std::vector<int32_t>{p.Paper(), p.Ink(), p.Third()};
    };
    EXPECT_EQ(at(0), (std::vector<int32_t>{c.First[0], c.First[1], c.First[2]}));
    // Both lists end with paper 14, ink 15, third colour 7.
    EXPECT_EQ(at(c.Count - 1), (std::vector<int32_t>{14, 15, 7}));
    std::set<std::vector<int32_t>> seen;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const std::vector<int32_t> p = at(i);
      // No paper, ink and third-colour triple appears twice.
      EXPECT_TRUE(seen.insert(p).second) << i;
      // The third colour is never code 0 or code 8.
      EXPECT_NE(p[2], 0);
      EXPECT_NE(p[2], 8);
    }
    // The dark pair (0, 7) comes without a third colour first, then with the bright ones.
    EXPECT_TRUE(seen.count({0, 7, -1}));
    EXPECT_TRUE(seen.count({0, 7, 9}));
    EXPECT_FALSE(seen.count({0, 7, 8}));
  }
  TCvElementZXLayerGrayPaletteList gray(&base);
  // Gray offers a single candidate: paper 0, ink 7 and third colour 15.
  ASSERT_EQ(gray.Count(), 1);
  const auto& g = dynamic_cast<const TCvCellPaperIncIncPalette&>(*gray.GetPalette(0));
  EXPECT_EQ((std::vector<int32_t>{g.Paper(), g.Ink(), g.Third()}), (std::vector<int32_t>{0, 7, 15}));
}

// ---------------------------------------------------------------------------
// Threads

TEST(ElementZXWriter, SameFilesWithOneProcessorAndWithAll) {
  const TBitmap32 picture = Photo(64, 48);
  const int32_t saved = ProcessorCount();
  // A fresh set of engines is made for each pass, so nothing from the first run carries into the
  // second.
  auto engines = [] {
    std::vector<std::unique_ptr<TCvDestEngine>> list;
    list.push_back(std::make_unique<TCvElementZXSCREngine>());
    list.push_back(std::make_unique<TCvElementZXSCRGigaEngine>());
    list.push_back(std::make_unique<TCvElementZXSCRLayerEngine>());
    list.push_back(std::make_unique<TCvElementZXHRCEngine>());
    list.push_back(std::make_unique<TCvElementZXHRCGigaEngine>());
    list.push_back(std::make_unique<TCvElementZXHRCLayerEngine>());
    list.push_back(std::make_unique<TCvElementZXHRXCEngine>());
    list.push_back(std::make_unique<TCvElementZXHRXCLayerEngine>());
    return list;
  };
  for (const TCvCellMethod method : {TCvCellMethod::cmV1, TCvCellMethod::cmV2}) {
    std::vector<std::vector<uint8_t>> files[2];
    for (int32_t k = 0; k < 2; ++k) {
      // The first pass uses one processor with the default search grain; the second uses eight
      // with grain 0. Each cell method must give identical files under both.
      SetProcessorCountForTesting(k == 0 ? 1 : 8);
      SetCellSearchGrainForTesting(k == 0 ? CvCellSearchGrainDefault : 0);
      for (auto& engine : engines()) {
        const TRun run = RunWriter(*engine, picture, [&](TCvDestEngineOptions& o) { o.SetCellMethod(method); });
        files[k].push_back(run.File(run.Streams->GetExtension(0)));
      }
    }
    // The real processor count and the default grain are restored after both passes, before the
    // comparison, so later tests run under normal settings.
    SetProcessorCountForTesting(saved);
    SetCellSearchGrainForTesting(CvCellSearchGrainDefault);
    EXPECT_TRUE(files[0] == files[1]) << "method " << int(method);
  }
}

}  // namespace element_zx_writer_test
