// The Apple II and IIGS writers: where pixels land in the 8-bit screen
// dumps, the Apple Preferred Format files of the IIGS modes read back
// block by block, and conversions of small pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "WesternWriterSupport.h"
#include "core/CvExceptions.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"
#include "platforms/western/CvPlatformApple.h"
#include "platforms/western/CvSavePlatformAppleII.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace apple_ii_writers_test {

using namespace CvPlatformApple;
using namespace CvSavePlatformAppleII;
using namespace western_writer_test;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;

// Sets each pixel in turn to one colour, so every pixel of the picture is the same.
TBitmap32 Filled(int32_t AWidth, int32_t AHeight, uint32_t ARGB) {
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.SetPixel(x, y, Rgb(ARGB));
  return picture;
}

// Every pixel a colour of its own.
TBitmap32 Noise(int32_t AWidth, int32_t AHeight) {
  // A fixed seed makes the noise, and so every expectation drawn from it, the same on each run;
  // the mask keeps the 24 colour bits.
  std::mt19937 random(1);
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.SetPixel(x, y, Rgb(random() & 0xFFFFFF));
  return picture;
}

// ---------------------------------------------------------------------------
// 8-bit screens

TEST(AppleIIScreens, PixelsLandInTheMachinesLayout) {
  // Two option sets: the default colour one, and one switched to gray mode between BeginUpdate and
  // EndUpdate, which is where settings are checked.
  auto colour = TCvDestEngineOptions::Create<TCvAppleII40x48EngineOptions>();
  auto gray = TCvDestEngineOptions::Create<TCvAppleII40x48EngineOptions>();
  gray->BeginUpdate();
  gray->SetPaletteMode(M::pmGray);  // Wikipedia NTSC: one gray, three entries
  gray->EndUpdate();
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TCvBitmapData>(std::span<uint8_t>)> Make;
    std::vector<std::array<int32_t, 3>> Pixels;  // x, y, index in turn
    std::map<size_t, uint8_t> Bytes;             // every byte that is not 0
    // Applied through SetMirrored before any pixel is set, so it affects every pixel of the case.
    bool Mirrored = false;
  };
  // Each factory wraps the case's buffer in one screen kind; the one-bit screens take a width and
  // height instead of options.
  const auto lr = [&](std::span<uint8_t> b) { return std::make_unique<TCvAppleII40x48Screen>(*colour, b); };
  const auto lrGray = [&](std::span<uint8_t> b) { return std::make_unique<TCvAppleII40x48Screen>(*gray, b); };
  const auto dlr = [&](std::span<uint8_t> b) { return std::make_unique<TCvAppleII80x48Screen>(*colour, b); };
  const auto dhr = [&](std::span<uint8_t> b) { return std::make_unique<TCvAppleII140x192x4Screen>(*colour, b); };
  const auto hr = [](std::span<uint8_t> b) { return std::make_unique<TCvAppleII280x192x1Screen>(280, 192, b); };
  const auto dhr1 = [](std::span<uint8_t> b) { return std::make_unique<TCvAppleII560x192x1Screen>(560, 192, b); };
  // Traced numbers: LR (1,2)=3 and (1,3)=12 share byte 40*1+1, even row in the low nibble, hence
  // 0xC3; gray mode stores index 1 as 5 and index 2 as 15; mirrored x=0 lands in byte 39; DLR even
  // columns go 960 bytes on; HR row 65 starts at 1*1024 + 0*128 + 1*40, and x=7 and x=13 are bits
  // 0 and 6 of its byte 1, hence 0x41.
  const TCase cases[] = {
      {"LR rows share a byte", lr, {{1, 2, 3}, {1, 3, 12}}, {{41, 0xC3}}},
      {"LR gray of three", lrGray, {{0, 0, 1}, {0, 1, 2}, {1, 0, 2}}, {{0, 0xF5}, {1, 0x0F}}},
      {"LR mirrored", lr, {{0, 0, 9}}, {{39, 0x09}}, true},
      {"DLR even column", dlr, {{0, 0, 3}}, {{960, 0x03}}},
      {"DLR odd column", dlr, {{1, 0, 3}, {79, 47, 14}}, {{0, 0x03}, {23 * 40 + 39, 0xE0}}},
      {"DHR colour 1", dhr, {{0, 0, 1}}, {{0, 0x08}}},
      {"DHR colour 15 across banks", dhr, {{1, 0, 15}}, {{0, 0x70}, {8192, 0x01}}},
      {"DHR last group", dhr, {{139, 191, 6}}, {{7 * 1024 + 7 * 128 + 80 + 39 + 8192, 0x18}}},
      {"HR row 65", hr, {{7, 65, 1}, {13, 65, 1}}, {{1024 + 40 + 1, 0x41}}},
      {"DHR mono bits 7 and 27", dhr1, {{7, 1, 1}, {27, 1, 1}}, {{1024 + 8192, 0x01}, {1025 + 8192, 0x40}}},
  };
  // The trace names the failing case, since all cases share one loop.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh zeroed 16384-byte buffer per case holds the largest screen, and starting from zero
    // makes any stray write show as an unexpected non-zero byte.
    TBytes body(16384, 0);
    auto screen = c.Make(body);
    screen->SetMirrored(c.Mirrored);
    for (const auto& p : c.Pixels) screen->SetPixel(p[0], p[1], p[2]);
    // Collecting only the non-zero bytes lets one map comparison check both where pixels landed
    // and that nothing else was touched.
    std::map<size_t, uint8_t> bytes;
    for (size_t i = 0; i < body.size(); ++i)
      if (body[i] != 0) bytes[i] = body[i];
    EXPECT_EQ(bytes, c.Bytes);
  }
}

