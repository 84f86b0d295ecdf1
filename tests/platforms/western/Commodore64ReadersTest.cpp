// The Commodore 64 readers on files built here byte by byte: the order of
// registration, the decoders on crafted cells, the two-frame assembly, the
// character generator, the table of multicolour dumps, the edges of
// detection, and Koala files of the writer read back. Their pixels against
// pictures drawn from patterns are checked by the fixtures of tests/data/c64.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"
#include "platform/CvBitmap32.h"
#include "platforms/western/CvOpenPlatformCommodore64.h"
#include "platforms/western/CvPlatformCommodore64.h"
#include "platforms/western/CvSavePlatformCommodore64.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace commodore64_readers_test {

using namespace CvOpenPlatformCommodore64;
using namespace open_test;

namespace {

using T = TCvPaletteType;

// Each test that reads through the registry calls this first. RegisterOnce receives the family's
// first class name together with the function that registers every Commodore 64 source engine.
void RegisterReaders() { RegisterOnce("TCvCommodore64ScrColEngine", RegisterCommodore64SourceEngines); }

// Builds a little-endian 16-bit word, low byte first. Word(0x6000) gives {0x00, 0x60}, the
// two-byte load address at the head of each file built here.
TBytes Word(uint16_t AValue) { return {uint8_t(AValue), uint8_t(AValue >> 8)}; }

// Concatenates two byte vectors. A is taken by value, so the caller's left operand stays untouched
// and a chain such as a + b + c builds a new file from left to right.
TBytes operator+(TBytes A, const TBytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// The view points into the vector's storage without copying it. The vector must outlive every use
// of the view and must not grow while the view is held, or the pointer goes stale.
TCvByteView View(const TBytes& ABytes) { return TCvByteView(ABytes.data(), int64_t(ABytes.size())); }

// Packs a colour as 0xRRGGBB. Expected colours can then be written as hex literals, and one
// integer compare covers all three channels.
uint32_t RGB(const TCvStdRGBColor& AColor) { return (uint32_t(AColor.R) << 16) | (uint32_t(AColor.G) << 8) | AColor.B; }

// ---------------------------------------------------------------------------
// Registration

TEST(Commodore64Readers, RegisteredInTheFamilyOrder) {
  // Every reader of the family, in its place.
  const std::vector<std::string> order = {
      "TCvCommodore64ScrColEngine", "TCvCommodore64PetEngine", "TCvCommodore64PdrEngine",
      "TCvCommodore64HiResBWEngine", "TCvCommodore64HiResBWBSEngine", "TCvCommodore64HiResBWGREngine",
      "TCvCommodore64LoResEngine", "TCvCommodore64LoResPmgEngine", "TCvCommodore64LoResBdpEngine",
      "TCvCommodore64LoResAmiEngine", "TCvCommodore64LoResGgEngine", "TCvCommodore64LoResDrpEngine",
      "TCvCommodore64LoResCleEngine", "TCvCommodore64LoResLp3Engine", "TCvCommodore64LoResGigascreenEngine",
      "TCvCommodore64LoResGigascreenDrlEngine", "TCvCommodore64LoResGigascreenMleEngine",
      "TCvCommodore64LoResFLIEngine", "TCvCommodore64LoResFLICfliEngine", "TCvCommodore64LoResFLIFbiEngine",
      "TCvCommodore64LoResFLIFprEngine", "TCvCommodore64LoResBFLIGigascreenEngine",
      "TCvCommodore64LoResFLIGigascreenEngine", "TCvCommodore64LoResFLIGigascreenPppEngine",
      "TCvCommodore64LoResFLIGigascreenGunEngine", "TCvCommodore64LoResFLIGigascreenFp2Engine",
      "TCvCommodore64HiResEngine", "TCvCommodore64HiResJJEngine", "TCvCommodore64HiResUflEngine",
      "TCvCommodore64LoHiResShpEngine", "TCvCommodore64LoHiRes4btEngine", "TCvCommodore64LoHiResClpEngine",
      "TCvCommodore64HiResGigascreenEngine", "TCvCommodore64HiResGigascreenIheEngine",
      "TCvCommodore64HiResGigascreenIshEngine", "TCvCommodore64HiResFLIEngine", "TCvCommodore64HiResFLIHimEngine",
      "TCvCommodore64HiResFLIGigascreenEngine", "TCvCommodore64HiResFLIGigascreenEcpEngine"};
  // Catches a name dropped from the literal above before the order comparison, which would
  // otherwise fail with a harder-to-read mismatch.
  ASSERT_EQ(order.size(), 39u);
  RegisterReaders();
  std::vector<std::string> registered;
  // rfind at position 0 is a starts-with test. Only the family's names are kept, so engines of
  // other platforms registered among them do not affect the comparison of relative order.
  for (const TCvSourceEngineClass& engineClass : SourceEngineRegistry())
    if (engineClass.ClassName.rfind("TCvCommodore64", 0) == 0) registered.push_back(engineClass.ClassName);
  EXPECT_EQ(registered, order);
}

// ---------------------------------------------------------------------------
// Decoders

class Commodore64Decoders : public ::testing::Test {
protected:
  // Cell (ARow, ACol) of an 8000-byte bitmap gets AByte on all 8 lines.
  static void FillCell(TBytes& ABitmap, int32_t ARow, int32_t ACol, uint8_t AByte) {
    // The bitmap stores cells row by row: 40 cells of 8 bytes per cell row, 320 bytes per cell
    // row. Cell (2, 3) therefore occupies bytes 2 * 320 + 3 * 8 = 664 through 671, one byte per
    // pixel line.
    for (int32_t k = 0; k < 8; ++k) ABitmap[size_t(ARow * 320 + ACol * 8 + k)] = AByte;
  }
  TCvPalette256 Palette;
  // Every bitmap these tests create indexes into this dark palette, so the expected values below
  // are palette indexes, not RGB.
  void SetUp() override { CvPlatformCommodore64::GetCommodore64Palette(Palette, T::ptCommandore64Dark); }
};

TEST_F(Commodore64Decoders, LoResValuesAtNormalAndDoubleWidth) {
  // Screen byte 0x45 gives colour 4 to value 1 (high nibble) and colour 5 to value 2 (low nibble).
  // Colour RAM 0xF7 gives colour 7 to value 3 through its low nibble. The background 0xE6 likewise
  // contributes only its low nibble 6, for value 0.
  TBytes bitmap(8000, 0), screen(1000, 0x45), ram(1000, 0xF7);
  FillCell(bitmap, 2, 3, 0x1B);  // values 0, 1, 2, 3
  TCvBitmap4 normal(160, 200, &Palette), wide(320, 200, &Palette);
  TCvCommodore64CommonEngine::DrawLoRes(normal, View(bitmap), 0xE6, View(screen), View(ram));
  TCvCommodore64CommonEngine::DrawLoResWide(wide, View(bitmap), 0xE6, View(screen), View(ram));
  const int32_t expected[4] = {6, 4, 5, 7};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(normal.GetPixel(12 + i, 17), expected[i]) << i;
    EXPECT_EQ(wide.GetPixel(24 + 2 * i, 17), expected[i]) << i;
    EXPECT_EQ(wide.GetPixel(25 + 2 * i, 17), expected[i]) << i;
  }
  // Pixel 32 lies in cell column 4, whose bitmap bytes stay zero, so it shows the background
  // colour 6.
  EXPECT_EQ(wide.GetPixel(32, 17), 6);
  // Paint Magic's colour serves every cell's value 3.
  TCvBitmap4 fixed(160, 200, &Palette);
  // The fixed byte stands in for colour RAM: its low nibble serves value 3. With 0x3D, x = 15, the
  // fourth pixel of cell column 3, reads 13.
  TCvCommodore64CommonEngine::DrawLoResFixedColor(fixed, View(bitmap), 0xE6, View(screen), 0x3D);
  EXPECT_EQ(fixed.GetPixel(15, 17), 13);
}

TEST_F(Commodore64Decoders, FLIFirstThreeColumnsAndLineBackgrounds) {
  // Each line background holds 0xA in its high nibble and y % 16 in its low nibble. Only the low
  // nibble is expected, so the high nibble must be ignored. Colour RAM 0x0C gives value 3 the
  // colour 12 beyond the first columns.
  TBytes bitmap(8000, 0x1B), ram(1000, 0x0C), lineBackgrounds(200);
  for (size_t y = 0; y < 200; ++y) lineBackgrounds[y] = uint8_t(0xA0 | (y % 16));
  std::vector<TBytes> screens;
  TCvCommodore64Screens views;
  // Screen k holds k in the high nibble, for value 1, and k + 8 in the low nibble, for value 2.
  // For example, k = 3 gives 0x3B.
  for (int32_t k = 0; k < 8; ++k) screens.push_back(TBytes(1000, uint8_t((k << 4) | (k + 8))));
  for (size_t k = 0; k < 8; ++k) views[k] = View(screens[k]);
  for (const bool withTable : {false, true}) {
    SCOPED_TRACE(withTable);
    TCvBitmap4 out(160, 200, &Palette);
    // Without the table, the single byte 5 is the background of every line.
    TCvCommodore64CommonEngine::DrawLoResFLI(out, View(bitmap), 5, withTable ? View(lineBackgrounds) : TCvByteView(),
                                             views, View(ram));
    for (const int32_t y : {0, 3, 13, 199}) {
      // Line y reads screen y % 8. So y = 13 uses screen 5 and, with the table, background 13.
      const int32_t k = y % 8, background = withTable ? y % 16 : 5;
      for (int32_t c = 0; c < 4; ++c) {
        // The first three cell columns (pixels 0 to 11) are expected to ignore the screens and
        // colour RAM. Values 1 and 2 read 15 there and value 3 reads 9, while value 0 still shows
        // the line's background.
        const bool fetch = c < 3;
        EXPECT_EQ(out.GetPixel(4 * c, y), background);
        EXPECT_EQ(out.GetPixel(4 * c + 1, y), fetch ? 15 : k);
        EXPECT_EQ(out.GetPixel(4 * c + 2, y), fetch ? 15 : k + 8);
        EXPECT_EQ(out.GetPixel(4 * c + 3, y), fetch ? 9 : 12);
      }
    }
  }
}

TEST_F(Commodore64Decoders, HiResFLIDrawsTheRowsTheHeightHolds) {
  // A 0xF0 byte sets the left four pixels of every cell line and clears the right four.
  TBytes bitmap(24 * 320, 0xF0);  // only 24 cell rows: a 25th would be read past the end
  std::vector<TBytes> screens;
  TCvCommodore64Screens views;
  for (int32_t k = 0; k < 8; ++k) screens.push_back(TBytes(1000, uint8_t(((k + 1) << 4) | k)));
  for (size_t k = 0; k < 8; ++k) views[k] = View(screens[k]);
  TCvBitmap4 out(320, 199, &Palette);
  ASSERT_NO_THROW(TCvCommodore64CommonEngine::DrawHiResFLI(out, View(bitmap), views));
  EXPECT_EQ(out.GetPixel(0, 5), 6);
  EXPECT_EQ(out.GetPixel(4, 5), 5);
  EXPECT_EQ(out.GetPixel(315, 191), 8);
  EXPECT_EQ(out.GetPixel(0, 192), 0);
}

// A multicolour two-frame reader over bytes made by the test.
class TTwoFrameReader : public TCvCommodore64CommonLoResGigascreenEngine {
public:
  TTwoFrameReader(TCvLoadSource& ASource, const TBytes& AData) : TCvCommodore64CommonLoResGigascreenEngine(ASource) {
    // Decodes both frames at double width, 320 pixels across.
    FWide = true;
    for (size_t f = 0; f < 2; ++f) {
      // Each frame occupies 10001 bytes of AData, and the second starts at offset 10001. The views
      // point into the caller's vector, which must outlive the reader.
      const TCvByteView frame = View(AData).Sub(int64_t(f) * 10001, 10001);
      // Fields in order: the background byte at offset 10000, the bitmap at 0 to 7999, the screen
      // at 8000 and colour RAM at 9000.
      FFrames[f] = {frame[10000], frame.Sub(0, 8000), frame.Sub(8000, 1000), frame.Sub(9000, 1000)};
    }
  }
};

TEST_F(Commodore64Decoders, TwoFramesMixAndShiftTheSecondAtDoubleWidth) {
  // Frame 1: value 1 everywhere (colour 2). Frame 2: values 3, 2, 1, 0 in
  // every byte (colours 7, 5, 4, 6).
  TBytes data = TBytes(8000, 0x55) + TBytes(1000, 0x23) + TBytes(1000, 0) + TBytes{0};
  // 0xE4 is 11 10 01 00, giving values 3, 2, 1, 0. Screen 0x45 gives 4 and 5, colour RAM gives 7
  // and the background byte gives 6.
  data = data + TBytes(8000, 0xE4) + TBytes(1000, 0x45) + TBytes(1000, 7) + TBytes{6};
  TExactSource source(data, "pic.bin");
  auto reader = std::make_unique<TTwoFrameReader>(*source, data);
  reader->AfterConstruction();
  // "@2" marks the two frames.
  EXPECT_EQ(reader->GetGeometryText(), "320x200x4@2");
  EXPECT_EQ(reader->DefaultPixelAspect(), TCvPixelAspect::pa0_9365PAL);
  const auto bitmap = reader->Load();
  // The mixed picture needs one entry for each pair of the 16 colours: 16 * 16 = 256.
  EXPECT_EQ(bitmap->Palette()->Count(), 256);
  ASSERT_NE(bitmap->Frames(), nullptr);
  ASSERT_EQ(bitmap->Frames()->Count(), 2);
  // The second frame is shifted right by one pixel at double width. x = 0 stays 0, then 7 7, 5 5,
  // 4 4, 6 6 follow, and the next byte starts again at 7.
  const int32_t second[10] = {0, 7, 7, 5, 5, 4, 4, 6, 6, 7};
  for (int32_t x = 0; x < 10; ++x) {
    EXPECT_EQ(bitmap->Frames()->GetBitmap(1)->GetPixel(x, 9), second[x]) << x;
    // Each mixed pixel is first colour * 16 + second colour. Frame 1 is colour 2 everywhere, so x
    // = 1 gives 2 * 16 + 7 = 39.
    EXPECT_EQ(bitmap->GetPixel(x, 9), 2 * 16 + second[x]) << x;
  }
}

// ---------------------------------------------------------------------------
// Character generator

// Glyphs drawn from the machine's character set, '#' a set bit. The
// reversed at sign keeps line 5 of the machine's ROM (#..##..#, where the
// inverse of the at sign's line would be #..###.#).
TEST(Commodore64CharRom, GlyphShapes) {
  struct TGlyph {
    int32_t Code;
    std::vector<std::string> Rows;
  };
  const TGlyph glyphs[] = {
      {1, {"...##...", "..####..", ".##..##.", ".######.", ".##..##.", ".##..##.", ".##..##.", "........"}},
      {2, {".#####..", ".##..##.", ".##..##.", ".#####..", ".##..##.", ".##..##.", ".#####..", "........"}},
      {3, {"..####..", ".##..##.", ".##.....", ".##.....", ".##.....", ".##..##.", "..####..", "........"}},
      {0, {"..####..", ".##..##.", ".##.###.", ".##.###.", ".##.....", ".##...#.", "..####..", "........"}},
      {32, {"........", "........", "........", "........", "........", "........", "........", "........"}},
      {128, {"##....##", "#..##..#", "#..#...#", "#..#...#", "#..#####", "#..##..#", "##....##", "########"}},
      {129, {"###..###", "##....##", "#..##..#", "#......#", "#..##..#", "#..##..#", "#..##..#", "########"}},
      {131, {"##....##", "#..##..#", "#..#####", "#..#####", "#..#####", "#..##..#", "##....##", "########"}},
  };
  for (const TGlyph& g : glyphs) {
    SCOPED_TRACE(g.Code);
    std::vector<std::string> rows;
    for (size_t line = 0; line < 8; ++line) {
      std::string row;
      for (int32_t bit = 7; bit >= 0; --bit)
        row += (Commodore64CharRom[size_t(g.Code) * 8 + line] >> bit) & 1 ? '#' : '.';
      rows.push_back(row);
    }
    EXPECT_EQ(rows, g.Rows);
  }
}

// ---------------------------------------------------------------------------
// Multicolour dumps

struct TDumpRow {
  // Total file length, including the two address bytes.
  int32_t Size;
  // Written little-endian into bytes 0 and 1 of the file.
  uint16_t Address;
  // Together with size and address, the extension decides the evidence.
  const char* Extension;
  uint8_t Bits;  // evidence, 0 for no match
  // The format's name as it appears inside the reader's description.
  const char* Description;
  const char* DefaultExtension;
  // Offsets into the whole file, address bytes included: the 8000-byte bitmap, the 1000-byte
  // screen, the 1000-byte colour RAM and the single background byte.
  int32_t Bitmap, Screen, ColorRam, Background;  // Background -1: none
};

TEST(Commodore64Readers, PlainMulticolourDumps) {
  // Address and extension act together. At 0x0000, .koa scores 2 while .kla is refused. At 0x6000,
  // .bin scores 9 and .kla 11. A 10004-byte .koa at 0x6000 is refused.
  const TDumpRow rows[] = {
      {10003, 0x0000, ".koa", 2, "Koala Painter", "koa", 2, 8002, 9002, 10002},
      {10003, 0x0000, ".kla", 0, "", "", 0, 0, 0, 0},
      {10003, 0x6000, ".kla", 11, "Koala Painter", "koa", 2, 8002, 9002, 10002},
      {10003, 0x2000, ".gig", 11, "Gigapaint", "gig", 2, 8002, 9002, 10002},
      {10003, 0x6000, ".bin", 9, "Koala Painter", "koa", 2, 8002, 9002, 10002},
      {10003, 0x4000, ".ipt", 11, "Interpaint", "ipt", 2, 8002, 9002, 10002},
      {10004, 0x4000, ".fpt", 11, "Face Painter", "fpt", 2, 8002, 9002, 10003},
      {10006, 0x6000, ".rpm", 11, "Run Paint", "rpm", 2, 8002, 9002, 10002},
      {10007, 0x8000, ".cwg", 11, "Create with Garfield", "cwg", 2, 8002, 9002, 10002},
      {10018, 0x2000, ".mpic", 11, "Advanced Art Studio", "ocp", 2, 8002, 9018, 9003},
      {10022, 0x18DC, ".mil", 11, "Micro Illustrator", "mil", 2022, 22, 1022, 8},
      {10050, 0x1800, ".p64", 11, "Picasso 64", "p64", 2050, 1026, 2, 2049},
      {10050, 0x5800, ".vid", 11, "Vidcom 64", "vid", 2050, 1026, 2, 2026},
      {10051, 0x5800, ".drz", 11, "Drazpaint", "drz", 2050, 1026, 2, 10050},
      {10218, 0x3C00, ".ims", 11, "Image System", "ism", 1026, 9218, 2, 9217},
      {10219, 0x7800, ".sar", 11, "Saracen Paint", "sar", 1026, 2, 9218, 1010},
      {10242, 0xA000, ".blp", 11, "Blazing Paddles", "pi", 2, 8194, 9218, 8066},
      {10242, 0x4000, ".a64", 11, "Artist 64", "a64", 2, 8194, 9218, 10241},
      {10242, 0x5800, ".dol", 11, "Dolphin Ed", "dol", 2050, 1026, 2, 2026},
      {10242, 0x5C00, ".rp", 11, "Rainbow Painter", "rp", 1026, 2, 9218, -1},
      {10277, 0x7EEF, ".cdu", 11, "CDU-Paint", "cdu", 275, 8275, 9275, 10275},
      {20482, 0x8000, ".che", 11, "Cheese", "che", 2, 16898, 18434, 20479},
      {10004, 0x6000, ".koa", 0, "", "", 0, 0, 0, 0},
  };
  for (const TDumpRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.Size) + " " + row.Extension);
    // The filler 0x88 stands outside every region set below. Rejected rows are probed with only
    // the size, the name and the address set.
    TBytes file(size_t(row.Size), 0x88);
    file[0] = uint8_t(row.Address);
    file[1] = uint8_t(row.Address >> 8);
    TExactSource source(file, std::string("pic") + row.Extension);
    if (row.Bits == 0) {
      // A refused file must give an empty result, not merely zero evidence.
      EXPECT_TRUE(TCvCommodore64LoResEngine::Detect(*source).Empty());
      continue;
    }
    // The bitmap 0x1B gives values 0 to 3 on each line. Screen 0x5C gives 5 and 12, and colour RAM
    // 0xF3 gives 3 through its low nibble.
    std::fill_n(file.begin() + row.Bitmap, 8000, uint8_t(0x1B));  // values 0, 1, 2, 3
    std::fill_n(file.begin() + row.Screen, 1000, uint8_t(0x5C));
    std::fill_n(file.begin() + row.ColorRam, 1000, uint8_t(0xF3));
    // Only the low nibble 4 of 0xE4 is expected, so the reader must drop the high nibble.
    if (row.Background >= 0) file[size_t(row.Background)] = 0xE4;
    TExactSource filled(file, std::string("pic") + row.Extension);
    EXPECT_EQ(TCvCommodore64LoResEngine::Detect(*filled).Bits(), row.Bits);
    const auto reader = MakeReader<TCvCommodore64LoResEngine>(*filled);
    EXPECT_EQ(reader->GetDescription(), std::string("Commodore 64 160x200x4 ") + row.Description + " image");
    EXPECT_EQ(reader->DefaultExtension(), row.DefaultExtension);
    EXPECT_EQ(reader->DefaultPixelAspect(), TCvPixelAspect::pa1_8730PAL);
    const auto bitmap = reader->Load();
    // Value 0 takes the background's colour 4, or 0 for Rainbow Painter, whose row has no
    // background byte.
    const int32_t expected[4] = {row.Background >= 0 ? 4 : 0, 5, 12, 3};
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(bitmap->GetPixel(i, 0), expected[i]) << i;
      // The last cell of the last cell row is checked as well, so a wrong region offset shows at
      // either end of the picture.
      EXPECT_EQ(bitmap->GetPixel(156 + i, 199), expected[i]) << i;
    }
  }
}

