// Readers of the Timex files: what they say of the files of tests/data/zx
// (whose pixels the walk over tests/data checks), the colours the video
// mode bytes name, the ElementZX name of the hi-res file, and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OpenTestSupport.h"
#include "ScreenFixtureSupport.h"
#include "platforms/zx/CvOpenPlatformTimex.h"
#include "platforms/zx/CvPlatformZX.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace open_timex_test {

using namespace open_test;
using namespace screen_fixture;
using namespace CvOpenPlatformTimex;

namespace {

// The reader, description, default extension and pixel aspect of each
// Timex file of tests/data/zx (the walk over tests/data checks its pixels).
std::vector<TDescribed> Described() {
  using PA = TCvPixelAspect;
  return {
      {"zx/timex_hicolor.scr", MakeReader<TCvTimexEngine>, "Timex 256x192x4 HiColor image", ".scr", PA::pa1x1},
      {"zx/timex_hicolor.lce", MakeReader<TCvTimexInterlacedEngine>, "Timex 256x384x4 HiColor interlaced image",
       ".lce", PA::pa2x1},
      {"zx/timex_hires_ink1.scr", MakeReader<TCvTimexBWEngine>, "Timex 512x192x1 HiRes image", ".scr", PA::pa1x2},
      {"zx/timex_mixes.hgr", MakeReader<TCvTimexBWGigaEngine>, "Timex 512x192x2@2 HiRes image", ".hgr", PA::pa1x2},
  };
}

TCvStdRGBColor Rgb(uint32_t AColor) { return {uint8_t(AColor >> 16), uint8_t(AColor >> 8), uint8_t(AColor)}; }

}  // namespace

TEST(OpenTimex, ReadersDescribeTheirFiles) {
  for (const TDescribed& f : Described()) ExpectDescribes(f);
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
  ExpectSurvivesDamage<TCvTimexEngine>(DataFile("zx/timex_hicolor.scr"), "pic.scr");
  ExpectSurvivesDamage<TCvTimexInterlacedEngine>(DataFile("zx/timex_hicolor.lce"), "pic.lce");
  ExpectSurvivesDamage<TCvTimexBWEngine>(DataFile("zx/timex_hires_ink1.scr"), "pic.scr");
  ExpectSurvivesDamage<TCvTimexBWEngine>(DataFile("zx/elementzx_hires.thr"), "pic.thr");
  ExpectSurvivesDamage<TCvTimexBWGigaEngine>(DataFile("zx/timex_mixes.hgr"), "pic.hgr");
}

}  // namespace open_timex_test
