/*
 * Byte-at-a-time readers over a memory buffer. There are three escape-coded run-length readers
 * (value then count, count then value, and count then value read backwards from the end), a
 * PackBits reader, a little-endian plain reader and a zero-terminated string reader. Each reader
 * keeps a Position and a Remaining count and returns false once the data runs out or a zero-length
 * run ends it. The escape readers share the cursor's Start and TakeRun, so a run found by one
 * ReadByte call is handed out one byte per later call.
 */
#include "app/sources/CvByteReaders.h"

#include <algorithm>
#include <cstring>

namespace {

// A start offset clamped into the data, so that no cursor points outside it.
int32_t ClampOffset(int32_t ASize, int32_t AOffset) {
  // std::clamp needs lo <= hi, which is why a negative size becomes 0. For example, size 10 with
  // offset 14 gives 10, leaving nothing to read.
  return std::clamp(AOffset, 0, std::max(ASize, 0));
}

// A stored run count turned into the run length; 0 means the data ends.
int32_t RunLength(uint8_t AStored, bool ACountPlusOne, int32_t AZeroCount) {
  // With ACountPlusOne a stored 0 means a run of 1 and 255 a run of 256, so Count is 0 only for a
  // stored 0 without it. AZeroCount then stands in, and 0 or a negative value ends the data.
  const int32_t Count = int32_t(AStored) + (ACountPlusOne ? 1 : 0);
  if (Count != 0) return Count;
  return std::max(AZeroCount, 0);
}

}  // namespace

// ---------------------------------------------------------------------------

void TCvEscapeRleCursor::Start(const uint8_t* APosition, int32_t ARemaining, uint8_t AEscape, int32_t AZeroCount,
                               bool ACountPlusOne) {
  Position = APosition;
  // A null start leaves nothing to read, whatever ARemaining says.
  Remaining = APosition != nullptr ? ARemaining : 0;
  Escape = AEscape;
  ZeroCount = AZeroCount;
  CountPlusOne = ACountPlusOne;
  RunValue = 0;
  RunCount = 0;
}

// Hands out one pending run byte. It returns false when no run is left, and the caller then reads
// the data.
bool TCvEscapeRleCursor::TakeRun(uint8_t& AByte) {
  if (RunCount < 1) return false;
  AByte = RunValue;
  --RunCount;
  return true;
}

// ---------------------------------------------------------------------------

void TCvRleReader::Init(const uint8_t* AData, int32_t ASize, uint8_t AEscape, int32_t AZeroCount, int32_t AOffset,
                        bool ACountPlusOne) {
  const int32_t Offset = ClampOffset(ASize, AOffset);
  // Reading goes forward from the clamped offset. For example, size 10 with offset 4 leaves 6
  // bytes.
  Start(AData != nullptr ? AData + Offset : nullptr, std::max(ASize, 0) - Offset, AEscape, AZeroCount, ACountPlusOne);
}

bool TCvRleReader::ReadByte(uint8_t& AByte) {
  if (TakeRun(AByte)) return true;
  if (Remaining <= 0) return false;
  const uint8_t Byte = *Position++;
  --Remaining;
  if (Byte != Escape) {
    AByte = Byte;
    return true;
  }
  // An escape must be followed by a value and a count. A cut-off escape ends the data, so later
  // calls also fail.
  if (Remaining < 2) {
    Remaining = 0;
    return false;
  }
  // The layout is escape, value, count. For example, escape, 0x41, 3 yields 0x41 now, and two more
  // come from RunCount.
  RunValue = Position[0];
  const int32_t Count = RunLength(Position[1], CountPlusOne, ZeroCount);
  Position += 2;
  Remaining -= 2;
  if (Count == 0) {
    Remaining = 0;
    return false;
  }
  AByte = RunValue;
  RunCount = Count - 1;
  return true;
}

// ---------------------------------------------------------------------------

void TCvRleCountFirstReader::Init(const uint8_t* AData, int32_t ASize, uint8_t AEscape, int32_t AZeroCount, int32_t AOffset,
                        bool ACountPlusOne) {
  const int32_t Offset = ClampOffset(ASize, AOffset);
  Start(AData != nullptr ? AData + Offset : nullptr, std::max(ASize, 0) - Offset, AEscape, AZeroCount, ACountPlusOne);
}

bool TCvRleCountFirstReader::ReadByte(uint8_t& AByte) {
  if (TakeRun(AByte)) return true;
  if (Remaining <= 0) return false;
  const uint8_t Byte = *Position++;
  --Remaining;
  if (Byte != Escape) {
    AByte = Byte;
    return true;
  }
  // Here the layout is escape, count, value. A run whose value byte is missing ends the data.
  if (Remaining <= 0) return false;
  const int32_t Count = RunLength(*Position++, CountPlusOne, ZeroCount);
  --Remaining;
  if (Count == 0 || Remaining <= 0) {
    RunCount = 0;
    Remaining = 0;
    return false;
  }
  RunValue = *Position++;
  --Remaining;
  AByte = RunValue;
  RunCount = Count - 1;
  return true;
}

// Takes the next byte as it stands, with no escape handling and no regard to a pending run.
bool TCvRleCountFirstReader::ReadRawByte(uint8_t& AByte) {
  if (Remaining <= 0) return false;
  AByte = *Position++;
  --Remaining;
  return true;
}

// ---------------------------------------------------------------------------

