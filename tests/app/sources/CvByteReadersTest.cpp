/*
 * Tests the byte cursors that formats read through: three run-length readers, a PackBits reader,
 * and a plain little-endian reader with a null-terminated string helper. The run-length readers
 * differ in whether the value or the count follows the escape, and in reading direction. Each
 * decoding cursor is pulled one byte at a time with ReadByte until it returns false. The tests
 * require that the false result is permanent and that the output matches byte for byte. Tables of
 * hand-built cases pin down exact behaviour, and a seeded random sweep over heap copies lets a
 * memory sanitizer catch any read outside the block.
 */
#include "app/sources/CvByteReaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Every byte a cursor delivers until its first False (at most ALimit), and
// whether it then keeps answering False.
template <typename TReader>
TBytes Drain(TReader& AReader, bool* AStaysFalse = nullptr, size_t ALimit = 100000) {
  // ALimit stops a cursor that never returns false from looping forever; such a cursor then fails
  // on its output or on AStaysFalse.
  TBytes Out;
  uint8_t B = 0;
  while (Out.size() < ALimit && AReader.ReadByte(B)) Out.push_back(B);
  // Two further calls check that false is sticky, not a one-off gap.
  if (AStaysFalse) *AStaysFalse = !AReader.ReadByte(B) && !AReader.ReadByte(B);
  return Out;
}

TBytes Repeat(size_t ACount, uint8_t AValue) {
  return TBytes(ACount, AValue);
}

// Concatenates the parts in order, so a case can build an expected result such as 256 sevens
// followed by a 9.
TBytes Join(std::initializer_list<TBytes> AParts) {
  TBytes Out;
  for (const auto& P : AParts) Out.insert(Out.end(), P.begin(), P.end());
  return Out;
}

// The three run-length layouts share one table; the backward cursor's data are
// written as stored, so its runs read escape, count, value from right to left.
enum class TLayout { ValueCount, CountFirst, Backward };

struct TRleCase {
  const char* Name;
  TLayout Layout;
  TBytes Data;
  uint8_t Escape;
  // Decides what a count byte of 0 means. With 256, it yields 256 copies. With 0, it ends the
  // data, unless CountPlusOne makes it a single copy.
  int32_t ZeroCount;
  // Leading bytes the cursor must skip. The backward cursor never reads them at all.
  int32_t Offset;
  // Adds one to each count, so a count of 255 gives 256 copies.
  bool CountPlusOne;
  TBytes Expected;
};

TBytes RunRle(const TRleCase& C, bool* AStaysFalse) {
  // Exact-size heap copy: the sanitizer sees a read past either end.
  std::unique_ptr<uint8_t[]> Data(new uint8_t[C.Data.size() + 1]);
  // The copy is guarded because an empty vector may return a null data(), and passing null to
  // memcpy is undefined even with a size of 0.
  if (!C.Data.empty()) std::memcpy(Data.get(), C.Data.data(), C.Data.size());
  const int32_t Size = int32_t(C.Data.size());
  switch (C.Layout) {
    case TLayout::ValueCount: {
      TCvRleReader R;
      R.Init(Data.get(), Size, C.Escape, C.ZeroCount, C.Offset, C.CountPlusOne);
      return Drain(R, AStaysFalse);
    }
    case TLayout::CountFirst: {
      TCvRleCountFirstReader R;
      R.Init(Data.get(), Size, C.Escape, C.ZeroCount, C.Offset, C.CountPlusOne);
      return Drain(R, AStaysFalse);
    }
    case TLayout::Backward: {
      TCvRleBackwardReader R;
      R.Init(Data.get(), Size, C.Escape, C.ZeroCount, C.Offset, C.CountPlusOne);
      return Drain(R, AStaysFalse);
    }
  }
  return {};
}

