#pragma once
// The search behind every "try each palette, keep the least error" choice:
// the four-colour sets of TCvDestEngine and the "Auto" palettes of the
// BK-0011, Okean-240 and Lvov writers. The candidates are numbered; a
// TCandidates type loads one into a palette:
//
//   void Load(int32_t ACandidate, TCvPalette256& APalette, TCvPalette256& AScratch) const;
//
// (AScratch is a second palette of the caller's for whatever the loading
// needs on the way, such as the four colours before their mixes). Load runs
// on several threads at once, so it only reads shared state.
//
// The candidate with the least total error wins, the earlier one on a tie,
// with one processor or many: the chunks of candidates go to one job each
// and the jobs' results are taken in job order, a later one only when its
// error is strictly smaller. All jobs share the best complete trial so far,
// so each trial stops as soon as it can no longer win.
#include <atomic>
#include <cstdint>

#include "app/dests/CvDestEngines.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvPaletteSets.h"
#include "core/CvPaletteTrial.h"
#include "core/CvThreadJob.h"

// What the jobs of one search share.
struct TCvPaletteSearchShared {
  const std::atomic<bool>* Cancel;
  TCvDestProgress* Progress;
  const TCvPaletteTrials* Trials;
  TCvTrialBound* Bound;
};

// Candidates AFirst..ALast loaded in rising order through APalette and
// tried; the least error wins, the earlier candidate on a tie. ANoResult
// when no trial of the range ran to its end (none was given, or every one
// was beaten by a trial elsewhere).
template <class TCandidates>
int32_t CvSearchPaletteRange(const TCvPaletteSearchShared& AShared, const TCandidates& ACandidates,
                             int32_t AFirst, int32_t ALast, TCvPalette256& APalette, TCvPalette256& AScratch,
                             int32_t ANoResult, double& AError) {
  AError = 0.0;
  int32_t result = ANoResult;
  if (ALast < AFirst) return result;
  bool found = false;
  int32_t next = AFirst;
  const std::unique_ptr<TCvPaletteTrials::TScratch> scratch = AShared.Trials->NewScratch();
  AShared.Trials->RunAll(
      AShared.Cancel,
      [&](int32_t& ACandidate, const TCvPalette256*& APaletteOut) {
        if (next > ALast) return false;
        ACandidates.Load(next, APalette, AScratch);
        ACandidate = next++;
        APaletteOut = &APalette;
        return true;
      },
      [&](int32_t ACandidate, bool AComplete, double AErrorIn) {
        if (AComplete) {
          AShared.Bound->Offer(ACandidate, AErrorIn);
          if (!found || AErrorIn < AError || (AErrorIn == AError && ACandidate < result)) {
            found = true;
            result = ACandidate;
            AError = AErrorIn;
          }
        }
        if (AShared.Progress) AShared.Progress->Step();
      },
      AShared.Bound, *scratch);
  return result;
}

// One chunk of a search on the job pool, with palettes of its own.
template <class TCandidates>
class TCvPaletteSearchJob : public TCvJob {
public:
  TCvPaletteSearchJob(const TCvPaletteSearchShared& AShared, const TCandidates& ACandidates, int32_t AFirst,
                      int32_t ALast, int32_t ANoResult)
      : Index(ANoResult),
        FShared(AShared),
        FCandidates(ACandidates),
        FFirst(AFirst),
        FLast(ALast),
        FWorkPalette(std::make_unique<TCvPalette256>()),
        FScratchPalette(std::make_unique<TCvPalette256>()) {}
  void Execute() override {
    Index = CvSearchPaletteRange(FShared, FCandidates, FFirst, FLast, *FWorkPalette, *FScratchPalette, Index, Error);
  }

  double Error = 0.0;
  int32_t Index;

private:
  const TCvPaletteSearchShared& FShared;
  const TCandidates& FCandidates;
  int32_t FFirst, FLast;
  std::unique_ptr<TCvPalette256> FWorkPalette;
  std::unique_ptr<TCvPalette256> FScratchPalette;
};

// The best of candidates AFirst..AFirst + ACount - 1 for AImage (only read;
// its colour caches must be filled), or ANoResult when there is none, which
// is an internal error when ARequired. With fewer than two processors the
// search runs here with the options' main palette as its work palette.
template <class TCandidates>
int32_t CvFindBestPaletteCandidate(const std::atomic<bool>* ACancel, const TCvImage& AImage,
                                   TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                   const TCandidates& ACandidates, int32_t AFirst, int32_t ACount,
                                   int32_t ANoResult, bool ARequired) {
  if (AProgress) AProgress->SetProgress(ACount, 0);
  // The trials only read the options from here on, also from several jobs.
  TCvImage::PrepareDitherOptions(AOptions);
  const TCvPaletteTrials trials(AImage, AOptions);
  TCvTrialBound bound;
  const TCvPaletteSearchShared shared{ACancel, AProgress, &trials, &bound};
  double error = 0.0;
  int32_t result = ANoResult;
  if (ProcessorCount() < 2) {
    TCvPalette256 scratch;
    result = CvSearchPaletteRange(shared, ACandidates, AFirst, AFirst + ACount - 1, *AOptions.GetPalette(), scratch,
                                  ANoResult, error);
  } else {
    TCvJobList jobs;
    TCvJobRange range;
    range.Init(ACount, AFirst);
    int32_t first = 0, last = 0;
    while (range.Next(first, last))
      jobs.AddNew<TCvPaletteSearchJob<TCandidates>>(shared, ACandidates, first, last, ANoResult);
    jobs.Run(ACancel);
    // Jobs hold ascending ranges: keeping only strictly smaller errors gives
    // ties to the earlier candidate, as the serial search does.
    bool found = false;
    for (int32_t i = 0; i < jobs.Count(); ++i) {
      const auto* job = static_cast<const TCvPaletteSearchJob<TCandidates>*>(jobs.GetJob(i));
      if (job->Index != ANoResult && (!found || job->Error < error)) {
        found = true;
        result = job->Index;
        error = job->Error;
      }
    }
  }
  if (ARequired && result == ANoResult) RaiseInternalError();
  return result;
}

// The four-colour sets of a list, tried as they are or, with MaxFlickering
// 0 or more, through their pair mixes with that luminance limit.
struct TCvPalette4Candidates {
  const TCvPaletteList4* List;
  int32_t MaxFlickering;
  void Load(int32_t ACandidate, TCvPalette256& APalette, TCvPalette256& AScratch) const;
};

// The jobs of TCvDestEngine's four-colour searches.
using TCvDestPalette4EngineJob = TCvPaletteSearchJob<TCvPalette4Candidates>;
using TCvDestPalette4GSEngineJob = TCvPaletteSearchJob<TCvPalette4Candidates>;
