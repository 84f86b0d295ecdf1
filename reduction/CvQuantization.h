#pragma once
// Optimised palettes: a median cut into clusters refined by k-means in linear
// light, with required colours and snapping to a machine's colour space; the
// pair-mix variant for two-frame modes and the extra-half-brite variant.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CvColor.h"
#include "core/CvPalette.h"
#include "core/CvPaletteRGB.h"
#include "core/CvThreadJob.h"
#include "reduction/CvNearestClusters.h"
#include "reduction/CvScratchBlocks.h"

class TCvImage;
class TCvQuantization;
class TCvQuantizationCluster;
class TCvEHBQuantizationCluster;
class TCvQuantizationKMeans;

// One distinct source colour with the summed weight of its occurrences.
// A picture brings hundreds of thousands of them: the private fields sit in
// the room the alignment of the public ones leaves, so a colour takes 112
// bytes instead of 128.
class TCvQuantizationColor {
public:
  TCvQuantization* Owner = nullptr;
  TCvStdRGBColor StdRGB{};

private:
  int32_t FListIndex = -1;  // position in the colour list, while the k-means loop runs

public:
  TCvLinRGBColor LinRGB{};
  uint32_t Weight = 0;

private:
  int32_t FMemberIndex = -1;  // position in its cluster's member list

public:
  TCvQuantizationCluster* Cluster = nullptr;
  TCvQuantizationCluster* NearestCluster = nullptr;
  double Distance = 0.0;
  bool DistanceValid = false;

  void UpdateNearestCluster();

private:
  friend class TCvQuantizationCluster;
  friend class TCvQuantization;
  friend class TCvQuantizationKMeans;
  // Its place in the cluster it joins, while the k-means loop replays moves.
  int32_t FMovedTo = -1;
  // Lets the nearest-cluster step keep a colour whose cluster stays
  // strictly nearest without searching again.
  TCvNearestBound FBound;
};
static_assert(sizeof(void*) != 8 || sizeof(TCvQuantizationColor) == 112);

// One palette colour in the making.
class TCvQuantizationCluster {
public:
  explicit TCvQuantizationCluster(TCvQuantization* AOwner) : Owner(AOwner) {}
  ~TCvQuantizationCluster();
  TCvQuantizationCluster(const TCvQuantizationCluster&) = delete;
  TCvQuantizationCluster& operator=(const TCvQuantizationCluster&) = delete;

  TCvQuantization* Owner;
  TCvEHBQuantizationCluster* Pair = nullptr;
  bool Fixed = false;
  bool MiddleValid = false;
  TCvLinRGBColor Middle{};
  double Luminance = 0.0;
  TCvStdRGBColor StdRGB{};
  bool Excluded = false;

  int32_t Count() const { return static_cast<int32_t>(FColors.size()); }
  TCvQuantizationColor* GetColor(int32_t AIndex) const;

  void AddColor(TCvQuantizationColor* AColor);
  void RemoveColor(TCvQuantizationColor* AColor);
  void ComputeMean();
  void SnapMiddle(bool AClearDistances);
  void UpdateMiddle();

private:
  friend class TCvQuantization;
  friend class TCvQuantizationKMeans;
  // Members are removed by swapping in the last one, so a move costs O(1);
  // the order of members only changes the rounding of sums.
  std::vector<TCvQuantizationColor*> FColors;
  // Its place among the candidates of the current nearest-cluster step, -1
  // when it is none of them.
  int32_t FSearchIndex = -1;
};

class TCvQuantization {
public:
  TCvQuantization() = default;
  virtual ~TCvQuantization();
  TCvQuantization(const TCvQuantization&) = delete;
  TCvQuantization& operator=(const TCvQuantization&) = delete;

