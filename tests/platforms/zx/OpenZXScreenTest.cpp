// Readers of ZX Spectrum screen files: byte-level fixtures whose expected
// pixels were worked out by hand from the layouts (interleaved lines, the
// attribute byte, the cell heights), detection and ranking between readers
// of one size, the two-frame palettes, files behind +3DOS and Hobeta
// headers, and damaged files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "OpenTestSupport.h"
#include "platforms/zx/CvOpenPlatformZxSpectrumScreens.h"

using namespace open_test;
using namespace CvOpenPlatformZxSpectrumScreens;
using ::testing::ElementsAre;

namespace {

struct TPoke {
  size_t Offset;
  uint8_t Value;
};

struct TPixel {
  int32_t X, Y, Value;
};

TBytes MakeFile(size_t ASize, std::initializer_list<TPoke> APokes) {
  TBytes file(ASize, 0);
  for (const TPoke& poke : APokes) file.at(poke.Offset) = poke.Value;
  return file;
}

struct TFixture {
  const char* Name;
  std::function<std::unique_ptr<TCvSourceEngine>(TCvLoadSource&)> Make;
  std::string FileName;
  TBytes File;
  std::vector<TPixel> Pixels;
  std::string Description;
  TCvPixelAspect Aspect;
};

// Offsets used below, from the interleaved order (third * 2048 + line in
// character * 256 + character row * 32 + column):
//   line 1 -> 256, line 8 -> 32, line 9 col 3 -> 291, line 15 col 3 -> 1827,
//   line 64 -> 2048, line 100 col 10 -> 3210, line 190 col 31 -> 5887,
//   line 191 col 31 -> 6143.
std::vector<TFixture> Fixtures() {
  return {
      {"black and white", MakeReader<TCvZxSpectrumBWEngine>, "pic.scr",
       MakeFile(6144, {{0, 0x80}, {256, 0x80}, {32, 0x80}, {2048, 0x80}, {6143, 0x01}}),
       {{0, 0, 1}, {1, 0, 0}, {0, 1, 1}, {0, 2, 0}, {0, 8, 1}, {0, 64, 1}, {255, 191, 1}, {254, 191, 0}},
       "ZX Spectrum 256x192x1 image", TCvPixelAspect::pa1x1},
      // Cell (3, 1) bright, paper 1, ink 3; the last cell FLASH, paper 7, ink 1;
      // line 100 col 10 all ink under paper 2, ink 6.
      {"standard screen", MakeReader<TCvZxSpectrumColorEngine>, "pic.scr",
       MakeFile(6912, {{291, 0xA5}, {6179, 0x4B}, {6143, 0x01}, {6911, 0xB9}, {3210, 0xFF}, {6538, 0x16}}),
       {{24, 9, 11}, {25, 9, 9}, {26, 9, 11}, {27, 9, 9}, {28, 9, 9}, {29, 9, 11}, {30, 9, 9}, {31, 9, 11},
        {23, 9, 0}, {24, 8, 9}, {24, 15, 9}, {255, 191, 1}, {254, 191, 7}, {80, 100, 6}, {87, 100, 6}},
       "ZX Spectrum 256x192x4 image", TCvPixelAspect::pa1x1},
      // Attributes per line: line 0 col 0 paper 7; line 1 col 0 paper 1, ink 2.
      {"multicolour 8x1", MakeReader<TCvZxSpectrumMulticolorMLTEngine>, "pic.mlt",
       MakeFile(12288, {{256, 0xF0}, {6176, 0x0A}, {6144, 0x38}, {3210, 0xFF}, {9354, 0x16}}),
       {{0, 0, 7}, {8, 0, 0}, {0, 1, 2}, {3, 1, 2}, {4, 1, 1}, {7, 1, 1}, {80, 100, 6}, {80, 101, 0}},
       "ZX Spectrum 256x192x4 multicolor image", TCvPixelAspect::pa1x1},
      // Attributes per pair of lines: lines 190-191 col 31 at 9215, lines
      // 100-101 col 10 at 7754.
      {"multicolour 8x2", MakeReader<TCvZxSpectrumMulticolor2Engine>, "pic.ifl",
       MakeFile(9216, {{6143, 0xFF}, {9215, 0x44}, {3210, 0xFF}, {7754, 0x16}}),
       {{255, 191, 12}, {248, 191, 12}, {255, 190, 8}, {255, 189, 0}, {80, 100, 6}, {80, 101, 2}, {80, 102, 0}},
       "ZX Spectrum 256x192x4 multicolor image", TCvPixelAspect::pa1x1},
      // Screen 1 gives the even picture lines, screen 2 (at 6912) the odd ones.
      {"interlaced", MakeReader<TCvZxSpectrumColorInterlacedEngine>, "pic.lce",
       MakeFile(13824, {{0, 0xFF}, {6144, 0x02}, {13056, 0x20}, {13055, 0x01}, {13823, 0x41}}),
       {{0, 0, 2}, {0, 1, 4}, {0, 2, 0}, {255, 383, 9}, {254, 383, 8}},
       "ZX Spectrum 256x384x4 interlaced image", TCvPixelAspect::pa2x1},
      // Combined value: frame-1 bit * 2 + frame-2 bit.
      {"black-and-white gigascreen", MakeReader<TCvZxSpectrumBWGigaEngine>, "pic.lcm",
       MakeFile(12288, {{0, 0xC0}, {6144, 0xA0}, {6143, 0x01}}),
       {{0, 0, 3}, {1, 0, 2}, {2, 0, 1}, {3, 0, 0}, {255, 191, 2}},
       "ZX Spectrum 256x192x1@2 image", TCvPixelAspect::pa1x1},
      // Frame 1: bright white ink on black; frame 2: ink 2 on paper 1.
      // Combined value: frame-1 colour * 16 + frame-2 colour.
      {"gigascreen", MakeReader<TCvZxSpectrumGigaEngine>, "pic.img",
       MakeFile(13824, {{0, 0x80}, {6144, 0x47}, {6912, 0x40}, {13056, 0x0A}}),
       {{0, 0, 15 * 16 + 1}, {1, 0, 8 * 16 + 2}, {2, 0, 8 * 16 + 1}},
       "ZX Spectrum 256x192x4@2 image", TCvPixelAspect::pa1x1},
  };
}

TBytes Plus3Dos(const TBytes& AInner) {
  TBytes file(128 + AInner.size(), 0);
  std::memcpy(file.data(), "PLUS3DOS\x1A\x01\x00", 11);
  const uint32_t total = uint32_t(file.size());
  for (int i = 0; i < 4; ++i) file[size_t(11 + i)] = uint8_t(total >> (8 * i));
  uint32_t sum = 0;
  for (int i = 0; i < 127; ++i) sum += file[size_t(i)];
  file[127] = uint8_t(sum);
  std::copy(AInner.begin(), AInner.end(), file.begin() + 128);
  return file;
}

TBytes Hobeta(const TBytes& AInner) {
  const uint32_t length = uint32_t(AInner.size());
  const uint32_t occupied = (length + 255) / 256 * 256;
  TBytes file(17 + occupied, 0);
  std::memcpy(file.data(), "screen  C\x00\x40", 11);
  file[11] = uint8_t(length);
  file[12] = uint8_t(length >> 8);
  file[13] = uint8_t(occupied);
  file[14] = uint8_t(occupied >> 8);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 15; ++i) sum += 257 * file[i] + i;
  file[15] = uint8_t(sum);
  file[16] = uint8_t(sum >> 8);
  std::copy(AInner.begin(), AInner.end(), file.begin() + 17);
  return file;
}

}  // namespace

