// The helpers readers share: pixel unpackers on small hand-made bytes,
// palette set-ups, combining the screens of flicker formats, reducing 24-bit
// pictures to palettes, descriptions, colour-cycling ranges, sprite sheets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

#include "app/sources/CvSourceEngines.h"
#include "core/CvExceptions.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using TValues = std::vector<int32_t>;

namespace {

// A row of pixel values that records whatever is written; -1 is "untouched".
class TRow : public TCvData {
public:
  // Every cell starts at -1, so the expected vectors show which pixels a helper wrote and which it
  // left alone.
  explicit TRow(int32_t AWidth) : FValues(size_t(AWidth), -1) {}
  int32_t GetPixel(int32_t X, int32_t Y) const override {
    // Only row 0 and columns inside the width are accepted. Any other coordinate raises an
    // internal error instead of indexing FValues, and the out-of-bitmap case below depends on
    // this.
    if (Y != 0 || X < 0 || X >= int32_t(FValues.size())) RaiseInternalError();
    return FValues[size_t(X)];
  }
  void SetPixel(int32_t X, int32_t Y, int32_t AValue) override {
    if (Y != 0 || X < 0 || X >= int32_t(FValues.size())) RaiseInternalError();
    FValues[size_t(X)] = AValue;
  }
  const TValues& Values() const { return FValues; }

private:
  TValues FValues;
};

// An engine with nothing to read, to reach the helpers that work on its fields.
class THelperEngine : public TCvSourceEngine {
public:
  explicit THelperEngine(TCvLoadSource& ASource) : TCvSourceEngine(ASource) {}
  // Writes the geometry fields directly, so helpers that read them can run without any file being
  // parsed.
  void SetSize(int32_t AWidth, int32_t AHeight, int32_t ABits) {
    FWidth = AWidth;
    FHeight = AHeight;
    FBits = ABits;
  }
  // Sets the pieces that GetDescription joins, along with the frame count.
  void SetTexts(const std::string& APlatform, const std::string& AFormat, const std::string& ASuffix,
                int32_t AFrames) {
    FPlatformName = APlatform;
    FFormatName = AFormat;
    FSuffix = ASuffix;
    FFrameCount = AFrames;
  }
  // Gives write access to the cycle table, which the engine otherwise exposes through the const
  // ColorCycles.
  TCvColorCycleTable& Cycles() { return FColorCycles; }
};

class CvSourceEngineHelpers : public ::testing::Test {
protected:
  // Declared before Engine because members are constructed in declaration order and Engine takes a
  // reference to this source. The source names a file but holds no bytes.
  TCvMemoryLoadSource Source{"x.bin", nullptr, 0};
  THelperEngine Engine{Source};
};

}  // namespace

