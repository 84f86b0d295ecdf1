// Profi ".grf" files: the header bytes, the palette bytes of the 256-colour
// space, the header check against the file size, and the reader over small
// hand-made files (strides wider than a line, header lengths 0 and 2, the
// bright attribute bits) and damaged ones.
#include <gtest/gtest.h>

#include <array>

#include "OpenTestSupport.h"
#include "platforms/zx/CvOpenPlatformProfi.h"
#include "platforms/zx/CvPlatformProfi.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace profi_grf_test {

using namespace open_test;
using namespace CvPlatformProfi;
using CvOpenPlatformProfi::TCvProfiEngine;

namespace {

using THeader = std::array<uint8_t, 128>;

// A header of the given fields; every other byte 0.
TBytes GrfFile(int32_t AWidth, int32_t AHeight, uint8_t APixelsPerByte, int32_t AStride, uint8_t AUnits,
               uint8_t AFlag, size_t ASize) {
  TBytes file(ASize, 0);
  file[0] = uint8_t(AWidth);
  file[1] = uint8_t(AWidth >> 8);
  file[2] = uint8_t(AHeight);
  file[3] = uint8_t(AHeight >> 8);
  file[4] = APixelsPerByte;
  file[6] = uint8_t(AStride);
  file[7] = uint8_t(AStride >> 8);
  file[8] = AUnits;
  file[9] = AFlag;
  return file;
}

bool IsHeader(const TBytes& AFile) { return IsProfiGrfHeader(std::span<const uint8_t>(AFile), int64_t(AFile.size())); }

void ExpectPixels(const TCvBitmap& ABitmap, std::initializer_list<std::array<int32_t, 3>> APixels) {
  for (const auto& p : APixels)
    EXPECT_EQ(ABitmap.GetPixel(p[0], p[1]), p[2]) << "pixel (" << p[0] << ", " << p[1] << ")";
}

}  // namespace

TEST(ProfiGrf, HeadersAndSizes) {
  THeader header;
  header.fill(0xAA);
  InitProfiGrfColorHeader(header, 512, 240);
  const uint8_t color[] = {0x00, 0x02, 0xF0, 0x00, 0x04, 0x00, 0x80, 0x00, 0x01, 0x00};
  EXPECT_TRUE(std::equal(std::begin(color), std::end(color), header.begin()));
  EXPECT_TRUE(std::all_of(header.begin() + 10, header.end(), [](uint8_t b) { return b == 0; }));

  InitProfiGrfMonoHeader(header, 513, 10);
  const uint8_t mono[] = {0x01, 0x02, 0x0A, 0x00, 0x08, 0x00, 0x41, 0x00, 0x01, 0x00};
  EXPECT_TRUE(std::equal(std::begin(mono), std::end(mono), header.begin()));

  EXPECT_EQ(GetProfiGrfMonoSize(512, 240), 15488);
  EXPECT_EQ(GetProfiGrfColorSize(512, 240), 30848);
  EXPECT_EQ(GetProfiGrfPaletteSize(512, 240), 30848);
  EXPECT_EQ(GetProfiGrfColorSize(513, 10), 1428);
}

TEST(ProfiGrf, PaletteSpaceAndPaletteHeader) {
  TCvPalette256 profi;
  MakeProfiPalette(profi);
  ASSERT_EQ(profi.Count(), 256);
  // Every colour survives the trip through its header byte.
  for (int32_t i = 0; i < 256; ++i)
    ASSERT_EQ(ProfiPaletteByteToStdRGB(ProfiIndexToPaletteByte(i)), profi.GetStdRGB(i)) << i;
  EXPECT_EQ(profi.GetStdRGB(0x75), StdRGBColor(109, 182, 85));  // R 3, G 5, B 1

  TCvPalette256 chosen;
  chosen.AddRGB(255, 255, 255);
  chosen.AddRGB(0, 0, 255);
  chosen.AddRGB(255, 0, 0);
  chosen.AddRGB(0, 255, 0);
  THeader header;
  InitProfiGrfPaletteHeader(header, 512, 240, profi, chosen);
  EXPECT_EQ(header[9], 0x13);
  const uint8_t bytes[] = {0xFF, 0x03, 0x1C, 0xE0};
  EXPECT_TRUE(std::equal(std::begin(bytes), std::end(bytes), header.begin() + 10));
  EXPECT_TRUE(std::all_of(header.begin() + 14, header.end(), [](uint8_t b) { return b == 0; }));

  TCvPalette256 seventeen;
  for (int32_t i = 0; i < 17; ++i) seventeen.AddStdRGB(profi.GetStdRGB(i));
  try {
    InitProfiGrfPaletteHeader(header, 8, 8, profi, seventeen);
    ADD_FAILURE() << "17 colours accepted";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), ERROR_INVALID_DATA_CODE);
  }
  TCvPalette256 foreign;
  foreign.AddRGB(1, 2, 3);
  EXPECT_THROW(InitProfiGrfPaletteHeader(header, 8, 8, profi, foreign), Exception);
}

