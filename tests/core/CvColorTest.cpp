/*
 * Tests for the colour record TCvColor and the sRGB transfer helpers around it. They cover
 * clamping and rounding from linear light, both branches of the transfer curve, and the validity
 * flags that let one form be kept while the others are derived on demand. They also cover
 * luminance and gray, the HSL and Lab round trips, and the range and average helpers on
 * TCvLinRGBColor. Each colour keeps the form it was set from exactly, and the other forms are
 * computed from it when read.
 */
#include "core/CvColor.h"
#include "core/CvRound.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CvColor, LinearOutOfRangeClampsAndRoundsToSRGB) {
  TCvColor c;
  c.InitLinRGBValues(1.2, -0.1, 0.5);
  // Worked example: 1.2 clamps to 255 and -0.1 clamps to 0, while 0.5 maps to 187.516 on the byte
  // scale and rounds to 188.
  EXPECT_EQ(c.GetStdRGB(), StdRGBColor(255, 0, 188));
  EXPECT_NEAR(LinearToSRGB(0.5), 187.516, 0.001);
}

TEST(CvColor, SRGBAndLinearFormsKeepTheirOrigin) {
  TCvColor fromLinear, fromBytes;
  fromLinear.InitLinRGBValues(0.5, 0.5, 0.5);
  fromBytes.InitStdRGBBytes(188, 188, 188);
  // Both colours show byte 188, but their linear forms differ: the one set from linear keeps
  // exactly 0.5, and the one set from bytes gets the curve value of 188, which is 0.50289.
  EXPECT_EQ(fromLinear.GetStdRGB(), fromBytes.GetStdRGB());
  EXPECT_DOUBLE_EQ(fromLinear.GetLinRGB().R, 0.5);
  EXPECT_NEAR(fromBytes.GetLinRGB().R, 0.50289, 0.00001);
  EXPECT_DOUBLE_EQ(fromBytes.GetLinRGB().R, SRGBToLinear(188));
}

TEST(CvColor, TransferFunctionMatchesBothBranches) {
  // Byte 10 lies on the straight segment of the curve, so it is simply divided by 255 and then by
  // 12.92.
  EXPECT_DOUBLE_EQ(SRGBToLinear(10), 10 / 255.0 / 12.92);
  EXPECT_NEAR(SRGBToLinear(255), 1.0, 1e-15);
  // Level 7, which LinearToSRGB3 returns for any input of 1 or above, maps to the same linear
  // value as byte 255.
  EXPECT_DOUBLE_EQ(SRGB3ToLinear(7), SRGBToLinear(255));
  EXPECT_DOUBLE_EQ(LinearToSRGB(0.001), 12.92 * 0.001 * 255);
  // Every byte must survive the trip to linear and back after rounding.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(CvRound(LinearToSRGB(SRGBToLinear(b))), b);
  EXPECT_EQ(LinearToSRGB3(-1.0), 0);
  EXPECT_EQ(LinearToSRGB3(2.0), 7);
  EXPECT_EQ(LinearToSRGB3(SRGB3ToLinear(5)), 5);
}

TEST(CvColor, SettersWithTheCurrentValueKeepTheCaches) {
  TCvColor c;
  c.InitStdRGBBytes(10, 200, 30);
  c.GetLinRGB();
  c.GetLuminance();
  c.GetGray();
  c.SetStdRGB(StdRGBColor(10, 200, 30));
  // Setting the value the colour already holds leaves the derived caches valid.
  EXPECT_TRUE(c.LinRGBValid && c.LuminanceValid && c.GrayValid);
  c.SetLinRGB(c.GetLinRGB());
  EXPECT_TRUE(c.StdRGBValid && c.LuminanceValid && c.GrayValid);
  c.SetStdRGB(StdRGBColor(11, 200, 30));
  // A different byte drops every derived form, so each is recomputed from the new sRGB value on
  // the next read.
  EXPECT_FALSE(c.LinRGBValid || c.LuminanceValid || c.GrayValid);
}

TEST(CvColor, SetGrayKeepsSkipButInitGrayClearsIt) {
  TCvColor c;
  c.InitStdRGBBytes(1, 2, 3);
  c.Skip = true;
  c.UsageCount = 7;
  // SetGray keeps the Skip flag and UsageCount, while InitGray resets Skip and still keeps
  // UsageCount.
  c.SetGray(0.25);
  EXPECT_TRUE(c.Skip);
  EXPECT_EQ(c.UsageCount, 7);
  c.InitGray(0.25);
  EXPECT_FALSE(c.Skip);
  EXPECT_EQ(c.UsageCount, 7);
}

