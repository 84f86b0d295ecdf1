/*
 * Computes a 32-bit xxHash in streaming form: Reset seeds four lane accumulators, Update folds
 * each full 16-byte stripe into them and carries any shorter tail in a pending buffer, and Digest
 * merges the lanes, adds the length and tail, then mixes. Digest is const, so further Update calls
 * may follow it.
 */
#include "app/sources/CvXxHash32.h"

#include <cstring>

namespace {

constexpr uint32_t Prime1 = 0x9E3779B1u;
constexpr uint32_t Prime2 = 0x85EBCA77u;
constexpr uint32_t Prime3 = 0xC2B2AE3Du;
constexpr uint32_t Prime4 = 0x27D4EB2Fu;
constexpr uint32_t Prime5 = 0x165667B1u;

// Callers pass counts from 1 to 31, since a count of 0 would shift by 32.
constexpr uint32_t RotL(uint32_t AValue, int ABits) {
  return (AValue << ABits) | (AValue >> (32 - ABits));
}

// Byte by byte, so the result ignores host byte order and alignment.
inline uint32_t ReadLE32(const uint8_t* P) {
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

inline uint32_t Round(uint32_t AAcc, uint32_t AInput) {
  return RotL(AAcc + AInput * Prime2, 13) * Prime1;
}

}  // namespace

void TCvXxHash32::Reset(uint32_t ASeed) {
  FSeed = ASeed;
  FAcc[0] = ASeed + Prime1 + Prime2;
  FAcc[1] = ASeed + Prime2;
  FAcc[2] = ASeed;
  FAcc[3] = ASeed - Prime1;
  FTotal = 0;
  FPendingCount = 0;
}

void TCvXxHash32::Update(const uint8_t* AData, int32_t ASize) {
  if (ASize <= 0) return;
  FTotal += uint64_t(ASize);
  // Fewer than 16 bytes in all are only buffered: 10 pending plus 5 new gives 15.
  if (FPendingCount + ASize < 16) {
    std::memcpy(FPending + FPendingCount, AData, size_t(ASize));
    FPendingCount += ASize;
    return;
  }
  const uint8_t* P = AData;
  const uint8_t* End = AData + ASize;
  // With 10 pending, 6 new bytes complete one stripe before the main loop.
  if (FPendingCount > 0) {
    const int32_t Fill = 16 - FPendingCount;
    std::memcpy(FPending + FPendingCount, P, size_t(Fill));
    P += Fill;
    for (int I = 0; I < 4; ++I) FAcc[I] = Round(FAcc[I], ReadLE32(FPending + 4 * I));
    FPendingCount = 0;
  }
  while (End - P >= 16) {
    for (int I = 0; I < 4; ++I) FAcc[I] = Round(FAcc[I], ReadLE32(P + 4 * I));
    P += 16;
  }
  FPendingCount = int32_t(End - P);
  if (FPendingCount > 0) std::memcpy(FPending, P, size_t(FPendingCount));
}

uint32_t TCvXxHash32::Digest() const {
  uint32_t H;
  // Inputs under 16 bytes never reach the lanes, so the seed starts the hash.
  if (FTotal >= 16)
    H = RotL(FAcc[0], 1) + RotL(FAcc[1], 7) + RotL(FAcc[2], 12) + RotL(FAcc[3], 18);
  else
    H = FSeed + Prime5;
  H += uint32_t(FTotal);
  const uint8_t* P = FPending;
  const uint8_t* End = FPending + FPendingCount;
  while (End - P >= 4) {
    H = RotL(H + ReadLE32(P) * Prime3, 17) * Prime4;
    P += 4;
  }
  while (P < End) {
    H = RotL(H + *P * Prime5, 11) * Prime1;
    ++P;
  }
  H ^= H >> 15;
  H *= Prime2;
  H ^= H >> 13;
  H *= Prime3;
  H ^= H >> 16;
  return H;
}

uint32_t CvXxHash32(const uint8_t* AData, int32_t ASize, uint32_t ASeed) {
  TCvXxHash32 Hash(ASeed);
  Hash.Update(AData, ASize);
  return Hash.Digest();
}
