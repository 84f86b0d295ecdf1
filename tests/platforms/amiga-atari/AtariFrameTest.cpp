// The Atari reader frame: palette word forms, VDI levels and pen order, the
// three plane addressings (hand-worked byte offsets), every decoder, the
// per-line palette collection and the decimal-line parser.
#include <gtest/gtest.h>

#include <functional>

#include "ReaderTestSupport.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

using namespace open_test;
using namespace CvOpenPlatformAtariST;

namespace {

// A frame engine whose geometry, layout and data a test sets directly.
class TTestEngine : public TCvAtariSTBaseEngine {
public:
  // Drives the shared Atari ST base engine through a subclass whose width, height, bits, layout,
  // padding, pixel bytes, palette bytes and second screen are set directly, without reading a
  // file. The subclass keeps its own copies of those bytes and points the engine's views at them,
  // so the views last as long as the engine. Each fixture pairs an empty memory source with an
  // engine bound to it. Tests then call the static palette helpers or Load, whose result depends
  // on FLayout. Hand-worked cases cover palette word forms, VDI levels and pen order, plane
  // addressing, direct-colour decoders, two-screen pairing, per-line palettes and decimal lines.
  explicit TTestEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {}
  void Set(int32_t AWidth, int32_t AHeight, int32_t ABits, const TBytes& APixels) {
    FWidth = AWidth;
    FHeight = AHeight;
    FBits = ABits;
    FPixels = APixels;
    // The view is taken after copying into FPixels, so it points into the engine's own bytes; each
    // call to Set rebuilds it.
    FPixelData = TCvByteView(FPixels.data(), int64_t(FPixels.size()));
  }
  void SetPalette(const TBytes& AWords) {
    FPaletteBytes = AWords;
    FPaletteData = TCvByteView(FPaletteBytes.data(), int64_t(FPaletteBytes.size()));
  }
  void SetSecondScreen(const TBytes& APixels) {
    FPixels2 = APixels;
    FPixelData2 = TCvByteView(FPixels2.data(), int64_t(FPixels2.size()));
  }
  using TCvAtariSTBaseEngine::DetectPaletteType;
  using TCvAtariSTBaseEngine::FLayout;
  using TCvAtariSTBaseEngine::FLinePadding;
  using TCvAtariSTBaseEngine::FPaletteType;

