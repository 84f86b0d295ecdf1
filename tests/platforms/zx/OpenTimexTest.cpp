// Readers of the Timex files: byte-level fixtures worked out by hand from
// the layouts (attributes in the bitmap's line order, the two column halves
// of the hi-res screen), the colours the video mode bytes name, the
// ElementZX name of the hi-res file, and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OpenTestSupport.h"
#include "ScreenFixtureSupport.h"
#include "platforms/zx/CvOpenPlatformTimex.h"
#include "platforms/zx/CvPlatformZX.h"

using namespace open_test;
using namespace screen_fixture;
using namespace CvOpenPlatformTimex;

namespace {

// Interleaved offsets: line 1 -> 256, line 8 -> 32, line 191 col 31 -> 6143.
std::vector<TFixture> Fixtures() {
  return {
      // Line 1, column 0: bits $F0 under paper 1, ink 2 (attribute at
      // 6144 + 256); line 8, column 0: all paper under bright paper 6
      // (attribute at 6144 + 32); the last byte: bright ink 3 on paper 1.
      {"hi-colour", MakeReader<TCvTimexEngine>, "pic.scr",
       MakeFile(12288, {{256, 0xF0}, {6400, 0x0A}, {6176, 0x70}, {6143, 0x01}, {12287, 0x4B}}),
       {{0, 1, 2}, {3, 1, 2}, {4, 1, 1}, {0, 8, 14}, {7, 8, 14}, {8, 8, 0}, {255, 191, 11}, {254, 191, 9}},
       "Timex 256x192x4 HiColor image", TCvPixelAspect::pa1x1},
      // Half 1 gives the odd picture lines: its line 0 is picture line 1.
      {"hi-colour interlaced", MakeReader<TCvTimexInterlacedEngine>, "pic.lce",
       MakeFile(24576, {{0, 0x80}, {6144, 0x02}, {12288, 0xFF}, {18432, 0x04}, {24575, 0x41}, {18431, 0x01}}),
       {{0, 0, 2}, {1, 0, 0}, {0, 1, 4}, {0, 2, 0}, {255, 383, 9}, {254, 383, 8}},
       "Timex 256x384x4 HiColor interlaced image", TCvPixelAspect::pa2x1},
      // Byte columns alternate between the halves: pixel 8 is bit 7 of
      // byte 6144, pixel 16 bit 7 of byte 1, pixel 511 of line 191 bit 0 of 12287.
      {"hi-res", MakeReader<TCvTimexBWEngine>, "pic.scr",
       MakeFile(12289, {{0, 0x80}, {6144, 0x80}, {1, 0x80}, {12287, 0x01}}),
       {{0, 0, 1}, {1, 0, 0}, {8, 0, 1}, {9, 0, 0}, {16, 0, 1}, {511, 191, 1}, {510, 191, 0}},
       "Timex 512x192x1 HiRes image", TCvPixelAspect::pa1x2},
      // Combined value: frame-1 bit * 2 + frame-2 bit; frame 2 starts at 12289.
      {"two-frame hi-res", MakeReader<TCvTimexBWGigaEngine>, "pic.hgr",
       MakeFile(24578, {{0, 0xC0}, {12289, 0xA0}, {6144, 0x80}, {18433, 0x80}, {24576, 0x01}}),
       {{0, 0, 3}, {1, 0, 2}, {2, 0, 1}, {3, 0, 0}, {8, 0, 3}, {511, 191, 1}},
       "Timex 512x192x2@2 HiRes image", TCvPixelAspect::pa1x2},
  };
}

TCvStdRGBColor Rgb(uint32_t AColor) { return {uint8_t(AColor >> 16), uint8_t(AColor >> 8), uint8_t(AColor)}; }

}  // namespace

TEST(OpenTimex, FixturesDecodeAsTheLayoutsSay) {
  for (const TFixture& f : Fixtures()) ExpectDecodes(f);
}

