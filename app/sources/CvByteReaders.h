#pragma once
// Small cursors over a block of memory for the packed data of native files.
// Reads answer False, never raise, when the data ends; after a shortage every
// later read answers False too. The reader that uses a cursor decides what a
// premature end means.
#include <cstdint>
#include <string>

// The state shared by the escape-byte run-length cursors.
struct TCvEscapeRleCursor {
  const uint8_t* Position = nullptr;
  int32_t Remaining = 0;
  uint8_t Escape = 0;
  int32_t ZeroCount = 0;     // run length for a stored count of 0; 0: such a count ends the data
  bool CountPlusOne = false; // the stored count is one less than the run length
  uint8_t RunValue = 0;
  int32_t RunCount = 0;      // repetitions still to deliver

protected:
  // Sets the fields for reading from APosition, ARemaining bytes.
  void Start(const uint8_t* APosition, int32_t ARemaining, uint8_t AEscape, int32_t AZeroCount, bool ACountPlusOne);
  // Delivers the next repetition of a pending run; false when none is pending.
  bool TakeRun(uint8_t& AByte);
};

// Escape-byte run-length decoding, run laid out as escape, value, count.
struct TCvRleReader : TCvEscapeRleCursor {
  void Init(const uint8_t* AData, int32_t ASize, uint8_t AEscape, int32_t AZeroCount, int32_t AOffset,
            bool ACountPlusOne);
  bool ReadByte(uint8_t& AByte);
};

// Escape-byte run-length decoding, run laid out as escape, count, value.
struct TCvRleCountFirstReader : TCvEscapeRleCursor {
  void Init(const uint8_t* AData, int32_t ASize, uint8_t AEscape, int32_t AZeroCount, int32_t AOffset,
            bool ACountPlusOne);
  bool ReadByte(uint8_t& AByte);
  // The next byte without run decoding (headers inside the packed stream).
  bool ReadRawByte(uint8_t& AByte);
};

// As TCvRleCountFirstReader, reading from the last byte towards the first;
// the first AOffset bytes of the data are never read.
struct TCvRleBackwardReader : TCvEscapeRleCursor {
  // Position is one past the next byte to read.
  void Init(const uint8_t* AData, int32_t ASize, uint8_t AEscape, int32_t AZeroCount, int32_t AOffset,
            bool ACountPlusOne);
  bool ReadByte(uint8_t& AByte);
};

// What the control byte 128 of a PackBits stream means.
enum class TCvPackBits128 : uint8_t {
  // The next byte repeated 129 times, as for every control byte above 127.
  Repeat129,
  // Nothing: IFF ByteRun1 bodies, whose writers never emit it and whose
  // readers skip it (files made elsewhere rely on that).
  NoOp,
};

// PackBits: a control byte n below 128 is followed by n + 1 literal bytes,
// n above 128 by one byte repeated 257 - n times; 128 as Control128 says.
struct TCvPackBitsReader {
  const uint8_t* Position = nullptr;
  int32_t Remaining = 0;
  int32_t LiteralCount = 0;  // literal bytes still to copy
  int32_t RepeatCount = 0;   // repetitions still to deliver
  uint8_t RepeatValue = 0;
  TCvPackBits128 Control128 = TCvPackBits128::Repeat129;

  void Init(const uint8_t* AData, int32_t ASize, int32_t AOffset,
            TCvPackBits128 AControl128 = TCvPackBits128::Repeat129);
  bool ReadByte(uint8_t& AByte);
};

// Little-endian reads checked against the end; a read that does not fit
// answers False and consumes nothing.
struct TCvByteReader {
  const uint8_t* Position = nullptr;
  int32_t Remaining = 0;  // below 0 once a Skip has passed the end

  void Init(const uint8_t* AData, int32_t ASize);
  bool ReadByte(uint8_t& AByte);
  bool ReadWord(uint16_t& AWord);
  bool ReadLongWord(uint32_t& AValue);
  bool ReadBuffer(void* ADest, int32_t ACount);
  // P := the current position, then ACount bytes are skipped; P := nullptr when fewer remain.
  bool GetPointer(const uint8_t*& P, int32_t ACount);
  // Never moves past the end; a skip beyond it (or backwards) makes every later read False.
  void Skip(int32_t ACount);
};

// The 8-bit text from P up to a zero byte or the end; the zero byte is stepped over.
std::string ReadNullTerminatedString(const uint8_t*& P, int32_t& ARemaining);
