// The BBC Micro writers: the palettes and the NuLA header, where pixels land
// in screen memory, every written file read back against its preview, and
// the line palettes of the per-line mode 1.
#include <gtest/gtest.h>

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
#include "core/CvStream.h"
#include "core/CvThreadJob.h"
#include "platforms/western/CvPlatformBBCMicro.h"
#include "platforms/western/CvSavePlatformBBCMicro.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace bbc_micro_writers_test {

using namespace CvPlatformBBCMicro;
using namespace CvSavePlatformBBCMicro;
using namespace western_writer_test;

namespace {

using M = TCvPaletteMode;
using T = TCvPaletteType;

// Physical colour ANumber as $RRGGBB: bit 0 red, bit 1 green, bit 2 blue.
uint32_t Physical(int32_t ANumber) {
  // For example, 3 gives 0xFFFF00 (yellow) and 6 gives 0x00FFFF (cyan).
  return ((ANumber & 1) != 0 ? 0xFF0000u : 0) | ((ANumber & 2) != 0 ? 0x00FF00u : 0) |
         ((ANumber & 4) != 0 ? 0x0000FFu : 0);
}

// The inverse of Std in the readers' tests: packs a colour as $RRGGBB, so it can be compared with
// Physical values.
uint32_t Packed(const TCvStdRGBColor& AColor) { return uint32_t(AColor.R) << 16 | uint32_t(AColor.G) << 8 | AColor.B; }

// A different seed from the readers' tests; within this file every call gives the same picture.
TBitmap32 Noise(int32_t AWidth, int32_t AHeight) {
  std::mt19937 random(7);
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) picture.SetPixel(x, y, Rgb(random() & 0xFFFFFF));
  return picture;
}

