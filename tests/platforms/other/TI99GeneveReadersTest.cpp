// The Geneve 9640 readers on files built here: how the G6/G7 run files are
// classified (strict before lenient, G6 before G7, the larger row counts
// first), the G7 run of 256, and "FRACTALS!" pictures with their run and
// literal codes and title text. Hand-made pictures of both readers, and
// their damaged copies, are checked by tests/data/ti99.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "core/CvBitmap.h"
#include "platforms/other/CvOpenPlatformTI99.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace ti99_geneve_readers_test {

using namespace CvOpenPlatformTI99;
using namespace open_test;

namespace {

void PutWord(TBytes& AData, uint32_t AWord) {
  AData.push_back(uint8_t(AWord >> 8));
  AData.push_back(uint8_t(AWord));
}

// A display/fixed data file of 128-byte records around AData, whose header
// counts exactly its bytes.
TBytes G67File(const TBytes& AData) {
  const size_t size = AData.size();
  TBytes file(128 + (size + 255) / 256 * 256, 0);
  const char signature[] = "\x07TIFILES";
  std::copy(signature, signature + 8, file.begin());
  file[8] = uint8_t(((size + 255) / 256) >> 8);
  file[9] = uint8_t((size + 255) / 256);
  file[11] = 2;
  file[12] = uint8_t(size % 256);
  file[13] = 128;
  std::copy(AData.begin(), AData.end(), file.begin() + 128);
  return file;
}

// Border, mode byte, 16 palette words (entry i: red level i / 2, blue 7 -
// i / 2, green i % 8) and one word a row: colour (row mod 16), 512 pixels.
TBytes G6Data(int32_t ARows, size_t ATrailing = 0) {
  TBytes d{3, 0xFA};
  for (uint32_t i = 0; i < 16; ++i) PutWord(d, ((i / 2) << 12) | ((7 - i / 2) << 8) | (i % 8));
  for (int32_t row = 0; row < ARows; ++row) PutWord(d, (uint32_t(row % 16) << 12) | 0x200);
  d.resize(d.size() + ATrailing, 0);
  return d;
}

TEST(TI99Geneve, ClassificationOrder) {
  TBytes g7{0, 0x00};
  for (int32_t row = 0; row < 192; ++row) PutWord(g7, 0x0500);  // 256 pixels of colour 5
  struct TCase {
    const char* Name;
    TBytes Data;
    int32_t Kind, Rows;
  };
  const TCase cases[] = {
      {"exact", G6Data(212), 1, 212},
      {"253 trailing", G6Data(212, 253), 1, 212},
      {"254 trailing", G6Data(212, 254), 0, 0},
      // One byte more than 424 rows: 384 rows would fit the lenient pass too.
      {"424 before 384", G6Data(424, 1), 1, 424},
      {"212 before 192", G6Data(212, 1), 1, 212},
      // Read as G7 the same bytes are 228 rows of 256 with 33 bytes left.
      {"G6 before G7", G6Data(212, 1), 1, 212},
      {"G7", g7, 2, 192},
      {"too short", TBytes{0, 0}, 0, 0},
      {"palette only", TBytes(34, 0), 0, 0},
  };
  for (const TCase& c : cases) {
    const TCvTiG67Kind kind = ClassifyTiG67(c.Data.data(), int64_t(c.Data.size()));
    EXPECT_EQ(kind.Kind, c.Kind) << c.Name;
    EXPECT_EQ(kind.Rows, c.Rows) << c.Name;
  }
  // Without the G6 tries the same bytes are G7.
  const TBytes both = G6Data(212, 1);
  TCvTiG7RunReader g7Reader;
  g7Reader.Init(both.data() + 2, int64_t(both.size()) - 2);
  int32_t value = 0, pixels = 0;
  while (g7Reader.Next(value) && pixels < 212 * 256) ++pixels;
  EXPECT_EQ(pixels, 212 * 256);
}

TEST(TI99Geneve, AG7LengthOfZeroIsAFullRow) {
  const uint8_t words[] = {0x07, 0x00, 0x09, 0x02};
  TCvTiG7RunReader reader;
  reader.Init(words, sizeof(words));
  std::vector<int32_t> values;
  int32_t value = 0;
  while (reader.Next(value)) values.push_back(value);
  ASSERT_EQ(values.size(), 258u);
  EXPECT_EQ(values[255], 7);
  EXPECT_EQ(values[256], 9);
}

TEST(TI99Geneve, G67FilesOpenUnderAnyName) {
  RegisterOnce("TCvTiG67Engine", RegisterTI99SourceEngines);
  TTempFolder folder;
  TCvFileLoadSource source(folder.Write("PICTURE.DAT", G67File(G6Data(384, 10))));
  const auto engines = source.MatchEngines(SourceEngineRegistry());
  ASSERT_GT(engines->GetCount(), 0);
  TCvSourceEngine& reader = *engines->GetEngine(0);
  EXPECT_EQ(reader.GetDescription(), "Geneve 9640 512x384x4 G6 interlaced image");
  EXPECT_EQ(reader.DetectResult().Bits(), 9);
  EXPECT_EQ(reader.DefaultPixelAspect(), TCvPixelAspect::pa1_138x1);
  const auto bitmap = reader.Load();
  // Row 17: colour 1, red level 0 (0), green 1 (36), blue 7 (255).
  EXPECT_EQ(bitmap->GetStdRGB(300, 17), (TCvStdRGBColor{0, 36, 255}));
  // Row 12: red level 6 (219), green 4 (146), blue 1 (36).
  EXPECT_EQ(bitmap->GetStdRGB(0, 12), (TCvStdRGBColor{219, 146, 36}));
}

TEST(TI99Geneve, HeadersThatAreNotPictureFiles) {
  const TBytes good = G67File(G6Data(212));
  std::vector<std::pair<const char*, TBytes>> cases;
  TBytes program = good;
  program[11] = 0;
  cases.emplace_back("no records", program);
  TBytes records = good;
  records[13] = 80;
  cases.emplace_back("80-byte records", records);
  TBytes longer = good;
  longer[9] = 3;
  cases.emplace_back("more sectors than the file", longer);
  for (const auto& [name, bytes] : cases) {
    TExactSource source(bytes, "pic.yapp");
    EXPECT_TRUE(TCvTiG67Engine::Detect(*source).Empty()) << name;
  }
  TExactSource source(good, "pic.yapp");
  EXPECT_FALSE(TCvTiG67Engine::Detect(*source).Empty());
}

// ---------------------------------------------------------------------------
// "FRACTALS!"

// The joined records: "C", the palette, the title at 72, then the rows from
// 255: a literal group 0x8801 (pixel 8 and the high nibble of the next
// byte, its low nibble skipped), on even rows an even group 0x8802 (pixel
// 8, then both nibbles of one byte), and a run to the row's end.
TBytes FractalRecords(const std::string& ATitle) {
  TBytes r(255, ' ');
  r[0] = 'C';
  r[1] = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    r[2 + 2 * i] = uint8_t(((i / 2) << 4) | (7 - i / 2));
    r[3 + 2 * i] = uint8_t(i % 8);
  }
  std::fill(r.begin() + 34, r.begin() + 72, 0);
  std::copy(ATitle.begin(), ATitle.end(), r.begin() + 72);
  for (int32_t row = 0; row < 212; ++row) {
    if (row % 2 == 0) {
      PutWord(r, 0x8802);
      r.push_back(0xAB);
      PutWord(r, 0x3000 | 509);
    } else {
      PutWord(r, 0x8801);
      r.push_back(0x9F);
      PutWord(r, 0x3000 | 510);
    }
  }
  return r;
}

