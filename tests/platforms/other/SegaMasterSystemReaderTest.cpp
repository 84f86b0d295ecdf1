// The Sega Master System readers: hand-built MSBMP files and MEKA save
// states (a few tiles, a name table, sprites) rendered as the video chip
// shows them, the header checks and the MSBMP text.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/other/CvOpenPlatformSegaMasterSystem.h"
#include "platforms/other/CvPlatformSegaMasterSystem.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace sega_master_system_reader_test {

using namespace CvOpenPlatformSegaMasterSystem;
using namespace CvPlatformSegaMasterSystem;
using namespace open_test;

namespace {

constexpr int32_t Names = 0x3800, Sprites = 0x3F00, Patterns = 0x2000;

// A video state: mode 4, the name table at 0x3800, the sprite table at
// 0x3F00 (empty), sprite patterns at 0x2000.
struct TState {
  std::array<uint8_t, 16> Registers{0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x04};
  std::array<uint8_t, 32> ColorRam{};
  TBytes VideoRam = TBytes(16384, 0);

  TState() {
    for (int32_t i = 0; i < 32; ++i) ColorRam[size_t(i)] = uint8_t(i * 2 + 1);
    VideoRam[Sprites] = 0xD0;
  }
  // Tile ATile (at AAt) with every pixel of colour AColor, or the pixels of
  // APixels (8 rows of 8).
  void Tile(int32_t AAt, int32_t ATile, int32_t AColor) {
    Tile(AAt, ATile, std::vector<std::vector<int32_t>>(8, std::vector<int32_t>(8, AColor)));
  }
  void Tile(int32_t AAt, int32_t ATile, const std::vector<std::vector<int32_t>>& APixels) {
    for (int32_t k = 0; k < 8; ++k)
      for (int32_t p = 0; p < 4; ++p) {
        uint8_t b = 0;
        for (int32_t l = 0; l < 8; ++l) b |= uint8_t((APixels[size_t(k)][size_t(l)] >> p & 1) << (7 - l));
        VideoRam[size_t(AAt + ATile * 32 + k * 4 + p)] = b;
      }
  }
  void Name(int32_t ARow, int32_t AColumn, int32_t AEntry) {
    VideoRam[size_t(Names + (ARow * 32 + AColumn) * 2)] = uint8_t(AEntry);
    VideoRam[size_t(Names + (ARow * 32 + AColumn) * 2 + 1)] = uint8_t(AEntry >> 8);
  }
  // Sprites at (x, y byte, tile), then the end marker.
  void SpriteList(const std::vector<std::array<int32_t, 3>>& ASprites) {
    for (size_t i = 0; i < ASprites.size(); ++i) {
      VideoRam[Sprites + i] = uint8_t(ASprites[i][1]);
      VideoRam[Sprites + 128 + 2 * i] = uint8_t(ASprites[i][0]);
      VideoRam[Sprites + 129 + 2 * i] = uint8_t(ASprites[i][2]);
    }
    VideoRam[Sprites + ASprites.size()] = 0xD0;
  }
};

TBytes MSBMP(const TState& AState, const std::string& AText = "") {
  const size_t text = 9, state = text + AText.size() + 1;
  TBytes data{'M', 'S', 'B', 'M', 'P', 0, uint8_t(text), uint8_t(state), uint8_t(state >> 8)};
  data.insert(data.end(), AText.begin(), AText.end());
  data.push_back(0x1A);
  data.insert(data.end(), AState.Registers.begin(), AState.Registers.end());
  data.insert(data.end(), AState.ColorRam.begin(), AState.ColorRam.end());
  data.resize(data.size() + 32, 0);
  data.insert(data.end(), AState.VideoRam.begin(), AState.VideoRam.end());
  return data;
}

TBytes Meka(const TState& AState, int32_t AVersion) {
  TBytes data{'M', 'E', 'K', 'A', 0x1A, uint8_t(AVersion), 0};
  const size_t h = AVersion < 12 ? 7 : 11, r = h + (AVersion < 13 ? 96 : 98);
  data.resize(r + 24576 + 32 + 100, 0xEE);  // 0xEE where nothing is read
  std::fill(data.begin() + 7, data.begin() + std::ptrdiff_t(h), 0);
  std::copy(AState.Registers.begin(), AState.Registers.end(), data.begin() + std::ptrdiff_t(h + 52));
  std::copy(AState.VideoRam.begin(), AState.VideoRam.end(), data.begin() + std::ptrdiff_t(r + 8192));
  std::copy(AState.ColorRam.begin(), AState.ColorRam.end(), data.begin() + std::ptrdiff_t(r + 24576));
  return data;
}

std::unique_ptr<TCvBitmap> Render(const TState& AState) {
  TExactSource source(MSBMP(AState), "a.sbm");
  EXPECT_EQ(TCvSegaMasterSystemEngine::Detect(*source).Bits(), 11);
  return MakeReader<TCvSegaMasterSystemEngine>(*source)->Load();
}

std::vector<int32_t> Row(const TCvBitmap& ABitmap, int32_t AY, int32_t AFrom, int32_t ACount) {
  std::vector<int32_t> row;
  for (int32_t x = AFrom; x < AFrom + ACount; ++x) row.push_back(ABitmap.GetPixel(x, AY));
  return row;
}

TEST(SegaMasterSystem, PaletteInColourByteOrder) {
  TCvPalette256 p;
  LoadSegaMasterSystemPalette(p);
  ASSERT_EQ(p.Count(), 64);
  EXPECT_EQ(p.GetStdRGB(1), (TCvStdRGBColor{85, 0, 0}));
  EXPECT_EQ(p.GetStdRGB(0x0C), (TCvStdRGBColor{0, 255, 0}));
  EXPECT_EQ(p.GetStdRGB(0x39), (TCvStdRGBColor{85, 170, 255}));
  TState s;
  s.ColorRam[3] = 0xC0 | 0x06;  // high bits ignored
  TExactSource source(MSBMP(s), "a.sbm");
  auto reader = MakeReader<TCvSegaMasterSystemEngine>(*source);
  auto bitmap = reader->Load();
  EXPECT_EQ(reader->Palette()->Count(), 32);
  EXPECT_EQ(reader->Palette()->GetStdRGB(3), (TCvStdRGBColor{170, 85, 0}));
  EXPECT_EQ(reader->Palette2()->Count(), 64);
}

TEST(SegaMasterSystem, TilesFlipsAndBothScrollRegisters) {
  // Tile 1: colour (x + y) mod 16 at column x, line y.
  std::vector<std::vector<int32_t>> ramp(8, std::vector<int32_t>(8));
  for (int32_t k = 0; k < 8; ++k)
    for (int32_t l = 0; l < 8; ++l) ramp[size_t(k)][size_t(l)] = (l + 2 * k) % 16;
  TState s;
  s.Tile(0, 1, ramp);
  s.Name(0, 0, 1);
  s.Name(0, 1, 1 | 0x200);          // flipped across
  s.Name(0, 2, 1 | 0x400 | 0x800);  // flipped upright, sprite colours
  auto plain = Render(s);
  EXPECT_EQ(Row(*plain, 1, 0, 24), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 3, 2,
                                                         16 + 12, 16 + 13, 16 + 14, 16 + 15, 16, 16 + 1, 16 + 2,
                                                         16 + 3}));
  // Colour 0 of the background palette is not drawn, colour 16 is.
  EXPECT_EQ(plain->GetPixel(0, 0), 0);
  EXPECT_EQ(plain->GetPixel(16, 7), 16);  // line 7 shows tile line 0
  // Horizontal scroll 3: x = 8 column + l - 3 (and 255); vertical scroll
  // 1: y = 8 row + k - 1, line 0 going to line 223 (off the picture).
  s.Registers[8] = 3;
  s.Registers[9] = 1;
  auto scrolled = Render(s);
  EXPECT_EQ(Row(*scrolled, 0, 0, 5), (std::vector<int32_t>{5, 6, 7, 8, 9}));
  EXPECT_EQ(scrolled->GetPixel(253, 0), 2);  // column 0's first pixels wrap right
  // Vertical scroll 250: row 4 lands at line 6 (8 row + k - 250 + 224).
  s.Registers[8] = 0;
  s.Registers[9] = 250;
  s.Name(4, 0, 1);
  auto down = Render(s);
  EXPECT_EQ(Row(*down, 6, 1, 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Row(*down, 7, 1, 3), (std::vector<int32_t>{3, 4, 5}));
}

