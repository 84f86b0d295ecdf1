// QuantumPaint reader: where a colour switches to its second word along the
// line, the records' rules, the end of the packed stream, the sizes of
// stored files, the 32-colour mode's palette or 24-bit result, and the mix
// of the two-frame mode. Whole pictures of the fixtures are compared in
// tests/readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AtariFileSupport.h"
#include "ReaderTestSupport.h"
#include "core/CvColor.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariSTQuantumPaint.h"

using namespace open_test;
using namespace atari_test;
using CvOpenPlatformAtariSTQuantumPaint::TCvAtariSTQuantumPaintEngine;

namespace {

// Reads the whole fixture from the atari-st folder under CV_TEST_DATA_DIR; a file that cannot be
// opened gives an empty vector, which the callers' size and acceptance asserts then catch.
TBytes QuantumFixture(const std::string& AName) {
  std::ifstream in(std::string(CV_TEST_DATA_DIR) + "/atari-st/" + AName, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file gets the same name, a.pbx, so differences in the result come from the bytes; a
// non-empty Detect result counts as accepted.
bool Accepted(const TBytes& AFile) {
  TExactSource source(AFile, "a.pbx");
  return !TCvAtariSTQuantumPaintEngine::Detect(*source).Empty();
}

// PackBits of AData: runs of two or more equal bytes, literals between.
TBytes PackBits(const TBytes& AData) {
  TBytes out;
  size_t i = 0;
  while (i < AData.size()) {
    size_t n = 1;
    while (i + n < AData.size() && AData[i + n] == AData[i] && n < 128) ++n;
    // A run of n equal bytes is written as the control 257 - n and then the byte: 2 bytes give
    // 255, and the longest run, 128, gives 129.
    if (n >= 2) {
      out.insert(out.end(), {uint8_t(257 - n), AData[i]});
      i += n;
      continue;
    }
    // A literal stops before the next pair of equal bytes.
    size_t end = i + 1;
    while (end < AData.size() && end - i < 128 && (end + 1 >= AData.size() || AData[end + 1] != AData[end])) ++end;
    // A literal of k bytes has the control k - 1, and the 128-byte cap keeps literal controls in
    // 0..127, apart from the run controls 129..255.
    out.push_back(uint8_t(end - i - 1));
    out.insert(out.end(), AData.begin() + long(i), AData.begin() + long(end));
    i = end;
  }
  return out;
}

// Builds the 128-byte header with the mode as a big-endian 32-bit value in bytes 0-3 (129 gives 00
// 00 00 81); packed files also get 0x80, 0x01 in bytes 4 and 5, the same marker Packed writes.
TBytes QuantumHeader(uint32_t AMode, bool APacked) {
  TBytes file(128, 0);
  for (int i = 0; i < 4; ++i) file[size_t(i)] = uint8_t(AMode >> (24 - 8 * i));
  if (APacked) {
    file[4] = 0x80;
    file[5] = 0x01;
  }
  return file;
}

// A 32-colour file of mode AMode (128 or 129), stored: AWord(frame, line,
// entry) gives the words, every pixel of line y has the value AValue(x, y).
template <class TWord, class TValue>
TBytes ColourLinesFile(uint32_t AMode, TWord AWord, TValue AValue) {
  // Stored layout is the header, then 200 lines of 32 palette words per frame (12800 bytes each),
  // then the 32000-byte screen: mode 128 gives 128 + 12800 + 32000 = 44928 bytes, and mode 129
  // adds a second frame for 57728.
  TBytes file = QuantumHeader(AMode, false);
  const int32_t frames = AMode == 129 ? 2 : 1;
  for (int32_t f = 0; f < frames; ++f)
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t i = 0; i < 32; ++i) {
        const uint16_t w = AWord(f, y, i);
        file.insert(file.end(), {uint8_t(w >> 8), uint8_t(w)});
      }
  // Each line holds 20 groups of 16 pixels, and each group is four plane words in turn, with plane
  // p carrying bit p of every pixel value.
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t group = 0; group < 20; ++group)
      for (int32_t plane = 0; plane < 4; ++plane) {
        uint16_t w = 0;
        for (int32_t bit = 0; bit < 16; ++bit)
          if ((AValue(group * 16 + bit, y) >> plane) & 1) w |= uint16_t(0x8000 >> bit);
        file.insert(file.end(), {uint8_t(w >> 8), uint8_t(w)});
      }
  return file;
}

// The same file packed: the palette area as it is, the screen down its columns.
TBytes Packed(const TBytes& AStored, int64_t AArea, int32_t AGroup) {
  // AArea is the palette size (12800 for one frame, 25600 for two) and is copied unchanged ahead
  // of the screen.
  TBytes body(AStored.begin() + 128, AStored.begin() + 128 + AArea);
  // With AGroup 8, plane takes the byte offsets 0, 2, 4, 6 of the four plane words in a group;
  // each such word column is written for all 200 lines, two bytes at a time, before the next
  // column starts.
  for (int32_t plane = 0; plane < AGroup; plane += 2)
    for (int32_t column = plane; column < 160; column += AGroup)
      for (int32_t y = 0; y < 200; ++y)
        for (int32_t k = 0; k < 2; ++k) body.push_back(AStored[size_t(128 + AArea + y * 160 + column + k)]);
  // Only the header is kept from the stored file, and the packed marker then overwrites whatever
  // bytes 4 and 5 held.
  TBytes file = AStored;
  file.resize(128);
  file[4] = 0x80;
  file[5] = 0x01;
  const TBytes packed = PackBits(body);
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

TEST(OpenAtariQuantumPaint, ColoursSwitchToTheirSecondWordAtTheirColumn) {
  struct TCase {
    int32_t Color, X, Entry;
  };
  const TCase cases[] = {{0, 75, 0},  {0, 76, 16},  {1, 79, 1},   {1, 80, 17},  {7, 139, 7},
                         {7, 140, 23}, {8, 167, 8}, {8, 168, 24}, {15, 231, 15}, {15, 232, 31}};
  // Colour c's second word is entry c + 16, used from the column given in each case onward; each
  // pair of cases pins both sides of a switch, such as 75 and 76 for colour 0.
  for (const TCase& c : cases)
    EXPECT_EQ(TCvAtariSTQuantumPaintEngine::GetQuantumPaintEntry(c.Color, c.X), c.Entry) << c.Color << " at " << c.X;

  // In a picture: colour 0 left of its column shows word 0, from it on word 16.
  const TBytes file = ColourLinesFile(
      128, [](int32_t, int32_t, int32_t i) { return uint16_t(i == 0 ? 0x700 : i == 16 ? 0x070 : 0x007); },
      [](int32_t, int32_t) { return 0; });
  // Every pixel is colour 0, word 0 is full red and word 16 is full green, and all other words are
  // blue, so reading a wrong entry shows up.
  TExactSource source(file, "a.pbx");
  ASSERT_FALSE(TCvAtariSTQuantumPaintEngine::Detect(*source).Empty());
  auto bitmap = MakeReader<TCvAtariSTQuantumPaintEngine>(*source)->Load();
  EXPECT_EQ(bitmap->GetStdRGB(75, 10), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(76, 10), (TCvStdRGBColor{0, 255, 0}));
}

TEST(OpenAtariQuantumPaint, RecordsAndSizesDecideAcceptance) {
  // The unchanged fixture is the baseline; each case below changes one word in a copy of it.
  const TBytes medium = QuantumFixture("quantumpaint_medium.pbx");
  ASSERT_EQ(medium.size(), 32512u);
  ASSERT_TRUE(Accepted(medium));
  struct TCase {
    const char* What;
    size_t Offset;
    uint16_t Word;
    bool Accepted;
  };
  // Records here are 48 bytes long from offset 128, so 128 + 48 + 2 is word 1 of record 1 and 128
  // + 2 * 48 + 44 is word 22 of record 2; the mode case writes 2 into bytes 2-3 of the 32-bit
  // mode.
  const TCase cases[] = {
      {"record 0 starts at line 1", 128 + 32, 1, false},
      {"record 0 not in use", 128 + 34, 0, false},
      {"a used record's word beyond 12 bits", 128 + 48 + 2, 0x1000, false},
      {"an unused record's word beyond 12 bits", 128 + 2 * 48 + 2, 0x1000, true},
      {"an unused record with word 22 set", 128 + 2 * 48 + 44, 1, false},
      {"a used record with word 23 set", 128 + 48 + 46, 1, false},
      {"mode 2", 2, 2, false},
  };
  for (const TCase& c : cases) {
    TBytes file = medium;
    PutWord(file, c.Offset, c.Word);
    EXPECT_EQ(Accepted(file), c.Accepted) << c.What;
  }
  // The stored size must match exactly: a file one byte longer or one byte shorter is refused.
  TBytes longer = medium;
  longer.push_back(0);
  EXPECT_FALSE(Accepted(longer));
  EXPECT_FALSE(Accepted(TBytes(medium.begin(), medium.end() - 1)));

  auto word = [](int32_t, int32_t y, int32_t i) { return uint16_t((y + i) & 0x777); };
  auto value = [](int32_t x, int32_t y) { return (x + y) & 15; };
  for (uint32_t mode : {128u, 129u}) {
    const TBytes file = ColourLinesFile(mode, word, value);
    // These sizes follow the layout traced in ColourLinesFile.
    EXPECT_EQ(file.size(), mode == 128 ? 44928u : 57728u);
    EXPECT_TRUE(Accepted(file)) << mode;
    TBytes bad = file;
    // bad.size() - 32000 - 2 is the word just before the screen, which is the last palette word of
    // the last frame; 0xF000 sets bits above the 12 that are allowed.
    PutWord(bad, bad.size() - 32000 - 2, 0xF000);  // the last palette word
    EXPECT_FALSE(Accepted(bad)) << mode;
  }
}

TEST(OpenAtariQuantumPaint, PackedStreamEndsExactlyAfterTheScreen) {
  const TBytes bands = QuantumFixture("quantumpaint_bands.pbx");
  ASSERT_TRUE(Accepted(bands));
  TBytes control = bands;
  control.push_back(0x00);  // a literal control with no byte after it: nothing more to read
  EXPECT_TRUE(Accepted(control));
  // A literal control 0 followed by a byte asks for one byte past the screen and is refused;
  // cutting off the last byte is refused as well.
  TBytes extra = bands;
  extra.insert(extra.end(), {0x00, 0x55});  // one byte more
  EXPECT_FALSE(Accepted(extra));
  EXPECT_FALSE(Accepted(TBytes(bands.begin(), bands.end() - 1)));

  // A run that goes one byte beyond the screen.
  const TBytes zeros = Packed(ColourLinesFile(128, [](int32_t, int32_t, int32_t) { return uint16_t(0x123); },
                                              [](int32_t, int32_t) { return 0; }),
                              12800, 8);
  // The body is 12800 palette bytes, which PackBits writes as 100 literals of 128, followed by
  // 32000 zeros written as 250 runs of 128, each with the control 129.
  ASSERT_TRUE(Accepted(zeros));
  ASSERT_GE(zeros[zeros.size() - 2], 129);  // the screen ends in a run of zeros
  TBytes overrun = zeros;
  // By the 257 - n rule, a control one lower is a run one byte longer, which reaches past the end
  // of the screen.
  overrun[overrun.size() - 2] = uint8_t(overrun[overrun.size() - 2] - 1);
  EXPECT_FALSE(Accepted(overrun));
}

TEST(OpenAtariQuantumPaint, ManyColoursGiveATrueColourPicture) {
  // 512 ST words over the lines: more than 256 colours.
  auto many = [](int32_t, int32_t y, int32_t i) {
    // n runs through all 512 values over the lines, and its three 3-bit fields become the red,
    // green and blue nibbles, so the picture needs more than 256 colours.
    const int32_t n = (y * 32 + i) % 512;
    return uint16_t((n >> 6) << 8 | ((n >> 3) & 7) << 4 | (n & 7));
  };
  // Only eight distinct words occur, since (y + i) % 8 picks one, so this picture fits a palette.
  auto few = [](int32_t, int32_t y, int32_t i) { return uint16_t(((y + i) % 8) * 0x110 + 1); };
  auto value = [](int32_t x, int32_t y) { return (x / 3 + y) & 15; };
  struct TCase {
    TBytes File;
    bool TrueColour;
  };
  const TCase cases[] = {{ColourLinesFile(128, many, value), true}, {ColourLinesFile(128, few, value), false}};
  for (const TCase& c : cases) {
    TExactSource source(c.File, "a.pbx");
    ASSERT_FALSE(TCvAtariSTQuantumPaintEngine::Detect(*source).Empty());
    auto reader = MakeReader<TCvAtariSTQuantumPaintEngine>(*source);
    EXPECT_EQ(reader->PlatformName(), "Atari ST");
    auto bitmap = reader->Load();
    // Only the many-colours file is expected to load as the 24-bit bitmap class.
    EXPECT_EQ(dynamic_cast<TCvBitmap24*>(bitmap.get()) != nullptr, c.TrueColour);
    // Either way every pixel shows the word its colour and column choose.
    for (int32_t y = 0; y < 200; y += 13)
      for (int32_t x = 0; x < 320; x += 7) {
        const int32_t color = value(x, y);
        const uint16_t w = c.TrueColour ? many(0, y, TCvAtariSTQuantumPaintEngine::GetQuantumPaintEntry(color, x))
                                        : few(0, y, TCvAtariSTQuantumPaintEngine::GetQuantumPaintEntry(color, x));
        const TCvStdRGBColor got = bitmap->GetStdRGB(x, y);
        // Each 3-bit ST level maps to one of eight steps from 0 to 255; for example, 0x700 gives
        // 255, 0, 0.
        const uint8_t levels[] = {0, 36, 73, 109, 146, 182, 219, 255};
        ASSERT_EQ(got, (TCvStdRGBColor{levels[w >> 8 & 7], levels[w >> 4 & 7], levels[w & 7]})) << x << ", " << y;
      }
  }
}

TEST(OpenAtariQuantumPaint, TwoFramesMixLinearly) {
  // Frame 1 reds, frame 2 blues (STE words), both changing along the lines.
  auto word = [](int32_t f, int32_t y, int32_t i) {
    // Frame 0 puts (y + i) & 15 in the red nibble and frame 1 puts (y / 13 + i) & 15 in the blue
    // nibble, so both use all four bits and change from line to line.
    return f == 0 ? uint16_t(((y + i) & 15) << 8) : uint16_t((y / 13 + i) & 15);
  };
  auto value = [](int32_t x, int32_t y) { return (x / 5 + y / 3) & 15; };
  const TBytes stored = ColourLinesFile(129, word, value);
  // With two frames the palette area is 2 * 12800 bytes.
  const TBytes packed = Packed(stored, 25600, 8);
  // The stored and the packed forms must give the same frames and the same mix.
  for (const TBytes* file : {&stored, &packed}) {
    TExactSource source(*file, "a.pbx");
    ASSERT_FALSE(TCvAtariSTQuantumPaintEngine::Detect(*source).Empty());
    auto reader = MakeReader<TCvAtariSTQuantumPaintEngine>(*source);
    EXPECT_EQ(reader->PlatformName(), "Atari STE");
    EXPECT_EQ(reader->FrameCount(), 2);
    auto bitmap = reader->Load();
    ASSERT_NE(bitmap->Frames(), nullptr);
    ASSERT_EQ(bitmap->Frames()->Count(), 2);
    const TCvBitmap& a = *bitmap->Frames()->GetBitmap(0);
    const TCvBitmap& b = *bitmap->Frames()->GetBitmap(1);
    int32_t failures = 0;
    for (int32_t y = 0; y < 200; y += 3)
      for (int32_t x = 0; x < 320; x += 3) {
        const int32_t entry = TCvAtariSTQuantumPaintEngine::GetQuantumPaintEntry(value(x, y), x);
        const uint16_t wa = word(0, y, entry), wb = word(1, y, entry);
        // An STE nibble keeps its low three bits as the high bits of the level and moves bit 3 to
        // the lowest bit: nibble 8 gives 1 * 17 = 17, nibble 7 gives 14 * 17 = 238, and nibble 15
        // gives 255.
        auto ste = [](int32_t ANibble) { return uint8_t((((ANibble & 7) << 1) | (ANibble >> 3 & 1)) * 17); };
        const TCvStdRGBColor ea = {ste(wa >> 8 & 15), 0, 0}, eb = {0, 0, ste(wb & 15)};
        TCvColor ca, cb, mix;
        ca.InitStdRGB(ea);
        cb.InitStdRGB(eb);
        // The expected pixel averages the two frame colours in linear light and converts the
        // result back, so rounding may differ by one per channel.
        mix.InitLinRGB(LinRGBAverage(ca.GetLinRGB(), cb.GetLinRGB()));
        const TCvStdRGBColor want = mix.GetStdRGB(), got = bitmap->GetStdRGB(x, y);
        const bool ok = a.GetStdRGB(x, y) == ea && b.GetStdRGB(x, y) == eb && std::abs(want.R - got.R) <= 1 &&
                        std::abs(want.G - got.G) <= 1 && std::abs(want.B - got.B) <= 1;
        // Only the first three bad pixels get a message, but any one of them fails the test.
        if (!ok && ++failures <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
      }
  }
  // The packed two-frame file also goes through the shared damage check for this engine class.
  ExpectReadersSurviveDamage(packed, "a.pbx",
                             {SourceEngineClass<TCvAtariSTQuantumPaintEngine>("TCvAtariSTQuantumPaintEngine")});
}

}  // namespace
