// The AMOS bank readers: compacted picture banks and sprite and icon
// banks, built here byte by byte with worked-out pixels, and hostile
// headers whose sizes are far beyond the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AmigaFileSupport.h"
#include "ReaderTestSupport.h"
#include "platforms/amiga-atari/CvOpenPlatformAmigaAMOS.h"

using namespace amiga_test;
using namespace CvOpenPlatformAmiga;
using open_test::TExactSource;

namespace {

template <class T>
TAmigaOpened Open(const TBytes& AFile, const std::string& AName = "bank.abk") {
  return OpenAs<T>(AFile, AName);
}

template <class T>
bool Detected(const TBytes& AFile) {
  TExactSource source(AFile, "bank.abk");
  return !T::Detect(*source).Empty();
}

int32_t Rgb(const TCvBitmap& ABitmap, int32_t X, int32_t Y) {
  const TCvStdRGBColor c = ABitmap.GetStdRGB(X, Y);
  return (c.R << 16) | (c.G << 8) | c.B;
}

// The colour of a 12-bit palette word.
int32_t Rgb12(uint32_t AWord) { return int32_t(((AWord >> 8) & 15) * 0x110000 + ((AWord >> 4) & 15) * 0x1100 + (AWord & 15) * 0x11); }

struct TBank {
  int32_t ScreenWidth = 320, ScreenHeight = 256, Mode = 0, Planes = 1;
  std::vector<uint32_t> Palette;
  int32_t RowBytes = 1, Lumps = 1, Lines = 16;
  TBytes Pic, Rle, Points;
  bool PointsFirst = false;
};

TBytes Bank(const TBank& B) {
  TBytes screen = Concat({{0x12, 0x03, 0x19, 0x90}, Be16(uint32_t(B.ScreenWidth)), Be16(uint32_t(B.ScreenHeight)),
                          TBytes(12, 0), Be16(uint32_t(B.Mode)), Be16(1u << B.Planes), Be16(uint32_t(B.Planes))});
  for (size_t i = 0; i < 32; ++i) screen = Concat({screen, Be16(i < B.Palette.size() ? B.Palette[i] : 0)});
  const uint32_t first = uint32_t(24 + B.Pic.size());
  const uint32_t rleAt = B.PointsFirst ? first + uint32_t(B.Points.size()) : first;
  const uint32_t pointsAt = B.PointsFirst ? first : first + uint32_t(B.Rle.size());
  const TBytes picture = Concat({{0x06, 0x07, 0x19, 0x63}, Be16(0), Be16(0), Be16(uint32_t(B.RowBytes)),
                                 Be16(uint32_t(B.Lumps)), Be16(uint32_t(B.Lines)), Be16(uint32_t(B.Planes)),
                                 Be32(rleAt), Be32(pointsAt), B.Pic,
                                 B.PointsFirst ? Concat({B.Points, B.Rle}) : Concat({B.Rle, B.Points})});
  const TBytes rest = Concat({Text("Pac.Pic."), screen, picture});
  return Concat({Text("AmBk"), Be16(10), Be16(0), Be32(0x80000000u | uint32_t(rest.size())), rest});
}

// Six planes of one byte each (8 x 1 pixels) stored as they are: every RLE
// bit set, so every output byte takes the next picture byte.
TBank SixPlanes(const int32_t (&AIndexes)[8]) {
  TBank b;
  b.Planes = 6;
  b.Lines = 1;
  b.Pic = {0xEE};
  for (int32_t p = 0; p < 6; ++p) {
    uint8_t byte = 0;
    for (int32_t x = 0; x < 8; ++x) byte = uint8_t(byte | ((AIndexes[x] >> p & 1) << (7 - x)));
    b.Pic.push_back(byte);
  }
  b.Rle = {0xFF};
  b.Points = {0x00};
  return b;
}

// A sprite bank object: width in words, height, planes and its pixels.
TBytes Object(int32_t AWords, int32_t AHeight, int32_t APlanes, const std::function<int32_t(int32_t, int32_t)>& AIndex) {
  TBytes data = Concat({Be16(uint32_t(AWords)), Be16(uint32_t(AHeight)), Be16(uint32_t(APlanes)), Be16(3), Be16(4)});
  const int32_t rowBytes = 2 * AWords;
  for (int32_t p = 0; p < APlanes; ++p)
    for (int32_t y = 0; y < AHeight; ++y) {
      TBytes row(size_t(rowBytes), 0);
      for (int32_t x = 0; x < 16 * AWords; ++x)
        if (AIndex(x, y) >> p & 1) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      data = Concat({data, row});
    }
  return data;
}

TBytes SpriteBank(const std::string& AKind, std::initializer_list<TBytes> AObjects, size_t APaletteBytes = 64) {
  TBytes data = Concat({Text(AKind), Be16(uint32_t(AObjects.size()))});
  for (const TBytes& object : AObjects) data = Concat({data, object});
  for (size_t i = 0; i < APaletteBytes; ++i) data.push_back(uint8_t(i % 2 ? 0x10 * (i / 2 % 16) + i / 2 % 16 : i / 2 % 16));
  return data;
}

// Palette word i of SpriteBank: $0i ii (i mod 16).
int32_t SpriteColor(int32_t AIndex) { return Rgb12(uint32_t(AIndex % 16) * 0x111); }

}  // namespace

