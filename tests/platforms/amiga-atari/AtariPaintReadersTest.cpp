// The Atari ST paint-program readers: the stream codes of Crack Art, Imagic
// and Tiny byte by byte, the vertical longword runs, the exact ends of the
// packed streams, DEGAS Elite compressed animation data, packed Paintworks
// pictures, Art Director variants, Pablo Paint naming, ColorSTar palette
// text, Fullscreen Construction Kit lines, the GFA Artist line palettes and
// the HighresMedium register table. Whole pictures (and the same screen
// packed five ways) are compared in tests/readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <tuple>
#include <string>

#include <unistd.h>

#include "AtariFileSupport.h"
#include "ReaderTestSupport.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTLinePalettes.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPacked.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTPaint.h"

using namespace open_test;
using namespace atari_test;
using namespace CvOpenPlatformAtariSTPacked;
using namespace CvOpenPlatformAtariSTPaint;
using namespace CvOpenPlatformAtariSTLinePalettes;
namespace fs = std::filesystem;

namespace {

TBytes PaintConcat(std::initializer_list<TBytes> AParts) {
  TBytes result;
  for (const TBytes& part : AParts) result.insert(result.end(), part.begin(), part.end());
  return result;
}

TBytes PaintText(const std::string& AText) { return TBytes(AText.begin(), AText.end()); }

// 16 valid ST palette words.
TBytes Palette(uint16_t ASeed = 1) {
  TBytes words(32);
  for (size_t i = 0; i < 16; ++i) PutWord(words, 2 * i, uint16_t((i + ASeed) % 8 * 0x111));
  return words;
}

// The first ACount bytes a reader yields; stops at the first failed read.
template <class TReader>
TBytes Take(TReader& AReader, size_t ACount) {
  TBytes out;
  uint8_t b = 0;
  while (out.size() < ACount && AReader.ReadByte(b)) out.push_back(b);
  return out;
}

TBytes PaintRepeat(uint8_t AValue, size_t ACount) { return TBytes(ACount, AValue); }

// ---------------------------------------------------------------------------
// Stream codes

struct TStreamCase {
  const char* Name;
  TBytes Stream;    // after the reader's own header
  TBytes Expected;  // the first bytes it yields
  bool EndsAfter;   // no further byte can be read
};

TEST(OpenAtariPacked, CrackArtCodes) {
  constexpr uint8_t esc = 0xE5, delta = 0x44;
  const std::vector<TStreamCase> cases = {
      {"ESC ESC is one ESC", {esc, esc, 9}, {esc, 9}, true},
      {"ESC 0 4 7 is five 7s", {esc, 0, 4, 7, 1}, PaintConcat({PaintRepeat(7, 5), {1}}), true},
      {"ESC 1 n lo v", {esc, 1, 1, 2, 3}, PaintRepeat(3, 259), true},
      {"ESC 2 0 fills the rest of the screen", {esc, 2, 0, 0}, PaintRepeat(delta, 32000), true},
      {"ESC 2 1 0", {esc, 2, 1, 0, 5}, PaintConcat({PaintRepeat(delta, 257), {5}}), true},
      {"ESC c n repeats n c + 1 times", {esc, 3, 8}, PaintRepeat(8, 4), true},
      {"ESC at the end fails", {6, esc}, {6}, true},
      {"ESC 0 without its value fails", {esc, 0, 4}, {}, true},
  };
  for (const TStreamCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBytes stream = PaintConcat({{esc, delta, 0, 160}, c.Stream});
    TCvCrackArtReader reader;
    reader.Init(TCvByteView(stream.data(), int64_t(stream.size())), 0);
    EXPECT_EQ(Take(reader, c.Expected.size()), c.Expected);
    uint8_t b = 0;
    if (c.EndsAfter) {
      EXPECT_FALSE(reader.ReadByte(b));
    }
  }
}

TEST(OpenAtariPacked, CrackArtScreenPlacement) {
  // Stride 160: the first 200 bytes go down the first byte column, then the
  // second column starts; ESC 2 0 fills the rest with the fill byte.
  constexpr uint8_t esc = 0xE5, delta = 0x44;
  const TBytes stream = {esc, delta, 0, 160, esc, 0, 199, 1, 2, esc, 2, 0};
  TCvCrackArtReader reader;
  reader.Init(TCvByteView(stream.data(), int64_t(stream.size())), 0);
  TBytes screen(32000, 0);
  ASSERT_TRUE(reader.Decode(screen.data()));
  for (size_t row = 0; row < 200; ++row) ASSERT_EQ(screen[row * 160], 1) << row;
  EXPECT_EQ(screen[1], 2);
  EXPECT_EQ(screen[161], delta);
  EXPECT_EQ(screen[31999], delta);

  // Stride 3 does not divide the screen: the first column takes every third
  // byte from 0 to 31998 (10667 bytes), the next ones start at 1 and 2.
  const TBytes third = {esc, delta, 0, 3, esc, 1, 0x29, 0xAA, 7, esc, 2, 0};
  reader.Init(TCvByteView(third.data(), int64_t(third.size())), 0);
  ASSERT_TRUE(reader.Decode(screen.data()));
  EXPECT_EQ(screen[31998], 7);
  EXPECT_EQ(screen[3 * 10665], 7);
  EXPECT_EQ(screen[1], delta);
  EXPECT_EQ(screen[2], delta);
  EXPECT_EQ(screen[31999], delta);

  // A stream that ends early, and strides of 0 or above 31999, decode nothing.
  for (const TBytes& bad : {TBytes{esc, delta, 0, 160, esc, 0, 5}, TBytes{esc, delta, 0, 0, esc, 2, 0},
                            TBytes{esc, delta, 0x7D, 0x00, esc, 2, 0}, TBytes{esc, delta, 0, 1}}) {
    reader.Init(TCvByteView(bad.data(), int64_t(bad.size())), 0);
    EXPECT_FALSE(reader.Decode(nullptr));
  }
}

TBytes CrackArtFile(const TBytes& AStream) { return PaintConcat({PaintText("CA"), {1, 0}, Palette(), AStream}); }

TEST(OpenAtariPacked, CrackArtDetection) {
  const TBytes fill = {0xE5, 0x44, 0, 160, 0xE5, 2, 0};
  EXPECT_EQ(TCvAtariSTCrackArtEngine::Detect(*TExactSource(CrackArtFile(fill), "p.ca1")).Priority(), 13);
  const TBytes noStride = {0xE5, 0x44, 0, 0, 0xE5, 2, 0};
  EXPECT_TRUE(TCvAtariSTCrackArtEngine::Detect(*TExactSource(CrackArtFile(noStride), "p.ca1")).Empty());
  // Stored: exactly 32000 bytes after the palette.
  TBytes stored = PaintConcat({PaintText("CA"), {0, 1}, TBytes(8, 0), TBytes(32000, 0x0F)});
  PutWord(stored, 10, 0x0700);  // colour 3
  TOpened opened(stored, "p.ca2");
  ASSERT_NE(opened.Top(), nullptr);
  EXPECT_EQ(opened.Top()->GetDescription(), "Atari ST 640x200x2 Crack Art image");
  EXPECT_EQ(opened.Top()->Load()->GetStdRGB(4, 0), (TCvStdRGBColor{255, 0, 0}));
  stored.push_back(0);
  EXPECT_TRUE(TCvAtariSTCrackArtEngine::Detect(*TExactSource(stored, "p.ca2")).Empty());
}

TEST(OpenAtariPacked, ImagicCodes) {
  constexpr uint8_t esc = 0x9B;
  const std::vector<TStreamCase> cases = {
      {"ESC 1 1 0 5 v is 257 + 256 + 5 bytes v", {esc, 1, 1, 0, 5, 0x21, 9}, PaintConcat({PaintRepeat(0x21, 518), {9}}), true},
      {"ESC 1 without further ones", {esc, 1, 7, 2, 0x21}, PaintRepeat(0x21, 259), true},
      {"ESC 2 2 text zero is nothing", PaintConcat({{esc, 2, 2}, PaintText("GEM text"), {0, 6}}), {6}, true},
      {"ESC 2 0 is a screen of zeros", {esc, 2, 0}, PaintRepeat(0, 32000), true},
      {"ESC 2 1 counts 257 per one", {esc, 2, 1, 1, 0, 3, 8}, PaintConcat({PaintRepeat(0, 517), {8}}), true},
      {"ESC 2 d is d + 1 zeros", {esc, 2, 5, 8}, PaintConcat({PaintRepeat(0, 6), {8}}), true},
      {"ESC 0 k v", {esc, 0, 2, 0x33}, PaintRepeat(0x33, 3), true},
      {"ESC c v", {esc, 4, 0x33}, PaintRepeat(0x33, 5), true},
      {"ESC ESC", {esc, esc}, {esc}, true},
      {"a run without its value ends", {1, esc, 4}, {1}, true},
      {"text without its zero ends", PaintConcat({{esc, 2, 2}, PaintText("text")}), {}, true},
  };
  for (const TStreamCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCvImagicReader reader;
    reader.Init(TCvByteView(c.Stream.data(), int64_t(c.Stream.size())), esc);
    EXPECT_EQ(Take(reader, c.Expected.size()), c.Expected);
    uint8_t b = 0;
    if (c.EndsAfter) {
      EXPECT_FALSE(reader.ReadByte(b));
    }
  }
  // A count over 65535 ends the stream.
  TBytes huge = {esc, 1};
  huge.insert(huge.end(), 255, 1);
  huge.insert(huge.end(), {0, 0, 7});
  TCvImagicReader reader;
  reader.Init(TCvByteView(huge.data(), int64_t(huge.size())), esc);
  uint8_t b = 0;
  EXPECT_FALSE(reader.ReadByte(b));
}

TEST(OpenAtariPacked, ImagicWritesDownByteColumns) {
  // Column 0 gets 200 bytes of 1 (ESC 199 1), the rest of the screen 2:
  // 31800 = 257 + 123 x 256 + 55 (ESC 1, 123 ones, a skipped 0, 55, the value).
  TBytes file = PaintConcat({PaintText("IMDC"), {0, 0}, Palette(), TBytes(64 - 38, 0), {0xC8, 2, 0x9B}, {0x9B, 199, 1, 0x9B, 1}});
  file.insert(file.end(), 123, 1);
  file.insert(file.end(), {0, 55, 2});
  TOpened opened(file, "p.ic1");
  ASSERT_NE(opened.Top(), nullptr);
  EXPECT_EQ(opened.Top()->GetDescription(), "Atari ST 320x200x4 Imagic image");
  auto bitmap = opened.Top()->Load();
  // Byte 0 of every line is 1 (plane 0 of pixel 7); every other byte is 2
  // (pixel 6 in the high bytes of the plane words, pixel 14 in the low ones).
  for (int32_t y : {0, 1, 199}) {
    EXPECT_EQ(bitmap->GetPixel(7, y), 1) << y;
    EXPECT_EQ(bitmap->GetPixel(6, y), 14) << y;
    EXPECT_EQ(bitmap->GetPixel(14, y), 15) << y;
  }
}

TEST(OpenAtariPacked, TinyCodes) {
  // Words are numbered by their place in the data block.
  auto data = [](int32_t ACount) {
    TBytes d;
    for (int32_t i = 0; i < ACount; ++i) {
      d.push_back(uint8_t(0x10 + i / 256));
      d.push_back(uint8_t(i));
    }
    return d;
  };
  auto stream = [&](const TBytes& AControls, int32_t AWords) {
    TBytes s(4);
    PutWord(s, 0, uint16_t(AControls.size()));
    PutWord(s, 2, uint16_t(AWords));
    return PaintConcat({s, AControls, data(AWords)});
  };
  auto read = [](const TBytes& AStream, size_t ACount, bool& AEnded) {
    TCvTinyReader reader;
    std::vector<uint16_t> words;
    AEnded = !reader.Init(TCvByteView(AStream.data(), int64_t(AStream.size())), 0);
    uint16_t w = 0;
    while (!AEnded && words.size() < ACount) {
      if (reader.ReadWord(w)) words.push_back(w);
      else AEnded = true;
    }
    if (!AEnded) AEnded = !reader.ReadWord(w);
    return words;
  };
  bool ended = false;
  // Control 200 copies 56 data words.
  std::vector<uint16_t> words = read(stream({200}, 56), 56, ended);
  ASSERT_EQ(words.size(), 56u);
  EXPECT_EQ(words[0], 0x1000);
  EXPECT_EQ(words[55], 0x1037);
  EXPECT_TRUE(ended);
  // Control 0 with the count 300 repeats one data word 300 times.
  words = read(stream({0, 1, 0x2C}, 1), 300, ended);
  EXPECT_EQ(words, std::vector<uint16_t>(300, 0x1000));
  EXPECT_TRUE(ended);
  // Zero counts take their operands, yield nothing, and the next control follows.
  words = read(stream({0, 0, 0, 1, 0, 0, 3, 1, 0, 2}, 4), 5, ended);
  EXPECT_EQ(words, (std::vector<uint16_t>{0x1001, 0x1001, 0x1001, 0x1002, 0x1003}));
  EXPECT_TRUE(ended);
  // Control 5 repeats the next word; data running out ends the stream.
  words = read(stream({5, 5}, 1), 10, ended);
  EXPECT_EQ(words, std::vector<uint16_t>(5, 0x1000));
  EXPECT_TRUE(ended);
  // A zero control length or data word count is no stream.
  read(stream({}, 1), 1, ended);
  EXPECT_TRUE(ended);
}

// A Tiny file whose stream fills the screen with one word.
TBytes TinyFile(uint8_t AMode) {
  TBytes header = {AMode};
  if (AMode >= 3) header.insert(header.end(), {0x27, 0x85, 0, 0});  // limits 2 and 7, speed -123
  return PaintConcat({header, AMode % 3 == 2 ? TBytes(32, 0) : Palette(), {0, 3, 0, 1, 0, 0x3E, 0x80, 0xAA, 0x55}});
}

TEST(OpenAtariPacked, TinyNamingAndCycling) {
  struct TCase {
    uint8_t Mode;
    std::string Name;
    int32_t Priority;
    std::string Description, Extension;
    int32_t Cycles;
  };
  const std::vector<TCase> cases = {
      {0, "p.tny", 5, "Atari ST 320x200x4 Tiny Stuff image", ".tny", 0},
      {0, "p.dat", 1, "Atari ST 320x200x4 Tiny Stuff image", ".tn1", 0},
      {3, "p.tn4", 5, "Atari ST 320x200x4 Tiny Stuff image", ".tn4", 1},
      {4, "p.tny", 5, "Atari ST 640x200x2 Tiny Stuff image", ".tny", 0},
      {5, "p.tn6", 5, "Atari ST 640x400x1 Tiny Stuff image", ".tn6", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name + " " + std::to_string(c.Mode));
    TExactSource source(TinyFile(c.Mode), c.Name);
    EXPECT_EQ(TCvAtariSTTinyEngine::Detect(*source).Priority(), c.Priority);
    auto reader = MakeReader<TCvAtariSTTinyEngine>(*source);
    EXPECT_EQ(reader->GetDescription(), c.Description);
    EXPECT_EQ(reader->DefaultExtension(), c.Extension);
    ASSERT_EQ(reader->ColorCycles().Count, c.Cycles);
    if (c.Cycles) {
      const TCvColorCycle& cycle = reader->ColorCycles().Entries[0];
      EXPECT_EQ(std::tuple(cycle.Low, cycle.High, cycle.Reverse, cycle.Rate), std::tuple(2, 7, true, 124));
    }
    // Every plane word is $AA55: pixel 0 has all its bits, pixel 1 none.
    auto bitmap = reader->Load();
    EXPECT_EQ(bitmap->GetPixel(0, 199), (1 << reader->Bits()) - 1);
    EXPECT_EQ(bitmap->GetPixel(1, 199), 0);
  }
  // One word short of the screen.
  TBytes shortFile = TinyFile(0);
  shortFile[33 + 5] = 0x3E;
  shortFile[33 + 6] = 0x7F;
  EXPECT_TRUE(TCvAtariSTTinyEngine::Detect(*TExactSource(shortFile, "p.tny")).Empty());
}

// ---------------------------------------------------------------------------
// Vertical longword runs

TBytes DaliPacked(const TBytes& ARuns, const TBytes& AData) {
  return PaintConcat({Palette(), PaintText(std::to_string(ARuns.size()) + "\r\n" + std::to_string(AData.size()) + "\r\n"), ARuns,
                 AData});
}

TEST(OpenAtariPacked, DaliColumnRuns) {
  // Columns 0-2 and rows 0-99 of column 3, then a run of 250, then the rest.
  TBytes runs = {200, 200, 200, 100, 250};
  while (std::accumulate(runs.begin(), runs.end(), 0) < 8000) runs.push_back(250);
  TBytes data;
  for (size_t i = 0; i < runs.size(); ++i) data.insert(data.end(), {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)});
  const TBytes file = DaliPacked(runs, data);
  TCvDaliPKHeader header;
  ASSERT_TRUE(ParseDaliPKHeader(TCvByteView(file.data(), int64_t(file.size())), header));
  TBytes screen(32000, 0xEE);
  ASSERT_TRUE(DecodeColumnRuns(header, screen.data()));
  EXPECT_EQ(screen[99 * 160 + 12], 3);
  for (size_t row : {100, 199}) EXPECT_EQ(screen[row * 160 + 12], 4) << row;
  for (size_t row : {0, 149}) EXPECT_EQ(screen[row * 160 + 16 + 3], 4) << row;
  EXPECT_EQ(screen[150 * 160 + 16], 5);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 0xEE), 0);

  TOpened opened(file, "p.lpk");
  ASSERT_NE(opened.Top(), nullptr);
  EXPECT_EQ(opened.Top()->GetDescription(), "Atari ST 320x200x4 Dali image");
  EXPECT_EQ(opened.Top()->Priority(), 13);

  // A run byte of 0, a run or data short of the screen, counts that do not add up.
  TBytes zeroRun = runs;
  zeroRun[2] = 0;
  TBytes fewRuns(runs.begin(), runs.end() - 1);
  TBytes fewData(data.begin(), data.end() - 4);
  for (const TBytes& bad : {DaliPacked(zeroRun, data), DaliPacked(fewRuns, fewData), DaliPacked(runs, fewData)})
    EXPECT_TRUE(TCvAtariSTDaliLPKEngine::Detect(*TExactSource(bad, "p.lpk")).Empty());
  TBytes longer = file;
  longer.push_back(0);
  EXPECT_TRUE(TCvAtariSTDaliLPKEngine::Detect(*TExactSource(longer, "p.lpk")).Empty());
}

