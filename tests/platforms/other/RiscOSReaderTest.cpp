// The RISC OS sprite reader: hand-built sprites for the mode table, the mode
// words, every pixel format, the palettes and the mask, and headers whose
// sizes would wrap in 32 bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "platforms/other/CvOpenPlatformRiscOS.h"
#include "platforms/other/CvPlatformRiscOS.h"

// The helpers and using-directives of this file stay out of the other test
// files compiled with it in one batch.
namespace riscos_reader_test {

using namespace CvOpenPlatformRiscOS;
using namespace CvPlatformRiscOS;
using namespace open_test;

namespace {

using A = TCvPixelAspect;

// Appends AValue as four bytes, lowest first: 0x12345678 becomes 78 56 34 12.
void Put32(TBytes& AData, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AData.push_back(uint8_t(AValue >> (8 * i)));
}

// One sprite's fields as File writes them; the defaults make a mode 12 sprite one word wide and
// one row high, with no palette or mask.
struct TSprite {
  uint32_t Mode = 12;
  uint32_t WidthWords = 1;  // the field is this - 1
  uint32_t Rows = 1;
  uint32_t FirstBit = 0, LastBit = 31;
  std::vector<uint32_t> Palette;  // colour words ($BBGGRR00); each gets a flash word
  TBytes Image;                   // padded to WidthWords x Rows words
  TBytes Mask;                    // empty: no mask
  std::string Name = "sprite";
  uint32_t WidthField() const { return WidthWords - 1; }
};

// Builds a file holding one sprite: a 12-byte header, the 44-byte sprite header, the palette
// pairs, the image and the optional mask. The width field comes from AWidthField rather than from
// S, and the image size is worked out from it in 32-bit arithmetic, so a huge field wraps.
TBytes File(const TSprite& S, uint32_t AWidthField) {
  // Four bytes per word of each row: two words and one row give 8 bytes.
  const uint32_t imageSize = 4 * (AWidthField + 1) * S.Rows;
  // Counted from the sprite's start, the image follows the 44 header bytes and two words per
  // palette entry: 16 entries put it at 172.
  const uint32_t image = 44 + 8 * uint32_t(S.Palette.size());
  // Without a mask the mask offset equals the image offset.
  const uint32_t mask = S.Mask.empty() ? image : image + imageSize;
  TBytes sprite;
  Put32(sprite, 0);
  std::string name = S.Name;
  // The name is cut or padded with NULs to exactly 12 bytes.
  name.resize(12, '\0');
  sprite.insert(sprite.end(), name.begin(), name.end());
  Put32(sprite, AWidthField);
  // The height field, like the width field, is one less than the count.
  Put32(sprite, S.Rows - 1);
  Put32(sprite, S.FirstBit);
  Put32(sprite, S.LastBit);
  Put32(sprite, image);
  Put32(sprite, mask);
  Put32(sprite, S.Mode);
  for (uint32_t c : S.Palette) {
    Put32(sprite, c);
    // The colour goes out twice, filling the flash word with the same value.
    Put32(sprite, c);
  }
  TBytes pixels = S.Image;
  // Missing image bytes become zeros and extra ones are dropped, so the image always fills
  // imageSize.
  pixels.resize(imageSize, 0);
  sprite.insert(sprite.end(), pixels.begin(), pixels.end());
  if (!S.Mask.empty()) {
    TBytes m = S.Mask;
    m.resize(imageSize, 0);
    sprite.insert(sprite.end(), m.begin(), m.end());
  }
  TBytes file;
  // Sprite count, then the offsets of the first sprite and of the free space. These offsets are 4
  // more than positions in this file: the sprite starts at byte 12 but is given as 16, and the
  // free space is the file length plus 4.
  Put32(file, 1);
  Put32(file, 16);
  Put32(file, uint32_t(12 + sprite.size() + 4));
  file.insert(file.end(), sprite.begin(), sprite.end());
  return file;
}
// Uses the width field that WidthWords implies.
TBytes File(const TSprite& S) { return File(S, S.WidthField()); }

// Mode words: classic type ATYPE at ADpiX x ADpiY; extended type AKIND.
uint32_t ModeWord(uint32_t AType, uint32_t ADpiX = 90, uint32_t ADpiY = 90) {
  // Bit 0 set, the horizontal dpi from bit 1, the vertical dpi from bit 14 and the type from bit
  // 27: ModeWord(6) is 6 << 27 | 90 << 14 | 90 << 1 | 1.
  return AType << 27 | ADpiY << 14 | ADpiX << 1 | 1;
}
uint32_t ExtendedWord(uint32_t AKind, bool ASwapped) {
  // Type 15 at bit 27 and AKind from bit 20; bit 14, set when ASwapped, is what the direct-format
  // cases below pair with the reversed channel order.
  return 15u << 27 | AKind << 20 | (ASwapped ? 1u << 14 : 0) | 1;
}

std::unique_ptr<TCvSourceEngine> Reader(TExactSource& ASource) {
  return MakeReader<TCvAcornSpriteEngine>(*ASource);
}

TEST(RiscOSSprite, Mode12WithoutPaletteHasTheDesktopColours) {
  TSprite s;
  // Two 4-bit pixels per byte with the low nibble on the left, so 0x10 gives 0 then 1 and the
  // eight bytes count 0 to 15; two words make 16 pixels.
  s.Image = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  s.WidthWords = 2;
  TExactSource source(File(s), "a.acorn");
  // The .acorn extension adds to the evidence: 11 bits here against 9 for another name below.
  EXPECT_EQ(TCvAcornSpriteEngine::Detect(*source).Bits(), 11);
  auto reader = Reader(source);
  EXPECT_EQ(reader->GetDescription(), "RiscOS 16x1x4 mode 12 image");
  // Mode 12 pixels are twice as tall as they are wide.
  EXPECT_EQ(reader->DefaultPixelAspect(), A::pa1x2);
  EXPECT_EQ(reader->Comment(), "sprite");
  auto bitmap = reader->Load();
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(bitmap->GetPixel(x, 0), x);
  // With no palette in the sprite, entries 8 and 15 come from the default desktop colours.
  EXPECT_EQ(bitmap->GetStdRGB(8, 0), (TCvStdRGBColor{0x00, 0x44, 0x99}));
  EXPECT_EQ(bitmap->GetStdRGB(15, 0), (TCvStdRGBColor{0x00, 0xBB, 0xFF}));
  // Any other name: less evidence.
  TExactSource other(File(s), "sprites");
  EXPECT_EQ(TCvAcornSpriteEngine::Detect(*other).Bits(), 9);
}

TEST(RiscOSSprite, ModeWordOfType6IsTrueColourAtItsResolution) {
  const struct {
    uint32_t DpiX, DpiY;
    A Aspect;
  } cases[] = {{90, 90, A::pa1x1}, {90, 45, A::pa1x2}, {45, 90, A::pa2x1}};
  for (const auto& c : cases) {
    TSprite s;
    s.Mode = ModeWord(6, c.DpiX, c.DpiY);
    // A 24-bit pixel is red, green, blue and a fourth byte that is ignored.
    s.Image = {0x11, 0x22, 0x33, 0x44};
    TExactSource source(File(s), "a.acorn");
    auto reader = Reader(source);
    EXPECT_EQ(reader->GetDescription(), "RiscOS 1x1x24 image");
    EXPECT_EQ(reader->DefaultPixelAspect(), c.Aspect);
    EXPECT_EQ(reader->Load()->GetStdRGB(0, 0), (TCvStdRGBColor{0x11, 0x22, 0x33}));
  }
}

// Format 5 traced: the word 0x0A53 splits into nibbles 3, 5 and A for red, green and blue, each
// times 17, giving 51, 85 and 170; the swapped variant reverses the channels.
TEST(RiscOSSprite, OnePixelOfEachDirectFormat) {
  const struct {
    int32_t Format;
    uint32_t Mode;
    TBytes Pixel;
    int32_t Bits;
    TCvStdRGBColor Color;
  } cases[] = {
      {5, ExtendedWord(16, false), {0x53, 0x0A}, 12, {51, 85, 170}},
      {6, ExtendedWord(16, true), {0x53, 0x0A}, 12, {170, 85, 51}},
      {7, ModeWord(5), {0x1F, 0x06}, 15, {255, 132, 8}},  // 31, 16, 1
      {7, ExtendedWord(5, false), {0x1F, 0x06}, 15, {255, 132, 8}},
      {8, ExtendedWord(5, true), {0x1F, 0x06}, 15, {8, 132, 255}},
      {9, ModeWord(10), {0x1F, 0x0C}, 16, {255, 130, 8}},  // 31, 32, 1
      {10, ExtendedWord(10, true), {0x1F, 0x0C}, 16, {8, 130, 255}},
      {11, ExtendedWord(6, false), {0x11, 0x22, 0x33, 0x44}, 24, {0x11, 0x22, 0x33}},
      {12, ExtendedWord(6, true), {0x11, 0x22, 0x33, 0x44}, 24, {0x33, 0x22, 0x11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    TSprite s;
    s.Mode = c.Mode;
    s.Image = c.Pixel;
    // The last bit covers exactly one pixel, 15 for two bytes and 31 for four, so Width is 1.
    s.LastBit = uint32_t(c.Pixel.size()) * 8 - 1;
    TExactSource source(File(s), "a.acorn");
    ASSERT_FALSE(TCvAcornSpriteEngine::Detect(*source).Empty());
    auto reader = Reader(source);
    EXPECT_EQ(reader->Bits(), c.Bits);
    EXPECT_EQ(reader->Width(), 1);
    EXPECT_EQ(reader->Load()->GetStdRGB(0, 0), c.Color);
  }
}

// The last bit is set to the end of the given bytes, so the width is the number of pixels those
// bytes hold at the mode's depth.
TEST(RiscOSSprite, PalettedFormatsAndTheirBitOrder) {
  const struct {
    uint32_t Mode;
    TBytes Image;
    std::vector<int32_t> Pixels;
  } cases[] = {
      {0, {0x01, 0x80}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},  // bit 0 leftmost
      {1, {0xE4}, {0, 1, 2, 3}},                                             // pixel k at bits 2k
      {ModeWord(3), {0x21}, {1, 2}},                                         // low nibble leftmost
      {13, {7, 200}, {7, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    TSprite s;
    s.Mode = c.Mode;
    s.Image = c.Image;
    s.LastBit = uint32_t(8 * c.Image.size() - 1);
    TExactSource source(File(s), "a.acorn");
    auto bitmap = Reader(source)->Load();
    ASSERT_EQ(bitmap->Width(), int32_t(c.Pixels.size()));
    for (int32_t x = 0; x < bitmap->Width(); ++x) EXPECT_EQ(bitmap->GetPixel(x, 0), c.Pixels[size_t(x)]) << x;
  }
}

// A sprite's palette replaces the default only when it has an entry for each colour of the mode:
// mode 0 needs two, so 16 suffice, while 8 entries for mode 12's 16 fall back to the desktop
// colours and mode 13 falls back to its 256-colour default.
TEST(RiscOSSprite, OwnPaletteOnlyWhenItHasEnoughEntries) {
  std::vector<uint32_t> sixteen;
  // Word i is $BBGGRR00 with red i x 16, green 0x11 and blue 0x22, so entry 1 reads {16, 0x11,
  // 0x22}.
  for (uint32_t i = 0; i < 16; ++i) sixteen.push_back((i * 16) << 8 | 0x11u << 16 | 0x22u << 24);
  const struct {
    const char* Name;
    uint32_t Mode;
    size_t Entries;
    TCvStdRGBColor Color1;
  } cases[] = {
      {"16 entries, 16 colours", 12, 16, {16, 0x11, 0x22}},
      {"8 entries, 16 colours", 12, 8, {0xDD, 0xDD, 0xDD}},
      {"16 entries, 256 colours", 13, 16, {0x11, 0x11, 0x11}},
      {"2 of 16 entries, 2 colours", 0, 16, {16, 0x11, 0x22}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSprite s;
    s.Mode = c.Mode;
    s.Palette.assign(sixteen.begin(), sixteen.begin() + std::ptrdiff_t(c.Entries));
    TExactSource source(File(s), "a.acorn");
    auto bitmap = Reader(source)->Load();
    EXPECT_EQ(bitmap->Palette()->GetStdRGB(1), c.Color1);
  }
  // Entry i of the 256 colours: tint (i and 3) x 0x11 plus the bits of i.
  EXPECT_EQ(RiscOSDefaultPalette256(0xFF), 0xFFFFFF);
  EXPECT_EQ(RiscOSDefaultPalette256(0x14 | 1), 0xDD1111);  // red bits 2 and 4, tint 0x11
}

// Mask nibbles line up with pixel nibbles: 0xF0 hides pixel 0 and keeps pixel 1, 0x0F keeps pixel
// 2 and hides pixel 3, so pixels 1, 2, 3, 4 read as 0, 2, 3, 0.
TEST(RiscOSSprite, OldMaskHidesPixelsAsEntryZero) {
  TSprite s;
  s.Mode = 9;
  s.Image = {0x21, 0x43};
  s.Mask = {0xF0, 0x0F};
  s.LastBit = 15;
  TExactSource source(File(s), "a.acorn");
  auto reader = Reader(source);
  // The mask adds Alpha to the description.
  EXPECT_EQ(reader->GetDescription(), "RiscOS 4x1x4 Alpha mode 9 image");
  auto bitmap = reader->Load();
  EXPECT_EQ((std::vector<int32_t>{bitmap->GetPixel(0, 0), bitmap->GetPixel(1, 0), bitmap->GetPixel(2, 0),
                                  bitmap->GetPixel(3, 0)}),
            (std::vector<int32_t>{0, 2, 3, 0}));
}

// Bits 0 to 7 of the one word hold two 4-bit pixels.
TEST(RiscOSSprite, WidthFromTheLastBit) {
  TSprite s;
  s.Mode = 12;
  s.LastBit = 7;
  TExactSource source(File(s), "a.acorn");
  EXPECT_EQ(Reader(source)->Width(), 2);
}

// The sprite header starts at file byte 12, so its width field is at 28, first bit at 36, last bit
// at 40, image offset at 44 and mode at 52. Every case must leave Detect empty.
TEST(RiscOSSprite, RefusedFiles) {
  TSprite s;
  s.Mode = 13;
  s.WidthWords = 2;
  s.Rows = 2;
  // Copies the file and overwrites the little-endian word at AOffset.
  const auto changed = [&](int64_t AOffset, uint32_t AValue) {
    TBytes file = File(s);
    for (int i = 0; i < 4; ++i) file[size_t(AOffset + i)] = uint8_t(AValue >> (8 * i));
    return file;
  };
  TBytes two = File(s);
  // A sprite count of 2.
  two[0] = 2;
  TBytes cut = File(s);
  // Dropping the last byte puts the image's end past the data.
  cut.pop_back();
  TSprite zero;
  zero.Mode = 13;
  zero.LastBit = 0;  // one word, last bit 0, 8 bits: no pixel
  // Width field 0x3FFFFFFF: row bytes x rows is 0 in 32 bits.
  TBytes wide = File(s, 0);
  for (int i = 0; i < 4; ++i) wide[12 + 16 + size_t(i)] = uint8_t(0x3FFFFFFFu >> (8 * i));
  // 76 bytes whose width and height fields are FFFFFFFF: 2^34 row bytes
  // times 2^32 rows is past 64 bits.
  TSprite five;
  // One word and five rows make 12 + 44 + 20 = 76 bytes.
  five.Rows = 5;
  TBytes vast = File(five);
  for (size_t i = 0; i < 8; ++i) vast[12 + 16 + i] = 0xFF;
  const std::pair<const char*, TBytes> cases[] = {
      {"two sprites", two},
      {"first sprite elsewhere", changed(4, 20)},
      {"free space past the end", changed(8, uint32_t(File(s).size()) + 5)},
      {"first bit 32", changed(12 + 24, 32)},
      {"last bit 32", changed(12 + 28, 32)},
      {"image offset 43", changed(12 + 32, 43)},
      {"mode 54", changed(12 + 40, 54)},
      {"mode word with bit 0 clear", changed(12 + 40, ModeWord(6) & ~1u)},
      {"mode word of type 7", changed(12 + 40, ModeWord(7))},
      {"extended word of kind 7", changed(12 + 40, ExtendedWord(7, false))},
      {"image past the end", cut},
      {"no pixel", File(zero)},
      {"width field 0x3FFFFFFF", wide},
      {"width and height fields 0xFFFFFFFF", vast},
  };
  for (const auto& [name, data] : cases) {
    TExactSource source(data, "a.acorn");
    EXPECT_TRUE(TCvAcornSpriteEngine::Detect(*source).Empty()) << name;
  }
  // The image test alone, in 64 bits.
  EXPECT_FALSE(TCvAcornSpriteFile(TCvByteView(wide.data(), int64_t(wide.size()))).IsSpriteInside(int64_t(wide.size()) - 12));
  ASSERT_EQ(vast.size(), 76u);
  // Even with 2^62 as the argument, the 2^66 bytes the fields describe do not fit.
  EXPECT_FALSE(TCvAcornSpriteFile(TCvByteView(vast.data(), int64_t(vast.size()))).IsSpriteInside(int64_t(1) << 62));
  TExactSource zeroSource(File(zero), "a.acorn");
  // The sprite without a pixel also makes building the reader throw, not only Detect refuse it.
  EXPECT_THROW(Reader(zeroSource), Exception);
}

// A paletted sprite with a mask over two rows and a direct one go through
// ExpectReadersSurviveDamage, with only the sprite reader in the class list.
TEST(RiscOSSprite, DamagedFilesEndInAPictureOrAClearError) {
  const TCvSourceEngineClassList classes{SourceEngineClass<TCvAcornSpriteEngine>("TCvAcornSpriteEngine")};
  TSprite paletted;
  paletted.Mode = 9;
  paletted.Palette = {0x11223300, 0x44556600};
  paletted.Image = {0x21, 0x43, 0x65, 0x87};
  paletted.Mask = {0xFF, 0x0F};
  paletted.Rows = 2;
  ExpectReadersSurviveDamage(File(paletted), "a.acorn", classes, 64);
  TSprite direct;
  direct.Mode = ExtendedWord(10, false);
  direct.WidthWords = 2;
  direct.Image = {1, 2, 3, 4, 5, 6, 7, 8};
  ExpectReadersSurviveDamage(File(direct), "a.acorn", classes, 64);
}

}  // namespace

}  // namespace riscos_reader_test
