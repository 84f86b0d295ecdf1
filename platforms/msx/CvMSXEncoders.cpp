/*
 * Converts an image into YJK, YUV or YJK+YAE code bytes, one per pixel, and builds a preview of
 * the decoded result. Each coding has a range table, built once on first use by decoding every
 * code. For each 15-bit colour, the table holds the J and K bounds of the codes that produce it.
 * RunEncoder and ConvertYJKYAE first dither the image to 15 bits with Prepare15, then run
 * ConvertRows over row chunks on the job pool. For each group of four pixels, ConvertRows searches
 * the shared (J, K) pair inside the union of the four pixels' bounds. For YJK+YAE, up to 16 passes
 * rebuild the working palette from the errors of the previous pass.
 */
#include "platforms/msx/CvMSXEncoders.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "core/CvColor.h"
#include "core/CvExceptions.h"
#include "core/CvThreadJob.h"
#include "reduction/CvQuantization.h"

namespace CvPlatformMSX {

// R = Y + J, G = Y + K, B = (5Y - 2J - K + 2) / 4, each passed through Clamp5. For example, Y=10,
// J=2, K=-4 gives 12, 6 and 52/4 = 13, so Index15 = 12·1024 + 6·32 + 13 = 12493. The division
// truncates toward zero, so -3/4 is 0.
int32_t DecodeYJK15(int32_t AY, int32_t AJ, int32_t AK) {
  return Index15(Clamp5(AY + AJ), Clamp5(AY + AK), Clamp5((5 * AY - 2 * AJ - AK + 2) / 4));
}

// The same three terms as DecodeYJK15, but the mix goes to G and Y + K goes to B.
int32_t DecodeYUV15(int32_t AY, int32_t AJ, int32_t AK) {
  return Index15(Clamp5(AY + AJ), Clamp5((5 * AY - 2 * AJ - AK + 2) / 4), Clamp5(AY + AK));
}

namespace {

// Runs one piece of a parallel step.
class TCvCallJob : public TCvJob {
public:
  explicit TCvCallJob(std::function<void()> AWork) : FWork(std::move(AWork)) {}
  void Execute() override { FWork(); }

private:
  std::function<void()> FWork;
};

// AWork(first, last) over 0..ACount - 1, in parallel chunks when the machine has more than one processor.
void RunChunks(int32_t ACount, const std::atomic<bool>* ACancel, const std::function<void(int32_t, int32_t)>& AWork) {
  // Nothing runs for a count of zero or less. With one processor the whole range runs on the
  // calling thread in a single call.
  if (ACount <= 0) return;
  if (ProcessorCount() < 2) {
    AWork(0, ACount - 1);
    return;
  }
  // The range is split into chunks, and each chunk becomes one job calling AWork with its own
  // first and last. The cancel flag goes to the job list.
  TCvJobRange range;
  range.Init(ACount, 0);
  TCvJobList list;
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) list.AddNew<TCvCallJob>([&AWork, first, last] { AWork(first, last); });
  list.Run(ACancel);
}

// Orders codes by |J| + |K|, then Y, J and K. The default Sum of 1000 exceeds any real sum, which
// is at most 32 + 32 = 64, so the first code seen always replaces it.
struct TRep {
  int32_t Sum = 1000, Y = 0, J = 0, K = 0;
  bool Less(const TRep& AOther) const {
    if (Sum != AOther.Sum) return Sum < AOther.Sum;
    if (Y != AOther.Y) return Y < AOther.Y;
    if (J != AOther.J) return J < AOther.J;
    return K < AOther.K;
  }
};

// The bounds start reversed (min 31, max -32), so the first code that reaches a colour sets both
// ends. Reached stays false for colours no code decodes to.
struct TExact {
  bool Reached = false;
  int32_t JMin = 31, JMax = -32, KMin = 31, KMax = -32;
  TRep Rep;
};

// Linear light of a 5-bit level, used for both the reached colours and the query colours.
double LevelLinear(int32_t ALevel) { return SRGB5ToLinear(ALevel); }

// Every code of the coding is decoded once; a colour that no code reaches
// takes the union of the ranges of its nearest reachable colours.
}  // namespace

