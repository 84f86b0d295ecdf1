// Two-screen flicker readers: the DUO sizes and zero tail, the D-GRAPH length
// lines, PL4 stored and as LZ4 frames made by the lz4 tool, and for every
// reader that each colour of the result is the linear average of the two
// frames' colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ReaderTestSupport.h"
#include "core/CvColor.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTTwoScreens.h"

using namespace open_test;
using namespace CvOpenPlatformAtariSTTwoScreens;

namespace {

TBytes ReadFixture(const std::string& AName) {
  std::ifstream in(std::string(CV_TEST_DATA_DIR) + "/atari-st/" + AName, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutWord(TBytes& AFile, size_t AOffset, uint16_t AWord) {
  AFile.at(AOffset) = uint8_t(AWord >> 8);
  AFile.at(AOffset + 1) = uint8_t(AWord);
}

void PutPalette(TBytes& AFile, size_t AOffset, int32_t ACount, uint16_t AXor = 0) {
  for (int32_t i = 0; i < ACount; ++i) PutWord(AFile, AOffset + 2 * size_t(i), uint16_t((i * 0x135) & 0x777) ^ AXor);
}

// The first 16 pixels of a word-interleaved line of APlanes planes at AOffset all get AValue.
void PutFirstGroup(TBytes& AFile, size_t AOffset, int32_t APlanes, int32_t AValue) {
  for (int32_t p = 0; p < APlanes; ++p) PutWord(AFile, AOffset + 2 * size_t(p), (AValue >> p & 1) ? 0xFFFF : 0);
}

TCvColor ColorOf(const TCvStdRGBColor& A) {
  TCvColor color;
  color.InitStdRGB(A);
  return color;
}

// Every pixel of the result shows the linear average of its two frames.
void ExpectLinearMix(const TCvBitmap& ABitmap) {
  ASSERT_NE(ABitmap.Frames(), nullptr);
  ASSERT_EQ(ABitmap.Frames()->Count(), 2);
  const TCvBitmap& a = *ABitmap.Frames()->GetBitmap(0);
  const TCvBitmap& b = *ABitmap.Frames()->GetBitmap(1);
  int32_t failures = 0;
  for (int32_t y = 0; y < ABitmap.Height(); y += 3)
    for (int32_t x = 0; x < ABitmap.Width(); x += 3) {
      TCvColor mix;
      mix.InitLinRGB(LinRGBAverage(ColorOf(a.GetStdRGB(x, y)).GetLinRGB(), ColorOf(b.GetStdRGB(x, y)).GetLinRGB()));
      const TCvStdRGBColor want = mix.GetStdRGB(), got = ABitmap.GetStdRGB(x, y);
      if (std::abs(want.R - got.R) > 1 || std::abs(want.G - got.G) > 1 || std::abs(want.B - got.B) > 1)
        if (++failures <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
    }
}

// A Crack Art stream: stride 1, the given bytes, then the rest of the screen zero.
TBytes CrackArtStream(const TBytes& AStart) {
  TBytes stream = {0xCD, 0x00, 0x00, 0x01};
  stream.insert(stream.end(), AStart.begin(), AStart.end());
  stream.insert(stream.end(), {0xCD, 0x02, 0x00});
  return stream;
}

TBytes DGraphFile(const TBytes& AStream1, const TBytes& AStream2, int32_t AN2Change = 0) {
  TBytes file;
  auto line = [&](size_t AValue) {
    const std::string text = std::to_string(AValue) + "\r\n";
    file.insert(file.end(), text.begin(), text.end());
  };
  line(AStream1.size());
  const size_t palette = file.size();
  file.resize(file.size() + 32);
  PutPalette(file, palette, 16);
  file.insert(file.end(), AStream1.begin(), AStream1.end());
  line(size_t(int64_t(AStream2.size()) + AN2Change));
  file.insert(file.end(), AStream2.begin(), AStream2.end());
  return file;
}

TBytes DuoFile() {
  TBytes file(113600, 0);
  PutPalette(file, 0, 16);
  PutFirstGroup(file, 32, 4, 6);
  PutFirstGroup(file, 56816, 4, 9);
  return file;
}

// ---------------------------------------------------------------------------

TEST(OpenAtariTwoScreens, DuoSizesAndTail) {
  const TBytes duo = DuoFile();
  {
    TExactSource source(duo, "a.duo");
    EXPECT_TRUE(TCvAtariSTDUOEngine::Detect(*source).Contains(TCvDetectFlag::Extension));
    auto reader = MakeReader<TCvAtariSTDUOEngine>(*source);
    EXPECT_EQ(reader->DefaultExtension(), ".du1");
    auto bitmap = reader->Load();
    EXPECT_EQ(bitmap->GetPixel(0, 0), 6 * 16 + 9);
    ExpectLinearMix(*bitmap);
  }

  TBytes du2(113600, 0);
  PutPalette(du2, 0, 4);
  PutFirstGroup(du2, 8, 2, 1);
  PutFirstGroup(du2, 56792, 2, 2);
  {
    TExactSource source(du2, "a.du2");
    EXPECT_FALSE(TCvAtariSTDU2Engine::Detect(*source).Empty());
    auto reader = MakeReader<TCvAtariSTDU2Engine>(*source);
    EXPECT_EQ(reader->Width(), 832);
    auto bitmap = reader->Load();
    EXPECT_EQ(bitmap->GetPixel(0, 0), 1 * 4 + 2);
    ExpectLinearMix(*bitmap);
  }
  TBytes tail = du2;
  tail[113600 - 5] = 1;
  TExactSource withTail(tail, "a.du2");
  EXPECT_TRUE(TCvAtariSTDU2Engine::Detect(*withTail).Empty());
  tail.resize(113576);
  TExactSource shorter(tail, "a.du2");
  EXPECT_FALSE(TCvAtariSTDU2Engine::Detect(*shorter).Empty());
}

TEST(OpenAtariTwoScreens, DGraphLengthLines) {
  // Colour 10 in the first 16 pixels of screen 1, colour 5 in screen 2.
  const TBytes first = CrackArtStream({0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF});
  const TBytes second = CrackArtStream({0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00});
  const TBytes file = DGraphFile(first, second);
  TExactSource source(file, "a.p3c");
  ASSERT_FALSE(TCvAtariSTDGRAPHEngine::Detect(*source).Empty());
  auto reader = MakeReader<TCvAtariSTDGRAPHEngine>(*source);
  auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->GetPixel(0, 0), 10 * 16 + 5);
  EXPECT_EQ(bitmap->GetPixel(16, 0), 0);
  ExpectLinearMix(*bitmap);

  for (int32_t change : {-1, 1}) {
    TExactSource off(DGraphFile(first, second, change), "a.p3c");
    EXPECT_TRUE(TCvAtariSTDGRAPHEngine::Detect(*off).Empty()) << change;
  }
  ExpectReadersSurviveDamage(file, "a.p3c", {SourceEngineClass<TCvAtariSTDGRAPHEngine>("TCvAtariSTDGRAPHEngine")});
}

TEST(OpenAtariTwoScreens, PL4StoredAndLz4Frames) {
  const TBytes packed = ReadFixture("pl4_lz4.pl4");
  ASSERT_FALSE(packed.empty());
  TExactSource source(packed, "a.pl4");
  ASSERT_FALSE(TCvAtariSTPL4Engine::Detect(*source).Empty());
  auto reader = MakeReader<TCvAtariSTPL4Engine>(*source);
  auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->GetPixel(0, 0), 53);
  EXPECT_EQ(bitmap->Frames()->GetBitmap(0)->GetPixel(0, 0), 3);
  EXPECT_EQ(bitmap->Frames()->GetBitmap(1)->GetPixel(0, 0), 5);
  ExpectLinearMix(*bitmap);

  // The same block stored gives the same picture.
  TCvAtariSTPL4CheckBuffer block;
  ASSERT_TRUE(TCvAtariSTPL4Engine::UnpackLz4(TCvByteView(packed.data(), int64_t(packed.size())), block));
  TExactSource stored(TBytes(block.Data().begin(), block.Data().end()), "a.pl4");
  ASSERT_FALSE(TCvAtariSTPL4Engine::Detect(*stored).Empty());
  ExpectSameColors(*bitmap, *MakeReader<TCvAtariSTPL4Engine>(*stored)->Load());

  TExactSource longer(ReadFixture("pl4_lz4_long.pl4"), "a.pl4");
  EXPECT_TRUE(TCvAtariSTPL4Engine::Detect(*longer).Empty());
  ExpectReadersSurviveDamage(TBytes(packed.begin(), packed.begin() + 2000), "a.pl4",
                             {SourceEngineClass<TCvAtariSTPL4Engine>("TCvAtariSTPL4Engine")});
}

}  // namespace
