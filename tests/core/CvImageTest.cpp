/*
 * Unit tests for TCvImage: ownership and moves, construction from a TBitmap32 with the lightness
 * and saturation fixes taken from the options, parallel creation, cache precomputation, mirrored
 * addressing, resizing, palette range fitting, luminance limits, gray conversion, ordered-dither
 * level tables, row copying, copies and error totals. The anonymous-namespace helpers supply
 * uniform bitmaps, the sRGB-to-linear lookup, an Internal-error expectation and a scoped override
 * of the processor count. Several tests depend on the options object being changed by image
 * construction, so each image that must see a fix gets its own options.
 */
#include "core/CvImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"
#include "core/CvRound.h"
#include "core/CvThreadJob.h"

namespace {

// Passes only if the action throws Exception with the message "Internal error"; a normal return is
// reported as a failure, and any other exception type escapes to gtest.
void ExpectImageInternalError(const std::function<void()>& AAction) {
  try {
    AAction();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Internal error");
  }
}

// Fills a whole bitmap with one colour, so the tests can watch the per-pixel transform alone.
TBitmap32 Uniform(int32_t AWidth, int32_t AHeight, TColor32 AColor) {
  TBitmap32 b(AWidth, AHeight);
  b.Clear(AColor);
  return b;
}

// Uses the same lookup table as the code under test, so expectations carry no separate rounding
// error.
double Lin(uint8_t AByte) { return CvSRGBToLinearTable[AByte]; }

// Scoped override: the constructor saves the current processor count and sets the test value, and
// the destructor restores it, even when an ASSERT leaves the test early.
class ImageProcessorCount {
public:
  explicit ImageProcessorCount(int32_t ACount) : FSaved(ProcessorCount()) { SetProcessorCountForTesting(ACount); }
  ~ImageProcessorCount() { SetProcessorCountForTesting(FSaved); }

private:
  int32_t FSaved;
};

}  // namespace

TEST(CvImage, IsMoveOnlyAndMovesWithoutCopyingPixels) {
  static_assert(!std::is_copy_constructible_v<TCvImage>);
  static_assert(!std::is_copy_assignable_v<TCvImage>);
  static_assert(std::is_nothrow_move_constructible_v<TCvImage>);
  TCvImage a(3, 2);
  // The address is taken before the move; finding it again in b and later in c shows the buffer
  // itself changed hands.
  const TCvColor* pixels = a.PixelData();
  TCvImage b(std::move(a));
  EXPECT_EQ(b.PixelData(), pixels);
  EXPECT_EQ(b.Width(), 3);
  // The moved-from image is left holding no pixels.
  EXPECT_EQ(a.PixelCount(), 0u);
  TCvImage c(1, 1);
  c = std::move(b);
  EXPECT_EQ(c.PixelData(), pixels);
  EXPECT_EQ(c.Height(), 2);
}

TEST(CvImage, ALargestSizeImageFits) {
  TCvImage image(2048, 2048);
  // 2048 × 2048 is 4,194,304 pixels, and 268,435,456 bytes divided by that gives 64 bytes per
  // TCvColor.
  EXPECT_EQ(image.PixelBytes(), size_t(256) * 1024 * 1024);
  TCvColor* last = image.GetPixels(2047, 2047);
  // A freshly allocated pixel has neither its sRGB form nor its linear form marked valid.
  EXPECT_FALSE(last->StdRGBValid || last->LinRGBValid);
  last->InitStdRGBBytes(1, 2, 3);
  // Index 4,194,303 is the last element, which matches row-major addressing of (2047, 2047).
  EXPECT_EQ(image.PixelData()[2048 * 2048 - 1].GetStdRGB(), StdRGBColor(1, 2, 3));
}