// Converts whole pictures through the engines and checks the complete file bytes, not single
// pixels.
TEST(AppleIIWriters, WholeScreens) {
  TCvAppleII40x48Engine lr;
  TCvAppleII280x192x1Engine hr;
  TCvAppleII560x192x1Engine dhr;
  // Colour 3 (Wikipedia NTSC) in even rows, black in odd rows.
  TBitmap32 stripes = Filled(40, 48, 0x000000);
  for (int32_t y = 0; y < 48; y += 2)
    for (int32_t x = 0; x < 40; ++x) stripes.SetPixel(x, y, Rgb(0xE434FE));
  // White is colour 15 in both nibbles of every byte, hence 0xFF in all 960 bytes.
  EXPECT_EQ(Convert(lr, Filled(40, 48, 0xFFFFFF)).File(), TBytes(960, 0xFF));
  // Each byte holds an even row in its low nibble and the odd row below in its high nibble, so
  // colour 3 over black gives 0x03 everywhere.
  EXPECT_EQ(Convert(lr, stripes).File(), TBytes(960, 0x03));
  // Black/white stores white as colour 15.
  EXPECT_EQ(Convert(lr, Filled(40, 48, 0xF0F0F0), Set(T::ptAppleIIKegs32, M::pmBlackWhite)).File(),
            TBytes(960, 0xFF));
  // Both the 8192-byte HR file and the 16384-byte DHR file are checked by the same loop.
  for (const TBytes& file :
       {Convert(hr, Filled(280, 192, 0xFFFFFF)).File(), Convert(dhr, Filled(560, 192, 0xFFFFFF)).File()}) {
    SCOPED_TRACE(file.size());
    for (size_t i = 0; i < file.size(); ++i) {
      // The last 8 bytes of every 128 belong to no row.
      const uint8_t expected = i % 128 < 120 ? 0x7F : 0x00;
      ASSERT_EQ(file[i], expected) << "byte " << i;
    }
  }
}