  // Line palettes given by a function of the line.
  std::function<void(int32_t, TCvPalette256&)> LinePalette;
  // An unset LinePalette leaves the palette as it is.
  void GetLinePalette(int32_t ALine, TCvPalette256& APalette) override {
    if (LinePalette) LinePalette(ALine, APalette);
  }

private:
  // The bytes behind FPixelData, FPixelData2 and FPaletteData.
  TBytes FPixels, FPixels2, FPaletteBytes;
};

struct TEngineFixture {
  // An empty memory source; the engine's data comes only from the setters.
  TCvMemoryLoadSource Source{"test.bin", nullptr, 0};
  TTestEngine Engine{Source};
};

// Each word is written high byte first, the order the palette and plane words are stored in here.
TBytes Words(std::initializer_list<uint16_t> AWords) {
  TBytes result;
  for (uint16_t w : AWords) {
    result.push_back(uint8_t(w >> 8));
    result.push_back(uint8_t(w));
  }
  return result;
}

// Red is bits 16 to 23 of a packed 0xRRGGBB value.
int32_t Red(int32_t ARGB) { return (ARGB >> 16) & 255; }

TEST(AtariFrame, PaletteWordForms) {
  TEngineFixture f;
  struct TCase {
    uint16_t Word;
    TCvPaletteType Type;
    int32_t Red;
  };
  // ST reads three bits and ignores bit 3: 7 gives 255, 3 gives 109 (3 x 255 / 7), and 8 gives 0.
  // STE reads four bits with bit 3 lowest: 7 gives 14 x 17 = 238, 8 gives 17, and F gives 255.
  for (const TCase& c : {TCase{0x0700, TCvPaletteType::ptAtariST, 255}, TCase{0x0700, TCvPaletteType::ptAtariSTE, 238},
                         TCase{0x0800, TCvPaletteType::ptAtariST, 0}, TCase{0x0800, TCvPaletteType::ptAtariSTE, 17},
                         TCase{0x0300, TCvPaletteType::ptAtariST, 109}, TCase{0x0F00, TCvPaletteType::ptAtariSTE, 255}}) {
    f.Engine.FPaletteType = c.Type;
    EXPECT_EQ(Red(f.Engine.AtariWordToRGB(c.Word)), c.Red) << std::hex << c.Word;
    // The linear form is the same colour.
    TCvPalette256 linear;
    // LoadAtariPaletteLinear reads one word under the same palette type.
    f.Engine.LoadAtariPaletteLinear(TCvByteView(Words({c.Word}).data(), 2), linear, 1);
    EXPECT_EQ(linear.GetStdRGB(0).R, c.Red) << std::hex << c.Word;
  }
  TCvPalette256 tt;
  const TBytes ttWords = Words({0x0800, 0x0F00, 0x0123});
  // RGB444 multiplies each nibble by 17 with no bit moved: 8 gives 136, and 0x0123 gives 17, 34,
  // 51.
  TCvAtariSTBaseEngine::LoadRGB444Palette(TCvByteView(ttWords.data(), 6), tt, 3);
  EXPECT_EQ(tt.GetStdRGB(0), (TCvStdRGBColor{136, 0, 0}));
  EXPECT_EQ(tt.GetStdRGB(1), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(tt.GetStdRGB(2), (TCvStdRGBColor{17, 34, 51}));
  TCvPalette256 falcon;
  const TBytes falconEntries = {10, 20, 99, 30};
  // Falcon entries are red, green, an unused byte, then blue, so the 99 is skipped.
  TCvAtariSTBaseEngine::LoadFalconPalette(TCvByteView(falconEntries.data(), 4), falcon, 1);
  EXPECT_EQ(falcon.GetStdRGB(0), (TCvStdRGBColor{10, 20, 30}));
}

TEST(AtariFrame, SteBitsChooseTheSteReading) {
  TEngineFixture f;
  const TBytes st = Words({0x0777, 0x0123});
  // The 8 in 0x0128 sets bit 3 of a nibble, which picks the STE reading; 0x0123 has no such nibble
  // and stays ST.
  const TBytes ste = Words({0x0777, 0x0128});
  f.Engine.DetectPaletteType(TCvByteView(st.data(), 4), 2);
  EXPECT_EQ(f.Engine.PaletteType(), TCvPaletteType::ptAtariST);
  EXPECT_EQ(f.Engine.PlatformName(), "Atari ST");
  f.Engine.DetectPaletteType(TCvByteView(ste.data(), 4), 2);
  EXPECT_EQ(f.Engine.PaletteType(), TCvPaletteType::ptAtariSTE);
  EXPECT_EQ(f.Engine.PlatformName(), "Atari STE");
  EXPECT_EQ(f.Engine.PaletteTypes(), (std::vector{TCvPaletteType::ptAtariST, TCvPaletteType::ptAtariSTE}));
}

TEST(AtariFrame, VdiLevelsRoundHalvesToEven) {
  // Levels from 0 to 1000 scale to 255 with halves rounded to even: 100 gives 25.5 and then 26,
  // 300 gives 76.5 and then 76, 500 gives 127.5 and then 128. 1023 is held at 255.
  for (auto [value, level] : {std::pair{0, 0}, {100, 26}, {300, 76}, {500, 128}, {1000, 255}, {1023, 255}}) {
    const TBytes word = Words({uint16_t(value)});
    TCvByteView p(word.data(), 2);
    EXPECT_EQ(TCvAtariSTBaseEngine::ReadVdiLevel(p), level) << value;
    // Each read consumes the word's two bytes.
    EXPECT_TRUE(p.Empty());
  }
}

TEST(AtariFrame, VdiPenOrder) {
  const int32_t expected[16] = {0, 15, 1, 2, 4, 6, 3, 5, 7, 8, 9, 10, 12, 14, 11, 13};
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(VdiPenRegister(i, 4), expected[i]) << i;
  // Pen 1 goes to the last register at 2 and at 8 planes; pen 200 of 8 planes stays 200.
  EXPECT_EQ(VdiPenRegister(1, 2), 3);
  EXPECT_EQ(VdiPenRegister(1, 8), 255);
  EXPECT_EQ(VdiPenRegister(200, 8), 200);

  // Four file entries of gray 0, 1000, 500, 300 land in registers 0, 3, 1, 2.
  TEngineFixture f;
  // Two bits, so four entries of three level words each.
  f.Engine.Set(1, 1, 2, {});
  const TBytes data = Words({0, 0, 0, 1000, 1000, 1000, 500, 500, 500, 300, 300, 300});
  TCvPalette256 palette;
  palette.AddRGB(1, 2, 3);  // replaced
  f.Engine.LoadVdiPalette(TCvByteView(data.data(), int64_t(data.size())), palette, 4, true);
  ASSERT_EQ(palette.Count(), 4);
  EXPECT_EQ(palette.GetStdRGB(0).R, 0);
  // Register 1 gets entry 2 (500 becomes 128) and register 2 gets entry 3 (300 becomes 76).
  EXPECT_EQ(palette.GetStdRGB(1).R, 128);
  EXPECT_EQ(palette.GetStdRGB(2).R, 76);
  EXPECT_EQ(palette.GetStdRGB(3).R, 255);
}

TEST(AtariFrame, DetectionTests) {
  const TBytes zero = Words({0, 0});
  const TBytes fine = Words({0, 0x0FFF});
  const TBytes high = Words({0x1000, 0x0001});
  // An all-zero palette, a word above 0x0FFF, a count beyond the bytes given and a count of 0 are
  // each declined.
  EXPECT_FALSE(TCvAtariSTBaseEngine::IsAtariPalette(TCvByteView(zero.data(), 4), 2));
  EXPECT_TRUE(TCvAtariSTBaseEngine::IsAtariPalette(TCvByteView(fine.data(), 4), 2));
  EXPECT_FALSE(TCvAtariSTBaseEngine::IsAtariPalette(TCvByteView(high.data(), 4), 2));
  EXPECT_FALSE(TCvAtariSTBaseEngine::IsAtariPalette(TCvByteView(fine.data(), 4), 3));  // words missing
  EXPECT_FALSE(TCvAtariSTBaseEngine::IsAtariPalette(TCvByteView(fine.data(), 4), 0));

  const TBytes low = Words({255, 255, 255});
  const TBytes vdi = Words({0, 256, 1000});
  const TBytes over = Words({0, 256, 1024});
  // Levels all at or below 255 are declined, 1000 is taken, and 1024 is over the range.
  EXPECT_FALSE(TCvAtariSTBaseEngine::IsVdiPalette(TCvByteView(low.data(), 6), 1));
  EXPECT_TRUE(TCvAtariSTBaseEngine::IsVdiPalette(TCvByteView(vdi.data(), 6), 1));
  EXPECT_FALSE(TCvAtariSTBaseEngine::IsVdiPalette(TCvByteView(over.data(), 6), 1));

  const TBytes falcon = {1, 2, 0, 3, 0, 0, 0, 0};
  const TBytes notFalcon = {1, 2, 1, 3};
  // Byte 2 of each entry must be zero, and a set of all-zero entries is declined.
  EXPECT_TRUE(TCvAtariSTBaseEngine::IsFalconPalette(TCvByteView(falcon.data(), 8), 2));
  EXPECT_FALSE(TCvAtariSTBaseEngine::IsFalconPalette(TCvByteView(notFalcon.data(), 4), 1));
  EXPECT_FALSE(TCvAtariSTBaseEngine::IsFalconPalette(TCvByteView(falcon.data() + 4, 4), 1));
}

TEST(AtariFrame, GemDefaultPalette) {
  TCvPalette256 palette;
  for (auto [planes, count] : {std::pair{1, 2}, {2, 4}, {4, 16}}) {
    // 1, 2 and 4 planes give 2, 4 and 16 entries, white first and black last.
    TCvAtariSTBaseEngine::SetGemDefaultPalette(palette, planes);
    ASSERT_EQ(palette.Count(), count) << planes;
    EXPECT_EQ(palette.GetStdRGB(0), (TCvStdRGBColor{255, 255, 255}));
    EXPECT_EQ(palette.GetStdRGB(count - 1), (TCvStdRGBColor{0, 0, 0}));
  }
  // After the loop the 16-colour form remains: entry 1 is red and entry 14 is (0, 170, 170).
  EXPECT_EQ(palette.GetStdRGB(1), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(palette.GetStdRGB(14), (TCvStdRGBColor{0, 170, 170}));
}

// Pictures 20 pixels wide, 2 planes, 2 lines: two words per plane row.
// Pixel (17, 1) has value 3 (bit 14 of its words), pixel (0, 0) value 2
// (bit 15 of plane 1); every other pixel is 0.
struct TAddressing {
  const char* Name;
  TCvAtariSTLayout Layout;
  int32_t Padding;
  size_t Size;
  std::vector<size_t> Plane0, Plane1;  // bytes of the two set pixels in planes 0 and 1
};

TEST(AtariFrame, ThreePlaneAddressings) {
  const std::vector<TAddressing> cases = {
      // Line 12 bytes (2 groups of 2 words, 4 padding): (17, 1) at 12 + 4, plane 1 two bytes on.
      {"word-interleaved", TCvAtariSTLayout::alLowInterleaved, 4, 24, {16}, {2, 18}},
      // Line 8 bytes (plane rows of 4 bytes): (17, 1) at 8 + 2, plane 1 at 8 + 4 + 2.
      {"line-interleaved", TCvAtariSTLayout::alLowLineInterleaved, 0, 16, {10}, {4, 14}},
      // Planes of 8 bytes: (17, 1) at 4 + 2, plane 1 at 8 + 4 + 2.
      {"whole planes", TCvAtariSTLayout::alLowPlanar, 0, 16, {6}, {8, 14}},
  };
  // Pixel (0, 0) sets only plane 1 and pixel (17, 1) sets both planes; the byte lists give where
  // each bit lands in each layout.
  for (const TAddressing& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes pixels(c.Size, 0);
    // (0, 0) is the top bit of plane 1's first word; (17, 1) bit 14 of its words.
    pixels[c.Plane1[0]] = 0x80;
    pixels[c.Plane0[0]] = 0x40;
    pixels[c.Plane1[1]] = 0x40;
    TEngineFixture f;
    f.Engine.Set(20, 2, 2, pixels);
    f.Engine.FLayout = c.Layout;
    f.Engine.FLinePadding = c.Padding;
    // Value 2 is 0x070 and value 3 is 0x007, which the blue check at (17, 1) confirms.
    f.Engine.SetPalette(Words({0x000, 0x700, 0x070, 0x007}));
    std::unique_ptr<TCvBitmap> bitmap = f.Engine.Load();
    ASSERT_EQ(bitmap->Width(), 20);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 20; ++x) {
        const int32_t expected = (x == 17 && y == 1) ? 3 : (x == 0 && y == 0) ? 2 : 0;
        EXPECT_EQ(bitmap->GetPixel(x, y), expected) << x << "," << y;
      }
    EXPECT_EQ(bitmap->GetStdRGB(17, 1), (TCvStdRGBColor{0, 0, 255}));
  }
}

TEST(AtariFrame, OnePlaneWithoutPaletteIsWhiteOnBlack) {
  TEngineFixture f;
  f.Engine.Set(16, 1, 1, {0x80, 0x00});
  f.Engine.FLayout = TCvAtariSTLayout::alHighInterleaved;
  // With no palette, a set bit shows black and a clear bit white; pixel 0 has its bit set.
  std::unique_ptr<TCvBitmap> bitmap = f.Engine.Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 0}));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), (TCvStdRGBColor{255, 255, 255}));
  // With a palette, the set bit takes entry 1 (blue) and the clear bit entry 0 (red).
  f.Engine.SetPalette(Words({0x700, 0x007}));
  bitmap = f.Engine.Load();
  EXPECT_EQ(bitmap->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 255}));
  EXPECT_EQ(bitmap->GetStdRGB(1, 0), (TCvStdRGBColor{255, 0, 0}));
}