TEST(Commodore64Readers, LightChangesTheColoursNotTheIndexes) {
  // Koala layout at 0x6000 with colour RAM 3 and background 4, so all four values map to distinct
  // colours.
  TBytes file = Word(0x6000) + TBytes(8000, 0x1B) + TBytes(1000, 0x5C) + TBytes(1000, 3) + TBytes{4};
  TExactSource source(file, "pic.koa");
  const auto reader = MakeReader<TCvCommodore64LoResEngine>(*source);
  ASSERT_EQ(reader->PaletteTypes(), (std::vector<T>{T::ptCommandore64Dark, T::ptCommandore64Light}));
  const auto dark = reader->Load();
  // The same reader loads again after only the palette type changes.
  reader->SetPaletteType(T::ptCommandore64Light);
  const auto light = reader->Load();
  for (int32_t x = 0; x < 4; ++x) {
    // Indexes match between the two loads while each of the four colours differs in RGB.
    EXPECT_EQ(dark->GetPixel(x, 0), light->GetPixel(x, 0));
    EXPECT_NE(RGB(dark->GetStdRGB(x, 0)), RGB(light->GetStdRGB(x, 0))) << x;
  }
}

TEST(Commodore64Readers, LogoPainterWithoutColoursUsesItsOwn) {
  // 2 + 2048 + 2048 bytes: the first half zero, the second all 0x1B, giving values 0 to 3 on every
  // line.
  TBytes file = Word(0x1800) + TBytes(2048, 0) + TBytes(2048, 0x1B);
  ASSERT_EQ(file.size(), 4098u);
  TExactSource source(file, "pic.gfx");
  EXPECT_EQ(TCvCommodore64LoResLp3Engine::Detect(*source).Bits(), 11);
  const auto reader = MakeReader<TCvCommodore64LoResLp3Engine>(*source);
  const auto bitmap = reader->Load();
  EXPECT_EQ(reader->GetGeometryText(), "160x400x4");
  // Row 399 shows nonzero colours, so it comes from the 0x1B half. Values 0, 1, 2, 3 read 0, 10,
  // 2, 1, the reader's own colours, since the file carries none.
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(bitmap->GetPixel(x, 399), (std::vector<int32_t>{0, 10, 2, 1})[size_t(x)]);
}

