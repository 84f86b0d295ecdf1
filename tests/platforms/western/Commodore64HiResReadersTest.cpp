// The Commodore 64 hires readers on files built here byte by byte: the
// table of plain dumps, packed Doodle by what it unpacks to, the hires FLI
// layouts, and Art Studio files of the writer read back. Their pixels against
// pictures drawn from patterns are checked by the fixtures of tests/data/c64.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"
#include "platform/CvBitmap32.h"
#include "platforms/western/CvOpenPlatformCommodore64.h"
#include "platforms/western/CvSavePlatformCommodore64.h"

namespace Commodore64HiResReadersTest {

using namespace CvOpenPlatformCommodore64;
using namespace open_test;
using T = TCvPaletteType;

// These tests build Commodore 64 picture files in memory, wrap each in a TExactSource with a file
// name, and check the evidence bits that an engine's static Detect returns, where 0 means no
// match. Where a file matches, they create the reader with MakeReader and Load it, then compare
// its description, geometry text, pixel aspect and chosen pixels. Most files begin with the
// two-byte little-endian load address that WithAddress writes. RegisterReaders must run before
// SourceEngineRegistry is matched, so Offered and the Art Studio test call it first; RegisterOnce
// keeps repeated calls from registering the engines twice.
void RegisterReaders() { RegisterOnce("TCvCommodore64ScrColEngine", RegisterCommodore64SourceEngines); }

// ASize counts the two address bytes, so callers pass at least 2. For example, 0x5C00 gives the
// bytes 0x00 and 0x5C, and every byte after them holds AFill.
TBytes WithAddress(int32_t ASize, uint16_t AAddress, uint8_t AFill) {
  TBytes file(size_t(ASize), AFill);
  file[0] = uint8_t(AAddress);
  file[1] = uint8_t(AAddress >> 8);
  return file;
}

// Packs the colour as 0xRRGGBB so that colours compare as plain integers, for example R 255, G 0,
// B 0 gives 0xFF0000.
uint32_t RGB(const TCvStdRGBColor& AColor) { return (uint32_t(AColor.R) << 16) | (uint32_t(AColor.G) << 8) | AColor.B; }

// The classes the registry offers for ASource.
std::vector<std::string> Offered(TCvLoadSource& ASource) {
  // Without registration the registry is empty and no engine would be offered.
  RegisterReaders();
  std::vector<std::string> result;
  const auto engines = ASource.MatchEngines(SourceEngineRegistry());
  // typeid of the dereferenced engine gives its dynamic class, which is compared against
  // typeid(TCvCommodore64HiResEngine).name() below.
  for (int32_t i = 0; i < engines->GetCount(); ++i) result.push_back(typeid(*engines->GetEngine(i)).name());
  return result;
}

// ---------------------------------------------------------------------------
// Plain hires dumps

struct TDumpRow {
  // Total file length, including the two address bytes.
  int32_t Size;
  uint16_t Address;
  const char* Extension;
  uint8_t Bits;        // evidence, 0 for no match
  const char* Name;    // nullptr: detected but never offered
  const char* DefaultExtension;
  // File offsets of the 8000 bitmap bytes and the 1000 screen bytes. They are only used when Name
  // is set.
  int32_t Bitmap, Screen;
};

// The same size can pick a different format, or no format, depending on the load address and the
// extension. For example, a file of 9002 bytes gets evidence 11 at 0x2000 with .art and evidence 9
// at 0x6000.
TEST(Commodore64HiResReaders, PlainDumpTable) {
  const TDumpRow rows[] = {
      {9002, 0x2000, ".art", 11, "Interpaint", "iph", 2, 8002},
      {9002, 0x4000, ".iph", 11, "Interpaint", "iph", 2, 8002},
      {9002, 0x6000, ".art", 9, "Interpaint", "iph", 2, 8002},
      {9003, 0x2000, ".art", 11, "Art Studio", "art", 2, 8002},
      {9009, 0x2000, ".pic", 11, "Art Studio", "art", 2, 8002},
      {9009, 0x6000, ".hpc", 11, "HiPic Creator", "hpc", 2, 8002},
      {9003, 0x4000, ".iph", 11, nullptr, "", 0, 0},
      {9009, 0x4000, ".bin", 9, nullptr, "", 0, 0},
      {9194, 0x4000, ".ish", 11, "Image System", "ish", 2, 8194},
      {9217, 0x5C00, ".het", 11, "Hires", "het", 1026, 2},
      {9218, 0x1C00, ".ddl", 11, "Doodle", "dd", 1026, 2},
      {9218, 0x5C00, ".bin", 9, "Doodle", "dd", 1026, 2},
      {9218, 0x2000, ".hed", 11, "Hi-Eddi", "hed", 2, 8194},
      {9218, 0x4000, ".dd", 0, nullptr, "", 0, 0},
      {9003, 0x8000, ".art", 0, nullptr, "", 0, 0},
  };
  const std::string hiRes = typeid(TCvCommodore64HiResEngine).name();
  for (const TDumpRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.Size) + " " + std::to_string(row.Address) + row.Extension);
    // A non-zero filler, so bytes outside the placed regions are not all zero.
    TBytes file = WithAddress(row.Size, row.Address, 0x88);
    if (row.Name) {
      // With screen byte 0x5C, set bits take the high nibble 5 and clear bits the low nibble 12.
      // That is why pixels 0 and 312, the first pixels of cells, give 5 and pixel 4 gives 12.
      std::fill_n(file.begin() + row.Bitmap, 8000, uint8_t(0xF0));  // 4 ink, 4 paper pixels
      std::fill_n(file.begin() + row.Screen, 1000, uint8_t(0x5C));
    }
    TExactSource source(file, std::string("pic") + row.Extension);
    // Detect runs on every row, including the ones that are never offered, so the evidence column
    // is checked on its own.
    EXPECT_EQ(TCvCommodore64HiResEngine::Detect(*source).Bits(), row.Bits);
    const std::vector<std::string> offered = Offered(*source);
    const bool isOffered = std::find(offered.begin(), offered.end(), hiRes) != offered.end();
    EXPECT_EQ(isOffered, row.Name != nullptr);
    if (!row.Name) continue;
    const auto reader = MakeReader<TCvCommodore64HiResEngine>(*source);
    EXPECT_EQ(reader->GetDescription(), std::string("Commodore 64 320x200x4 ") + row.Name + " image");
    EXPECT_EQ(reader->DefaultExtension(), row.DefaultExtension);
    EXPECT_EQ(reader->DefaultPixelAspect(), TCvPixelAspect::pa0_9365PAL);
    const auto bitmap = reader->Load();
    // Rows 0 and 199 check the first and the last cell row, so the whole 8000-byte bitmap and
    // 1000-byte screen are placed at the right offsets.
    for (const int32_t y : {0, 199}) {
      EXPECT_EQ(bitmap->GetPixel(312, y), 5);
      EXPECT_EQ(bitmap->GetPixel(4, y), 12);
      EXPECT_EQ(bitmap->GetPixel(0, y), 5);
    }
  }
}