TEST(AtariFrame, LineInterleavedDirectColour) {
  // One pixel, 16 planes of one word each: value $F81F (bits set in
  // planes 0-4 and 11-15) is RGB565 red 31, green 0, blue 31 read as
  // red bits 0-4, green 5-10, blue 11-15.
  TBytes pixels;
  // Plane k's word has its top bit set when bit k of 0xF81F is set.
  for (int32_t k = 0; k < 16; ++k) {
    const bool set = (0xF81F >> k) & 1;
    pixels.push_back(set ? 0x80 : 0);
    pixels.push_back(0);
  }
  TEngineFixture f;
  f.Engine.Set(1, 1, 16, pixels);
  f.Engine.FLayout = TCvAtariSTLayout::alLowLineInterleaved;
  // Red 31 and blue 31 both widen to 255 and green is 0, giving 0xFF00FF.
  EXPECT_EQ(f.Engine.Load()->GetPixel(0, 0), 0xFF00FF);
  // The same words as 15 planes: red bits 0-4 = 31, green 5-9 = 0, blue 10-14 = 30.
  f.Engine.Set(1, 1, 15, TBytes(pixels.begin(), pixels.begin() + 30));
  // Blue 30 widens to 30 x 255 / 31 = 246.8, which rounds to 247, or 0xF7.
  EXPECT_EQ(f.Engine.Load()->GetPixel(0, 0), 0xFF00F7);
}

