#pragma once
// The colour core's one rounding rule: to the nearest integer, halves to the
// even neighbour (the processor's default rounding mode, which we never change).
#include <cmath>
#include <cstdint>

inline int32_t CvRound(double AValue) { return static_cast<int32_t>(std::nearbyint(AValue)); }
inline int64_t CvRound64(double AValue) { return static_cast<int64_t>(std::nearbyint(AValue)); }

// Rounds a value clamped to 0..255 (the rule for sRGB and gray bytes).
inline uint8_t CvRoundByte(double AValue) {
  if (!(AValue > 0.0)) return 0;  // also catches NaN
  if (AValue > 255.0) return 255;
  return static_cast<uint8_t>(std::nearbyint(AValue));
}