// Decodes all 64 × 64 (J, K) pairs for each Y, stepping Y by AYStep, which gives 131072 decodes
// for step 1. Each decoded colour widens its own bounds. ADecode's result indexes the 32768-entry
// vector directly, so it must lie in 0..32767.
std::unique_ptr<TCvMSXRangeTable> BuildMsxRangeTable(int32_t (*ADecode)(int32_t, int32_t, int32_t), int32_t AYStep) {
  std::vector<TExact> exact(32768);
  for (int32_t y = 0; y < 32; y += AYStep)
    for (int32_t j = -32; j < 32; ++j)
      for (int32_t k = -32; k < 32; ++k) {
        TExact& e = exact[size_t(ADecode(y, j, k))];
        e.Reached = true;
        e.JMin = std::min(e.JMin, j);
        e.JMax = std::max(e.JMax, j);
        e.KMin = std::min(e.KMin, k);
        e.KMax = std::max(e.KMax, k);
        const TRep rep{std::abs(j) + std::abs(k), y, j, k};
        if (rep.Less(e.Rep)) e.Rep = rep;
      }
  // The reached colours are listed in ascending index order, and lin holds their linear R, G, B at
  // 3i, 3i+1 and 3i+2.
  std::vector<int32_t> reached;
  for (int32_t c = 0; c < 32768; ++c)
    if (exact[size_t(c)].Reached) reached.push_back(c);
  // Linear colours of the reached set, laid out for the scan below.
  std::vector<double> lin(reached.size() * 3);
  // The channels come from the index bits: R from bits 10..14, G from bits 5..9, B from bits 0..4.
  for (size_t i = 0; i < reached.size(); ++i) {
    lin[3 * i] = LevelLinear(reached[i] >> 10);
    lin[3 * i + 1] = LevelLinear((reached[i] >> 5) & 31);
    lin[3 * i + 2] = LevelLinear(reached[i] & 31);
  }

  // Entries start from their member defaults, so Reserved stays 0. fill narrows the representative
  // and the bounds to int8_t, and all of them lie in -32..31.
  auto table = std::make_unique<TCvMSXRangeTable>();
  const auto fill = [&](int32_t AColor, const TExact& AExact) {
    TCvMSXRangeEntry& entry = (*table)[size_t(AColor)];
    entry.Y = int8_t(AExact.Rep.Y);
    entry.J = int8_t(AExact.Rep.J);
    entry.K = int8_t(AExact.Rep.K);
    entry.JMin = int8_t(AExact.JMin);
    entry.JMax = int8_t(AExact.JMax);
    entry.KMin = int8_t(AExact.KMin);
    entry.KMax = int8_t(AExact.KMax);
  };
  // Each chunk keeps its own distances buffer, and each colour's entry is written by exactly one
  // chunk.
  RunChunks(32768, nullptr, [&](int32_t AFirst, int32_t ALast) {
    std::vector<double> distances(reached.size());
    // Because 7919 is odd, n × 7919 mod 32768 is a permutation, so every colour is handled once.
    // For example, n = 5 gives 39595 − 32768 = 6827.
    for (int32_t n = AFirst; n <= ALast; ++n) {
      // Unreached colours cluster in parts of the cube: an odd stride deals
      // them out evenly between the chunks.
      const int32_t c = (n * 7919) & 32767;
      // A colour some code reaches copies its exact bounds and representative.
      if (exact[size_t(c)].Reached) {
        fill(c, exact[size_t(c)]);
        continue;
      }
      const double r = LevelLinear(c >> 10), g = LevelLinear((c >> 5) & 31), b = LevelLinear(c & 31);
      // Squares find the minimum; the ties are decided on the distances
      // themselves, as two squares a rounding apart may share one root.
      double best2 = 1e300;
      // Weighted squared distance, using the CvLum weights, to every reached colour. This costs
      // reached.size() steps per unreached colour.
      for (size_t i = 0; i < reached.size(); ++i) {
        const double dr = r - lin[3 * i], dg = g - lin[3 * i + 1], db = b - lin[3 * i + 2];
        const double d2 = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
        distances[i] = d2;
        if (d2 < best2) best2 = d2;
      }
      const double best = std::sqrt(best2);
      // The colour that gave best2 always passes both tests, so merged ends up with real bounds
      // and a real representative. Other colours join only at the same distance.
      const double near2 = best2 * (1.0 + 1e-9);
      TExact merged;
      for (size_t i = 0; i < reached.size(); ++i) {
        if (distances[i] > near2 || std::sqrt(distances[i]) != best) continue;
        const TExact& e = exact[size_t(reached[i])];
        merged.JMin = std::min(merged.JMin, e.JMin);
        merged.JMax = std::max(merged.JMax, e.JMax);
        merged.KMin = std::min(merged.KMin, e.KMin);
        merged.KMax = std::max(merged.KMax, e.KMax);
        if (e.Rep.Less(merged.Rep)) merged.Rep = e.Rep;
      }
      fill(c, merged);
    }
  });
  return table;
}

