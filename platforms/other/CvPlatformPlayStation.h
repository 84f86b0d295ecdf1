#pragma once
// The PlayStation TIM header: the kind, the colour lookup table block of the
// paletted kinds and the image block, each checked against the file's size.
#include <cstdint>

namespace CvPlatformPlayStation {

// The kinds of the flags' low four bits.
constexpr uint32_t TimKind15 = 2;
constexpr uint32_t TimKind24 = 3;
constexpr uint32_t TimKind4 = 8;
constexpr uint32_t TimKind8 = 9;

// The bytes that follow the image block, or -1 when the file is not an
// acceptable TIM. Block lengths are worked out in 64 bits: a header of
// 16-bit sizes cannot wrap them onto a small file.
int64_t CheckTimHeader(const uint8_t* AData, int64_t ASize);

}  // namespace CvPlatformPlayStation