// ---------------------------------------------------------------------------
// Packed Doodle

// Screen byte and bitmap byte $3C throughout: ACount bytes in runs of 255,
// then the end mark.
TBytes DoodleFile(int32_t ACount) {
  // Only the load address; the packed body is appended below.
  TBytes file = WithAddress(2, 0x5C00, 0);
  // Each run is written as escape 0xFE, then the value, then the count. For example, ACount 600
  // gives counts 255, 255 and 90.
  for (int32_t left = ACount; left > 0; left -= 255) file.insert(file.end(), {0xFE, 0x3C, uint8_t(std::min(left, 255))});
  // A run with count 0 is the end mark.
  file.insert(file.end(), {0xFE, 0, 0});
  return file;
}

// 9216 is the unpacked size, which is the 9218-byte plain Doodle less its address. With .jj, a
// longer stream up to 20000 bytes still matches with evidence 3, while 9023 and 20001 do not. A
// .bin file has to unpack to exactly 9216.
TEST(Commodore64HiResReaders, PackedDoodleByWhatItUnpacksTo) {
  const struct {
    int32_t Count;
    const char* Name;
    uint8_t Bits;
  } cases[] = {{9216, "pic.bin", 9}, {9216, "pic.jj", 11}, {9300, "pic.jj", 3}, {9300, "pic.bin", 0},
               {9024, "pic.jj", 3},  {9023, "pic.jj", 0},  {20000, "pic.jj", 3}, {20001, "pic.jj", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Count) + " " + c.Name);
    TExactSource source(DoodleFile(c.Count), c.Name);
    EXPECT_EQ(TCvCommodore64HiResJJEngine::Detect(*source).Bits(), c.Bits);
  }
  // A longer stream fills the picture and stops there.
  TExactSource source(DoodleFile(9300), "pic.jj");
  const auto bitmap = MakeReader<TCvCommodore64HiResJJEngine>(*source)->Load();
  // 0x3C is 0011 1100. Pixel 0 is clear and takes the paper, low nibble 12. Pixel 2 is set and
  // takes the ink, high nibble 3.
  EXPECT_EQ(bitmap->GetPixel(0, 199), 12);
  EXPECT_EQ(bitmap->GetPixel(2, 199), 3);
}