TEST(AtariFrame, ChunkyAndDirectDecoders) {
  TEngineFixture f;
  TBytes falcon(256 * 4, 0);
  // Falcon register 5 is (1, 2, unused, 3).
  falcon[5 * 4] = 1;
  falcon[5 * 4 + 1] = 2;
  falcon[5 * 4 + 3] = 3;
  f.Engine.SetPalette(falcon);
  f.Engine.Set(2, 1, 8, {5, 0});
  // One byte per pixel as a register index: byte 5 gives (1, 2, 3).
  EXPECT_EQ(f.Engine.DecodeChunky8(false)->GetStdRGB(0, 0), (TCvStdRGBColor{1, 2, 3}));
  // Falcon 8 planes: pixel 0 value 5 (planes 0 and 2), pixel 1 value 0.
  f.Engine.Set(2, 1, 8, Words({0x8000, 0, 0x8000, 0, 0, 0, 0, 0}));
  f.Engine.FLayout = TCvAtariSTLayout::alFalcon8;
  std::unique_ptr<TCvBitmap> planes = f.Engine.Load();
  EXPECT_EQ(planes->GetPixel(0, 0), 5);
  EXPECT_EQ(planes->GetPixel(1, 0), 0);

  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TCvBitmap>()> Decode;
    TBytes Pixel;
    int32_t RGB;
  };
  // Little-endian 0xE0, 0x07 is 0x07E0, green 63, which gives 255. RGB555 0x7C01 is red 31, giving
  // 255, and blue 1, giving 255 / 31 = 8.2 and then 8. XRGB32 skips its first byte.
  const std::vector<TCase> cases = {
      {"RGB565 big-endian", [&] { return f.Engine.DecodeRGB565(true); }, {0xF8, 0x1F}, 0xFF00FF},
      {"RGB565 little-endian", [&] { return f.Engine.DecodeRGB565(false); }, {0xE0, 0x07}, 0x00FF00},
      {"RGB555 big-endian", [&] { return f.Engine.DecodeRGB555(true); }, {0x7C, 0x01}, 0xFF0008},
      {"RGB24", [&] { return f.Engine.DecodeRGB24(); }, {1, 2, 3}, 0x010203},
      {"BGR24", [&] { return f.Engine.DecodeBGR24(); }, {1, 2, 3}, 0x030201},
      {"XRGB32", [&] { return f.Engine.DecodeXRGB32(); }, {9, 1, 2, 3}, 0x010203},
  };
  for (const TCase& c : cases) {
    f.Engine.Set(1, 1, 24, c.Pixel);
    EXPECT_EQ(c.Decode()->GetPixel(0, 0), c.RGB) << c.Name;
  }
  // Too few pixel bytes for the picture: a clear error.
  f.Engine.Set(2, 1, 24, {1, 2, 3});
  EXPECT_THROW(f.Engine.DecodeRGB24(), ETruncatedData);
}

