// The ElementZX hold-and-modify writers and readers: the file sizes and
// where the base colours go, the codes in the planes, the reader's decoding
// of hand-made files (the colour running on across codes and rows), round
// trips on a photo and on flat and few-colour pictures, and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedPhoto.h"
#include "OpenTestSupport.h"
#include "WriterTestSupport.h"
#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"
#include "platforms/zx/CvOpenPlatformElementZXHAM.h"
#include "platforms/zx/CvSavePlatformElementZXHAM.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace element_zxham_test {

using namespace writer_test;
using open_test::MakeReader;
using open_test::TBytes;
using open_test::TExactSource;

namespace {

namespace R = CvOpenPlatformElementZX;
namespace W = CvSavePlatformElementZX;

struct TMode {
  const char* Name;
  std::function<std::unique_ptr<TCvDestEngine>()> Make;
  std::function<std::unique_ptr<TCvSourceEngine>(TCvLoadSource&)> Reader;
  int32_t Width;
  size_t Size;
  std::string Description;
  TCvPixelAspect Aspect;
};

std::vector<TMode> Modes() {
  return {
      {"256x192", [] { return std::make_unique<W::TCvElementZXHGFXHAM256x192Engine>(); },
       MakeReader<R::TCvElementZXHGFXHAM256x192Engine>, 256, 49344,
       "EleMeNt ZX/MB03+ 256x192x8 HGFX HAM image", TCvPixelAspect::pa1x1},
      {"512x192", [] { return std::make_unique<W::TCvElementZXHGFXHAM512x192Engine>(); },
       MakeReader<R::TCvElementZXHGFXHAM512x192Engine>, 512, 98496,
       "EleMeNt ZX/MB03+ 512x192x8 HGFX HAM image", TCvPixelAspect::pa1x2},
  };
}

// The shared photo, sampled down to AWidth x 192 (nearest pixel).
TBitmap32 Astronaut(int32_t AWidth) { return SampledPhoto("astronaut.png", AWidth, 192); }

// Vertical bands of AColours across AWidth x 192.
TBitmap32 Bands(int32_t AWidth, const std::vector<TColor32>& AColours) {
  TBitmap32 picture(AWidth, 192);
  const int32_t width = AWidth / int32_t(AColours.size());
  for (size_t i = 0; i < AColours.size(); ++i) Fill(picture, int32_t(i) * width, 0, width, 192, AColours[i]);
  return picture;
}

// The 8-bit code of pixel (X, Y) from the planes of a file AWidth wide.
int32_t CodeAt(const TBytes& AFile, int32_t AWidth, int32_t X, int32_t Y) {
  const size_t planeSize = size_t(AWidth) * 192 / 8;
  const size_t offset = size_t(Y) * size_t(AWidth / 8) + size_t(X / 8);
  int32_t code = 0;
  for (int32_t p = 0; p < 8; ++p) code |= ((AFile[size_t(p) * planeSize + offset] >> (7 - X % 8)) & 1) << p;
  return code;
}

// Reads AFile back with the mode's reader; every pixel must match APreview.
void ExpectOpensAsPreview(const TMode& AMode, const TBytes& AFile, const TCvBitmap& APreview) {
  TExactSource source(AFile, "pic.ham");
  auto reader = AMode.Reader(*source);
  auto bitmap = reader->Load();
  ASSERT_TRUE(bitmap);
  open_test::ExpectSameColors(APreview, *bitmap);
}

}  // namespace

// ---------------------------------------------------------------------------
// Writers

TEST(ElementZXHAMWriter, OptionsOfTheModes) {
  for (const TMode& m : Modes()) {
    SCOPED_TRACE(m.Name);
    auto options = m.Make()->CreateOptions();
    EXPECT_EQ(options->GetWidth(), m.Width);
    EXPECT_EQ(options->GetHeight(), 192);
    EXPECT_EQ(options->PixelAspect(), m.Aspect);
    EXPECT_EQ(options->PaletteMode(), TCvPaletteMode::pmColor);
    EXPECT_EQ(options->PlaneCount(), 8);
    // The size is the mode's.
    options->SetWidth(100);
    EXPECT_EQ(options->GetWidth(), m.Width);
  }
}

