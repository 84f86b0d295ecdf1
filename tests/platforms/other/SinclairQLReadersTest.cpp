// The Sinclair QL readers on files built here byte by byte: the PIC header
// check, evidence and ranking, and the pixel rules a writer never produces.
// Their pixels against hand-made pictures are checked by the fixtures of
// tests/data/ql.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvBitmap.h"
#include "platforms/other/CvOpenPlatformSinclairQL.h"
#include "platforms/other/CvPlatformSinclairQL.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace sinclair_ql_readers_test {

using namespace CvOpenPlatformSinclairQL;
using namespace CvPlatformSinclairQL;
using namespace open_test;

namespace {

// A PIC file with AHeight rows of ALineBytes bytes, each AFill.
TBytes Pic(uint8_t AMode, int32_t AWidth, int32_t AHeight, int32_t ALineBytes, uint8_t AFill = 0) {
  TBytes file{0x4A, 0xFC, uint8_t(AWidth >> 8), uint8_t(AWidth), uint8_t(AHeight >> 8), uint8_t(AHeight),
              uint8_t(ALineBytes >> 8), uint8_t(ALineBytes), AMode, 0};
  file.resize(file.size() + size_t(ALineBytes) * size_t(AHeight), AFill);
  return file;
}

bool Accepted(const TBytes& AFile) { return IsQLPicHeader(AFile.data(), int64_t(AFile.size())); }

std::unique_ptr<TCvBitmap> LoadPic(const TBytes& AFile) {
  TExactSource source(AFile, "p.pic");
  EXPECT_EQ(TCvSinclairQLPICEngine::Detect(*source).Bits(), 11);
  return MakeReader<TCvSinclairQLPICEngine>(*source)->Load();
}

TEST(SinclairQLReaders, HeaderChecks) {
  // A mode 0 row of 500 pixels needs 126 bytes.
  EXPECT_FALSE(Accepted(Pic(0, 500, 2, 125)));
  EXPECT_TRUE(Accepted(Pic(0, 500, 2, 126)));
  // Mode 8 widths count mode 4 pixels: an odd one is refused.
  EXPECT_FALSE(Accepted(Pic(8, 25, 2, 8)));
  EXPECT_TRUE(Accepted(Pic(8, 26, 2, 8)));
  EXPECT_FALSE(Accepted(Pic(4, 25, 2, 8)));
  EXPECT_FALSE(Accepted(Pic(16, 9, 2, 8)));
  EXPECT_FALSE(Accepted(Pic(33, 9, 2, 17)));
  EXPECT_TRUE(Accepted(Pic(32, 9, 2, 18)));
  // Unknown modes, zero sizes, a wrong flag, a byte too many or too few.
  EXPECT_FALSE(Accepted(Pic(2, 8, 2, 8)));
  EXPECT_FALSE(Accepted(Pic(16, 0, 2, 8)));
  EXPECT_FALSE(Accepted(Pic(16, 8, 0, 8)));
  TBytes flag = Pic(16, 8, 2, 8);
  flag[1] = 0xFD;
  EXPECT_FALSE(Accepted(flag));
  TBytes longer = Pic(16, 8, 2, 8);
  longer.push_back(0);
  EXPECT_FALSE(Accepted(longer));
  TBytes shorter = Pic(16, 8, 2, 8);
  shorter.pop_back();
  EXPECT_FALSE(Accepted(shorter));
  // 16-bit fields multiply past 2^31 without wrapping.
  EXPECT_FALSE(Accepted(Pic(33, 0xFFFF, 0xFFFF, 0, 0)));
}

TEST(SinclairQLReaders, EvidenceAndRanking) {
  const TCvSourceEngineClassList readers{SourceEngineClass<TCvSinclairQL4Engine>("TCvSinclairQL4Engine"),
                                         SourceEngineClass<TCvSinclairQL8Engine>("TCvSinclairQL8Engine"),
                                         SourceEngineClass<TCvSinclairQLPICEngine>("TCvSinclairQLPICEngine")};
  const auto ranked = [&readers](const TBytes& AFile, const std::string& AName) {
    TExactSource source(AFile, AName);
    return Candidates(*source->MatchEngines(readers));
  };
  const TBytes raw(32768, 0x5A);
  using TList = std::vector<TCandidate>;
  for (const char* name : {"p.bin", "p.scr"})
    EXPECT_EQ(ranked(raw, name), (TList{Candidate<TCvSinclairQL4Engine>(1), Candidate<TCvSinclairQL8Engine>(1)}))
        << name;
  for (const char* name : {"p.scr4", "p.qs4"})
    EXPECT_EQ(ranked(raw, name), (TList{Candidate<TCvSinclairQL4Engine>(5), Candidate<TCvSinclairQL8Engine>(1)}))
        << name;
  for (const char* name : {"p.scr8", "p.qs8"})
    EXPECT_EQ(ranked(raw, name), (TList{Candidate<TCvSinclairQL8Engine>(5), Candidate<TCvSinclairQL4Engine>(1)}))
        << name;
  const TBytes pic = Pic(16, 8, 2, 8);
  for (const auto& [name, bits] : {std::pair<const char*, int>{"p.pic", 11}, {"p.bin", 9}}) {
    TExactSource source(pic, name);
    EXPECT_EQ(TCvSinclairQLPICEngine::Detect(*source).Bits(), bits) << name;
  }
  TExactSource shortFile(TBytes(pic.begin(), pic.begin() + 10), "p.pic");
  EXPECT_TRUE(TCvSinclairQLPICEngine::Detect(*shortFile).Empty());
}

TEST(SinclairQLReaders, RowsLongerThanTheirPixelsSkipTheRest) {
  // Mode 0, 8 pixels in 2 bytes of a 5-byte row: the rest of each row is
  // set and must not show.
  TBytes file = Pic(0, 8, 2, 5, 0xFF);
  file[10] = 0x80;  // row 0: pixel 0 green
  file[11] = 0x00;
  file[15] = 0x00;  // row 1: pixel 7 red
  file[16] = 0x01;
  const auto bitmap = LoadPic(file);
  ASSERT_EQ(bitmap->Width(), 8);
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 255, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(7, 1), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(6, 1), (TCvStdRGBColor{0, 0, 0}));
}