// Each case writes one or two byte columns into a combined row and the two
// optional screen rows.
TEST(CvSourceEngineUnpackers, SingleBytesAndBytePairs) {
  using TPut = std::function<void(TRow&, TRow*, TRow*)>;
  using E = TCvSourceEngine;
  const TValues untouched8(8, -1);
  // Put receives the combined row and pointers to both screen rows. Cases without screens ignore
  // them or pass nullptr, so Scr1 and Scr2 stay untouched.
  struct TCase {
    const char* Name;
    TPut Put;
    TValues Comb, Scr1, Scr2;
  };
  // In the pair cases the combined value puts the first screen's value above the second's. With
  // 1bpp that gives 2*1+0 = 2. The 2bpp pair 0xE4/0x1B gives 3,2,1,0 and 0,1,2,3, which combine to
  // 12,9,6,3. In the ink-paper pair, pixel 0 is 7*16+1 = 113. A column index shifts the start by
  // pixels per byte: 2bpp column 1 starts at x = 4. The last argument caps how many pixels are
  // written, and the rest stay -1.
  const TCase cases[] = {
      {"1bpp pair, bit 7 first", [](TRow& C, TRow* A, TRow* B) { E::PutBytePair1bpp(C, A, B, 0x80, 0x01, 0, 0, 8); },
       {2, 0, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1}},
      {"1bpp pair, bit 0 first",
       [](TRow& C, TRow* A, TRow* B) { E::PutBytePair1bppLsbFirst(C, A, B, 0x80, 0x01, 0, 0, 8); },
       {1, 0, 0, 0, 0, 0, 0, 2}, {0, 0, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"1bpp pair cut to 3 pixels", [](TRow& C, TRow* A, TRow* B) { E::PutBytePair1bpp(C, A, B, 0xFF, 0, 0, 0, 3); },
       {2, 2, 2, -1, -1, -1, -1, -1}, {1, 1, 1, -1, -1, -1, -1, -1}, {0, 0, 0, -1, -1, -1, -1, -1}},
      {"2bpp, second column", [](TRow& C, TRow*, TRow*) { E::PutByte2bpp(C, 0xE4, 1, 0, 4); },
       {-1, -1, -1, -1, 3, 2, 1, 0}, untouched8, untouched8},
      {"2bpp cut to 2 pixels", [](TRow& C, TRow*, TRow*) { E::PutByte2bpp(C, 0xE4, 0, 0, 2); },
       {3, 2, -1, -1, -1, -1, -1, -1}, untouched8, untouched8},
      {"2bpp pair", [](TRow& C, TRow* A, TRow* B) { E::PutBytePair2bpp(C, A, B, 0xE4, 0x1B, 0, 0, 4); },
       {12, 9, 6, 3, -1, -1, -1, -1}, {3, 2, 1, 0, -1, -1, -1, -1}, {0, 1, 2, 3, -1, -1, -1, -1}},
      {"4bpp, low nibble first", [](TRow& C, TRow*, TRow*) { E::PutByte4bppLowFirst(C, 0x3A, 1, 0, 2); },
       {-1, -1, 10, 3, -1, -1, -1, -1}, untouched8, untouched8},
      {"4bpp pair of 8 colours ignores bit 3",
       [](TRow& C, TRow* A, TRow* B) { E::PutBytePair4bpp8(C, A, B, 0xF0, 0x80, 0, 0, 2); },
       {56, 0, -1, -1, -1, -1, -1, -1}, {7, 0, -1, -1, -1, -1, -1, -1}, {0, 0, -1, -1, -1, -1, -1, -1}},
      {"4bpp pair of 16 colours, no screens",
       [](TRow& C, TRow*, TRow*) { E::PutBytePair4bpp16(C, nullptr, nullptr, 0xF0, 0x81, 0, 0, 2); },
       {248, 1, -1, -1, -1, -1, -1, -1}, untouched8, untouched8},
      {"ink and paper", [](TRow& C, TRow*, TRow*) { E::PutInkPaperByte(C, 0xA0, 1, 9, 0, 0, 8); },
       {9, 1, 9, 1, 1, 1, 1, 1}, untouched8, untouched8},
      {"ink and paper pair",
       [](TRow& C, TRow* A, TRow* B) { E::PutInkPaperBytePair(C, A, B, 0x80, 0x40, 0, 7, 1, 2, 0, 0, 8); },
       {113, 2, 1, 1, 1, 1, 1, 1}, {7, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 1, 1, 1, 1, 1}},
      {"ink and paper nibble, second column",
       [](TRow& C, TRow*, TRow*) { E::PutInkPaperNibble(C, 0x9F, 0, 5, 1, 0, 4); },
       {-1, -1, -1, -1, 5, 0, 0, 5}, untouched8, untouched8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Fresh rows for each case, so nothing an earlier case wrote leaks into the next comparison.
    TRow comb(8), scr1(8), scr2(8);
    c.Put(comb, &scr1, &scr2);
    EXPECT_THAT(comb.Values(), ElementsAreArray(c.Comb));
    EXPECT_THAT(scr1.Values(), ElementsAreArray(c.Scr1));
    EXPECT_THAT(scr2.Values(), ElementsAreArray(c.Scr2));
  }
}

TEST(CvSourceEngineUnpackers, PluralFormsTakeBytesFromTheViews) {
  const uint8_t a[] = {0xE4, 0x1B, 0x55};
  const uint8_t b[] = {0x00, 0xFF};
  TCvByteView p(a, 3);
  TRow row(12);
  // Column 1 at four pixels per byte starts at x = 4. Two bytes fill x 4..11: 0xE4 gives 3,2,1,0
  // and 0x1B gives 0,1,2,3. The view keeps its third byte.
  TCvSourceEngine::PutBytes2bpp(row, p, 1, 0, 2);
  EXPECT_THAT(row.Values(), ElementsAre(-1, -1, -1, -1, 3, 2, 1, 0, 0, 1, 2, 3));
  EXPECT_EQ(p.Size(), 1);

  TCvByteView pa(a, 2), pb(b, 2);
  TRow comb(16), scr1(16), scr2(16);
  // Each pair yields eight pixels of 2*bit(a)+bit(b). 0xE4 with 0x00 gives 2,2,2,0,0,2,0,0, and
  // 0x1B with 0xFF gives 1,1,1,3,3,1,3,3. Both views end up consumed.
  TCvSourceEngine::PutBytePairs1bpp(comb, &scr1, &scr2, pa, pb, 0, 0, 2);
  EXPECT_THAT(comb.Values(), ElementsAre(2, 2, 2, 0, 0, 2, 0, 0, 1, 1, 1, 3, 3, 1, 3, 3));
  EXPECT_TRUE(pa.Empty());
  EXPECT_TRUE(pb.Empty());

  // Asking for more bytes than a view holds raises before anything is written.
  TCvByteView shortA(a, 3), shortB(b, 2);
  TRow untouched(12);
  // Three pairs need three bytes from shortB, which holds only two.
  EXPECT_THROW(TCvSourceEngine::PutBytePairs4bpp16(untouched, nullptr, nullptr, shortA, shortB, 0, 0, 3),
               ETruncatedData);
  EXPECT_THROW(TCvSourceEngine::PutBytes2bpp(untouched, shortB, 0, 0, 3), ETruncatedData);
  // Neither failing call wrote a pixel, so the length checks happen before any output.
  EXPECT_THAT(untouched.Values(), ElementsAreArray(TValues(12, -1)));
  // A pixel outside the bitmap is the caller's fault, not a write out of bounds.
  EXPECT_THROW(TCvSourceEngine::PutInkPaperByte(untouched, 0xFF, 0, 1, 2, 0, 8), Exception);
}

TEST(CvSourceEngineUnpackers, ReadBytesAndAttributes) {
  const uint8_t bytes[] = {0x01, 0x80, 0xF0, 0x2C};
  TCvByteView p(bytes, 4);
  uint8_t out[3] = {};
  // Bytes keep their order but each has its bits mirrored: 0x01 becomes 0x80, 0x80 becomes 0x01,
  // and 0xF0 becomes 0x0F.
  TCvSourceEngine::ReadBytesReversed(out, p, 3);
  EXPECT_THAT(out, ElementsAre(0x80, 0x01, 0x0F));
  // Only one byte is left, so asking for two raises. The next read still finds 0x2C, which shows
  // the failed read consumed nothing.
  EXPECT_THROW(TCvSourceEngine::ReadBytes(out, p, 2), ETruncatedData);
  TCvSourceEngine::ReadBytes(out, p, 1);
  EXPECT_EQ(out[0], 0x2C);

  int32_t paper = -1, ink = -1;
  // In 0x47, bit 6 is set, bits 5..3 are 0 and bits 2..0 are 7. Bit 6 adds 8 to both values,
  // giving ink 15 and paper 8.
  TCvSourceEngine::DecodeZxAttribute(0x47, paper, ink);
  EXPECT_EQ(ink, 15);
  EXPECT_EQ(paper, 8);
  // In 0xB9, bit 7 is set and bit 6 is clear. That gives paper 7 (bits 5..3) and ink 1, and bit 7
  // changes neither value.
  TCvSourceEngine::DecodeZxAttribute(0xB9, paper, ink);
  EXPECT_EQ(ink, 1);
  EXPECT_EQ(paper, 7);
}

// ---------------------------------------------------------------------------

TEST_F(CvSourceEngineHelpers, PaletteSetUps) {
  // The argument becomes the non-bright channel level 0xCD, as the blue and yellow entries show.
  // Bright entries use 0xFF.
  Engine.SetZxSpectrumPalette(205);
  const TCvPalette256& palette = *Engine.Palette();
  ASSERT_EQ(palette.Count(), 16);
  EXPECT_EQ(palette.GetRGBQuad(1), 0x0000CD);  // blue
  EXPECT_EQ(palette.GetRGBQuad(6), 0xCDCD00);  // yellow
  EXPECT_EQ(palette.GetRGBQuad(8), 0x000000);  // bright black is black
  EXPECT_EQ(palette.GetRGBQuad(10), 0xFF0000); // bright red

  // The reference taken above stays valid, so each set-up refills the same palette object. With
  // true, entry 0 is white.
  Engine.SetBlackWhitePalette(true);
  EXPECT_EQ(palette.Count(), 2);
  EXPECT_EQ(palette.GetRGBQuad(0), 0xFFFFFF);
  EXPECT_EQ(Engine.PaletteColumns(), 2);

  // With true the ramp runs from white at index 0 to black at 255.
  Engine.SetGrayPalette(true);
  EXPECT_EQ(palette.Count(), 256);
  EXPECT_EQ(palette.GetRGBQuad(0), 0xFFFFFF);
  EXPECT_EQ(palette.GetRGBQuad(255), 0x000000);

  // Entries 1 and 2 mix a black screen with a white one, in either order, so both are the same
  // grey.
  Engine.SetBlackWhiteGigascreenPalette();
  ASSERT_EQ(palette.Count(), 4);
  ASSERT_NE(Engine.Palette2(), nullptr);
  EXPECT_EQ(Engine.Palette2()->Count(), 2);
  EXPECT_EQ(Engine.PaletteColumns(), 2);
  EXPECT_EQ(palette.GetRGBQuad(0), 0x000000);
  EXPECT_EQ(palette.GetRGBQuad(1), palette.GetRGBQuad(2));
  EXPECT_EQ(palette.GetRGBQuad(1), 0xBCBCBC);  // half of white in linear light
  EXPECT_EQ(palette.GetRGBQuad(3), 0xFFFFFF);

  // Adding one more type makes four, so this set-up registers three types, starting with ptPulsar.
  EXPECT_EQ(Engine.SetZxSpectrumPaletteTypes(), TCvPaletteType::ptColoredLinear);
  Engine.AddPaletteType(TCvPaletteType::ptRGB888);
  ASSERT_EQ(Engine.GetPaletteTypeCount(), 4);
  EXPECT_EQ(Engine.GetPaletteType(0), TCvPaletteType::ptPulsar);
  EXPECT_EQ(Engine.GetPaletteType(3), TCvPaletteType::ptRGB888);
  // Index 4 is one past the four types. With no variants registered, even index 0 is out of range.
  EXPECT_THROW(Engine.GetPaletteType(4), Exception);
  EXPECT_EQ(Engine.GetPaletteVariantCount(), 0);
  EXPECT_THROW(Engine.GetPaletteVariant(0), Exception);
}

TEST_F(CvSourceEngineHelpers, CombineScreensAndShift) {
  Engine.SetSize(3, 1, 4);
  TCvPalette256 two;
  two.SetBlackWhite();
  TCvPalette256 mixes;
  // The combined palette holds mixes of the two-colour entries, so one combined index carries one
  // colour from each screen.
  mixes.BuildMixes(&two, 100, 0);
  TCvBitmap8 bitmap(3, 1, &mixes);
  TCvBitmap* first = bitmap.AddFrame(&two);
  TCvBitmap* second = bitmap.AddFrame(&two);
  first->SetPixel(0, 0, 1);
  first->SetPixel(1, 0, 1);
  second->SetPixel(1, 0, 1);
  second->SetPixel(2, 0, 1);
  // Each combined pixel is 2 * first + second: (1,0) gives 2, (1,1) gives 3 and (0,1) gives 1.
  Engine.CombineScreens(bitmap);
  EXPECT_EQ(bitmap.GetPixel(0, 0), 2);
  EXPECT_EQ(bitmap.GetPixel(1, 0), 3);
  EXPECT_EQ(bitmap.GetPixel(2, 0), 1);

  // Values move one pixel to the right, x 0 becomes 0, and the old value at x 2 is dropped.
  Engine.ShiftHorizontally(bitmap, 1, 0);
  EXPECT_EQ(bitmap.GetPixel(0, 0), 0);
  EXPECT_EQ(bitmap.GetPixel(1, 0), 2);
  EXPECT_EQ(bitmap.GetPixel(2, 0), 3);

  // Frames that do not fit the combined palette.
  TCvBitmap8 noFrames(3, 1, &mixes);
  // A bitmap without screen frames has nothing to combine.
  EXPECT_THROW(Engine.CombineScreens(noFrames), Exception);
  TCvBitmap8 wrongPalette(3, 1, &two);
  wrongPalette.AddFrame(&two);
  wrongPalette.AddFrame(&two);
  try {
    // The bitmap's own palette is the two-colour one rather than the mixes, and that mismatch is
    // reported as an internal error.
    Engine.CombineScreens(wrongPalette);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Internal error");
  }
}

TEST_F(CvSourceEngineHelpers, ReduceToIndexed) {
  struct TCase {
    int32_t Colors;
    int32_t Bits;  // 24: left as it is
  };
  // The counts straddle the limits: 2 colours fit 1 bit, 3 to 16 fit 4 bits, and 17 to 256 fit 8
  // bits. 257 colours cannot be indexed, so that picture stays 24-bit.
  for (const TCase c : {TCase{2, 1}, TCase{3, 4}, TCase{16, 4}, TCase{17, 8}, TCase{256, 8}, TCase{257, 24}}) {
    SCOPED_TRACE(c.Colors);
    // Grays from light to dark, so that sorting has to reverse them; past
    // 256 colours any distinct ones.
    auto picture = std::make_unique<TCvBitmap24>(c.Colors, 2);
    for (int32_t x = 0; x < c.Colors; ++x) {
      // The level runs from 255 at x = 0 down to 0 at the last column. With 3 colours that is 255,
      // 128 (255 - 255/2) and 0.
      const int32_t level = 255 - x * 255 / (c.Colors - 1);
      // For 257 colours, x itself is the colour, from 0x000000 to 0x000100, so all are distinct.
      const int32_t color = c.Colors <= 256 ? level * 0x010101 : x;
      picture->SetPixel(x, 0, color);
      picture->SetPixel(x, 1, color);
    }
    std::unique_ptr<TCvBitmap> bitmap = std::move(picture);
    // Takes the owning pointer by reference so that it can replace the 24-bit picture with an
    // indexed one.
    Engine.ReduceToIndexed(bitmap);
    EXPECT_EQ(bitmap->BitsPerPixel(), c.Bits);
    if (c.Bits == 24) {
      EXPECT_EQ(Engine.Palette()->Count(), 0);
      continue;
    }
    const TCvPalette256& palette = *Engine.Palette();
    ASSERT_EQ(palette.Count(), c.Colors);
    // Palette entries must rise in luminance.
    for (int32_t i = 1; i < palette.Count(); ++i)
      EXPECT_LE(palette.PColors(i - 1)->GetLuminance(), palette.PColors(i)->GetLuminance());
    // Row 1 repeats row 0, so each row-1 index must look up the RGB of the pixel above it.
    for (int32_t x = 0; x < c.Colors; ++x)
      EXPECT_EQ(palette.GetRGBQuad(bitmap->GetPixel(x, 1)), (bitmap->GetStdRGB(x, 0).R << 16) |
                                                                 (bitmap->GetStdRGB(x, 0).G << 8) |
                                                                 bitmap->GetStdRGB(x, 0).B);
    EXPECT_EQ(bitmap->GetStdRGB(0, 0).R, 255);
    EXPECT_EQ(bitmap->GetPixel(0, 0), c.Colors - 1);  // the lightest colour comes last
  }

  // Paletted bitmaps pass unchanged.
  TCvPalette256 two;
  two.SetBlackWhite();
  std::unique_ptr<TCvBitmap> paletted = std::make_unique<TCvBitmap1>(2, 2, &two);
  const TCvBitmap* before = paletted.get();
  Engine.ReduceToIndexed(paletted);
  // The same object comes back, so no conversion took place.
  EXPECT_EQ(paletted.get(), before);
}

TEST_F(CvSourceEngineHelpers, Descriptions) {
  struct TCase {
    const char* Platform;
    const char* Format;
    const char* Suffix;
    int32_t Frames;
    const char* Description;
  };
  // The description joins platform, geometry, format and suffix. Geometry gains @2 for two frames
  // and nothing for one. With empty platform and format and a one-space suffix, only the geometry
  // remains.
  const TCase cases[] = {
      {"ZX Spectrum", "", " image", 1, "ZX Spectrum 256x192x4 image"},
      {"ZX Spectrum", "Gigascreen", " image", 2, "ZX Spectrum 256x192x4@2 Gigascreen image"},
      {"ZX Spectrum", "", " FlashColor image", 1, "ZX Spectrum 256x192x4 FlashColor image"},
      {"", "", " ", 1, "256x192x4"},
  };
  Engine.SetSize(256, 192, 4);
  for (const TCase& c : cases) {
    Engine.SetTexts(c.Platform, c.Format, c.Suffix, c.Frames);
    EXPECT_EQ(Engine.GetDescription(), c.Description);
  }
  EXPECT_EQ(Engine.GetGeometryText(), "256x192x4");
}

TEST_F(CvSourceEngineHelpers, ColorCyclingKeepsAtMost256Ranges) {
  // The loop adds 257 ranges. Low is the index, odd indices are reversed, and Rate is ten times
  // the index.
  for (int32_t i = 0; i < 257; ++i) Engine.Cycles().Add(i, i + 1, i % 2 == 1, i * 10);
  const TCvColorCycleTable& table = Engine.ColorCycles();
  // The last add, index 256, is dropped, and entry 255 still holds what index 255 added.
  EXPECT_EQ(table.Count, 256);
  EXPECT_EQ(table.Entries[255].Low, 255);
  EXPECT_TRUE(table.Entries[255].Reverse);
  EXPECT_EQ(table.Entries[255].Rate, 2550);
}

TEST(CvSpritePositions, LinesOfAtMost600Pixels) {
  TCvSpritePositions sheet;
  // An empty sheet cannot be arranged.
  EXPECT_THROW(sheet.Arrange(), Exception);
  EXPECT_EQ(sheet.Add(300, 20), 0);
  EXPECT_EQ(sheet.Add(300, 20), 1);
  EXPECT_EQ(sheet.Add(10, 10), 2);
  // Two 300-pixel sprites with 8-pixel margins would span 8+300+8+300+8 = 624 pixels, more than
  // 600. Sprite 1 therefore opens a second line and the 10-pixel sprite joins it: 8+300+8+10+8 =
  // 334, the sheet width.
  sheet.Arrange();
  ASSERT_EQ(sheet.GetLineCount(), 2);
  EXPECT_EQ(sheet.GetLine(1)->GetCount(), 2);
  EXPECT_EQ(sheet.TotalWidth(), 334);
  EXPECT_EQ(sheet.TotalHeight(), 8 + 20 + 8 + 20 + 8);
  const auto pos = [&](int32_t i) { return std::make_pair(sheet.GetSprite(i)->X, sheet.GetSprite(i)->Y); };
  // The lone sprite on the narrower line is centred: (334 - 300) / 2 = 17.
  EXPECT_EQ(pos(0), std::make_pair(17, 8));
  // The second line starts at y = 8 + 20 + 8 = 36.
  EXPECT_EQ(pos(1), std::make_pair(8, 36));
  EXPECT_EQ(pos(2), std::make_pair(316, 41));  // centred in its 20-pixel line
}

// ---------------------------------------------------------------------------
// Pictures whose size a file declares

TEST(CvPictureFill, AFileFillsAPictureOnlyAsFarAsItsFormatExpands) {
  struct TCase {
    TCvPictureFill Fill;
    const char* Error;  // empty when the picture may be made
  };
  // The fourth value is the bytes present and the fifth how far each may expand; omitted, they act
  // as a factor of 1. 8000 * 16000 = 128000000 just suffices, while 7999 * 16000 = 127984000 falls
  // short. 8193 x 8192 is just over 8192 x 8192, the 64-megapixel limit. The last case multiplies
  // 2^62 by 2^62, beyond int64, and must still count as enough.
  const TCase cases[] = {
      {{8000, 8000, 128000000, 4}, "The file is too short for an 8000 x 8000 picture (128000000 bytes of pixel data needed, at most 4 present)"},
      {{8000, 8000, 128000000, 8000, 16000}, ""},
      {{8000, 8000, 128000000, 7999, 16000}, "The file is too short for an 8000 x 8000 picture (128000000 bytes of pixel data needed, at most 127984000 present)"},
      {{16, 16, 256, 256}, ""},
      {{16, 16, 256, 255}, "The file is too short for a 16 x 16 picture (256 bytes of pixel data needed, at most 255 present)"},
      {{16, 16, 256, 0, 64}, "The file is too short for a 16 x 16 picture (256 bytes of pixel data needed, at most 0 present)"},
      // The picture limit comes first, and no product overflows.
      {{8193, 8192, 1, 1}, "The picture is too large (8193 x 8192 pixels; at most 64 megapixels are accepted)"},
      {{0, 5, 0, 10}, "The picture is empty (0 x 5 pixels)"},
      {{4096, 4096, 16777216, int64_t(1) << 62, int64_t(1) << 62}, ""},
  };
  for (const TCase& test : cases) {
    const std::string error = test.Error;
    // IsPictureFillable must return false exactly where CheckPictureFillable throws, and the
    // thrown message must match.
    EXPECT_EQ(IsPictureFillable(test.Fill), error.empty()) << error;
    if (error.empty()) {
      EXPECT_NO_THROW(CheckPictureFillable(test.Fill));
      continue;
    }
    try {
      CheckPictureFillable(test.Fill);
      ADD_FAILURE() << error;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), error);
    }
  }
}