// ---------------------------------------------------------------------------
// Hires FLI

TEST(Commodore64HiResReaders, HiResFLILayoutsBySizeMarkAndExtension) {
  // Bitmap and Banks are the file offsets of the bitmap and of eight screen banks spaced 1024
  // bytes apart. Byte2 is written to file[2]: with 0xFF, .him is read as Hires Manager at 192
  // lines, and with 0x00 it is read as AFLI.
  const struct {
    int32_t Size;
    uint8_t Byte2;
    const char* Name;
    uint8_t Bits;
    const char* Description;
    int32_t Height, Bitmap, Banks;
  } cases[] = {
      {16385, 0xFF, "pic.him", 11, "Commodore 64 320x192x4 Hires Manager image", 192, 322, 8234},
      {16385, 0xFF, "pic.afl", 11, "Commodore 64 320x200x4 AFLI-editor image", 200, 8194, 2},
      {16385, 0x00, "pic.him", 11, "Commodore 64 320x200x4 AFLI-editor image", 200, 8194, 2},
      {16386, 0x00, "pic.hfd", 11, "Commodore 64 320x200x4 Hires FLI Designer image", 200, 2, 8194},
      {16386, 0x00, "pic.bin", 9, "Commodore 64 320x200x4 Hires FLI Designer image", 200, 2, 8194},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Size) + " " + std::to_string(c.Byte2));
    TBytes file = WithAddress(c.Size, 0x4000, 0);
    // Line k of the first cell shows ink k from bank k, the last cell of
    // the last row paper 15 - k.
    const int32_t last = (c.Height / 8 - 1) * 40 + 39;
    for (int32_t k = 0; k < 8; ++k) {
      // All eight lines of the first cell are set, so each line shows the ink of its bank. The
      // last cell's bitmap stays 0, so it shows the paper.
      file[size_t(c.Bitmap + k)] = 0xFF;
      file[size_t(c.Banks + k * 1024)] = uint8_t(k << 4);
      file[size_t(c.Banks + k * 1024 + last)] = uint8_t(15 - k);
    }
    file[2] = c.Byte2;
    TExactSource source(file, c.Name);
    EXPECT_EQ(TCvCommodore64HiResFLIEngine::Detect(*source).Bits(), c.Bits);
    const auto reader = MakeReader<TCvCommodore64HiResFLIEngine>(*source);
    EXPECT_EQ(reader->GetDescription(), c.Description);
    const auto bitmap = reader->Load();
    ASSERT_EQ(bitmap->Height(), c.Height);
    for (int32_t k = 0; k < 8; ++k) {
      // Byte 2 is the first byte of bank 0 when the banks start there.
      EXPECT_EQ(bitmap->GetPixel(7, k), k == 0 && c.Banks == 2 ? c.Byte2 >> 4 : k) << k;
      EXPECT_EQ(bitmap->GetPixel(319, c.Height - 8 + k), 15 - k) << k;
    }
  }
  // One byte longer than either accepted size, so no layout matches.
  TExactSource other(WithAddress(16387, 0x4000, 0), "pic.afl");
  EXPECT_TRUE(TCvCommodore64HiResFLIEngine::Detect(other.operator*()).Empty());
}

// ---------------------------------------------------------------------------
// UFLI

// A plain UFLI image: empty bitmap and sprites, screen banks ink 2 paper 1,
// one sprite colour 7.
TBytes UflImage() {
  // 16194 bytes in total. The screen banks span 4098 to 8193, the bitmap starts at 8194, and byte
  // 4082 holds the sprite colour.
  TBytes image = WithAddress(16194, 0x4000, 0);
  std::fill_n(image.begin() + 4098, 4096, uint8_t(0x21));
  image[4082] = 7;
  return image;
}

