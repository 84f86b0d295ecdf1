// The Apple II, IIGS and MacPaint readers: every writer's file saved and
// opened again through the registry, screens and files built byte by byte
// from the formats' descriptions, and MacPaint files against netpbm.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "WesternWriterSupport.h"
#include "core/CvStream.h"
#include "platforms/western/CvOpenPlatformAppleII.h"
#include "platforms/western/CvPlatformApple.h"
#include "platforms/western/CvSavePlatformAppleII.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace apple_ii_readers_test {

using namespace open_test;
using namespace CvOpenPlatformAppleII;
using namespace CvSavePlatformAppleII;
using western_writer_test::Convert;
using western_writer_test::Gradient;
using western_writer_test::TRun;
namespace fs = std::filesystem;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;
using F = TCvDetectFlag;

// Registers the Apple II source engines through RegisterOnce, keyed by the engine name given. The
// registry-based tests call this before they look engines up.
void RegisterReaders() { RegisterOnce("TCvAppleIILREngine", RegisterAppleIISourceEngines); }

// Splits 0xRRGGBB into its three bytes.
TCvStdRGBColor Std(uint32_t ARGB) { return {uint8_t(ARGB >> 16), uint8_t(ARGB >> 8), uint8_t(ARGB)}; }

// A IIGS colour word's colour: each 4-bit level times 17.
TCvStdRGBColor IIGS(uint16_t AWord) {
  // A IIGS colour word holds the levels as 0x0RGB. Multiplying by 17 maps 0..15 onto 0..255, so
  // 0xF gives 255 and 0x8 gives 136.
  return {uint8_t(((AWord >> 8) & 15) * 17), uint8_t(((AWord >> 4) & 15) * 17), uint8_t((AWord & 15) * 17)};
}