TEST(ProfiGrf, HeaderCheckAgainstFileSize) {
  // 16 x 3 colour: 128 + 3 * 4 bytes.
  struct TCase {
    const char* Name;
    TBytes File;
    bool Expected;
  };
  TBytes reserved = GrfFile(16, 3, 4, 4, 1, 0, 140);
  reserved[5] = 1;
  const TCase cases[] = {
      {"exact", GrfFile(16, 3, 4, 4, 1, 0, 140), true},
      {"longer", GrfFile(16, 3, 4, 4, 1, 0, 141), true},
      {"one byte short", GrfFile(16, 3, 4, 4, 1, 0, 139), false},
      {"palette flag 0x13", GrfFile(16, 3, 4, 4, 1, 0x13, 140), true},
      {"palette flag 1", GrfFile(16, 3, 4, 4, 1, 1, 140), false},
      {"2 pixels per byte", GrfFile(16, 3, 2, 4, 1, 0, 140), false},
      {"width 0", GrfFile(0, 3, 4, 4, 1, 0, 140), false},
      {"height 0", GrfFile(16, 0, 4, 4, 1, 0, 140), false},
      {"reserved byte set", reserved, false},
      {"stride below a colour line", GrfFile(16, 3, 4, 3, 1, 0, 140), false},
      {"monochrome stride", GrfFile(16, 3, 8, 2, 1, 0, 134), true},
      {"monochrome stride short", GrfFile(16, 3, 8, 1, 1, 0, 134), false},
      {"header length 0 read as 1", GrfFile(16, 3, 4, 4, 0, 0, 140), true},
      {"header length 2 fits", GrfFile(16, 3, 4, 4, 2, 0, 268), true},
      {"header length 2 one short", GrfFile(16, 3, 4, 4, 2, 0, 267), false},
      // 255 * 128 + 65535 * 65535 bytes does not wrap round to a small sum.
      {"65535 x 65535", GrfFile(65535, 65535, 4, 65535, 255, 0, 200), false},
      {"header cut", TBytes(127, 0), false},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsHeader(c.File), c.Expected) << c.Name;
  EXPECT_EQ(GetProfiGrfHeaderSize(GrfFile(16, 3, 4, 4, 0, 0, 140)), 128);
  EXPECT_EQ(GetProfiGrfHeaderSize(GrfFile(16, 3, 4, 4, 2, 0, 140)), 256);
}

TEST(ProfiGrf, ReadsMonochromeWithAWideStride) {
  // 10 x 2, header length byte 0, stride 3 (one spare byte a line, 0xFF).
  TBytes file = GrfFile(10, 2, 8, 3, 0, 0, 134);
  const uint8_t data[] = {0x81, 0xC0, 0xFF, 0x00, 0x40, 0xFF};
  std::copy(std::begin(data), std::end(data), file.begin() + 128);
  TExactSource source(file, "pic.grf");
  auto reader = MakeReader<TCvProfiEngine>(*source);
  EXPECT_EQ(reader->PlatformName(), "Profi");
  EXPECT_EQ(reader->Suffix(), " B/W image");
  EXPECT_EQ(reader->Bits(), 1);
  EXPECT_EQ(reader->DefaultExtension(), ".grf");
  EXPECT_EQ(reader->DefaultPixelAspect(), TCvPixelAspect::pa3x4);
  auto bitmap = reader->Load();
  ASSERT_EQ(bitmap->Width(), 10);
  ASSERT_EQ(bitmap->Height(), 2);
  ExpectPixels(*bitmap, {{0, 0, 1}, {1, 0, 0}, {7, 0, 1}, {8, 0, 1}, {9, 0, 1}, {0, 1, 0}, {9, 1, 1}, {8, 1, 0}});
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(255, 255, 255));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), StdRGBColor(0, 0, 0));
}