// --- Picture banks ---

TEST(AmigaAMOS, StreamsUnpackInEitherOrder) {
  // 8 x 16, one plane, one lump of 16 lines: the output bytes run down the
  // column. RLEDATA $80 with POINTS bit 6 clear: PICDATA[1] ($AA) and seven
  // repeats; then the second RLE byte $C0 (POINTS bit 6 set) takes $55 and
  // $0F, which repeats to the end.
  TBank b;
  b.Palette = {0x000, 0xFFF};
  b.Pic = {0x00, 0xAA, 0x55, 0x0F};
  b.Rle = {0x80, 0xC0};
  b.Points = {0x40};
  TBank pointsFirst = b;
  pointsFirst.PointsFirst = true;
  // POINTS bit 7 replaces the first RLE byte by the second before anything is unpacked.
  TBank seventh = b;
  seventh.Rle = {0x12, 0x80, 0xC0};
  seventh.Points = {0xC0};
  for (const TBank& bank : {b, pointsFirst, seventh}) {
    const TAmigaOpened opened = Open<TCvAmigaAMOSEngine>(Bank(bank));
    ASSERT_TRUE(opened.Bitmap);
    EXPECT_EQ(opened.Engine->GetDescription(), "Amiga 8x16x1 AMOS image");
    for (int32_t y = 0; y < 16; ++y) {
      const int32_t byte = y < 8 ? 0xAA : y == 8 ? 0x55 : 0x0F;
      for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(opened.Bitmap->GetPixel(x, y), byte >> (7 - x) & 1) << x << "," << y;
    }
  }
  // 16 x 8 in 2 lumps of 4 lines: each lump runs down its first byte
  // column, then down its second.
  TBank lumps = b;
  lumps.RowBytes = 2;
  lumps.Lumps = 2;
  lumps.Lines = 4;
  const TAmigaOpened opened = Open<TCvAmigaAMOSEngine>(Bank(lumps));
  const int32_t bytes[8][2] = {{0xAA, 0xAA}, {0xAA, 0xAA}, {0xAA, 0xAA}, {0xAA, 0xAA},
                               {0x55, 0x0F}, {0x0F, 0x0F}, {0x0F, 0x0F}, {0x0F, 0x0F}};
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x)
      ASSERT_EQ(opened.Bitmap->GetPixel(x, y), bytes[y][x / 8] >> (7 - x % 8) & 1) << x << "," << y;
}

TEST(AmigaAMOS, HalfBriteAndHoldAndModifyScreens) {
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 32; ++i) palette.push_back((i * 0x357 + 0x9A1) & 0xFFF);
  const int32_t ehbIndexes[8] = {0, 1, 31, 32, 33, 63, 5, 40};
  TBank ehb = SixPlanes(ehbIndexes);
  ehb.Palette = palette;
  const TAmigaOpened e = Open<TCvAmigaAMOSEngine>(Bank(ehb));
  EXPECT_EQ(e.Engine->GetDescription(), "Amiga 8x1x6 AMOS EHB image");
  EXPECT_EQ(e.Engine->Palette()->Count(), 64);
  EXPECT_EQ(e.Engine->DefaultPixelAspect(), TCvPixelAspect::pa26x25);  // a 320 x 256 screen
  for (int32_t x = 0; x < 8; ++x) {
    const int32_t i = ehbIndexes[x];
    const uint32_t word = palette[size_t(i % 32)];
    const uint32_t half = i < 32 ? word : ((word >> 9 & 7) << 8) | ((word >> 5 & 7) << 4) | (word >> 1 & 7);
    EXPECT_EQ(Rgb(*e.Bitmap, x, 0), Rgb12(half)) << x;
  }

  // $800 in the mode word: hold-and-modify from the 16 base colours.
  const int32_t hamValues[8] = {0x01, 0x2F, 0x13, 0x3A, 0x00, 0x35, 0x0F, 0x20};
  TBank ham = SixPlanes(hamValues);
  ham.Palette = {0x123, 0x456};
  for (uint32_t i = 2; i < 16; ++i) ham.Palette.push_back(i * 0x111);
  ham.Mode = 0x8800;
  ham.ScreenWidth = 640;
  ham.ScreenHeight = 200;
  const TAmigaOpened h = Open<TCvAmigaAMOSEngine>(Bank(ham));
  EXPECT_EQ(h.Engine->GetDescription(), "Amiga 8x1x6 AMOS HAM6 image");
  EXPECT_EQ(h.Engine->DefaultPixelAspect(), TCvPixelAspect::pa3x7);  // a 640 x 200 screen
  const uint32_t expected[8] = {0x456, 0xF56, 0xF53, 0xFA3, 0x123, 0x153, 0xFFF, 0x0FF};
  for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(Rgb(*h.Bitmap, x, 0), Rgb12(expected[x])) << x;
}