// Writes a word little-endian at AAt. at() throws if the position is past the buffer.
void PutWord(TBytes& AOut, size_t AAt, uint16_t AWord) {
  AOut.at(AAt) = uint8_t(AWord);
  AOut.at(AAt + 1) = uint8_t(AWord >> 8);
}
// Appends a word low byte first, as the IIGS structures built below expect.
void AppendWord(TBytes& AOut, uint16_t AWord) {
  AOut.push_back(uint8_t(AWord));
  AOut.push_back(uint8_t(AWord >> 8));
}
// Concatenation. A is taken by value, so the left operand is copied and then extended.
TBytes operator+(TBytes A, const TBytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// PackBytes of literal runs only: every byte of AData is in the file.
TBytes Literal(const TBytes& AData) {
  // Chunks of at most 64 bytes, each led by the flag n−1. A 160-byte row becomes flags 63, 63 and
  // 31, which is 163 bytes in all.
  TBytes out;
  for (size_t at = 0; at < AData.size(); at += 64) {
    const size_t n = std::min<size_t>(64, AData.size() - at);
    out.push_back(uint8_t(n - 1));
    out.insert(out.end(), AData.begin() + long(at), AData.begin() + long(at + n));
  }
  return out;
}
// Uses the library's own packer, so its runs and patterns are what the readers must decode.
TBytes Packed(const TBytes& AData) {
  TBytes out;
  CvPlatformApple::PackBytes(out, AData.data(), AData.size());
  return out;
}

// A reader of class R over AFile, loaded.
template <class R>
struct TOpened {
  // Runs Detect before building the reader, so Detected records what Detect reports on the same
  // bytes the reader then loads.
  TOpened(const TBytes& AFile, const std::string& AName) : Source(AFile, AName) {
    Detected = R::Detect(*Source);
    Engine = MakeReader<R>(*Source);
    Bitmap = Engine->Load();
  }
  TExactSource Source;
  TCvDetectResult Detected;
  std::unique_ptr<TCvSourceEngine> Engine;
  std::unique_ptr<TCvBitmap> Bitmap;
};

// ---------------------------------------------------------------------------
// Round trips: each writer's files saved into a folder and opened again
// through the registry show the writer's preview colour for colour.

TBitmap32 Noise(int32_t AWidth, int32_t AHeight) {
  // The fixed seed makes the picture repeatable between runs.
  std::mt19937 random(7);
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      picture.SetPixel(x, y, CvColor32(uint8_t(random()), uint8_t(random()), uint8_t(random())));
  return picture;
}

// One writer case: how to build the engine, the picture to convert, and the options to set before
// converting.
struct TRoundTrip {
  const char* Name;
  std::function<std::unique_ptr<TCvDestEngine>()> Engine;
  TBitmap32 Picture;
  std::function<void(TCvDestEngineOptions&)> SetUp;
  const char* Extension;  // of the file written
  const char* Reader;     // the candidate that opens it
  std::string Title;      // the title text it shows
};

// Returns a factory, so each case builds a fresh engine when the loop runs it.
template <class E>
std::function<std::unique_ptr<TCvDestEngine>()> Make() {
  return [] { return std::make_unique<E>(); };
}

// Captures the values by copy, so the returned setter can outlive the call.
std::function<void(TCvDestEngineOptions&)> Palette(T AType, M AMode, const std::string& AComment = "") {
  return [=](TCvDestEngineOptions& O) {
    O.SetPaletteType(AType);
    O.SetPaletteMode(AMode);
    O.SetComment(AComment);
  };
}

// Each case is converted by its writer, saved to a temporary folder, and found again by path
// through the registry. It must load with the same colours as the writer's preview and show the
// expected title.
TEST(AppleIIRoundTrip, EveryModesFileOpensAsItsPreview) {
  RegisterReaders();
  // Two bands of 16 colours share two line palettes; 8 colours of noise a
  // line need a palette per line (few colours a line keep the test quick).
  TBitmap32 bands(16, 40);
  // Rows 0–19 hold sixteen red levels 0, 17, …, 255, and rows 20–39 hold the same levels in blue.
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 16; ++x)
      bands.SetPixel(x, y, y < 20 ? CvColor32(uint8_t(17 * x), 0, 0) : CvColor32(0, 0, uint8_t(17 * x)));
  // The title is given in UTF-8. The expected title of the case that uses it is the same UTF-8
  // text, so the reader must convert the stored text back.
  const auto noPrevLines = [](TCvDestEngineOptions& O) {
    O.SetPrevLines(0);
    O.SetComment("Gradient \xC3\xA9t\xC3\xA9");  // é: ANSI in the file
  };
  const TRoundTrip cases[] = {
      {"LR colour", Make<TCvAppleII40x48Engine>(), Gradient(40, 48), Palette(T::ptAppleIIJace, M::pmColor), "slo",
       "TCvAppleIILREngine", ""},
      {"LR gray", Make<TCvAppleII40x48Engine>(), Gradient(40, 48), Palette(T::ptAppleIIKegs32, M::pmGray), "slo",
       "TCvAppleIILREngine", ""},
      {"LR black/white", Make<TCvAppleII40x48Engine>(), Gradient(40, 48),
       Palette(T::ptAppleIIWikipedia, M::pmBlackWhite), "slo", "TCvAppleIILREngine", ""},
      {"DLR colour", Make<TCvAppleII80x48Engine>(), Gradient(80, 48), Palette(T::ptAppleIIQuorvane, M::pmColor),
       "dlo", "TCvAppleIIDLREngine", ""},
      {"DLR gray", Make<TCvAppleII80x48Engine>(), Gradient(80, 48), Palette(T::ptAppleIINewAppleWin, M::pmGray),
       "dlo", "TCvAppleIIDLREngine", ""},
      {"DLR black/white", Make<TCvAppleII80x48Engine>(), Gradient(80, 48),
       Palette(T::ptAppleIICiderPress, M::pmBlackWhite), "dlo", "TCvAppleIIDLREngine", ""},
      {"DHR colour", Make<TCvAppleII140x192x4Engine>(), Gradient(140, 192),
       Palette(T::ptAppleIIToHgrDHGR, M::pmColor), "dhgr", "TCvAppleIIeDHRColorEngine", ""},
      {"DHR gray", Make<TCvAppleII140x192x4Engine>(), Gradient(140, 192),
       Palette(T::ptAppleIISuperConvert, M::pmGray), "dhgr", "TCvAppleIIeDHRColorEngine", ""},
      {"DHR black/white", Make<TCvAppleII140x192x4Engine>(), Gradient(140, 192),
       Palette(T::ptAppleIIOldAppleWin, M::pmBlackWhite), "dhgr", "TCvAppleIIeDHRColorEngine", ""},
      {"HR", Make<TCvAppleII280x192x1Engine>(), Gradient(280, 192), [](TCvDestEngineOptions&) {}, "hgr",
       "TCvAppleIIHRBWEngine", ""},
      {"DHR 560", Make<TCvAppleII560x192x1Engine>(), Gradient(560, 192), [](TCvDestEngineOptions&) {}, "dhgr",
       "TCvAppleIIeDHRBWEngine", ""},
      {"IIGS one palette", Make<TCvAppleIIGS320x200x4Engine>(), Gradient(24, 30),
       [](TCvDestEngineOptions& O) { O.SetComment("One palette"); }, "shr", "TCvAppleIIGSAPFEngine",
       "One palette"},
      {"IIGS shared palettes", Make<TCvAppleIIGS320x200x4x3200Engine>(), bands,
       [](TCvDestEngineOptions& O) {
         O.SetPrevLines(0);
         // The padded title must come back trimmed to "Bands".
         O.SetComment("  Bands  ");
       },
       "shr", "TCvAppleIIGSAPFEngine", "Bands"},
      {"IIGS per line", Make<TCvAppleIIGS320x200x4x3200Engine>(), Noise(8, 40), noPrevLines, "32k",
       "TCvAppleIIGSAPFEngine", "Gradient \xC3\xA9t\xC3\xA9"},
  };
  for (const TRoundTrip& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = c.Engine();
    // Convert returns the written streams together with the writer's options and its preview
    // (Result).
    const TRun run = Convert(*engine, c.Picture, c.SetUp);
    ASSERT_EQ(run.Streams->Count(), 1);
    ASSERT_EQ(run.Streams->GetExtension(0), c.Extension);
    const TCvStream& stream = *run.Streams->GetStream(0);
    TTempFolder folder;
    const fs::path path =
        folder.Write(std::string("picture.") + c.Extension, TBytes(stream.Memory(), stream.Memory() + stream.Size()));
    std::unique_ptr<TCvFileLoadSource> source;
    // Lists every native engine that might open the saved file. The source it fills in has to stay
    // alive while the engines are used.
    std::unique_ptr<TCvSourceEngineList> engines = FindNativeEngines(path, source);
    TCvSourceEngine* reader = nullptr;
    for (int32_t i = 0; i < engines->GetCount() && !reader; ++i) {
      TCvSourceEngine* candidate = engines->GetEngine(i);
      // The type name from typeid contains the class name, so a substring test picks out the
      // expected candidate among the list.
      const std::string name = typeid(*candidate).name();
      if (name.find(c.Reader) != std::string::npos) reader = candidate;
    }
    ASSERT_NE(reader, nullptr);
    // The reader is given the palette type the writer used; otherwise it would decode with a
    // different colour table and the comparison would fail.
    reader->SetPaletteType(run.Options->PaletteType());
    const std::unique_ptr<TCvBitmap> opened = reader->Load();
    ExpectSameColors(*run.Result, *opened);
    EXPECT_EQ(reader->Comment(), c.Title);
  }
}

// ---------------------------------------------------------------------------
// 8-bit screens built byte by byte

size_t HiresRow(int32_t AY) { return AppleIIHiresRowOffset(AY); }