namespace {

// One once_flag per table. The static local in Tables() is created on its first call.
struct TTables {
  std::once_flag Once[3];
  std::unique_ptr<TCvMSXRangeTable> Table[3];
};

TTables& Tables() {
  static TTables tables;
  return tables;
}

// call_once builds each table the first time it is asked for, and concurrent callers wait for it.
// Index 0 uses YJK with every Y, 1 uses YJK with even Y, and any other index uses YUV. AIndex must
// be 0..2 for the array access.
const TCvMSXRangeTable& GetTable(int32_t AIndex) {
  TTables& t = Tables();
  std::call_once(t.Once[AIndex], [&t, AIndex] {
    switch (AIndex) {
      case 0: t.Table[0] = BuildMsxRangeTable(DecodeYJK15, 1); break;
      case 1: t.Table[1] = BuildMsxRangeTable(DecodeYJK15, 2); break;
      default: t.Table[2] = BuildMsxRangeTable(DecodeYUV15, 1); break;
    }
  });
  return *t.Table[AIndex];
}

// The low three bits of pixel AI's byte: K (or U) from pixels 0 and 1, J (or V) from 2 and 3.
int32_t LowBits(int32_t AI, int32_t AJ, int32_t AK) {
  // Six bits of K go to pixels 0 and 1, and six bits of J to pixels 2 and 3. K = 13 gives 5 and 1.
  // J = -5 gives 3, and -5 >> 3 = -1 gives 7.
  switch (AI) {
    case 0: return AK & 7;
    case 1: return (AK >> 3) & 7;
    case 2: return AJ & 7;
    default: return (AJ >> 3) & 7;
  }
}

}  // namespace

const TCvMSXRangeTable& MsxYJKTable() { return GetTable(0); }
const TCvMSXRangeTable& MsxYJKPTable() { return GetTable(1); }
const TCvMSXRangeTable& MsxYUVTable() { return GetTable(2); }

// ---------------------------------------------------------------------------
// Encoder images

TCvMSXEncoderImage::TCvMSXEncoderImage(const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions)
    : TCvImage(ABitmap, AOptions) {}

TCvMSXEncoderImage::~TCvMSXEncoderImage() = default;

// The outside colour is black and fills the pixel slots past the image width in the last group.
// FLevelLin reads the grey entries Index15(v, v, v) so each channel gets its own linear value per
// level. The pixels are then dithered in place to the 15-bit palette.
void TCvMSXEncoderImage::Prepare15(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions) {
  FOutsideColor = TCvColor{};
  FOutsideColor.InitLinRGBValues(0.0, 0.0, 0.0);
  FOutsideColor.GetStdRGB();
  FCancel = ACancel;
  FPalette15 = TCvPaletteRGB::Create(TCvPaletteType::ptRGB555, false);
  for (int32_t v = 0; v < 32; ++v) {
    const TCvLinRGBColor c = FPalette15->GetLinRGB(Index15(v, v, v));
    FLevelLin[0][size_t(v)] = c.R;
    FLevelLin[1][size_t(v)] = c.G;
    FLevelLin[2][size_t(v)] = c.B;
  }
  DitherInPlace(ACancel, AOptions, FPalette15.get(), false, 0, 0);
  SetMirrored(false);
  // Jobs read the pixels concurrently: fill every cache first.
  PrecomputeColors();
}

// Rows are split into chunks. Each row is converted by exactly one job, so each row's FRowErrors
// slot has a single writer.
void TCvMSXEncoderImage::RunPass() {
  RunChunks(Height(), FCancel, [this](int32_t AFirst, int32_t ALast) { ConvertRows(AFirst, ALast); });
}