TEST(OpenZxSpectrum, FixturesDecodeAsTheLayoutsSay) {
  for (const TFixture& f : Fixtures()) {
    SCOPED_TRACE(f.Name);
    TExactSource source(f.File, f.FileName);
    auto reader = f.Make(*source);
    EXPECT_EQ(reader->GetDescription(), f.Description);
    EXPECT_EQ(reader->DefaultExtension(), f.FileName.substr(3));
    EXPECT_EQ(reader->DefaultPixelAspect(), f.Aspect);
    auto bitmap = reader->Load();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), reader->Width());
    EXPECT_EQ(bitmap->Height(), reader->Height());
    for (const TPixel& p : f.Pixels)
      EXPECT_EQ(bitmap->GetPixel(p.X, p.Y), p.Value) << "pixel (" << p.X << ", " << p.Y << ")";
  }
}

TEST(OpenZxSpectrum, BlackAndWhiteShowsSetBitsBlack) {
  TExactSource source(MakeFile(6144, {{0, 0x80}}), "pic.scr");
  auto reader = MakeReader<TCvZxSpectrumBWEngine>(*source);
  auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->BitsPerPixel(), 1);
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(0, 0, 0));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), StdRGBColor(255, 255, 255));
  EXPECT_EQ(reader->PaletteColumns(), 2);
  EXPECT_EQ(reader->GetPaletteTypeCount(), 0);
}