TEST(SegaMasterSystem, SpritesOverTheBackgroundUnderPriorityTiles) {
  TState s;
  s.Tile(0, 1, 2);            // background colour 2
  s.Tile(0, 2, 0);            // background colour 0
  s.Tile(Patterns, 5, 7);     // sprite colour 7
  s.Name(0, 0, 1);
  s.Name(0, 1, 1 | 0x1000);   // in front of sprites
  s.Name(0, 2, 2 | 0x1000);   // in front, but colour 0
  s.Name(0, 3, 2 | 0x1800);   // in front, colour 16
  s.SpriteList({{4, 255, 5}, {12, 255, 5}, {22, 255, 5}, {30, 255, 5}});  // y byte 255: lines 0..7
  auto bitmap = Render(s);
  EXPECT_EQ(Row(*bitmap, 0, 2, 4), (std::vector<int32_t>{2, 2, 23, 23}));     // over the plain tile
  EXPECT_EQ(Row(*bitmap, 0, 10, 4), (std::vector<int32_t>{2, 2, 2, 2}));      // under the priority tile
  EXPECT_EQ(Row(*bitmap, 0, 18, 4), (std::vector<int32_t>{23, 23, 0, 0}));    // colour 0 leaves the sprites
  EXPECT_EQ(Row(*bitmap, 0, 26, 4), (std::vector<int32_t>{16, 16, 16, 16}));  // colour 16 hides it
}

