#pragma once
// Scorpion GMX screen files: the 128-byte header of the 160 x 200 file.
// The 640 x 200 file has no header.
#include <cstdint>
#include <span>

namespace CvPlatformScorpionGMX {

constexpr int32_t ScorpionGMXHeaderSize = 128;

// ADest's first 128 bytes := zeros with "GMX", 0x0F at offset 0 and 0 at
// offset 4. A buffer shorter than the header is an internal error.
void InitScorpionGMXHeader(std::span<uint8_t> ADest);
// The signature at offset 0 and 0 at offset 4; the other header bytes are
// not looked at. False for data shorter than 5 bytes.
bool IsScorpionGMXHeader(std::span<const uint8_t> AData);

}  // namespace CvPlatformScorpionGMX