// ---------------------------------------------------------------------------
// Edges of detection

TEST(Commodore64Readers, ScrNeedsItsColourFile) {
  // Real files are needed, because the screen's colour companion is looked up beside it on disk.
  TTempFolder folder;
  const TBytes screen = Word(0x3000) + TBytes(1000, 1);
  struct TCase {
    const char* What;
    TBytes Colors;  // empty: no file
    uint8_t Bits;
  };
  // Only a colour file with load address 0x3400 and exactly 1000 data bytes makes the screen
  // detectable.
  const TCase cases[] = {{"no .col", {}, 0},
                         {"wrong address", Word(0x3000) + TBytes(1000, 1), 0},
                         {"one byte short", Word(0x3400) + TBytes(999, 1), 0},
                         {"valid", Word(0x3400) + TBytes(1000, 1), 11}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Write returns the path. Writing an empty file and deleting it clears any companion left by
    // the previous case.
    std::filesystem::remove(folder.Write("PIC.COL", {}));
    if (!c.Colors.empty()) folder.Write("PIC.COL", c.Colors);
    // The companion is named in upper case and the screen in lower case, yet the valid case
    // expects the companion to be found.
    TCvFileLoadSource source(folder.Write("pic.scr", screen));
    EXPECT_EQ(TCvCommodore64ScrColEngine::Detect(source).Bits(), c.Bits);
  }
}