// The expected pairs are (x, colour number) on row 5. The loop below checks only that every other
// pixel past x=7 stays black; pixels 0–7 that are not listed are left unchecked.
TEST(AppleIIScreenFiles, HiresMiddlePairTakesEachBytesHueSet) {
  TBytes file(8192, 0);
  // Group 0: a's dot 6 alone (high bit clear), b's high bit set: pair 3
  // shows violet then blue. Group 1: b's dot 0 alone: green then orange.
  // Group 2: a's dot 0 with its high bit: blue twice.
  file[HiresRow(5) + 0] = 0x40;
  file[HiresRow(5) + 1] = 0x80;
  file[HiresRow(5) + 3] = 0x81;
  file[HiresRow(5) + 4] = 0x81;
  TOpened<TCvAppleIIHRColorEngine> opened(file, "pair.hgr");
  // An 8192-byte .hgr file is accepted by the colour reader on size and extension.
  EXPECT_EQ(opened.Detected, F::ExactSize | F::Extension);
  // The black-and-white reader refuses this file because screen bytes here have bit 7 set, which
  // is the case the next test checks.
  EXPECT_TRUE(TCvAppleIIHRBWEngine::Detect(*opened.Source).Empty());
  ASSERT_NE(dynamic_cast<TCvBitmap4*>(opened.Bitmap.get()), nullptr);
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {6, 3}, {7, 6}, {5, 0}, {8, 0}, {20, 12}, {21, 9}, {28, 6}, {29, 6}, {30, 0}};
  for (const auto& [x, colour] : expected) EXPECT_EQ(opened.Bitmap->GetPixel(x, 5), colour) << x;
  for (int32_t x = 0; x < 280; ++x) {
    if (x > 7 && (x < 20 || x > 21) && (x < 28 || x > 29)) {
      ASSERT_EQ(opened.Bitmap->GetPixel(x, 5), 0) << x;
    }
  }
}

TEST(AppleIIScreenFiles, HiresBlackAndWhiteRefusesBit7OnScreenOnly) {
  TBytes file(8192, 0);
  // 0x05 sets bits 0 and 2 of byte 3. Byte 3 covers dots 21–27, so dots 21 and 23 are white and
  // dot 22 is black.
  file[HiresRow(64) + 3] = 0x05;  // dots 21 and 23 of row 64
  TExactSource plain(file, "picture.hgr");
  EXPECT_EQ(TCvAppleIIHRBWEngine::Detect(*plain), F::ExactSize | F::Extension);
  const std::unique_ptr<TCvBitmap> bitmap = MakeReader<TCvAppleIIHRBWEngine>(*plain)->Load();
  EXPECT_EQ(bitmap->GetStdRGB(21, 64), Std(0xFFFFFF));
  EXPECT_EQ(bitmap->GetStdRGB(22, 64), Std(0x000000));
  EXPECT_EQ(bitmap->GetStdRGB(23, 64), Std(0xFFFFFF));
  // The first 1024 bytes hold every kind of row start and hole.
  for (size_t at = 0; at < 1024; ++at) {
    TBytes marked = file;
    marked[at] |= 0x80;
    TExactSource source(marked, "picture.hgr");
    const bool screenByte = at % 128 < 120;
    ASSERT_EQ(TCvAppleIIHRBWEngine::Detect(*source).Empty(), screenByte) << at;
    ASSERT_FALSE(TCvAppleIIHRColorEngine::Detect(*source).Empty());
  }
}

// The expected colours show that the first 8192 bytes are read as the aux bank and the second 8192
// as the main bank. For example, pixel 6 comes from file[8192+row+1] = 0x78, whose bits 3–6 are
// all set, giving colour 15.
TEST(AppleIIScreenFiles, DoubleHiresNibblesAreRotated) {
  TBytes file(16384, 0);
  // Row 1, group 0: pixel 0 = dots 0001 (colour 2), pixel 1 = dots 1000
  // across aux bits 4-6 and main bit 0 (colour 1), pixel 6 = main[1] bits 3-6.
  const size_t row = HiresRow(1);
  file[row] = 0x01;
  file[8192 + row] = 0x01;
  file[8192 + row + 1] = 0x78;
  TOpened<TCvAppleIIeDHRColorEngine> colour(file, "picture.dhr");
  // For a .dhr name the colour reader reports only the exact size, while the 560-dot reader also
  // claims the extension.
  EXPECT_EQ(colour.Detected, TCvDetectResult(F::ExactSize));
  EXPECT_EQ(TCvAppleIIeDHRBWEngine::Detect(*colour.Source), F::ExactSize | F::Extension);
  EXPECT_EQ(colour.Bitmap->GetPixel(0, 1), 2);
  EXPECT_EQ(colour.Bitmap->GetPixel(1, 1), 1);
  EXPECT_EQ(colour.Bitmap->GetPixel(6, 1), 15);
  EXPECT_EQ(colour.Bitmap->GetPixel(2, 1), 0);
  TOpened<TCvAppleIIeDHRBWEngine> mono(file, "picture.dhr");
  // The mono dots follow the bank interleave: aux[0] covers dots 0–6, main[0] covers 7–13, aux[1]
  // covers 14–20 and main[1] covers 21–27. So bit 0 of aux[0] gives dot 0, bit 0 of main[0] gives
  // dot 7, and bits 3–6 of 0x78 in main[1] give dots 24–27.
  for (int32_t x : {0, 7, 24, 25, 26, 27}) EXPECT_EQ(mono.Bitmap->GetPixel(x, 1), 1) << x;
  EXPECT_EQ(mono.Bitmap->GetPixel(1, 1), 0);
}

// ---------------------------------------------------------------------------
// PackBytes

std::vector<int32_t> Unpack(const TBytes& AData) {
  // Decodes with the library's reader. The 100000 cap ends the loop if the reader never reports
  // the end of its data, and int32_t values make failures print as numbers.
  TCvPackBytesReader reader;
  reader.Init(AData.data(), int64_t(AData.size()));
  std::vector<int32_t> out;
  uint8_t b;
  while (out.size() < 100000 && reader.ReadByte(b)) out.push_back(b);
  return out;
}

