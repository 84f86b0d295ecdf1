#pragma once
// A read-only view of bytes that belong to a load source. Readers keep views
// instead of raw pointers into the file, and every read goes through a check,
// so a header that claims more than the file holds ends in an exception
// (ETruncatedData) instead of a read outside the buffer. Offsets and counts
// are 64-bit signed: sizes computed from header fields (products of 32-bit
// values) cannot wrap, and a negative result is caught like any other.
#include <cstdint>
#include <cstring>

#include "core/CvExceptions.h"

// A reader asked for bytes the file does not have.
class ETruncatedData : public Exception {
public:
  ETruncatedData() : Exception("The file is truncated or damaged") {}
};

[[noreturn]] inline void RaiseTruncatedData() { throw ETruncatedData(); }

class TCvByteView {
public:
  constexpr TCvByteView() = default;
  // ASize bytes at AData; a negative size, or a null AData with a size, is an internal error.
  TCvByteView(const uint8_t* AData, int64_t ASize) : FData(AData), FSize(ASize) {
    if (ASize < 0 || (!AData && ASize != 0)) RaiseInternalError();
  }

  const uint8_t* Data() const noexcept { return FData; }
  int64_t Size() const noexcept { return FSize; }
  bool Empty() const noexcept { return FSize == 0; }

  // True when ACount bytes exist at AOffset (never raises).
  bool Has(int64_t AOffset, int64_t ACount) const noexcept {
    return AOffset >= 0 && ACount >= 0 && AOffset <= FSize && ACount <= FSize - AOffset;
  }
  // ACount bytes at AOffset; ETruncatedData when any lies outside the view.
  const uint8_t* Ptr(int64_t AOffset, int64_t ACount) const {
    if (!Has(AOffset, ACount)) RaiseTruncatedData();
    return FData + AOffset;
  }
  TCvByteView Sub(int64_t AOffset, int64_t ACount) const { return TCvByteView(Ptr(AOffset, ACount), ACount); }
  // From AOffset to the end.
  TCvByteView From(int64_t AOffset) const {
    if (AOffset < 0 || AOffset > FSize) RaiseTruncatedData();
    return TCvByteView(FData + AOffset, FSize - AOffset);
  }

  uint8_t Byte(int64_t AOffset) const { return *Ptr(AOffset, 1); }
  uint8_t operator[](int64_t AOffset) const { return Byte(AOffset); }
  uint16_t Word(int64_t AOffset) const {  // little-endian
    const uint8_t* p = Ptr(AOffset, 2);
    return uint16_t(p[0] | (p[1] << 8));
  }
  uint16_t WordBE(int64_t AOffset) const {
    const uint8_t* p = Ptr(AOffset, 2);
    return uint16_t((p[0] << 8) | p[1]);
  }
  uint32_t LongWord(int64_t AOffset) const {  // little-endian
    const uint8_t* p = Ptr(AOffset, 4);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }
  uint32_t LongWordBE(int64_t AOffset) const {
    const uint8_t* p = Ptr(AOffset, 4);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  }
  // True when the view holds ASize bytes equal to ABytes at AOffset (never raises).
  bool Matches(int64_t AOffset, const void* ABytes, int64_t ASize) const noexcept {
    return Has(AOffset, ASize) && (ASize == 0 || std::memcmp(FData + AOffset, ABytes, size_t(ASize)) == 0);
  }

  // Sequential use: the view is a cursor whose start moves forward.
  // The first ACount bytes, removed from the view.
  TCvByteView TakeFront(int64_t ACount) {
    TCvByteView result = Sub(0, ACount);
    FData += ACount;
    FSize -= ACount;
    return result;
  }
  uint8_t TakeByte() { return *TakeFront(1).Data(); }
  void Skip(int64_t ACount) { TakeFront(ACount); }

private:
  const uint8_t* FData = nullptr;
  int64_t FSize = 0;
};