  // Entry points; each starts from Clear and leaves the result in AResult.
  void QuantizeImage(const std::atomic<bool>* AAbort, TCvImage* AImage, int32_t ACount, bool AGrayscale,
                     TCvPalette256* AResult, const TCvPalette256* AFixed, const TCvPalette* ATarget);
  void QuantizeImageWithMask(const std::atomic<bool>* AAbort, TCvImage* AImage, int32_t ACount, bool AGrayscale,
                             TCvPalette256* AResult, const TCvPalette256* AFixed, const TCvPalette* ATarget,
                             const TCvColorMask& AMask);
  // Weight tables are flat arrays [r][g][b], r slowest, of side 16, 32 and 64.
  void QuantizeHistogram12Bit(const std::atomic<bool>* AAbort, const double* AWeights, int32_t ACount,
                              bool AGrayscale, TCvPalette256* AResult, const TCvPalette256* AFixed,
                              const TCvPalette* APalette);
  void QuantizeHistogram15Bit(const std::atomic<bool>* AAbort, const double* AWeights, int32_t ACount,
                              bool AGrayscale, TCvPalette256* AResult, const TCvPalette256* AFixed,
                              const TCvPalette* APalette, const TCvPalette* ATarget);
  void QuantizeHistogram18Bit(const std::atomic<bool>* AAbort, const double* AWeights, int32_t ACount,
                              bool AGrayscale, TCvPalette256* AResult, const TCvPalette256* AFixed,
                              const TCvPalette* APalette, const TCvPalette* ATarget);
  void QuantizePalette(const std::atomic<bool>* AAbort, int32_t ACount, bool AGrayscale, TCvPalette256* APalette,
                       const TCvPalette256* AFixed, const TCvPalette* AMaskPalette, const TCvColorMask& AMask);
  void QuantizeImageMixed(const std::atomic<bool>* AAbort, TCvImage* AImage, int32_t ACount,
                          int32_t AMaxLumaDiffPercent, bool AGrayscale, TCvPalette256* AResult,
                          const TCvPalette256* AFixed, const TCvPalette* ATarget);
  void QuantizeImageMixedWithMask(const std::atomic<bool>* AAbort, TCvImage* AImage, int32_t ACount,
                                  int32_t AMaxLumaDiffPercent, bool AGrayscale, TCvPalette256* AResult,
                                  const TCvPalette256* AFixed, const TCvPalette* ATarget, const TCvColorMask& AMask);

  // The overridable steps, in the order the entry points call them.
  virtual void Clear();
  virtual void Init(const std::atomic<bool>* AAbort, int32_t ACount, bool AGrayscale, const TCvPalette256* AFixed,
                    const TCvPalette* ATarget);
  virtual void InitClusters();
  virtual void Run();
  virtual void GetPalette(TCvPalette256* AResult);

  // Shared with the variants.
  void SnapLinRGB(TCvLinRGBColor& AResult, const TCvLinRGBColor& ALinRGB) const;
  void SnapStdRGB(TCvStdRGBColor& AResult, const TCvLinRGBColor& ALinRGB) const;
  void UpdateClusterMiddles();
  void UpdateNearestClusters();
  void UpdateColorDistances();
  void SortByDistance(int32_t AFirst, int32_t ALast);
  void AssignFixedColors();
  void SplitRange(int32_t AFirst, int32_t ALast, int32_t ACount);
  void AddExtremeColors(TCvPalette256* AResult);
  void AddColor(const TCvStdRGBColor& AColor, uint32_t AWeight);
  void AddRGB(uint8_t R, uint8_t G, uint8_t B, uint32_t AWeight);

  int32_t Count() const { return FCount; }
  bool Grayscale() const { return FGrayscale; }
  bool SingleThreaded() const { return FSingleThreaded; }
  void SetSingleThreaded(bool AValue) { FSingleThreaded = AValue; }
  double MaxLumaDiff() const { return FMaxLumaDiff; }
  int32_t ColorCount() const { return static_cast<int32_t>(FColors.size()); }
  TCvQuantizationColor* GetColor(int32_t AIndex) const;
  int32_t ClusterCount() const { return static_cast<int32_t>(FClusters.size()); }
  TCvQuantizationCluster* GetClusters(int32_t AIndex) const;
  int32_t EHBClusterCount() const { return static_cast<int32_t>(FPairs.size()); }
  TCvEHBQuantizationCluster* GetEHBClusters(int32_t AIndex) const;
  const std::atomic<bool>* Abort() const { return FAbort; }