TEST(OpenAtariPacked, ZZRoughEndsExactly) {
  TBytes runs(32, 250);
  TBytes data(4 * runs.size(), 0x11);
  const TBytes file = PaintConcat({PaintText("(c)Q.VORTESK32\r\n"), Palette(), runs, data});
  EXPECT_EQ(TCvAtariSTZZROUGHEngine::Detect(*TExactSource(file, "p.rgh")).Priority(), 13);
  TBytes longer = file;
  longer.push_back(0x11);
  EXPECT_TRUE(TCvAtariSTZZROUGHEngine::Detect(*TExactSource(longer, "p.rgh")).Empty());
  const TBytes shorter(file.begin(), file.end() - 1);
  EXPECT_TRUE(TCvAtariSTZZROUGHEngine::Detect(*TExactSource(shorter, "p.rgh")).Empty());
}

// ---------------------------------------------------------------------------
// PackBits files

// 32000 bytes of AValue as PackBits runs of 128.
TBytes PackedScreen(uint8_t AValue) {
  TBytes out;
  for (int i = 0; i < 250; ++i) out.insert(out.end(), {129, AValue});
  return out;
}

TEST(OpenAtariPacked, EZArtEndsExactly) {
  const TBytes head = PaintConcat({PaintText("EZ"), {0, 0}, Palette(), TBytes(8, 0)});
  const TBytes exact = PaintConcat({head, PackedScreen(0xFF)});
  TOpened opened(exact, "p.eza");
  ASSERT_NE(opened.Top(), nullptr);
  EXPECT_EQ(opened.Top()->Priority(), 13);
  EXPECT_EQ(opened.Top()->Load()->GetPixel(0, 0), 15);
  // A stream that could give a 32001st byte, or one byte short.
  const TBytes more = PaintConcat({exact, {0, 7}});
  const TBytes less = PaintConcat({head, PackedScreen(0xFF), {}});
  TBytes shortStream(less.begin(), less.end() - 2);
  shortStream.insert(shortStream.end(), {130, 0xFF});  // 127 bytes in the last run
  for (const TBytes& bad : {more, shortStream})
    EXPECT_TRUE(TCvAtariSTEZArtProfessionalEngine::Detect(*TExactSource(bad, "p.eza")).Empty());
}