TEST(Commodore64HiResReaders, UflSpriteLayerUnderTheBitmap) {
  {
    // The first three columns show the sprite colour where the bitmap is clear.
    TBytes image = UflImage();
    // Sets pixel (0, 0), which shows ink 2. Pixel 24, the first pixel past the three sprite
    // columns, shows paper 1.
    image[8194] = 0x80;
    TExactSource source(image, "pic.ufl");
    EXPECT_EQ(TCvCommodore64HiResUflEngine::Detect(*source).Bits(), 11);
    const auto bitmap = MakeReader<TCvCommodore64HiResUflEngine>(*source)->Load();
    EXPECT_EQ(bitmap->GetPixel(0, 0), 2);
    for (const int32_t x : {1, 12, 23}) EXPECT_EQ(bitmap->GetPixel(x, 199), 7) << x;
    EXPECT_EQ(bitmap->GetPixel(24, 0), 1);
  }
  // The sprite byte of line y and column c (worked out by hand), its nibble
  // for the column; one sprite pixel covers two picture pixels.
  const struct {
    int32_t Y, Column, Offset;
    bool High;
  } cases[] = {{0, 3, 2, true},    {0, 4, 2, false},    {0, 9, 66, true},   {1, 3, 5, true},
               {39, 3, 446, true}, {40, 3, 830, true}, {40, 4, 830, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Y) + " " + std::to_string(c.Column));
    TBytes image = UflImage();
    // 0x80 is the top bit of the high nibble and 0x08 the top bit of the low nibble. One byte
    // therefore spans two columns, for example columns 3 and 4 at offset 2.
    image[size_t(c.Offset)] = c.High ? 0x80 : 0x08;
    TExactSource source(image, "pic.ufl");
    const auto bitmap = MakeReader<TCvCommodore64HiResUflEngine>(*source)->Load();
    const int32_t x = c.Column * 8;
    EXPECT_EQ(bitmap->GetPixel(x, c.Y), 7);
    EXPECT_EQ(bitmap->GetPixel(x + 1, c.Y), 7);
    EXPECT_EQ(bitmap->GetPixel(x + 2, c.Y), 1);
    // The neighbouring column, which the other nibble of the same byte covers, stays paper.
    EXPECT_EQ(bitmap->GetPixel(x + (c.High ? 8 : -8), c.Y), 1);
  }
  // A colour per six columns once byte 4081 is not 0.
  TBytes image = UflImage();
  // Column 0 falls in the first group of six and takes byte 4084, which is 3. Column 9, lit
  // through sprite byte 66, falls in the second group and takes byte 4085, which is 4.
  image[4081] = 1;
  image[4084] = 3;
  image[4085] = 4;
  image[66] = 0x80;
  TExactSource source(image, "pic.ufl");
  const auto bitmap = MakeReader<TCvCommodore64HiResUflEngine>(*source)->Load();
  EXPECT_EQ(bitmap->GetPixel(0, 100), 3);
  EXPECT_EQ(bitmap->GetPixel(72, 0), 4);
}

// Packed UFLI at $8000: escape $E5, count-first runs of ink 2 paper 1, the
// count 0 standing for 256.
TBytes PackedUfl(int32_t ACount) {
  TBytes file = WithAddress(2, 0x8000, 0);
  // The escape byte comes first, before the runs.
  file.push_back(0xE5);
  for (int32_t left = ACount; left > 0; left -= 256)
    file.insert(file.end(), {0xE5, uint8_t(std::min(left, 256) & 255), 0x21});
  return file;
}

TEST(Commodore64HiResReaders, PackedUflMustUnpackToTheWholeImage) {
  // 16192 is the 16194-byte plain file less its address. One byte short or one byte over is
  // rejected.
  for (const auto& [count, bits] : {std::pair{16192, 11}, {16191, 0}, {16193, 0}}) {
    TExactSource source(PackedUfl(count), "pic.ufl");
    EXPECT_EQ(TCvCommodore64HiResUflEngine::Detect(*source).Bits(), bits) << count;
  }
  TExactSource source(PackedUfl(16192), "pic.ufl");
  const auto bitmap = MakeReader<TCvCommodore64HiResUflEngine>(*source)->Load();
  // Every unpacked byte is 0x21, so the screen is ink 2 and paper 1 and each bitmap byte is 0010
  // 0001. Pixel 26 is bit 5 of column 3 and is set, and pixel 30 is bit 1 and is clear. Both lie
  // past x 24, outside the sprite columns.
  EXPECT_EQ(bitmap->GetPixel(26, 0), 2);
  EXPECT_EQ(bitmap->GetPixel(30, 199), 1);
}

// ---------------------------------------------------------------------------
// Loadstar

// ACount bytes of AValue as count-first runs under AEscape (a count of 0
// stands for 256).
TBytes ShpRuns(uint8_t AEscape, int32_t ACount, uint8_t AValue) {
  TBytes out;
  // Same count-first layout as PackedUfl, with a caller-chosen escape. A remainder of exactly 256
  // is also stored as 0.
  for (int32_t left = ACount; left > 0; left -= 256) out.insert(out.end(), {AEscape, uint8_t(std::min(left, 256) & 255), AValue});
  return out;
}

struct TShpCase {
  uint8_t Type;
  uint8_t Rows;             // for the types with rows in the header
  int32_t Shift = 0;        // bytes moved from the screen into the bitmap's last run
  uint8_t Plain = 0xFF;     // the plain byte of type $E8
  // Number of 0x42 bytes appended after the data. Three are still accepted and four are rejected.
  int32_t Trailing = 0;
  // Drops the header's last byte and returns the header alone.
  bool CutHeader = false;
};

