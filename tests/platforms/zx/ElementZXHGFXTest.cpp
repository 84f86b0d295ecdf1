// The ElementZX planar HGFX writers: the three modes, the file of every
// plane count, which plane bits a palette index sets, every palette mode
// on flat and small pictures, the bright corner colours, files that are
// the same whatever the number of processors, and what is refused.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvPaletteRGB.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvSavePlatformElementZXHGFX.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace element_zxhgfx_test {

using namespace writer_test;
using namespace CvSavePlatformElementZX;

namespace {

using PM = TCvPaletteMode;

std::unique_ptr<TCvDestEngine> MakeMode(int32_t AIndex) {
  switch (AIndex) {
    case 0: return std::make_unique<TCvElementZXHGFX256x192Engine>();
    case 1: return std::make_unique<TCvElementZXHGFX512x192Engine>();
    default: return std::make_unique<TCvElementZXHGFX512x384Engine>();
  }
}

// Hues across, dark to light down, a few flat blocks.
TBitmap32 Photo(int32_t AWidth, int32_t AHeight) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      const bool block = ((x / 12) + (y / 8)) % 5 == 0;
      picture.ScanLine(y)[x] = block ? CvColor32(200, 30, 90)
                                     : CvColor32(uint8_t(x * 255 / (AWidth - 1)), uint8_t(y * 255 / (AHeight - 1)),
                                                 uint8_t((x * 37 + y * 11) & 0xFF));
    }
  return picture;
}

TBitmap32 Solid(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 picture(AWidth, AHeight);
  Fill(picture, 0, 0, AWidth, AHeight, AColor);
  return picture;
}

// Entry AIndex of the palette stored (B, G, R) from APaletteAt on.
TCvStdRGBColor FileEntry(const std::vector<uint8_t>& AFile, size_t APaletteAt, int32_t AIndex) {
  const size_t at = APaletteAt + 3 * size_t(AIndex);
  return {AFile.at(at + 2), AFile.at(at + 1), AFile.at(at)};
}

}  // namespace

TEST(ElementZXHGFX, ModesGiveTheirSizeAspectAndPlanes) {
  struct TCase {
    const char* Name;
    int32_t Width, Height, Planes;
    TCvPixelAspect Aspect;
  };
  const TCase cases[] = {{"256x192x8 HGFX", 256, 192, 8, TCvPixelAspect::pa1x1},
                         {"512x192x8 HGFX", 512, 192, 8, TCvPixelAspect::pa1x2},
                         {"512x384x4 HGFX", 512, 384, 4, TCvPixelAspect::pa1x1}};
  for (int32_t i = 0; i < 3; ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Name);
    auto engine = MakeMode(i);
    EXPECT_EQ(engine->GetPlatformName(), "EleMeNt ZX/MB03+");
    EXPECT_EQ(engine->GetModeName(), c.Name);
    auto options = engine->CreateOptions();
    EXPECT_EQ(options->GetWidth(), c.Width);
    EXPECT_EQ(options->GetHeight(), c.Height);
    EXPECT_EQ(options->PlaneCount(), c.Planes);
    EXPECT_EQ(options->PixelAspect(), c.Aspect);
    EXPECT_EQ(options->PaletteMode(), PM::pmColor);
    // Every 24-bit colour is on offer.
    ASSERT_NE(options->GetFullPalette(), nullptr);
    EXPECT_EQ(options->GetFullPalette()->GetCount(), 1 << 24);
  }
}

TEST(ElementZXHGFX, FileOfEveryPlaneCount) {
  // Planes of W * H / 8 bytes, then 2^P entries of B, G, R. A plane count
  // beyond the mode's is brought into its range.
  struct TCase {
    int32_t Mode, Planes;
    const char* Extension;
    size_t Size, PaletteAt;
  };
  const TCase cases[] = {
      {0, 1, "hgl", 6150, 6144},    {0, 2, "hgl", 12300, 12288},  {0, 3, "hgl", 18456, 18432},
      {0, 4, "hgl", 24624, 24576},  {0, 5, "hgl", 30816, 30720},  {0, 6, "hgl", 37056, 36864},
      {0, 7, "hgl", 43392, 43008},  {0, 8, "hgl", 49920, 49152},  {1, 1, "hgh", 12294, 12288},
      {1, 2, "hgh", 24588, 24576},  {1, 3, "hgh", 36888, 36864},  {1, 4, "hgh", 49200, 49152},
      {1, 5, "hgh", 61536, 61440},  {1, 6, "hgh", 73920, 73728},  {1, 7, "hgh", 86400, 86016},
      {1, 8, "hgh", 99072, 98304},  {2, 1, "shr", 24582, 24576},  {2, 2, "shr", 49164, 49152},
      {2, 3, "shr", 73752, 73728},  {2, 4, "shr", 98352, 98304},  {2, 8, "shr", 98352, 98304},
  };
  for (const TCase& c : cases) {
    auto engine = MakeMode(c.Mode);
    SCOPED_TRACE(engine->GetModeName() + " planes " + std::to_string(c.Planes));
    const TRun run = RunWriter(*engine, Photo(32, 16), [&](TCvDestEngineOptions& o) { o.SetPlaneCount(c.Planes); });
    ASSERT_EQ(run.Streams->Count(), 1);
    const std::vector<uint8_t> file = run.File(c.Extension);
    ASSERT_EQ(file.size(), c.Size);
    // The stored palette is the options' palette; entries past it stay 0.
    const TCvPalette256& palette = *run.Options->GetPalette();
    ASSERT_LE(palette.Count(), int32_t(c.Size - c.PaletteAt) / 3);
    for (int32_t i = 0; i < int32_t(c.Size - c.PaletteAt) / 3; ++i) {
      const TCvStdRGBColor expected = i < palette.Count() ? palette.GetStdRGB(i) : TCvStdRGBColor{0, 0, 0};
      EXPECT_EQ(FileEntry(file, c.PaletteAt, i), expected) << "entry " << i;
    }
    if (c.Planes == 1) {
      // One plane is black and white whatever mode was chosen.
      EXPECT_EQ(run.Options->PaletteMode(), PM::pmBlackWhite);
      EXPECT_EQ(FileEntry(file, c.PaletteAt, 0), (TCvStdRGBColor{0, 0, 0}));
      EXPECT_EQ(FileEntry(file, c.PaletteAt, 1), (TCvStdRGBColor{255, 255, 255}));
    }
  }
}