TEST(CvImage, FromBitmap32TakesRedGreenBlueAndIgnoresAlpha) {
  TBitmap32 src(2, 2);
  // Colours are laid out as $AARRGGBB: this pixel has alpha 00 and bytes 10, 20, 30.
  src.SetPixel(0, 0, 0x00102030);
  src.SetPixel(1, 0, 0xFF405060);
  src.SetPixel(0, 1, 0x7F708090);
  src.SetPixel(1, 1, 0x12A0B0C0);
  TCvImage image(src, nullptr);
  EXPECT_EQ(image.Width(), 2);
  EXPECT_EQ(image.GetPixels(0, 0)->GetStdRGB(), StdRGBColor(0x10, 0x20, 0x30));
  EXPECT_EQ(image.GetPixels(1, 1)->GetStdRGB(), StdRGBColor(0xA0, 0xB0, 0xC0));
  // Alpha is dropped on input, and ToBitmap32 writes FF back: 0x7F708090 returns as 0xFF708090.
  EXPECT_EQ(image.ToBitmap32().GetPixel(0, 1), 0xFF708090u);
}

TEST(CvImage, LightnessFix) {
  const uint8_t byte = 124;  // any channel value
  const double v = Lin(byte);
  struct Case {
    int32_t lightness;
    double expected;
  } cases[] = {
    {50, 1 - (1 - v) * 0.5}, {-50, v * 0.5}, {-66, v / 3}, {-67, v / 3}, {90, 1 - (1 - v) * 0.1}, {-90, v * 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lightness);
    auto options = TCvDestEngineOptions::Create();
    options->SetLightnessFix(c.lightness);
    // A gray pixel gets the same result in every channel, so checking R and B covers it.
    TCvImage image(Uniform(1, 1, CvColor32(byte, byte, byte)), options.get());
    const TCvLinRGBColor out = image.GetPixels(0, 0)->GetLinRGB();
    EXPECT_DOUBLE_EQ(out.R, c.expected);
    EXPECT_DOUBLE_EQ(out.B, c.expected);
  }
}

TEST(CvImage, SaturationFix) {
  const TColor32 colour = CvColor32(200, 100, 50);
  TCvColor reference;
  reference.InitStdRGBBytes(200, 100, 50);
  // The reference is converted straight from the same bytes; GetHSL stores hue in R, saturation in
  // G and lightness in B.
  const TCvLinRGBColor hsl = reference.GetHSL();
  struct Case {
    int32_t saturation;
    double expectedS;
  } cases[] = {{-90, hsl.G * 0.1}, {90, 1 - 0.1 * (1 - hsl.G)}, {-50, hsl.G * 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saturation);
    auto options = TCvDestEngineOptions::Create();
    options->SetSaturationFix(c.saturation);
    TCvImage image(Uniform(1, 1, colour), options.get());
    const TCvLinRGBColor out = image.GetPixels(0, 0)->GetHSL();
    EXPECT_NEAR(out.G, c.expectedS, 1e-12);
    EXPECT_NEAR(out.R, hsl.R, 1e-12) << "hue stays";
    EXPECT_NEAR(out.B, hsl.B, 1e-12) << "lightness stays";
  }
  // No fix: the pixel keeps its sRGB bytes and is never taken through HSL.
  auto options = TCvDestEngineOptions::Create();
  TCvImage plain(Uniform(1, 1, colour), options.get());
  // Only the sRGB form is valid, which shows no linear or HSL conversion ran.
  EXPECT_TRUE(plain.GetPixels(0, 0)->StdRGBValid);
  EXPECT_FALSE(plain.GetPixels(0, 0)->LinRGBValid);
}

TEST(CvImage, TheFixIsTakenOutOfTheOptionsSoItAppliesOnce) {
  auto options = TCvDestEngineOptions::Create();
  options->BeginUpdate();
  options->SetLightnessFix(20);
  options->SetSaturationFix(-30);
  options->EndUpdate();
  options->BeginUpdate();
  // EndUpdate cleared Modified, so the true value checked after construction can only come from
  // the image resetting both fixes.
  ASSERT_FALSE(options->Modified());
  const TBitmap32 src = Uniform(1, 1, CvColor32(90, 120, 30));
  TCvImage first(src, options.get());
  EXPECT_EQ(options->LightnessFix(), 0);
  EXPECT_EQ(options->SaturationFix(), 0);
  EXPECT_TRUE(options->Modified());
  options->EndUpdate();

  // The fixes now read 0, so this image keeps the source bytes while the first one changed them.
  TCvImage second(src, options.get());
  EXPECT_EQ(second.GetPixels(0, 0)->GetStdRGB(), StdRGBColor(90, 120, 30));
  EXPECT_NE(first.GetPixels(0, 0)->GetStdRGB(), StdRGBColor(90, 120, 30));
}