TEST(AmigaAMOS, HostileHeadersAreRefusedBeforeAllocating) {
  // 65535 bytes by 65535 lumps of 65535 lines: 8 x 10^14 bytes of planes.
  TBank huge;
  huge.RowBytes = 65535;
  huge.Lumps = 65535;
  huge.Lines = 65535;
  huge.Pic = {0};
  const TBytes tiny = Bank(huge);  // 135 bytes: no room for the streams
  ASSERT_EQ(tiny.size(), 135u);
  EXPECT_FALSE(Detected<TCvAmigaAMOSEngine>(tiny));
  TExactSource tinySource(tiny, "bank.abk");
  EXPECT_THROW(open_test::MakeReader<TCvAmigaAMOSEngine>(*tinySource), Exception);

  huge.Rle = {0};
  huge.Points = {0};
  const TBytes small = Bank(huge);  // 137 bytes, and every header test passes
  EXPECT_FALSE(Detected<TCvAmigaAMOSEngine>(small));
  TExactSource source(small, "bank.abk");
  try {
    open_test::MakeReader<TCvAmigaAMOSEngine>(*source);
    ADD_FAILURE() << "a picture of 524280 x 4294836225 pixels was accepted";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("too large"), std::string::npos) << e.Message();
  }
  // The registry drops the reader.
  const auto list = source->MatchEngines({SourceEngineClass<TCvAmigaAMOSEngine>("TCvAmigaAMOSEngine")});
  EXPECT_EQ(list->GetCount(), 0);

  // Plane counts must agree with the screen's; offsets must stay inside the file.
  TBank b;
  b.Pic = {0, 1};
  b.Rle = {0xFF};
  b.Points = {0};
  TBytes planes = Bank(b);
  planes[110 + 15] = 2;
  EXPECT_FALSE(Detected<TCvAmigaAMOSEngine>(planes));
  TBytes offset = Bank(b);
  offset[110 + 23] = uint8_t(offset.size() - 110);
  EXPECT_FALSE(Detected<TCvAmigaAMOSEngine>(offset));
  TBytes length = Bank(b);
  length[11] ^= 1;
  EXPECT_FALSE(Detected<TCvAmigaAMOSEngine>(length));
}

// --- Sprite and icon banks ---

TEST(AmigaAMOS, OneObjectShowsAsItIs) {
  const auto index = [](int32_t x, int32_t y) { return (x + 3 * y) % 16; };
  const TAmigaOpened sprite = Open<TCvAmigaAMOSSpriteBankEngine>(SpriteBank("AmSp", {Object(1, 16, 4, index)}));
  EXPECT_EQ(sprite.Engine->GetDescription(), "Amiga 16x16x4 AMOS sprite");
  EXPECT_EQ(sprite.Engine->DefaultPixelAspect(), TCvPixelAspect::pa1x1);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(Rgb(*sprite.Bitmap, x, y), SpriteColor(index(x, y))) << x << "," << y;

  // Six planes: 32 colours and their half-bright copies.
  const TAmigaOpened icon = Open<TCvAmigaAMOSSpriteBankEngine>(
      SpriteBank("AmIc", {Object(1, 1, 6, [](int32_t x, int32_t) { return x * 4; })}));
  EXPECT_EQ(icon.Engine->GetDescription(), "Amiga 16x1x6 AMOS icon");
  EXPECT_EQ(icon.Engine->Palette()->Count(), 64);
  EXPECT_EQ(Rgb(*icon.Bitmap, 3, 0), SpriteColor(12));
  EXPECT_EQ(Rgb(*icon.Bitmap, 10, 0), Rgb12(0x444));  // index 40: half of colour 8 ($888)
}