TBytes DegasPacked(uint16_t AResolution, const TBytes& ATail) {
  TBytes head(2);
  PutWord(head, 0, uint16_t(0x8000 + AResolution));
  return PaintConcat({head, Palette(), PackedScreen(0x0F), ATail});
}

TEST(OpenAtariPacked, DegasEliteCompressedAnimationBlock) {
  // The animation block as 16 words: each zero high byte is a control copying the low byte.
  auto block = [](std::initializer_list<uint8_t> AValues) {
    TBytes words;
    for (uint8_t v : AValues) words.insert(words.end(), {0, v});
    return words;
  };
  struct TCase {
    const char* Name;
    TBytes Tail;
    int32_t Cycles;
  };
  const TBytes cycling = block({2, 0, 0, 0, 7, 0, 0, 0, 0, 1, 1, 1, 100, 0, 0, 0});
  const std::vector<TCase> cases = {
      {"no block", {}, 0},
      {"a range reversed and three skipped", cycling, 1},
      {"block one byte short", TBytes(cycling.begin(), cycling.end() - 1), 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOpened opened(DegasPacked(0, c.Tail), "p.pc1");
    ASSERT_NE(opened.Top(), nullptr);
    TCvSourceEngine& reader = *opened.Top();
    EXPECT_EQ(reader.GetDescription(), "Atari ST 320x200x4 DEGAS Elite image");
    EXPECT_EQ(reader.Priority(), 5);
    ASSERT_EQ(reader.ColorCycles().Count, c.Cycles);
    if (c.Cycles) {
      const TCvColorCycle& cycle = reader.ColorCycles().Entries[0];
      EXPECT_EQ(std::tuple(cycle.Low, cycle.High, cycle.Reverse, cycle.Rate), std::tuple(2, 7, true, 29));
    }
    // Line-interleaved: byte 0 of the line is plane 0, byte 40 plane 1.
    EXPECT_EQ(reader.Load()->GetPixel(4, 0), 15);
  }
  // One byte short of the screen is no DEGAS Elite file; medium resolution cycles never.
  TBytes shortFile = DegasPacked(0, {});
  shortFile.back() = 0x0F;
  shortFile[shortFile.size() - 2] = 130;  // the last run gives 127
  EXPECT_TRUE(TCvAtariSTDEGASCompressedEngine::Detect(*TExactSource(shortFile, "p.pc1")).Empty());
  TOpened medium(DegasPacked(1, cycling), "p.pc2");
  ASSERT_NE(medium.Top(), nullptr);
  EXPECT_EQ(medium.Top()->GetDescription(), "Atari ST 640x200x2 DEGAS Elite image");
  EXPECT_FALSE(medium.Top()->HasColorCycling());
}

TEST(OpenAtariPacked, PackedPaintworksPictureIsTwoScreensOfWholePlanes) {
  // Kind 0 (picture), low resolution, packed: 64000 bytes of planes of 400
  // rows; plane 0 is set on rows 300-399, plane 3 on rows 0-9.
  TBytes header(128, 0);
  std::copy_n(Palette().begin(), 32, header.begin() + 4);
  const std::string magic = "ANvisionA";
  std::copy(magic.begin(), magic.end(), header.begin() + 54);
  header[63] = 0x80;
  TBytes planes(64000, 0);
  std::fill_n(planes.begin() + 300 * 40, 100 * 40, 0xFF);
  std::fill_n(planes.begin() + 3 * 16000, 10 * 40, 0xFF);
  TBytes packed;
  for (size_t i = 0; i < planes.size(); i += 100) packed.insert(packed.end(), {100, planes[i]});
  TOpened opened(PaintConcat({header, packed}), "p.pg0");
  ASSERT_NE(opened.Top(), nullptr);
  EXPECT_EQ(opened.Top()->GetDescription(), "Atari ST 320x400x4 Paintworks image");
  EXPECT_EQ(opened.Top()->Priority(), 13);
  auto bitmap = opened.Top()->Load();
  EXPECT_EQ(bitmap->GetPixel(0, 5), 8);
  EXPECT_EQ(bitmap->GetPixel(319, 100), 0);
  EXPECT_EQ(bitmap->GetPixel(17, 350), 1);
  // The extension follows kind and resolution: a screen at medium resolution is ".sc1".
  header[63] = 0x80 | 0x10 | 1;
  TExactSource screen(PaintConcat({header, packed}), "p.sc1");
  EXPECT_EQ(TCvAtariSTPaintworksEngine::Detect(*screen).Priority(), 13);
  EXPECT_EQ(MakeReader<TCvAtariSTPaintworksEngine>(*screen)->GetGeometryText(), "640x200x2");
}

// ---------------------------------------------------------------------------
// Uncompressed screens

TEST(OpenAtariPaint, ArtDirectorVariants) {
  auto file = [](std::initializer_list<int32_t> AValid, uint8_t ASelection) {
    TBytes f(32512, 0);
    for (int32_t i : AValid) std::copy_n(Palette(uint16_t(i + 1)).begin(), 32, f.begin() + 32000 + 32 * i);
    f[32287] = ASelection;
    return f;
  };
  // Palettes 0, 2 and 5 distinct and valid, selection 2.
  TExactSource source(file({0, 2, 5}, 2), "p.art");
  EXPECT_EQ(TCvAtariSTArtDirectorEngine::Detect(*source).Priority(), 5);
  auto reader = MakeReader<TCvAtariSTArtDirectorEngine>(*source);
  ASSERT_NE(reader->PaletteVariants(), nullptr);
  EXPECT_EQ(*reader->PaletteVariants(), (TCvPaletteVariantList{"Variant 1", "Variant 3", "Variant 6"}));
  EXPECT_EQ(reader->PaletteVariant(), "Variant 3");
  // Every pixel 0: the colour is entry 0 of the palette shown, (i + 1) mod 8 x $111.
  EXPECT_EQ(reader->Load()->GetStdRGB(0, 0), (TCvStdRGBColor{109, 109, 109}));
  reader->SetPaletteVariant("Variant 6");
  EXPECT_EQ(reader->Load()->GetStdRGB(0, 0), (TCvStdRGBColor{219, 219, 219}));

  // The same palette everywhere: nothing to choose.
  TBytes same = file({}, 0);
  for (int32_t i = 0; i < 16; ++i) std::copy_n(Palette().begin(), 32, same.begin() + 32000 + 32 * i);
  same[32287] = 0;
  TExactSource sameSource(same, "p.art");
  auto plain = MakeReader<TCvAtariSTArtDirectorEngine>(*sameSource);
  EXPECT_EQ(plain->PaletteVariants(), nullptr);
  EXPECT_EQ(plain->PaletteVariant(), "");
  // A selection above 7, or an invalid selected palette, is no Art Director file.
  EXPECT_TRUE(TCvAtariSTArtDirectorEngine::Detect(*TExactSource(file({0, 2}, 8), "p.art")).Empty());
  EXPECT_TRUE(TCvAtariSTArtDirectorEngine::Detect(*TExactSource(file({0, 2}, 1), "p.art")).Empty());
}

TBytes PabloFile(uint8_t AResolution) {
  TBytes block = PaintConcat({{AResolution, 0, 0x7D, 0x24}, Palette(), TBytes(32000, 0)});
  return PaintConcat({PaintText("PABLO PACKED PICTURE: Groupe CDND \r\n32036\r\n"), block});
}

TEST(OpenAtariPaint, PabloPaintNaming) {
  struct TCase {
    std::string Name;
    uint8_t Resolution;
    int32_t Priority;
    std::string Description, Extension;
  };
  const std::vector<TCase> cases = {
      {"p.pa3", 0, 13, "Atari ST 320x200x4 Pablo Paint 2.5 image", ".pa3"},
      {"p.ppp", 0, 13, "Atari ST 320x200x4 Pablo Paint 1.1 image", ".ppp"},
      {"p.bin", 0, 9, "Atari ST 320x200x4 Pablo Paint image", ".ppp"},
      {"p.ppp", 2, 13, "Atari ST 640x400x1 Pablo Paint 1.1 image", ".ppp"},
      {"p.pa3", 1, 0, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name + " " + std::to_string(c.Resolution));
    TExactSource source(PabloFile(c.Resolution), c.Name);
    EXPECT_EQ(TCvAtariSTPabloPaintEngine::Detect(*source).Priority(), c.Priority);
    if (!c.Priority) continue;
    auto reader = MakeReader<TCvAtariSTPabloPaintEngine>(*source);
    EXPECT_EQ(reader->GetDescription(), c.Description);
    EXPECT_EQ(reader->DefaultExtension(), c.Extension);
  }
  TBytes wrongLength = PabloFile(0);
  wrongLength[36 + 4] = '7';  // "32037"
  EXPECT_TRUE(TCvAtariSTPabloPaintEngine::Detect(*TExactSource(wrongLength, "p.pa3")).Empty());
}

TBytes ColorSTarObject(const std::string& ANumbers) {
  // 16 x 1: (16 + 16) div 16 = 2 groups of 4 words.
  return PaintConcat({PaintText(ANumbers), {0, 15, 0, 0, 0, 4}, {0x80, 0, 0, 0, 0, 0, 0, 0}, TBytes(8, 0xFF)});
}

TEST(OpenAtariPaint, ColorSTarPaletteText) {
  std::string numbers;
  for (int i = 0; i < 15; ++i) numbers += std::to_string(i * 100) + "\r\n";
  TOpened accepted(ColorSTarObject(numbers + "1911\r\n"), "p.obj");
  ASSERT_NE(accepted.Top(), nullptr);
  EXPECT_EQ(accepted.Top()->GetDescription(), "Atari ST 16x1x4 ColorSTar object image");
  auto bitmap = accepted.Top()->Load();
  // Value 100 is $064: green level 6, blue level 4; the second group is never shown.
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 219, 146}));
  EXPECT_EQ(bitmap->GetStdRGB(15, 0), (TCvStdRGBColor{0, 0, 0}));
  for (const std::string& last : {std::string("1912\r\n"), std::string("1911\n"), std::string("x\r\n")})
    EXPECT_TRUE(TCvAtariSTColorSTarObjectEngine::Detect(*TExactSource(ColorSTarObject(numbers + last), "p.obj"))
                    .Empty())
        << last;
}