// 0x80 is kind 2 with count 1, so the pattern appears once. 0xC1 is kind 3 with count 2, giving 8
// sevens. In the fifth case a 3-byte literal is followed by 0x40, a single 6. In the last case
// 0x03 asks for four literal bytes but only two follow; the reader gives those two and stops.
TEST(AppleIIGSPackBytes, FlagsGiveTheirRuns) {
  const std::vector<std::pair<TBytes, std::vector<int32_t>>> cases = {
      {{0x80, 1, 2, 3, 4}, {1, 2, 3, 4}},
      {{0xC1, 7}, {7, 7, 7, 7, 7, 7, 7, 7}},
      {{0x42, 5}, {5, 5, 5}},
      {{0x81, 1, 2, 3, 4}, {1, 2, 3, 4, 1, 2, 3, 4}},
      {{0x02, 9, 8, 7, 0x40, 6}, {9, 8, 7, 6}},
      {{0x03, 9, 8}, {9, 8}},  // cut short
  };
  for (const auto& [packed, expected] : cases) EXPECT_EQ(Unpack(packed), expected) << int(packed[0]);
}

// Lines of 1–700 bytes mix noise, copies of the byte four back (which form patterns) and a
// constant for the line (which forms runs). UnpacksToExactly must accept the true length and
// reject one byte less.
TEST(AppleIIGSPackBytes, WritersLinesUnpackByteForByte) {
  std::mt19937 random(3);
  for (int32_t line = 0; line < 40; ++line) {
    TBytes data(size_t(1 + random() % 700));
    for (size_t i = 0; i < data.size(); ++i)
      data[i] = random() % 3 == 0 ? uint8_t(random()) : (i >= 4 && random() % 2 ? data[i - 4] : uint8_t(line));
    const TBytes packed = Packed(data);
    EXPECT_EQ(Unpack(packed), std::vector<int32_t>(data.begin(), data.end())) << line;
    EXPECT_TRUE(UnpacksToExactly(packed.data(), int64_t(packed.size()), int64_t(data.size())));
    EXPECT_FALSE(UnpacksToExactly(packed.data(), int64_t(packed.size()), int64_t(data.size()) - 1));
  }
}

// Detect counts run by run: on any bytes it must agree with the reader.
TEST(AppleIIGSPackBytes, CountingAgreesWithReading) {
  std::mt19937 random(11);
  for (int32_t round = 0; round < 300; ++round) {
    TBytes data(size_t(random() % 40));
    for (uint8_t& b : data) b = uint8_t(random());
    const int64_t length = int64_t(Unpack(data).size());
    EXPECT_EQ(PackBytesLength(data.data(), int64_t(data.size()), 100000), length) << round;
    EXPECT_TRUE(UnpacksToExactly(data.data(), int64_t(data.size()), length));
  }
}

// ---------------------------------------------------------------------------
// IIGS screen dumps and 200-palette files

// 200 rows whose pixel x shows table entry x % 16.
TBytes EntryRows() {
  // Each byte holds pixel 2i in its high nibble and pixel 2i+1 in its low nibble. For example, i=7
  // gives 0xEF, so pixels 14 and 15 show entries 14 and 15.
  TBytes pixels(32000);
  for (size_t y = 0; y < 200; ++y)
    for (size_t i = 0; i < 160; ++i) pixels[y * 160 + i] = uint8_t(((2 * i) % 16) << 4 | ((2 * i + 1) % 16));
  return pixels;
}

// Layout of the 32768-byte dump: 32000 pixel bytes, then 200 control bytes from 32000, then
// sixteen 32-byte tables from 32256. Table 0 sits at 32256 and table 1 at 32288.
TEST(AppleIIGSScreens, DumpOfTableZeroIsSortedFourBits) {
  TBytes dump = EntryRows();
  dump.resize(32768, 0);
  // Table 0: 16 colours out of order; table 1 would be white. Control
  // bytes select table 0 with their high bits set (ignored).
  const uint16_t words[16] = {0x0F00, 0x0000, 0x00F0, 0x0888, 0x000F, 0x0FFF, 0x0F0F, 0x0444,
                              0x0123, 0x0321, 0x0ABC, 0x0CBA, 0x0700, 0x0070, 0x0007, 0x0999};
  for (size_t i = 0; i < 16; ++i) {
    PutWord(dump, 32256 + 2 * i, words[i]);
    PutWord(dump, 32288 + 2 * i, 0x0FFF);
  }
  for (size_t y = 0; y < 200; ++y) dump[32000 + y] = 0xF0;
  const TBytes packed = Packed(dump);
  // The raw dump is accepted on size and extension. The packed dump, which is no longer 32768
  // bytes, is also reported with content evidence.
  for (const auto& [file, evidence] :
       {std::pair{dump, F::ExactSize | F::Extension}, std::pair{packed, F::ExactSize | F::Content | F::Extension}}) {
    SCOPED_TRACE(file.size());
    TOpened<TCvAppleIIGS3200Engine> opened(file, "dump.shr");
    EXPECT_EQ(opened.Detected, evidence);
    ASSERT_NE(dynamic_cast<TCvBitmap4*>(opened.Bitmap.get()), nullptr);
    const TCvPalette256& palette = *opened.Engine->Palette();
    ASSERT_EQ(palette.Count(), 16);
    // The reader's 16-entry palette must come out ordered by linear gray. The next check shows
    // that each pixel keeps its true colour whatever the order.
    for (int32_t i = 1; i < 16; ++i) EXPECT_LE(palette.GetLinGray(i - 1), palette.GetLinGray(i));
    for (int32_t x = 0; x < 320; x += 7) EXPECT_EQ(opened.Bitmap->GetStdRGB(x, 199), IIGS(words[x % 16])) << x;
  }
}

// A 200-palette file: row y's entry i is colour AColour(y, i), tables reversed.
TBytes Tables200(const std::function<uint16_t(int32_t, int32_t)>& AColour) {
  // Row y's table fills bytes 32y to 32y+31, with entry i at offset 30−2i. Entry 0 is therefore
  // the last word and entry 15 the first.
  TBytes tables(6400);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t i = 0; i < 16; ++i) PutWord(tables, size_t(32 * y + 30 - 2 * i), AColour(y, i));
  return tables;
}

