// Pack-Ice and the backward LZ format. Streams come from two places: a few
// were worked out bit by bit by hand (written out below), the rest from tiny
// encoders (DepackTestEncoders.h) written from the format description (a backward bit
// writer plus a greedy match search). The hand-made streams pin the encoders
// down: each encoder must reproduce its hand-made bytes exactly.
#include "app/sources/CvDepack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DepackTestEncoders.h"

namespace {

using namespace depack_test;

// A heap block of exactly the given bytes, so that the sanitizer sees any
// read or write past either end.
struct TExact {
  std::unique_ptr<uint8_t[]> Data;
  int32_t Size;
  explicit TExact(const TBytes& ABytes) : Data(new uint8_t[ABytes.size() ? ABytes.size() : 1]), Size(int32_t(ABytes.size())) {
    if (!ABytes.empty()) std::memcpy(Data.get(), ABytes.data(), ABytes.size());
  }
  explicit TExact(size_t ASize, uint8_t AFill) : Data(new uint8_t[ASize ? ASize : 1]), Size(int32_t(ASize)) {
    std::memset(Data.get(), AFill, ASize);
  }
  TBytes Bytes() const { return TBytes(Data.get(), Data.get() + Size); }
};

// ---------------------------------------------------------------------------

using TDepack = bool (*)(TCvBackwardBitReader&, const uint8_t*, int32_t, uint8_t*, int32_t);

// Runs a depacker over exact-size copies of the input and of an output of ADestSize bytes.
bool Depack(TDepack AFunc, const TBytes& AData, int32_t ADestSize, TBytes* AOut = nullptr) {
  TExact In(AData);
  TExact Out(size_t(std::max(ADestSize, 0)), 0xEE);
  TCvBackwardBitReader Reader;
  const bool Result = AFunc(Reader, In.Data.get(), In.Size, Out.Data.get(), ADestSize);
  if (AOut) *AOut = Out.Bytes();
  return Result;
}

// The sizes in a header, read back for the sweeps.
uint32_t BE32At(const TBytes& AData, size_t AOffset) {
  return (uint32_t(AData[AOffset]) << 24) | (uint32_t(AData[AOffset + 1]) << 16) | (uint32_t(AData[AOffset + 2]) << 8) |
         AData[AOffset + 3];
}

// Picture-like data: runs, repeats at short and long distances and noise.
TBytes MixedContent(size_t ASize, uint32_t ASeed) {
  TBytes Result;
  const TBytes Noise = NoiseBytes(ASize, ASeed);
  size_t I = 0;
  while (Result.size() < ASize) {
    switch (Noise[I++ % Noise.size()] % 4) {
      case 0: {
        const size_t Count = 1 + Noise[I++ % Noise.size()] % 40;
        Result.insert(Result.end(), Count, Noise[I % Noise.size()]);
        break;
      }
      case 1:
        if (Result.size() > 600) {
          const size_t From = Result.size() - 300 - Noise[I++ % Noise.size()];
          for (size_t K = 0; K < 20; ++K) Result.push_back(Result[From + K]);
          break;
        }
        [[fallthrough]];
      default: for (int K = 0; K < 5; ++K) Result.push_back(Noise[I++ % Noise.size()]);
    }
  }
  Result.resize(ASize);
  return Result;
}

// ---------------------------------------------------------------------------
// Pack-Ice

// "abcabc" in byte mode, worked out by hand. Bits in reading order:
// 1 (literal run), 1 01 (count 1 + 1 + 1 = 3), then "abc" is taken from below
// the current byte, 10 (length class 1: length 1, three bytes), 10 00000
// (offset class 1: offset 0, source right above the destination).
// First byte read: data bits 1101101 and the end marker 1 = $DB; the literal
// bytes lie below it; the second byte holds the remaining 000000 and padding.
const TBytes HandIceAbcabc = {'I', 'C', 'E', '!', 0, 0, 0, 17, 0, 0, 0, 6, 0x00, 'a', 'b', 'c', 0xDB};

TEST(CvDepackIce, HandMadeByteModeStreamUnpacks) {
  TBytes Out;
  ASSERT_TRUE(Depack(DepackIce, HandIceAbcabc, 6, &Out));
  EXPECT_EQ(Out, BytesOf("abcabc"));
  EXPECT_EQ(EncodeIce(BytesOf("abcabc"), true), HandIceAbcabc);
}

TEST(CvDepackIce, EncodedContentRoundTripsInBothModes) {
  TBytes Long = NoiseBytes(40, 7);  // copies of every length class up to 1033 bytes
  Long.insert(Long.end(), 1200, 'x');
  const TBytes Far = [] {  // offsets in the top class (above 288)
    TBytes T = NoiseBytes(3000, 11);
    const TBytes Head(T.begin(), T.begin() + 100);
    T.insert(T.end(), Head.begin(), Head.end());
    return T;
  }();
  const struct {
    const char* Name;
    TBytes Content;
  } Cases[] = {
      {"one byte", BytesOf("Z")},
      {"short text", BytesOf("to be or not to be, that is the question; to be or not")},
      {"literal counts of each width", NoiseBytes(1 + 1 + 3 + 3 + 7 + 255 + 40, 3)},
      {"literal run in the 15-bit field", NoiseBytes(2000, 5)},
      {"long copies", Long},
      {"far copies", Far},
      {"mixed", MixedContent(6000, 9)},
  };
  for (const auto& C : Cases) {
    for (const bool ByteMode : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (ByteMode ? " / byte mode" : " / word mode"));
      const TBytes Packed = EncodeIce(C.Content, ByteMode);
      ASSERT_TRUE(IsIceHeader(Packed.data(), int32_t(Packed.size())));
      EXPECT_EQ(IsIce8BitHeader(Packed.data(), int32_t(Packed.size())), ByteMode);
      TBytes Out;
      ASSERT_TRUE(Depack(DepackIce, Packed, int32_t(C.Content.size()), &Out));
      EXPECT_EQ(Out, C.Content);
    }
  }
}