// Bitmap $1B (hires: $F0), screen $5C, colour RAM 3, background 4.
TBytes ShpFile(const TShpCase& ACase) {
  // The two multicolour types load 160 pixels wide.
  const bool multicolor = ACase.Type == 0x00 || ACase.Type == 0xE8;
  const int32_t rows = ACase.Type == 0x00 || ACase.Type == 0x80 ? 25 : ACase.Rows;
  // Type 0xA7 has 39 columns, so 3 rows give 39 * 8 = 312 by 3 * 8 = 24, that is "312x24x4".
  const int32_t cells = (ACase.Type == 0xA7 ? 39 : 40) * rows;
  const uint8_t escape = 0xEE;
  // Two zero address bytes, then the type byte.
  TBytes file = {0, 0, ACase.Type};
  switch (ACase.Type) {
    // Header layouts by type: 0x00 has the escape then background 4; 0x80 has only the escape;
    // 0xE8 has rows, background, then escape; the other types have rows then escape.
    case 0x00: file.insert(file.end(), {escape, 4}); break;
    case 0x80: file.push_back(escape); break;
    case 0xE8: file.insert(file.end(), {ACase.Rows, 4, escape}); break;
    default: file.insert(file.end(), {ACase.Rows, escape}); break;
  }
  if (ACase.CutHeader) {
    file.pop_back();
    return file;
  }
  const uint8_t bits = multicolor ? 0x1B : 0xF0;
  // The bitmap's cells * 8 bytes, plus Shift bytes taken from the screen so that the total stays 9
  // * cells.
  TBytes body = ShpRuns(escape, cells * 8 + ACase.Shift, bits);
  if (ACase.Shift) body.back() = 0x5C;  // the last run carries screen bytes over
  file.insert(file.end(), body.begin(), body.end());
  // The screen runs use escape 0x00, not the header's escape.
  body = ShpRuns(0x00, cells - ACase.Shift, 0x5C);
  file.insert(file.end(), body.begin(), body.end());
  // Case tables accept 0xFF here and reject 0xFE.
  if (ACase.Type == 0xE8) file.push_back(ACase.Plain);
  if (multicolor) {
    // Colour RAM: type 0x00 always has 1000 bytes under escape 0xFF, while 0xE8 has one byte per
    // cell under escape 0xD8.
    body = ShpRuns(ACase.Type == 0x00 ? 0xFF : 0xD8, ACase.Type == 0x00 ? 1000 : cells, 3);
    file.insert(file.end(), body.begin(), body.end());
  }
  file.insert(file.end(), size_t(ACase.Trailing), 0x42);
  return file;
}

TEST(Commodore64HiResReaders, LoadstarTypesAndTheirEdges) {
  const struct {
    TShpCase Case;
    uint8_t Bits;
    const char* Geometry;
  } cases[] = {
      {{0x00, 0}, 11, "160x200x4"},
      {{0x80, 0}, 11, "320x200x4"},
      {{0xA7, 3}, 11, "312x24x4"},
      {{0xA8, 25}, 11, "320x200x4"},
      {{0xE8, 10}, 11, "160x80x4"},
      {{0xE8, 10, 0, 0xFF, 3}, 11, "160x80x4"},
      {{0xE8, 10, 0, 0xFF, 4}, 0, ""},
      {{0xE8, 10, 0, 0xFE}, 0, ""},
      {{0xA8, 10, 1}, 0, ""},
      {{0xE8, 10, 0, 0xFF, 0, true}, 0, ""},
      {{0xA8, 0}, 0, ""},
      {{0xA8, 26}, 0, ""},
      {{0x81, 0}, 0, ""},
  };
  for (const auto& c : cases) {
    // The case index tells apart cases that share type and rows.
    SCOPED_TRACE(std::to_string(c.Case.Type) + " rows " + std::to_string(c.Case.Rows) + " #" +
                 std::to_string(&c - cases));
    TExactSource source(ShpFile(c.Case), "pic.shp");
    EXPECT_EQ(TCvCommodore64LoHiResShpEngine::Detect(*source).Bits(), c.Bits);
    if (!c.Bits) continue;
    const auto reader = MakeReader<TCvCommodore64LoHiResShpEngine>(*source);
    EXPECT_EQ(reader->GetGeometryText(), c.Geometry);
    const auto bitmap = reader->Load();
    const int32_t right = bitmap->Width() - 8, bottom = bitmap->Height() - 1;
    if (bitmap->Width() == 160) {
      // 0x1B splits into bit pairs 00, 01, 10 and 11. These give background 4, the screen's high
      // nibble 5, its low nibble 12, and colour RAM 3 across the last four pixels.
      const int32_t expected[4] = {4, 5, 12, 3};
      for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(bitmap->GetPixel(156 + i, bottom), expected[i]) << i;
    } else {
      // Hires 0xF0 with screen 0x5C: the last cell's first pixel is ink 5 and its last pixel is
      // paper 12.
      EXPECT_EQ(bitmap->GetPixel(right, bottom), 5);
      EXPECT_EQ(bitmap->GetPixel(right + 7, bottom), 12);
    }
  }
}

