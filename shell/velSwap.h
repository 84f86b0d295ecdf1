#pragma once
// Byte-order swaps for the big-endian numbers of many native formats.
#include <cstdint>

constexpr uint16_t Swap16(uint16_t AValue) {
  return static_cast<uint16_t>((AValue >> 8) | (AValue << 8));
}

// The two 16-bit halves exchanged, each half byte-swapped.
constexpr uint32_t Swap32(uint32_t AValue) {
  return (static_cast<uint32_t>(Swap16(static_cast<uint16_t>(AValue))) << 16) |
         Swap16(static_cast<uint16_t>(AValue >> 16));
}