TEST(ElementZXHGFX, PaletteIndexBitsGoToTheirPlanes) {
  // Eight stripes of eight pixels, one colour each: byte column c of every
  // row holds stripe c, so in plane p it is 0xFF exactly when bit p of the
  // stripe's palette index is set.
  const TColor32 colours[] = {CvColor32(0, 0, 0),     CvColor32(0, 0, 255),   CvColor32(255, 0, 0),
                              CvColor32(255, 0, 255), CvColor32(0, 255, 0),   CvColor32(0, 255, 255),
                              CvColor32(255, 255, 0), CvColor32(255, 255, 255)};
  TBitmap32 picture(256, 192);
  Fill(picture, 0, 0, 256, 192, colours[0]);
  for (int32_t c = 0; c < 8; ++c) Fill(picture, c * 8, 0, 8, 192, colours[c]);
  TCvElementZXHGFX256x192Engine engine;
  const TRun run = RunWriter(engine, picture, [](TCvDestEngineOptions& o) {
    o.SetPlaneCount(3);
    o.SetDitherMethod(TCvDitherMethod::dmNone);
  });
  const std::vector<uint8_t> file = run.File("hgl");
  ASSERT_EQ(file.size(), 18456u);
  std::set<int32_t> seen;
  for (int32_t c = 0; c < 8; ++c) {
    const TColor32 colour = colours[c];
    int32_t index = -1;
    for (int32_t i = 0; i < 8; ++i)
      if (FileEntry(file, 18432, i) ==
          TCvStdRGBColor{RedComponent(colour), GreenComponent(colour), BlueComponent(colour)}) index = i;
    ASSERT_GE(index, 0) << "stripe " << c;
    seen.insert(index);
    for (int32_t p = 0; p < 3; ++p)
      for (const size_t row : {size_t(0), size_t(100), size_t(191)})
        EXPECT_EQ(file[size_t(p) * 6144 + row * 32 + size_t(c)], ((index >> p) & 1) ? 0xFF : 0x00)
            << "stripe " << c << " index " << index << " plane " << p << " row " << row;
  }
  // All eight indexes occur, so index 5 is among them: planes 0 and 2 only.
  EXPECT_EQ(seen.size(), 8u);
}

TEST(ElementZXHGFX, EveryPaletteModeOnFlatAndFewColourPictures) {
  // Valid files without an error; the preview shows only colours the file
  // stores. Black stays black in every mode; a flat colour stays itself in
  // the modes whose colours include it (the others mix it from theirs).
  TBitmap32 threeColours = Solid(32, 16, CvColor32(30, 60, 200));
  Fill(threeColours, 0, 0, 10, 16, CvColor32(250, 250, 20));
  Fill(threeColours, 20, 0, 12, 16, CvColor32(10, 10, 10));
  struct TPicture {
    const char* Name;
    TBitmap32 Picture;
  };
  const TPicture pictures[] = {{"flat", Solid(32, 16, CvColor32(120, 40, 220))},
                               {"black", Solid(32, 16, CvColor32(0, 0, 0))},
                               {"three colours", threeColours},
                               {"photo", Photo(32, 16)}};
  for (const PM mode : {PM::pmBlackWhite, PM::pmGray, PM::pmColorBright, PM::pmColorBrightBruteforce, PM::pmColor,
                        PM::pmCustom})
    for (const int32_t planes : {1, 2, 4, 8})
      for (const TPicture& picture : pictures) {
        SCOPED_TRACE(std::string(picture.Name) + " mode " + std::to_string(int(mode)) + " planes " +
                     std::to_string(planes));
        TCvElementZXHGFX256x192Engine engine;
        TRun run;
        ASSERT_NO_THROW(run = RunWriter(engine, picture.Picture, [&](TCvDestEngineOptions& o) {
                          o.SetPaletteMode(mode);
                          o.SetPlaneCount(planes);
                        }));
        const std::vector<uint8_t> file = run.File("hgl");
        const size_t paletteAt = size_t(planes) * 6144;
        ASSERT_EQ(file.size(), paletteAt + 3 * (size_t(1) << planes));
        std::set<uint32_t> stored;
        for (int32_t i = 0; i < run.Options->GetPalette()->Count(); ++i) {
          const TCvStdRGBColor c = FileEntry(file, paletteAt, i);
          stored.insert(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B);
        }
        std::set<uint32_t> shown;
        for (int32_t y = 0; y < 16; ++y)
          for (int32_t x = 0; x < 32; ++x) {
            const TCvStdRGBColor c = run.Result->GetStdRGB(x, y);
            shown.insert(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B);
          }
        for (const uint32_t c : shown) EXPECT_TRUE(stored.count(c)) << std::hex << c;
        if (std::string(picture.Name) == "black") {
          EXPECT_EQ(shown, std::set<uint32_t>{0});
        }
        const bool keeps = planes > 1 && (mode == PM::pmColor || mode == PM::pmCustom);
        if (std::string(picture.Name) == "flat" && keeps) {
          EXPECT_EQ(shown, std::set<uint32_t>{0x7828DC});
        }
      }
}

