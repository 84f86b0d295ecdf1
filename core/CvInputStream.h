#pragma once
// A read-only byte stream over a file's contents held in memory: what the
// palette readers, the file-kind sniffer and the source loader read from.
// The position may be moved anywhere at or after the start; reading past the
// end delivers nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "core/CvExceptions.h"

class TCvInputStream {
public:
  TCvInputStream() = default;
  explicit TCvInputStream(std::vector<uint8_t> AData) : FData(std::move(AData)) {}
  explicit TCvInputStream(std::span<const uint8_t> AData) : FData(AData.begin(), AData.end()) {}

  int64_t Size() const noexcept { return int64_t(FData.size()); }
  int64_t Position() const noexcept { return FPosition; }
  // A negative position is an internal error.
  void SetPosition(int64_t APosition) {
    if (APosition < 0) RaiseInternalError();
    FPosition = APosition;
  }
  // Bytes between the position and the end (0 when the position lies beyond it).
  int64_t Remaining() const noexcept { return std::max<int64_t>(0, Size() - FPosition); }

  // Copies up to ACount bytes and returns how many came; the position advances by that.
  int64_t Read(void* ABuffer, int64_t ACount) noexcept {
    const int64_t N = std::clamp<int64_t>(ACount, 0, Remaining());
    if (N > 0) std::memcpy(ABuffer, FData.data() + FPosition, size_t(N));
    FPosition += N;
    return N;
  }
  // Exactly ACount bytes, else EReadError (the position then stays where it was).
  void ReadBuffer(void* ABuffer, int64_t ACount) {
    if (ACount < 0 || ACount > Remaining()) throw EReadError();
    Read(ABuffer, ACount);
  }
  // The bytes from the position to the end, without moving.
  std::span<const uint8_t> RemainingBytes() const noexcept {
    return std::span<const uint8_t>(FData).subspan(size_t(Size() - Remaining()));
  }

private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};