TEST(Commodore64Readers, HiresMonochromeNamesFollowTheFile) {
  struct TCase {
    int32_t Size;
    uint16_t Address;
    const char* Extension;
    uint8_t Bits;
    const char* Description;
    const char* DefaultExtension;
  };
  // Both 8002- and 8194-byte files are read here. The extension picks the name and default
  // extension, and .bin gets evidence 9 from size and address alone. An 8194-byte .mon at 0x6000
  // is refused.
  const TCase cases[] = {
      {8002, 0x2000, ".hbm", 11, "Commodore 64 320x200x1 image", "hir"},
      {8002, 0x2000, ".hpi", 11, "Commodore 64 320x200x1 Art Studio image", "hir"},
      {8002, 0x2000, ".fgs", 11, "Commodore 64 320x200x1 Fun Graphics Machine image", "fgs"},
      {8002, 0x6000, ".bin", 9, "Commodore 64 320x200x1 Gigapaint image", "gih"},
      {8194, 0x2000, ".gcd", 11, "Commodore 64 320x200x1 Gigacad image", "gcd"},
      {8194, 0x2000, ".bin", 9, "Commodore 64 320x200x1 image", "mon"},
      {8194, 0x6000, ".mon", 0, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Extension);
    // Every byte is 0x81, which sets pixels 0 and 7 of each cell line and clears those between.
    TBytes file(size_t(c.Size), 0x81);
    file[0] = uint8_t(c.Address);
    file[1] = uint8_t(c.Address >> 8);
    TExactSource source(file, std::string("pic") + c.Extension);
    EXPECT_EQ(TCvCommodore64HiResBWEngine::Detect(*source).Bits(), c.Bits);
    if (c.Bits == 0) continue;
    const auto reader = MakeReader<TCvCommodore64HiResBWEngine>(*source);
    EXPECT_EQ(reader->GetDescription(), c.Description);
    EXPECT_EQ(reader->DefaultExtension(), c.DefaultExtension);
    EXPECT_EQ(reader->DefaultPixelAspect(), TCvPixelAspect::pa0_9365PAL);
    // "White/black" turns the set bits black.
    reader->SetPaletteType(T::ptWB);
    const auto bitmap = reader->Load();
    // Pixel 0 is a set bit and turns black, while the clear pixel 1 turns white.
    EXPECT_EQ(RGB(bitmap->GetStdRGB(0, 0)), 0x000000u);
    EXPECT_EQ(RGB(bitmap->GetStdRGB(1, 0)), 0xFFFFFFu);
  }
}