TEST(CvColor, LuminanceAndGray) {
  TCvColor white, green;
  white.InitStdRGBBytes(255, 255, 255);
  green.InitStdRGBBytes(0, 255, 0);
  EXPECT_NEAR(white.GetLuminance(), 1.0, 1e-12);
  // Green at full strength has a linear value of 1, so its luminance is just the green weight of
  // the luminance sum.
  EXPECT_NEAR(green.GetLuminance(), 0.715158, 1e-12);
  EXPECT_EQ(white.GetGray(), 255);
  TCvColor c;
  c.InitStdRGBBytes(200, 100, 50);
  // MakeGray returns the luminance and puts it into every linear channel, which makes the colour
  // gray; the low byte of the quad then equals the gray byte.
  const double l = c.MakeGray();
  EXPECT_DOUBLE_EQ(c.GetLinRGB().R, l);
  EXPECT_TRUE(c.IsGray());
  EXPECT_EQ(c.ToRGBQuad() & 0xFF, c.GetGray());
}

TEST(CvColor, HSLOfGrayAndBack) {
  TCvColor c;
  c.InitLinRGBValues(0.3, 0.3, 0.3);
  // HSL is packed into a TCvLinRGBColor as hue, saturation and lightness; a gray has zero hue and
  // saturation, and its lightness equals its channel value.
  EXPECT_EQ(c.GetHSL(), LinRGBColor(0, 0, 0.3));
  c.SetHSL(LinRGBColor(0.5, 0, 0.7));
  // With saturation 0 the hue of 0.5 is ignored, and all three channels take the lightness 0.7.
  EXPECT_EQ(c.GetLinRGB(), LinRGBColor(0.7, 0.7, 0.7));
  // A hue round trip through a saturated colour.
  c.InitLinRGBValues(0.8, 0.2, 0.4);
  const TCvLinRGBColor hsl = c.GetHSL();
  TCvColor d;
  // d starts as black, so SetHSL has to replace every channel to pass.
  d.InitLinRGBValues(0, 0, 0);
  d.SetHSL(hsl);
  EXPECT_NEAR(d.GetLinRGB().R, 0.8, 1e-12);
  EXPECT_NEAR(d.GetLinRGB().G, 0.2, 1e-12);
  EXPECT_NEAR(d.GetLinRGB().B, 0.4, 1e-12);
}

TEST(CvColor, LabOfWhiteAndBlackAndRoundTrip) {
  TCvColor c;
  c.InitLinRGBValues(1, 1, 1);
  // Lab is packed as L, a and b in R, G and B; white gives L 100 with a and b near zero.
  TCvLinRGBColor lab = c.GetLab();
  EXPECT_NEAR(lab.R, 100, 1e-3);
  EXPECT_NEAR(lab.G, 0, 0.01);
  EXPECT_NEAR(lab.B, 0, 0.01);
  c.InitLinRGBValues(0, 0, 0);
  EXPECT_NEAR(c.GetLab().R, 0, 1e-12);
  c.InitLinRGBValues(0.2, 0.5, 0.1);
  lab = c.GetLab();
  TCvColor d;
  d.InitLinRGBValues(0, 0, 0);
  d.SetLab(lab);
  EXPECT_NEAR(d.GetLinRGB().G, 0.5, 1e-5);
  // SetLab stores only the linear form, and the sRGB form stays unset until it is read.
  EXPECT_TRUE(d.LinRGBValid && !d.StdRGBValid);
}

TEST(CvColor, ReadingAnEmptyRecordIsAnInternalError) {
  TCvColor c;
  // An all-zero record has no valid form, so both getters throw instead of returning a value.
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  EXPECT_THROW(c.GetStdRGB(), Exception);
  EXPECT_THROW(c.GetLinRGB(), Exception);
}

TEST(CvColor, ExtendRangeAndAverage) {
  // The minimum starts at 1 and the maximum at 0, so the first ExtendRange replaces every channel
  // of both.
  TCvLinRGBColor mn{1, 1, 1}, mx{0, 0, 0};
  LinRGBColor(0.2, 0.5, 0.9).ExtendRange(mn, mx);
  LinRGBColor(0.4, 0.1, 0.9).ExtendRange(mn, mx);
  EXPECT_EQ(mn, LinRGBColor(0.2, 0.1, 0.9));
  EXPECT_EQ(mx, LinRGBColor(0.4, 0.5, 0.9));
  EXPECT_EQ(LinRGBAverage({0, 1, 0.5}, {1, 0, 0.5}), LinRGBColor(0.5, 0.5, 0.5));
}