TEST(SegaMasterSystem, SpriteListsAndSizes) {
  TState s;
  s.Tile(Patterns, 2, 3);
  s.Tile(Patterns, 3, 4);
  // Three sprites, the end marker, then one more that never shows.
  s.SpriteList({{0, 9, 2}, {16, 9, 2}, {32, 9, 2}});
  s.VideoRam[Sprites + 4] = 9;
  s.VideoRam[Sprites + 128 + 8] = 48;
  s.VideoRam[Sprites + 129 + 8] = 2;
  auto three = Render(s);
  EXPECT_EQ(Row(*three, 10, 0, 1)[0], 19);
  EXPECT_EQ(Row(*three, 10, 32, 1)[0], 19);
  EXPECT_EQ(Row(*three, 10, 48, 1)[0], 0);
  EXPECT_EQ(Row(*three, 9, 0, 1)[0], 0);  // y byte 9: lines 10..17
  EXPECT_EQ(Row(*three, 17, 0, 1)[0], 19);
  EXPECT_EQ(Row(*three, 18, 0, 1)[0], 0);

  // Nine on one line: the ninth is never drawn.
  std::vector<std::array<int32_t, 3>> nine;
  for (int32_t i = 0; i < 9; ++i) nine.push_back({i * 16, 9, 2});
  s.SpriteList(nine);
  auto limited = Render(s);
  EXPECT_EQ(limited->GetPixel(7 * 16, 12), 19);
  EXPECT_EQ(limited->GetPixel(8 * 16, 12), 0);

  // 8 x 16: the lower half is the next tile.
  s.SpriteList({{0, 9, 2}});
  s.Registers[1] = 0x02;
  auto tall = Render(s);
  EXPECT_EQ(tall->GetPixel(0, 17), 19);
  EXPECT_EQ(tall->GetPixel(0, 18), 20);
  EXPECT_EQ(tall->GetPixel(0, 25), 20);
  EXPECT_EQ(tall->GetPixel(0, 26), 0);
  // Register 0 bit 3 moves sprites 8 pixels left.
  s.Registers[1] = 0;
  s.Registers[0] = 0x04 | 0x08;
  s.SpriteList({{8, 9, 2}});
  auto moved = Render(s);
  EXPECT_EQ(Row(*moved, 10, 0, 9), (std::vector<int32_t>{19, 19, 19, 19, 19, 19, 19, 19, 0}));
}

TEST(SegaMasterSystem, MaskedLeftColumnsNarrowThePicture) {
  TState s;
  s.Tile(0, 1, 2);
  s.Tile(Patterns, 2, 3);
  s.Name(0, 1, 1);                 // screen columns 8..15
  s.SpriteList({{16, 255, 2}});    // screen columns 16..23
  s.Registers[0] = 0x04 | 0x20;
  auto bitmap = Render(s);
  ASSERT_EQ(bitmap->Width(), 248);
  EXPECT_EQ(Row(*bitmap, 0, 0, 17), (std::vector<int32_t>{2, 2, 2, 2, 2, 2, 2, 2, 19, 19, 19, 19, 19, 19, 19, 19, 0}));
}