// For each mode: names, preview zoom, fixed size, pixel aspect, the single output stream's
// extension and the file size.
TEST(AppleIIWriters, ModesFilesAndDefaults) {
  struct TCase {
    std::unique_ptr<TCvDestEngine> Engine;
    const char* Name;
    int32_t Width, Height, Zoom;
    TCvPixelAspect Aspect;
    const char* Extension;
    size_t Size;
  };
  using A = TCvPixelAspect;
  std::vector<TCase> cases;
  cases.push_back({std::make_unique<TCvAppleII40x48Engine>(), "II 40x48x4 LR", 40, 48, 4, A::pa8x5, "slo", 960});
  cases.push_back({std::make_unique<TCvAppleII80x48Engine>(), "II 80x48x4 DLR", 80, 48, 4, A::pa4x5, "dlo", 1920});
  cases.push_back(
      {std::make_unique<TCvAppleII280x192x1Engine>(), "II 280x192x1 HR", 280, 192, 1, A::pa32x35, "hgr", 8192});
  cases.push_back(
      {std::make_unique<TCvAppleII560x192x1Engine>(), "IIe 560x192x1 DHR", 560, 192, 1, A::pa16x35, "dhgr", 16384});
  cases.push_back(
      {std::make_unique<TCvAppleII140x192x4Engine>(), "IIe 140x192x4 DHR", 140, 192, 1, A::pa64x35, "dhgr", 16384});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Engine->GetPlatformName(), "Apple II");
    EXPECT_EQ(c.Engine->GetModeName(), c.Name);
    EXPECT_EQ(c.Engine->GetPreviewZoom(), c.Zoom);
    auto options = c.Engine->CreateOptions();
    // Width is fixed per mode, so the 10 set here is ignored and the mode's own width is read
    // back.
    options->SetWidth(10);
    EXPECT_EQ(options->GetWidth(), c.Width);
    EXPECT_EQ(options->GetHeight(), c.Height);
    EXPECT_EQ(options->PixelAspect(), c.Aspect);
    // 0x336699 is any colour; only the file's count, extension and size are checked.
    const TRun run = Convert(*c.Engine, Filled(c.Width, c.Height, 0x336699));
    ASSERT_EQ(run.Streams->Count(), 1);
    EXPECT_EQ(run.Streams->GetExtension(0), c.Extension);
    EXPECT_EQ(run.File().size(), c.Size);
  }
  // Defaults of the low-resolution options: no dithering, 16 colours in colour mode, while the
  // 140x192 colour mode dithers by Floyd-Steinberg.
  auto lr = TCvAppleII40x48Engine().CreateOptions();
  EXPECT_EQ(lr->DitherMethod(), TCvDitherMethod::dmNone);
  EXPECT_EQ(lr->PaletteType(), T::ptAppleIIWikipedia);
  EXPECT_EQ(lr->PaletteMode(), M::pmColor);
  EXPECT_EQ(lr->GetPalette()->Count(), 16);
  EXPECT_EQ(TCvAppleII140x192x4Engine().CreateOptions()->DitherMethod(), TCvDitherMethod::dmFloydSteinberg);
}

// Only the modes this writer supports pass; custom is rejected when EndUpdate validates the
// settings, not when it is set.
TEST(AppleIIWriters, PaletteModeOutsideTheThreeIsRefused) {
  auto options = TCvDestEngineOptions::Create<TCvAppleII80x48EngineOptions>();
  options->BeginUpdate();
  options->SetPaletteMode(M::pmCustom);
  EXPECT_THROW(options->EndUpdate(), EOSError);
}

// ---------------------------------------------------------------------------
// Apple Preferred Format, read back

struct TApf {
  // Width comes from the MAIN block header, Height from its line count.
  int32_t Width = 0, Height = 0;
  // One entry per colour table, each of 16 twelve-bit words.
  std::vector<std::vector<uint16_t>> Tables;
  // The word stored with each line, read as the index of the table that line uses.
  std::vector<uint16_t> Modes;
  std::vector<TBytes> Lines;                   // unpacked
  std::map<std::string, TBytes> Blocks;        // the other blocks' bodies after the name
  // Block names in the order they appear in the file.
  std::vector<std::string> Order;
};

// Reads the low word first, so the 32-bit value is little-endian like the words.
uint32_t Long(const TBytes& A, size_t AAt) { return Word(A, AAt) | (uint32_t(Word(A, AAt + 2)) << 16); }

// Unpacks ALength packed bytes at AAt: each flag byte's low six bits give a count of 1 to 64, and
// its top two bits choose count literal bytes, one byte repeated count times, a four-byte pattern
// repeated count times, or one byte repeated 4*count times; for example flag 0xE7 with byte 0x55
// gives 160 bytes of 0x55.
TBytes UnpackLine(const TBytes& AFile, size_t AAt, size_t ALength) {
  TBytes out;
  for (size_t i = AAt; i < AAt + ALength;) {
    // at() throws if a run reaches past the file, so a truncated line fails the test instead of
    // reading out of bounds.
    const uint8_t flag = AFile.at(i++);
    const size_t count = (flag & 0x3F) + 1u;
    switch (flag >> 6) {
      case 0:
        for (size_t k = 0; k < count; ++k) out.push_back(AFile.at(i++));
        break;
      case 1: out.insert(out.end(), count, AFile.at(i++)); break;
      case 2:
        for (size_t k = 0; k < count; ++k)
          for (size_t b = 0; b < 4; ++b) out.push_back(AFile.at(i + b));
        // The four pattern bytes were read without moving i, so i steps past them once after the
        // repeats.
        i += 4;
        break;
      default: out.insert(out.end(), 4 * count, AFile.at(i++)); break;
    }
  }
  return out;
}