TEST(OpenAtariPaint, FullscreenKitLinesAre230Bytes) {
  TBytes file = PaintConcat({PaintText("KD"), Palette(), TBytes(230 * 274, 0)});
  PutWord(file, 34 + 230, 0x8000);           // line 1, pixel 0, plane 0
  std::fill_n(file.begin() + 34 + 224, 6, 0xFF);  // the unseen bytes of line 0
  TOpened opened(file, "p.kid");
  ASSERT_NE(opened.Top(), nullptr);
  EXPECT_EQ(opened.Top()->GetGeometryText(), "448x274x4");
  auto bitmap = opened.Top()->Load();
  EXPECT_EQ(bitmap->GetPixel(0, 1), 1);
  EXPECT_EQ(bitmap->GetPixel(0, 0), 0);
  EXPECT_EQ(bitmap->GetPixel(447, 0), 0);
}

TEST(OpenAtariPaint, SizeFormsAndTheirRivals) {
  using Sd2 = TCvAtariSTDaliSD2Engine;
  TBytes gp(32331, 0);
  PutWord(gp, 0, 2);
  PutWord(gp, 2, 0x0777);  // ignored: high resolution is white on black
  gp[331] = 0x80;
  TBytes srt(32038, 0);
  std::copy_n("JHSy\0\1", 6, srt.begin() + 32000);
  PutWord(srt, 32010, 0x0070);
  TBytes cel = PaintConcat({{0xFF, 0xFF, 0, 0}, Palette(), TBytes(22, 0), {0, 17, 0, 2, 0, 0}, TBytes(64, 0),
                       TBytes(2 * 8 * 2, 0)});
  struct TCase {
    const char* Name;
    std::string FileName;
    TBytes File;
    std::string Description;  // of the first candidate; empty: none
    int32_t Priority;
  };
  const std::vector<TCase> cases = {
      {"Graphics Processor high resolution", "p.pg3", gp, "Atari ST 640x400x1 Graphics Processor image", 5},
      {"Synthetic Arts", "p.dat", srt, "Atari ST 640x200x2 Synthetic Arts image", 9},
      {"Cyber Paint cell", "p.cel", cel, "Atari ST 17x2x4 Cyber Paint Cell image", 13},
      {"Sinbad", "p.ssb", PaintConcat({TBytes(32000, 0), Palette(), TBytes(736, 0)}),
       "Atari ST 320x200x4 Sinbad Slideshow image", 5},
      {"GFA Artist", "p.art", PaintConcat({Palette(), TBytes(32000, 0)}), "Atari ST 320x200x4 GFA Artist image", 5},
      {"Dali high resolution", "p.sd2", TBytes(32128, 0), "Atari ST 640x400x1 Dali image", 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOpened opened(c.File, c.FileName);
    ASSERT_NE(opened.Top(), nullptr);
    EXPECT_EQ(opened.Top()->GetDescription(), c.Description);
    EXPECT_EQ(opened.Top()->Priority(), c.Priority);
  }
  TOpened gpOpened(gp, "p.pg3");
  auto bitmap = gpOpened.Top()->Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), (TCvStdRGBColor{255, 255, 255}));
  // Synthetic Arts palette word 2 ($0070) is green: pixel 1 with plane 1 set.
  TBytes srtPixel = srt;
  srtPixel[2] = 0x40;
  TOpened srtOpened(srtPixel, "p.srt");
  EXPECT_EQ(srtOpened.Top()->Load()->GetStdRGB(1, 0), (TCvStdRGBColor{0, 255, 0}));
  EXPECT_EQ(Candidates(*TOpened(TBytes(32128, 0), "p.sd2").Engines).front(), Candidate<Sd2>(5));
}