// AColors[i] in column band i, across the whole height.
TBitmap32 Bands(int32_t AWidth, int32_t AHeight, const std::vector<uint32_t>& AColors) {
  // x × count / width picks the band; with 160 columns and 5 colours each band is 32 columns wide.
  TBitmap32 picture(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      picture.SetPixel(x, y, Rgb(AColors[size_t(x) * AColors.size() / size_t(AWidth)]));
  return picture;
}

// The value of pixel (X, Y) of screen memory AScreen of a picture ANativeWidth
// wide with ABits bits a pixel, read the way the machine's video circuit does.
int32_t ScreenValue(const uint8_t* AScreen, int32_t ANativeWidth, int32_t ABits, int32_t X, int32_t Y) {
  // The byte is the column cell (X / perByte) × 8, plus the character row (Y / 8) × its bytes,
  // plus Y % 8. For example, mode 1 pixel (4, 9) gives 8 + 640 + 1 = 649. At 2 bits the pixel's
  // high bit is 7 − s and its low bit 3 − s. At 4 bits, bit k of the value sits at 2k + 1 − s, so
  // white (7) on the left is 0x2A.
  const int32_t perByte = 8 / ABits;
  const uint8_t b = AScreen[size_t(X / perByte) * 8 + size_t(Y / 8) * size_t(ANativeWidth / perByte * 8) + size_t(Y % 8)];
  const int32_t s = X % perByte;
  switch (ABits) {
    case 1: return (b >> (7 - s)) & 1;
    case 2: return ((b >> (7 - s)) & 1) << 1 | ((b >> (3 - s)) & 1);
    default: {
      int32_t v = 0;
      for (int32_t k = 0; k < 4; ++k) v |= ((b >> (2 * k + 1 - s)) & 1) << k;
      return v;
    }
  }
}

// ---------------------------------------------------------------------------
// Palettes and the NuLA header

TEST(BBCMicroPalettes, FixedColours) {
  // The eight colours come in Physical order, the four are black, red, yellow and white, and the
  // two are black and white.
  TCvPalette256 eight, four, two;
  GetBBCMicro8ColorPalette(eight);
  GetBBCMicro4ColorPalette(four);
  GetBBCMicro2ColorPalette(two);
  std::vector<uint32_t> colors;
  for (const TCvPalette256* p : {&eight, &four, &two})
    for (int32_t i = 0; i < p->Count(); ++i) colors.push_back(Packed(p->GetStdRGB(i)));
  EXPECT_EQ(colors, (std::vector<uint32_t>{0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF,
                                           0xFFFFFF, 0x000000, 0xFF0000, 0xFFFF00, 0xFFFFFF, 0x000000, 0xFFFFFF}));
}

// A whole file with the header of a black/white palette.
TBytes BlackWhiteNuLAFile() {
  // 20544 bytes: the header span covers the first NuLAHeaderSize bytes, and the screen after it is
  // left zero.
  TBytes file(size_t(GetNuLAFileSize(160, 256)), 0);
  const std::span<uint8_t, NuLAHeaderSize> header(file.data(), NuLAHeaderSize);
  InitNuLAHeader(header, 2, 160, 256);
  TCvPalette256 palette;
  GetBBCMicro2ColorPalette(palette);
  SetNuLAPalette(header, palette);
  return file;
}

TEST(BBCMicroNuLA, Header) {
  EXPECT_EQ(GetNuLAFileSize(160, 256), 20544);
  TBytes header(NuLAHeaderSize, 0xEE);
  // The buffer starts as 0xEE, so the zero comparison shows that InitNuLAHeader writes every
  // header byte. Bytes 0 to 2 become 01, 02 and 0xA0 (160), and height 256 leaves byte 3 at 0.
  InitNuLAHeader(std::span<uint8_t, NuLAHeaderSize>(header.data(), NuLAHeaderSize), 2, 160, 256);
  TBytes expected(NuLAHeaderSize, 0);
  expected[0] = 0x01, expected[1] = 0x02, expected[2] = 0xA0;
  EXPECT_EQ(header, expected);

  const TBytes file = BlackWhiteNuLAFile();
  // Entries start at byte 32, two bytes each. The first byte holds the entry number high and red
  // low, the second green high and blue low. Entry 1 is 1F FF, full white. Bytes 16 and 17 hold 0
  // and 7, the Physical numbers of black and white. Unused entries n read n × 16, 0: numbered, and
  // black.
  EXPECT_EQ(file[32], 0x00);
  EXPECT_EQ(file[33], 0x00);
  EXPECT_EQ(file[34], 0x1F);
  EXPECT_EQ(file[35], 0xFF);
  EXPECT_EQ(file[16], 0);
  EXPECT_EQ(file[17], 7);
  for (int32_t n = 2; n < 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(file[32 + 2 * size_t(n)], n * 16);
    EXPECT_EQ(file[33 + 2 * size_t(n)], 0);
    EXPECT_EQ(file[16 + size_t(n)], 0);
  }
  EXPECT_TRUE(IsNuLAFile(file.data(), file.size()));

  // The two bytes are read little-endian, giving 0xFF1F: entry number 1 and levels 15, 15, 15.
  const uint16_t white = uint16_t(file[34] | file[35] << 8);
  uint8_t r = 0, g = 0, b = 0;
  GetNuLAEntryLevels(white, r, g, b);
  EXPECT_EQ(GetNuLAEntryIndex(white), 1);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{15, 15, 15}));
  const uint16_t entry = 0x5A7C;  // bytes 7C 5A: colour 7, levels C, 5, A
  GetNuLAEntryLevels(entry, r, g, b);
  EXPECT_EQ(GetNuLAEntryIndex(entry), 7);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0xC, 0x5, 0xA}));

  TCvPalette256 gray;
  gray.AddRGB(0x80, 0x80, 0x80);
  // Levels are 4 bits and read back as level × 17, so 0x80 (128 = 17 × 7.5) has no exact level;
  // SetNuLAPalette must throw.
  EXPECT_THROW(SetNuLAPalette(std::span<uint8_t, NuLAHeaderSize>(header.data(), NuLAHeaderSize), gray), Exception);
}