TEST(AmigaAMOS, SeveralObjectsShowOnASheet) {
  // 2 and 4 planes draw with 16 colours; an empty object has no place.
  const auto two = [](int32_t x, int32_t y) { return (x + y) % 4; };
  const auto four = [](int32_t x, int32_t y) { return (x * y + 5) % 16; };
  const TBytes empty = Concat({Be16(0), Be16(0), Be16(0), Be16(0), Be16(0)});
  const TAmigaOpened sheet =
      Open<TCvAmigaAMOSSpriteBankEngine>(SpriteBank("AmSp", {Object(1, 16, 2, two), empty, Object(2, 8, 4, four)}));
  EXPECT_EQ(sheet.Engine->GetDescription(), "Amiga 72x32x4 AMOS sprite bank (2 sprites)");
  EXPECT_EQ(sheet.Engine->Palette()->Count(), 16);
  const auto& engine = static_cast<const TCvAmigaAMOSSpriteBankEngine&>(*sheet.Engine);
  ASSERT_EQ(engine.Positions()->GetSpriteCount(), 2);
  // One line: margins of 8, the objects 8 apart, the lower one centred.
  EXPECT_EQ(engine.Positions()->GetSprite(1)->X, 32);
  EXPECT_EQ(engine.Positions()->GetSprite(1)->Y, 12);
  int32_t largestOfTwoPlanes = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      largestOfTwoPlanes = std::max(largestOfTwoPlanes, sheet.Bitmap->GetPixel(8 + x, 8 + y));
      ASSERT_EQ(sheet.Bitmap->GetPixel(8 + x, 8 + y), two(x, y));
    }
  EXPECT_EQ(largestOfTwoPlanes, 3);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(sheet.Bitmap->GetPixel(32 + x, 12 + y), four(x, y));
  EXPECT_EQ(sheet.Bitmap->GetPixel(0, 0), 0);
  EXPECT_EQ(sheet.Bitmap->GetPixel(70, 30), 0);

  // Two objects of which one is empty are still a sheet, of one.
  const TAmigaOpened icons = Open<TCvAmigaAMOSSpriteBankEngine>(SpriteBank("AmIc", {empty, Object(1, 2, 1, two)}));
  EXPECT_EQ(icons.Engine->GetDescription(), "Amiga 32x18x1 AMOS icon bank (1 icons)");
}

TEST(AmigaAMOS, SpriteBanksThatDoNotAddUpAreDeclined) {
  const auto one = [](int32_t, int32_t) { return 1; };
  const TBytes empty = Concat({Be16(0), Be16(0), Be16(0), Be16(0), Be16(0)});
  const TBytes huge = Concat({Be16(65535), Be16(65535), Be16(6), Be16(0), Be16(0)});
  const struct {
    std::string Name;
    TBytes File;
  } declined[] = {
      {"65 bytes after the last object", SpriteBank("AmSp", {Object(1, 2, 1, one)}, 65)},
      {"63 bytes after the last object", SpriteBank("AmSp", {Object(1, 2, 1, one)}, 63)},
      {"only empty objects", SpriteBank("AmSp", {empty, empty})},
      {"7 planes", SpriteBank("AmSp", {Object(1, 2, 7, one)})},
      {"an object far beyond the file", SpriteBank("AmSp", {huge})},
      {"no objects", SpriteBank("AmSp", {})},
      {"another bank", SpriteBank("AmBk", {Object(1, 2, 1, one)})},
  };
  for (const auto& c : declined) {
    EXPECT_FALSE(Detected<TCvAmigaAMOSSpriteBankEngine>(c.File)) << c.Name;
    if (c.Name != "an object far beyond the file") continue;
    TExactSource source(c.File, "bank.abk");
    EXPECT_THROW(open_test::MakeReader<TCvAmigaAMOSSpriteBankEngine>(*source), ETruncatedData);
  }
}

TEST(AmigaAMOS, DamagedBanksNeverCrash) {
  const TCvSourceEngineClassList classes = {
      SourceEngineClass<TCvAmigaAMOSEngine>("TCvAmigaAMOSEngine"),
      SourceEngineClass<TCvAmigaAMOSSpriteBankEngine>("TCvAmigaAMOSSpriteBankEngine")};
  TBank b;
  b.Planes = 2;
  b.RowBytes = 2;
  b.Lumps = 2;
  b.Lines = 4;
  b.Pic = {1, 2, 3, 4, 5, 6};
  b.Rle = {0xA5, 0x5A, 0xFF};
  b.Points = {0x7F, 0x80};
  const int32_t hamValues[8] = {0x01, 0x2F, 0x13, 0x35, 0x00, 0x3A, 0x0F, 0x20};
  TBank ham = SixPlanes(hamValues);
  ham.Mode = 0x800;
  const auto index = [](int32_t x, int32_t y) { return (x ^ y) & 31; };
  const TBytes files[] = {
      Bank(b),
      Bank(ham),
      SpriteBank("AmSp", {Object(1, 3, 5, index), Concat({Be16(0), Be16(0), Be16(0), Be16(0), Be16(0)}),
                          Object(2, 2, 2, index)}),
  };
  for (const TBytes& file : files) open_test::ExpectReadersSurviveDamage(file, "bank.abk", classes, 32);
}