// The screen must match the image size, or an internal error is raised. YJK uses the full table,
// YUV the YUV table, and YJKEven the even-Y table. FWorking is cleared, so no palette picks occur.
// Progress counts one step per row, and the caller owns the returned preview.
std::unique_ptr<TCvBitmap24> TCvMSXEncoderImage::RunEncoder(const std::atomic<bool>* ACancel,
                                                            TCvDestProgress* AProgress,
                                                            TCvDestEngineOptions& AOptions, TCvMSXScreen8& AScreen,
                                                            TMode AMode) {
  if (AScreen.Width() != Width() || AScreen.Height() != Height()) RaiseInternalError();
  FMode = AMode;
  FTable = AMode == TMode::YJK ? &MsxYJKTable() : (AMode == TMode::YUV ? &MsxYUVTable() : &MsxYJKPTable());
  FProgress = AProgress;
  FScreen = &AScreen;
  FWorking = nullptr;
  Prepare15(ACancel, AOptions);
  auto preview = std::make_unique<TCvBitmap24>(Width(), Height());
  FPreview = preview.get();
  if (FProgress) FProgress->SetProgress(Height(), 0);
  RunPass();
  FPreview = nullptr;
  return preview;
}

void TCvMSXEncoderImage::ConvertRows(int32_t AFirst, int32_t ALast) {
  const TCvMSXRangeTable& table = *FTable;
  const bool yae = FMode == TMode::YJKYAE;
  const bool yuv = FMode == TMode::YUV;
  // The even modes search only even Y, so Y codes keep bit 0 free. Palette picks, which are odd,
  // need a non-empty working palette.
  const int32_t yStep = (FMode == TMode::YJKEven || yae) ? 2 : 1;
  const bool usePalette = yae && FWorking && FWorking->GetCount() > 0;
  const auto& linR = FLevelLin[0];
  const auto& linG = FLevelLin[1];
  const auto& linB = FLevelLin[2];
  const int32_t width = Width();

  for (int32_t y = AFirst; y <= ALast; ++y) {
    // In YAE mode, each row's error list is cleared before it is refilled, so a rerun row replaces
    // its earlier errors.
    std::vector<std::pair<int32_t, double>>* rowErrors = yae ? &FRowErrors[size_t(y)] : nullptr;
    if (rowErrors) rowErrors->clear();
    // Groups cover ceil(width / 4) columns. A width of 258 gives 65 groups, and the last one holds
    // 2 real pixels and 2 outside pixels. The cancel flag is checked once per group.
    for (int32_t g = 0; g < (width + 3) / 4; ++g) {
      CheckAbort(FCancel);
      TCvLinRGBColor pix[4];
      int32_t index15[4];
      int32_t palIndex[4] = {-1, -1, -1, -1};
      double palDist[4] = {0, 0, 0, 0};
      int32_t jMin = 31, jMax = -32, kMin = 31, kMax = -32;
      for (int32_t i = 0; i < 4; ++i) {
        const int32_t x = 4 * g + i;
        const TCvColor& color = x < width ? *GetPixels(x, y) : FOutsideColor;
        pix[i] = color.GetLinRGB();
        uint8_t r = 0, gg = 0, b = 0;
        FPalette15->GetLevelIndexes(color.GetStdRGB(), r, gg, b);
        index15[i] = Index15(r, gg, b);
        // The search box for J and K is the union of the four pixels' table bounds.
        const TCvMSXRangeEntry& e = table[size_t(index15[i])];
        jMin = std::min<int32_t>(jMin, e.JMin);
        jMax = std::max<int32_t>(jMax, e.JMax);
        kMin = std::min<int32_t>(kMin, e.KMin);
        kMax = std::max<int32_t>(kMax, e.KMax);
        // The nearest working colour and its unsquared distance compete against the best Y in
        // pixelCost.
        if (usePalette) {
          palIndex[i] = FWorking->FindNearest(pix[i]);
          palDist[i] = std::sqrt(CvColorDistance2(pix[i], FWorking->GetLinRGB(palIndex[i])));
        }
      }

      // Cost of one pixel for the pair: the best Y (lowest on ties), or a
      // palette pick when that is strictly nearer.
      double decodedR[32], decodedG[32], decodedB[32];
      // Ties between Y values keep the lowest Y, because the test is strict. An even choice is a
      // Y. An odd choice is palette index × 2 + 1, so index 3 becomes 7, taken only when it is
      // strictly nearer.
      const auto pixelCost = [&](int32_t AI, int32_t& AChoice) {
        const TCvLinRGBColor& p = pix[AI];
        double best = 1e300;
        int32_t bestY = 0;
        for (int32_t yy = 0; yy < 32; yy += yStep) {
          const double dr = decodedR[yy] - p.R, dg = decodedG[yy] - p.G, db = decodedB[yy] - p.B;
          const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
          if (d < best) {
            best = d;
            bestY = yy;
          }
        }
        double dist = std::sqrt(best);
        AChoice = bestY;
        if (palIndex[AI] >= 0 && palDist[AI] < dist) {
          dist = palDist[AI];
          AChoice = palIndex[AI] * 2 + 1;
        }
        return dist;
      };
      // Linear colour of every searched Y for one (J, K) pair, using the mix formula of
      // DecodeYJK15. YUV swaps which of G and B gets the mix.
      const auto decodeAll = [&](int32_t AJ, int32_t AK) {
        for (int32_t yy = 0; yy < 32; yy += yStep) {
          const int32_t mix = Clamp5((5 * yy - 2 * AJ - AK + 2) / 4);
          decodedR[yy] = linR[size_t(Clamp5(yy + AJ))];
          if (yuv) {
            decodedG[yy] = linG[size_t(mix)];
            decodedB[yy] = linB[size_t(Clamp5(yy + AK))];
          } else {
            decodedG[yy] = linG[size_t(Clamp5(yy + AK))];
            decodedB[yy] = linB[size_t(mix)];
          }
        }
      };

      // Pairs are tried with K outer and J inner, both ascending. On equal cost, YAE prefers fewer
      // palette picks and then smaller |J| + |K|, while the other modes compare only |J| + |K|.
      // Equal candidates in every respect keep the first one tried. bestPalette starts at 5, above
      // the most picks a group can have (4).
      double bestCost = 10000.0;
      int32_t bestJ = 0, bestK = 0, bestPalette = 5;
      for (int32_t k = kMin; k <= kMax; ++k)
        for (int32_t j = jMin; j <= jMax; ++j) {
          decodeAll(j, k);
          double cost = 0.0;
          int32_t paletteCount = 0;
          for (int32_t i = 0; i < 4; ++i) {
            int32_t choice = 0;
            cost += pixelCost(i, choice);
            if (choice & 1) ++paletteCount;
          }
          const int32_t sum = std::abs(j) + std::abs(k);
          const int32_t bestSum = std::abs(bestJ) + std::abs(bestK);
          bool better = cost < bestCost;
          if (!better && cost == bestCost) {
            better = yae ? (paletteCount < bestPalette || (paletteCount == bestPalette && sum < bestSum))
                         : sum < bestSum;
          }
          if (better) {
            bestCost = cost;
            bestJ = j;
            bestK = k;
            bestPalette = paletteCount;
          }
        }

      // The decoded arrays still hold the last pair tried, so the best pair is decoded again
      // before the choices are recomputed.
      decodeAll(bestJ, bestK);
      for (int32_t i = 0; i < 4; ++i) {
        int32_t choice = 0;
        const double dist = pixelCost(i, choice);
        // Errors are kept against the pixel's 15-bit colour, scaled by 100000.
        if (rowErrors && dist > 0.0) rowErrors->emplace_back(index15[i], dist * 100000.0);
        const int32_t x = 4 * g + i;
        if (x >= width) continue;
        const int32_t low = LowBits(i, bestJ, bestK);
        // The byte is choice << 3 | low. For example, choice 20 for pixel 0 with K = 13 gives 160
        // | 5 = 165.
        FScreen->SetPixel(x, y, (choice << 3) | low);
        int32_t rgb = 0;
        // The preview decodes the chosen code. Note that K comes before J in these calls.
        if (yuv)
          rgb = YUVToRGB(choice, bestK, bestJ);
        else if (yae)
          rgb = YAEToRGB(FWorking, choice, bestK, bestJ);
        else
          rgb = YJKToRGB(choice, bestK, bestJ);
        FPreview->SetPixel(x, y, rgb);
      }
    }
    // One progress step per finished row.
    if (FProgress) FProgress->Step();
  }
}

