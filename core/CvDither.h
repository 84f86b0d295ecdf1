#pragma once
// The error-diffusion kernels and the ordered (Bayer) threshold matrices.
// Both are compile-time tables: the dithering loops are instantiated per
// method, so each kernel's offsets and weights end up as constants.
#include <array>
#include <cstdint>

#include "core/CvDestEngineOptions.h"

// One neighbour of an error-diffusion kernel: it receives error * Weight /
// Divisor. DX is along the scanning direction, DY downwards.
struct TCvKernelTap {
  int32_t DX, DY, Weight;
};

struct TCvDitherKernel {
  int32_t Divisor;
  int32_t Count;
  std::array<TCvKernelTap, 12> Taps;
};

// Indexed by TCvDitherMethod; methods without diffusion have no taps.
inline constexpr std::array<TCvDitherKernel, CvDitherMethodCount> CvDitherKernels{{
    {1, 0, {}},  // None
    {16, 4, {{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}}},  // Floyd-Steinberg
    {48, 12, {{{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},  // Jarvis, Judice & Ninke
               {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}}},
    {32, 7, {{{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}}},  // Burkes
    {32, 10, {{{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},  // Sierra
               {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}}},
    {16, 7, {{{1, 0, 4}, {2, 0, 3}, {-2, 1, 1}, {-1, 1, 2}, {0, 1, 3}, {1, 1, 2}, {2, 1, 1}}}},  // Two-row Sierra
    {4, 3, {{{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}}}},  // Sierra Lite
    {42, 12, {{{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},  // Stucki
               {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}}},
    // Atkinson spreads only six eighths of the error.
    {8, 6, {{{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}}},
    {1, 0, {}},  // the ordered methods diffuse nothing
    {1, 0, {}},
    {1, 0, {}},
    {1, 0, {}},
}};

constexpr const TCvDitherKernel& DitherKernel(TCvDitherMethod AMethod) {
  return CvDitherKernels[static_cast<uint8_t>(AMethod)];
}

// Calls AFn.template operator()<M>() for the error-diffusion method M of
// AMethod; other methods spread nothing and call nothing.
template <class TFn>
inline void WithDiffusionMethod(TCvDitherMethod AMethod, TFn&& AFn) {
  using enum TCvDitherMethod;
  switch (AMethod) {
    case dmFloydSteinberg: AFn.template operator()<dmFloydSteinberg>(); break;
    case dmJarvisJudiceNinke: AFn.template operator()<dmJarvisJudiceNinke>(); break;
    case dmBurkes: AFn.template operator()<dmBurkes>(); break;
    case dmSierra: AFn.template operator()<dmSierra>(); break;
    case dmTwoRowSierra: AFn.template operator()<dmTwoRowSierra>(); break;
    case dmSierraLite: AFn.template operator()<dmSierraLite>(); break;
    case dmStucki: AFn.template operator()<dmStucki>(); break;
    case dmAtkinson: AFn.template operator()<dmAtkinson>(); break;
    default: break;
  }
}

// Calls AFn.template operator()<M>() once: M is AMethod for an
// error-diffusion method, dmNone (no taps) for the others. A pass that runs
// its whole loop inside gets the kernel inline at every pixel.
template <class TFn>
inline void WithKernel(TCvDitherMethod AMethod, TFn&& AFn) {
  bool spread = false;
  WithDiffusionMethod(AMethod, [&]<TCvDitherMethod M>() {
    spread = true;
    AFn.template operator()<M>();
  });
  if (!spread) AFn.template operator()<TCvDitherMethod::dmNone>();
}

constexpr bool IsOrderedMethod(TCvDitherMethod AMethod) {
  return AMethod >= TCvDitherMethod::dmOrdered2x2 && AMethod <= TCvDitherMethod::dmOrdered16x16;
}

// log2 of the ordered matrix size of a method (1..4), 0 for the others.
constexpr int32_t OrderedMatrixLog2(TCvDitherMethod AMethod) {
  return IsOrderedMethod(AMethod)
             ? static_cast<int32_t>(AMethod) - static_cast<int32_t>(TCvDitherMethod::dmOrdered2x2) + 1
             : 0;
}

// The Bayer matrix entry M_N(x, y), N = 2^ALog2, x and y already reduced
// modulo N: the bits of a = x xor y and b = y (b = x for N = 16) interleaved
// from the most significant down as a0 b0 a1 b1 ...
constexpr int32_t OrderedMatrixValue(int32_t ALog2, int32_t x, int32_t y) {
  const int32_t a = x ^ y;
  const int32_t b = ALog2 == 4 ? x : y;
  int32_t v = 0;
  for (int32_t i = 0; i < ALog2; ++i) v = (v << 2) | (((a >> i) & 1) << 1) | ((b >> i) & 1);
  return v;
}

// All four matrices, row-major (index y * N + x), filled at compile time.
struct TCvOrderedMatrices {
  std::array<uint8_t, 4> M2{};
  std::array<uint8_t, 16> M4{};
  std::array<uint8_t, 64> M8{};
  std::array<uint8_t, 256> M16{};
};

constexpr TCvOrderedMatrices MakeOrderedMatrices() {
  TCvOrderedMatrices m;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) m.M2[y * 2 + x] = uint8_t(OrderedMatrixValue(1, x, y));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) m.M4[y * 4 + x] = uint8_t(OrderedMatrixValue(2, x, y));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) m.M8[y * 8 + x] = uint8_t(OrderedMatrixValue(3, x, y));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) m.M16[y * 16 + x] = uint8_t(OrderedMatrixValue(4, x, y));
  return m;
}

inline constexpr TCvOrderedMatrices CvOrderedMatrices = MakeOrderedMatrices();

// M_N(X and (N - 1), Y and (N - 1)) for an ordered method (0 for the others).
constexpr int32_t OrderedMatrixAt(TCvDitherMethod AMethod, int32_t X, int32_t Y) {
  switch (OrderedMatrixLog2(AMethod)) {
    case 1: return CvOrderedMatrices.M2[(Y & 1) * 2 + (X & 1)];
    case 2: return CvOrderedMatrices.M4[(Y & 3) * 4 + (X & 3)];
    case 3: return CvOrderedMatrices.M8[(Y & 7) * 8 + (X & 7)];
    case 4: return CvOrderedMatrices.M16[(Y & 15) * 16 + (X & 15)];
    default: return 0;
  }
}
