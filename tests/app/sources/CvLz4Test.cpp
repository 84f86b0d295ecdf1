// LZ4 frames: fixtures made by the lz4 command (tests/data/README.md says how)
// and small frames built here byte by byte for the cases lz4 never writes.
#include "app/sources/CvDepack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "FullSweep.h"

namespace {

using TBytes = std::vector<uint8_t>;

TBytes BytesOf(const std::string& AText) {
  return TBytes(AText.begin(), AText.end());
}

TBytes ReadFixture(const std::string& AName) {
  std::ifstream File(std::string(CV_TEST_DATA_DIR) + "/" + AName, std::ios::binary);
  EXPECT_TRUE(File.good()) << AName;
  return TBytes(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// The content of the lz4_digits_* fixtures: "123...400" seventy times.
TBytes DigitsContent() {
  std::string Line;
  for (int I = 1; I <= 400; ++I) Line += std::to_string(I);
  std::string All;
  for (int I = 0; I < 70; ++I) All += Line;
  return BytesOf(All);
}

TBytes NoiseBytes(size_t ACount, uint32_t ASeed) {
  TBytes Result(ACount);
  uint32_t State = ASeed;
  for (auto& B : Result) {
    State = State * 1664525u + 1013904223u;
    B = uint8_t(State >> 24);
  }
  return Result;
}

void PutLE32(TBytes& AOut, uint32_t AValue) {
  for (int Shift = 0; Shift < 32; Shift += 8) AOut.push_back(uint8_t(AValue >> Shift));
}

// Magic, descriptor and a header checksum byte (skipped by the decoder, so
// any value serves).
TBytes FrameHeader(uint8_t AFlags, uint8_t ABlockDescriptor = 0x70, std::optional<uint64_t> AContentSize = {}) {
  TBytes Out;
  PutLE32(Out, 0x184D2204u);
  TBytes Descriptor = {AFlags, ABlockDescriptor};
  if (AContentSize) {
    PutLE32(Descriptor, uint32_t(*AContentSize));
    PutLE32(Descriptor, uint32_t(*AContentSize >> 32));
  }
  Out.insert(Out.end(), Descriptor.begin(), Descriptor.end());
  Out.push_back(0xA5);
  return Out;
}

void AddBlock(TBytes& AFrame, const TBytes& ABlock, bool AStored = false) {
  PutLE32(AFrame, uint32_t(ABlock.size()) | (AStored ? 0x80000000u : 0));
  AFrame.insert(AFrame.end(), ABlock.begin(), ABlock.end());
}

TBytes Concat(TBytes A, const TBytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// A frame without checksums holding the given compressed blocks.
TBytes SimpleFrame(const std::vector<TBytes>& ABlocks, uint8_t AFlags = 0x60) {
  TBytes Frame = FrameHeader(AFlags);
  for (const auto& B : ABlocks) AddBlock(Frame, B);
  PutLE32(Frame, 0);
  return Frame;
}

struct TDecoded {
  bool Ok = false;
  TBytes Out;
  int Calls = 0;
};

// Decodes an exact-size heap copy of AData, so that the sanitizer sees any read past it.
TDecoded Decode(const TBytes& AData, size_t ALimit = size_t(1) << 22, int AFailAtCall = -1) {
  std::unique_ptr<uint8_t[]> In(new uint8_t[AData.size() ? AData.size() : 1]);
  if (!AData.empty()) std::memcpy(In.get(), AData.data(), AData.size());
  TDecoded R;
  TCvLz4History State;
  R.Ok = DecodeLz4Frame(State, In.get(), int32_t(AData.size()), [&](const uint8_t* P, int32_t N) {
    ++R.Calls;
    if (R.Calls == AFailAtCall || R.Out.size() + size_t(N) > ALimit) return false;
    R.Out.insert(R.Out.end(), P, P + N);
    return true;
  });
  EXPECT_FALSE(State.History || State.Scratch) << "buffers kept after decoding";
  return R;
}

// ---------------------------------------------------------------------------

TEST(CvLz4, FramesOfTheLz4CommandDecode) {
  const TBytes Digits = DigitsContent();
  const struct {
    const char* File;
    const TBytes* Content;
  } Cases[] = {
      {"lz4_digits_plain.lz4", &Digits},        {"lz4_digits_size.lz4", &Digits},
      {"lz4_digits_blockcrc.lz4", &Digits},     {"lz4_digits_linked.lz4", &Digits},
      {"lz4_digits_independent.lz4", &Digits},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    const TDecoded R = Decode(ReadFixture(C.File));
    ASSERT_TRUE(R.Ok);
    EXPECT_EQ(R.Out, *C.Content);
  }
  // The stored block holds the sha256 digests of "1\n" .. "40\n".
  const TDecoded Stored = Decode(ReadFixture("lz4_random_stored.lz4"));
  ASSERT_TRUE(Stored.Ok);
  ASSERT_EQ(Stored.Out.size(), 1280u);
  const TBytes Sha1 = {0x43, 0x55, 0xa4, 0x6b, 0x19, 0xd3, 0x48, 0xdc};
  EXPECT_EQ(TBytes(Stored.Out.begin(), Stored.Out.begin() + 8), Sha1);
}

TEST(CvLz4, LinkedBlocksNeedTheHistoryOfTheBlocksBefore) {
  // Marking the linked frame's blocks independent makes its second block's
  // references into the first refused.
  TBytes Frame = ReadFixture("lz4_digits_linked.lz4");
  ASSERT_EQ(Frame[4] & 0x20, 0);
  Frame[4] |= 0x20;
  EXPECT_FALSE(Decode(Frame).Ok);
}

TEST(CvLz4, HandMadeFrames) {
  const TBytes Digits = DigitsContent();
  const TBytes Plain = ReadFixture("lz4_digits_plain.lz4");
  const TBytes WithSize = ReadFixture("lz4_digits_size.lz4");
  // Offset 1, length 10 (token $16: one literal, match nibble 6), then a last literal.
  const TBytes Repeat = SimpleFrame({{0x16, 'A', 0x01, 0x00, 0x10, 'B'}});
  const auto WithContentSize = [](uint64_t ASize) {
    TBytes Frame = FrameHeader(0x68, 0x70, ASize);
    AddBlock(Frame, {0x16, 'A', 0x01, 0x00, 0x10, 'B'});
    PutLE32(Frame, 0);
    return Frame;
  };
  const auto WithDictionary = [] {
    TBytes Frame = FrameHeader(0x61);
    PutLE32(Frame, 0);
    return Frame;
  };
  // Stale checksums, as other programs may leave them: skipped, not checked.
  TBytes BadHeaderChecksum = Repeat;
  BadHeaderChecksum[6] ^= 1;
  TBytes BadContentChecksum = WithSize;
  BadContentChecksum.back() ^= 0x80;
  TBytes BadBlockChecksum = ReadFixture("lz4_digits_blockcrc.lz4");
  BadBlockChecksum[BadBlockChecksum.size() - 6] ^= 1;  // in the checksum before the end mark
  // A checksum cut short is still a truncated frame.
  const TBytes ShortContentChecksum(WithSize.begin(), WithSize.end() - 1);
  const TBytes ShortBlockChecksum = [] {
    TBytes F = FrameHeader(0x70);
    AddBlock(F, {0x10, 'A'});
    F.insert(F.end(), {0, 0, 0});
    return F;
  }();
  TBytes StoredFrame = FrameHeader(0x60);
  AddBlock(StoredFrame, BytesOf("raw"), true);
  AddBlock(StoredFrame, {}, true);
  PutLE32(StoredFrame, 0);

  const struct {
    const char* Name;
    TBytes Data;
    bool Ok;
    TBytes Out;
  } Cases[] = {
      {"0 bytes", {}, true, {}},
      {"empty frame of `printf '' | lz4 -q`",
       {0x04, 0x22, 0x4d, 0x18, 0x64, 0x40, 0xa7, 0x00, 0x00, 0x00, 0x00, 0x05, 0x5d, 0xcc, 0x02}, true, {}},
      {"3 bytes", {0x04, 0x22, 0x4d}, false, {}},
      {"magic only", {0x04, 0x22, 0x4d, 0x18}, false, {}},
      {"offset 1 length 10 repeats the last byte", Repeat, true, BytesOf("AAAAAAAAAAAB")},
      {"stored blocks, one empty", StoredFrame, true, BytesOf("raw")},
      {"two frames back to back", Concat(Plain, WithSize), true, Concat(Digits, Digits)},
      {"trailing bytes that are no frame", Concat(Repeat, BytesOf("XYZW")), false, {}},
      {"one trailing byte", Concat(Repeat, {0x04}), false, {}},
      {"dictionary ID", WithDictionary(), false, {}},
      {"reserved flag bit", SimpleFrame({{0x10, 'A'}}, 0x62), false, {}},
      {"version 0", SimpleFrame({{0x10, 'A'}}, 0x20), false, {}},
      {"version 2", SimpleFrame({{0x10, 'A'}}, 0xA0), false, {}},
      {"reserved block descriptor bit", [] { TBytes F = FrameHeader(0x60, 0x71); PutLE32(F, 0); return F; }(), false, {}},
      {"wrong header checksum", BadHeaderChecksum, true, BytesOf("AAAAAAAAAAAB")},
      {"wrong content checksum", BadContentChecksum, true, Digits},
      {"wrong block checksum", BadBlockChecksum, true, Digits},
      {"content checksum cut short", ShortContentChecksum, false, {}},
      {"block checksum cut short", ShortBlockChecksum, false, {}},
      {"content size as produced", WithContentSize(12), true, BytesOf("AAAAAAAAAAAB")},
      {"content size above what is produced", WithContentSize(100), true, BytesOf("AAAAAAAAAAAB")},
      {"content size below what is produced", WithContentSize(11), false, {}},
      {"match offset 0", SimpleFrame({{0x10, 'A', 0x00, 0x00}}), false, {}},
      {"match offset beyond the output", SimpleFrame({{0x10, 'A', 0x02, 0x00}}), false, {}},
      {"match offset cut by the block end", SimpleFrame({{0x10, 'A', 0x01}}), false, {}},
      {"literals beyond the block", SimpleFrame({{0x30, 'A', 'B'}}), false, {}},
      {"literal length bytes beyond the block", SimpleFrame({{0xF0, 0xFF}}), false, {}},
      {"block beyond the input", [] { TBytes F = FrameHeader(0x60); PutLE32(F, 9); F.push_back(0x10); return F; }(), false, {}},
      {"no end mark", [] { TBytes F = FrameHeader(0x60); AddBlock(F, {0x10, 'A'}); return F; }(), false, {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TDecoded R = Decode(C.Data);
    EXPECT_EQ(R.Ok, C.Ok);
    if (C.Ok) {
      EXPECT_EQ(R.Out, C.Out);
    }
  }
}

TEST(CvLz4, MatchesReachBackAcrossTheHistoryWindow) {
  // A stored block almost fills the 128 KB history; the next block's literals
  // overflow it, and its match reaches back the full 65,535 bytes.
  const TBytes Noise = NoiseBytes(131070, 5);
  const TBytes Block2 = {0x5F, 'V', 'W', 'X', 'Y', 'Z', 0xFF, 0xFF, 255, 255, 255, 216};  // match 4 + 15 + 981
  TBytes Expected = Concat(Noise, BytesOf("VWXYZ"));
  for (int I = 0; I < 1000; ++I) Expected.push_back(Expected[Expected.size() - 65535]);
  for (const uint8_t Flags : {uint8_t(0x40), uint8_t(0x60)}) {
    const bool Independent = Flags & 0x20;
    SCOPED_TRACE(Independent ? "independent blocks" : "linked blocks");
    TBytes Frame = FrameHeader(Flags);
    AddBlock(Frame, Noise, true);
    AddBlock(Frame, Block2);
    PutLE32(Frame, 0);
    const TDecoded R = Decode(Frame);
    // Independent blocks may not reach into the stored block.
    EXPECT_EQ(R.Ok, !Independent);
    if (!Independent) {
      EXPECT_EQ(R.Out, Expected);
    }
  }
}

TEST(CvLz4, LongMatchesRepeatTheirPattern) {
  // Seven literals, then a match at offset 7 of 70,000 bytes: longer than the
  // 65,535-byte scratch, so the pattern has to continue across pieces.
  TBytes Block = {0x7F, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x07, 0x00};
  uint32_t Extra = 70000 - 4 - 15;
  for (; Extra >= 255; Extra -= 255) Block.push_back(255);
  Block.push_back(uint8_t(Extra));
  Block.insert(Block.end(), {0x10, 'Z'});
  TBytes Expected = BytesOf("abcdefg");
  for (int I = 0; I < 70000; ++I) Expected.push_back(Expected[Expected.size() - 7]);
  Expected.push_back('Z');
  const TDecoded R = Decode(SimpleFrame({Block}));
  ASSERT_TRUE(R.Ok);
  EXPECT_EQ(R.Out, Expected);
}

TEST(CvLz4, OutputRefusalStopsDecoding) {
  const TBytes Frame = ReadFixture("lz4_digits_linked.lz4");
  const TDecoded R = Decode(Frame, size_t(1) << 22, 3);
  EXPECT_FALSE(R.Ok);
  EXPECT_EQ(R.Calls, 3);
}

// ---------------------------------------------------------------------------

// Decodes for the sweeps without keeping the output; decoding is stopped
// once it has produced more than ALimit bytes.
bool SweepDecode(const TBytes& AData, size_t ALimit) {
  std::unique_ptr<uint8_t[]> In(new uint8_t[AData.size() + 1]);
  if (!AData.empty()) std::memcpy(In.get(), AData.data(), AData.size());
  size_t Produced = 0;
  TCvLz4History State;
  return DecodeLz4Frame(State, In.get(), int32_t(AData.size()), [&](const uint8_t*, int32_t N) {
    Produced += size_t(N);
    return Produced <= ALimit;
  });
}

std::vector<std::pair<std::string, TBytes>> SweepFrames() {
  std::vector<std::pair<std::string, TBytes>> Frames;
  for (const char* Name : {"lz4_digits_plain.lz4", "lz4_digits_size.lz4", "lz4_digits_blockcrc.lz4",
                           "lz4_digits_linked.lz4", "lz4_digits_independent.lz4", "lz4_random_stored.lz4"})
    Frames.emplace_back(Name, ReadFixture(Name));
  Frames.emplace_back("two frames", Concat(ReadFixture("lz4_digits_plain.lz4"), ReadFixture("lz4_random_stored.lz4")));
  return Frames;
}

TEST(CvLz4Sweep, EveryTruncationFails) {
  for (const auto& [Name, Frame] : SweepFrames()) {
    SCOPED_TRACE(Name);
    const TDecoded Whole = Decode(Frame);
    ASSERT_TRUE(Whole.Ok);
    // A cut right after the first of two frames is itself a whole frame.
    const size_t FirstFrame = Name == "two frames" ? ReadFixture("lz4_digits_plain.lz4").size() : 0;
    for (size_t Len = 1; Len < Frame.size(); ++Len) {
      if (Len == FirstFrame) continue;
      // Under the sanitizers every cut within the first and the last 256
      // bytes (frame and block headers, checksums) and every 7th between.
      if (!FullSweep() && Len > 256 && Len + 256 < Frame.size() && Len % 7 != 0) continue;
      ASSERT_FALSE(SweepDecode(TBytes(Frame.begin(), Frame.begin() + long(Len)), 2 * Whole.Out.size())) << Len;
    }
  }
}

TEST(CvLz4Sweep, MutationsNeverReachOutsideTheBuffers) {
  std::mt19937 Random(20240611);
  for (const auto& [Name, Frame] : SweepFrames()) {
    SCOPED_TRACE(Name);
    const TDecoded Whole = Decode(Frame);
    // 200 rounds a frame under the sanitizers, 1000 in the full sweep.
    for (int Round = 0; Round < (FullSweep() ? 1000 : 200); ++Round) {
      TBytes Data = Frame;
      const int Changes = 1 + int(Random() % 4);
      for (int K = 0; K < Changes; ++K) {
        const size_t At = Random() % Data.size();
        if (Random() % 2) Data[At] ^= uint8_t(1u << (Random() % 8));
        else Data[At] = uint8_t(Random());
      }
      // Decoding may succeed or fail; the sanitizers watch every access.
      SweepDecode(Data, 2 * Whole.Out.size());
    }
  }
}

}  // namespace