TEST(AppleIIGSScreens, ThreeThousandTwoHundredColoursStayTwentyFourBits) {
  // The colour 16y+i reaches at most 3199 (0xC7F), so every word still fits in 12 bits, and all
  // 3200 colours differ.
  const auto colour = [](int32_t y, int32_t i) { return uint16_t(16 * y + i); };
  // Four header bytes, followed by the 6400 table bytes and then the packed rows.
  TBytes file = {0xC1, 0xD0, 0xD0, 0x00};
  TBytes pixels;
  const TBytes rows = EntryRows(), tables = Tables200(colour);
  for (size_t y = 0; y < 200; ++y) pixels = pixels + Literal(TBytes(rows.begin() + long(160 * y), rows.begin() + long(160 * y + 160)));
  file.insert(file.end(), tables.begin(), tables.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  TOpened<TCvAppleIIGS3201Engine> opened(file, "many.3201");
  EXPECT_EQ(opened.Detected, TCvDetectResult(F::ExactSize | F::Content));
  ASSERT_NE(dynamic_cast<TCvBitmap24*>(opened.Bitmap.get()), nullptr);
  // With 3200 distinct colours the picture loads as 24-bit and the palette stays empty.
  EXPECT_EQ(opened.Engine->Palette()->Count(), 0);
  for (int32_t y = 0; y < 200; y += 13)
    for (int32_t x = 0; x < 320; x += 11) ASSERT_EQ(opened.Bitmap->GetStdRGB(x, y), IIGS(colour(y, x % 16)));
  // Cut inside row 150: the rest of that row and the rows after stay black.
  // Rows of 163 bytes: three flags and 160 literal bytes.
  TBytes cut(file.begin(), file.begin() + 6404 + 150 * 163 + 1 + 20);
  TOpened<TCvAppleIIGS3201Engine> shortFile(cut, "cut.3201");
  // Detect refuses the cut file, yet Load still yields the rows decoded before the cut.
  EXPECT_TRUE(shortFile.Detected.Empty());
  EXPECT_EQ(shortFile.Bitmap->GetStdRGB(9, 150), IIGS(colour(150, 9)));
  EXPECT_EQ(shortFile.Bitmap->GetStdRGB(319, 150), Std(0));
  EXPECT_EQ(shortFile.Bitmap->GetStdRGB(0, 199), Std(0));
}

TEST(AppleIIGSScreens, Sh3TablesRunBackwards) {
  // Entry i of every row: a gray of level i, but row 1 swaps entries 0 and 15.
  const auto colour = [](int32_t y, int32_t i) {
    // Gray level times 0x111 gives 0xLLL. For example, level 3 gives 0x333.
    const int32_t level = y == 1 ? (i == 0 ? 15 : i == 15 ? 0 : i) : i;
    return uint16_t(level * 0x111);
  };
  // The file is 32000 pixel bytes followed by the 6400-byte tables, with no control bytes between
  // them.
  TBytes file = EntryRows();
  const TBytes tables = Tables200(colour);
  file.insert(file.end(), tables.begin(), tables.end());
  TOpened<TCvAppleIIGSSh3Engine> opened(file, "gray.sh3");
  EXPECT_EQ(opened.Detected, F::ExactSize | F::Extension);
  ASSERT_NE(dynamic_cast<TCvBitmap4*>(opened.Bitmap.get()), nullptr);
  // Row 1's entry 0 is white, and it is shown as index 15, the index white has in row 0. So one
  // palette serves all rows, and the index follows the colour rather than the row's entry number.
  EXPECT_EQ(opened.Bitmap->GetPixel(0, 0), 0);
  EXPECT_EQ(opened.Bitmap->GetPixel(15, 0), 15);
  EXPECT_EQ(opened.Bitmap->GetPixel(0, 1), 15);
  EXPECT_EQ(opened.Bitmap->GetStdRGB(3, 1), IIGS(0x333));
}

TEST(AppleIIGSScreens, PaintworksHas396Rows) {
  // The first 32 bytes hold entries 0x0F00 to 0x0F0F, and the remaining bytes of the 546-byte
  // header stay zero.
  TBytes file(546, 0);
  for (size_t i = 0; i < 16; ++i) PutWord(file, 2 * i, uint16_t(0x0F00 + i));
  // 63360 bytes are 396 rows of 160. Every row is 0x12 except the last, which is 0xFE.
  TBytes pixels(63360, 0x12);
  std::fill(pixels.end() - 160, pixels.end(), uint8_t(0xFE));
  const TBytes packed = Packed(pixels);
  file.insert(file.end(), packed.begin(), packed.end());
  TOpened<TCvAppleIIGSPntEngine> opened(file, "tall.pnt");
  EXPECT_EQ(opened.Detected, F::ExactSize | F::Content | F::Extension);
  EXPECT_EQ(opened.Engine->GetDescription(), "Apple IIGS 320x396x4 Paintworks image");
  ASSERT_EQ(opened.Bitmap->Height(), 396);
  // In row 394, byte 0x12 puts entry 1 at pixel 0. In row 395, byte 0xFE puts entry 14 at pixel 1.
  EXPECT_EQ(opened.Bitmap->GetStdRGB(0, 394), IIGS(0x0F01));
  EXPECT_EQ(opened.Bitmap->GetStdRGB(1, 395), IIGS(0x0F0E));
  file.push_back(0);  // a flag byte with nothing after it ends the stream as well
  EXPECT_FALSE(TCvAppleIIGSPntEngine::Detect(*TExactSource(file, "tall.pnt")).Empty());
  file.push_back(0);
  // With two trailing zeros, the first is a one-byte literal flag that takes the second as its
  // byte. That decodes past the 63360 bytes, so Detect refuses.
  EXPECT_TRUE(TCvAppleIIGSPntEngine::Detect(*TExactSource(file, "tall.pnt")).Empty());
}

// ---------------------------------------------------------------------------
// Apple Preferred Format

TBytes Block(const std::string& AName, const TBytes& APayload) {
  // The 4-byte little-endian length counts itself, the name-length byte, the name and the payload.
  // For example, "NOTE" with 10 payload bytes gives 4+1+4+10 = 19.
  TBytes out(4);
  const uint32_t length = uint32_t(5 + AName.size() + APayload.size());
  for (size_t i = 0; i < 4; ++i) out[i] = uint8_t(length >> (8 * i));
  out.push_back(uint8_t(AName.size()));
  out.insert(out.end(), AName.begin(), AName.end());
  out.insert(out.end(), APayload.begin(), APayload.end());
  return out;
}

struct TApfLine {
  uint16_t Mode;
  TBytes Pixels;  // unpacked
};

// The payload is: master mode, width, table count, the tables, line count, one (packed length,
// mode) pair per line, and then all the packed lines in order.
TBytes MainBlock(uint16_t AMasterMode, uint16_t AWidth, const std::vector<std::vector<uint16_t>>& ATables,
                 const std::vector<TApfLine>& ALines) {
  TBytes payload;
  AppendWord(payload, AMasterMode);
  AppendWord(payload, AWidth);
  AppendWord(payload, uint16_t(ATables.size()));
  for (const auto& table : ATables)
    for (uint16_t word : table) AppendWord(payload, word);
  AppendWord(payload, uint16_t(ALines.size()));
  TBytes packed;
  for (const TApfLine& line : ALines) {
    const TBytes p = Packed(line.Pixels);
    AppendWord(payload, uint16_t(p.size()));
    AppendWord(payload, line.Mode);
    packed.insert(packed.end(), p.begin(), p.end());
  }
  payload.insert(payload.end(), packed.begin(), packed.end());
  return Block("MAIN", payload);
}

// Entry i is ABase + 0x11×i. For example, Table(0x100) has 0x1FF as entry 15.
std::vector<uint16_t> Table(uint16_t ABase) {
  std::vector<uint16_t> table;
  for (uint16_t i = 0; i < 16; ++i) table.push_back(uint16_t(ABase + 0x11 * i));
  return table;
}

TEST(AppleIIGSAPF, NoteMultipaletteAndBlockList) {
  std::vector<TApfLine> lines(3, TApfLine{0, TBytes(4, 0x01)});
  TBytes note;
  AppendWord(note, 8);
  // Eight bytes, matching the length word: a space, é, t, é, a space, 1 and two spaces. The
  // expected comment shows the text converted to UTF-8 and trimmed at both ends.
  const std::string text = " \xE9t\xE9 1  ";  // ANSI
  note.insert(note.end(), text.begin(), text.end());
  note.push_back('x');  // beyond the length
  TBytes multipal;
  // The MULTIPAL block holds a count of three, then one table per row, built on bases 0, 0x100 and
  // 0x200.
  AppendWord(multipal, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (uint16_t word : Table(uint16_t(0x100 * y))) AppendWord(multipal, word);
  const TBytes file = MainBlock(0, 8, {Table(0)}, lines) + Block("NOTE", note) + Block("PATS", {1, 2, 3}) +
                      Block("MULTIPAL", multipal);
  TOpened<TCvAppleIIGSAPFEngine> opened(file, "picture.gs");
  EXPECT_EQ(opened.Detected, F::ExactSize | F::Content | F::Extension);
  EXPECT_EQ(opened.Engine->Comment(), "\xC3\xA9t\xC3\xA9 1");
  // Details lists the block names in file order, including PATS, which the picture does not use.
  EXPECT_EQ(opened.Engine->Details(), "MAIN NOTE PATS MULTIPAL");
  EXPECT_EQ(opened.Engine->GetDescription(), "Apple IIGS 8x3x4 APF multipalette image");
  EXPECT_EQ(opened.Engine->DefaultExtension(), ".32k");
  // Each row takes its own table: entry 1 of table y.
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(opened.Bitmap->GetStdRGB(1, y), IIGS(uint16_t(0x100 * y + 0x11))) << y;

  TBytes longer = file;
  longer.push_back(0);
  // One byte beyond the last block is enough for Detect to refuse.
  EXPECT_TRUE(TCvAppleIIGSAPFEngine::Detect(*TExactSource(longer, "picture.gs")).Empty());
  // The SuperConvert block's text is taken up to its zero byte, so the trailing 'z' is not part of
  // the comment.
  const TBytes superConvert = MainBlock(0, 8, {Table(0)}, lines) + Block("SuperConvert", {'v', '2', 0, 'z'});
  TOpened<TCvAppleIIGSAPFEngine> converted(superConvert, "picture.bin");
  EXPECT_EQ(converted.Detected, F::ExactSize | F::Content);
  EXPECT_EQ(converted.Engine->Comment(), "SuperConvert v2");
  EXPECT_EQ(converted.Engine->GetDescription(), "Apple IIGS 8x3x4 APF image");
  EXPECT_EQ(converted.Engine->DefaultExtension(), ".shr");
}

TEST(AppleIIGSAPF, RowInAnotherResolutionEndsThePicture) {
  std::vector<TApfLine> lines;
  for (uint16_t y = 0; y < 14; ++y) lines.push_back({uint16_t(y == 10 ? 0x80 : y % 2), TBytes(3, 0x5F)});
  const TBytes file = MainBlock(0x0003, 6, {Table(0x100), Table(0x200)}, lines);
  TOpened<TCvAppleIIGSAPFEngine> opened(file, "stop.shr");
  ASSERT_FALSE(opened.Detected.Empty());
  // Byte 0x5F gives pixel 1 entry 15. Rows 0–9 take table y%2, so the colour is base + 0xFF.
  for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(opened.Bitmap->GetStdRGB(1, y), IIGS(uint16_t(0x100 * (1 + y % 2) + 0xFF)));
  for (int32_t y = 10; y < 14; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(opened.Bitmap->GetPixel(x, y), 0) << x << "," << y;
  // From row 10 on, every pixel is index 0, and index 0 shows entry 0 of table 0, which is 0x100.
  EXPECT_EQ(opened.Bitmap->GetStdRGB(0, 12), IIGS(0x100));
}

TEST(AppleIIGSAPF, SixHundredFortyModeSpreadsOverTheQuarters) {
  std::vector<uint16_t> table;
  // Entry i is (i<<8)|(15−i), so every entry is a different colour and the check can tell which
  // entry each pixel came from.
  for (uint16_t i = 0; i < 16; ++i) table.push_back(uint16_t(i << 8 | (15 - i)));
  // 0xE4: 3, 2, 1, 0 from the left; 6 pixels take two bytes.
  const TBytes file = MainBlock(0x0081, 6, {table}, {{0x80, {0xE4, 0x1B}}, {0x80, {0x00, 0xFF}}});
  TOpened<TCvAppleIIGSAPFEngine> opened(file, "wide.shr");
  ASSERT_FALSE(opened.Detected.Empty());
  EXPECT_EQ(opened.Engine->GetGeometryText(), "6x2x2");
  EXPECT_EQ(opened.Engine->DefaultPixelAspect(), TCvPixelAspect::pa5x12);
  EXPECT_TRUE(opened.Engine->PixelAspects().test(size_t(TCvPixelAspect::pa1x2)));
  // Each 2-bit value picks from a quarter of the table chosen by x%4: quarter 8 for x%4=0, 12 for
  // 1, 0 for 2 and 4 for 3. Byte 0xE4 (values 3,2,1,0) thus gives entries 11, 14, 1 and 4. Byte
  // 0x1B's first two values, 0 and 1, give 8 and 13.
  const int32_t entries[2][6] = {{11, 14, 1, 4, 8, 13}, {8, 12, 0, 4, 11, 15}};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(opened.Bitmap->GetStdRGB(x, y), IIGS(table[size_t(entries[y][x])])) << x;
}

TEST(AppleIIGSAPF, DamagedFilesAreRefusedOrCope) {
  RegisterReaders();
  std::vector<TApfLine> lines(5, TApfLine{0, TBytes(5, 0x21)});
  const TBytes file = MainBlock(0, 10, {Table(0)}, lines) + Block("NOTE", {3, 0, 'a', 'b', 'c'});
  // Damaged copies of this file must each be refused by, or survive loading in, every registered
  // reader.
  ExpectReadersSurviveDamage(file, "damaged.shr", SourceEngineRegistry());
}

// ---------------------------------------------------------------------------
// MacPaint

TEST(MacPaint, HeaderCrcIsXmodem) {
  const std::string check = "123456789";
  // "123456789" is the standard check string, and 0x31C3 is its CRC-16/XMODEM value.
  EXPECT_EQ(MacBinaryCRC(reinterpret_cast<const uint8_t*>(check.data()), 9), 0x31C3);
}

struct TPbm {
  int32_t Width = 0, Height = 0;
  TBytes Rows;
};

TBytes ReadAll(const fs::path& APath) {
  // Reads the whole file as bytes. A file that cannot be opened gives an empty vector.
  std::ifstream in(APath, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

// netpbm's picture of a MacPaint file; false when the tool fails.
bool Macptopbm(const fs::path& AFile, const std::string& AOptions, TPbm& APbm) {
  // Runs netpbm's macptopbm through the shell. The paths are single-quoted and stderr is dropped,
  // and the output is written next to the input.
  const fs::path out = AFile.parent_path() / "out.pbm";
  const std::string command =
      "macptopbm " + AOptions + " '" + AFile.string() + "' > '" + out.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream pbm(out, std::ios::binary);
  std::string magic;
  // Reads the P4 magic and the size, then get() skips the single whitespace byte before the packed
  // rows.
  pbm >> magic >> APbm.Width >> APbm.Height;
  pbm.get();
  APbm.Rows.assign(std::istreambuf_iterator<char>(pbm), {});
  // Besides the tool's exit status, the output must be P4 with exactly ceil(width/8) bytes for
  // each row.
  return magic == "P4" && APbm.Rows.size() == size_t((APbm.Width + 7) / 8) * size_t(APbm.Height);
}

void ExpectSameAsPbm(const TCvBitmap& ABitmap, const TPbm& APbm) {
  ASSERT_EQ(ABitmap.Width(), APbm.Width);
  ASSERT_EQ(ABitmap.Height(), APbm.Height);
  const size_t rowBytes = size_t(APbm.Width + 7) / 8;
  int32_t mismatches = 0;
  for (int32_t y = 0; y < APbm.Height; ++y)
    for (int32_t x = 0; x < APbm.Width; ++x) {
      // In a P4 row, bit 7 of the first byte is pixel 0 and a set bit means black. Black in the
      // bitmap means exactly 0x000000.
      const bool black = (APbm.Rows[size_t(y) * rowBytes + size_t(x / 8)] >> (7 - x % 8)) & 1;
      // Only the first three mismatches are reported, so one bad picture does not flood the log.
      if ((ABitmap.GetStdRGB(x, y) == Std(0)) != black && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(mismatches, 0);
}

// A MacBinary header of version AVersion (1..3) for a "PNTG" file.
TBytes MacBinaryHeader(int32_t AVersion, size_t ADataLength) {
  // Byte 1 holds the name length and the name starts at byte 2. Type and creator sit at 65, and
  // the data length is big-endian at 83.
  TBytes h(128, 0);
  const std::string name = "Pattern";
  h[1] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), h.begin() + 2);
  std::copy_n("PNTGMPNT", 8, h.begin() + 65);
  for (size_t i = 0; i < 4; ++i) h[83 + i] = uint8_t(ADataLength >> (24 - 8 * i));
  if (AVersion >= 2) {
    h[122] = AVersion == 3 ? 130 : 129;
    h[123] = 129;
    if (AVersion == 3) std::copy_n("mBIN", 4, h.begin() + 102);
    // For version 2 and up, the CRC covers bytes 0–123 and is stored big-endian at 124.
    const uint16_t crc = MacBinaryCRC(h.data(), 124);
    h[124] = uint8_t(crc >> 8);
    h[125] = uint8_t(crc);
  }
  return h;
}

TEST(MacPaint, PicturesEqualNetpbms) {
  TTempFolder folder;
  std::mt19937 random(5);
  // The noise lambda captures the generator by reference, so every pixel draws a new value.
  const std::vector<std::pair<const char*, std::function<bool(int32_t, int32_t)>>> patterns = {
      {"checks", [](int32_t x, int32_t y) { return ((x / 8) + (y / 8)) % 2 == 0; }},
      {"diagonals", [](int32_t x, int32_t y) { return (x + 3 * y) % 11 < 4; }},
      {"noise", [&](int32_t, int32_t) { return random() % 2 == 0; }},
  };
  for (const auto& [name, black] : patterns) {
    SCOPED_TRACE(name);
    // A picture smaller than the page: the rest is white.
    std::string pbm = "P1\n300 500\n";
    for (int32_t y = 0; y < 500; ++y)
      for (int32_t x = 0; x < 300; ++x) pbm += black(x, y) ? "1 " : "0 ";
    const fs::path pattern = folder.Write("pattern.pbm", TBytes(pbm.begin(), pbm.end()));
    const fs::path bare = pattern.parent_path() / "pattern.mac";
    // pbmtomacp writes the reference MacPaint file, which is the bare form without a header.
    ASSERT_EQ(std::system(("pbmtomacp '" + pattern.string() + "' > '" + bare.string() + "' 2>/dev/null").c_str()), 0);
    TPbm expected;
    ASSERT_TRUE(Macptopbm(bare, "", expected));
    const TBytes file = ReadAll(bare);
    TOpened<TCvAppleIIMacEngine> opened(file, "pattern.mac");
    EXPECT_EQ(opened.Detected, F::ExactSize | F::Extension);
    EXPECT_EQ(opened.Engine->Details(), "");
    ExpectSameAsPbm(*opened.Bitmap, expected);

    const TBytes body(file.begin(), file.end());
    for (int32_t version : {1, 2, 3}) {
      SCOPED_TRACE(version);
      // The same pixel stream wrapped in each header version. macptopbm is told to skip the 128
      // header bytes, so both sides read the same pixels.
      const TBytes wrapped = MacBinaryHeader(version, body.size()) + body;
      const fs::path path = folder.Write("wrapped.pic", wrapped);
      TPbm skipped;
      ASSERT_TRUE(Macptopbm(path, "-extraskip 128", skipped));
      TOpened<TCvAppleIIMacEngine> header(wrapped, "wrapped.pic");
      EXPECT_EQ(header.Detected, F::ExactSize | F::Content | F::Extension);
      EXPECT_EQ(header.Engine->Details(), "Header version " + std::to_string(version));
      ExpectSameAsPbm(*header.Bitmap, skipped);
    }
    if (std::string(name) != "checks") continue;
    // A wrong CRC: the MacBinary II header is none, but "PNTG" still gives
    // version 0 with the pixels at 640.
    TBytes badCrc = MacBinaryHeader(2, body.size()) + body;
    // Flipping one bit of the stored CRC breaks the version 2 check.
    badCrc[125] ^= 1;
    TOpened<TCvAppleIIMacEngine> fallback(badCrc, "bad.bin");
    EXPECT_EQ(fallback.Detected, F::ExactSize | F::Content);
    EXPECT_EQ(fallback.Engine->Details(), "Header version 0");
    ExpectSameAsPbm(*fallback.Bitmap, expected);
  }
}

TEST(MacPaint, StreamsShortOrEndingInARunAreRefused) {
  // 720 rows, each one repeat of 72 bytes; the last row varies.
  const auto make = [](const TBytes& ALastRow) {
    TBytes file(512, 0);
    // Flag 0xB9 repeats the next byte 72 times, one row's bytes, so each of rows 0–718 is filled
    // with its own row number.
    for (int32_t y = 0; y < 719; ++y) file.insert(file.end(), {0xB9, uint8_t(y)});
    return file + ALastRow;
  };
  EXPECT_FALSE(TCvAppleIIMacEngine::Detect(*TExactSource(make({0xB9, 0x55}), "a.mac")).Empty());
  TBytes literal = {71};
  // Flag 71 followed by 72 literal bytes makes a complete last row.
  literal.resize(73, 0xAA);
  EXPECT_FALSE(TCvAppleIIMacEngine::Detect(*TExactSource(make(literal), "a.mac")).Empty());
  const std::vector<TBytes> refused = {
      {0xBA, 0x55},                 // one byte short
      {0xB8, 0x55},                 // a run left pending
      TBytes(literal.begin(), literal.end() - 1),  // ends inside a literal run
      {0xB9},                       // a repeat without its byte
  };
  for (const TBytes& last : refused) EXPECT_TRUE(TCvAppleIIMacEngine::Detect(*TExactSource(make(last), "a.mac")).Empty());
  TBytes notMac = make({0xB9, 0x55});
  // The last row 0xB9, 0x80 fills row 719 with 0x80: pixel 0 is black and the rest are white.
  notMac[3] = 4;  // a bare file's version word is at most 3
  EXPECT_TRUE(TCvAppleIIMacEngine::Detect(*TExactSource(notMac, "a.mac")).Empty());
  TOpened<TCvAppleIIMacEngine> opened(make({0xB9, 0x80}), "rows.mac");
  EXPECT_EQ(opened.Bitmap->GetStdRGB(0, 719), Std(0));
  EXPECT_EQ(opened.Bitmap->GetStdRGB(1, 719), Std(0xFFFFFF));
  EXPECT_EQ(opened.Bitmap->GetStdRGB(7, 1), Std(0));  // row 1's byte is 1
}

}  // namespace

}  // namespace apple_ii_readers_test