// ---------------------------------------------------------------------------
// GoDot

TEST(Commodore64HiResReaders, GoDotValuesThroughTheirColourTable) {
  // 4bt: 32000 bytes of $F0 in runs of 256 (count 0).
  TBytes file = {'G', 'O', 'D', '0'};
  // 125 runs of escape 0xAD, count 0 (meaning 256) and value 0xF0 give 32000 bytes. At four bits
  // per pixel that covers 320 by 200.
  for (int32_t i = 0; i < 125; ++i) file.insert(file.end(), {0xAD, 0, 0xF0});
  // The trailing 0xAD is the end mark. Replacing it with 0 below makes Detect return nothing.
  file.push_back(0xAD);
  TExactSource source(file, "pic.4bt");
  EXPECT_EQ(TCvCommodore64LoHiRes4btEngine::Detect(*source).Bits(), 11);
  const auto bitmap = MakeReader<TCvCommodore64LoHiRes4btEngine>(*source)->Load();
  // Each byte 0xF0 gives value 15 to the even pixel and 0 to the odd pixel. Through the colour
  // table these show as white and black.
  EXPECT_EQ(RGB(bitmap->GetStdRGB(318, 199)), 0xFFFFFFu);
  EXPECT_EQ(RGB(bitmap->GetStdRGB(319, 199)), 0x000000u);
  file.back() = 0;
  TExactSource unmarked(file, "pic.4bt");
  EXPECT_TRUE(TCvCommodore64LoHiRes4btEngine::Detect(*unmarked).Empty());

  // A 3 x 2-cell clip, cell n filled with value n.
  TBytes clip = {'G', 'O', 'D', '1', 0, 0, 3, 2};
  // 32 bytes make one 8 by 8 cell at four bits per pixel. n * 0x11 puts n into both nibbles.
  for (uint8_t n = 0; n < 6; ++n) clip.insert(clip.end(), 32, uint8_t(n * 0x11));
  clip.push_back(0xAD);
  TExactSource clipSource(clip, "pic.clp");
  EXPECT_EQ(TCvCommodore64LoHiResClpEngine::Detect(*clipSource).Bits(), 11);
  const auto reader = MakeReader<TCvCommodore64LoHiResClpEngine>(*clipSource);
  EXPECT_EQ(reader->GetGeometryText(), "24x16x4");
  const auto clipBitmap = reader->Load();
  // GetPixel returns the palette index that the colour table gives value n, not n itself.
  const int32_t expected[6] = {0, 6, 9, 11, 2, 4};
  // The bottom-right pixel of cell n, for example n = 4 gives (15, 15).
  for (int32_t n = 0; n < 6; ++n) EXPECT_EQ(clipBitmap->GetPixel((n % 3) * 8 + 7, (n / 3) * 8 + 7), expected[n]) << n;
  clip.back() = 0xAC;
  TExactSource clipUnmarked(clip, "pic.clp");
  EXPECT_TRUE(TCvCommodore64LoHiResClpEngine::Detect(*clipUnmarked).Empty());
}

// ---------------------------------------------------------------------------
// Hires interlace

TEST(Commodore64HiResReaders, InterlaceHiresEditorSetBitsAreBlack) {
  // The two frames' bitmaps start at 2 and at 8194, 8192 bytes apart.
  TBytes file = WithAddress(16194, 0x2000, 0);
  file[2] = 0xC0;     // frame 1: pixels 0 and 1
  file[8194] = 0xA0;  // frame 2: pixels 0 and 2
  TExactSource source(file, "pic.ihe");
  EXPECT_EQ(TCvCommodore64HiResGigascreenIheEngine::Detect(*source).Bits(), 11);
  const auto reader = MakeReader<TCvCommodore64HiResGigascreenIheEngine>(*source);
  EXPECT_EQ(reader->GetGeometryText(), "320x200x1@2");
  const auto bitmap = reader->Load();
  // Pixel 0 is set in both frames and pixel 3 in neither. Pixels 1 and 2 are each set in one frame
  // only, so they give the same mixed colour.
  EXPECT_EQ(RGB(bitmap->GetStdRGB(0, 0)), 0x000000u);
  EXPECT_EQ(RGB(bitmap->GetStdRGB(3, 0)), 0xFFFFFFu);
  const uint32_t mix = RGB(bitmap->GetStdRGB(1, 0));
  EXPECT_NE(mix, 0x000000u);
  EXPECT_NE(mix, 0xFFFFFFu);
  EXPECT_EQ(RGB(bitmap->GetStdRGB(2, 0)), mix);
}