// Large pictures are made on the job pool; the result is the same as the
// serial pass over a small picture of the same colours.
TEST(CvImage, ParallelCreationAndPrecomputeMatchTheSerialPass) {
  // Four processors make construction and PrecomputeColors use the job pool.
  ImageProcessorCount processors(4);
  const TColor32 colours[4] = {CvColor32(10, 200, 30), CvColor32(255, 0, 128), CvColor32(0, 0, 0),
                               CvColor32(77, 77, 200)};
  // 301 × 217 is 65,317 pixels; both sizes are odd, so the 2 × 2 colour tiling ends with half
  // tiles at the right and bottom edges.
  const int32_t w = 301, h = 217;
  TBitmap32 big(w, h), small(2, 2);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) big.SetPixel(x, y, colours[(x % 2) + 2 * (y % 2)]);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) small.SetPixel(x, y, colours[x + 2 * y]);

  auto o1 = TCvDestEngineOptions::Create();
  // Two options objects are needed, since building an image resets the fixes in the options it was
  // given.
  auto o2 = TCvDestEngineOptions::Create();
  for (auto* o : {o1.get(), o2.get()}) {
    o->SetLightnessFix(-40);
    o->SetSaturationFix(60);
  }
  TCvImage reference(small, o1.get());
  TCvImage image(big, o2.get());
  image.PrecomputeColors();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TCvColor* p = image.GetPixels(x, y);
      ASSERT_TRUE(p->LinRGBValid && p->LuminanceValid) << x << "," << y;
      // Exact equality rather than EXPECT_NEAR: the parallel result must be bit-identical to the
      // serial one.
      ASSERT_EQ(p->LinRGB, reference.GetPixels(x % 2, y % 2)->GetLinRGB()) << x << "," << y;
    }
}

TEST(CvImage, PrecomputeColorsFillsTheCachesOfEveryPixel) {
  TBitmap32 src(3, 2);
  // Bits() is row-major, so the six values fill both rows; red and blue differ from pixel to
  // pixel.
  for (int32_t i = 0; i < 6; ++i) src.Bits()[i] = CvColor32(uint8_t(i * 40), 7, uint8_t(255 - i));
  TCvImage image(src, nullptr);
  // One pixel enters through its linear form, so PrecomputeColors must handle both starting forms.
  image.GetPixels(1, 1)->InitLinRGBValues(0.25, 0.5, 0.75);
  image.PrecomputeColors();
  for (size_t i = 0; i < image.PixelCount(); ++i) {
    const TCvColor& c = image.PixelData()[i];
    EXPECT_TRUE(c.LinRGBValid && c.LuminanceValid) << i;
  }
  // A pixel without any valid form cannot be computed.
  TCvImage empty(2, 2);
  // The pixels of a bare 2 × 2 image have no valid form at all.
  ExpectImageInternalError([&] { empty.PrecomputeColors(); });
}

TEST(CvImage, MirroredAddressesTheOtherEndOfTheRow) {
  TCvImage image(4, 2);
  image.SetMirrored(true);
  // With mirroring, (x, y) maps to y·W + (W − 1 − x): (0, 1) gives 4 + 3 = 7, and (3, 1) gives 4 +
  // 0 = 4.
  EXPECT_EQ(image.GetPixels(0, 1), image.PixelData() + 7);
  EXPECT_EQ(image.GetPixels(3, 1), image.PixelData() + 4);
  image.GetPixels(0, 0)->InitStdRGBBytes(9, 9, 9);
  for (int32_t x = 1; x < 4; ++x) image.GetPixels(x, 0)->InitStdRGBBytes(0, 0, 0);
  for (int32_t x = 0; x < 4; ++x) image.GetPixels(x, 1)->InitStdRGBBytes(0, 0, 0);
  auto bmp = image.ToBitmap24();
  // The 9s written at logical (0, 0) sit at memory index 3 of row 0, so the two exports disagree
  // on where they appear.
  EXPECT_EQ(bmp->GetPixel(0, 0), 0x090909) << "ToBitmap24 reads through the mirror";
  EXPECT_EQ(image.ToBitmap32().GetPixel(3, 0), 0xFF090909u) << "ToBitmap32 reads memory order";
}