TEST(ElementZXHAMWriter, FileHoldsCodesThenTheBaseColours) {
  for (const TMode& m : Modes()) {
    SCOPED_TRACE(m.Name);
    auto engine = m.Make();
    const TRun run = RunWriter(*engine, Astronaut(m.Width));
    const TBytes file = run.File("ham");
    ASSERT_EQ(file.size(), m.Size);
    const size_t paletteAt = size_t(m.Width) * 192;
    ASSERT_EQ(paletteAt + 192, m.Size);
    const TCvPalette256& main = *run.Options->GetPalette();
    ASSERT_GT(main.Count(), 1);
    ASSERT_LE(main.Count(), 64);
    for (int32_t i = 0; i < 64; ++i) {
      const TCvStdRGBColor c = i < main.Count() ? main.GetStdRGB(i) : TCvStdRGBColor{0, 0, 0};
      EXPECT_EQ(file[paletteAt + 3 * size_t(i)], c.B) << i;
      EXPECT_EQ(file[paletteAt + 3 * size_t(i) + 1], c.G) << i;
      EXPECT_EQ(file[paletteAt + 3 * size_t(i) + 2], c.R) << i;
      // Base colours are machine levels (steps of 4): a modify, which keeps
      // the two low bits, then shows exactly the level the preview shows.
      EXPECT_EQ((c.R | c.G | c.B) & 3, 0) << i;
    }
    // Every row starts with a set of an existing base colour; the photo
    // needs modifies of all three channels further on.
    int32_t modifies[4] = {};
    for (int32_t y = 0; y < 192; ++y) {
      const int32_t first = CodeAt(file, m.Width, 0, y);
      EXPECT_EQ(first >> 6, 0) << "row " << y;
      EXPECT_LT(first, main.Count()) << "row " << y;
      for (int32_t x = 1; x < m.Width; ++x) ++modifies[CodeAt(file, m.Width, x, y) >> 6];
    }
    for (int32_t op = 1; op < 4; ++op) EXPECT_GT(modifies[op], 0) << "operation " << op;
  }
}

TEST(ElementZXHAMWriter, CodesGoToThePlanesOfTheShorterFile) {
  // The 8-plane screen over a file with room for 64 colours only.
  TBytes bytes(49344, 0);
  W::TCvElementZXHGFXScreen screen(256, 192, 8, bytes, 64);
  screen.SetPixel(10, 3, 0x85);
  for (int32_t p = 0; p < 8; ++p)
    EXPECT_EQ(bytes[size_t(p) * 6144 + 3 * 32 + 1], (p == 0 || p == 2 || p == 7) ? 0x20 : 0) << "plane " << p;
  TCvPalette256 palette;
  for (int32_t i = 0; i < 64; ++i) palette.AddRGB(uint8_t(i), 1, 2);
  screen.WritePalette(palette);
  // Entry 63 (R 63, G 1, B 2) fills the last three bytes as B, G, R.
  EXPECT_EQ(bytes[49152 + 63 * 3], 2);
  EXPECT_EQ(bytes[49342], 1);
  EXPECT_EQ(bytes[49343], 63);
  palette.AddRGB(0, 0, 0);
  EXPECT_THROW(screen.WritePalette(palette), Exception);
  // Too short for the planes and the colours asked for.
  TBytes shorter(49343, 0);
  EXPECT_THROW(W::TCvElementZXHGFXScreen(256, 192, 8, shorter, 64), Exception);
  EXPECT_THROW(W::TCvElementZXHGFXScreen(256, 192, 8, bytes), Exception);
}