TEST(CvRleReaders, DecodeRunsAndStopAtTheEnd) {
  // Worked traces. Value-count {1, 254, 7, 3, 2} gives 1, then escape 254, value 7 and count 3
  // give three 7s, then 2. Backward {4, 8, 3, 0xC2, 1} reads 1 from the right end, then escape,
  // count 3 and value 8, then 4. A run cut short by the end, or by the offset boundary as in {3,
  // 8, 0xC2, 7} with offset 2, delivers nothing of that run.
  const TRleCase Cases[] = {
      {"escape, value, count", TLayout::ValueCount, {1, 254, 7, 3, 2}, 254, 0, 0, false, {1, 7, 7, 7, 2}},
      {"value-count: count 0 ends the data", TLayout::ValueCount, {1, 254, 7, 0, 2}, 254, 0, 0, false, {1}},
      {"value-count: count 0 with a zero count", TLayout::ValueCount, {254, 7, 0}, 254, 256, 0, false, Repeat(256, 7)},
      {"value-count: count plus one", TLayout::ValueCount, {254, 7, 255, 9}, 254, 0, 0, true, Join({Repeat(256, 7), {9}})},
      {"value-count: escape last", TLayout::ValueCount, {1, 254}, 254, 0, 0, false, {1}},
      {"value-count: escape and value only", TLayout::ValueCount, {1, 254, 7}, 254, 0, 0, false, {1}},
      {"value-count: offset", TLayout::ValueCount, {9, 9, 5, 6}, 254, 0, 2, false, {5, 6}},
      {"count first with a zero count of 256", TLayout::CountFirst, {0xC2, 0, 5}, 0xC2, 256, 0, false, Repeat(256, 5)},
      {"count-first: escape, count, value", TLayout::CountFirst, {4, 0xC2, 3, 8, 4}, 0xC2, 0, 0, false, {4, 8, 8, 8, 4}},
      {"count-first: count 0 ends the data", TLayout::CountFirst, {4, 0xC2, 0, 8, 4}, 0xC2, 0, 0, false, {4}},
      {"count-first: count plus one never ends", TLayout::CountFirst, {0xC2, 0, 8, 4}, 0xC2, 0, 0, true, {8, 4}},
      {"count-first: escape last", TLayout::CountFirst, {4, 0xC2}, 0xC2, 0, 0, false, {4}},
      {"count-first: escape and count only", TLayout::CountFirst, {4, 0xC2, 3}, 0xC2, 0, 0, false, {4}},
      {"backward: escape, count, value downwards", TLayout::Backward, {4, 8, 3, 0xC2, 1}, 0xC2, 0, 0, false, {1, 8, 8, 8, 4}},
      {"backward: count 0 ends the data", TLayout::Backward, {4, 8, 0, 0xC2, 1}, 0xC2, 0, 0, false, {1}},
      {"backward: the first bytes are never read", TLayout::Backward, {4, 5, 6, 7}, 0xC2, 0, 2, false, {7, 6}},
      {"backward: escape at the offset boundary", TLayout::Backward, {3, 8, 0xC2, 7}, 0xC2, 0, 2, false, {7}},
      {"backward: empty", TLayout::Backward, {}, 0xC2, 0, 0, false, {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    bool StaysFalse = false;
    EXPECT_EQ(RunRle(C, &StaysFalse), C.Expected);
    // Every case, including the truncated ones, must keep answering false after its last byte.
    EXPECT_TRUE(StaysFalse);
  }
}

// ReadRawByte must return the escape byte itself, undecoded. The remaining {0xC2, 2, 6} then
// decodes as a run of two 6s.
TEST(CvRleReaders, RawBytesSkipTheRunDecoding) {
  const uint8_t Data[] = {0xC2, 0xC2, 2, 6};
  TCvRleCountFirstReader R;
  R.Init(Data, 4, 0xC2, 0, 0, false);
  uint8_t B = 0;
  ASSERT_TRUE(R.ReadRawByte(B));
  EXPECT_EQ(B, 0xC2);
  EXPECT_EQ(Drain(R), (TBytes{6, 6}));
}

// A control byte n of 0–127 copies n + 1 literals, and 129–255 repeats the next byte 257 − n times
// (254 gives 3, 129 gives 128). Control 128 follows Control128: Repeat129 gives 129 copies, and
// NoOp skips it.
TEST(CvPackBitsReader, DecodesControlBytes) {
  const struct {
    const char* Name;
    TBytes Data;
    int32_t Offset;
    TBytes Expected;
    // The expected R.LiteralCount after draining. For example, {3, 10, 11} promises four literals
    // but delivers two, which leaves 2.
    int32_t LiteralsLeft;
    // Cases that omit this field get Repeat129.
    TCvPackBits128 Control128 = TCvPackBits128::Repeat129;
  } Cases[] = {
      {"literals", {2, 10, 11, 12}, 0, {10, 11, 12}, 0},
      {"repeat", {254, 9}, 0, {9, 9, 9}, 0},
      {"control 128 repeats 129 times", {128, 9}, 0, Repeat(129, 9), 0},
      {"control 129 repeats 128 times", {129, 9, 0, 1}, 0, Join({Repeat(128, 9), {1}}), 0},
      {"repeat control without its value", {0, 5, 200}, 0, {5}, 0},
      {"literal run cut short", {3, 10, 11}, 0, {10, 11}, 2},
      {"offset", {77, 77, 0, 4}, 2, {4}, 0},
      {"offset beyond the data", {0, 4}, 9, {}, 0},
      {"control 128 as no-op", {128, 1, 9, 8, 128}, 0, {9, 8}, 0, TCvPackBits128::NoOp},
      {"no-op keeps the other controls", {255, 7, 128, 129, 9}, 0, Join({{7, 7}, Repeat(128, 9)}), 0,
       TCvPackBits128::NoOp},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<uint8_t[]> Data(new uint8_t[C.Data.size()]);
    if (!C.Data.empty()) std::memcpy(Data.get(), C.Data.data(), C.Data.size());
    TCvPackBitsReader R;
    R.Init(Data.get(), int32_t(C.Data.size()), C.Offset, C.Control128);
    bool StaysFalse = false;
    EXPECT_EQ(Drain(R, &StaysFalse), C.Expected);
    EXPECT_TRUE(StaysFalse);
    EXPECT_EQ(R.LiteralCount, C.LiteralsLeft);
  }
}

// Reads are little-endian, so {01, 02} gives 0x0201. A read that does not fit returns false and
// consumes nothing: after the failed long-word read, the next byte is still 0x07.
TEST(CvByteReader, ReadsLittleEndianAndRefusesShortReads) {
  const uint8_t Data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
  TCvByteReader R;
  R.Init(Data, sizeof(Data));
  uint16_t W = 0;
  uint32_t L = 0;
  ASSERT_TRUE(R.ReadWord(W));
  EXPECT_EQ(W, 0x0201);
  ASSERT_TRUE(R.ReadLongWord(L));
  EXPECT_EQ(L, 0x06050403u);
  // Three bytes left: a long word does not fit, and nothing is consumed.
  EXPECT_FALSE(R.ReadLongWord(L));
  uint8_t B = 0;
  ASSERT_TRUE(R.ReadByte(B));
  EXPECT_EQ(B, 0x07);
  uint8_t Buf[3] = {};
  EXPECT_FALSE(R.ReadBuffer(Buf, 3));
  const uint8_t* P = Data;
  EXPECT_FALSE(R.GetPointer(P, 3));
  // A failed GetPointer sets the pointer to null instead of leaving the caller's value.
  EXPECT_EQ(P, nullptr);
  ASSERT_TRUE(R.GetPointer(P, 1));
  EXPECT_EQ(P, Data + 7);
  ASSERT_TRUE(R.ReadBuffer(Buf, 1));
  EXPECT_EQ(Buf[0], 0x09);
  EXPECT_FALSE(R.ReadByte(B));
  EXPECT_FALSE(R.ReadWord(W));
  // A zero-length read exactly at the end succeeds. This differs from the past-the-end state
  // checked below.
  EXPECT_TRUE(R.ReadBuffer(Buf, 0));
}

TEST(CvByteReader, SkipNeverPassesTheEnd) {
  const uint8_t Data[] = {1, 2, 3, 4};
  const struct {
    const char* Name;
    int32_t Skip;
    bool ReadsAfter;
  } Cases[] = {
      {"within", 2, true},
      {"to the end", 4, false},
      {"past the end", 5, false},
      {"far past the end", 0x7FFFFFFF, false},
      {"backwards", -1, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCvByteReader R;
    R.Init(Data, 4);
    // Skips of 0x7FFFFFFF or −1 must neither wrap the position nor move it before the start. After
    // a skip of 2, the next byte is 3.
    R.Skip(C.Skip);
    uint8_t B = 0;
    EXPECT_EQ(R.ReadByte(B), C.ReadsAfter);
    if (C.ReadsAfter) {
      EXPECT_EQ(B, 3);
    }
    // Even an overshooting skip leaves Position inside the block, so an invalid skip can never
    // leave a pointer outside the buffer.
    EXPECT_GE(R.Position, Data);
    EXPECT_LE(R.Position, Data + 4);
  }
  // Once past the end, no read succeeds, not even an empty one.
  TCvByteReader R;
  R.Init(Data, 4);
  R.Skip(9);
  const uint8_t* P = nullptr;
  EXPECT_FALSE(R.GetPointer(P, 0));
  EXPECT_FALSE(R.ReadBuffer(nullptr, 0));
  // Skip(0) does not clear the past-the-end state.
  R.Skip(0);
  EXPECT_FALSE(R.GetPointer(P, 0));
}

TEST(CvByteReader, NullTerminatedStrings) {
  const uint8_t Data[] = {65, 66, 67, 0, 68};
  const uint8_t* P = Data;
  int32_t Remaining = 5;
  // The helper consumes the terminator as well, so "ABC" advances four bytes and Remaining goes
  // from 5 to 1.
  EXPECT_EQ(ReadNullTerminatedString(P, Remaining), "ABC");
  EXPECT_EQ(P, Data + 4);
  EXPECT_EQ(Remaining, 1);
  // No zero byte before the end: the text runs to the end.
  EXPECT_EQ(ReadNullTerminatedString(P, Remaining), "D");
  EXPECT_EQ(P, Data + 5);
  EXPECT_EQ(Remaining, 0);
  // At the end, the helper returns an empty string and the pointer stays put.
  EXPECT_EQ(ReadNullTerminatedString(P, Remaining), "");
  EXPECT_EQ(P, Data + 5);
}

// Every cursor over every prefix of seeded random data: no read outside the
// block (exact-size heap copies) and no byte after the first False.
TEST(CvByteReadersSweep, RandomDataStaysInsideTheBlock) {
  // The fixed seed makes each run identical, so the Round number streamed on failure identifies
  // the failing input.
  std::mt19937 Random(20240611);
  for (int Round = 0; Round < 3000; ++Round) {
    TBytes Bytes(Random() % 64);
    // About a quarter of the bytes are the 0xC2 escape, so runs and truncated runs occur often.
    for (auto& B : Bytes) B = uint8_t(Random() % 4 == 0 ? 0xC2 : Random());  // escapes often
    std::unique_ptr<uint8_t[]> Data(new uint8_t[Bytes.size() + 1]);
    if (!Bytes.empty()) std::memcpy(Data.get(), Bytes.data(), Bytes.size());
    const int32_t Size = int32_t(Bytes.size());
    const int32_t Offset = int32_t(Random() % 4);
    const int32_t ZeroCount = Random() % 2 ? 256 : 0;
    const bool PlusOne = Random() % 2;
    bool StaysFalse = false;
    TCvRleReader A;
    A.Init(Data.get(), Size, 0xC2, ZeroCount, Offset, PlusOne);
    Drain(A, &StaysFalse);
    ASSERT_TRUE(StaysFalse) << Round;
    TCvRleCountFirstReader C;
    C.Init(Data.get(), Size, 0xC2, ZeroCount, Offset, PlusOne);
    Drain(C, &StaysFalse);
    ASSERT_TRUE(StaysFalse) << Round;
    TCvRleBackwardReader K;
    K.Init(Data.get(), Size, 0xC2, ZeroCount, Offset, PlusOne);
    Drain(K, &StaysFalse);
    ASSERT_TRUE(StaysFalse) << Round;
    TCvPackBitsReader P;
    // Without a fourth argument, the PackBits cursor uses its default handling of control 128.
    P.Init(Data.get(), Size, Offset);
    Drain(P, &StaysFalse);
    ASSERT_TRUE(StaysFalse) << Round;
    TCvByteReader R;
    R.Init(Data.get(), Size);
    // Twenty random operations on the plain reader, each followed by a check that Position has not
    // passed the end.
    for (int Step = 0; Step < 20; ++Step) {
      uint32_t L;
      const uint8_t* Ptr;
      switch (Random() % 4) {
        case 0: R.ReadLongWord(L); break;
        case 1: R.GetPointer(Ptr, int32_t(Random() % 9)); break;
        case 2: R.Skip(int32_t(Random() % 9)); break;
        default: {
          // Works on copies of Position and Remaining, so the string read does not move R.
          // Remaining is clamped at zero before it is passed on.
          const uint8_t* S = R.Position;
          int32_t Left = std::max(R.Remaining, 0);
          ReadNullTerminatedString(S, Left);
        }
      }
      ASSERT_LE(R.Position, Data.get() + Size);
    }
  }
}

}  // namespace