TEST(ProfiGrf, ReadsColourWithoutPalette) {
  // 9 x 2, stride 6 (two spare bytes a line). Line 0: cell 0 pixel byte
  // 0x80 under $C7 (bright ink 7, bright paper 0), cell 1 leftmost pixel ink
  // under $0A (ink 2, paper 1). Line 1: cell 0 0x01 under $41 (bright ink 1, paper 0).
  TBytes file = GrfFile(9, 2, 4, 6, 1, 0, 140);
  const uint8_t data[] = {0x80, 0xC7, 0x80, 0x0A, 0xFF, 0xFF, 0x01, 0x41, 0x00, 0x00, 0xFF, 0xFF};
  std::copy(std::begin(data), std::end(data), file.begin() + 128);
  TExactSource source(file, "pic.grf");
  auto reader = MakeReader<TCvProfiEngine>(*source);
  EXPECT_EQ(reader->Suffix(), " color image");
  EXPECT_EQ(reader->Bits(), 4);
  auto bitmap = reader->Load();
  ASSERT_EQ(bitmap->Width(), 9);
  ExpectPixels(*bitmap, {{0, 0, 15}, {1, 0, 8}, {8, 0, 2}, {0, 1, 0}, {7, 1, 9}, {8, 1, 0}});
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(255, 255, 255));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), StdRGBColor(0, 0, 0));
  EXPECT_EQ(bitmap->GetStdRGB(8, 0), StdRGBColor(205, 0, 0));
  EXPECT_EQ(bitmap->GetStdRGB(7, 1), StdRGBColor(0, 0, 255));
}

TEST(ProfiGrf, ReadsColourWithPaletteAfterALongHeader) {
  // 8 x 1 with header length 2: the line sits at 256; the palette entries
  // 0 and 9 are $1C (red 255) and $E1 (green 255, blue 85).
  TBytes file = GrfFile(8, 1, 4, 2, 2, 0x13, 258);
  file[10] = 0x1C;
  file[19] = 0xE1;
  file[128] = 0xFF;  // outside the picture: not read as pixels
  file[256] = 0x0F;
  file[257] = 0x41;  // ink 1 + 8 = 9, paper 0
  TExactSource source(file, "pic.grf");
  auto reader = MakeReader<TCvProfiEngine>(*source);
  EXPECT_EQ(reader->Suffix(), " palette image");
  auto bitmap = reader->Load();
  ASSERT_EQ(reader->Palette()->Count(), 16);
  ExpectPixels(*bitmap, {{0, 0, 0}, {3, 0, 0}, {4, 0, 9}, {7, 0, 9}});
  EXPECT_EQ(bitmap->GetStdRGB(7, 0), StdRGBColor(0, 255, 85));
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), StdRGBColor(255, 0, 0));
}

TEST(ProfiGrf, Detection) {
  RegisterReaders();
  struct TCase {
    const char* Name;
    TBytes File;
    std::vector<TCandidate> Expected;
  };
  const TCase cases[] = {
      {"pic.grf", GrfFile(16, 3, 4, 4, 1, 0, 140), {Candidate<TCvProfiEngine>(13)}},
      {"pic.bin", GrfFile(16, 3, 4, 4, 1, 0, 141), {Candidate<TCvProfiEngine>(9)}},
      {"pic.grf", GrfFile(16, 3, 4, 4, 1, 0, 139), {}},
      // A header alone is no picture, whatever it says.
      {"pic.grf", GrfFile(1, 1, 8, 0, 0, 0, 128), {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(c.File.size()));
    TExactSource source(c.File, c.Name);
    EXPECT_EQ(Candidates(*source->MatchEngines(SourceEngineRegistry())), c.Expected);
  }
  TExactSource huge(GrfFile(65535, 65535, 4, 65535, 255, 0, 200), "pic.grf");
  EXPECT_THROW(MakeReader<TCvProfiEngine>(*huge), ETruncatedData);
}

TEST(ProfiGrf, DamagedFilesEndInAnErrorOrAPicture) {
  TBytes color = GrfFile(20, 6, 4, 7, 1, 0x13, 128 + 42);
  for (size_t i = 10; i < color.size(); ++i) color[i] = uint8_t(i * 37);
  ExpectReadersSurviveDamage(color, "pic.grf", CvOpenPlatformProfi::ProfiEngineClasses());
  TBytes mono = GrfFile(20, 6, 8, 3, 1, 0, 128 + 18);
  for (size_t i = 128; i < mono.size(); ++i) mono[i] = uint8_t(i * 53);
  ExpectReadersSurviveDamage(mono, "pic.grf", CvOpenPlatformProfi::ProfiEngineClasses());
}

}  // namespace profi_grf_test