TEST(CvImage, SetWidthAndHeightClearOnlyOnChange) {
  TCvImage image(2, 2);
  image.GetPixels(1, 1)->InitStdRGBBytes(1, 1, 1);
  // Setting the width it already has keeps the pixel's valid flag.
  image.SetWidth(2);
  EXPECT_TRUE(image.GetPixels(1, 1)->StdRGBValid);
  image.SetHeight(3);
  // A real change reallocates to 2 × 3 = 6 pixels and clears every flag.
  EXPECT_EQ(image.PixelCount(), 6u);
  EXPECT_FALSE(image.GetPixels(1, 1)->StdRGBValid);
}

TEST(CvImage, FitToPaletteRange) {
  // Builds a one-pixel image through its sRGB bytes and returns it by move.
  auto pixel = [](uint8_t r, uint8_t g, uint8_t b) {
    TCvImage image(1, 1);
    image.GetPixels(0, 0)->InitStdRGBBytes(r, g, b);
    return image;
  };
  TCvPalette256 bw;
  bw.AddRGB(0, 0, 0);
  bw.AddRGB(255, 255, 255);
  TCvImage a = pixel(13, 200, 77);
  a.FitToPaletteRange(bw);
  // Black and white span luminance 0 to 1, so no pixel needs to be compressed.
  EXPECT_EQ(a.GetPixels(0, 0)->GetStdRGB(), StdRGBColor(13, 200, 77)) << "full range: unchanged";

  // Brightest usable entry at luminance 0.5 (the white entry is skipped).
  TCvPalette256 half;
  half.AddLinRGB({0.5, 0.5, 0.5});
  half.AddLinRGB({0.2, 0.2, 0.2});
  half.AddRGB(255, 255, 255);
  // Marks the white entry skipped, so the usable range is 0.2 to 0.5.
  half.PColors(2)->Skip = true;
  TCvImage white = pixel(255, 255, 255);
  white.FitToPaletteRange(half);
  const TCvLinRGBColor w = white.GetPixels(0, 0)->GetLinRGB();
  // Pure white is pulled down to gray 0.5, the brightest entry still in use.
  EXPECT_NEAR(w.R, 0.5, 1e-12);
  EXPECT_NEAR(w.G, 0.5, 1e-12);
  EXPECT_NEAR(w.B, 0.5, 1e-12);
  // Darker than the darkest entry: lifted toward white to luminance 0.2.
  TCvImage black = pixel(0, 0, 0);
  black.FitToPaletteRange(half);
  EXPECT_NEAR(black.GetPixels(0, 0)->GetLuminance(), 0.2, 1e-12);
  EXPECT_NEAR(black.GetPixels(0, 0)->GetLinRGB().G, 0.2, 1e-12);

  // Ordered dithering spreads the thresholds over the palette levels instead.
  auto options = TCvDestEngineOptions::Create();
  options->SetPalette(&half);
  options->SetDitherMethod(TCvDitherMethod::dmOrdered4x4);
  TCvImage kept = pixel(255, 255, 255);
  // Under dmOrdered4x4 the pixel is left at white; switching to dmFloydSteinberg lets the same
  // call compress it to 0.5.
  kept.FitToOptionsPalette(*options);
  EXPECT_EQ(kept.GetPixels(0, 0)->GetStdRGB(), StdRGBColor(255, 255, 255));
  options->SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
  kept.FitToOptionsPalette(*options);
  EXPECT_NEAR(kept.GetPixels(0, 0)->GetLuminance(), 0.5, 1e-12);
}

TEST(CvImage, LimitLuminanceAndMaxLuminance) {
  TCvImage image(2, 1);
  image.GetPixels(0, 0)->InitLinRGBValues(0.8, 0.8, 0.8);
  image.GetPixels(1, 0)->InitLinRGBValues(0.1, 0.2, 0.3);
  // A gray pixel's luminance equals its channel value, 0.8.
  EXPECT_NEAR(image.GetMaxLuminance(), 0.8, 1e-12);
  // Only the gray pixel is above 0.4 and is scaled down to it; every channel of the other pixel is
  // below 0.4, so it is left exactly as it was.
  image.LimitLuminance(0.4);
  EXPECT_NEAR(image.GetPixels(0, 0)->GetLinRGB().R, 0.4, 1e-12);
  EXPECT_EQ(image.GetPixels(1, 0)->GetLinRGB(), LinRGBColor(0.1, 0.2, 0.3));
  // A zero-width image has no pixels, so it has no maximum to return.
  TCvImage none(0, 5);
  ExpectImageInternalError([&] { none.GetMaxLuminance(); });
}