// Walks the blocks, each a 32-bit length counting its own header, a name-length byte and the name;
// MAIN is decoded into the fields, every other block's body is kept by name.
TApf ReadApf(const TBytes& AFile) {
  TApf apf;
  size_t at = 0;
  while (at < AFile.size()) {
    const uint32_t length = Long(AFile, at);
    const std::string name(AFile.begin() + at + 5, AFile.begin() + at + 5 + AFile.at(at + 4));
    apf.Order.push_back(name);
    EXPECT_LE(at + length, AFile.size()) << name;
    if (name == "MAIN") {
      // The offsets from here assume the four-letter name MAIN: the word at +9 follows it and must
      // be 0, then width at +11 and table count at +13.
      EXPECT_EQ(Word(AFile, at + 9), 0);
      apf.Width = Word(AFile, at + 11);
      size_t p = at + 13;
      const int32_t tables = Word(AFile, p);
      p += 2;
      for (int32_t t = 0; t < tables; ++t, p += 32) {
        apf.Tables.emplace_back();
        for (size_t i = 0; i < 16; ++i) apf.Tables.back().push_back(Word(AFile, p + 2 * i));
      }
      apf.Height = Word(AFile, p);
      // The 4-byte descriptors of all lines come first, so packed data starts after Height of
      // them.
      size_t line = p + 2 + 4 * size_t(apf.Height);
      for (int32_t y = 0; y < apf.Height; ++y) {
        // Each descriptor is a packed length followed by the line's mode word.
        const size_t packed = Word(AFile, p + 2 + 4 * size_t(y));
        apf.Modes.push_back(Word(AFile, p + 4 + 4 * size_t(y)));
        apf.Lines.push_back(UnpackLine(AFile, line, packed));
        // Two pixels per byte rounded up: width 5 gives 3 bytes.
        EXPECT_EQ(apf.Lines.back().size(), size_t(apf.Width + 1) / 2) << "line " << y;
        line += packed;
      }
      // The packed lines must end exactly at the block's end, so a wrong length in any descriptor
      // shows here.
      EXPECT_EQ(line, at + length);
    } else {
      apf.Blocks[name] = TBytes(AFile.begin() + at + 5 + name.size(), AFile.begin() + at + length);
    }
    // A zero length would never advance, so reading stops rather than looping.
    if (length == 0) break;
    at += length;
  }
  return apf;
}

// Even x is the high nibble and odd x the low one.
int32_t PixelOf(const TApf& AApf, int32_t X, int32_t Y) {
  const uint8_t b = AApf.Lines[size_t(Y)][size_t(X / 2)];
  return X % 2 == 0 ? b >> 4 : b & 15;
}

// Keeps the top four bits of each channel as 0x0RGB: 0xFF8811 gives 0x0F81.
uint16_t WordOf(uint32_t ARGB) {
  return uint16_t(((ARGB >> 20) & 15) << 8 | ((ARGB >> 12) & 15) << 4 | ((ARGB >> 4) & 15));
}