TEST(OpenZxSpectrum, ColoursFollowThePaletteTypeOfEachLoad) {
  // The last cell: FLASH, paper 7 (white), ink 1 (blue); its last pixel is ink.
  TExactSource source(MakeFile(6912, {{6143, 0x01}, {6911, 0xB9}}), "pic.scr");
  auto reader = MakeReader<TCvZxSpectrumColorEngine>(*source);
  EXPECT_THAT(reader->PaletteTypes(),
              ElementsAre(TCvPaletteType::ptPulsar, TCvPaletteType::ptColoredLinear, TCvPaletteType::ptAlone));
  EXPECT_EQ(reader->PaletteType(), TCvPaletteType::ptColoredLinear);
  EXPECT_EQ(reader->Calculations(), 0);
  struct TCase {
    TCvPaletteType Type;
    TCvStdRGBColor White, Blue;
  };
  const TCase cases[] = {{TCvPaletteType::ptColoredLinear, {0xBC, 0xBC, 0xBC}, {0, 0, 0xBC}},
                         {TCvPaletteType::ptPulsar, {0xCD, 0xCD, 0xCD}, {0, 0, 0xCD}},
                         {TCvPaletteType::ptAlone, {0xA0, 0xA0, 0xA0}, {0, 0, 0xA0}}};
  for (const TCase& c : cases) {
    reader->SetPaletteType(c.Type);
    auto bitmap = reader->Load();
    EXPECT_EQ(reader->Palette()->Count(), 16);
    EXPECT_EQ(bitmap->GetStdRGB(254, 191), c.White);
    EXPECT_EQ(bitmap->GetStdRGB(255, 191), c.Blue);
  }
}

