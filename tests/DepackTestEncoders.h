#pragma once
// Tiny encoders for Pack-Ice and the backward LZ format, written from the
// format description (a backward bit writer plus a greedy match search), so
// that tests can pack their own data. The depacker tests pin them down
// against streams worked out by hand.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace depack_test {

using TBytes = std::vector<uint8_t>;

inline TBytes BytesOf(const std::string& AText) {
  return TBytes(AText.begin(), AText.end());
}

// Reproducible filler that LZ matching finds little in.
inline TBytes NoiseBytes(size_t ACount, uint32_t ASeed) {
  TBytes Result(ACount);
  uint32_t State = ASeed;
  for (auto& B : Result) {
    State = State * 1664525u + 1013904223u;
    B = uint8_t(State >> 24);
  }
  return Result;
}

inline void PutBE32(TBytes& AOut, uint32_t AValue) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) AOut.push_back(uint8_t(AValue >> Shift));
}

// ---------------------------------------------------------------------------
// Backward bit writer. The depackers read words from the end of the data
// towards its start, each word from its top bit down, and take literal bytes
// from just below the word being read. The writer records words and literal
// groups in the order the reader meets them and lays them out in reverse.

class TBackwardWriter {
public:
  TBackwardWriter(int AWordBytes, bool AIceMarker) : FWordBytes(AWordBytes), FIceMarker(AIceMarker) {}

  void Bit(uint32_t ABit) {
    if (FCurrent < 0 || FItems[size_t(FCurrent)].Used == Capacity(size_t(FCurrent))) {
      FItems.push_back({true, 0, 0, {}});
      FCurrent = int(FItems.size()) - 1;
    }
    TItem& W = FItems[size_t(FCurrent)];
    if (ABit) W.Word |= 1u << (WordBits() - 1 - W.Used);
    ++W.Used;
  }

  void Bits(int ACount, uint32_t AValue) {
    for (int I = ACount - 1; I >= 0; --I) Bit((AValue >> I) & 1);
  }

  // A group of literal bytes taken from just below the current word.
  void Literal(const TBytes& ABytes) { FItems.push_back({false, 0, 0, ABytes}); }

  // The packed bytes, lowest address first.
  TBytes Finish() const {
    TBytes Result;
    for (size_t I = FItems.size(); I-- > 0;) {
      const TItem& It = FItems[I];
      if (!It.IsWord) {
        Result.insert(Result.end(), It.Bytes.begin(), It.Bytes.end());
        continue;
      }
      uint32_t Word = It.Word;
      // The first word read ends its data bits with a 1-bit marker.
      if (FIceMarker && I == FirstWord()) Word |= 1u << (WordBits() - 1 - It.Used);
      for (int B = FWordBytes - 1; B >= 0; --B) Result.push_back(uint8_t(Word >> (8 * B)));
    }
    return Result;
  }

private:
  struct TItem {
    bool IsWord;
    uint32_t Word;
    int Used;
    TBytes Bytes;
  };
  int FWordBytes;
  bool FIceMarker;
  std::vector<TItem> FItems;
  int FCurrent = -1;

  int WordBits() const { return 8 * FWordBytes; }
  size_t FirstWord() const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (FItems[I].IsWord) return I;
    return 0;
  }
  int Capacity(size_t AIndex) const { return WordBits() - (FIceMarker && AIndex == FirstWord() ? 1 : 0); }
};

// ---------------------------------------------------------------------------
// Pack-Ice encoder

inline void IceLiteralCount(TBackwardWriter& W, uint32_t ACount) {
  static const int Widths[6] = {1, 2, 2, 3, 8, 15};
  uint32_t Rest = ACount - 1;
  for (int I = 0; I < 6; ++I) {
    const uint32_t Max = (1u << Widths[I]) - 1;
    if (I == 5 || Rest < Max) {
      W.Bits(Widths[I], Rest);
      return;
    }
    W.Bits(Widths[I], Max);
    Rest -= Max;
  }
}

// A copy as stored: the length field and the offset field before any byte-mode adjustment.
inline void IceCopy(TBackwardWriter& W, uint32_t ALength, uint32_t AStoredOffset) {
  if (ALength == 0) W.Bits(1, 0);
  else if (ALength == 1) W.Bits(2, 2);
  else if (ALength < 4) { W.Bits(3, 6); W.Bits(1, ALength - 2); }
  else if (ALength < 8) { W.Bits(4, 14); W.Bits(2, ALength - 4); }
  else { W.Bits(4, 15); W.Bits(10, ALength - 8); }
  if (ALength == 0) {
    if (AStoredOffset < 64) { W.Bit(0); W.Bits(6, AStoredOffset); }
    else { W.Bit(1); W.Bits(9, AStoredOffset - 64); }
  } else if (AStoredOffset < 32) { W.Bits(2, 2); W.Bits(5, AStoredOffset); }
  else if (AStoredOffset < 288) { W.Bit(0); W.Bits(8, AStoredOffset - 32); }
  else { W.Bits(2, 3); W.Bits(12, AStoredOffset - 288); }
}

