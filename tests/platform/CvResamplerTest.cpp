#include "platform/CvResampler.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TBitmap32 Noise(int32_t AWidth, int32_t AHeight, uint32_t ASeed) {
  std::mt19937 R(ASeed);
  TBitmap32 B(AWidth, AHeight);
  for (int32_t Y = 0; Y < AHeight; ++Y)
    for (int32_t X = 0; X < AWidth; ++X) B.SetPixel(X, Y, 0xFF000000u | (R() & 0xFFFFFF));
  return B;
}

// A picture equal to its own mirror image, left to right.
TBitmap32 MirrorSymmetric(int32_t AWidth, int32_t AHeight, uint32_t ASeed) {
  TBitmap32 B = Noise(AWidth, AHeight, ASeed);
  for (int32_t Y = 0; Y < AHeight; ++Y)
    for (int32_t X = 0; X < AWidth / 2; ++X) B.SetPixel(AWidth - 1 - X, Y, B.GetPixel(X, Y));
  return B;
}

TBitmap32 Transposed(const TBitmap32& A) {
  TBitmap32 B(A.Height(), A.Width());
  for (int32_t Y = 0; Y < A.Height(); ++Y)
    for (int32_t X = 0; X < A.Width(); ++X) B.SetPixel(Y, X, A.GetPixel(X, Y));
  return B;
}

struct Size {
  int32_t W, H;
};
const Size CTargets[] = {{1, 1}, {2, 3}, {7, 5}, {10, 4}, {16, 16}, {31, 17}, {64, 40}, {200, 3}};

}  // namespace

TEST(LanczosResample, AConstantPictureStaysConstant) {
  for (TColor32 C : {0xFF000000u, 0xFFFFFFFFu, 0xFF7F0180u})
    for (Size S : {Size{1, 1}, Size{13, 9}, Size{100, 3}}) {
      TBitmap32 LSource(S.W, S.H);
      LSource.Clear(C);
      for (Size T : CTargets) {
        const TBitmap32 R = LanczosResize(LSource, T.W, T.H);
        for (int32_t Y = 0; Y < T.H; ++Y)
          for (int32_t X = 0; X < T.W; ++X)
            ASSERT_EQ(R.GetPixel(X, Y), C) << S.W << "x" << S.H << " -> " << T.W << "x" << T.H;
      }
    }
}

TEST(LanczosResample, TheSameSizeIsAnExactCopy) {
  for (Size S : {Size{1, 1}, Size{13, 9}, Size{64, 3}}) {
    const TBitmap32 LSource = Noise(S.W, S.H, 7);
    EXPECT_EQ(LanczosResize(LSource, S.W, S.H), LSource);
  }
}

TEST(LanczosResample, ASymmetricPictureStaysSymmetric) {
  for (Size S : {Size{8, 5}, Size{9, 6}, Size{40, 30}})
    for (Size T : CTargets) {
      const TBitmap32 LSource = MirrorSymmetric(S.W, S.H, uint32_t(S.W));
      for (bool LTransposed : {false, true}) {
        // Transposed, the same picture checks the vertical pass.
        const TBitmap32 R = LTransposed ? Transposed(LanczosResize(Transposed(LSource), T.H, T.W))
                                        : LanczosResize(LSource, T.W, T.H);
        for (int32_t Y = 0; Y < T.H; ++Y)
          for (int32_t X = 0; X < T.W / 2; ++X)
            ASSERT_EQ(R.GetPixel(X, Y), R.GetPixel(T.W - 1 - X, Y))
                << S.W << "x" << S.H << " -> " << T.W << "x" << T.H << (LTransposed ? " transposed" : "");
      }
    }
}

TEST(LanczosResample, AnEvenRampKeepsItsPlace) {
  // Pixel centres map onto each other: shrinking a ramp by 3 gives the ramp
  // value at the centre of each group of three, growing it by 2 the value
  // half way between the source centres.
  TBitmap32 LSource(60, 1);
  for (int32_t X = 0; X < 60; ++X) LSource.SetPixel(X, 0, 0xFF000000u | uint32_t(10 + 4 * X));
  const TBitmap32 LSmall = LanczosResize(LSource, 20, 1);
  for (int32_t X = 3; X < 17; ++X) EXPECT_NEAR(int(LSmall.GetPixel(X, 0) & 0xFF), 10 + 4 * (3 * X + 1), 1) << X;
  const TBitmap32 LLarge = LanczosResize(LSource, 120, 1);
  for (int32_t X = 10; X < 110; ++X) EXPECT_NEAR(int(LLarge.GetPixel(X, 0) & 0xFF), 10 + 2 * X - 1, 1) << X;
}

TEST(LanczosResample, NoAccessOutsideForEverySmallSize) {
  // Bitmaps own exactly their pixels, so the sanitizer sees any stray access.
  for (int32_t SW = 1; SW <= 9; ++SW)
    for (int32_t SH = 1; SH <= 9; ++SH) {
      const TBitmap32 LSource = Noise(SW, SH, uint32_t(SW * 10 + SH));
      for (int32_t DW = 1; DW <= 9; ++DW)
        for (int32_t DH = 1; DH <= 9; ++DH) {
          const TBitmap32 R = LanczosResize(LSource, DW, DH);
          for (int32_t Y = 0; Y < DH; ++Y)
            for (int32_t X = 0; X < DW; ++X) ASSERT_EQ(AlphaComponent(R.GetPixel(X, Y)), 0xFF);
        }
    }
}

TEST(LanczosResample, DrawsOnlyThePartOfTheRectangleInsideTheTarget) {
  const TBitmap32 LSource = Noise(30, 20, 3);
  // The whole placement, then the same placement shifted so it sticks out on every side.
  const TBitmap32 LFull = LanczosResize(LSource, 16, 12);
  TBitmap32 LTarget(10, 8);
  LTarget.Clear(0x12345678);
  LanczosResample(LSource, LTarget, TRect{-3, -2, 13, 10}, nullptr);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 10; ++X) ASSERT_EQ(LTarget.GetPixel(X, Y), LFull.GetPixel(X + 3, Y + 2)) << X << "," << Y;
  // A smaller rectangle leaves the pixels around it alone.
  LTarget.Clear(0x12345678);
  LanczosResample(LSource, LTarget, TRect{2, 1, 5, 9}, nullptr);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 10; ++X)
      if (X < 2 || X >= 5 || Y < 1) {
        ASSERT_EQ(LTarget.GetPixel(X, Y), 0x12345678u) << X << "," << Y;
      }
  // Entirely outside, or empty: nothing changes.
  LTarget.Clear(0x12345678);
  LanczosResample(LSource, LTarget, TRect{10, 0, 20, 8}, nullptr);
  LanczosResample(LSource, LTarget, TRect{0, 0, 0, 8}, nullptr);
  LanczosResample(TBitmap32(), LTarget, TRect{0, 0, 10, 8}, nullptr);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 10; ++X) ASSERT_EQ(LTarget.GetPixel(X, Y), 0x12345678u);
}

TEST(LanczosResample, TheCancelFlagStopsIt) {
  const std::atomic<bool> LCancel{true};
  EXPECT_THROW(LanczosResize(Noise(20, 20, 1), 10, 10, &LCancel), EAbort);
}