TEST(OpenAtariPaint, COLRNeedsItsPaletteFile) {
  RegisterReaders();
  TTempFolder folder;
  TBytes screen(32000, 0);
  screen[0] = 0x80;  // pixel 0: value 1, the register of VDI pen 2
  TBytes palette(96, 0);
  PutWord(palette, 2 * 6, 1000);  // pen 2: red
  const fs::path path = folder.Write("pic.mur", screen);
  std::unique_ptr<TCvFileLoadSource> source;
  // No palette file, then one of another size: not this format.
  EXPECT_TRUE(TCvAtariSTCOLRObjectEditorEngine::Detect(*std::make_unique<TCvFileLoadSource>(path)).Empty());
  folder.Write("PIC.PAL", TBytes(95, 0));
  EXPECT_TRUE(TCvAtariSTCOLRObjectEditorEngine::Detect(*std::make_unique<TCvFileLoadSource>(path)).Empty());
  folder.Write("PIC.PAL", palette);
  auto engines = FindNativeEngines(path, source);
  ASSERT_GT(engines->GetCount(), 0);
  TCvSourceEngine& reader = *engines->GetEngine(0);
  EXPECT_EQ(reader.GetDescription(), "Atari STE 320x200x4 C.O.L.R. Object Editor image");
  EXPECT_EQ(reader.Priority(), 5);
  EXPECT_EQ(reader.Load()->GetStdRGB(0, 0), (TCvStdRGBColor{255, 0, 0}));
}

