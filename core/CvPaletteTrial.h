#pragma once
// Trial ditherings for the palette searches. A search dithers one picture
// to many candidate palettes and keeps the one with the least total error;
// only that total matters, never the dithered pixels. TCvPaletteTrials
// gives the very total TCvImage::DitherInPlace accumulates on a copy of the
// picture (same arithmetic in the same order, bit for bit), but reads the
// picture's values once for all trials, keeps only the few rows the error
// diffusion reaches, and gives up on a candidate as soon as its running
// total can no longer win (the total is a sum of non-negative terms, so it
// only grows).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/CvColor.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"

class TCvPalette256;

// The best complete trial of a search so far, shared by the threads of the
// search. The earlier candidate wins a tie, so a running total that equals
// the best excludes a later candidate but not an earlier one.
class TCvTrialBound {
public:
  // A candidate finished with the total AError.
  void Offer(int32_t ACandidate, double AError);
  // Whether candidate ACandidate, with ARunning as its total so far, can no
  // longer become the best.
  bool Excludes(int32_t ACandidate, double ARunning) const;
  // The best candidate offered and its total; false when none was.
  bool Best(int32_t& ACandidate, double& AError) const;

private:
  mutable std::mutex FLock;
  bool FSet = false;
  int32_t FCandidate = 0;
  double FError = 0.0;
};

class TCvPaletteTrials {
public:
  // Takes from AImage what every trial starts from and the dithering
  // settings of AOptions, after TCvImage::PrepareDitherOptions; from then on
  // the trials only read both (AImage's colour caches stay as they are).
  TCvPaletteTrials(const TCvImage& AImage, TCvDestEngineOptions& AOptions);
  ~TCvPaletteTrials();
  TCvPaletteTrials(const TCvPaletteTrials&) = delete;
  TCvPaletteTrials& operator=(const TCvPaletteTrials&) = delete;

private:
  // One usable palette entry as the dithering's colour search sees it.
  struct TEntry {
    TCvLinRGBColor Lin;
    double Lum;
  };

public:
  // The memory of running trials (a few rows each); one per thread.
  class TScratch {
  public:
    // The rows the error diffusion reaches, each Width values.
    std::vector<TCvLinRGBColor> Rows;
    // The level tables of the ordered methods.
    TCvImage Levels{0, 0};
    // A whole copy of the picture for the trials DitherInPlace runs itself.
    std::unique_ptr<TCvImage> Copy;
    // The usable colours of the candidate being taken on.
    std::vector<TEntry> Entries;
  };
  std::unique_ptr<TScratch> NewScratch() const;

  // The total error of dithering the picture to APalette, in AError; false
  // (AError then undefined) when ABound excluded ACandidate on the way. A
  // null ABound runs the trial to its end. Raises what DitherInPlace would.
  bool Run(const std::atomic<bool>* ACancel, const TCvPalette256& APalette, int32_t ACandidate,
           const TCvTrialBound* ABound, TScratch& AScratch, double& AError) const;

  // ANext gives the next candidate and its palette (the palette is read
  // before ANext is asked again), false when there are no more.
  using TNext = std::function<bool(int32_t& ACandidate, const TCvPalette256*& APalette)>;
  // Called once for each candidate: its total when the trial ran to its
  // end, else AComplete false.
  using TDone = std::function<void(int32_t ACandidate, bool AComplete, double AError)>;
  // Trials of every candidate ANext gives, several at once; they end in an
  // order of their own.
  void RunAll(const std::atomic<bool>* ACancel, const TNext& ANext, const TDone& ADone,
              const TCvTrialBound* ABound, TScratch& AScratch) const;

  // The dithering searches palettes this large by another route, so the
  // trials leave them to DitherInPlace itself.
  static constexpr size_t FlatSearchBelow = 32;

private:
  struct TLane;
  template <TCvDitherMethod M, bool AGray>
  void RunLanes(const std::atomic<bool>* ACancel, const TNext& ANext, const TDone& ADone,
                const TCvTrialBound* ABound, TScratch& AScratch) const;
  bool RunOrdered(const std::atomic<bool>* ACancel, const TCvPalette256& APalette,
                  const std::vector<TEntry>& AEntries, int32_t ACandidate, const TCvTrialBound* ABound,
                  TScratch& AScratch, double& AError) const;
  bool RunReference(const std::atomic<bool>* ACancel, const TCvPalette256& APalette, TScratch& AScratch,
                    double& AError) const;

  const TCvImage& FImage;
  TCvDestEngineOptions& FOptions;
  TCvDitherMethod FMethod;
  bool FOrdered;
  bool FSerpentine;
  bool FGray;
  double FStrength;
  int32_t FWidth, FHeight;
  // Every pixel's value as the trial copy starts with it (the gray of its
  // luminance when the options want gray), row after row.
  std::vector<TCvLinRGBColor> FValues;
  // The ordered methods read whole colour records: the picture as the trial
  // copy starts, caches filled.
  std::unique_ptr<TCvImage> FPrepared;
};