TEST(CvImage, ConvertToGrayMakesEachPixelTheGrayOfItsLuminance) {
  TCvImage image(1, 1);
  image.GetPixels(0, 0)->InitLinRGBValues(0.2, 0.4, 0.6);
  // The luminance is read before the conversion and becomes the value of all three channels.
  const double l = image.GetPixels(0, 0)->GetLuminance();
  image.ConvertToGray();
  EXPECT_EQ(image.GetPixels(0, 0)->GetLinRGB(), LinRGBColor(l, l, l));
}

TEST(CvImage, PrepareOrderedLevelTables) {
  TCvPalette256 gray4;
  for (uint8_t b : {0, 85, 170, 255}) gray4.AddRGB(b, b, b);
  TCvImage image(1, 1);
  image.PrepareOrdered(&gray4, false);
  for (int32_t ch = 0; ch < 3; ++ch) {
    // Each channel has a 256-entry table indexed by sRGB byte: Present marks a palette level,
    // Value holds its linear value, and Gap holds the linear distance between the levels around a
    // byte that is not a level.
    const TCvLevelTable& t = image.Levels(ch);
    // Byte 100 lies between levels 85 and 170, and byte 1 between 0 and 85.
    EXPECT_DOUBLE_EQ(t[100].Gap, Lin(170) - Lin(85));
    EXPECT_DOUBLE_EQ(t[1].Gap, Lin(85) - Lin(0));
    for (int b : {0, 85, 170, 255}) {
      EXPECT_TRUE(t[size_t(b)].Present);
      EXPECT_EQ(t[size_t(b)].Gap, 0.0);
      EXPECT_DOUBLE_EQ(t[size_t(b)].Value, Lin(uint8_t(b)));
    }
    EXPECT_FALSE(t[100].Present);
  }

  // Skipped entries are no levels; outside the outermost levels the gap is 0.
  TCvPalette256 partial;
  partial.AddRGB(50, 60, 70);
  partial.AddRGB(150, 160, 170);
  partial.AddRGB(250, 250, 250);
  partial.PColors(2)->Skip = true;
  image.PrepareOrdered(&partial, false);
  // Red levels are only 50 and 150, so byte 200 lies above every level and byte 10 below every
  // level, and both have gap 0.
  EXPECT_FALSE(image.Levels(0)[250].Present);
  EXPECT_EQ(image.Levels(0)[200].Gap, 0.0);
  EXPECT_EQ(image.Levels(0)[10].Gap, 0.0);
  // The green levels are 60 and 160, and byte 100 lies between them.
  EXPECT_DOUBLE_EQ(image.Levels(1)[100].Gap, Lin(160) - Lin(60));
  EXPECT_FALSE(image.Levels(0)[0].Present) << "tables are cleared first";

  // Both palettes' levels together.
  TCvPalette256 extra;
  extra.AddRGB(100, 100, 100);
  // The blue levels are now 70 and 170 from partial plus 100 from extra, so byte 80 lies between
  // 70 and 100.
  image.PrepareOrdered2(&partial, &extra, false);
  EXPECT_TRUE(image.Levels(2)[100].Present);
  EXPECT_DOUBLE_EQ(image.Levels(2)[80].Gap, Lin(100) - Lin(70));

  // Gray levels: the gray of each entry's luminance.
  TCvPalette256 red;
  red.AddRGB(255, 0, 0);
  red.AddRGB(0, 0, 0);
  image.PrepareOrdered(&red, true);
  const double g = red.GetLinGray(0);
  // The gray level's byte index comes from rounding its sRGB value, and it is the same in every
  // channel.
  const uint8_t gb = CvRoundByte(LinearToSRGB(g));
  for (int32_t ch = 0; ch < 3; ++ch) {
    EXPECT_TRUE(image.Levels(ch)[gb].Present);
    EXPECT_DOUBLE_EQ(image.Levels(ch)[gb].Value, g);
  }

  auto rgb = TCvPaletteRGB::CreateBits(1, 2, 1, false);
  image.PrepareOrdered(rgb.get(), false);
  // This palette gives green a level at byte 85 that red does not have.
  EXPECT_TRUE(image.Levels(1)[85].Present);
  EXPECT_FALSE(image.Levels(0)[85].Present);
  // Gray levels are refused for this palette, and an empty palette has no levels, so both calls
  // raise.
  ExpectImageInternalError([&] { image.PrepareOrdered(rgb.get(), true); });
  TCvPalette256 empty;
  ExpectImageInternalError([&] { image.PrepareOrdered(&empty, false); });
}