  // Creates a cluster at the end of the cluster list.
  TCvQuantizationCluster* NewCluster();
  // Frees a cluster and takes it out of the list; its members lose their cluster.
  void FreeCluster(TCvQuantizationCluster* ACluster);

protected:
  friend class TCvEHBQuantizationCluster;
  friend class TCvQuantizationKMeans;

  void CheckAbort() const { ::CheckAbort(FAbort); }
  void CollectImageColors(TCvImage* AImage);
  void CollectPaletteColors(const TCvPalette256* APalette);
  void CollectHistogram(const double* AWeights, int32_t ASide, const TCvPalette* APalette);
  // The three weight-table entry points: a table of side ASide indexing APalette.
  void QuantizeHistogram(const std::atomic<bool>* AAbort, const double* AWeights, int32_t ASide, int32_t ACount,
                         bool AGrayscale, TCvPalette256* AResult, const TCvPalette256* AFixed,
                         const TCvPalette* APalette, const TCvPalette* ATarget);
  void MakeClusters();
  // Places required colours that the fixed palette does not bring on a picture
  // of no more colours than wanted; false, having done nothing, otherwise.
  bool PlaceRequiredApart();
  bool SplitFarthest();
  // After the middles are current: the colour farthest from its cluster whose
  // snapped colour no cluster has yet (nullptr when there is none).
  TCvQuantizationColor* FarthestUnclaimedColor();
  int32_t SnapIndex(const TCvLinRGBColor& ALinRGB) const;
  void DropEmptyClusters();
  // Moves every colour to its nearest cluster; returns how many moved.
  int32_t MoveToNearest();
  // The k-means loop on the cluster objects themselves, one plain step
  // after another: what Run's own steps (TCvQuantizationKMeans) must match.
  void RunReference(int32_t ALimit);
  void FinishPalette(TCvPalette256* AResult, const std::vector<TCvLinRGBColor>& AMiddles);
  // Runs AStep(first, last) over 0..ACount-1, in chunks on the job pool
  // unless single-threaded.
  template <class TStep>
  void ParallelStep(int32_t ACount, TStep AStep);
  // Runs AStep(part, first, last) over 0..ACount-1 cut into parts of equal
  // size, the parts on the job pool; the cut depends only on ACount, so
  // per-part results merged in part order do not depend on the threads.
  template <class TStep>
  int32_t ForParts(int32_t ACount, TStep AStep);
  static constexpr int32_t kMaxParts = 256;
  static int32_t PartCount(int32_t ACount);

  // Which constraints a call ends up with; false when the result was settled
  // without clustering.
  bool PrepareRequired(const std::atomic<bool>* AAbort, int32_t ACount, bool AGrayscale, TCvPalette256* AResult,
                       const TCvPalette256* AFixed, const TCvPalette* ATarget, const TCvPalette256* ARequired);

  // Pair mixes
  void MakeMixedClusters();
  void InitMixedClusters();
  void RunMixed();
  void UpdateMixColors();
  void SolveBaseColors();
  void GetMixedPalette(TCvPalette256* AResult);