std::unique_ptr<TCvBitmap24> TCvYJKImage::Convert(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                                  TCvDestEngineOptions& AOptions, TCvMSXScreen8& AScreen) {
  return RunEncoder(ACancel, AProgress, AOptions, AScreen, TMode::YJK);
}

std::unique_ptr<TCvBitmap24> TCvYUVImage::Convert(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                                  TCvDestEngineOptions& AOptions, TCvMSXScreen8& AScreen) {
  return RunEncoder(ACancel, AProgress, AOptions, AScreen, TMode::YUV);
}

std::unique_ptr<TCvBitmap24> TCvYJKYAEImage::ConvertYJK(const std::atomic<bool>* ACancel,
                                                        TCvDestProgress* AProgress, TCvDestEngineOptions& AOptions,
                                                        TCvMSXScreen8& AScreen) {
  return RunEncoder(ACancel, AProgress, AOptions, AScreen, TMode::YJKEven);
}

std::unique_ptr<TCvBitmap24> TCvYJKYAEImage::ConvertYJKYAE(const std::atomic<bool>* ACancel,
                                                           TCvDestProgress* AProgress,
                                                           TCvDestEngineOptions& AOptions, TCvMSXScreen8& AScreen) {
  const TCvPalette256* fixed = AOptions.GetFixedPalette();
  // The YAE code keeps a 4-bit palette index: a 17th colour would not fit its byte.
  if (fixed->GetCount() > 16)
    throw Exception("The fixed palette has " + std::to_string(fixed->GetCount()) +
                    " colours; YJK+YAE shows at most 16 palette colours");
  if (AScreen.Width() != Width() || AScreen.Height() != Height()) RaiseInternalError();
  FMode = TMode::YJKYAE;
  FTable = &MsxYJKPTable();
  FProgress = AProgress;
  FScreen = &AScreen;
  Prepare15(ACancel, AOptions);
  auto preview = std::make_unique<TCvBitmap24>(Width(), Height());
  FPreview = preview.get();
  const std::unique_ptr<TCvPaletteRGB> v9958 = TCvPaletteRGB::CreateMSX9958(false);
  TCvPalette256 working;
  FWorking = &working;
  // FErrors has one slot per 15-bit colour, like the range tables, and FRowErrors has one list per
  // row.
  FErrors.assign(32768, 0.0);
  FRowErrors.assign(size_t(Height()), {});
  // A fixed palette of exactly 16 colours leaves nothing to optimise, so only pass 0 runs.
  const bool full = fixed->GetCount() == 16;
  if (FProgress) FProgress->SetProgress(full ? Height() : Height() * 17, 0);
  FPassCount = 0;
  // Pass 0 uses the fixed palette. Each later pass quantises a palette from the previous pass's
  // errors, or reuses the fixed one when every error is zero. The loop stops before running a
  // palette equal to the one already in the options, so the options and preview keep the last
  // palette run.
  for (int32_t pass = 0; pass < 16; ++pass) {
    working.Clear();
    if (pass == 0) {
      working.Assign(fixed);
    } else {
      bool any = false;
      for (double e : FErrors)
        if (e != 0.0) {
          any = true;
          break;
        }
      if (any) {
        TCvQuantization quantization;
        quantization.QuantizeHistogram15Bit(ACancel, FErrors.data(), 16, false, &working, fixed, FPalette15.get(),
                                            v9958.get());
      } else {
        working.Assign(fixed);
      }
      if (AOptions.GetPalette()->IsEqual(&working)) break;
    }
    working.FillCaches();
    AOptions.GetPalette()->Assign(&working);
    // Errors are zeroed before the pass and summed row by row after it, so the total does not
    // depend on how rows were shared between threads.
    std::fill(FErrors.begin(), FErrors.end(), 0.0);
    RunPass();
    ++FPassCount;
    for (const auto& row : FRowErrors)
      for (const auto& [index, value] : row) FErrors[size_t(index)] += value;
    if (full) break;
  }
  // The preview shows the palette of the last pass run, which the options keep.
  FWorking = nullptr;
  FPreview = nullptr;
  return preview;
}

}  // namespace CvPlatformMSX