// A Printfox file whose data unpack to ACount bytes of AValue.
TBytes PrintfoxRun(char AKind, int32_t ACount, uint8_t AValue) {
  // Kind letter, then the escape 0x9B, the count low byte first, and the value. For example, 8000
  // is written as 0x40, 0x1F. Then 0x9B and three zero bytes follow.
  return TBytes{uint8_t(AKind), 0x9B, uint8_t(ACount), uint8_t(ACount >> 8), AValue, 0x9B, 0, 0, 0};
}

TEST(Commodore64Readers, PrintfoxNeedsEnoughDataAndItsExtension) {
  struct TCase {
    TBytes File;
    const char* Name;
    uint8_t Bits;
  };
  // Unpacked size and extension both count. 'B' on .bs is refused at 7999 bytes and accepted at
  // 8001. 'B' under .gb or .pg is refused. 'G' on .gb needs 32000 bytes.
  const TCase cases[] = {
      {PrintfoxRun('B', 7999, 0xFF), "pic.bs", 0},
      {PrintfoxRun('B', 8001, 0xFF), "pic.bs", 3},
      {PrintfoxRun('B', 8000, 0xFF), "pic.gb", 0},
      {PrintfoxRun('B', 8000, 0xFF), "pic.pg", 0},
      {PrintfoxRun('G', 32000, 0xFF), "pic.gb", 3},
      {PrintfoxRun('G', 31999, 0xFF), "pic.gb", 0},
      // Pagefox: 2 x 3 cells, a header up to its zero byte, an 8-bit count.
      {TBytes{'P', 2, 3, 'x', 0, 0x9B, 48, 0xFF}, "pic.pg", 3},
      {TBytes{'P', 2, 3, 'x', 0, 0x9B, 47, 0xFF}, "pic.pg", 0},
      {TBytes{'P', 2, 3, 'x', 'y', 0x9B, 48, 0xFF}, "pic.pg", 0},  // no zero byte ends the header
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.File.size()));
    TExactSource source(c.File, c.Name);
    EXPECT_EQ(TCvCommodore64HiResBWBSEngine::Detect(*source).Bits(), c.Bits);
  }
  // A 24 by 16 picture: the 3 of byte 2 gives 3 cells across, and the 2 of byte 1 gives 2 cell
  // rows. The 48 above is 2 * 3 cells * 8 bytes.
  TExactSource page(TBytes{'P', 2, 3, 'x', 0, 0x9B, 0, 0x80, 0x9B, 48, 0xFF}, "pic.pg");
  const auto reader = MakeReader<TCvCommodore64HiResBWBSEngine>(*page);
  EXPECT_EQ(reader->GetDescription(), "Commodore 64 24x16x1 Pagefox image");
  // This reader offers no palette type to choose.
  EXPECT_TRUE(reader->PaletteTypes().empty());
  const auto bitmap = reader->Load();
  EXPECT_EQ(RGB(bitmap->GetStdRGB(0, 0)), 0x000000u);  // set bits print black
  EXPECT_EQ(RGB(bitmap->GetStdRGB(1, 0)), 0xFFFFFFu);
}

