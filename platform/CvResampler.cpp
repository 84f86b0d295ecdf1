#include "platform/CvResampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvRound.h"
#include "core/CvThreadJob.h"

namespace {

constexpr double CRadius = 3.0;
constexpr int CWeightBits = 16;
constexpr int32_t COne = 1 << CWeightBits;

double Lanczos(double AT) {
  if (AT == 0.0) return 1.0;
  if (AT <= -CRadius || AT >= CRadius) return 0.0;
  const double X = std::numbers::pi * AT;
  return CRadius * std::sin(X) * std::sin(X / CRadius) / (X * X);
}

// The fixed-point weights of each output position along one axis: output i
// reads Count[i] source pixels from First[i] with the weights at Offset[i].
struct TTaps {
  std::vector<int32_t> First, Count, Offset, Weights;
};

// Weights of output AIndex of ADestSize over ASourceSize pixels, clamped to the
// source and summing to exactly COne; returns the first source pixel.
int32_t MakeWeights(int32_t ASourceSize, int32_t ADestSize, int32_t AIndex, std::vector<int32_t>& AOut) {
  const double LScale = double(ASourceSize) / double(ADestSize);
  const double LStretch = std::max(LScale, 1.0);
  const double LCenter = (AIndex + 0.5) * LScale;  // in source pixel edges
  const double LSupport = CRadius * LStretch;
  const int64_t LLow = int64_t(std::floor(LCenter - LSupport - 0.5));
  const int64_t LHigh = int64_t(std::ceil(LCenter + LSupport - 0.5));
  const int32_t LFirst = int32_t(std::clamp<int64_t>(LLow, 0, ASourceSize - 1));
  const int32_t LLast = int32_t(std::clamp<int64_t>(LHigh, 0, ASourceSize - 1));
  std::vector<double> W(size_t(LLast - LFirst + 1), 0.0);
  double LSum = 0.0;
  for (int64_t J = LLow; J <= LHigh; ++J) {
    const double V = Lanczos((double(J) + 0.5 - LCenter) / LStretch);
    W[size_t(std::clamp<int64_t>(J, LFirst, LLast) - LFirst)] += V;  // edges repeat
    LSum += V;
  }
  AOut.resize(W.size());
  int64_t LTotal = 0;
  size_t LLargest = 0;
  for (size_t K = 0; K < W.size(); ++K) {
    AOut[K] = CvRound(W[K] / LSum * COne);
    LTotal += AOut[K];
    if (AOut[K] > AOut[LLargest]) LLargest = K;
  }
  AOut[LLargest] += int32_t(COne - LTotal);
  // Zero weights at the ends cost work and change nothing.
  size_t LBegin = 0, LEnd = AOut.size();
  while (LEnd - LBegin > 1 && AOut[LBegin] == 0) ++LBegin;
  while (LEnd - LBegin > 1 && AOut[LEnd - 1] == 0) --LEnd;
  AOut.erase(AOut.begin() + ptrdiff_t(LEnd), AOut.end());
  AOut.erase(AOut.begin(), AOut.begin() + ptrdiff_t(LBegin));
  return LFirst + int32_t(LBegin);
}

// Taps of the outputs AFirst..ALast (inclusive) of ADestSize. An output in the
// second half takes the mirror of its partner in the first half, so the
// weights are exactly symmetric.
TTaps MakeTaps(int32_t ASourceSize, int32_t ADestSize, int32_t AFirst, int32_t ALast) {
  TTaps T;
  std::vector<int32_t> W;
  for (int32_t I = AFirst; I <= ALast; ++I) {
    const int32_t LPartner = ADestSize - 1 - I;
    int32_t LStart;
    if (I <= LPartner) {
      LStart = MakeWeights(ASourceSize, ADestSize, I, W);
    } else {
      LStart = MakeWeights(ASourceSize, ADestSize, LPartner, W);
      LStart = ASourceSize - (LStart + int32_t(W.size()));
      std::reverse(W.begin(), W.end());
    }
    T.First.push_back(LStart);
    T.Count.push_back(int32_t(W.size()));
    T.Offset.push_back(int32_t(T.Weights.size()));
    T.Weights.insert(T.Weights.end(), W.begin(), W.end());
  }
  return T;
}

// One channel triple between the passes: sums of bytes times weights.
struct TSums {
  int32_t B, G, R;
};

struct TPass {
  const TBitmap32* Source;
  TBitmap32* Dest;
  const TTaps* Columns;
  const TTaps* Rows;
  int32_t DestLeft, DestTop;   // first visible output pixel in ADest
  int32_t Width;               // visible output columns
  int32_t SourceTop;           // first source row kept in Between
  std::vector<TSums>* Between;  // Width sums per kept source row
  const std::atomic<bool>* Abort;
};

// Rounds a sum carrying 2 x CWeightBits fraction bits: nearest, halves to even, clamped.
inline uint32_t ToByte(int64_t ASum) {
  constexpr int CShift = 2 * CWeightBits;
  constexpr int64_t CHalf = int64_t(1) << (CShift - 1);
  int64_t Q = ASum >> CShift;  // floor
  const int64_t LRest = ASum & ((int64_t(1) << CShift) - 1);
  if (LRest > CHalf || (LRest == CHalf && (Q & 1))) ++Q;
  return uint32_t(std::clamp<int64_t>(Q, 0, 255));
}

class THorizontalJob : public TCvJob {
public:
  THorizontalJob(const TPass& APass, int32_t AFirst, int32_t ALast) : FPass(APass), FFirst(AFirst), FLast(ALast) {}
  void Execute() override {
    const TTaps& C = *FPass.Columns;
    for (int32_t Y = FFirst; Y <= FLast; ++Y) {
      CheckAbort(FPass.Abort);
      const TColor32* S = FPass.Source->ScanLine(Y);
      TSums* D = FPass.Between->data() + size_t(Y - FPass.SourceTop) * size_t(FPass.Width);
      for (int32_t X = 0; X < FPass.Width; ++X) {
        const TColor32* P = S + C.First[size_t(X)];
        const int32_t* W = C.Weights.data() + C.Offset[size_t(X)];
        int32_t B = 0, G = 0, R = 0;
        for (int32_t K = 0, N = C.Count[size_t(X)]; K < N; ++K) {
          const TColor32 V = P[K];
          B += int32_t(V & 0xFF) * W[K];
          G += int32_t((V >> 8) & 0xFF) * W[K];
          R += int32_t((V >> 16) & 0xFF) * W[K];
        }
        D[X] = {B, G, R};
      }
    }
  }

private:
  TPass FPass;
  int32_t FFirst, FLast;
};

class TVerticalJob : public TCvJob {
public:
  TVerticalJob(const TPass& APass, int32_t AFirst, int32_t ALast) : FPass(APass), FFirst(AFirst), FLast(ALast) {}
  void Execute() override {
    const TTaps& RT = *FPass.Rows;
    std::vector<int64_t> LSums(size_t(FPass.Width) * 3);
    for (int32_t I = FFirst; I <= FLast; ++I) {
      CheckAbort(FPass.Abort);
      std::fill(LSums.begin(), LSums.end(), 0);
      const int32_t* W = RT.Weights.data() + RT.Offset[size_t(I)];
      for (int32_t K = 0, N = RT.Count[size_t(I)]; K < N; ++K) {
        const TSums* S =
            FPass.Between->data() + size_t(RT.First[size_t(I)] + K - FPass.SourceTop) * size_t(FPass.Width);
        const int64_t LW = W[K];
        for (int32_t X = 0; X < FPass.Width; ++X) {
          LSums[size_t(X) * 3] += S[X].B * LW;
          LSums[size_t(X) * 3 + 1] += S[X].G * LW;
          LSums[size_t(X) * 3 + 2] += S[X].R * LW;
        }
      }
      TColor32* D = FPass.Dest->ScanLine(FPass.DestTop + I) + FPass.DestLeft;
      for (int32_t X = 0; X < FPass.Width; ++X)
        D[X] = 0xFF000000u | ToByte(LSums[size_t(X) * 3 + 2]) << 16 | ToByte(LSums[size_t(X) * 3 + 1]) << 8 |
               ToByte(LSums[size_t(X) * 3]);
    }
  }

private:
  TPass FPass;
  int32_t FFirst, FLast;
};

template <class TJob>
void RunRows(const TPass& APass, int32_t ACount, int32_t AStart) {
  TCvJobList LJobs;
  TCvJobRange LRange;
  LRange.Init(ACount, AStart);
  int32_t LFirst, LLast;
  while (LRange.Next(LFirst, LLast)) LJobs.AddNew<TJob>(APass, LFirst, LLast);
  LJobs.Run(APass.Abort);
}

}  // namespace

