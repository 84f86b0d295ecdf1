/*
 * Checks TBitmap32: rows stored top-down with no padding, resizing that clears only when the size
 * changes, clipped fills, bounds-checked pixel access, alpha reset, and Assign giving an
 * independent copy.
 */
#include "platform/CvBitmap32.h"

#include <gtest/gtest.h>

TEST(TBitmap32, RowsFromTheTopWithoutPadding) {
  TBitmap32 B(3, 2);
  B.SetPixel(2, 0, 0xFF112233);
  B.SetPixel(0, 1, 0x80445566);
  EXPECT_EQ(B.Bits()[2], 0xFF112233u);
  // With a width of 3, row 1 starts 3 pixels after Bits(), so rows carry no padding.
  EXPECT_EQ(B.ScanLine(1), B.Bits() + 3);
  EXPECT_EQ(B.ScanLine(1)[0], 0x80445566u);
  EXPECT_EQ(RedComponent(B.GetPixel(2, 0)), 0x11);
  EXPECT_EQ(BlueComponent(B.GetPixel(2, 0)), 0x33);
  EXPECT_EQ(AlphaComponent(B.GetPixel(0, 1)), 0x80);
}

TEST(TBitmap32, SetSizeClearsOnlyOnAChange) {
  TBitmap32 B(2, 2);
  B.Clear(0xFF0000FF);
  // Setting the same size keeps the pixels; the height change below zeroes every pixel.
  B.SetSize(2, 2);
  EXPECT_EQ(B.GetPixel(1, 1), 0xFF0000FFu);
  B.SetHeight(3);
  EXPECT_EQ(B.Width(), 2);
  EXPECT_EQ(B.Height(), 3);
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 2; ++X) EXPECT_EQ(B.GetPixel(X, Y), 0u);
  B.SetWidth(0);
  EXPECT_TRUE(B.Empty());
  EXPECT_THROW(B.SetSize(-1, 1), Exception);
}

TEST(TBitmap32, FillRectIsClippedAndCheckedAccessStaysInside) {
  TBitmap32 B(3, 3);
  // The rectangle's right and bottom edges are exclusive. Clipped, it covers x 0 to 1 and y 1 to
  // 2, which gives the sevens in LWant.
  B.FillRect(-5, 1, 2, 10, 7);
  const TColor32 LWant[3][3] = {{0, 0, 0}, {7, 7, 0}, {7, 7, 0}};
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 3; ++X) EXPECT_EQ(B.GetPixel(X, Y), LWant[Y][X]) << X << "," << Y;
  // Writes outside the bitmap are ignored, and reads outside it return 0.
  B.SetPixelS(3, 0, 9);
  B.SetPixelS(-1, 0, 9);
  EXPECT_EQ(B.GetPixelS(0, 3), 0u);
  EXPECT_EQ(B.GetPixelS(1, 1), 7u);
}

TEST(TBitmap32, ResetAlphaKeepsTheColours) {
  TBitmap32 B(2, 1);
  B.SetPixel(0, 0, 0x00123456);
  B.SetPixel(1, 0, 0x7F654321);
  // Every alpha byte becomes 0xFF and the colour bytes are kept.
  B.ResetAlpha();
  EXPECT_EQ(B.GetPixel(0, 0), 0xFF123456u);
  EXPECT_EQ(B.GetPixel(1, 0), 0xFF654321u);
}

TEST(TBitmap32, AssignCopiesSizeAndPixels) {
  TBitmap32 A(2, 3), B;
  A.SetPixel(1, 2, 5);
  B.Assign(A);
  EXPECT_EQ(B, A);
  // Changing B leaves A untouched, so each bitmap holds its own pixels.
  B.SetPixel(0, 0, 1);
  EXPECT_EQ(A.GetPixel(0, 0), 0u);
}