TEST(OpenZxSpectrum, TwoFrameFilesCarryBothFramesAndMixTheirColours) {
  {
    SCOPED_TRACE("gigascreen");
    TExactSource source(MakeFile(13824, {{0, 0x80}, {6144, 0x47}, {6912, 0x40}, {13056, 0x0A}}), "pic.img");
    auto reader = MakeReader<TCvZxSpectrumGigaEngine>(*source);
    EXPECT_EQ(reader->Calculations(), 3);
    EXPECT_EQ(reader->Calculation(), 0);
    EXPECT_EQ(reader->GetPaletteTypeCount(), 3);
    EXPECT_EQ(reader->FrameCount(), 2);
    auto standard = reader->Load();
    ASSERT_NE(standard->Frames(), nullptr);
    ASSERT_EQ(standard->Frames()->Count(), 2);
    EXPECT_EQ(reader->Palette()->Count(), 256);
    EXPECT_EQ(reader->Palette2()->Count(), 16);
    const TCvBitmap* frame1 = standard->Frames()->GetBitmap(0);
    const TCvBitmap* frame2 = standard->Frames()->GetBitmap(1);
    EXPECT_EQ(frame1->GetPixel(0, 0), 15);
    EXPECT_EQ(frame1->GetPixel(1, 0), 8);
    EXPECT_EQ(frame2->GetPixel(0, 0), 1);
    EXPECT_EQ(frame2->GetPixel(1, 0), 2);
    EXPECT_EQ(frame1->GetStdRGB(0, 0), StdRGBColor(255, 255, 255));
    EXPECT_EQ(frame2->GetStdRGB(0, 0), StdRGBColor(0, 0, 0xBC));
    // Bright white with blue on "Linear" levels: red and green are on in the
    // bright colour only (bright/off 188), blue in both, one bright
    // (normal/bright 232).
    EXPECT_EQ(standard->GetStdRGB(0, 0), StdRGBColor(188, 188, 232));

    reader->SetCalculation(1);
    auto linear = reader->Load();
    // The mean of the linear values: red and green 0.5 (sRGB 188), blue the
    // mean of 1 and the linear value of 188, about 0.751 (sRGB 225).
    const TCvStdRGBColor mixed = linear->GetStdRGB(0, 0);
    EXPECT_EQ(mixed.R, 188);
    EXPECT_EQ(mixed.G, 188);
    EXPECT_NEAR(mixed.B, 225, 1);
    for (int32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(linear->GetPixel(x, 0), standard->GetPixel(x, 0));
      EXPECT_EQ(linear->Frames()->GetBitmap(0)->GetPixel(x, 0), frame1->GetPixel(x, 0));
      EXPECT_EQ(linear->Frames()->GetBitmap(1)->GetPixel(x, 0), frame2->GetPixel(x, 0));
    }
  }
  {
    SCOPED_TRACE("black-and-white gigascreen");
    TExactSource source(MakeFile(12288, {{0, 0xC0}, {6144, 0xA0}}), "pic.lcm");
    auto reader = MakeReader<TCvZxSpectrumBWGigaEngine>(*source);
    EXPECT_EQ(reader->GetPaletteTypeCount(), 0);
    EXPECT_EQ(reader->Calculations(), 0);
    auto bitmap = reader->Load();
    EXPECT_EQ(reader->PaletteColumns(), 2);
    ASSERT_EQ(reader->Palette()->Count(), 4);
    EXPECT_EQ(reader->Palette()->GetStdRGB(0), StdRGBColor(255, 255, 255));
    EXPECT_EQ(reader->Palette()->GetStdRGB(3), StdRGBColor(0, 0, 0));
    // Half white in linear light.
    EXPECT_EQ(reader->Palette()->GetStdRGB(1), StdRGBColor(188, 188, 188));
    EXPECT_EQ(reader->Palette()->GetStdRGB(2), StdRGBColor(188, 188, 188));
    ASSERT_EQ(bitmap->Frames()->Count(), 2);
    const TCvBitmap* frame1 = bitmap->Frames()->GetBitmap(0);
    const TCvBitmap* frame2 = bitmap->Frames()->GetBitmap(1);
    EXPECT_EQ(frame1->BitsPerPixel(), 1);
    const int32_t bits1[] = {1, 1, 0, 0};
    const int32_t bits2[] = {1, 0, 1, 0};
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(frame1->GetPixel(x, 0), bits1[x]);
      EXPECT_EQ(frame2->GetPixel(x, 0), bits2[x]);
    }
    EXPECT_EQ(frame1->GetStdRGB(0, 0), StdRGBColor(0, 0, 0));
    EXPECT_EQ(frame1->GetStdRGB(3, 0), StdRGBColor(255, 255, 255));
  }
}

TEST(OpenZxSpectrum, SizeDecidesAndTheExtensionRanksReadersOfOneSize) {
  RegisterReaders();
  struct TCase {
    size_t Size;
    const char* Name;
    std::vector<TCandidate> Expected;
  };
  const TCase cases[] = {
      {6144, "pic.scr", {Candidate<TCvZxSpectrumBWEngine>(5)}},
      {6144, "pic.bin", {Candidate<TCvZxSpectrumBWEngine>(1)}},
      {6912, "PIC.SCR", {Candidate<TCvZxSpectrumColorEngine>(5)}},
      {6912, "pic.scr", {Candidate<TCvZxSpectrumColorEngine>(5)}},
      {9216, "pic.ifl", {Candidate<TCvZxSpectrumMulticolor2Engine>(5)}},
      {12288, "pic.mlt", {Candidate<TCvZxSpectrumMulticolorMLTEngine>(5), Candidate<TCvZxSpectrumBWGigaEngine>(1)}},
      {12288, "pic.lcm", {Candidate<TCvZxSpectrumBWGigaEngine>(5), Candidate<TCvZxSpectrumMulticolorMLTEngine>(1)}},
      {12288, "pic.bin", {Candidate<TCvZxSpectrumMulticolorMLTEngine>(1), Candidate<TCvZxSpectrumBWGigaEngine>(1)}},
      {13824, "pic.img", {Candidate<TCvZxSpectrumGigaEngine>(5), Candidate<TCvZxSpectrumColorInterlacedEngine>(1)}},
      {13824, "pic.lce", {Candidate<TCvZxSpectrumColorInterlacedEngine>(5), Candidate<TCvZxSpectrumGigaEngine>(1)}},
      {13824, "pic.bin", {Candidate<TCvZxSpectrumGigaEngine>(1), Candidate<TCvZxSpectrumColorInterlacedEngine>(1)}},
      {6913, "pic.scr", {}},
      {6911, "pic.scr", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(c.Size));
    TExactSource source(TBytes(c.Size, 0x55), c.Name);
    auto list = source->MatchEngines(SourceEngineRegistry());
    EXPECT_EQ(Candidates(*list), c.Expected);
  }
}