TEST(BBCMicroNuLA, RecognitionRefusesDamage) {
  const TBytes good = BlackWhiteNuLAFile();
  // Each single change must turn a good file into a refused one: fallback byte 8, entry 5
  // renumbered 4, a byte missing, format 1, width 80, and height 255.
  const std::vector<std::pair<const char*, std::function<void(TBytes&)>>> damages{
      {"fallback 8", [](TBytes& F) { F[16] = 8; }},
      {"entry 5 numbered 4", [](TBytes& F) { F[32 + 10] = 0x40; }},
      {"one byte short", [](TBytes& F) { F.pop_back(); }},
      {"format 1", [](TBytes& F) { F[1] = 1; }},
      {"width 80", [](TBytes& F) { F[2] = 80; }},
      {"height 255", [](TBytes& F) { F[3] = 255; }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    TBytes file = good;
    damage(file);
    EXPECT_FALSE(IsNuLAFile(file.data(), file.size()));
  }
  // Short inputs are refused from their first bytes on.
  for (size_t size = 0; size < 4; ++size) {
    SCOPED_TRACE(size);
    const TBytes cut(good.begin(), good.begin() + std::ptrdiff_t(size));
    EXPECT_FALSE(IsNuLAFile(cut.data(), cut.size()));
  }
  EXPECT_FALSE(IsNuLAFile(nullptr, 0));
}

// ---------------------------------------------------------------------------
// Screen memory

TEST(BBCMicroScreens, PixelsLandInTheMachinesLayout) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TCvBitmapData>(std::span<uint8_t>)> Make;
    std::vector<std::array<int32_t, 3>> Pixels;  // x, y, value in turn
    // Listing every nonzero byte in the map also catches writes to the wrong place, not only
    // missing bits.
    std::map<size_t, uint8_t> Bytes;             // every byte that is not 0
    bool Mirrored = false;
  };
  const auto mode0 = [](std::span<uint8_t> b) { return std::make_unique<TCvBBCMicro0Screen>(640, 256, b); };
  const auto mode1 = [](std::span<uint8_t> b) { return std::make_unique<TCvBBCMicro1Screen>(320, 256, b); };
  const auto mode2 = [](std::span<uint8_t> b) { return std::make_unique<TCvBBCMicro2Screen>(160, 256, b); };
  const auto mode8 = [](std::span<uint8_t> b) { return std::make_unique<TCvBBCMicro8Screen>(80, 256, b); };
  // Mirrored, mode 0 pixel 0 lands in column cell 79 (byte 632) at bit 0, the place of x = 639. In
  // mode 1, value 2 at x = 3 sets the high bit 7 − 3 = 4, giving 0x10. A mode 8 character row is
  // 40 cells × 8 = 320 bytes.
  const TCase cases[] = {
      {"mode 0 origin", mode0, {{0, 0, 1}}, {{0, 0x80}}},
      {"mode 0 next cell", mode0, {{8, 0, 1}}, {{8, 0x80}}},
      {"mode 0 next row", mode0, {{0, 1, 1}}, {{1, 0x80}}},
      {"mode 0 next character row", mode0, {{0, 8, 1}, {7, 8, 1}}, {{640, 0x81}}},
      {"mode 0 mirrored", mode0, {{0, 0, 1}}, {{632, 0x01}}, true},
      {"mode 1 value 3", mode1, {{0, 0, 3}}, {{0, 0x88}}},
      {"mode 1 value 2 at 3", mode1, {{3, 0, 2}, {4, 9, 1}}, {{0, 0x10}, {640 + 8 + 1, 0x08}}},
      {"mode 2 white left", mode2, {{0, 0, 7}}, {{0, 0x2A}}},
      {"mode 2 white right", mode2, {{1, 0, 7}}, {{0, 0x15}}},
      {"mode 2 red and value 8", mode2, {{0, 0, 1}, {3, 0, 8}}, {{0, 0x02}, {8, 0x40}}},
      {"mode 8 character row", mode8, {{0, 8, 4}}, {{320, 0x20}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes body(20480, 0);
    auto screen = c.Make(body);
    screen->SetMirrored(c.Mirrored);
    for (const auto& p : c.Pixels) screen->SetPixel(p[0], p[1], p[2]);
    std::map<size_t, uint8_t> bytes;
    for (size_t i = 0; i < body.size(); ++i)
      if (body[i] != 0) bytes[i] = body[i];
    EXPECT_EQ(bytes, c.Bytes);
  }
  // A value rewritten leaves no bits of the old one.
  TBytes body(20480, 0);
  TCvBBCMicro2Screen screen(160, 256, body);
  screen.SetPixel(0, 0, 15);
  screen.SetPixel(1, 0, 15);
  screen.SetPixel(0, 0, 1);
  // 15 in both pixels makes 0xFF. Rewriting the left pixel with 1 must clear its bits 7, 5 and 3
  // and keep bit 1. The right pixel's 0x55 plus 0x02 gives 0x57.
  EXPECT_EQ(body[0], 0x57);
}

// ---------------------------------------------------------------------------
// Files against previews

// Reads the file of AEngine's conversion back and compares every pixel of
// the picture with the preview.
void ExpectFileShowsPreview(const TCvDestEngine& AEngine, const TRun& ARun) {
  const TBytes file = ARun.File();
  const std::string mode = AEngine.GetModeName();
  // The mode name is read with the mode digit at position 0 and the native width from position 2;
  // stoi stops at the first non-digit.
  const int32_t nativeWidth = std::stoi(mode.substr(2));
  // Modes 0 and 4 use 1 bit a pixel, modes 1 and 5 use 2, and the rest use 4.
  const int32_t bits = mode[0] == '0' || mode[0] == '4' ? 1 : (mode[0] == '1' || mode[0] == '5' ? 2 : 4);
  const bool nula = mode.find("NuLA") != std::string::npos;
  size_t offset = 0;
  std::vector<uint32_t> colors;
  if (bits == 1) {
    colors = {0x000000, 0xFFFFFF};
  } else if (bits == 4 && !nula) {
    for (int32_t n = 0; n < 8; ++n) colors.push_back(Physical(n));
  } else if (nula) {
    offset = NuLAHeaderSize;
    colors.resize(16);
    for (int32_t n = 0; n < 16; ++n) {
      const uint16_t entry = uint16_t(file[32 + 2 * size_t(n)] | file[33 + 2 * size_t(n)] << 8);
      uint8_t r = 0, g = 0, b = 0;
      GetNuLAEntryLevels(entry, r, g, b);
      colors[size_t(GetNuLAEntryIndex(entry))] = uint32_t(r * 17) << 16 | uint32_t(g * 17) << 8 | uint32_t(b * 17);
    }
  } else if (file.size() % 1024 == 4) {
    offset = 4;
    for (int32_t i = 0; i < 4; ++i) colors.push_back(Physical(file[size_t(i)]));
    EXPECT_EQ(std::set<uint32_t>(colors.begin(), colors.end()).size(), 4u) << "four distinct colours";
  } else {
    colors = {0x000000, 0xFF0000, 0xFFFF00, 0xFFFFFF};
  }
  const TCvBitmap& preview = *ARun.Result;
  for (int32_t y = 0; y < preview.Height(); ++y)
    for (int32_t x = 0; x < preview.Width(); ++x) {
      const int32_t v = ScreenValue(file.data() + offset, nativeWidth, bits, x, y);
      // Any screen value outside the colour list fails at once, before it can index past the list.
      ASSERT_LT(size_t(v), colors.size()) << x << "," << y;
      ASSERT_EQ(colors[size_t(v)], Packed(preview.GetStdRGB(x, y))) << x << "," << y;
    }
}

TEST(BBCMicroWriters, FilesShowThePreview) {
  TCvBBCMicro0Engine mode0;
  TCvBBCMicro1Engine mode1;
  TCvBBCMicro2Engine mode2;
  TCvBBCMicro2NuLaEngine nula;
  TCvBBCMicro4Engine mode4;
  TCvBBCMicro5Engine mode5;
  TCvBBCMicro8Engine mode8;
  struct TCase {
    const char* Name;
    TCvDestEngine* Engine;
    std::function<void(TCvDestEngineOptions&)> SetUp;
    size_t Size;
    int32_t Width;
  };
  TCvColorMask mask;
  // Mask bits 2, 4, 5, 6 and 7 allow five physical colours, so mode 5 must still choose four and
  // write them.
  for (int32_t i : {2, 4, 5, 6, 7}) mask.set(size_t(i));
  const TCase cases[] = {
      {"mode 0", &mode0, {}, 20480, 640},
      {"mode 4", &mode4, {}, 10240, 320},
      {"mode 1 optimised", &mode1, {}, 20484, 320},
      {"mode 1 default four", &mode1, Set(T::ptBlackRedYellowWhite, M::pmColor), 20480, 320},
      {"mode 5 black/white", &mode5, Set(T::ptOptimized, M::pmBlackWhite), 10240, 160},
      {"mode 5 custom colours",
       &mode5,
       [&](TCvDestEngineOptions& O) {
         O.SetPaletteMode(M::pmCustom);
         O.SetColorMask(mask);
       },
       10244,
       160},
      {"mode 5 five fixed colours",
       &mode5,
       [](TCvDestEngineOptions& O) {
         TCvPalette256 fixed;
         // Physical 4, 2, 6, 7 and 5 are blue, green, cyan, white and magenta.
         for (int32_t n : {4, 2, 6, 7, 5}) fixed.AddRGB(uint8_t(Physical(n) >> 16), uint8_t(Physical(n) >> 8),
                                                           uint8_t(Physical(n)));
         O.SetFixedPalette(&fixed);
       },
       10244,
       160},
      {"mode 2", &mode2, {}, 20480, 160},
      {"mode 8", &mode8, {}, 10240, 80},
      {"NuLA", &nula, {}, 20544, 160},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun run = Convert(*c.Engine, Noise(c.Width, 256), c.SetUp);
    ASSERT_EQ(run.File().size(), c.Size);
    ExpectFileShowsPreview(*c.Engine, run);
  }
}

TEST(BBCMicroWriters, ChosenColours) {
  TCvBBCMicro5Engine mode5;
  const TBitmap32 picture = Noise(160, 256);
  // Custom colours: only the flagged ones; five fixed ones: only those.
  TCvColorMask mask;
  for (int32_t i : {0, 3, 5}) mask.set(size_t(i));
  const TRun custom = Convert(mode5, picture, [&](TCvDestEngineOptions& O) {
    O.SetPaletteMode(M::pmCustom);
    O.SetColorMask(mask);
  });
  const TBytes customFile = custom.File();
  // Each flagged colour 0, 3 and 5 must be among the four palette bytes at the front of the file.
  for (int32_t n : {0, 3, 5}) EXPECT_NE(std::find(customFile.begin(), customFile.begin() + 4, n), customFile.begin() + 4);
  // Five bands of the five fixed colours, whose Physical numbers are 4, 2, 5, 6 and 7. Every
  // palette byte must be one of them.
  const TRun fixed = Convert(mode5, Bands(160, 256, {0x0000FF, 0x00FF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF}),
                             [](TCvDestEngineOptions& O) {
                               TCvPalette256 colors;
                               for (uint32_t c : {0x0000FFu, 0x00FF00u, 0xFF00FFu, 0x00FFFFu, 0xFFFFFFu})
                                 colors.AddRGB(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
                               O.SetFixedPalette(&colors);
                             });
  const TBytes fixedFile = fixed.File();
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(std::set<int>({4, 2, 5, 6, 7}).count(fixedFile[i])) << i;
}

TEST(BBCMicroWriters, MonochromeModesWriteBlackAndWhite) {
  TCvBBCMicro2Engine mode2;
  const TRun run = Convert(mode2, Noise(160, 256), Set(T::ptRGB888, M::pmBlackWhite));
  const TBytes file = run.File();
  std::set<int32_t> values;
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 24; ++x) values.insert(ScreenValue(file.data(), 160, 4, x, y));
  EXPECT_EQ(values, (std::set<int32_t>{0, 7}));
}

TEST(BBCMicroWriters, NuLAPalette) {
  TCvBBCMicro2NuLaEngine nula;
  // Three colours of the 4096: taken as they are, the other entries empty.
  const TRun three = Convert(nula, Bands(160, 256, {0x112233, 0xFF8800, 0x00EEFF}));
  const TBytes file = three.File();
  ASSERT_EQ(file.size(), 20544u);
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 4), (TBytes{0x01, 0x02, 0xA0, 0x00}));
  EXPECT_TRUE(IsNuLAFile(file.data(), file.size()));
  std::set<uint32_t> entries;
  for (int32_t n = 0; n < 3; ++n) entries.insert(uint32_t(file[32 + 2 * size_t(n)] & 0x0F) << 8 | file[33 + 2 * size_t(n)]);
  EXPECT_EQ(entries, (std::set<uint32_t>{0x123, 0xF80, 0x0EF}));
  for (int32_t n = 3; n < 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(file[32 + 2 * size_t(n)], n * 16);
    EXPECT_EQ(file[33 + 2 * size_t(n)], 0);
  }
  ExpectFileShowsPreview(nula, three);

  // Black and white with no fixed colours: two entries, screen values 0 and 1.
  const TRun mono = Convert(nula, Noise(160, 256), Set(T::ptRGB888, M::pmBlackWhite));
  const TBytes monoFile = mono.File();
  // Black-and-white NuLA uses entry 0 black and entry 1 white, the same bytes as
  // BlackWhiteNuLAFile. The screen, read after the 64-byte header, holds only the values 0 and 1.
  EXPECT_EQ(TBytes(monoFile.begin() + 32, monoFile.begin() + 36), (TBytes{0x00, 0x00, 0x1F, 0xFF}));
  EXPECT_EQ(monoFile[16], 0);
  EXPECT_EQ(monoFile[17], 7);
  std::set<int32_t> values;
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 24; ++x) values.insert(ScreenValue(monoFile.data() + 64, 160, 4, x, y));
  EXPECT_EQ(values, (std::set<int32_t>{0, 1}));

  // The file holds 16 colours, and so no more fixed ones.
  try {
    // Seventeen fixed colours exceed the 16 entries, so Convert must throw; reaching ADD_FAILURE
    // means it did not.
    Convert(nula, Noise(160, 256), [](TCvDestEngineOptions& O) {
      TCvPalette256 fixed;
      for (int32_t i = 0; i < 17; ++i) fixed.AddRGB(uint8_t(i * 15), 0, 0);
      O.SetFixedPalette(&fixed);
    });
    ADD_FAILURE() << "17 fixed colours accepted";
  } catch (const Exception& E) {
    EXPECT_EQ(std::string(E.what()), "The fixed palette has 17 colors, more than the 16 this mode can show.");
  }
}