TEST(Commodore64HiResReaders, InterlaceSuperHiresSpritesAndScreenRows) {
  TBytes file = WithAddress(30738, 0x4000, 0);
  const int32_t f = 2;
  // Layer A takes 2560 bytes of 0xFF from 8192, layer B follows at 10752, and the four colour
  // bytes 10 to 13 and four bytes of 5 sit at 15360.
  std::fill_n(file.begin() + f + 8192, 2560, uint8_t(0xFF));  // layer A everywhere
  file[size_t(f + 10752)] = 0x80;                               // layer B: pixel (0, 0)
  for (int32_t g = 0; g < 4; ++g) {
    file[size_t(f + 15360 + g)] = uint8_t(10 + g);
    file[size_t(f + 15364 + g)] = uint8_t(5);
  }
  // Cell column 12 (x = 96) in cell rows 0 and 1: its own screen byte each.
  file[size_t(f + 13312 + 12)] = 0x12;
  file[size_t(f + 13312 + 40 + 12)] = 0x34;
  file[size_t(f + 12 * 8)] = 0x80;
  file[size_t(f + 320 + 12 * 8)] = 0x80;
  TExactSource source(file, "pic.ish");
  EXPECT_EQ(TCvCommodore64HiResGigascreenIshEngine::Detect(*source).Bits(), 11);
  const auto bitmap = MakeReader<TCvCommodore64HiResGigascreenIshEngine>(*source)->Load();
  const TCvBitmap& frame = *bitmap->Frames()->GetBitmap(0);
  EXPECT_EQ(frame.GetPixel(0, 0), 5);
  EXPECT_EQ(frame.GetPixel(1, 0), 10);
  EXPECT_EQ(frame.GetPixel(95, 199), 13);
  // Bitmap 0x80 sets pixel 96 and clears pixel 97, so screen 0x12 gives 1 and 2, and 0x34 on row 8
  // gives 3 and 4.
  EXPECT_EQ(frame.GetPixel(96, 0), 1);
  EXPECT_EQ(frame.GetPixel(97, 0), 2);
  EXPECT_EQ(frame.GetPixel(96, 8), 3);
  EXPECT_EQ(frame.GetPixel(97, 8), 4);
}

// ---------------------------------------------------------------------------
// Packed hires FLI

TEST(Commodore64HiResReaders, PackedHiresManagerFillsBackwards) {
  // In reading order, from the last byte: two literals, a run of nine $77,
  // one literal $3C, the end.
  const TBytes reading = {3, 0x11, 0x22, 0, 9, 0x77, 2, 0x3C, 0, 0, 0};
  TBytes file = WithAddress(6, 0x4000, 0);
  // Stored reversed, so a reader that goes backwards from the last byte meets the bytes in the
  // order of reading.
  file.insert(file.end(), reading.rbegin(), reading.rend());
  // The address 0x4000 plus the length less 3: a 17-byte file gives 0x400E.
  const uint16_t sizeWord = uint16_t(file.size() + 0x3FFD);
  file[2] = uint8_t(sizeWord);
  file[3] = uint8_t(sizeWord >> 8);
  file[4] = 0xF2;
  file[5] = 0x7F;
  TExactSource source(file, "pic.him");
  EXPECT_EQ(TCvCommodore64HiResFLIHimEngine::Detect(*source).Bits(), 11);
  const auto bitmap = MakeReader<TCvCommodore64HiResFLIHimEngine>(*source)->Load();
  ASSERT_EQ(bitmap->Height(), 192);
  // The last bank's last two cells: the run, then the literal.
  EXPECT_EQ(bitmap->GetPixel(319, 191), 7);
  EXPECT_EQ(bitmap->GetPixel(311, 191), 12);
  // The cell before the run and the literal keeps bitmap 0.
  EXPECT_EQ(bitmap->GetPixel(303, 191), 0);
  // A size word that is off by one makes Detect return nothing.
  file[2] ^= 1;
  TExactSource wrongSize(file, "pic.him");
  EXPECT_TRUE(TCvCommodore64HiResFLIHimEngine::Detect(*wrongSize).Empty());
}

