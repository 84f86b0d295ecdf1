// The SAM Coupé readers on files built here byte by byte: evidence and
// ranking, line tables, interlaced palettes, the raw dump, and files that
// must be declined. Their pixels against hand-made pictures are checked by
// the fixtures of tests/data/sam.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvBitmap.h"
#include "platforms/other/CvOpenPlatformSAMCoupe.h"
#include "platforms/other/CvPlatformSAMCoupe.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace sam_coupe_readers_test {

using namespace CvOpenPlatformSAMCoupe;
using namespace open_test;

namespace {

const TBytes DefaultPens{0, 17, 34, 127};

// A screen file: AScreenBytes of pixel data (every byte APixels), the
// palette block with ACLUT in both halves, then ATail (0xFF, or records).
TBytes ScreenFile(size_t AScreenBytes, uint8_t APixels, const TBytes& AClut, const TBytes& ATail,
                  const TBytes& APens = DefaultPens) {
  TBytes file(AScreenBytes, APixels);
  for (int half = 0; half < 2; ++half) {
    file.insert(file.end(), AClut.begin(), AClut.end());
    file.insert(file.end(), APens.begin(), APens.end());
  }
  file.insert(file.end(), ATail.begin(), ATail.end());
  return file;
}

TBytes Clut() {
  TBytes clut(16);
  for (size_t i = 0; i < 16; ++i) clut[i] = uint8_t(i * 8);
  return clut;
}

void RegisterReaders() { RegisterOnce("TCvSAMCoupeMode1SS1Engine", RegisterSAMCoupeSourceEngines); }

std::vector<TCandidate> Ranked(const TBytes& AFile, const std::string& AName) {
  RegisterReaders();
  TExactSource source(AFile, AName);
  return Candidates(*source->MatchEngines(SourceEngineRegistry()));
}

TEST(SAMCoupeReaders, EvidenceOfTheScreenFile) {
  const TBytes file = ScreenFile(6912, 0x55, Clut(), {0xFF});
  ASSERT_EQ(file.size(), 6953u);
  const std::pair<std::string, int> cases[] = {{"pic.ss1", 11}, {"pic.scr", 9}};
  for (const auto& [name, bits] : cases) {
    TExactSource source(file, name);
    EXPECT_EQ(TCvSAMCoupeMode1SS1Engine::Detect(*source).Bits(), bits) << name;
  }
  // Other pens lose the content bit.
  TExactSource other(ScreenFile(6912, 0x55, Clut(), {0xFF}, {1, 2, 3, 4}), "pic.ss1");
  EXPECT_EQ(TCvSAMCoupeMode1SS1Engine::Detect(*other).Bits(), 10);
}

TEST(SAMCoupeReaders, TheExtensionRanksMode3AndMode4ScreensOfOneSize) {
  const TBytes file = ScreenFile(24576, 0x1B, Clut(), {0xFF});
  EXPECT_EQ(Ranked(file, "pic.ss3"),
            (std::vector<TCandidate>{Candidate<TCvSAMCoupeMode3SS3Engine>(13), Candidate<TCvSAMCoupeMode4SS4Engine>(9)}));
  EXPECT_EQ(Ranked(file, "pic.ss4"),
            (std::vector<TCandidate>{Candidate<TCvSAMCoupeMode4SS4Engine>(13), Candidate<TCvSAMCoupeMode3SS3Engine>(9)}));
  // Equally sure: the order of registration.
  EXPECT_EQ(Ranked(file, "pic.bin"),
            (std::vector<TCandidate>{Candidate<TCvSAMCoupeMode3SS3Engine>(9), Candidate<TCvSAMCoupeMode4SS4Engine>(9)}));
}

TEST(SAMCoupeReaders, ALineRecordChangesItsEntryFromTheLineAfterIt) {
  // Every pixel shows entry 7; line 100 (record line 99) turns it to colour
  // 99; a record for entry 9, which no pixel shows, still adds its colour.
  const TBytes file = ScreenFile(24576, 0x77, Clut(), {99, 7, 99, 99, 150, 9, 50, 50, 0xFF});
  RegisterReaders();
  TExactSource source(file, "pic.ss4");
  ASSERT_FALSE(TCvSAMCoupeModeSS4PCHGEngine::Detect(*source).Empty());
  const auto reader = MakeReader<TCvSAMCoupeModeSS4PCHGEngine>(*source);
  const auto bitmap = reader->Load();
  const auto& colors = CvPlatformSAMCoupe::SAMCoupeColors;
  EXPECT_EQ(bitmap->GetStdRGB(5, 99), colors[56]);
  EXPECT_EQ(bitmap->GetStdRGB(5, 100), colors[99]);
  EXPECT_EQ(bitmap->GetStdRGB(255, 191), colors[99]);
  EXPECT_GE(reader->Palette()->IndexOfStdRGB(colors[50]), 0);
}

TEST(SAMCoupeReaders, InterlacedCLUTsDifferingInOneEntryGiveThirtyTwoColours) {
  const TBytes first = ScreenFile(24576, 0xF0, Clut(), {0xFF});
  TBytes otherClut = Clut();
  const std::pair<uint8_t, int32_t> cases[] = {{otherClut[15], 16}, {3, 32}};
  for (const auto& [entry15, count] : cases) {
    otherClut[15] = entry15;
    TBytes file = first;
    const TBytes second = ScreenFile(24576, 0xF0, otherClut, {0xFF});
    file.insert(file.end(), second.begin(), second.end());
    TExactSource source(file, "pic.lce");
    ASSERT_EQ(TCvSAMCoupeMode4InterlacedEngine::Detect(*source).Bits(), 11);
    const auto reader = MakeReader<TCvSAMCoupeMode4InterlacedEngine>(*source);
    const auto bitmap = reader->Load();
    EXPECT_EQ(reader->Palette()->Count(), count);
    EXPECT_EQ(dynamic_cast<TCvBitmap8*>(bitmap.get()) != nullptr, count == 32);
    // Odd lines show the second CLUT: entry 15 left, entry 0 right.
    EXPECT_EQ(bitmap->GetStdRGB(0, 1), CvPlatformSAMCoupe::SAMCoupeColors[entry15]);
  }
}

TEST(SAMCoupeReaders, RawBytesOfOneHundredTwentyEightAndMoreStayInThePalette) {
  TBytes file(512 * 192, 0);
  file[0] = 0x80;
  file[1] = 0xFF;
  file[2] = 0x7F;
  TExactSource source(file, "pic.ssx");
  ASSERT_EQ(TCvSAMCoupeModeRAWEngine::Detect(*source).Bits(), 10);
  const auto reader = MakeReader<TCvSAMCoupeModeRAWEngine>(*source);
  const auto bitmap = reader->Load();
  EXPECT_EQ(reader->Palette()->Count(), 128);
  EXPECT_EQ(bitmap->GetPixel(0, 0), 0);
  EXPECT_EQ(bitmap->GetPixel(1, 0), 127);
  EXPECT_EQ(bitmap->GetPixel(2, 0), 127);
}

TEST(SAMCoupeReaders, DamagedFilesAreDeclined) {
  const TBytes clut = Clut();
  TBytes badColour = clut;
  badColour[4] = 0x80;
  struct TCase {
    const char* What;
    TBytes File;
  };
  const TCase cases[] = {
      {"a colour number with bit 7", ScreenFile(24576, 0, badColour, {0xFF})},
      {"no 0xFF after the block", ScreenFile(24576, 0, clut, {0xFE})},
      {"records after an end mark", ScreenFile(24576, 0, clut, {0xFF, 1, 2, 3, 0xFF})},
      {"a line past 190", ScreenFile(24576, 0, clut, {191, 2, 3, 3, 0xFF})},
      {"an entry past 15", ScreenFile(24576, 0, clut, {10, 16, 3, 3, 0xFF})},
      {"a colour past 127", ScreenFile(24576, 0, clut, {10, 1, 3, 200, 0xFF})},
      {"a record cut short", ScreenFile(24576, 0, clut, {10, 1, 3, 3, 0xFF, 0xFF})},
      {"no end mark after the records", ScreenFile(24576, 0, clut, {10, 1, 3, 3, 0})},
      {"a screen file one byte short", ScreenFile(24575, 0, clut, {0xFF})},
  };
  RegisterReaders();
  for (const TCase& c : cases)
    for (const char* name : {"pic.ss3", "pic.ss4"}) {
      TExactSource source(c.File, name);
      EXPECT_EQ(source->MatchEngines(SourceEngineRegistry())->GetCount(), 0) << c.What << " " << name;
    }
}

}  // namespace

}  // namespace sam_coupe_readers_test