  const std::atomic<bool>* FAbort = nullptr;
  const TCvPalette256* FFixedPalette = nullptr;
  const TCvPalette* FTargetPalette = nullptr;
  TCvPalette256* FFixedColors = nullptr;
  int32_t FCount = 2;
  bool FGrayscale = false;
  double FMaxLumaDiff = 1.0;
  bool FSingleThreaded = false;
  // The colour list; the colours themselves live in FColorBlocks, a few
  // large blocks instead of one allocation per colour.
  TCvScratchVector<TCvQuantizationColor*> FColors;
  std::vector<TCvScratchArray<TCvQuantizationColor>> FColorBlocks;
  TCvQuantizationColor* FBlockNext = nullptr;  // the unused end of the last block
  TCvQuantizationColor* FBlockEnd = nullptr;
  // A fresh colour of this quantiser, not yet in the list; ARoom is how many
  // more are coming (the size of a new block).
  TCvQuantizationColor* NewColorObject(size_t ARoom);
  std::vector<std::unique_ptr<TCvQuantizationCluster>> FClusters;
  std::vector<std::unique_ptr<TCvEHBQuantizationCluster>> FPairs;
  std::array<std::array<TCvQuantizationCluster*, 16>, 16> FPairClusters{};
  // Required colours made for one call (the mask variants), and the working
  // copy that FFixedColors points to so the caller's palette is not marked.
  std::unique_ptr<TCvPalette256> FRequired;
  std::unique_ptr<TCvPalette256> FFixedColorsCopy;
  // The candidates at the last nearest-cluster step: while they stay the
  // same, the colours' bounds stay valid less how far the middles moved.
  std::vector<TCvQuantizationCluster*> FLastCandidates;
  TCvNearestClusters FNearest;
  // The colours by address, for the steps that treat each colour on its own:
  // they walk memory forwards instead of jumping about in the order the cuts
  // and sorts left the list in. Colours are only added before clustering.
  TCvScratchVector<TCvQuantizationColor*> FColorsInMemory;
  const TCvScratchVector<TCvQuantizationColor*>& ColorsInMemory();
};

// One extra-half-brite pair: a palette colour and its half-bright copy.
class TCvEHBQuantizationCluster {
public:
  TCvEHBQuantizationCluster(TCvQuantization* AOwner, TCvQuantizationCluster* AFull, TCvQuantizationCluster* AHalf);
  TCvQuantization* Owner;
  TCvQuantizationCluster* Full;
  TCvQuantizationCluster* Half;
  void UpdateMiddle();
};

class TCvEHBQuantization : public TCvQuantization {
public:
  // The 4096-colour 12-bit palette (16 levels per channel); not owned.
  explicit TCvEHBQuantization(const TCvPaletteRGB* APaletteRGB) : FEHBPalette(APaletteRGB) {}

  void Init(const std::atomic<bool>* AAbort, int32_t ACount, bool AGrayscale, const TCvPalette256* AFixed,
            const TCvPalette* ATarget) override;
  void InitClusters() override;
  void Run() override;
  void GetPalette(TCvPalette256* AResult) override;

  void GetHalfBriteColor(TCvLinRGBColor& ALinRGB, const TCvStdRGBColor& AStdRGB) const;
  void GetFullBriteColor(TCvLinRGBColor& ALinRGB, const TCvStdRGBColor& AStdRGB) const;

private:
  void MakePairs();
  TCvQuantizationCluster* FindHalfFor(TCvQuantizationCluster* AFull);
  void UpdatePairMiddles();
  bool DropEmptyPairs();
  bool SplitFarthestPair();
  bool SwapEmptyFull();
  void FreePair(int32_t AIndex);

  const TCvPaletteRGB* FEHBPalette;
};

namespace CvQuantizationDetail {
// One chunk of a TCvQuantization::ParallelStep.
template <class TStep>
class TStepJob : public TCvJob {
public:
  TStepJob(int32_t AFirst, int32_t ALast, const TStep& AStep) : FFirst(AFirst), FLast(ALast), FStep(AStep) {}
  void Execute() override { FStep(FFirst, FLast); }

private:
  int32_t FFirst, FLast;
  const TStep& FStep;
};
}  // namespace CvQuantizationDetail

template <class TStep>
void TCvQuantization::ParallelStep(int32_t ACount, TStep AStep) {
  if (ACount <= 0) return;
  if (FSingleThreaded || ProcessorCount() < 2) {
    AStep(0, ACount - 1);
    return;
  }
  TCvJobList list;
  TCvJobRange range;
  range.Init(ACount, 0);
  int32_t first, last;
  while (range.Next(first, last)) list.AddNew<CvQuantizationDetail::TStepJob<TStep>>(first, last, AStep);
  list.Run(FAbort);
}
