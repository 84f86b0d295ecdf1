/*
 * Writes and recognises the 128-byte header of Scorpion GMX 160 x 200 files: a four-byte
 * signature, then zero at offset 4. A written header has zeros everywhere else.
 */
#include "platforms/zx/CvPlatformScorpionGMX.h"

#include <algorithm>

#include "core/CvExceptions.h"

namespace CvPlatformScorpionGMX {

namespace {
constexpr uint8_t Signature[4] = {0x47, 0x4D, 0x58, 0x0F};  // "GMX", 0x0F
}  // namespace

void InitScorpionGMXHeader(std::span<uint8_t> ADest) {
  if (ADest.size() < size_t(ScorpionGMXHeaderSize)) RaiseInternalError();
  std::fill_n(ADest.begin(), ScorpionGMXHeaderSize, uint8_t(0));
  std::copy(std::begin(Signature), std::end(Signature), ADest.begin());
  // Already zero after the fill; IsScorpionGMXHeader requires this byte to be 0.
  ADest[4] = 0;
}

bool IsScorpionGMXHeader(std::span<const uint8_t> AData) {
  if (AData.size() < 5) return false;
  return std::equal(std::begin(Signature), std::end(Signature), AData.begin()) && AData[4] == 0;
}

}  // namespace CvPlatformScorpionGMX