// Packed ECI: escape $E0, count-first runs of $21, a zero count ending them.
TBytes PackedEci(int32_t ACount) {
  TBytes file = WithAddress(2, 0x4000, 0);
  // The escape is stored once before the runs.
  file.push_back(0xE0);
  // Each run is the escape, a count up to 255, then 0x21.
  for (int32_t left = ACount; left > 0; left -= 255) file.insert(file.end(), {0xE0, uint8_t(std::min(left, 255)), 0x21});
  file.insert(file.end(), {0xE0, 0, 0});
  return file;
}

TEST(Commodore64HiResReaders, PackedEciOnlyAsEcp) {
  const struct {
    int32_t Count;
    const char* Name;
    uint8_t Bits;
  } cases[] = {{32768, "pic.ecp", 11}, {32768, "pic.eci", 0}, {32767, "pic.ecp", 0}, {33000, "pic.ecp", 11}};
  for (const auto& c : cases) {
    TExactSource source(PackedEci(c.Count), c.Name);
    EXPECT_EQ(TCvCommodore64HiResFLIGigascreenEcpEngine::Detect(*source).Bits(), c.Bits) << c.Count << c.Name;
  }
  TExactSource source(PackedEci(32768), "pic.ecp");
  const auto bitmap = MakeReader<TCvCommodore64HiResFLIGigascreenEcpEngine>(*source)->Load();
  for (const int32_t i : {0, 1}) {
    // 0x21: pixel 0 is clear and shows paper 1, pixel 2 is set and shows ink 2. Both frames give
    // the same result.
    EXPECT_EQ(bitmap->Frames()->GetBitmap(i)->GetPixel(0, 199), 1);
    EXPECT_EQ(bitmap->Frames()->GetBitmap(i)->GetPixel(2, 199), 2);
  }
}

// ---------------------------------------------------------------------------
// Art Studio files of the writer read back

TEST(Commodore64HiResReaders, ArtStudioWriterFilesReadBackAsTheirPreview) {
  TBitmap32 picture(24, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x)
      picture.ScanLine(y)[x] = CvColor32(uint8_t(x * 10), uint8_t(255 - y * 15), uint8_t((x * y * 7) & 255));
  CvSavePlatformCommodore64::TCvCommandore320x200Engine writer;
  // Both palette types with all four palette modes, which is eight files.
  for (const T type : {T::ptCommandore64Dark, T::ptCommandore64Light})
    for (const TCvPaletteMode mode : {TCvPaletteMode::pmBlackWhite, TCvPaletteMode::pmGray, TCvPaletteMode::pmColor,
                                      TCvPaletteMode::pmColorWithoutGray}) {
      SCOPED_TRACE(std::to_string(int(type)) + " mode " + std::to_string(int(mode)));
      auto options = writer.CreateOptions();
      // The updates are grouped between BeginUpdate and EndUpdate, so the options change once with
      // both settings.
      options->BeginUpdate();
      options->SetPaletteType(type);
      options->SetPaletteMode(mode);
      options->EndUpdate();
      std::atomic<bool> cancel{false};
      TCvDestProgress progress;
      std::unique_ptr<TCvStreamList> streams;
      // Returns the preview image and fills streams; stream 0 holds the file that is read back.
      const auto preview = writer.Convert(&cancel, picture, nullptr, nullptr, options.get(), &progress, streams);
      const TCvStream* stream = streams->GetStream(0);
      const TBytes file(stream->Memory(), stream->Memory() + stream->Size());
      TExactSource source(file, "pic.art");
      RegisterReaders();
      const auto engines = source->MatchEngines(SourceEngineRegistry());
      ASSERT_GT(engines->GetCount(), 0);
      // The first engine the registry offers is the one that must be the hires reader.
      TCvSourceEngine& reader = *engines->GetEngine(0);
      ASSERT_NE(dynamic_cast<TCvCommodore64HiResEngine*>(&reader), nullptr);
      EXPECT_EQ(reader.GetDescription(), "Commodore 64 320x200x4 Art Studio image");
      // The reader uses the writer's palette type, so that equal indices give equal colours.
      reader.SetPaletteType(type);
      const auto bitmap = reader.Load();
      int32_t mismatches = 0;
      // Counts every differing pixel over the preview's size, so a single check covers the whole
      // image.
      for (int32_t y = 0; y < preview->Height(); ++y)
        for (int32_t x = 0; x < preview->Width(); ++x)
          if (RGB(bitmap->GetStdRGB(x, y)) != RGB(preview->GetStdRGB(x, y))) ++mismatches;
      EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace Commodore64HiResReadersTest