TEST(SegaMasterSystem, DetectionAndTexts) {
  TState s;
  TExactSource named(MSBMP(s, " First line \r\nSecond\n\r\nThird\rFourth"), "pic.sbm");
  EXPECT_EQ(TCvSegaMasterSystemEngine::Detect(*named).Bits(), 11);
  auto reader = MakeReader<TCvSegaMasterSystemEngine>(*named);
  EXPECT_EQ(reader->Comment(), "First line / Second");
  EXPECT_EQ(reader->GetDescription(), "Sega Master System 256x192x5 image");
  EXPECT_EQ(reader->DefaultPixelAspect(), TCvPixelAspect::pa1_138x1);
  TExactSource ended(MSBMP(s, "One\x1A" "Two"), "pic.sbm");
  EXPECT_EQ(MakeReader<TCvSegaMasterSystemEngine>(*ended)->Comment(), "One");
  TExactSource other(MSBMP(s), "pic.bin");
  EXPECT_EQ(TCvSegaMasterSystemEngine::Detect(*other).Bits(), 9);

  TState legacy;
  legacy.Registers[0] = 0;
  TBytes longer = MSBMP(s);
  longer.push_back(0);
  TBytes badText = MSBMP(s);
  badText[6] = 8;
  const std::pair<const char*, TBytes> refused[] = {
      {"legacy mode", MSBMP(legacy)}, {"a byte more", longer}, {"text offset 8", badText}};
  for (const auto& [name, data] : refused) {
    TExactSource source(data, "a.sbm");
    EXPECT_TRUE(TCvSegaMasterSystemEngine::Detect(*source).Empty()) << name;
  }
}

TEST(SegaMasterSystem, MekaStatesOfEachLayout) {
  TState s;
  s.Tile(0, 1, 5);
  s.Name(0, 0, 1);
  for (int32_t version : {5, 11, 12, 13, 14}) {
    SCOPED_TRACE(version);
    TExactSource source(Meka(s, version), "state.s00");
    EXPECT_EQ(TCvMekaSnapshotEngine::Detect(*source).Bits(), 1);
    auto reader = MakeReader<TCvMekaSnapshotEngine>(*source);
    EXPECT_EQ(reader->DefaultExtension(), ".s00");
    auto bitmap = reader->Load();
    EXPECT_EQ(bitmap->GetPixel(0, 0), 5);
    EXPECT_EQ(bitmap->GetPixel(8, 0), 0);
  }
  // A version 13 state read with the version 12 layout: its video RAM is 2
  // bytes further on.
  TBytes shifted = Meka(s, 13);
  shifted[5] = 12;
  TExactSource twelve(shifted, "state.s00");
  EXPECT_NE(MakeReader<TCvMekaSnapshotEngine>(*twelve)->Load()->GetPixel(0, 0), 5);

  TState legacy;
  legacy.Registers[0] = 0;
  TBytes v4 = Meka(s, 4), v15 = Meka(s, 15), byte6 = Meka(s, 12), noEof = Meka(s, 12);
  byte6[6] = 1;
  noEof[4] = 0;
  TBytes shortCram = Meka(s, 12);
  shortCram.resize(11 + 96 + 24576 + 32);
  const std::pair<const char*, TBytes> refused[] = {
      {"version 4", v4},       {"version 15", v15},         {"byte 6 not 0", byte6},
      {"no 0x1A", noEof},      {"legacy mode", Meka(legacy, 12)},
      {"only 32 bytes from the colour RAM on", shortCram},
  };
  for (const auto& [name, data] : refused) {
    TExactSource source(data, "state.s00");
    EXPECT_TRUE(TCvMekaSnapshotEngine::Detect(*source).Empty()) << name;
  }
}

TEST(SegaMasterSystem, DamagedFilesEndInAPictureOrAClearError) {
  const TCvSourceEngineClassList classes{
      SourceEngineClass<TCvSegaMasterSystemEngine>("TCvSegaMasterSystemEngine"),
      SourceEngineClass<TCvMekaSnapshotEngine>("TCvMekaSnapshotEngine")};
  TState s;
  s.Tile(0, 1, 5);
  s.Name(0, 0, 1);
  s.SpriteList({{0, 9, 1}});
  ExpectReadersSurviveDamage(MSBMP(s, "text"), "a.sbm", classes, 8);
  ExpectReadersSurviveDamage(Meka(s, 13), "a.s00", classes, 8);
}

}  // namespace

}  // namespace sega_master_system_reader_test