TEST(CvDepackIce, HeaderTest) {
  const auto Header = [](const char* ASig, uint32_t APacked, uint32_t AUnpacked) {
    TBytes H = BytesOf(ASig);
    PutBE32(H, APacked);
    PutBE32(H, AUnpacked);
    H.resize(20, 0);
    return H;
  };
  const struct {
    const char* Name;
    TBytes Data;
    bool Accepted;
  } Cases[] = {
      {"word mode", Header("Ice!", 20, 100), true},
      {"byte mode", Header("ICE!", 20, 1), true},
      {"packed size short of the data", Header("Ice!", 13, 1), true},
      {"other signature", Header("ice!", 20, 100), false},
      {"packed size beyond the data", Header("Ice!", 21, 100), false},
      {"packed size below the header", Header("Ice!", 11, 100), false},
      {"unpacked size 0", Header("Ice!", 20, 0), false},
      {"unpacked size at the cap", Header("Ice!", 20, CvIceMaxUnpackedSize), true},
      {"unpacked size above the cap", Header("Ice!", 20, CvIceMaxUnpackedSize + 1), false},
      {"shorter than a header", TBytes{'I', 'c', 'e', '!', 0, 0, 0, 8}, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TExact In(C.Data);
    EXPECT_EQ(IsIceHeader(In.Data.get(), In.Size), C.Accepted);
  }
  EXPECT_FALSE(IsIce8BitHeader(BytesOf("ICE").data(), 3));
}

// Streams written op by op, for the failures the encoder never produces.
TBytes IceOps(bool AByteMode, uint32_t AUnpacked, void (*AOps)(TBackwardWriter&)) {
  TBackwardWriter W(AByteMode ? 1 : 4, true);
  AOps(W);
  return IceFile(AByteMode, W.Finish(), AUnpacked);
}

TEST(CvDepackIce, DamagedStreamsAreRefused) {
  const TBytes Good = EncodeIce(MixedContent(500, 1), false);
  TBytes LastWordZero = Good;
  std::fill(LastWordZero.end() - 4, LastWordZero.end(), 0);
  TBytes ShortPacked = Good;  // packed size below the header, data long enough
  ShortPacked[4] = ShortPacked[5] = ShortPacked[6] = 0, ShortPacked[7] = 8;
  const struct {
    const char* Name;
    TBytes Data;
    int32_t DestSize;
    bool Result;
  } Cases[] = {
      {"intact", Good, 500, true},
      {"buffer one byte short of the unpacked size", Good, 499, false},
      {"buffer one byte longer than the unpacked size", Good, 501, false},
      {"last word 0", LastWordZero, 500, false},
      {"packed size below the header", ShortPacked, 500, false},
      {"header only", TBytes(Good.begin(), Good.begin() + 12), 500, false},
      {"literal run longer than the output",
       IceOps(false, 3, [](TBackwardWriter& W) { W.Bit(1); IceLiteralCount(W, 5); W.Literal(BytesOf("vwxyz")); }), 3,
       false},
      {"literal run longer than the input",
       IceOps(false, 9, [](TBackwardWriter& W) { W.Bit(1); IceLiteralCount(W, 9); W.Literal(BytesOf("xyz")); }), 9,
       false},
      {"copy right above the written bytes",
       IceOps(false, 4, [](TBackwardWriter& W) { W.Bit(1); IceLiteralCount(W, 2); W.Literal(BytesOf("xy")); IceCopy(W, 0, 0); }),
       4, true},
      {"copy reaching beyond the written bytes",
       IceOps(false, 4, [](TBackwardWriter& W) { W.Bit(1); IceLiteralCount(W, 2); W.Literal(BytesOf("xy")); IceCopy(W, 0, 1); }),
       4, false},
      {"copy before anything is written", IceOps(false, 4, [](TBackwardWriter& W) { W.Bit(0); IceCopy(W, 0, 0); }), 4,
       false},
      {"bits run out", IceOps(false, 8, [](TBackwardWriter& W) { W.Bit(1); IceLiteralCount(W, 2); W.Literal(BytesOf("xy")); }),
       8, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBytes Out;
    EXPECT_EQ(Depack(DepackIce, C.Data, C.DestSize, &Out), C.Result);
    // A size mismatch is refused before anything is written.
    if (C.DestSize != int32_t(BE32At(C.Data, 8))) {
      EXPECT_EQ(Out, TBytes(size_t(C.DestSize), 0xEE));
    }
  }
}

TEST(CvDepackIce, ByteModeCopyOffsetGrowsByTheLength) {
  // Literal "12345678", then length 2 (four bytes) with stored offset 1: in byte
  // mode the offset becomes 3, so the copy starts 3 bytes above the start of the
  // written bytes and takes "4567" (word mode would take "2345").
  TBackwardWriter W(1, true);
  W.Bit(1);
  IceLiteralCount(W, 8);
  W.Literal(BytesOf("12345678"));
  IceCopy(W, 2, 1);
  TBytes Out;
  ASSERT_TRUE(Depack(DepackIce, IceFile(true, W.Finish(), 12), 12, &Out));
  EXPECT_EQ(Out, BytesOf("456712345678"));
}

// ---------------------------------------------------------------------------
// Backward LZ format

// "QQQQR", worked out by hand. Bits in reading order: 0 (literal run),
// 00 0010 (count 2), 01010010 ("R"), 01010001 ("Q"), 00 0001 (offset 1),
// 00 0000 (length 0 + 3). 35 bits: the last word holds the first 32
// ($04A4A208), the word below it the last three and padding.
const TBytes HandBackwardQQQQR = {0, 0, 0, 5, 0, 0, 0, 8, 0, 0, 0, 0, 0x04, 0xA4, 0xA2, 0x08};

TEST(CvDepackBackward, HandMadeStreamUnpacks) {
  TBytes Out;
  ASSERT_TRUE(Depack(DepackBackward, HandBackwardQQQQR, 5, &Out));
  EXPECT_EQ(Out, BytesOf("QQQQR"));
  EXPECT_EQ(EncodeBackward(BytesOf("QQQQR")), HandBackwardQQQQR);
}

TEST(CvDepackBackward, EncodedContentRoundTrips) {
  TBytes Pattern = BytesOf("ab");
  Pattern.insert(Pattern.end(), 70000, 'c');  // copies longer than 4,096 bytes
  const struct {
    const char* Name;
    TBytes Content;
  } Cases[] = {
      {"one byte", BytesOf("Z")},
      {"short text", BytesOf("to be or not to be, that is the question; to be or not")},
      {"noise", NoiseBytes(3000, 4)},
      {"long repeat", Pattern},
      {"mixed", MixedContent(6000, 9)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TBytes Packed = EncodeBackward(C.Content);
    TBytes Out;
    ASSERT_TRUE(Depack(DepackBackward, Packed, int32_t(C.Content.size()), &Out));
    EXPECT_EQ(Out, C.Content);
  }
}

TEST(CvDepackBackward, FullLengthLiteralRunIsFollowedByAFlag) {
  // A 65,535-byte run, then directly the next flag: 1, a copy of 4 bytes at
  // offset 2 (the pattern of the run's two lowest bytes).
  const TBytes Run = NoiseBytes(65535, 21);
  TBackwardWriter W(4, false);
  W.Bit(0);
  BackwardLiteral(W, Run);
  W.Bit(1);
  BackwardCopy(W, 2, 4);
  TBytes Expected = {Run[0], Run[1], Run[0], Run[1]};
  Expected.insert(Expected.end(), Run.begin(), Run.end());
  TBytes Out;
  ASSERT_TRUE(Depack(DepackBackward, BackwardFile(W.Finish(), uint32_t(Expected.size())), int32_t(Expected.size()), &Out));
  EXPECT_EQ(Out, Expected);
}

TBytes BackwardOps(uint32_t AUnpacked, void (*AOps)(TBackwardWriter&)) {
  TBackwardWriter W(4, false);
  AOps(W);
  return BackwardFile(W.Finish(), AUnpacked);
}

TEST(CvDepackBackward, DamagedStreamsAreRefused) {
  const TBytes Good = EncodeBackward(MixedContent(500, 1));
  TBytes LongPacked = Good;
  LongPacked[7] += 1;
  const struct {
    const char* Name;
    TBytes Data;
    int32_t DestSize;
    bool Result;
  } Cases[] = {
      {"intact", Good, 500, true},
      {"buffer smaller than the unpacked size", Good, 499, false},
      {"packed size beyond the data", LongPacked, 500, false},
      {"header only", TBytes(Good.begin(), Good.begin() + 8), 500, false},
      {"copy at offset 0",
       BackwardOps(6, [](TBackwardWriter& W) { W.Bit(0); BackwardLiteral(W, BytesOf("xy")); BackwardCopy(W, 0, 4); }), 6,
       false},
      {"copy right above the written bytes",
       BackwardOps(6, [](TBackwardWriter& W) { W.Bit(0); BackwardLiteral(W, BytesOf("xy")); BackwardCopy(W, 2, 4); }), 6,
       true},
      {"copy reaching beyond the written bytes",
       BackwardOps(6, [](TBackwardWriter& W) { W.Bit(0); BackwardLiteral(W, BytesOf("xy")); BackwardCopy(W, 3, 4); }), 6,
       false},
      {"bits run out", BackwardOps(9, [](TBackwardWriter& W) { W.Bit(0); BackwardLiteral(W, BytesOf("xy")); }), 9, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Depack(DepackBackward, C.Data, C.DestSize), C.Result);
  }
}

// ---------------------------------------------------------------------------
// Truncation and mutation sweeps: damaged data gives False or some output, never
// a read or write outside the buffers (the sanitizers watch the exact-size copies).

// Both headers hold the packed size at offset 4; Pack-Ice counts its header in it.
struct TSweepFormat {
  const char* Name;
  TDepack Func;
  TBytes Packed;
  size_t HeaderSize;
  size_t UnpackedField;
};

constexpr int32_t SweepSize = 3000;

// What the header alone decides: a file whose header disagrees must be refused.
bool HeaderAgrees(const TSweepFormat& F, const TBytes& AData) {
  if (AData.size() <= F.HeaderSize || BE32At(AData, F.UnpackedField) != uint32_t(SweepSize)) return false;
  const uint32_t Packed = BE32At(AData, 4);
  if (F.HeaderSize == 8) return Packed <= AData.size() - 8;
  return (std::memcmp(AData.data(), "Ice!", 4) == 0 || std::memcmp(AData.data(), "ICE!", 4) == 0) && Packed >= 12 &&
         Packed <= AData.size();
}

std::vector<TSweepFormat> SweepFormats() {
  const TBytes Content = MixedContent(SweepSize, 77);
  return {
      {"Pack-Ice word mode", DepackIce, EncodeIce(Content, false), 12, 8},
      {"Pack-Ice byte mode", DepackIce, EncodeIce(Content, true), 12, 8},
      {"backward LZ", DepackBackward, EncodeBackward(Content), 8, 0},
  };
}

TEST(CvDepackSweep, EveryTruncationFails) {
  for (const auto& F : SweepFormats()) {
    SCOPED_TRACE(F.Name);
    const int32_t DestSize = SweepSize;
    ASSERT_TRUE(Depack(F.Func, F.Packed, DestSize));
    // Cut at the end: the header no longer matches the data.
    for (size_t Len = 0; Len < F.Packed.size(); ++Len)
      ASSERT_FALSE(Depack(F.Func, TBytes(F.Packed.begin(), F.Packed.begin() + long(Len)), DestSize)) << Len;
    // Cut where the stream ends (read last), with the packed size mended: the
    // data runs out before the output is complete.
    for (size_t Cut = 1; Cut < F.Packed.size() - F.HeaderSize; ++Cut) {
      TBytes Data(F.Packed.begin(), F.Packed.begin() + long(F.HeaderSize));
      Data.insert(Data.end(), F.Packed.begin() + long(F.HeaderSize + Cut), F.Packed.end());
      const uint32_t Packed = uint32_t(Data.size() - (F.HeaderSize == 8 ? 8 : 0));
      for (int B = 0; B < 4; ++B) Data[4 + size_t(B)] = uint8_t(Packed >> (24 - 8 * B));
      ASSERT_FALSE(Depack(F.Func, Data, DestSize)) << Cut;
    }
  }
}

TEST(CvDepackSweep, MutationsNeverReachOutsideTheBuffers) {
  std::mt19937 Random(20240611);
  for (const auto& F : SweepFormats()) {
    SCOPED_TRACE(F.Name);
    for (int Round = 0; Round < 4000; ++Round) {
      TBytes Data = F.Packed;
      const int Changes = 1 + int(Random() % 4);
      for (int K = 0; K < Changes; ++K) {
        const size_t At = Random() % Data.size();
        if (Random() % 2) Data[At] ^= uint8_t(1u << (Random() % 8));
        else Data[At] = uint8_t(Random());
      }
      TBytes Out;
      const bool Result = Depack(F.Func, Data, SweepSize, &Out);
      if (!HeaderAgrees(F, Data)) {
        ASSERT_FALSE(Result) << Round;
        ASSERT_EQ(Out, TBytes(size_t(SweepSize), 0xEE)) << Round;
      }
    }
  }
}

}  // namespace
