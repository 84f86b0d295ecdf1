/*
 * Three decoders turn packed buffers back into bytes. Pack-Ice and the backward LZ format read
 * their bit stream from its last byte towards its first through TCvBackwardBitReader, and they
 * fill the destination from its end down to its start. LZ4 frames are read forwards by
 * TLz4FrameDecoder. Every byte it produces goes through Lz4WriteOutput, which passes it to the
 * caller's callback and keeps a sliding history that matches copy from. DecodeLz4Frame allocates
 * that history for one call and frees it on every exit, and each decoder reports damage by
 * answering false.
 */
#include "app/sources/CvDepack.h"

#include <algorithm>
#include <cstring>


namespace {

// Big-endian: the bytes 00 00 01 02 give 258. The caller must make sure four bytes exist.
inline uint32_t ReadBE32(const uint8_t* P) {
  return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | uint32_t(P[3]);
}

// Little-endian, as LZ4 frame fields are stored.
inline uint32_t ReadLE32(const uint8_t* P) {
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

// Pack-Ice decoding tables.
constexpr int32_t IceLiteralWidths[6] = {1, 2, 2, 3, 8, 15};
// A unary class from 0 to 4 picks the extra width and the base. Class 2 reads one bit, which gives
// length 2 or 3 and so a copy of 4 or 5 bytes.
constexpr int32_t IceLengthWidths[5] = {0, 0, 1, 2, 10};
constexpr uint32_t IceLengthBases[5] = {0, 1, 2, 4, 8};
// Class 0 is 8 bits plus 32 (32..287), class 1 is 5 bits (0..31), and class 2 is 12 bits plus 288
// (288..4383), so the ranges never overlap.
constexpr int32_t IceOffsetWidths[3] = {8, 5, 12};
constexpr uint32_t IceOffsetBases[3] = {32, 0, 288};

// The signature, then the packed size and the unpacked size, each as a big-endian 32-bit field.
constexpr int32_t IceHeaderSize = 12;
// The unpacked size, then the packed size of the bit stream that follows.
constexpr int32_t BackwardHeaderSize = 8;

constexpr uint32_t Lz4Magic = 0x184D2204u;
// Twice the farthest match distance. When the window fills, only its last Lz4MaxOffset bytes are
// kept.
constexpr int32_t Lz4WindowSize = 0x20000;
// LZ4 match offsets are 16-bit, so no match reaches back further than this.
constexpr int32_t Lz4MaxOffset = 65535;

}  // namespace

// ---------------------------------------------------------------------------
// Bit reader

bool TCvBackwardBitReader::ReadBit(uint32_t& ABit) {
  // The mask moves down first, and a refill happens only after the last bit of the group has been
  // used. In word mode the four bytes below Position are read big-endian and the refill starts at
  // bit 31.
  Mask >>= 1;
  if (Mask == 0) {
    if (ByteMode) {
      if (Remaining < 1) return false;
      Position -= 1;
      Remaining -= 1;
      Buffer = *Position;
      Mask = 0x80;
    } else {
      if (Remaining < 4) return false;
      Position -= 4;
      Remaining -= 4;
      Buffer = ReadBE32(Position);
      Mask = 0x80000000u;
    }
  }
  ABit = (Buffer & Mask) != 0 ? 1 : 0;
  return true;
}

// The first bit read is the most significant, so the bits 1, 0, 1 give 5. A count of 0 gives 0 and
// reads nothing.
bool TCvBackwardBitReader::ReadBits(int32_t ACount, uint32_t& AValue) {
  AValue = 0;
  if (ACount < 0 || ACount > 32) return false;
  for (int32_t I = 0; I < ACount; ++I) {
    uint32_t Bit;
    if (!ReadBit(Bit)) return false;
    AValue = (AValue << 1) | Bit;
  }
  return true;
}

// A negative AMax counts as 0. With AMax 4, the bits 1, 1, 0 give 2, while four 1-bits give 4 and
// read no stop bit.
bool TCvBackwardBitReader::ReadUnary(int32_t AMax, uint32_t& AValue) {
  AValue = 0;
  while (AValue < uint32_t(std::max(AMax, 0))) {
    uint32_t Bit;
    if (!ReadBit(Bit)) return false;
    if (Bit == 0) break;
    ++AValue;
  }
  return true;
}

// The count starts at 1, and a wider field is read only while the previous one is all ones. The
// fields 1, 3, 1 (widths 1, 2, 2) give 1 + 1 + 3 + 1 = 6.
bool TCvBackwardBitReader::ReadIceLiteralCount(uint32_t& ACount) {
  ACount = 1;
  for (int32_t I = 0; I < 6; ++I) {
    uint32_t Value;
    if (!ReadBits(IceLiteralWidths[I], Value)) return false;
    ACount += Value;
    if (Value != (1u << IceLiteralWidths[I]) - 1) break;
  }
  return true;
}

// ReadUnary stops at 4, so Class always indexes the five-entry tables. Class 0 gives length 0,
// which DepackIce treats as a short copy.
bool TCvBackwardBitReader::ReadIceCopyLength(uint32_t& ALength) {
  uint32_t Class, Extra;
  if (!ReadUnary(4, Class) || !ReadBits(IceLengthWidths[Class], Extra)) return false;
  ALength = IceLengthBases[Class] + Extra;
  return true;
}

bool TCvBackwardBitReader::ReadIceOffset(uint32_t& AOffset) {
  uint32_t Class, Extra;
  if (!ReadUnary(2, Class) || !ReadBits(IceOffsetWidths[Class], Extra)) return false;
  AOffset = IceOffsetBases[Class] + Extra;
  return true;
}

// A 2-bit selector w picks a field of 4w + 4 bits. Selector 2 reads 12 bits, and the largest value
// is 65535, from 16 bits.
bool TCvBackwardBitReader::ReadBackwardCount(uint32_t& AValue) {
  uint32_t Width;
  if (!ReadBits(2, Width)) return false;
  return ReadBits(int32_t(4 * Width + 4), AValue);
}

// ---------------------------------------------------------------------------
// Pack-Ice

bool IsIceHeader(const uint8_t* AData, int32_t ASize) {
  // The packed size must lie within ASize, and the unpacked size is capped so that a caller can
  // allocate it.
  if (AData == nullptr || ASize < IceHeaderSize) return false;
  if (std::memcmp(AData, "Ice!", 4) != 0 && std::memcmp(AData, "ICE!", 4) != 0) return false;
  const uint32_t Packed = ReadBE32(AData + 4);
  const uint32_t Unpacked = ReadBE32(AData + 8);
  return Packed >= uint32_t(IceHeaderSize) && Packed <= uint32_t(ASize) && Unpacked >= 1 &&
         Unpacked <= CvIceMaxUnpackedSize;
}

// Only the uppercase signature selects byte-wise refills.
bool IsIce8BitHeader(const uint8_t* AData, int32_t ASize) {
  return AData != nullptr && ASize >= 4 && std::memcmp(AData, "ICE!", 4) == 0;
}

// Reads bytes 8..11 without any check.
uint32_t GetIceUnpackedSize(const uint8_t* AData) {
  return ReadBE32(AData + 8);
}

bool DepackIce(TCvBackwardBitReader& AReader, const uint8_t* AData, int32_t ASize, uint8_t* ADest,
               int32_t ADestSize) {
  // ADestSize must equal the unpacked size in the header, because the output is written from its
  // very end.
  if (ASize <= IceHeaderSize || !IsIceHeader(AData, ASize) || ADest == nullptr || ADestSize <= 0 ||
      GetIceUnpackedSize(AData) != uint32_t(ADestSize))
    return false;
  // IsIceHeader has proven Packed <= ASize, and Remaining leaves out the header, so header bytes
  // are never read as data.
  const int32_t Packed = int32_t(ReadBE32(AData + 4));
  TCvBackwardBitReader& R = AReader;
  R.ByteMode = IsIce8BitHeader(AData, ASize);
  R.Position = AData + Packed;
  R.Remaining = Packed - IceHeaderSize;
  R.Buffer = 0;
  R.Mask = 0;

  // The lowest set bit of the last word marks where the data bits end; the
  // bits above it are read first, from the most significant downwards.
  uint32_t Bit;
  // The first read loads the last group. A group of all zeros holds no end marker and is refused.
  if (!R.ReadBit(Bit) || R.Buffer == 0) return false;
  // Buffer and mask shift together, then only the buffer drops the marker. With the marker at bit
  // 3 the mask ends at 0x10000000, so the next ReadBit moves it to bit 27, where the original bit
  // 31 now sits.
  R.Mask = R.ByteMode ? 0x80u : 0x80000000u;
  while ((R.Buffer & 1) == 0) {
    R.Buffer >>= 1;
    R.Mask >>= 1;
  }
  R.Buffer >>= 1;

  // Out is the lowest byte written so far, and it moves down.
  uint8_t* Out = ADest + ADestSize;
  int32_t Written = 0;
  while (Written < ADestSize) {
    if (!R.ReadBit(Bit)) return false;
    // A 1-bit means a literal run comes before the copy; a 0-bit goes straight to the copy.
    if (Bit != 0) {
      uint32_t Count;
      if (!R.ReadIceLiteralCount(Count)) return false;
      // Literal bytes come byte-aligned from the same backward stream, so they move Position and
      // later refills read below them.
      if (Count > uint32_t(ADestSize - Written) || Count > uint32_t(R.Remaining)) return false;
      R.Position -= Count;
      R.Remaining -= int32_t(Count);
      Out -= Count;
      std::memcpy(Out, R.Position, Count);
      Written += int32_t(Count);
      // A full destination ends the data right after the literals, with no copy after them.
      if (Written == ADestSize) return true;
    }
    uint32_t Length, Offset;
    if (!R.ReadIceCopyLength(Length)) return false;
    // Length 0 copies two bytes, with a 6-bit offset or a 9-bit offset plus 64 (64..575).
    if (Length == 0) {
      if (!R.ReadBit(Bit)) return false;
      if (Bit != 0) {
        if (!R.ReadBits(9, Offset)) return false;
        Offset += 64;
      } else if (!R.ReadBits(6, Offset)) {
        return false;
      }
    } else {
      if (!R.ReadIceOffset(Offset)) return false;
      // In byte mode a nonzero offset counts from the end of the copy: length 3 with offset 10
      // becomes 13.
      if (R.ByteMode && Offset != 0) Offset += Length;
    }
    const uint32_t Count = std::min(Length + 2, uint32_t(ADestSize - Written));
    // The source Out + Offset + Count must stay among the bytes already written.
    if (uint64_t(Offset) + Count > uint64_t(Written)) return false;
    // The source lies wholly above the destination: a block copy is right.
    Out -= Count;
    std::memcpy(Out, Out + Offset + Count, Count);
    Written += int32_t(Count);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Backward LZ format

bool DepackBackward(TCvBackwardBitReader& AReader, const uint8_t* AData, int32_t ASize, uint8_t* ADest,
                    int32_t ADestSize) {
  // The first header field must equal ADestSize, because output is written from the end of ADest.
  if (AData == nullptr || ASize <= BackwardHeaderSize || ADestSize < 0 ||
      ReadBE32(AData) != uint32_t(ADestSize))
    return false;
  const uint32_t Packed = ReadBE32(AData + 4);
  // The bit stream must fit after the header; any bytes beyond it are ignored.
  if (Packed > uint32_t(ASize - BackwardHeaderSize)) return false;
  // A destination of size 0 answers true without reading any bits.
  if (ADestSize > 0 && ADest == nullptr) return false;
  TCvBackwardBitReader& R = AReader;
  R.ByteMode = false;
  R.Buffer = 0;
  R.Mask = 0;  // the first ReadBit loads the last word and gives its top bit
  R.Position = AData + BackwardHeaderSize + Packed;
  R.Remaining = int32_t(Packed);

  uint8_t* Out = ADest + ADestSize;
  int32_t Written = 0;
  while (Written < ADestSize) {
    uint32_t Bit;
    if (!R.ReadBit(Bit)) return false;
    if (Bit == 0) {
      uint32_t Count;
      if (!R.ReadBackwardCount(Count)) return false;
      // Unlike Pack-Ice, the literal bytes here are 8-bit fields of the bit stream and are not
      // byte-aligned.
      const int32_t Take = int32_t(std::min(Count, uint32_t(ADestSize - Written)));
      for (int32_t I = 0; I < Take; ++I) {
        uint32_t Value;
        if (!R.ReadBits(8, Value)) return false;
        *--Out = uint8_t(Value);
      }
      Written += Take;
      if (Written == ADestSize) return true;
      // A full-length run is followed by the next flag, not by a copy.
      if (Count == 65535) continue;
    }
    uint32_t Offset, Length;
    // A field of 2 gives a copy of 5 bytes after the +3 below. An offset of 0 would copy from the
    // byte being written, so it is refused.
    if (!R.ReadBackwardCount(Offset) || Offset == 0) return false;
    if (!R.ReadBackwardCount(Length)) return false;
    Length = std::min(Length + 3, uint32_t(ADestSize - Written));
    // An offset at or below Written keeps the source inside the output. Offset 1 repeats the last
    // byte Length times.
    if (Offset > uint32_t(Written)) return false;
    // Byte by byte: an offset below the length repeats a pattern.
    const uint8_t* Source = Out + Offset;
    for (uint32_t I = 0; I < Length; ++I) *--Out = *--Source;
    Written += int32_t(Length);
  }
  return true;
}

// ---------------------------------------------------------------------------
// LZ4 frames

bool Lz4WriteOutput(TCvLz4History& AState, const uint8_t* AData, int32_t ASize, const TCvLz4OutputProc& AOutput) {
  // A size of 0 succeeds without touching the state. Otherwise the history must exist and Filled
  // must lie below the window size.
  if (ASize < 0) return false;
  if (ASize > 0 && (!AState.History || AState.WindowSize != Lz4WindowSize || AState.Filled < 0 ||
                    AState.Filled >= AState.WindowSize))
    return false;
  while (ASize > 0) {
    // The callback runs before the copy into the history. With Filled 131000 and 100 bytes, 72
    // fill the window, the history shifts to Filled 65535, and the other 28 bring it to 65563.
    const int32_t Piece = std::min(ASize, AState.WindowSize - AState.Filled);
    if (!AOutput(AData, Piece)) return false;
    std::memcpy(AState.History.get() + AState.Filled, AData, size_t(Piece));
    AState.Filled += Piece;
    if (AState.Filled == AState.WindowSize) {
      std::memmove(AState.History.get(), AState.History.get() + AState.WindowSize - Lz4MaxOffset, Lz4MaxOffset);
      AState.Filled = Lz4MaxOffset;
    }
    AData += Piece;
    ASize -= Piece;
  }
  return true;
}

namespace {

// One frame being decoded: the input cursor, the frame's flags and limits.
class TLz4FrameDecoder {
public:
  // Both references must outlive the decoder.
  TLz4FrameDecoder(TCvLz4History& AState, const TCvLz4OutputProc& AOutput) : FState(AState), FOutput(AOutput) {}

  // Frames follow one another to the end of the input. A trailing fragment that is not a whole
  // frame fails the whole call.
  bool Decode(const uint8_t* AData, int32_t ASize) {
    FPos = AData;
    FRemaining = ASize;
    do {
      if (!DecodeFrame()) return false;
    } while (FRemaining > 0);
    return true;
  }

private:
  TCvLz4History& FState;
  const TCvLz4OutputProc& FOutput;
  const uint8_t* FPos = nullptr;
  int64_t FRemaining = 0;
  // The content size from the frame descriptor. Emit refuses output beyond it, but a frame that
  // ends short of it is still accepted.
  bool FHasLimit = false;
  uint64_t FLimit = 0;

  bool Emit(const uint8_t* AData, int32_t ASize) {
    if (FHasLimit) {
      if (uint64_t(ASize) > FLimit) return false;
      FLimit -= uint64_t(ASize);
    }
    return Lz4WriteOutput(FState, AData, ASize, FOutput);
  }

  bool DecodeFrame() {
    if (FRemaining < 4 || ReadLE32(FPos) != Lz4Magic) return false;
    FPos += 4;
    FRemaining -= 4;
    if (FRemaining < 1) return false;
    const uint8_t Flags = *FPos++;
    --FRemaining;
    // Version bits 01 are required. Bit 1 must be 0, and bit 0, the dictionary ID flag, is
    // refused.
    if ((Flags & 0x02) != 0 || (Flags >> 6) != 1 || (Flags & 0x01) != 0) return false;
    // Each frame starts with an empty history, so its matches cannot reach into an earlier frame.
    FState.Filled = 0;
    if (FRemaining < 1) return false;
    const uint8_t BlockDescriptor = *FPos++;
    --FRemaining;
    // The high bit and the low four bits must be zero; the maximum block size field is not used.
    if ((BlockDescriptor & 0x8F) != 0) return false;
    FHasLimit = (Flags & 0x08) != 0;
    if (FHasLimit) {
      if (FRemaining < 8) return false;
      FLimit = uint64_t(ReadLE32(FPos)) | (uint64_t(ReadLE32(FPos + 4)) << 32);
      FPos += 8;
      FRemaining -= 8;
    }
    // Checksums are skipped, not checked: files other programs write with
    // stale checksums still open, and every read below is bounds-checked.
    if (FRemaining < 1) return false;
    // The header checksum byte.
    ++FPos;
    --FRemaining;
    const bool BlockChecksums = (Flags & 0x10) != 0;
    const bool IndependentBlocks = (Flags & 0x20) != 0;
    const bool ContentChecksum = (Flags & 0x04) != 0;

    for (;;) {
      if (FRemaining < 4) return false;
      const uint32_t BlockSize = ReadLE32(FPos);
      FPos += 4;
      FRemaining -= 4;
      // A block size of 0 is the end mark, followed by an optional 4-byte content checksum.
      if (BlockSize == 0) {
        if (ContentChecksum) {
          if (FRemaining < 4) return false;
          FPos += 4;
          FRemaining -= 4;
        }
        return true;
      }
      // When the high bit is set, the block is stored uncompressed.
      const int64_t Length = BlockSize & 0x7FFFFFFFu;
      if (Length > FRemaining) return false;
      // Makes sure the 4 checksum bytes skipped below exist.
      if (BlockChecksums && FRemaining - Length < 4) return false;
      // Independent blocks may not reach back into the blocks before them.
      if (IndependentBlocks) FState.Filled = 0;
      if ((BlockSize & 0x80000000u) != 0) {
        if (!Emit(FPos, int32_t(Length))) return false;
      } else if (!DecodeBlock(FPos, FPos + Length)) {
        return false;
      }
      FPos += Length;
      FRemaining -= Length;
      if (BlockChecksums) {
        FPos += 4;
        FRemaining -= 4;
      }
    }
  }

  // A length field: the nibble, and when it is 15 the bytes that follow up to one that is not 255.
  static bool ReadLength(const uint8_t*& P, const uint8_t* AEnd, uint32_t ANibble, uint64_t& ALength) {
    // Nibble 15 followed by the bytes 255 and 10 gives 15 + 255 + 10 = 280. The cap keeps the
    // later int32_t casts exact.
    ALength = ANibble;
    if (ANibble != 15) return true;
    for (;;) {
      if (P >= AEnd) return false;
      const uint8_t Byte = *P++;
      ALength += Byte;
      if (ALength > 0x7FFFFFFFu) return false;
      if (Byte != 255) return true;
    }
  }

  // A block is a series of sequences: literals, then a 2-byte offset and a match. The last
  // sequence ends after its literals.
  bool DecodeBlock(const uint8_t* P, const uint8_t* AEnd) {
    while (P < AEnd) {
      const uint8_t Token = *P++;
      uint64_t Literals;
      if (!ReadLength(P, AEnd, Token >> 4, Literals)) return false;
      if (Literals > uint64_t(AEnd - P)) return false;
      if (!Emit(P, int32_t(Literals))) return false;
      P += Literals;
      if (P == AEnd) break;
      if (AEnd - P < 2) return false;
      const int32_t Offset = int32_t(P[0]) | (int32_t(P[1]) << 8);
      P += 2;
      // Filled holds at least Offset bytes. After the first window shift Filled stays at or above
      // 65535, so any offset is accepted from then on.
      if (Offset == 0 || Offset > FState.Filled) return false;
      uint64_t MatchLength;
      if (!ReadLength(P, AEnd, Token & 15, MatchLength)) return false;
      MatchLength += 4;
      // The match is copied out first: emitting it can move the history.
      uint8_t* Scratch = FState.Scratch.get();
      const uint8_t* Source = FState.History.get() + FState.Filled - Offset;
      // A match no longer than its offset fits the scratch buffer, because Offset is at most
      // 65535.
      if (MatchLength <= uint64_t(Offset)) {
        std::memcpy(Scratch, Source, size_t(MatchLength));
        if (!Emit(Scratch, int32_t(MatchLength))) return false;
      } else {
        // The pattern of Offset bytes repeats; it is laid out as many whole
        // times as the scratch holds, so short patterns (runs) do not cost a
        // call per byte.
        std::memcpy(Scratch, Source, size_t(Offset));
        // With Offset 3 and MatchLength 100, Span is 33 × 3 = 99, and 99 and then 1 are emitted.
        // Each piece starts where the pattern starts, because Span is a whole multiple of Offset.
        const int32_t Span = int32_t(std::min<uint64_t>(MatchLength, Lz4MaxOffset) / uint64_t(Offset)) * Offset;
        for (int32_t Laid = Offset; Laid < Span; Laid += Offset) std::memcpy(Scratch + Laid, Scratch, size_t(Offset));
        uint64_t Left = MatchLength;
        while (Left > 0) {
          const int32_t Piece = int32_t(std::min<uint64_t>(Left, uint64_t(Span)));
          if (!Emit(Scratch, Piece)) return false;
          Left -= uint64_t(Piece);
        }
      }
    }
    return true;
  }
};

}  // namespace

// Fresh buffers are allocated on each call. TRelease frees them on every return and when the
// callback throws. A size of 0 answers true and produces no output.
bool DecodeLz4Frame(TCvLz4History& AState, const uint8_t* AData, int32_t ASize, const TCvLz4OutputProc& AOutput) {
  AState.WindowSize = Lz4WindowSize;
  AState.History = std::make_unique_for_overwrite<uint8_t[]>(size_t(Lz4WindowSize));
  AState.Scratch = std::make_unique_for_overwrite<uint8_t[]>(size_t(Lz4MaxOffset));
  AState.Filled = 0;
  struct TRelease {
    TCvLz4History& State;
    ~TRelease() {
      State.History.reset();
      State.Scratch.reset();
    }
  } Release{AState};
  if (ASize == 0) return true;
  if (ASize < 0 || AData == nullptr) return false;
  TLz4FrameDecoder Decoder(AState, AOutput);
  return Decoder.Decode(AData, ASize);
}