// ---------------------------------------------------------------------------
// Line palettes

TEST(OpenAtariLinePalettes, GfaArtistLinePaletteIndexAndVariants) {
  // Every pixel 0; line palette p has entry 0 = red level p mod 8, green
  // (p div 8) mod 8, blue p div 64 (no STE bits).
  TBytes file(34360, 0);
  PutWord(file, 0, 4);
  PutWord(file, 32004, 0x0007);
  for (size_t p = 0; p < 69; ++p) {
    PutWord(file, 32036 + 32 * p, uint16_t((p % 8) << 8 | (p / 8 % 8) << 4 | p / 64));
  }
  TExactSource source(file, "p.art");
  EXPECT_EQ(TCvAtariSTGFAArtistEngine::Detect(*source).Priority(), 5);
  auto reader = MakeReader<TCvAtariSTGFAArtistEngine>(*source);
  ASSERT_NE(reader->PaletteVariants(), nullptr);
  EXPECT_EQ(*reader->PaletteVariants(), (TCvPaletteVariantList{"1000-Colors OFF", "1000-Colors ON"}));
  EXPECT_EQ(reader->PaletteVariant(), "1000-Colors ON");
  auto palette = [](int32_t p) {
    using CvOpenPlatformAtariST::AtariSTLevel;
    return TCvStdRGBColor{AtariSTLevel(p % 8), AtariSTLevel(p / 8 % 8), AtariSTLevel(p / 64)};
  };
  auto on = reader->Load();
  for (auto [line, p] : {std::pair{0, 1}, {3, 2}, {4, 3}, {6, 3}, {7, 4}, {199, 68}})
    EXPECT_EQ(on->GetStdRGB(5, line), palette(p)) << line;
  reader->SetPaletteVariant("1000-Colors OFF");
  auto off = reader->Load();
  EXPECT_EQ(off->GetStdRGB(5, 0), (TCvStdRGBColor{0, 0, 255}));
  EXPECT_EQ(off->GetStdRGB(5, 199), (TCvStdRGBColor{0, 0, 255}));
  reader->SetPaletteVariant("1000-Colors ON");
  EXPECT_EQ(reader->Load()->GetStdRGB(5, 199), palette(68));
}