void TCvRleBackwardReader::Init(const uint8_t* AData, int32_t ASize, uint8_t AEscape, int32_t AZeroCount,
                                int32_t AOffset, bool ACountPlusOne) {
  const int32_t Size = std::max(ASize, 0);
  const int32_t Offset = ClampOffset(ASize, AOffset);
  // Position starts just past the last byte and moves down to the offset. For example, size 10
  // with offset 4 reads bytes 9 down to 4.
  Start(AData != nullptr ? AData + Size : nullptr, Size - Offset, AEscape, AZeroCount, ACountPlusOne);
}

bool TCvRleBackwardReader::ReadByte(uint8_t& AByte) {
  if (TakeRun(AByte)) return true;
  if (Remaining <= 0) return false;
  const uint8_t Byte = *--Position;
  --Remaining;
  if (Byte != Escape) {
    AByte = Byte;
    return true;
  }
  if (Remaining <= 0) return false;
  // Read backwards, the bytes lie in memory as value, count, escape.
  const int32_t Count = RunLength(*--Position, CountPlusOne, ZeroCount);
  --Remaining;
  if (Count == 0 || Remaining <= 0) {
    RunCount = 0;
    Remaining = 0;
    return false;
  }
  RunValue = *--Position;
  --Remaining;
  AByte = RunValue;
  RunCount = Count - 1;
  return true;
}

// ---------------------------------------------------------------------------

void TCvPackBitsReader::Init(const uint8_t* AData, int32_t ASize, int32_t AOffset, TCvPackBits128 AControl128) {
  const int32_t Offset = ClampOffset(ASize, AOffset);
  Position = AData != nullptr ? AData + Offset : nullptr;
  Remaining = AData != nullptr ? std::max(ASize, 0) - Offset : 0;
  LiteralCount = 0;
  RepeatCount = 0;
  RepeatValue = 0;
  Control128 = AControl128;
}

bool TCvPackBitsReader::ReadByte(uint8_t& AByte) {
  for (;;) {
    if (LiteralCount >= 1) {
      // Literal bytes cut off by the end of the data fail with LiteralCount still pending.
      if (Remaining <= 0) return false;
      AByte = *Position++;
      --Remaining;
      --LiteralCount;
      return true;
    }
    if (RepeatCount > 0) {
      AByte = RepeatValue;
      --RepeatCount;
      return true;
    }
    if (Remaining <= 0) return false;
    const uint8_t Control = *Position++;
    --Remaining;
    // Controls 0 to 127 copy Control + 1 literal bytes, and 129 to 255 repeat the next byte 257 -
    // Control times, so 254 gives 3. Under NoOp, 128 is skipped; otherwise it repeats 129 times.
    if (Control < 128) {
      LiteralCount = Control + 1;
    } else if (Control == 128 && Control128 == TCvPackBits128::NoOp) {
      continue;
    } else {
      if (Remaining <= 0) return false;
      RepeatCount = 257 - Control;
      RepeatValue = *Position++;
      --Remaining;
    }
  }
}

// ---------------------------------------------------------------------------

void TCvByteReader::Init(const uint8_t* AData, int32_t ASize) {
  Position = AData;
  Remaining = AData != nullptr ? std::max(ASize, 0) : 0;
}

bool TCvByteReader::ReadByte(uint8_t& AByte) {
  if (Remaining < 1) return false;
  AByte = *Position++;
  --Remaining;
  return true;
}

bool TCvByteReader::ReadWord(uint16_t& AWord) {
  if (Remaining < 2) return false;
  // Little-endian, so the bytes 0x34, 0x12 give 0x1234.
  AWord = uint16_t(Position[0] | (Position[1] << 8));
  Position += 2;
  Remaining -= 2;
  return true;
}

bool TCvByteReader::ReadLongWord(uint32_t& AValue) {
  if (Remaining < 4) return false;
  AValue = uint32_t(Position[0]) | (uint32_t(Position[1]) << 8) | (uint32_t(Position[2]) << 16) |
           (uint32_t(Position[3]) << 24);
  Position += 4;
  Remaining -= 4;
  return true;
}

bool TCvByteReader::ReadBuffer(void* ADest, int32_t ACount) {
  // A request longer than the data reads nothing and leaves the position as it was.
  if (ACount < 0 || Remaining < ACount) return false;
  if (ACount > 0) std::memcpy(ADest, Position, size_t(ACount));
  Position += ACount;
  Remaining -= ACount;
  return true;
}

// Gives a pointer into the data instead of copying it. On failure P is null and nothing is
// consumed.
bool TCvByteReader::GetPointer(const uint8_t*& P, int32_t ACount) {
  if (ACount < 0 || Remaining < ACount) {
    P = nullptr;
    return false;
  }
  P = Position;
  Position += ACount;
  Remaining -= ACount;
  return true;
}

void TCvByteReader::Skip(int32_t ACount) {
  // A reader already skipped past the end stays there.
  if (Remaining < 0) return;
  if (ACount >= 0 && ACount <= Remaining) {
    Position += ACount;
    Remaining -= ACount;
    return;
  }
  // Past the end: stay at the end and refuse every later read, even of 0 bytes.
  Position += Remaining;
  Remaining = -1;
}

// ---------------------------------------------------------------------------

std::string ReadNullTerminatedString(const uint8_t*& P, int32_t& ARemaining) {
  std::string Result;
  // Stops at a zero byte or at the end. The zero is consumed but not stored, and without one the
  // string runs to the end of the data.
  while (ARemaining > 0 && *P != 0) {
    Result.push_back(char(*P));
    ++P;
    --ARemaining;
  }
  if (ARemaining > 0) {
    ++P;
    --ARemaining;
  }
  return Result;
}