TEST(OpenTimex, HiResColoursComeFromTheModeByte) {
  struct TCase {
    uint8_t Mode;
    uint32_t Paper, Ink;
  };
  // Bits 3-5 name the ink; the paper is its complement. Other bits do not matter.
  const TCase cases[] = {{0x00, 0xFFFFFF, 0x000000}, {0x08, 0xFFFF00, 0x0000FF}, {0x38, 0x000000, 0xFFFFFF},
                         {0x16, 0x00FFFF, 0xFF0000}, {0xE7, 0xFF00FF, 0x00FF00}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode byte " << int(c.Mode));
    TExactSource source(MakeFile(12289, {{0, 0x80}, {12288, c.Mode}}), "pic.scr");
    auto reader = MakeReader<TCvTimexBWEngine>(*source);
    auto bitmap = reader->Load();
    EXPECT_EQ(bitmap->GetStdRGB(0, 0), Rgb(c.Ink));
    EXPECT_EQ(bitmap->GetStdRGB(1, 0), Rgb(c.Paper));
  }
}

TEST(OpenTimex, TwoFrameHiResMixesBothFramesColours) {
  // Frame 1 blue ink on yellow paper, frame 2 red ink on cyan paper. The
  // four mixes are linear averages: a half channel is 188.
  TExactSource source(MakeFile(24578, {{0, 0xC0}, {12289, 0xA0}, {12288, 0x08}, {24577, 0x10}}), "pic.hgr");
  auto reader = MakeReader<TCvTimexBWGigaEngine>(*source);
  auto bitmap = reader->Load();
  ASSERT_EQ(reader->Palette()->Count(), 4);
  EXPECT_EQ(reader->Palette()->GetStdRGB(0), Rgb(0xBCFFBC));  // yellow, cyan
  EXPECT_EQ(reader->Palette()->GetStdRGB(1), Rgb(0xFFBC00));                                       // yellow, red
  EXPECT_EQ(reader->Palette()->GetStdRGB(2), Rgb(0x00BCFF));                                       // blue, cyan
  EXPECT_EQ(reader->Palette()->GetStdRGB(3), Rgb(0xBC00BC));                                       // blue, red
  // Pixel 0: ink in both; 1: frame 1 only; 2: frame 2 only; 3: paper in both.
  const TCvBitmap* frame1 = bitmap->Frames()->GetBitmap(0);
  const TCvBitmap* frame2 = bitmap->Frames()->GetBitmap(1);
  const uint32_t combined[] = {0xBC00BC, 0x00BCFF, 0xFFBC00, 0xBCFFBC};
  const uint32_t first[] = {0x0000FF, 0x0000FF, 0xFFFF00, 0xFFFF00};
  const uint32_t second[] = {0xFF0000, 0x00FFFF, 0xFF0000, 0x00FFFF};
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(bitmap->GetStdRGB(x, 0), Rgb(combined[x])) << x;
    EXPECT_EQ(frame1->GetStdRGB(x, 0), Rgb(first[x])) << x;
    EXPECT_EQ(frame2->GetStdRGB(x, 0), Rgb(second[x])) << x;
  }
}

TEST(OpenTimex, HiResFileNamedThrBelongsToElementZX) {
  RegisterReaders();
  struct TCase {
    const char* Name;
    const char* Platform;
    const char* Description;
  };
  const TCase cases[] = {{"pic.thr", "EleMeNt ZX/MB03+", "EleMeNt ZX/MB03+ 512x192x1 Timex HiRes image"},
                         {"pic.scr", "Timex", "Timex 512x192x1 HiRes image"},
                         {"pic.bin", "Timex", "Timex 512x192x1 HiRes image"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExactSource source(MakeFile(12289, {{0, 0x80}}), c.Name);
    auto list = source->MatchEngines(SourceEngineRegistry());
    ASSERT_EQ(list->GetCount(), 1);
    TCvSourceEngine* reader = list->GetEngine(0);
    EXPECT_EQ(std::type_index(typeid(*reader)), std::type_index(typeid(TCvTimexBWEngine)));
    EXPECT_EQ(reader->PlatformName(), c.Platform);
    EXPECT_EQ(reader->GetDescription(), c.Description);
  }
}

TEST(OpenTimex, DamagedFilesEndInAnErrorOrAPicture) {
  const std::vector<TFixture> fixtures = Fixtures();
  ExpectSurvivesDamage<TCvTimexEngine>(fixtures[0].File, "pic.scr");
  ExpectSurvivesDamage<TCvTimexInterlacedEngine>(fixtures[1].File, "pic.lce");
  ExpectSurvivesDamage<TCvTimexBWEngine>(fixtures[2].File, "pic.scr");
  ExpectSurvivesDamage<TCvTimexBWEngine>(fixtures[2].File, "pic.thr");
  ExpectSurvivesDamage<TCvTimexBWGigaEngine>(fixtures[3].File, "pic.hgr");
}