TEST(ElementZXHAMWriter, FlatAndFewColourPicturesKeepTheirColours) {
  // Colours the machine shows exactly: channels in steps of 4 up to 252.
  const std::vector<std::vector<TColor32>> pictures = {
      {CvColor32(0, 0, 0)},
      {CvColor32(200, 28, 88)},
      {CvColor32(0, 0, 252), CvColor32(252, 252, 0)},
      {CvColor32(0, 0, 0), CvColor32(0, 252, 0), CvColor32(252, 0, 252)},
  };
  for (const TMode& m : Modes())
    for (const auto& colours : pictures) {
      SCOPED_TRACE(std::string(m.Name) + ", " + std::to_string(colours.size()) + " colours");
      auto engine = m.Make();
      const TRun run = RunWriter(*engine, Bands(m.Width, colours));
      ASSERT_NE(run.Result, nullptr);
      const TBytes file = run.File("ham");
      EXPECT_EQ(file.size(), m.Size);
      const int32_t width = m.Width / int32_t(colours.size());
      for (size_t i = 0; i < colours.size(); ++i) {
        const TColor32 c = colours[i];
        const TCvStdRGBColor expected{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        for (const int32_t x : {int32_t(i) * width, int32_t(i) * width + 3, int32_t(i + 1) * width - 1})
          for (const int32_t y : {0, 100, 191}) EXPECT_EQ(run.Result->GetStdRGB(x, y), expected) << x << "," << y;
      }
      ExpectOpensAsPreview(m, file, *run.Result);
    }
}

TEST(ElementZXHAMWriter, WrittenFilesOpenAsTheirPreview) {
  for (const TMode& m : Modes())
    for (const TCvDitherMethod dither : {TCvDitherMethod::dmNone, TCvDitherMethod::dmFloydSteinberg}) {
      SCOPED_TRACE(std::string(m.Name) + ", dithering " + std::to_string(int(dither)));
      auto engine = m.Make();
      const TRun run =
          RunWriter(*engine, Astronaut(m.Width), [dither](TCvDestEngineOptions& o) { o.SetDitherMethod(dither); });
      ASSERT_NE(run.Result, nullptr);
      ExpectOpensAsPreview(m, run.File("ham"), *run.Result);
    }
}

TEST(ElementZXHAMWriter, SameBytesOnOneProcessorAndOnAll) {
  const TMode m = Modes()[1];
  auto engine = m.Make();
  const TBitmap32 picture = Astronaut(m.Width);
  const int32_t saved = ProcessorCount();
  SetProcessorCountForTesting(8);
  const TRun all = RunWriter(*engine, picture);
  SetProcessorCountForTesting(1);
  const TRun one = RunWriter(*engine, picture);
  SetProcessorCountForTesting(saved);
  EXPECT_EQ(one.File("ham"), all.File("ham"));
}

// ---------------------------------------------------------------------------
// Readers

TEST(ElementZXHAMReader, DecodesCodesWithTheRunningColour) {
  // 256 x 192: plane p of pixel (x, y) is bit 7 - x % 8 of byte
  // p * 6144 + y * 32 + x / 8; the colours follow at 49152 as B, G, R.
  TBytes file(49344, 0);
  const auto put = [&](int32_t X, int32_t Y, int32_t ACode) {
    for (int32_t p = 0; p < 8; ++p)
      if ((ACode >> p) & 1) file[size_t(p) * 6144 + size_t(Y) * 32 + size_t(X / 8)] |= uint8_t(0x80 >> (X % 8));
  };
  const auto entry = [&](int32_t AIndex, uint8_t AR, uint8_t AG, uint8_t AB) {
    file[49152 + 3 * size_t(AIndex)] = AB;
    file[49152 + 3 * size_t(AIndex) + 1] = AG;
    file[49152 + 3 * size_t(AIndex) + 2] = AR;
  };
  entry(0, 9, 9, 9);
  entry(1, 0x13, 0x22, 0x31);
  entry(63, 200, 100, 50);
  put(0, 0, 0x40 | 0x3F);  // modify blue from the black start: 0, 0, 252
  put(1, 0, 0x01);         // base colour 1
  put(2, 0, 0x85);         // red := 5 << 2 with the old low bits: 0x17
  put(3, 0, 0xC0);         // green := 0 with the old low bits: 0x02
  put(4, 0, 0x7F);         // blue := 252 | 1
  put(5, 0, 0x3F);         // base colour 63
  put(255, 0, 0x01);       // last of the row: base colour 1
  put(0, 1, 0x80 | 0x20);  // the next row goes on from there: red 0x80 | 3
  struct TPixel {
    int32_t X, Y;
    TCvStdRGBColor Colour;
  };
  const TPixel pixels[] = {
      {0, 0, {0, 0, 252}},       {1, 0, {0x13, 0x22, 0x31}}, {2, 0, {0x17, 0x22, 0x31}},
      {3, 0, {0x17, 0x02, 0x31}}, {4, 0, {0x17, 0x02, 0xFD}}, {5, 0, {200, 100, 50}},
      {6, 0, {9, 9, 9}},         {0, 1, {0x83, 0x22, 0x31}}, {1, 1, {9, 9, 9}},
  };
  TExactSource source(file, "pic.ham");
  auto reader = MakeReader<R::TCvElementZXHGFXHAM256x192Engine>(*source);
  auto bitmap = reader->Load();
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->BitsPerPixel(), 24);
  for (const TPixel& p : pixels) EXPECT_EQ(bitmap->GetStdRGB(p.X, p.Y), p.Colour) << p.X << "," << p.Y;
  EXPECT_EQ(reader->Palette()->Count(), 64);
}