// Amica Paint ($C2 count value) and compressed Koala ($FE value count)
// files unpacking to ACount bytes.
TBytes AmicaFile(int32_t ACount) {
  TBytes file = Word(0x4000);
  // The runs hold at most 200 bytes. AmicaFile(10001) holds 50 full runs and one of a single byte,
  // then 0xC2 with a zero count.
  for (; ACount > 0; ACount -= 200) file = file + TBytes{0xC2, uint8_t(std::min(ACount, 200)), 0x11};
  return file + TBytes{0xC2, 0};
}

TBytes GgFile(int32_t ACount) {
  TBytes file = Word(0x6000);
  // Same chunking, but each run is written as escape, value, count.
  for (; ACount > 0; ACount -= 200) file = file + TBytes{0xFE, 0x11, uint8_t(std::min(ACount, 200))};
  return file + TBytes{0xFE, 0, 0};
}

TBytes BdpFile(int32_t ACount) {
  // After the load address 0x5000 and the fixed header bytes, ACount follows as a little-endian
  // word. The cases below accept only 10001.
  return Word(0x5000) + TBytes{'B', 'D', 'P', ' ', '5', '.', '0', '0', 0xA0, 0xB0, 0xB0} +
         Word(uint16_t(ACount)) + TBytes{0x22, 0xB0, 0, 0, 0};
}