TEST(BBCMicroWriters, SameFilesWithOneProcessorAndWithAll) {
  TCvBBCMicro5Engine mode5;
  TCvBBCMicro2NuLaEngine nula;
  const TBitmap32 picture = Noise(160, 256);
  // Five colours to choose four from: five sets to try, on several jobs.
  TCvColorMask mask;
  // Five allowed colours to choose four from, so mode 5 tries several sets of four and the work is
  // spread over jobs. NuLA runs with its default options.
  for (int32_t i : {1, 2, 3, 6, 7}) mask.set(size_t(i));
  const auto setUp = [&](TCvDestEngineOptions& O) {
    O.SetPaletteMode(M::pmCustom);
    O.SetColorMask(mask);
  };
  const int32_t processors = ProcessorCount();
  for (TCvDestEngine* engine : std::initializer_list<TCvDestEngine*>{&mode5, &nula}) {
    SCOPED_TRACE(engine->GetModeName());
    const std::function<void(TCvDestEngineOptions&)> options =
        engine == &mode5 ? std::function<void(TCvDestEngineOptions&)>(setUp) : nullptr;
    // The same picture is converted with one processor and with eight, and the count is then put
    // back. The files must match byte for byte.
    SetProcessorCountForTesting(1);
    const TRun one = Convert(*engine, picture, options);
    SetProcessorCountForTesting(8);
    const TRun all = Convert(*engine, picture, options);
    SetProcessorCountForTesting(processors);
    EXPECT_EQ(one.File(), all.File());
  }
}