// Colours are added in the order given, so index i is the i-th argument.
TCvPalette256 PaletteOf(std::initializer_list<uint32_t> AColors) {
  TCvPalette256 palette;
  for (uint32_t c : AColors) palette.AddRGB(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
  return palette;
}

// Writes into a memory stream and copies its bytes out for comparison.
TBytes Written(const std::function<void(TCvStream&)>& AWrite) {
  TCvStream stream("shr");
  AWrite(stream);
  return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

TEST(AppleIIGSFiles, OnePaletteWithNote) {
  // No options are given, so the screen is driven only by the calls below.
  TCvAppleIIGS320x200x4Screen screen(nullptr, 5, 2);
  screen.SetPixel(0, 0, 1);
  screen.SetPixel(4, 1, 2);
  const TCvPalette256 palette = PaletteOf({0x000000, 0xFF8811, 0x22CCEE});
  const TBytes plain = Written([&](TCvStream& S) { screen.WriteSinglePalette(S, palette, ""); });
  const TApf apf = ReadApf(plain);
  EXPECT_EQ(apf.Order, std::vector<std::string>{"MAIN"});
  EXPECT_EQ(apf.Width, 5);
  ASSERT_EQ(apf.Tables.size(), 1u);
  EXPECT_EQ(apf.Tables[0], (std::vector<uint16_t>{0x0000, 0x0F81, 0x02CE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(apf.Modes, (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(apf.Lines, (std::vector<TBytes>{{0x10, 0, 0}, {0, 0, 0x20}}));

  const TBytes noted = Written([&](TCvStream& S) { screen.WriteSinglePalette(S, palette, "Caf\xC3\xA9"); });
  // The note block is 4 length bytes, 1 name-length byte, 4 name bytes, a 2-byte text length and 4
  // text bytes, 15 in all; the UTF-8 text is stored one byte per character, é as 0xE9.
  ASSERT_EQ(noted.size(), plain.size() + 15);
  EXPECT_EQ(TBytes(noted.begin() + long(plain.size()), noted.end()),
            (TBytes{15, 0, 0, 0, 4, 'N', 'O', 'T', 'E', 4, 0, 'C', 'a', 'f', 0xE9}));
  // The length field has 16 bits.
  const TBytes cut = Written([&](TCvStream& S) { screen.WriteSinglePalette(S, palette, std::string(70000, 'x')); });
  // The text is cut to 65535 bytes, so the block is 11 + 65535 = 65546 bytes long.
  EXPECT_EQ(cut.size(), plain.size() + 11 + 65535);
  EXPECT_EQ(Long(cut, plain.size()), 65546u);
  EXPECT_EQ(Word(cut, plain.size() + 9), 0xFFFF);
}

// Line palettes are merged into shared tables: one inside another is dropped, two that fit 16
// colours together are joined.
TEST(AppleIIGSFiles, MergeDropsSubsetsAndJoinsPairs) {
  auto rgb = TCvPaletteRGB::Create(T::ptRGB444, false);
  TCvAppleIIGS320x200x4Screen screen(nullptr, 4, 4);
  TCvPalette256 big;
  for (uint32_t i = 1; i <= 15; ++i) big.AddRGB(uint8_t(17 * i), 0, 17);
  const TCvPalette256 lines[] = {
      PaletteOf({0x000000, 0xFFFFFF}),  // joins the last one
      PaletteOf({0x000000}),            // inside the first
      big,                              // too many colours to join another
      PaletteOf({0x000000, 0xFF0000, 0x00FF00}),
  };
  // Each line adds its own palette, in line order.
  for (const TCvPalette256& line : lines) screen.AddLinePalette(*rgb, line);
  EXPECT_EQ(screen.GetFileExtension(), "shr");
  const TCvPalette256List& shared = screen.SharedPalettes();
  ASSERT_EQ(shared.Count(), 2);
  TCvPalette256 joined = PaletteOf({0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00});
  // Shared tables are compared against luminance order, so the expected join is sorted the same
  // way.
  joined.SortByLuminance(0);
  // Most colours first.
  EXPECT_TRUE(shared.GetPalette(0)->IsEqual(&big));
  EXPECT_TRUE(shared.GetPalette(1)->IsEqual(&joined));
  // Merging leaves one palette per line.
  EXPECT_EQ(screen.LinePalettes().Count(), 4);

  // Each line names its table, and its pixels index that table.
  for (int32_t y = 0; y < 4; ++y) screen.SetPixel(1, y, 1 % lines[y].Count());
  const TApf apf = ReadApf(Written([&](TCvStream& S) { screen.WriteFile(S, ""); }));
  EXPECT_EQ(apf.Order, std::vector<std::string>{"MAIN"});
  ASSERT_EQ(apf.Tables.size(), 2u);
  EXPECT_EQ(apf.Modes, (std::vector<uint16_t>{1, 1, 0, 1}));
  for (int32_t y = 0; y < 4; ++y) {
    SCOPED_TRACE(y);
    const uint32_t rgb24 = uint32_t(lines[y].GetRGBQuad(1 % lines[y].Count())) & 0xFFFFFF;
    // Each line's pixel was set in that line's palette, so the file must have remapped it to the
    // slot in the shared table that holds the same colour.
    EXPECT_EQ(apf.Tables[apf.Modes[size_t(y)]][size_t(PixelOf(apf, 1, y))], WordOf(rgb24));
  }
}

// With more than 16 tables needed, all lines keep their own palettes in a MULTIPAL block and the
// extension turns to 32k.
TEST(AppleIIGSFiles, SeventeenPalettesGoPerLine) {
  auto rgb = TCvPaletteRGB::Create(T::ptRGB444, false);
  const int32_t height = 17;
  TCvAppleIIGS320x200x4Screen screen(nullptr, 2, height);
  // Ten colours of their own each: no two fit one table.
  for (int32_t y = 0; y < height; ++y) {
    TCvPalette256 line;
    for (int32_t i = 0; i < 10; ++i) line.AddRGB(uint8_t(17 * (y % 16)), uint8_t(17 * i), uint8_t(17 * (y / 16)));
    screen.AddLinePalette(*rgb, line);
    screen.SetPixel(0, y, y % 10);
  }
  // The "32k" extension already shows the palettes could not be merged.
  EXPECT_EQ(screen.GetFileExtension(), "32k");
  const TApf apf = ReadApf(Written([&](TCvStream& S) { screen.WriteFile(S, "n"); }));
  EXPECT_EQ(apf.Order, (std::vector<std::string>{"MAIN", "MULTIPAL", "NOTE"}));
  ASSERT_EQ(apf.Tables.size(), 1u);
  // MAIN then holds a gray ramp, 0x000, 0x111 up to 0xFFF.
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(apf.Tables[0][i], uint16_t(i * 0x111));
  EXPECT_EQ(apf.Modes, std::vector<uint16_t>(height, 0));
  const TBytes& multipal = apf.Blocks.at("MULTIPAL");
  // A word count of lines, then 32 bytes, 16 words, per line.
  ASSERT_EQ(multipal.size(), 32u * height + 2);
  EXPECT_EQ(Word(multipal, 0), height);
  for (int32_t y = 0; y < height; ++y) {
    SCOPED_TRACE(y);
    const int32_t pixel = PixelOf(apf, 0, y);
    EXPECT_EQ(pixel, y % 10);
    EXPECT_EQ(Word(multipal, 2 + 32 * size_t(y) + 2 * size_t(pixel)),
              uint16_t((y % 16) << 8 | (y % 10) << 4 | (y / 16)));
  }
}

// ---------------------------------------------------------------------------
// IIGS 320 x 200 with one palette

TEST(AppleIIGSWriters, OnePaletteByMode) {
  // One 320x200 table per picture, by palette mode; the three grays repeat along a diagonal so
  // each line holds all three.
  TCvAppleIIGS320x200x4Engine engine;
  TBitmap32 grays(16, 4);
  const uint32_t threeGrays[] = {0xEEEEEE, 0x333333, 0x999999};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 16; ++x) grays.SetPixel(x, y, Rgb(threeGrays[(x + y) % 3]));
  TBitmap32 five(16, 4);
  const uint32_t fiveColors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x112233, 0xFFEEDD};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 16; ++x) five.SetPixel(x, y, Rgb(fiveColors[(x + 2 * y) % 5]));
  struct TCase {
    const char* Name;
    const TBitmap32* Picture;
    M Mode;
    // Both empty cases still differ: five colours must appear exactly, noise must fill 16 distinct
    // entries.
    std::vector<uint16_t> Table;  // empty: 16 distinct colours
  };
  const TBitmap32 noise = Noise(16, 8);
  const std::vector<uint16_t> zeros(13, 0);
  const TCase cases[] = {
      {"black/white", &grays, M::pmBlackWhite, {0x0000, 0x0FFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"three grays", &grays, M::pmGray, {0x0333, 0x0999, 0x0EEE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"five colours", &five, M::pmColor, {}},
      {"many colours", &noise, M::pmColor, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case sets only the palette mode; everything else is the engine's default.
    const TRun run = Convert(engine, *c.Picture, [&](TCvDestEngineOptions& O) { O.SetPaletteMode(c.Mode); });
    ASSERT_EQ(run.Streams->GetExtension(0), "shr");
    const TApf apf = ReadApf(run.File());
    ASSERT_EQ(apf.Tables.size(), 1u);
    const std::vector<uint16_t>& table = apf.Tables[0];
    if (!c.Table.empty()) {
      EXPECT_EQ(table, c.Table);
    } else if (c.Picture == &five) {
      std::vector<uint16_t> expected;
      for (uint32_t color : fiveColors) expected.push_back(WordOf(color));
      std::vector<uint16_t> got(table.begin(), table.begin() + 5);
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected);
      EXPECT_EQ(std::vector<uint16_t>(table.begin() + 5, table.end()), std::vector<uint16_t>(11, 0));
    } else {
      EXPECT_EQ(std::set<uint16_t>(table.begin(), table.end()).size(), 16u);
    }
    // The preview shows what the file holds.
    const TCvPalette256& main = *run.Options->GetPalette();
    // For every pixel, the colour in the converted result, cut to 12 bits, equals the table entry
    // the file's nibble points at.
    for (int32_t y = 0; y < c.Picture->Height(); ++y)
      for (int32_t x = 0; x < c.Picture->Width(); ++x) {
        const TCvStdRGBColor shown = run.Result->GetStdRGB(x, y);
        const uint32_t rgb = uint32_t(shown.R) << 16 | uint32_t(shown.G) << 8 | shown.B;
        ASSERT_EQ(table.at(size_t(PixelOf(apf, x, y))), WordOf(rgb)) << x << "," << y;
      }
    EXPECT_LE(main.Count(), 16);
  }
}

// A one-colour 320x200 picture packs to its smallest size.
TEST(AppleIIGSWriters, OneColourPictureIsSmallest) {
  TCvAppleIIGS320x200x4Engine engine;
  const TRun run = Convert(engine, Filled(320, 200, 0x44AA22));
  // MAIN is 9 header bytes + 2 mode + 2 width + 2 count + 32 table + 2 height + 200*4 descriptors
  // = 849, leaving 400 for 200 lines of 160 equal bytes, 2 bytes each as one flag byte 0xE7 and
  // its value.
  EXPECT_EQ(run.File().size(), 1249u);
  const TRun noted = Convert(engine, Filled(320, 200, 0x44AA22), [](TCvDestEngineOptions& O) { O.SetComment("abc"); });
  // "abc" adds a note block of 4 + 1 + 4 + 2 + 3 = 14 bytes.
  EXPECT_EQ(noted.File().size(), 1249u + 14);
}

TEST(AppleIIGSWriters, FixedPaletteOfMoreThanSixteenIsRefused) {
  TCvAppleIIGS320x200x4Engine engine;
  // Reaching ADD_FAILURE means the fixed palette was accepted; the message is checked word for
  // word.
  try {
    Convert(engine, Noise(16, 4), [](TCvDestEngineOptions& O) {
      TCvPalette256 fixed;
      for (int32_t i = 0; i < 17; ++i) fixed.AddRGB(uint8_t(15 * i), 0, 0);
      O.SetFixedPalette(&fixed);
    });
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The fixed palette has 17 colors, more than the 16 this mode can show.");
  }
}

// ---------------------------------------------------------------------------
// IIGS 3200 colours

// 4 x 200, black except a few lines of colours of their own.
TBitmap32 MarkedLines(const std::map<int32_t, uint32_t>& AMarks) {
  // Black elsewhere means every line palette holds black, plus the colours of marks within its
  // window.
  TBitmap32 picture = Filled(4, 200, 0x000000);
  for (const auto& [y, color] : AMarks)
    for (int32_t x = 0; x < 4; ++x) picture.SetPixel(x, y, Rgb(color));
  return picture;
}

// With SetPrevLines(n) a line's palette takes the colours of lines y-n to y+n, clipped at the
// picture's edges.
TEST(AppleIIGSWriters, LinePalettesComeFromTheirWindow) {
  const std::map<int32_t, uint32_t> marks{{10, 0x110000}, {11, 0x220000}, {89, 0x330000}, {90, 0x440000},
                                          {110, 0x550000}, {111, 0x660000}, {188, 0x770000}, {189, 0x880000}};
  struct TCase {
    int32_t Extra, Line;
    std::vector<uint32_t> Colors;
  };
  const TCase cases[] = {
      {0, 90, {0x440000}},
      {0, 91, {0x000000}},
      {10, 0, {0x000000, 0x110000}},
      {10, 100, {0x000000, 0x440000, 0x550000}},
      {10, 199, {0x000000, 0x880000}},
  };
  const TBitmap32 picture = MarkedLines(marks);
  // One fresh options, image and screen per window size, so the two runs share no line palettes.
  for (int32_t extra : {0, 10}) {
    auto options = TCvDestEngineOptions::Create<TCvAppleIIGS320x200x4x3200EngineOptions>();
    options->SetPrevLines(extra);
    TCvAppleIIGS320x200x4x3200Image image(picture, options.get());
    TCvAppleIIGS320x200x4Screen screen(options.get(), 4, 200);
    // The flag stays false, so the conversion runs through all 200 lines.
    std::atomic<bool> cancel{false};
    image.ConvertLines(&cancel, nullptr, *options, &screen);
    EXPECT_EQ(image.TotalError(), 0.0);
    for (const TCase& c : cases) {
      if (c.Extra != extra) continue;
      SCOPED_TRACE(testing::Message() << "E " << c.Extra << " line " << c.Line);
      TCvPalette256 expected;
      for (uint32_t color : c.Colors) expected.AddRGB(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color));
      expected.SortByLuminance(0);
      EXPECT_TRUE(screen.LinePalettes().GetPalette(c.Line)->IsEqual(&expected))
          << screen.LinePalettes().GetPalette(c.Line)->Count();
    }
  }
}

// Sixteen reds overall fit one table, so even the 3200-colour engine writes a plain "shr" file.
TEST(AppleIIGSWriters, FewColoursShareOneTable) {
  TCvAppleIIGS320x200x4x3200Engine engine;
  TBitmap32 picture(8, 200);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 8; ++x) picture.SetPixel(x, y, Rgb(0x110000 * uint32_t((x + y) % 16)));
  const TRun run = Convert(engine, picture);
  ASSERT_EQ(run.Streams->GetExtension(0), "shr");
  const TApf apf = ReadApf(run.File());
  EXPECT_EQ(apf.Order, std::vector<std::string>{"MAIN"});
  ASSERT_EQ(apf.Tables.size(), 1u);
  EXPECT_EQ(apf.Modes, std::vector<uint16_t>(200, 0));
  // Every 37th row samples the picture; pixel (x, y) holds red step (x+y)%16, the word
  // ((x+y)%16)<<8.
  for (int32_t y = 0; y < 200; y += 37)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(apf.Tables[0][size_t(PixelOf(apf, x, y))], uint16_t(((x + y) % 16) << 8));
  // The palette strip: the 16 reds by luminance.
  const TCvPalette256& main = *run.Options->GetPalette();
  ASSERT_EQ(main.Count(), 16);
  // The strip shows the reds darkest first: red 17*i at index i.
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(main.GetStdRGB(i).R, 17 * i);
}

TEST(AppleIIGSWriters, ManyColoursGetAPalettePerLine) {
  TCvAppleIIGS320x200x4x3200Engine engine;
  // With no neighbouring lines, each line palette is drawn from its own 24 noise pixels.
  const TRun run = Convert(engine, Noise(24, 200), [](TCvDestEngineOptions& O) { O.SetPrevLines(0); });
  ASSERT_EQ(run.Streams->GetExtension(0), "32k");
  const TApf apf = ReadApf(run.File());
  EXPECT_EQ(apf.Order, (std::vector<std::string>{"MAIN", "MULTIPAL"}));
  ASSERT_EQ(apf.Tables.size(), 1u);
  // MAIN's last entry is white, the top of its gray ramp.
  EXPECT_EQ(apf.Tables[0][15], 0x0FFF);
  const TBytes& multipal = apf.Blocks.at("MULTIPAL");
  ASSERT_EQ(multipal.size(), 200u * 32 + 2);
  // Each pixel indexes its line's own table, mirrored rows included.
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const TCvStdRGBColor shown = run.Result->GetStdRGB(x, y);
      const uint32_t rgb = uint32_t(shown.R) << 16 | uint32_t(shown.G) << 8 | shown.B;
      ASSERT_EQ(Word(multipal, 2 + 32 * size_t(y) + 2 * size_t(PixelOf(apf, x, y))), WordOf(rgb)) << x << "," << y;
    }
  // Too many colours for the strip: the main palette stays as it was.
  EXPECT_EQ(run.Options->GetPalette()->Count(), 0);
}

}  // namespace

}  // namespace apple_ii_writers_test
