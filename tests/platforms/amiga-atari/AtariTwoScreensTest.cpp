// Two-screen flicker readers: the DUO sizes and zero tail, the D-GRAPH length
// lines, PL4 stored and as LZ4 frames made by the lz4 tool, and for every
// reader that each colour of the result is the linear average of the two
// frames' colours. Also PhotoChrome, whose second screen flickers the same
// way: where colours switch sets, the frame flags, the palette length and
// the run code's empty controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AtariFileSupport.h"
#include "ReaderTestSupport.h"
#include "core/CvColor.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPhotoChrome.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTTwoScreens.h"

using namespace open_test;
using namespace atari_test;
using namespace CvOpenPlatformAtariSTTwoScreens;

namespace {

TBytes TwoScreensFixture(const std::string& AName) {
  std::ifstream in(std::string(CV_TEST_DATA_DIR) + "/atari-st/" + AName, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
  // Byte by byte: GCC 12 sees a false overflow in a vector range insert here.
  for (const uint8_t byte : AStart) stream.push_back(byte);
  for (const uint8_t byte : {0xCD, 0x02, 0x00}) stream.push_back(byte);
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
  const TBytes packed = TwoScreensFixture("pl4_lz4.pl4");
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

  TExactSource longer(TwoScreensFixture("pl4_lz4_long.pl4"), "a.pl4");
  EXPECT_TRUE(TCvAtariSTPL4Engine::Detect(*longer).Empty());
  ExpectReadersSurviveDamage(TBytes(packed.begin(), packed.begin() + 2000), "a.pl4",
                             {SourceEngineClass<TCvAtariSTPL4Engine>("TCvAtariSTPL4Engine")});
}

TEST(OpenAtariTwoScreens, FullscreenSlideshowLinePalettes) {
  // Screen 1 all value 1 (plane 0 set), screen 2 all value 2 (plane 1 set).
  TBytes file(115648, 0);
  std::fill(file.begin(), file.begin() + 12232, 0xFF);
  std::fill(file.begin() + 48928 + 12232, file.begin() + 48928 + 2 * 12232, 0xFF);
  // Only entry 0 of every line palette has a colour: no pixel shows it.
  for (size_t y = 0; y < 278; ++y) {
    PutWord(file, 97856 + 32 * y, 0x777);
    PutWord(file, 106752 + 32 * y, 0x777);
  }
  TExactSource black(file, "a.pci");
  EXPECT_TRUE(TCvAtariSTTobiasRichterFullscreenSlideshowEngine::Detect(*black).Empty());

  for (size_t y = 0; y < 278; ++y) {
    PutWord(file, 97856 + 32 * y + 2, y == 100 ? 0x070 : 0x700);
    PutWord(file, 106752 + 32 * y + 4, 0x007);
  }
  TExactSource source(file, "a.pci");
  ASSERT_FALSE(TCvAtariSTTobiasRichterFullscreenSlideshowEngine::Detect(*source).Empty());
  auto reader = MakeReader<TCvAtariSTTobiasRichterFullscreenSlideshowEngine>(*source);
  EXPECT_EQ(reader->PlatformName(), "Atari ST");
  auto bitmap = reader->Load();
  EXPECT_EQ(bitmap->Frames()->GetBitmap(0)->GetStdRGB(351, 0), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(bitmap->Frames()->GetBitmap(0)->GetStdRGB(5, 100), (TCvStdRGBColor{0, 255, 0}));
  EXPECT_EQ(bitmap->Frames()->GetBitmap(1)->GetStdRGB(5, 277), (TCvStdRGBColor{0, 0, 255}));
  ExpectLinearMix(*bitmap);

  PutWord(file, 106752 + 4, 0x008);  // used, with an STE bit
  TExactSource ste(file, "a.pci");
  EXPECT_EQ(MakeReader<TCvAtariSTTobiasRichterFullscreenSlideshowEngine>(*ste)->PlatformName(), "Atari STE");
  PutWord(file, 106752 + 4, 0x1007);  // used, beyond 12 bits
  TExactSource bad(file, "a.pci");
  EXPECT_TRUE(TCvAtariSTTobiasRichterFullscreenSlideshowEngine::Detect(*bad).Empty());
}

// ---------------------------------------------------------------------------
// PhotoChrome

using CvOpenPlatformAtariSTPhotoChrome::TCvAtariSTPhotoChromeEngine;

// One block of the run code holding AUnits (bytes, or words as two bytes)
// as literal controls of up to 128 units, after the empty controls asked for.
TBytes PcsBlock(const TBytes& AUnits, bool AWords, bool AEmptyControls = false) {
  const size_t unit = AWords ? 2 : 1;
  const size_t count = AUnits.size() / unit;
  TBytes body;
  size_t controls = 0;
  if (AEmptyControls) {
    // A run of 0 units (count word, then its unit) and a literal of 0 units.
    body.insert(body.end(), {0, 0, 0, 0x12});
    if (AWords) body.push_back(0x34);
    body.insert(body.end(), {1, 0, 0});
    controls += 2;
  }
  for (size_t i = 0; i < count; i += 128) {
    const size_t n = std::min<size_t>(128, count - i);
    body.push_back(uint8_t(256 - n));
    body.insert(body.end(), AUnits.begin() + long(i * unit), AUnits.begin() + long((i + n) * unit));
    ++controls;
  }
  TBytes block;
  block.push_back(uint8_t(controls >> 8));
  block.push_back(uint8_t(controls));
  for (const uint8_t byte : body) block.push_back(byte);
  return block;
}

// A block of one run of ACount units of AValue.
TBytes PcsRunBlock(uint16_t ACount, uint16_t AValue, bool AWords) {
  TBytes block = {0, 1, 0, uint8_t(ACount >> 8), uint8_t(ACount)};
  if (AWords) block.push_back(uint8_t(AValue >> 8));
  block.push_back(uint8_t(AValue));
  return block;
}

TBytes PcsPalette(size_t AWords, uint16_t AFirst, uint16_t AOthers) {
  TBytes words(2 * AWords, 0);
  for (size_t i = 0; i < AWords; ++i) PutWord(words, 2 * i, i == 0 ? AFirst : AOthers);
  return words;
}

TBytes PcsFile(uint8_t AFlags, const std::vector<TBytes>& ABlocks) {
  TBytes file = {0x01, 0x40, 0x00, 0xC8, AFlags, 0};
  for (const TBytes& block : ABlocks) file.insert(file.end(), block.begin(), block.end());
  return file;
}

TEST(OpenAtariPhotoChrome, ColoursSwitchSetsAlongTheLine) {
  struct TCase {
    int32_t Color, X, Set;
  };
  const TCase cases[] = {
      {2, 7, 0},   {2, 8, 1},   {2, 83, 1},  {2, 84, 2},    {2, 195, 2},   {2, 196, 3},  {3, 199, 2},
      {3, 200, 3}, {14, 55, 0}, {14, 56, 1}, {14, 147, 1}, {14, 148, 2}, {14, 319, 2}, {0, 0, 1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TCvAtariSTPhotoChromeEngine::GetPhotoChromeOffset(c.Color, c.X), 2 * c.Color + 32 * c.Set)
        << c.Color << " at " << c.X;
}

TEST(OpenAtariPhotoChrome, FrameFlagsChooseDirectOrCombinedData) {
  // All-zero screens: pixel (0, 0) of line 0 shows word 16 (colour 0, set 1).
  const TBytes screen = PcsRunBlock(32000, 0, false);
  const TBytes palette1 = PcsBlock(PcsPalette(9552, 0, 0x700), true);
  const TBytes palette2 = PcsBlock(PcsPalette(9552, 0, 0x070), true);
  struct TCase {
    uint8_t Flags;
    TCvStdRGBColor Second;
  };
  for (const TCase& c : {TCase{3, {0, 255, 0}}, TCase{1, {255, 255, 0}}}) {
    TExactSource source(PcsFile(c.Flags, {screen, palette1, screen, palette2}), "a.pcs");
    ASSERT_FALSE(TCvAtariSTPhotoChromeEngine::Detect(*source).Empty()) << int(c.Flags);
    auto reader = MakeReader<TCvAtariSTPhotoChromeEngine>(*source);
    auto bitmap = reader->Load();
    EXPECT_EQ(bitmap->Frames()->GetBitmap(0)->GetStdRGB(0, 0), (TCvStdRGBColor{255, 0, 0}));
    EXPECT_EQ(bitmap->Frames()->GetBitmap(1)->GetStdRGB(0, 0), c.Second) << int(c.Flags);
    ExpectLinearMix(*bitmap);
  }
}

TEST(OpenAtariPhotoChrome, PaletteLengthAndEmptyControls) {
  const TBytes screen = PcsRunBlock(32000, 0, false);
  // 9552 words: the last line's set 3 lies beyond them and stays black.
  TExactSource exact(PcsFile(0, {screen, PcsBlock(PcsPalette(9552, 0x777, 0x777), true, true)}), "a.pcs");
  ASSERT_FALSE(TCvAtariSTPhotoChromeEngine::Detect(*exact).Empty());
  auto bitmap = MakeReader<TCvAtariSTPhotoChromeEngine>(*exact)->Load();
  EXPECT_EQ(bitmap->GetStdRGB(175, 198), (TCvStdRGBColor{255, 255, 255}));
  EXPECT_EQ(bitmap->GetStdRGB(176, 198), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(176, 197), (TCvStdRGBColor{255, 255, 255}));

  TExactSource shortOne(PcsFile(0, {screen, PcsBlock(PcsPalette(9551, 0x777, 0x777), true)}), "a.pcs");
  EXPECT_TRUE(TCvAtariSTPhotoChromeEngine::Detect(*shortOne).Empty());

  const TBytes small = PcsFile(2, {screen, PcsRunBlock(9600, 0x123, true), PcsRunBlock(32000, 0xAA, false),
                                   PcsRunBlock(9552, 0x070, true)});
  ExpectReadersSurviveDamage(small, "a.pcs",
                             {SourceEngineClass<TCvAtariSTPhotoChromeEngine>("TCvAtariSTPhotoChromeEngine")});
}

}  // namespace