// ---------------------------------------------------------------------------
// Mode 1 with palette changes per line

struct TPchgRun {
  int32_t Width = 0, Height = 0;
  // Result holds physical colour numbers, while Logical records the logical colour the converter
  // gave each pixel. Together they show each line's palette.
  TBytes Logical;  // the screen: one logical colour a byte
  std::unique_ptr<TCvBitmap4> Result;
  // Of line Y: logical colour -> physical colour, for the colours it shows.
  std::map<int32_t, int32_t> LinePalette(int32_t Y) const {
    std::map<int32_t, int32_t> palette;
    // Collects each logical colour's physical colour on line Y; a logical colour that appears
    // twice on a line with two physical colours fails the test.
    for (int32_t x = 0; x < Width; ++x) {
      const int32_t logical = Logical[size_t(Y) * size_t(Width) + size_t(x)];
      const int32_t physical = Result->GetPixel(x, Y);
      const auto [at, added] = palette.emplace(logical, physical);
      if (!added) {
        EXPECT_EQ(at->second, physical) << "line " << Y << " logical " << logical;
      }
    }
    return palette;
  }
};

TPchgRun ConvertPchg(const TBitmap32& APicture, TCvDitherMethod AMethod = TCvDitherMethod::dmFloydSteinberg) {
  TCvBBCMicro1PCHGEngine engine;
  std::unique_ptr<TCvDestEngineOptions> options = engine.CreateOptions();
  options->BeginUpdate();
  options->SetDitherMethod(AMethod);
  options->EndUpdate();
  TPchgRun run;
  run.Width = APicture.Width();
  run.Height = APicture.Height();
  // Filled with 0xFF before conversion, so a pixel the screen never writes shows up as an
  // out-of-range logical colour.
  run.Logical.assign(size_t(run.Width) * size_t(run.Height), 0xFF);
  TCvScreen8 screen(run.Width, run.Height, run.Logical);
  std::atomic<bool> cancel{false};
  // Drives the image class directly with a TCvScreen8 over Logical, since the engine's own Convert
  // gives no file.
  TCvBBCMicro1PCHGImage image(APicture, options.get());
  run.Result = image.ConvertPCHG(&cancel, *options, nullptr, &screen);
  return run;
}