TEST(AtariFrame, TwoScreensGivePairColoursAndFrames) {
  TEngineFixture f;
  // One 16-pixel line of 2 planes per screen: pixel 0 is 1 on screen 1, 2 on screen 2.
  f.Engine.Set(16, 1, 2, Words({0x8000, 0}));
  f.Engine.SetSecondScreen(Words({0, 0x8000}));
  f.Engine.SetPalette(Words({0x000, 0x700, 0x007, 0x777}));
  f.Engine.FLayout = TCvAtariSTLayout::alLowTwoScreens;
  std::unique_ptr<TCvBitmap> bitmap = f.Engine.Load();
  EXPECT_EQ(bitmap->BitsPerPixel(), 4);
  // The value is screen 1's value times 4 plus screen 2's: 1 x 4 + 2 = 6, which makes 16 pair
  // colours.
  EXPECT_EQ(bitmap->GetPixel(0, 0), 1 * 4 + 2);
  EXPECT_EQ(bitmap->GetPixel(1, 0), 0);
  EXPECT_EQ(f.Engine.PaletteColumns(), 4);
  EXPECT_EQ(f.Engine.Palette()->Count(), 16);
  ASSERT_NE(bitmap->Frames(), nullptr);
  ASSERT_EQ(bitmap->Frames()->Count(), 2);
  // Each frame is one screen alone: value 1 is 0x700 red and value 2 is 0x007 blue.
  EXPECT_EQ(bitmap->Frames()->GetBitmap(0)->GetStdRGB(0, 0), (TCvStdRGBColor{255, 0, 0}));
  EXPECT_EQ(bitmap->Frames()->GetBitmap(1)->GetStdRGB(0, 0), (TCvStdRGBColor{0, 0, 255}));
}