int32_t FractalPixel(int32_t x, int32_t y) {
  if (x == 0) return 8;
  if (y % 2 == 0) return x == 1 ? 10 : x == 2 ? 11 : 3;
  return x == 1 ? 9 : 3;
}

// One 255-byte record per 256-byte sector behind a data-file header.
TBytes FractalFile(const TBytes& ARecords) {
  const size_t sectors = (ARecords.size() + 254) / 255;
  TBytes file(128 + sectors * 256, 0);
  const char signature[] = "\x07TIFILES";
  std::copy(signature, signature + 8, file.begin());
  file[8] = uint8_t(sectors >> 8);
  file[9] = uint8_t(sectors);
  file[11] = 1;
  file[13] = 255;
  for (size_t i = 0; i < ARecords.size(); ++i) file[128 + (i / 255) * 256 + i % 255] = ARecords[i];
  return file;
}

TEST(TI99Geneve, FractalsPicture) {
  RegisterOnce("TCvTiG67Engine", RegisterTI99SourceEngines);
  const TBytes file = FractalFile(FractalRecords("  Mandelbrot, zoom 3"));
  TExactSource source(file, "MANDEL");
  const auto engines = source->MatchEngines(SourceEngineRegistry());
  ASSERT_GT(engines->GetCount(), 0);
  TCvSourceEngine& reader = *engines->GetEngine(0);
  EXPECT_EQ(reader.GetDescription(), "Geneve 9640 512x212x4 FRACTALS! image");
  EXPECT_EQ(reader.Comment(), "Mandelbrot, zoom 3");
  EXPECT_EQ(reader.DefaultPixelAspect(), TCvPixelAspect::pa1_138x2);
  const auto bitmap = reader.Load();
  int32_t mismatches = 0;
  for (int32_t y = 0; y < 212; ++y)
    for (int32_t x = 0; x < 512; ++x)
      if (bitmap->GetPixel(x, y) != FractalPixel(x, y) && ++mismatches <= 3) ADD_FAILURE() << x << "," << y;
  EXPECT_EQ(mismatches, 0);
  // Entry 9: red level 4, blue 3, green 1.
  EXPECT_EQ(bitmap->GetStdRGB(1, 1), (TCvStdRGBColor{146, 36, 109}));
}

TEST(TI99Geneve, FractalsRowsMustCloseTheirCodes) {
  TBytes records = FractalRecords("x");
  EXPECT_TRUE(CheckFractalData(records.data() + 2, int64_t(records.size()) - 2));
  // A run running over the end of row 0 into row 1.
  TBytes over = records;
  over[255 + 3] = 0x31;
  over[255 + 4] = 0xFF;
  EXPECT_FALSE(CheckFractalData(over.data() + 2, int64_t(over.size()) - 2));
  // A literal group holding 255 nibbles reaches past the row.
  TBytes literal = records;
  literal[255 + 1] = 0xFF;
  EXPECT_FALSE(CheckFractalData(literal.data() + 2, int64_t(literal.size()) - 2));
  // 255 bytes left after the picture are too many.
  TBytes trailing = records;
  trailing.resize(trailing.size() + 255, 0);
  EXPECT_FALSE(CheckFractalData(trailing.data() + 2, int64_t(trailing.size()) - 2));
  trailing.resize(trailing.size() - 1);
  EXPECT_TRUE(CheckFractalData(trailing.data() + 2, int64_t(trailing.size()) - 2));
}

}  // namespace

}  // namespace ti99_geneve_readers_test