TEST(CvImage, CopyRowsFrom) {
  TCvImage source(2, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 2; ++x) source.GetPixels(x, y)->InitStdRGBBytes(uint8_t(y), uint8_t(x), 0);
  TCvImage band(2, 3);
  // Copies two source rows starting at row 2. Source pixel (x, y) holds (y, x, 0), so band row 0
  // is source row 2 and (1, 0) reads (2, 1, 0).
  band.CopyRowsFrom(source, 2, 2);
  EXPECT_EQ(band.GetPixels(1, 0)->GetStdRGB(), StdRGBColor(2, 1, 0));
  EXPECT_EQ(band.GetPixels(0, 1)->GetStdRGB(), StdRGBColor(3, 0, 0));
  EXPECT_EQ(band.GetPixels(1, 2)->GetLinRGB(), LinRGBColor(0, 0, 0)) << "the remaining rows are black";

  TCvImage wide(3, 1);
  // The widths differ (3 against 2).
  ExpectImageInternalError([&] { wide.CopyRowsFrom(source, 0, 1); });
  ExpectImageInternalError([&] { band.CopyRowsFrom(source, 0, 4); });  // more rows than the band has
  ExpectImageInternalError([&] { band.CopyRowsFrom(source, 3, 2); });   // past the source's last row
  // A negative first row raises as well.
  ExpectImageInternalError([&] { band.CopyRowsFrom(source, -1, 1); });
}

TEST(CvImage, CreateCopyCopiesPixelsButNotState) {
  TCvImage source(2, 1);
  source.GetPixels(0, 0)->InitStdRGBBytes(1, 2, 3);
  source.GetPixels(1, 0)->InitLinRGBValues(0.5, 0.5, 0.5);
  // The skip flag and both colour forms are part of the pixel memory that memcmp compares.
  source.GetPixels(1, 0)->Skip = true;
  source.SetMirrored(true);
  source.AddError({0, 0, 0}, {1, 1, 1});
  auto copy = TCvImage::CreateCopy(source);
  EXPECT_EQ(std::memcmp(copy->PixelData(), source.PixelData(), source.PixelBytes()), 0);
  // The mirroring and the error total built up on the source start fresh in the copy.
  EXPECT_FALSE(copy->Mirrored());
  EXPECT_EQ(copy->TotalError(), 0.0);
}

TEST(CvImage, AddColorsToPaletteAndAddError) {
  TCvImage image(2, 3);
  const uint8_t rows[3][2] = {{0, 0}, {10, 20}, {20, 30}};
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 2; ++x) image.GetPixels(x, y)->InitStdRGBBytes(rows[y][x], 0, 0);
  TCvPalette256 palette;
  // Rows 1 and 2 hold 10, 20, 20 and 30; the repeated 20 is stored once, so the palette has 3
  // entries.
  image.AddColorsToPalette(palette, 1, 0);  // rows 1 and 2
  EXPECT_EQ(palette.Count(), 3);
  EXPECT_EQ(palette.GetStdRGB(2), StdRGBColor(30, 0, 0));
  ExpectImageInternalError([&] { image.AddColorsToPalette(palette, 2, 2); });

  // A unit difference in red alone costs sqrt(0.212655), and in green alone sqrt(0.715158); each
  // call returns the running total, so the second call returns the sum of both.
  EXPECT_DOUBLE_EQ(image.AddError({0, 0, 0}, {1, 0, 0}), std::sqrt(0.212655));
  EXPECT_DOUBLE_EQ(image.AddError({0, 1, 0}, {0, 0, 0}), std::sqrt(0.212655) + std::sqrt(0.715158));
}