TEST(AtariFrame, LinePalettesCollectEveryLinesColours) {
  struct TCase {
    const char* Name;
    int32_t Height;
    std::function<TCvStdRGBColor(int32_t, int32_t)> Color;  // line, index
    int32_t Bits;                                             // of the result bitmap
  };
  // The count of distinct colours over all lines decides the depth. 2 colours give 4 bits and 2 x
  // 16 = 32 give 8 bits. 20 x 16 = 320 and 60 x 16 = 960 give 24 bits with an empty palette.
  const std::vector<TCase> cases = {
      {"two colours", 3, [](int32_t, int32_t i) { return TCvStdRGBColor{uint8_t(i % 2 * 255), 0, 0}; }, 4},
      {"32 colours", 2, [](int32_t y, int32_t i) { return TCvStdRGBColor{uint8_t(y), uint8_t(i), 0}; }, 8},
      {"320 colours", 20, [](int32_t y, int32_t i) { return TCvStdRGBColor{uint8_t(y), uint8_t(i), 9}; }, 24},
      {"more than a palette holds", 60,
       [](int32_t y, int32_t i) { return TCvStdRGBColor{uint8_t(y), uint8_t(i), 7}; }, 24},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEngineFixture f;
    // Pixel x of every 16-pixel line has value x (4 interleaved planes, the
    // leftmost pixel in the most significant bits).
    TBytes line = Words({0x5555, 0x3333, 0x0F0F, 0x00FF});
    TBytes pixels;
    for (int32_t y = 0; y < c.Height; ++y) pixels.insert(pixels.end(), line.begin(), line.end());
    f.Engine.Set(16, c.Height, 4, pixels);
    f.Engine.FLayout = TCvAtariSTLayout::alLowLinePalettes;
    // Called per line; it clears the palette and refills it from c.Color.
    f.Engine.LinePalette = [&](int32_t y, TCvPalette256& APalette) {
      APalette.Clear();
      for (int32_t i = 0; i < 16; ++i) APalette.AddStdRGB(c.Color(y, i));
    };
    std::unique_ptr<TCvBitmap> bitmap = f.Engine.Load();
    EXPECT_EQ(bitmap->BitsPerPixel(), c.Bits);
    if (c.Bits == 24) {
      EXPECT_EQ(f.Engine.Palette()->Count(), 0);
    }
    for (int32_t y = 0; y < c.Height; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        ASSERT_EQ(bitmap->GetStdRGB(x, y), c.Color(y, x)) << x << "," << y;
      }
  }
}

TEST(AtariFrame, UnknownLayoutIsAnInternalError) {
  TEngineFixture f;
  f.Engine.Set(16, 1, 1, {0, 0});
  // Load handles no layout numbered 13, so it throws.
  f.Engine.FLayout = TCvAtariSTLayout(13);
  EXPECT_THROW(f.Engine.Load(), Exception);
}

TEST(AtariFrame, ReadDecimalLine) {
  struct TCase {
    std::string Text;
    bool Result;
    int32_t Value;
    size_t Left;  // bytes left after the call
  };
  // A value needs CRLF, and 415029 is the highest taken. On failure the bytes left show what was
  // consumed: nothing for x1, and the digits for 415030, 999999 and "12 ".
  const std::vector<TCase> cases = {
      {"32036\r\n", true, 32036, 0},   {"32036\r\nrest", true, 32036, 4}, {"32036\n", false, 0, 1},
      {"32036\r", false, 0, 0},        {"32036", false, 0, 0},            {"", false, 0, 0},
      {"x1\r\n", false, 0, 4},         {"415029\r\n", true, 415029, 0},   {"415030\r\n", false, 0, 2},
      {"999999\r\n", false, 0, 2},     {"1000000\r\n", false, 0, 2},      {"0000001\r\n", true, 1, 0},
      {"12 \r\n", false, 0, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TCvByteView p(reinterpret_cast<const uint8_t*>(c.Text.data()), int64_t(c.Text.size()));
    int32_t value = -1;
    EXPECT_EQ(TCvAtariSTBaseEngine::ReadDecimalLine(p, value), c.Result);
    // The value is checked only on success.
    if (c.Result) {
      EXPECT_EQ(value, c.Value);
    }
    EXPECT_EQ(p.Size(), int64_t(c.Left));
  }
}

}  // namespace