TEST(CvPictureFill, PictureDataSizeRoundsRowsToBytes) {
  // Rows round up to whole bytes: 7 pixels at 2 bits are 14 bits, which is 2 bytes a row, and 3
  // rows make 6.
  EXPECT_EQ(PictureDataSize(7, 3, 2), 6);
  EXPECT_EQ(PictureDataSize(8000, 8000, 16), 128000000);
  EXPECT_EQ(PictureDataSize(0, 3, 8), 0);
  // Sizes no header holds stay too large instead of wrapping.
  EXPECT_GT(PictureDataSize(int64_t(1) << 40, int64_t(1) << 40, 32), CvMaxPicturePixels);
}

TEST(CvOpenedPicture, TooLargeIsRefusedBeforeMakingAndMemoryRunningOutIsSaidInWords) {
  bool made = false;
  // 8000 x 40000 is 320 million pixels, over the limit, so the maker lambda must never run.
  EXPECT_THROW(MakeOpenedPicture(8000, 40000, [&] { return made = true; }), Exception);
  EXPECT_FALSE(made);
  // Within the limit, the maker's return value is passed straight through.
  EXPECT_EQ(MakeOpenedPicture(3, 4, [] { return 12; }), 12);
  struct TCase {
    int64_t Width, Height;
    const char* Message;
  };
  // The widths check the article before the number as spoken: "an" for eight thousand, eleven and
  // eighteen thousand, "a" for one thousand two hundred eighty and one hundred eighty.
  const TCase cases[] = {
      {8000, 4000, "Not enough memory to open an 8000 x 4000 picture"},
      {1280, 200, "Not enough memory to open a 1280 x 200 picture"},
      {11, 2, "Not enough memory to open an 11 x 2 picture"},
      {18000, 2, "Not enough memory to open an 18000 x 2 picture"},
      {180, 2, "Not enough memory to open a 180 x 2 picture"},
  };
  for (const TCase& test : cases) {
    try {
      // The maker throws std::bad_alloc, which must come back as an Exception naming the picture
      // size.
      MakeOpenedPicture(test.Width, test.Height, []() -> int { throw std::bad_alloc(); });
      ADD_FAILURE() << test.Message;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), test.Message);
    }
  }
}