TEST(Commodore64Readers, PackedFilesByWhatTheyUnpackTo) {
  struct TCase {
    TBytes File;
    const char* Name;
    TCvDetectResult (*Detect)(TCvLoadSource&);
    uint8_t Bits;
  };
  // Taking each Detect by address lets every case name its own detector.
  const auto ami = &TCvCommodore64LoResAmiEngine::Detect;
  const auto gg = &TCvCommodore64LoResGgEngine::Detect;
  const auto bdp = &TCvCommodore64LoResBdpEngine::Detect;
  // Amica unpacking from 10001 to 20000 bytes is accepted: 9 under .bin, 11 under .ami, and 3 when
  // oversized or under an unrelated name. The GG cases follow the same pattern. BDP is refused one
  // byte either side of 10001.
  const TCase cases[] = {
      {AmicaFile(10001), "pic.bin", ami, 9},     {AmicaFile(10001), "pic.ami", ami, 11},
      {AmicaFile(10100), "pic.bin", ami, 0},     {AmicaFile(10100), "pic.[b]", ami, 3},
      {AmicaFile(20000), "pic.ami", ami, 3},     {AmicaFile(20001), "pic.ami", ami, 0},
      {AmicaFile(10000), "pic.ami", ami, 0},     {GgFile(10001), "pic.bin", gg, 9},
      {GgFile(10100), "pic.gg", gg, 3},          {GgFile(10100), "pic.bin", gg, 0},
      {GgFile(20001), "pic.gg", gg, 0},          {BdpFile(10001), "pic.bin", bdp, 9},
      {BdpFile(10001), "pic.bdp", bdp, 11},      {BdpFile(10000), "pic.bdp", bdp, 0},
      {BdpFile(10002), "pic.bdp", bdp, 0},
  };
  for (const TCase& c : cases) {
    // Names repeat among the cases, so the index, the distance from the array start, tells them
    // apart.
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(&c - cases));
    TExactSource source(c.File, c.Name);
    EXPECT_EQ(c.Detect(*source).Bits(), c.Bits);
  }
  // The run under escape B fills the picture: colour RAM value 2 in every cell.
  TExactSource source(BdpFile(10001), "pic.bdp");
  const auto bitmap = MakeReader<TCvCommodore64LoResBdpEngine>(*source)->Load();
  EXPECT_EQ(bitmap->GetPixel(3, 0), 2);
}