TEST(SinclairQLReaders, GD2Mode8FlashBitAndSixteenBitWords) {
  // Pixel 0: first byte right bit only; pixel 1: first byte left bit only.
  TBytes mode4 = Pic(4, 8, 1, 2);
  mode4[10] = 0x60;
  const auto bitmap = LoadPic(mode4);
  ASSERT_EQ(bitmap->Width(), 4);
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 0}));   // entry 8
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), (TCvStdRGBColor{146, 0, 0}));  // entry 2
  mode4[10] = 0xC0;  // pixel 0: both bits of the first byte, entry 8 + 2
  EXPECT_EQ(LoadPic(mode4)->GetStdRGB(0, 0), (TCvStdRGBColor{255, 0, 0}));
  mode4[11] = 0xC0;  // pixel 0 adds the second byte's bits: entry 15
  EXPECT_EQ(LoadPic(mode4)->GetStdRGB(0, 0), (TCvStdRGBColor{255, 255, 255}));

  TBytes mode33 = Pic(33, 2, 1, 4);
  mode33[10] = 0xFF;
  mode33[11] = 0xFF;
  mode33[12] = 0x00;
  mode33[13] = 0x01;
  const auto words = LoadPic(mode33);
  EXPECT_EQ(words->GetStdRGB(0, 0), (TCvStdRGBColor{255, 255, 255}));
  EXPECT_EQ(words->GetStdRGB(1, 0), (TCvStdRGBColor{4, 4, 4}));
}

}  // namespace

}  // namespace sinclair_ql_readers_test
