// The MSX GL, SR and CMP readers on hand-made files: the GL packing across
// rows, the SR run code, the CMP groups and line deltas, recognition, and
// damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/msx/CvOpenPlatformMSXFiles.h"

using namespace CvOpenPlatformMSX;
using namespace open_test;

namespace {

// An SR file: header $FD from 0 to the stream's end, then the stream.
TBytes SR(const TBytes& AStream) {
  const size_t end = AStream.size() - 1;
  TBytes file(7 + AStream.size(), 0);
  file[0] = 0xFD;
  file[3] = uint8_t(end);
  file[4] = uint8_t(end >> 8);
  std::copy(AStream.begin(), AStream.end(), file.begin() + 7);
  return file;
}

TBytes Decoded(const TBytes& AStream) {
  TCvMSXRleReader reader;
  reader.Init(TCvByteView(AStream.data(), int64_t(AStream.size())));
  TBytes out;
  uint8_t b = 0;
  while (reader.ReadByte(b)) out.push_back(b);
  return out;
}

template <class T>
TCvSourceEngineClass Class() {
  return SourceEngineClass<T>(typeid(T).name());
}

TCvSourceEngineClassList CodedClasses() {
  return {Class<TCvSR5Engine>(), Class<TCvGL5Engine>(), Class<TCvCMPEngine>(), Class<TCvGL6Engine>(),
          Class<TCvSR7Engine>(), Class<TCvGL7Engine>(), Class<TCvSR8Engine>(), Class<TCvGL8Engine>(),
          Class<TCvGLAEngine>(), Class<TCvGLCEngine>()};
}

// A CMP picture of 2 bytes by 3 lines, 1 key line: lines 12 34, 12 34 and
// 13 34 as key line, delta 00 00, delta 01 00; one group holds all six
// bytes: master 80 (mask 0 only), mask C8 (1 1 0 0 1 0 0 0), the three
// non-zero bytes; the other 58 outputs of the group are never read.
const TBytes CMPFile = {0x02, 0x03, 0x01, 0x80, 0xC8, 0x12, 0x34, 0x01};

}  // namespace

TEST(MSXRunCode, Sequences) {
  TBytes run256(256, 0x07);
  TBytes expected = {3, 3, 3, 3, 3, 0x12};
  expected.insert(expected.end(), run256.begin(), run256.end());
  EXPECT_EQ(Decoded({0x05, 0x03, 0x12, 0x00, 0x00, 0x07}), expected);
  EXPECT_EQ(Decoded({0x20, 0x05}), TBytes{0x20});        // a run without its value
  EXPECT_EQ(Decoded({0x21, 0x00, 0x03}), TBytes{0x21});  // a long run without its value
  EXPECT_EQ(Decoded({0x00}), TBytes{});
  EXPECT_EQ(Decoded({0x01, 0x02, 0x00, 0x02, 0x0F}), (TBytes{0x02, 0x0F, 0x0F}));
}

TEST(MSXRunCode, ScreenFivePicture) {
  // Two pixel bytes, then the stream ends: the rest is index 0.
  TExactSource source(SR({0x02, 0x21, 0x00, 0x00}), "p.sr5");
  EXPECT_EQ(TCvSR5Engine::Detect(*source).Bits(),
            (TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize).Bits());
  const auto reader = MakeReader<TCvSR5Engine>(*source);
  EXPECT_EQ(reader->Width(), 256);
  EXPECT_EQ(reader->Height(), 212);
  const auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->GetPixel(0, 0), 2);
  EXPECT_EQ(bitmap->GetPixel(1, 0), 1);
  EXPECT_EQ(bitmap->GetPixel(3, 0), 1);
  EXPECT_EQ(bitmap->GetPixel(4, 0), 0);
  TExactSource wrongEnd(TBytes{0xFD, 0, 0, 9, 0, 0, 0, 0x12}, "p.sr5");
  EXPECT_TRUE(TCvSR5Engine::Detect(*wrongEnd).Empty());
}

TEST(MSXGL, PackingRunsAcrossRows) {
  // 3 x 3 pixels in 5 bytes: row 1 starts with the low nibble of byte 1.
  const TBytes file = {3, 0, 3, 0, 0x12, 0x34, 0x56, 0x78, 0x90};
  TExactSource source(file, "p.gl5");
  EXPECT_EQ(TCvGL5Engine::Detect(*source).Bits(),
            (TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize).Bits());
  const auto bitmap = MakeReader<TCvGL5Engine>(*source)->Load();
  const int expected[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap->GetPixel(x, y), expected[y][x]) << x << "," << y;
  // A byte more or less is not a GL5 file.
  for (size_t size : {8u, 10u}) {
    TBytes other = file;
    other.resize(size, 0);
    TExactSource wrong(other, "p.gl5");
    EXPECT_TRUE(TCvGL5Engine::Detect(*wrong).Empty()) << size;
  }
  // The same bytes as Screen 6: 4 pixels each, 3 x 3 needs 3 bytes.
  TExactSource gl6(TBytes{3, 0, 3, 0, 0x1B, 0xE4, 0xC0}, "p.gl6");
  ASSERT_FALSE(TCvGL6Engine::Detect(*gl6).Empty());
  const auto four = MakeReader<TCvGL6Engine>(*gl6)->Load();
  const int expected6[3][3] = {{0, 1, 2}, {3, 3, 2}, {1, 0, 3}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(four->GetPixel(x, y), expected6[y][x]) << x << "," << y;
}

TEST(MSXCMP, GroupsAndLineDeltas) {
  TExactSource source(CMPFile, "p.cmp");
  EXPECT_EQ(TCvCMPEngine::Detect(*source).Bits(),
            (TCvDetectFlag::Content | TCvDetectFlag::Extension | TCvDetectFlag::ExactSize).Bits());
  const auto reader = MakeReader<TCvCMPEngine>(*source);
  EXPECT_EQ(reader->Width(), 4);
  EXPECT_EQ(reader->Height(), 3);
  const auto bitmap = reader->Load();
  const int expected[3][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 3, 3, 4}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap->GetPixel(x, y), expected[y][x]) << x << "," << y;

  TBytes trailing = CMPFile;
  trailing.push_back(0);
  TExactSource extra(trailing, "p.cmp");
  EXPECT_TRUE(TCvCMPEngine::Detect(*extra).Empty());

  // Master 00: 64 zero bytes from one stream byte (8 x 8 bytes, all keys).
  std::vector<uint8_t> buffer(64, 0xAA);
  const TBytes zeros = {8, 8, 8, 0x00};
  EXPECT_TRUE(TCvCMPEngine::Decode(TCvByteView(zeros.data(), 4), buffer));
  EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0));
  const TBytes short65 = {65, 1, 1, 0x00};  // a second group is needed
  EXPECT_FALSE(TCvCMPEngine::IsValidStream(TCvByteView(short65.data(), 4)));
}

TEST(MSXCodedFiles, DamagedFiles) {
  TBytes sr7 = SR({0x10, 0x05, 0x33, 0x00, 0x00, 0x44, 0x99, 0x03, 0x0A});
  const struct {
    const char* Name;
    TBytes File;
  } cases[] = {
      {"d.sr7", sr7},
      {"d.cmp", CMPFile},
      {"d.gl5", {3, 0, 3, 0, 0x12, 0x34, 0x56, 0x78, 0x90}},
      {"d.gla", {5, 0, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectReadersSurviveDamage(c.File, c.Name, CodedClasses(), 64);
  }
}