// ---------------------------------------------------------------------------
// The Koala writer's files read back

TEST(Commodore64Readers, KoalaWriterFilesReadBackAsTheirPreview) {
  // Colour varies with x, y and their product, so the cells differ and the writer must choose
  // colours per cell.
  TBitmap32 picture(24, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x * 10), uint8_t(255 - y * 15), uint8_t((x * y * 7) & 255));
  CvSavePlatformCommodore64::TCvCommandore160x200Engine writer;
  for (const T type : {T::ptCommandore64Dark, T::ptCommandore64Light})
    for (const TCvPaletteMode mode : {TCvPaletteMode::pmBlackWhite, TCvPaletteMode::pmGray, TCvPaletteMode::pmColor}) {
      SCOPED_TRACE(std::to_string(int(type)) + " mode " + std::to_string(int(mode)));
      auto options = writer.CreateOptions();
      options->BeginUpdate();
      options->SetPaletteType(type);
      options->SetPaletteMode(mode);
      options->EndUpdate();
      std::atomic<bool> cancel{false};
      TCvDestProgress progress;
      std::unique_ptr<TCvStreamList> streams;
      // The preview is the writer's own rendering of the file it wrote. The streams output
      // receives the file.
      const auto preview = writer.Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
      const TCvStream* stream = streams->GetStream(0);
      // Copies the stream's bytes into a file image for the reader.
      const TBytes file(stream->Memory(), stream->Memory() + stream->Size());
      TExactSource source(file, "pic.koa");
      RegisterReaders();
      // Detection runs across every registered engine. The Koala file must therefore come first
      // among all matches, not merely match the multicolour reader.
      const auto engines = source->MatchEngines(SourceEngineRegistry());
      ASSERT_GT(engines->GetCount(), 0);
      TCvSourceEngine& reader = *engines->GetEngine(0);
      // The first match must be the multicolour reader or a class derived from it.
      ASSERT_NE(dynamic_cast<TCvCommodore64LoResEngine*>(&reader), nullptr);
      // The reader uses the palette type the writer used. Otherwise the RGB values would differ
      // even where the indexes agree.
      reader.SetPaletteType(type);
      const auto bitmap = reader.Load();
      int32_t mismatches = 0;
      // Compares the preview's whole area pixel by pixel in RGB. Any differing pixel counts.
      for (int32_t y = 0; y < preview->Height(); ++y)
        for (int32_t x = 0; x < preview->Width(); ++x)
          if (RGB(bitmap->GetStdRGB(x, y)) != RGB(preview->GetStdRGB(x, y))) ++mismatches;
      EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace

}  // namespace commodore64_readers_test