void LanczosResample(const TBitmap32& ASource, TBitmap32& ADest, const TRect& ADestRect,
                     const std::atomic<bool>* AAbort) {
  if (ASource.Empty() || ADestRect.Width() <= 0 || ADestRect.Height() <= 0) return;
  // The visible part of the rectangle, in rectangle coordinates.
  const int64_t LLeft = std::max<int64_t>(0, -int64_t(ADestRect.Left));
  const int64_t LTop = std::max<int64_t>(0, -int64_t(ADestRect.Top));
  const int64_t LRight = std::min<int64_t>(ADestRect.Width(), int64_t(ADest.Width()) - ADestRect.Left);
  const int64_t LBottom = std::min<int64_t>(ADestRect.Height(), int64_t(ADest.Height()) - ADestRect.Top);
  if (LLeft >= LRight || LTop >= LBottom) return;

  const TTaps LColumns = MakeTaps(ASource.Width(), ADestRect.Width(), int32_t(LLeft), int32_t(LRight - 1));
  const TTaps LRows = MakeTaps(ASource.Height(), ADestRect.Height(), int32_t(LTop), int32_t(LBottom - 1));
  // Only the source rows that some visible output row reads go through the first pass.
  int32_t LSourceTop = ASource.Height(), LSourceBottom = 0;
  for (size_t I = 0; I < LRows.First.size(); ++I) {
    LSourceTop = std::min(LSourceTop, LRows.First[I]);
    LSourceBottom = std::max(LSourceBottom, LRows.First[I] + LRows.Count[I]);
  }
  std::vector<TSums> LBetween(size_t(LRight - LLeft) * size_t(LSourceBottom - LSourceTop));

  TPass P;
  P.Source = &ASource;
  P.Dest = &ADest;
  P.Columns = &LColumns;
  P.Rows = &LRows;
  P.DestLeft = int32_t(ADestRect.Left + LLeft);
  P.DestTop = int32_t(ADestRect.Top + LTop);
  P.Width = int32_t(LRight - LLeft);
  P.SourceTop = LSourceTop;
  P.Between = &LBetween;
  P.Abort = AAbort;
  RunRows<THorizontalJob>(P, LSourceBottom - LSourceTop, LSourceTop);
  // The vertical jobs index rows of the visible part from 0.
  RunRows<TVerticalJob>(P, int32_t(LBottom - LTop), 0);
}

TBitmap32 LanczosResize(const TBitmap32& ASource, int32_t AWidth, int32_t AHeight, const std::atomic<bool>* AAbort) {
  TBitmap32 LResult(AWidth, AHeight);
  LanczosResample(ASource, LResult, TRect{0, 0, AWidth, AHeight}, AAbort);
  return LResult;
}