TEST(OpenAtariLinePalettes, PaletteMasterMarker) {
  TBytes file(36864, 0);
  for (size_t p = 0; p < 100; ++p) PutWord(file, 32768 + 32 * p, uint16_t(p % 8 << 8));
  PutWord(file, 32768 + 2, 0x0001);  // palette 0 is all zero but for this word
  PutWord(file, 35968, 0xFFFF);
  TOpened opened(file, "p.art");
  ASSERT_NE(opened.Top(), nullptr);
  EXPECT_EQ(opened.Top()->GetDescription(), "Atari ST 320x200x4 PaletteMaster image");
  auto bitmap = opened.Top()->Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 3), (TCvStdRGBColor{36, 0, 0}));  // palette 1
  EXPECT_EQ(bitmap->GetStdRGB(0, 16), (TCvStdRGBColor{0, 0, 0}));  // palette 8
  PutWord(file, 35968, 0xFFFE);
  EXPECT_TRUE(TCvAtariSTPaletteMasterEngine::Detect(*TExactSource(file, "p.art")).Empty());
}

TEST(OpenAtariLinePalettes, HighresMediumRegisters) {
  using H = TCvAtariSTHighresMediumEngine;
  const int32_t cases[][3] = {
      {0, 0, 3},  {79, 0, 3},  {80, 0, 7},  {639, 0, 31}, {0, 1, 0},   {7, 1, 0},  {8, 1, 4},
      {0, 2, 1},  {39, 2, 1},  {40, 2, 5},  {0, 3, 2},    {47, 3, 2},  {48, 3, 6}, {639, 3, 34},
  };
  for (const auto& c : cases) EXPECT_EQ(H::GetHighresMediumColorIndex(c[0], c[1]), c[2]) << c[0] << " " << c[1];
  EXPECT_THROW(H::GetHighresMediumColorIndex(0, 4), Exception);

  // Every pixel of frame 1 is value 0 and of frame 2 value 3; line 0's first
  // half sets register 3 to white, the second half register 2 to white too.
  TBytes file(92000, 0);
  for (size_t line = 1; line < 400; line += 2)
    std::fill_n(file.begin() + ptrdiff_t(line * 160), 160, 0xFF);
  PutWord(file, 64000 + 2 * 3, 0x0777);
  PutWord(file, 64000 + 70 + 2 * 2, 0x0777);
  PutWord(file, 64000 + 70 + 2 * 6, 0x0700);
  TOpened opened(file, "p.hrm");
  ASSERT_NE(opened.Top(), nullptr);
  TCvSourceEngine& reader = *opened.Top();
  EXPECT_EQ(reader.GetGeometryText(), "640x200x2@2");
  auto bitmap = reader.Load();
  ASSERT_NE(bitmap->Frames(), nullptr);
  const TCvBitmap& frame1 = *bitmap->Frames()->GetBitmap(0);
  const TCvBitmap& frame2 = *bitmap->Frames()->GetBitmap(1);
  EXPECT_EQ(frame1.GetStdRGB(0, 0), (TCvStdRGBColor{255, 255, 255}));
  EXPECT_EQ(frame2.GetStdRGB(0, 0), (TCvStdRGBColor{255, 255, 255}));
  EXPECT_EQ(frame2.GetStdRGB(48, 0), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{255, 255, 255}));
  // Full and no light shown in turn average to half the light: sRGB 188.
  EXPECT_EQ(bitmap->GetStdRGB(80, 0), (TCvStdRGBColor{188, 0, 0}));  // register 7 (black) and red
  EXPECT_EQ(bitmap->GetStdRGB(48, 0), (TCvStdRGBColor{255, 188, 188}));
  EXPECT_EQ(frame1.GetStdRGB(0, 1), (TCvStdRGBColor{0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Registration

TEST(OpenAtariPaint, RegisteredInTheirPlaces) {
  RegisterReaders();
  const char* const order[] = {
      "TCvAtariSTGFAArtist", "TCvAtariSTDEGASEngine", "TCvAtariSTSinbadSlideshowEngine",
      "TCvAtariSTDEGASCompressedEngine", "TCvAtariSTNEOchromeEngine", "TCvAtariSTFullscreenConstructionKitEngine",
      "TCvAtariSTCyberPaintCellEngine", "TCvAtariSTCrackArtEngine", "TCvAtariSTArtDirectorEngine",
      "TCvAtariSTEZArtProfessionalEngine", "TCvAtariSTDaliSD0Engine", "TCvAtariSTDaliSD1Engine",
      "TCvAtariSTDaliSD2Engine", "TCvAtariSTDaliLPKEngine", "TCvAtariSTDaliMPKEngine", "TCvAtariSTDaliHPKEngine",
      "TCvAtariSTZZROUGHEngine", "TCvAtariSTImagicEngine", "TCvAtariSTCOLRObjectEditorEngine",
      "TCvAtariSTColorSTarObjectEngine", "TCvAtariSTPabloPaintEngine", "TCvAtariSTPaintworksEngine",
      "TCvAtariSTGraphicsProcessorEngine", "TCvAtariSTSyntheticArtsEngine", "TCvAtariSTTinyEngine",
      "TCvAtariSTGFAArtistEngine", "TCvAtariSTPaletteMasterEngine", "TCvAtariSTHighresMediumEngine",
  };
  // These classes appear in this order, with nothing but other groups' readers between them.
  std::vector<std::string> registered;
  for (const TCvSourceEngineClass& c : SourceEngineRegistry())
    if (std::find(std::begin(order), std::end(order), c.ClassName) != std::end(order)) registered.push_back(c.ClassName);
  EXPECT_EQ(registered, std::vector<std::string>(std::begin(order), std::end(order)));
}

}  // namespace