TEST(BBCMicroPchg, LinePalettesChangeAtMostTwoColours) {
  for (TCvDitherMethod method : {TCvDitherMethod::dmFloydSteinberg, TCvDitherMethod::dmOrdered4x4}) {
    SCOPED_TRACE(int(method));
    const TPchgRun run = ConvertPchg(Noise(40, 24), method);
    // before carries the latest known physical colour of every logical colour across lines, so a
    // colour absent from a line still counts as unchanged when it comes back.
    std::map<int32_t, int32_t> before = run.LinePalette(0);
    std::set<int32_t> physical;
    for (int32_t y = 1; y < run.Height; ++y) {
      const std::map<int32_t, int32_t> line = run.LinePalette(y);
      // Each line may use at most four logical colours, numbered 0 to 3, and at most two of them
      // may change physical colour from before.
      EXPECT_LE(line.size(), 4u);
      int32_t changed = 0;
      for (const auto& [logical, colour] : line) {
        EXPECT_LT(logical, 4);
        physical.insert(colour);
        const auto at = before.find(logical);
        if (at != before.end() && at->second != colour) ++changed;
      }
      EXPECT_LE(changed, 2) << "line " << y;
      for (const auto& entry : line) before[entry.first] = entry.second;
    }
    // The palettes did change: the picture shows more than four colours.
    EXPECT_GT(physical.size(), 4u);
  }
}