inline TBytes IceFile(bool AByteMode, const TBytes& ABody, uint32_t AUnpacked) {
  TBytes File = BytesOf(AByteMode ? "ICE!" : "Ice!");
  PutBE32(File, uint32_t(12 + ABody.size()));
  PutBE32(File, AUnpacked);
  File.insert(File.end(), ABody.begin(), ABody.end());
  return File;
}

// The stored offset field for a copy of ACount bytes from ADistance above, or -1 when it has none.
inline int64_t IceStoredOffset(bool AByteMode, uint32_t ACount, uint32_t ADistance) {
  const uint32_t Length = ACount - 2, Offset = ADistance - ACount;
  if (Length == 0) return Offset <= 575 ? int64_t(Offset) : -1;
  if (!AByteMode) return Offset <= 4383 ? int64_t(Offset) : -1;
  if (Offset == 0) return 0;
  return Offset > Length && Offset - Length <= 4383 ? int64_t(Offset - Length) : -1;
}

inline TBytes EncodeIce(const TBytes& AOut, bool AByteMode) {
  TBackwardWriter W(AByteMode ? 1 : 4, true);
  const size_t N = AOut.size();
  size_t Done = N;  // AOut[Done, N) is encoded
  while (Done > 0) {
    size_t Lit = 0;
    uint32_t BestCount = 0, BestDistance = 0;
    int64_t BestStored = -1;
    for (;; ++Lit) {
      const size_t P = Done - Lit;  // the copy would end here
      const size_t Written = N - P;
      for (size_t D = 2; D <= Written && D <= 4383 + 1033; ++D) {
        size_t K = 0;
        while (K < P && K < 1033 && AOut[P - 1 - K] == AOut[P - 1 - K + D]) ++K;
        for (uint32_t C = uint32_t(std::min(K, D)); C >= 2 && C > BestCount; --C) {
          const int64_t Stored = IceStoredOffset(AByteMode, C, uint32_t(D));
          if (Stored >= 0) {
            BestCount = C, BestDistance = uint32_t(D), BestStored = Stored;
            break;
          }
        }
        if (BestCount == std::min<size_t>(P, 1033)) break;
      }
      if (BestCount >= 2 || P == 0) break;
    }
    (void)BestDistance;
    if (Lit > 0) {
      W.Bit(1);
      IceLiteralCount(W, uint32_t(Lit));
      W.Literal(TBytes(AOut.begin() + long(Done - Lit), AOut.begin() + long(Done)));
      Done -= Lit;
      if (Done == 0) break;
    } else {
      W.Bit(0);
    }
    IceCopy(W, BestCount - 2, uint32_t(BestStored));
    Done -= BestCount;
  }
  return IceFile(AByteMode, W.Finish(), uint32_t(N));
}

// ---------------------------------------------------------------------------
// Backward LZ encoder

inline void BackwardCount(TBackwardWriter& W, uint32_t AValue) {
  const uint32_t Width = AValue < 16 ? 0 : AValue < 256 ? 1 : AValue < 4096 ? 2 : 3;
  W.Bits(2, Width);
  W.Bits(int(4 * Width + 4), AValue);
}

// A literal run as stored: its bytes go downwards, so the last byte comes first.
inline void BackwardLiteral(TBackwardWriter& W, const TBytes& ABytes) {
  BackwardCount(W, uint32_t(ABytes.size()));
  for (size_t I = ABytes.size(); I-- > 0;) W.Bits(8, ABytes[I]);
}

inline void BackwardCopy(TBackwardWriter& W, uint32_t AOffset, uint32_t ALength) {
  BackwardCount(W, AOffset);
  BackwardCount(W, ALength - 3);
}

inline TBytes BackwardFile(const TBytes& ABody, uint32_t AUnpacked) {
  TBytes File;
  PutBE32(File, AUnpacked);
  PutBE32(File, uint32_t(ABody.size()));
  File.insert(File.end(), ABody.begin(), ABody.end());
  return File;
}

inline TBytes EncodeBackward(const TBytes& AOut) {
  TBackwardWriter W(4, false);
  const size_t N = AOut.size();
  size_t Done = N;
  while (Done > 0) {
    size_t Lit = 0;
    size_t BestLength = 0, BestOffset = 0;
    for (;; ++Lit) {
      const size_t P = Done - Lit;
      const size_t Written = N - P;
      for (size_t D = 1; D <= Written && D <= 65535; ++D) {
        size_t K = 0;
        while (K < P && K < 65538 && AOut[P - 1 - K] == AOut[P - 1 - K + D]) ++K;
        if (K >= 3 && K > BestLength) BestLength = K, BestOffset = D;
        if (BestLength >= std::min<size_t>(P, 4096)) break;  // long enough; keeps the search quick
      }
      if (BestLength >= 3 || P == 0 || Lit == 65535) break;
    }
    if (Lit > 0) {
      W.Bit(0);
      BackwardLiteral(W, TBytes(AOut.begin() + long(Done - Lit), AOut.begin() + long(Done)));
      Done -= Lit;
      if (Done == 0 || Lit == 65535) continue;
    } else {
      W.Bit(1);
    }
    BackwardCopy(W, uint32_t(BestOffset), uint32_t(BestLength));
    Done -= BestLength;
  }
  return BackwardFile(W.Finish(), uint32_t(N));
}

}  // namespace depack_test
