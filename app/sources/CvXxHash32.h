#pragma once
// xxHash32, the checksum of LZ4 frames (header, blocks and content), fed in pieces.
#include <cstdint>

class TCvXxHash32 {
public:
  explicit TCvXxHash32(uint32_t ASeed = 0) { Reset(ASeed); }
  void Reset(uint32_t ASeed);
  void Update(const uint8_t* AData, int32_t ASize);
  uint32_t Digest() const;

private:
  uint32_t FSeed = 0;
  uint32_t FAcc[4] = {};
  uint64_t FTotal = 0;
  uint8_t FPending[16] = {};
  int32_t FPendingCount = 0;
};

// The checksum of one block of bytes.
uint32_t CvXxHash32(const uint8_t* AData, int32_t ASize, uint32_t ASeed = 0);