TEST(BBCMicroPchg, FewColoursKeepOnePalette) {
  struct TCase {
    const char* Name;
    std::vector<uint32_t> Colors;
    std::set<int32_t> Logical;
  };
  // With four or fewer colours the first line's palette must stay on every line, and the colours
  // shown must be exactly the input colours.
  const TCase cases[] = {
      {"four colours", {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, {0, 1, 2, 3}},
      // Padded with black: the two colours keep logical colours 0 and 1.
      {"black and white", {0x000000, 0xFFFFFF}, {0, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPchgRun run = ConvertPchg(Bands(16, 12, c.Colors));
    const std::map<int32_t, int32_t> first = run.LinePalette(0);
    std::set<int32_t> logical;
    for (const auto& entry : first) logical.insert(entry.first);
    EXPECT_EQ(logical, c.Logical);
    for (int32_t y = 1; y < run.Height; ++y) EXPECT_EQ(run.LinePalette(y), first) << "line " << y;
    std::set<uint32_t> shown, expected(c.Colors.begin(), c.Colors.end());
    for (const auto& entry : first) shown.insert(Physical(entry.second));
    EXPECT_EQ(shown, expected);
  }
}

// The per-line mode writes no file, only a preview the width of the picture.
TEST(BBCMicroPchg, PreviewOnly) {
  TCvBBCMicro1PCHGEngine engine;
  const TRun run = Convert(engine, Noise(16, 8));
  EXPECT_EQ(run.Streams, nullptr);
  ASSERT_NE(run.Result, nullptr);
  EXPECT_EQ(run.Result->Width(), 16);
}

}  // namespace

}  // namespace bbc_micro_writers_test
