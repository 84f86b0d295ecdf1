#pragma once
// Depackers for packed native files: Pack-Ice, the backward LZ format of
// Spectrum 512 SPX files, and LZ4 frames. Every input is untrusted: the
// depackers check each read and copy against the buffers and answer False
// instead of raising.
#include <cstdint>
#include <functional>
#include <memory>

// Bit reader over packed data consumed from its end towards its start.
struct TCvBackwardBitReader {
  const uint8_t* Position = nullptr;  // first byte after the unread data
  int32_t Remaining = 0;              // bytes still unread before Position
  uint32_t Buffer = 0;                // current group of bits
  uint32_t Mask = 0;                  // the bit of Buffer read last
  bool ByteMode = false;              // refill one byte at a time instead of four

  // Each returns False when the data runs out.
  bool ReadBit(uint32_t& ABit);
  // ACount bits (at most 32), the first read being the most significant.
  bool ReadBits(int32_t ACount, uint32_t& AValue);
  // Counts 1-bits up to a 0-bit, at most AMax; the 0-bit is consumed unless AMax ones were read.
  bool ReadUnary(int32_t AMax, uint32_t& AValue);
  bool ReadIceLiteralCount(uint32_t& ACount);
  bool ReadIceCopyLength(uint32_t& ALength);
  bool ReadIceOffset(uint32_t& AOffset);
  bool ReadBackwardCount(uint32_t& AValue);
};

// Unpacked sizes above this are refused, so that a damaged header never
// makes a caller allocate gigabytes.
constexpr uint32_t CvIceMaxUnpackedSize = 64u * 1024u * 1024u;

// A Pack-Ice header: "Ice!" or "ICE!", a packed size that covers at least the
// 12-byte header and fits in ASize, an unpacked size of 1..CvIceMaxUnpackedSize.
bool IsIceHeader(const uint8_t* AData, int32_t ASize);
// The byte-mode signature "ICE!".
bool IsIce8BitHeader(const uint8_t* AData, int32_t ASize);
// The unpacked size field of a Pack-Ice header (the caller has checked it with IsIceHeader).
uint32_t GetIceUnpackedSize(const uint8_t* AData);

// Unpacks a Pack-Ice file into ADest, which must be exactly the header's unpacked size.
bool DepackIce(TCvBackwardBitReader& AReader, const uint8_t* AData, int32_t ASize, uint8_t* ADest,
               int32_t ADestSize);
// Unpacks the backward LZ format (unpacked size, packed size, bit stream) into
// ADest, which must be exactly the header's unpacked size.
bool DepackBackward(TCvBackwardBitReader& AReader, const uint8_t* AData, int32_t ASize, uint8_t* ADest,
                    int32_t ADestSize);

// Receives decoded bytes in order; answers False to stop decoding.
using TCvLz4OutputProc = std::function<bool(const uint8_t* AData, int32_t ASize)>;

// State of the LZ4 decoder; the buffers exist only while DecodeLz4Frame runs.
struct TCvLz4History {
  std::unique_ptr<uint8_t[]> History;  // WindowSize bytes of the most recent output
  int32_t WindowSize = 0;
  int32_t Filled = 0;                  // bytes of History in use
  std::unique_ptr<uint8_t[]> Scratch;  // 65,535 bytes for match copies
};

// Decodes LZ4 frames, one after another, handing the bytes to AOutput.
// Header, block and content checksums are skipped, not verified.
bool DecodeLz4Frame(TCvLz4History& AState, const uint8_t* AData, int32_t ASize, const TCvLz4OutputProc& AOutput);
// The decoder's single way of emitting bytes: hands them to AOutput and keeps the history.
bool Lz4WriteOutput(TCvLz4History& AState, const uint8_t* AData, int32_t ASize, const TCvLz4OutputProc& AOutput);