TEST(OpenZxSpectrum, ScreensBehindPlus3DosAndHobetaHeadersOpen) {
  RegisterReaders();
  struct TCase {
    const char* Name;
    TBytes Inner;
    std::function<TBytes(const TBytes&)> Wrap;
    std::type_index Class;
  };
  const TBytes screen = MakeFile(6912, {{291, 0xA5}, {6179, 0x4B}, {6911, 0xB9}});
  const TBytes bw = MakeFile(6144, {{0, 0x80}, {6143, 0x01}});
  const TCase cases[] = {
      {"+3DOS standard screen", screen, Plus3Dos, typeid(TCvZxSpectrumColorEngine)},
      {"Hobeta standard screen", screen, Hobeta, typeid(TCvZxSpectrumColorEngine)},
      {"Hobeta black and white", bw, Hobeta, typeid(TCvZxSpectrumBWEngine)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource wrapped(c.Wrap(c.Inner), "pic.scr");
    auto list = wrapped->FindEngines(SourceEngineRegistry());
    ASSERT_NE(wrapped->Inner(), nullptr);
    EXPECT_EQ(wrapped->Inner()->Name(), "file.dat");
    // Inside, the name is "file.dat": the size alone recognises the screen.
    const std::vector<TCandidate> expected = {TCandidate{c.Class, 1}};
    ASSERT_EQ(Candidates(*list), expected);
    auto unwrapped = list->GetEngine(0)->Load();

    TExactSource bare(c.Inner, "pic.scr");
    auto bareList = bare->FindEngines(SourceEngineRegistry());
    ASSERT_EQ(bareList->GetCount(), 1);
    ExpectSameColors(*bareList->GetEngine(0)->Load(), *unwrapped);
  }
}

TEST(OpenZxSpectrum, DamagedFilesEndInAnErrorOrAPicture) {
  const std::vector<TFixture> fixtures = Fixtures();
  auto fixture = [&](const char* AName) -> const TFixture& {
    for (const TFixture& f : fixtures)
      if (std::string(f.Name) == AName) return f;
    throw std::runtime_error("no fixture");
  };
  ExpectSurvivesDamage<TCvZxSpectrumBWEngine>(fixture("black and white").File, "pic.scr");
  ExpectSurvivesDamage<TCvZxSpectrumColorEngine>(fixture("standard screen").File, "pic.scr");
  ExpectSurvivesDamage<TCvZxSpectrumMulticolorMLTEngine>(fixture("multicolour 8x1").File, "pic.mlt");
  ExpectSurvivesDamage<TCvZxSpectrumMulticolor2Engine>(fixture("multicolour 8x2").File, "pic.ifl");
  ExpectSurvivesDamage<TCvZxSpectrumColorInterlacedEngine>(fixture("interlaced").File, "pic.lce");
  ExpectSurvivesDamage<TCvZxSpectrumBWGigaEngine>(fixture("black-and-white gigascreen").File, "pic.lcm");
  ExpectSurvivesDamage<TCvZxSpectrumGigaEngine>(fixture("gigascreen").File, "pic.img");
}