TEST(ElementZXHGFX, BrightModesChooseAmongTheCornerColours) {
  TCvPalette256 corners;
  corners.FillCorners16(TCvPaletteRGB::Create(TCvPaletteType::ptRGB888, false).get());
  for (const PM mode : {PM::pmColorBright, PM::pmColorBrightBruteforce})
    for (const int32_t planes : {2, 4}) {
      SCOPED_TRACE("mode " + std::to_string(int(mode)) + " planes " + std::to_string(planes));
      TCvElementZXHGFX256x192Engine engine;
      const TRun run = RunWriter(engine, Photo(48, 32), [&](TCvDestEngineOptions& o) {
        o.SetPaletteMode(mode);
        o.SetPlaneCount(planes);
      });
      const TCvPalette256& palette = *run.Options->GetPalette();
      ASSERT_GT(palette.Count(), 1);
      ASSERT_LE(palette.Count(), 1 << planes);
      for (int32_t i = 0; i < palette.Count(); ++i)
        EXPECT_GE(corners.FindStdRGB(palette.GetStdRGB(i)), 0) << "entry " << i;
    }
}

TEST(ElementZXHGFX, SameBytesWithOneProcessorAndWithAll) {
  // The brute-force search over the 1820 four-colour sets runs on the pool.
  const int32_t processors = ProcessorCount();
  std::vector<std::vector<uint8_t>> files;
  for (const int32_t count : {1, 8}) {
    SetProcessorCountForTesting(count);
    TCvElementZXHGFX512x384Engine engine;
    const TRun run = RunWriter(engine, Photo(64, 48), [](TCvDestEngineOptions& o) {
      o.SetPaletteMode(PM::pmColorBrightBruteforce);
      o.SetPlaneCount(2);
    });
    files.push_back(run.File("shr"));
  }
  SetProcessorCountForTesting(processors);
  ASSERT_EQ(files[0].size(), 49164u);
  EXPECT_EQ(files[0], files[1]);
}

TEST(ElementZXHGFX, RefusedSettings) {
  TCvElementZXHGFX256x192Engine engine;
  // A palette mode the converter does not know keeps the stream it added.
  {
    TRun run;
    run.Options = engine.CreateOptions();
    run.Options->SetPaletteMode(PM::pmColors8);
    std::atomic<bool> cancel{false};
    try {
      engine.Convert(&cancel, Photo(16, 8), nullptr, nullptr, run.Options.get(), nullptr, run.Streams);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Internal error");
    }
    ASSERT_TRUE(run.Streams);
    EXPECT_EQ(run.Streams->Count(), 1);
  }
  // More fixed colours than the planes address: said plainly, in every mode
  // that keeps them (black and white takes the two nearest instead).
  for (const PM mode : {PM::pmGray, PM::pmColorBright, PM::pmColor, PM::pmCustom}) {
    SCOPED_TRACE(int(mode));
    try {
      RunWriter(engine, Photo(16, 8), [&](TCvDestEngineOptions& o) {
        o.SetPaletteMode(mode);
        o.SetPlaneCount(2);
        for (int32_t i = 0; i < 5; ++i) o.GetFixedPalette()->AddStdRGB({uint8_t(i * 60), 0, 0});
      });
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "The fixed palette has 5 colors, more than the 4 this mode can show.");
    }
  }
  const TRun mono = RunWriter(engine, Photo(16, 8), [](TCvDestEngineOptions& o) {
    o.SetPlaneCount(1);
    for (int32_t i = 0; i < 5; ++i) o.GetFixedPalette()->AddStdRGB({uint8_t(i * 60), 0, 0});
  });
  EXPECT_EQ(mono.File("hgl").size(), 6150u);
}

}  // namespace element_zxhgfx_test