TEST(ElementZXHAMReader, ClaimsItsSizeAndTellsWhatItIs) {
  for (const TMode& m : Modes()) {
    SCOPED_TRACE(m.Name);
    const TBytes file(m.Size, 0);
    TExactSource named(file, "pic.ham"), other(file, "pic.bin");
    auto reader = m.Reader(*named);
    EXPECT_EQ(reader->GetDescription(), m.Description);
    EXPECT_EQ(reader->DefaultPixelAspect(), m.Aspect);
    EXPECT_EQ(reader->Width(), m.Width);
    const TCvSourceEngineClassList& classes = R::ElementZXEngineClasses();
    for (const TCvSourceEngineClass& c : classes) {
      const bool mine = c.Detect(*named).Contains(TCvDetectFlag::ExactSize);
      if (!mine) continue;
      EXPECT_TRUE(c.Detect(*named).Contains(TCvDetectFlag::Extension)) << c.ClassName;
      EXPECT_FALSE(c.Detect(*other).Contains(TCvDetectFlag::Extension)) << c.ClassName;
      auto engine = c.Create(*named);
      EXPECT_EQ(engine->Width(), m.Width) << c.ClassName;
    }
    for (const size_t size : {m.Size - 1, m.Size + 1}) {
      TExactSource near(TBytes(size, 0), "pic.ham");
      for (const TCvSourceEngineClass& c : classes) {
        if (std::string(c.ClassName).find("HAM") == std::string::npos) continue;
        EXPECT_TRUE(c.Detect(*near).Empty()) << c.ClassName << " " << size;
      }
    }
  }
}

TEST(ElementZXHAMReader, DamagedFilesEndInAnErrorOrAPicture) {
  for (const TMode& m : Modes()) {
    SCOPED_TRACE(m.Name);
    auto engine = m.Make();
    const TBytes file = RunWriter(*engine, Bands(m.Width, {CvColor32(0, 0, 0), CvColor32(40, 160, 252)})).File("ham");
    if (m.Width == 256)
      open_test::ExpectSurvivesDamage<R::TCvElementZXHGFXHAM256x192Engine>(file, "pic.ham");
    else
      open_test::ExpectSurvivesDamage<R::TCvElementZXHGFXHAM512x192Engine>(file, "pic.ham");
    open_test::ExpectReadersSurviveDamage(file, "pic.ham", R::ElementZXEngineClasses(), 4);
  }
}

}  // namespace element_zxham_test
