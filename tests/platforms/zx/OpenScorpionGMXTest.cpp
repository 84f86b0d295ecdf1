// Readers of the Scorpion GMX files: byte-level fixtures with the expected
// pixels worked out from the two layouts, detection (size alone for the
// headerless 640 file, header and size for the 160 file), and damaged files.
#include <gtest/gtest.h>

#include <array>

#include "OpenTestSupport.h"
#include "platforms/zx/CvOpenPlatformScorpionGMX.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace open_scorpion_gmx_test {

using namespace open_test;
using namespace CvOpenPlatformScorpionGMX;

namespace {

// Line 0 col 0 one ink pixel under bright paper 7, ink 0; line 1 col 0 the
// bits 01010101 under FLASH, bright, paper 1, ink 2; the last byte of the
// last line one ink pixel under paper 1, ink 2. The bytes between the
// halves and after the attributes hold 0xFF.
TBytes Gmx640() {
  TBytes file(32768, 0);
  std::fill(file.begin() + 16000, file.begin() + 16384, 0xFF);
  std::fill(file.begin() + 32384, file.end(), 0xFF);
  file[0] = 0x80;
  file[16384] = 0x78;
  file[80] = 0x55;
  file[16464] = 0xCA;
  file[15999] = 0x01;
  file[32383] = 0x0A;
  return file;
}

// The header with its other bytes not zero (they are not looked at), then:
// line 0 pair 0 bright paper 3 / ink 2; line 1 pair 1 paper 0 / ink 7; the
// last pair FLASH, bright, paper 3 / ink 2.
TBytes Gmx160() {
  TBytes file(16128, 0);
  std::fill(file.begin(), file.begin() + 128, 0xAA);
  const uint8_t signature[] = {0x47, 0x4D, 0x58, 0x0F, 0x00};
  std::copy(std::begin(signature), std::end(signature), file.begin());
  file[128] = 0x5A;
  file[209] = 0x07;
  file[16127] = 0xDA;
  return file;
}

void ExpectPixels(const TCvBitmap& ABitmap, std::initializer_list<std::array<int32_t, 3>> APixels) {
  for (const auto& p : APixels)
    EXPECT_EQ(ABitmap.GetPixel(p[0], p[1]), p[2]) << "pixel (" << p[0] << ", " << p[1] << ")";
}

}  // namespace

TEST(OpenScorpionGMX, Fixture640) {
  TExactSource source(Gmx640(), "pic.c");
  auto reader = MakeReader<TCvScorpiorGMX640Engine>(*source);
  EXPECT_EQ(reader->GetDescription(), "Scorpion GMX 640x200x4 image");
  EXPECT_EQ(reader->DefaultExtension(), ".c");
  EXPECT_EQ(reader->DefaultPixelAspect(), TCvPixelAspect::pa1x2);
  EXPECT_EQ(reader->PaletteType(), TCvPaletteType::ptColoredLinear);
  EXPECT_EQ(reader->GetPaletteTypeCount(), 3);
  auto bitmap = reader->Load();
  ASSERT_EQ(bitmap->Width(), 640);
  ASSERT_EQ(bitmap->Height(), 200);
  ExpectPixels(*bitmap, {{0, 0, 8}, {1, 0, 15}, {8, 0, 0}, {0, 1, 9}, {1, 1, 10}, {7, 1, 10}, {632, 199, 1},
                         {638, 199, 1}, {639, 199, 2}, {639, 198, 0}});
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), StdRGBColor(255, 255, 255));
  EXPECT_EQ(bitmap->GetStdRGB(639, 199), StdRGBColor(0xBC, 0, 0));
}

TEST(OpenScorpionGMX, Fixture160) {
  TExactSource source(Gmx160(), "pic.c");
  auto reader = MakeReader<TCvScorpiorGMX160Engine>(*source);
  EXPECT_EQ(reader->GetDescription(), "Scorpion GMX 160x200x4 image");
  EXPECT_EQ(reader->DefaultPixelAspect(), TCvPixelAspect::pa2x1);
  auto bitmap = reader->Load();
  ASSERT_EQ(bitmap->Width(), 160);
  ASSERT_EQ(bitmap->Height(), 200);
  ExpectPixels(*bitmap, {{0, 0, 11}, {1, 0, 10}, {2, 0, 0}, {2, 1, 0}, {3, 1, 7}, {158, 199, 11}, {159, 199, 10}});
  EXPECT_EQ(bitmap->GetStdRGB(3, 1), StdRGBColor(0xBC, 0xBC, 0xBC));
}

TEST(OpenScorpionGMX, Detection) {
  RegisterReaders();
  TBytes wrongSignature = Gmx160();
  wrongSignature[3] = 0x0E;
  TBytes wrongVersion = Gmx160();
  wrongVersion[4] = 1;
  struct TCase {
    const char* Name;
    TBytes File;
    std::vector<TCandidate> Expected;
  };
  const TCase cases[] = {
      {"pic.c", Gmx640(), {Candidate<TCvScorpiorGMX640Engine>(5)}},
      {"pic.scr", Gmx640(), {Candidate<TCvScorpiorGMX640Engine>(1)}},
      {"pic.c", Gmx160(), {Candidate<TCvScorpiorGMX160Engine>(13)}},
      {"pic.bin", Gmx160(), {Candidate<TCvScorpiorGMX160Engine>(9)}},
      {"pic.c", wrongSignature, {}},
      {"pic.c", wrongVersion, {}},
      {"pic.c", TBytes(32767, 0), {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(c.File.size()));
    TExactSource source(c.File, c.Name);
    EXPECT_EQ(Candidates(*source->MatchEngines(SourceEngineRegistry())), c.Expected);
  }
}

TEST(OpenScorpionGMX, DamagedFilesEndInAnErrorOrAPicture) {
  ExpectSurvivesDamage<TCvScorpiorGMX640Engine>(Gmx640(), "pic.c", 32384);
  ExpectSurvivesDamage<TCvScorpiorGMX160Engine>(Gmx160(), "pic.c");
}

}  // namespace open_scorpion_gmx_test
