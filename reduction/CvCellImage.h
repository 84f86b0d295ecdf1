#pragma once
// Attribute-cell conversion: the picture is cut into cells, each cell takes
// one of the platform's allowed colour combinations and is dithered with it.
//
// Method V1 trial-dithers every enabled candidate on each cell and keeps the
// one closest to the picture, then dithers the cell with error diffusion that
// knows where cells begin and end: error reaching a cell that has not chosen
// its colours yet waits in a buffer. Method V2 dithers the whole picture to
// the union of all candidate colours first and then picks, per cell, the
// candidate that matches the dithered cell best.
//
// A platform image derives from TCvCellImage, supplies the candidates and
// the result bitmap, and encodes attributes and pixels. Cell numbers and
// pixel columns handed to it are scan coordinates: in a row scanned from the
// right (serpentine) column X is image column Width - 1 - X and the cells are
// numbered from the right edge; the platform's screen maps them back through
// its Mirrored flag.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/CvBitmap.h"
#include "core/CvColor.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvThreadJob.h"
#include "platform/CvBitmap32.h"
#include "reduction/CvCellPalette.h"

class TCvBaseCellImage;

// The V1 candidate search of a cell goes to the job pool only when its trial
// work (candidates x cell pixels) reaches this many pixel trials, and the
// search of all cells ahead of the dithering only when the whole picture's
// work does: below it, handing the work to the pool costs more than the
// trials themselves. Every path chooses the same candidates. Tests lower it
// to reach the pool with small pictures; values below 0 count as 0.
constexpr int32_t CvCellSearchGrainDefault = 65536;
int32_t CellSearchGrain();
void SetCellSearchGrainForTesting(int32_t APixelTrials);

class TCvCellImage;
class TCvCellSearch;

// Tests hold a plain candidate search of their own as the yardstick of the
// fast one: while set, every V1 candidate search of every cell image calls it
// instead, on the converting thread. Null restores the built-in search.
using TCvCellSearchV1ForTesting = TCvCellPalette* (*)(TCvCellImage& AImage, const TCvCellPaletteList* AList,
                                                      const TRect& ARect, double& AScore, TCvLinRGBColor& ARange);
void SetCellSearchV1ForTesting(TCvCellSearchV1ForTesting ASearch);

// A cell's colours copied flat for the nearest-colour searches of the inner
// loops: same answers as TCvPalette256::FindNearest and FindNearestGrayLin
// (same arithmetic, first strict minimum) without a virtual call per pixel.
class TCvCellColors {
public:
  TCvCellColors() = default;
  explicit TCvCellColors(const TCvPalette256* APalette) { Load(APalette); }
  explicit TCvCellColors(const TCvCellPalette& ACandidate) { Load(ACandidate); }
  // An empty palette is an internal error: a cell needs at least one colour.
  void Load(const TCvPalette256* APalette);
  // The same from a candidate's colours, without making its palette.
  void Load(const TCvCellPalette& ACandidate);

  int32_t Count() const { return FCount; }
  const TCvLinRGBColor& LinRGB(int32_t AIndex) const { return FEntries[size_t(AIndex)].Lin; }
  double Luminance(int32_t AIndex) const { return FEntries[size_t(AIndex)].Lum; }

  int32_t Nearest(const TCvLinRGBColor& ATarget) const {
    if (FCount <= 1) return 0;
    int32_t best = 0;
    double bestDist = CvColorDistance2(FEntries[0].Lin, ATarget);
    for (int32_t i = 1; i < FCount; ++i) {
      const TCvLinRGBColor& c = FEntries[size_t(i)].Lin;
      const double dr = c.R - ATarget.R, dg = c.G - ATarget.G, db = c.B - ATarget.B;
      const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
      if (d < bestDist) {
        bestDist = d;
        best = i;
      }
    }
    return best;
  }
  // Nearest by luminance to ALuminance.
  int32_t NearestLuminance(double ALuminance) const;

private:
  struct TEntry {
    TCvLinRGBColor Lin;
    double Lum;
  };
  int32_t FCount = 0;
  std::vector<TEntry> FEntries;
};

// Method V2's terms ahead of the cells: after the dither to the union of the
// candidates' colours nearly every pixel holds one of those colours, so the
// term of each (candidate, union colour) is worked out once per conversion.
class TCvCellTermsV2 {
public:
  // Empty (Ready false) when the table would be larger than AMaxEntries.
  void Build(const TCvCellPaletteList& AList, const TCvPalette256& AUnion, bool AGray, size_t AMaxEntries);
  void Clear();
  bool Ready() const { return FUnionCount > 0; }
  // The union colour with exactly these values, or -1.
  int32_t Find(const TCvLinRGBColor& ALin, double ALum) const;
  // The terms of union colour AUnion, one per candidate in list order.
  const double* Row(int32_t AUnion) const { return FTerms.data() + size_t(AUnion) * FCandidateCount; }
  double Term(int32_t ACandidate, int32_t AUnion) const { return Row(AUnion)[ACandidate]; }

private:
  struct TEntry {
    TCvLinRGBColor Lin;
    double Lum;
  };
  std::vector<TEntry> FUnion;
  size_t FUnionCount = 0;
  size_t FCandidateCount = 0;
  std::vector<double> FTerms;  // union colour after union colour
};

// Method V2's scores of many candidates on one cell, the same as
// TCvCellImage::ScoreCellV2 gives: the cell's pixels are read once, and each
// distinct pixel colour's term is taken from the table or worked out once
// per candidate.
class TCvCellScoreV2 {
public:
  // The pixels of ARect (through AImage's Mirrored), row after row; ATerms
  // (may be null) is the table for the list whose candidates are scored.
  void LoadCell(const TCvImage& AImage, const TRect& ARect, bool AGray, const TCvCellTermsV2* ATerms);
  // The summed distance of each pixel from the nearest colour of candidate
  // ACandidate (position in the list, AColors its colours, loaded only when
  // needed), stopping once the total reaches ALimit.
  double Score(int32_t ACandidate, const TCvCellPalette& ACandidatePalette, TCvCellColors& AColors, double ALimit);
  // With every pixel colour in the table: each candidate's score summed
  // colour by colour (ACount candidates). It differs from Score by rounding
  // only, so a candidate whose estimate is above a limit by a relative
  // 1e-9 scores at least that limit.
  bool CanEstimate() const { return FTable && FAllInTable; }
  void Estimate(int32_t ACount);
  double Estimated(int32_t ACandidate) const { return FEstimates[size_t(ACandidate)]; }

private:
  struct TDistinct {
    TCvLinRGBColor Lin;
    double Lum;
    int32_t Union;  // place in the table, -1 when not there
  };
  bool FGray = false;
  const TCvCellTermsV2* FTable = nullptr;
  std::vector<TDistinct> FDistinct;
  std::vector<int32_t> FPixels;   // each pixel's distinct colour
  std::vector<double> FTerms;     // per distinct colour, for the candidate scored
  std::vector<uint8_t> FKnown;    // whether FTerms holds it yet
  std::vector<int32_t> FCounts;   // pixels per distinct colour
  bool FAllInTable = false;
  std::vector<double> FEstimates;
};

// A working copy of one cell plus a margin of two pixels on the right and at
// the bottom, on which a candidate is tried out: the cell is dithered with
// the candidate's colours and the margin catches the error pushed out of it.
// The helper's own pixels are never mirrored; the owner's pixels are read
// through the owner's Mirrored flag.
class TCvCellHelper : public TCvImage {
public:
  explicit TCvCellHelper(TCvBaseCellImage* AOwner);
  ~TCvCellHelper() override;

  TCvBaseCellImage* Owner() const { return FOwner; }
  // After Evaluate: per channel, the largest minus the smallest linear value
  // among the colours the trial gave the cell's pixels.
  const TCvLinRGBColor& Range() const { return FRange; }
  const TCvLinRGBColor& RangeMin() const { return FRangeMin; }
  const TCvLinRGBColor& RangeMax() const { return FRangeMax; }

  // Every helper pixel black, then the owner's pixels of ARect (image
  // coordinates through the owner's Mirrored) at the helper's top left.
  void LoadCell(const TRect& ARect);
  // The reverse copy, helper to owner, for the pixels of ARect.
  void StoreCell(const TRect& ARect);
  // The trial dither of the loaded cell with APalette's colours, rows left
  // to right without serpentine; fills Range. The cancel flag is read before
  // every pixel.
  void Evaluate(const std::atomic<bool>* AAbort, const TCvDestEngineOptions& AOptions, const TCvPalette256* APalette,
                const TRect& ARect);
  // Sum of the weighted distances between the trial result and the owner's pixels.
  double CellError(const TRect& ARect) const;
  // Sum of the weighted magnitudes of the margin pixels right of and below
  // ARect's own width and height.
  double BorderError(const TRect& ARect) const;

  // The best enabled candidate among positions AFirst..ALast of AList on
  // ARect, a cell of a row scanned mirrored or not as AMirrored says (read
  // from the owner's pixels, not its flag): the candidate, score and range
  // that EvaluatePalette on every enabled candidate in list order would
  // give, keeping the first strict minimum; null when none is enabled.
  // Candidates that provably cannot win are cut short, so the helper's own
  // pixels are not touched. The data kept about AList is reused by later
  // calls with the same list until ForgetLists.
  TCvCellPalette* FindBest(const TCvDestEngineOptions& AOptions, const TCvCellPaletteList& AList, int32_t AFirst,
                           int32_t ALast, const TRect& ARect, bool AMirrored, double& AScore,
                           TCvLinRGBColor& ARange);
  void ForgetLists();

private:
  TCvBaseCellImage* FOwner;
  TCvLinRGBColor FRange{0.0, 0.0, 0.0};
  TCvLinRGBColor FRangeMin{1.0, 1.0, 1.0};
  TCvLinRGBColor FRangeMax{0.0, 0.0, 0.0};
  TCvCellColors FColors;                 // reused between trials
  std::vector<TCvLinRGBColor> FScratch;  // the trial's working values
  std::unique_ptr<TCvCellSearch> FSearch;  // FindBest's working data, made on first use
};

// Cell geometry, the conversion's settings, the deferred-error buffer and
// the helpers of the candidate search.
class TCvBaseCellImage : public TCvImage {
public:
  // The cell geometry from ABitmap's size, the pixels from ABitmap with the
  // options' lightness and saturation fix applied.
  TCvBaseCellImage(int32_t ACellWidth, int32_t ACellHeight, const TBitmap32& ABitmap,
                   TCvDestEngineOptions* AOptions);
  // ASource's cell geometry and a copy of its pixels; own helper and buffer.
  explicit TCvBaseCellImage(const TCvBaseCellImage* ASource);
  ~TCvBaseCellImage() override;

  int32_t CellWidth() const { return FCellWidth; }
  int32_t CellHeight() const { return FCellHeight; }
  int32_t LastCellWidth() const { return FLastCellWidth; }
  int32_t LastCellHeight() const { return FLastCellHeight; }
  int32_t CellsAcross() const { return FCellsAcross; }
  int32_t CellsDown() const { return FCellsDown; }
  int32_t CurrentCellX() const { return FCurrentCellX; }
  int32_t CurrentCellY() const { return FCurrentCellY; }
  // The rectangle of cell (ACellX, ACellY) in scan coordinates of the
  // image's current Mirrored flag; cell numbers outside the grid are an
  // internal error.
  TRect CellRect(int32_t ACellX, int32_t ACellY) const { return CellRect(ACellX, ACellY, Mirrored()); }
  // The same for a row of cells scanned mirrored (AMirrored) or not.
  TRect CellRect(int32_t ACellX, int32_t ACellY, bool AMirrored) const;

  const std::atomic<bool>* Abort() const { return FAbort; }
  TCvDestProgress* Progress() const { return FProgress; }
  TCvPalette256* MainPalette() const { return FMainPalette; }
  TCvPalette256* FixedPalette() const { return FFixedPalette; }
  bool Gray() const { return FGray; }
  TCvDitherMethod DitherMethod() const { return FDitherMethod; }
  bool Serpentine() const { return FSerpentine; }
  double Strength() const { return FStrength; }
  bool LimitInside() const { return FLimitInside; }
  bool LimitBoundary() const { return FLimitBoundary; }
  TCvCellHelper* Helper() const { return FHelper.get(); }
  TCvCellDiffusion* Diffusion() const { return FDiffusion.get(); }
  const TCvDestEngineOptions* TrialOptions() const { return FTrialOptions.get(); }

  // The trial of APalette on ARect with AHelper: distance of the trial
  // result from the cell plus the error it pushed out of the cell.
  // AHelper's Range then holds the trial's channel ranges.
  double EvaluatePalette(const TRect& ARect, const TCvDestEngineOptions& AOptions, const TCvPalette256* APalette,
                         TCvCellHelper* AHelper) const;
  // Adds the deferred error of ARect's pixels, scaled channel by channel by
  // AFactor, to the pixels; the buffer keeps its entries.
  void ApplyDiffusion(const TRect& ARect, const TCvLinRGBColor& AFactor);
  // A helper from the pool, or a new one. Only the converting thread calls these.
  std::unique_ptr<TCvCellHelper> AcquireHelper();
  void ReleaseHelper(std::unique_ptr<TCvCellHelper> AHelper);
  // Drops what the helpers keep about candidate lists: a list's address may
  // be reused by another list in a later conversion.
  void ForgetHelperLists();

protected:
  // The result bitmap, Width x Height, of the platform's colours.
  virtual std::unique_ptr<TCvBitmap> CreateBitmap() = 0;

  const std::atomic<bool>* FAbort = nullptr;
  TCvDestProgress* FProgress = nullptr;
  TCvPalette256* FMainPalette = nullptr;
  TCvPalette256* FFixedPalette = nullptr;
  bool FGray = false;
  std::unique_ptr<TCvCellHelper> FHelper;
  int32_t FCurrentCellX = 0;
  int32_t FCurrentCellY = 0;
  std::unique_ptr<TCvCellDiffusion> FDiffusion;
  TCvDitherMethod FDitherMethod = TCvDitherMethod::dmNone;
  bool FSerpentine = false;
  double FStrength = 0.0;
  bool FLimitInside = false;
  bool FLimitBoundary = false;
  std::vector<std::unique_ptr<TCvCellHelper>> FHelperPool;
  std::unique_ptr<TCvDestEngineOptions> FTrialOptions;
  int32_t FCellWidth = 0;
  int32_t FLastCellWidth = 0;
  int32_t FCellHeight = 0;
  int32_t FLastCellHeight = 0;
  int32_t FCellsAcross = 0;
  int32_t FCellsDown = 0;

private:
  void SetGeometry(int32_t ACellWidth, int32_t ACellHeight);
};

// The conversion itself. See the top of this file.
class TCvCellImage : public TCvBaseCellImage {
public:
  using TCvBaseCellImage::TCvBaseCellImage;
  ~TCvCellImage() override;

  // Converts the picture once: returns the result bitmap and has written
  // AScreen (may be null). AOptions is changed only to switch serpentine off
  // for an ordered method. Platform images override it to store settings of
  // their own and then call this one.
  virtual std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                             TCvDestProgress* AProgress, TCvCellScreen* AScreen);

  TCvPaletteMode PaletteMode() const { return FPaletteMode; }
  TCvCellPaletteList* PaletteList() const { return FPaletteList; }
  TCvCellMethod CellMethod() const { return FCellMethod; }
  bool Ordered() const { return FOrdered; }
  TCvCellScreen* Screen() const { return FScreen; }
  TCvBitmap* Bitmap() const { return FBitmap.get(); }
  int32_t ProgressTotal() const { return FProgressTotal; }
  int32_t ProgressDone() const { return FProgressDone; }

  // The V1 choice of one cell, with the deferred error applied as the two
  // limit options say. A cell always gets a candidate: when none of the list
  // is enabled it takes the first one (an empty list is an internal error).
  // Uses the choice made ahead for this cell when there is one.
  void ChooseCellPaletteV1(int32_t ACellX, int32_t ACellY, const TRect& ARect, TCvCellPalette*& ACellPalette,
                           TCvLinRGBColor& AFactor);
  // Method V2's dither of the whole picture to the union of all candidate colours.
  void PrepareV2(TCvDestEngineOptions& AOptions);

  // The cell-aware kernels: spread the error of pixel (X, Y) (scan
  // coordinates, already scaled by the strength). Shares reaching a cell not
  // processed yet wait in Diffusion unscaled; shares staying in processed
  // cells are added to the pixel, scaled by AFactor when LimitInside is set.
  void DiffuseCellErrorRGB(int32_t X, int32_t Y, TCvDitherMethod AMethod, const TCvLinRGBColor& AError,
                           const TCvLinRGBColor& AFactor);
  void DiffuseCellErrorGray(int32_t X, int32_t Y, TCvDitherMethod AMethod, double AError,
                            const TCvLinRGBColor& AFactor);

  // Best enabled candidate of AList on ARect by trial, serially on Helper or
  // cut into slices over the pool (with more than one processor and enough
  // work, see CellSearchGrain); null when none is enabled. Both paths
  // choose the same candidate (first strict minimum in list order).
  TCvCellPalette* FindBestCandidateV1(const TCvCellPaletteList* AList, const TRect& ARect, double& AScore,
                                      TCvLinRGBColor& ARange);
  // Method V2's score of a candidate on ARect: the summed weighted distance
  // of each pixel from the candidate's colour nearest to it. Summing stops
  // once the total reaches ALimit (the result is then >= ALimit).
  double ScoreCellV2(const TRect& ARect, const TCvCellColors& AColors, double ALimit) const;

  // --- overridable steps of the conversion ---
  virtual std::unique_ptr<TCvCellPaletteList> CreatePaletteList() = 0;
  // Takes the list back at the end of the conversion; the default frees it.
  virtual void FreePaletteList(std::unique_ptr<TCvCellPaletteList> AList);
  // Writes the attribute and dithers the cell (V1).
  virtual void DitherCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                          const TRect& ARect, TCvCellPalette* ACellPalette, const TCvLinRGBColor& AFactor);
  // Writes the attribute and maps every pixel to its nearest colour (V2).
  virtual void MapCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                       const TRect& ARect, TCvCellPalette* ACellPalette);
  // Encodes the cell's attribute, stores it in AScreen when given, returns it.
  virtual int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                                TCvCellPalette* ACellPalette) = 0;
  // Pixel (X, Y) of the result for local colour AIndex of ACellPalette.
  virtual void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                                int32_t AIndex) = 0;
  // Pixel (X, Y) of the native screen (nothing when AScreen is null).
  virtual void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                                int32_t AIndex) = 0;
  virtual void ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap);
  virtual void ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen* AScreen, TCvBitmap* ABitmap);
  // One cell of V2; runs on pool threads, writes only under the lock.
  virtual void ConvertCellV2(int32_t ACellX, int32_t ACellY);
  virtual void UpdateProgress(TCvDestProgress* AProgress, int32_t ATotal, int32_t ADone);

protected:
  // Steps shared with the double-cell image. ReadCellOptions: whether the
  // cell method and palette mode come from the options (otherwise V1 and 0).
  void BeginConvert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                    bool AReadCellOptions);
  // Creates the bitmap, runs the method and hands the bitmap out (freed on failure).
  std::unique_ptr<TCvBitmap> RunMethod(TCvDestEngineOptions& AOptions, TCvCellScreen* AScreen);
  // Releases what one conversion held (trial options, screen).
  void EndConvert();
  // The V1 row loop; ABeforeCell (may be empty) runs at each cell before its
  // own choice, with the cell's scan numbers and rectangle.
  using TBeforeCellV1 = std::function<void(int32_t ACellX, int32_t ACellY, const TRect& ARect)>;
  void RunV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap, const TBeforeCellV1& ABeforeCell);
  // A grid of ARows rows of cells whose rectangles ACellRect gives (cells of
  // unequal heights, for example); its rows come to the dithering kernels
  // through ACellRowOfLine (row of each line). No search ahead: the grid is
  // not the image's own.
  using TCellRectV1 = std::function<TRect(int32_t ACellX, int32_t ACellY)>;
  void RunV1OnGrid(TCvCellScreen* AScreen, TCvBitmap* ABitmap, int32_t ARows, const TCellRectV1& ACellRect,
                   std::vector<int32_t> ACellRowOfLine, const TBeforeCellV1& ABeforeCell);
  // Method V2 over AUnits units of work (cells, or pairs of cells, of a grid
  // that need not be the image's own), numbered in the order one processor
  // takes them: inline on one processor, else pool jobs over runs of
  // numbers. AConvertUnit(n) converts unit n; progress counts units.
  void RunV2OnUnits(int32_t AUnits, const std::function<void(int32_t AUnit)>& AConvertUnit);
  // The V2 choice for a cell of any rectangle, by the plain score of every
  // candidate: the least wins, the first on ties.
  void ConvertCellV2InRect(int32_t ACellX, int32_t ACellY, const TRect& ARect);
  // The dither of the whole picture to the union of the lists' colours.
  void DitherToUnion(TCvDestEngineOptions& AOptions, const std::vector<const TCvCellPaletteList*>& ALists);
  // One step of progress under the image's lock (which is taken before the
  // progress record's).
  void StepProgressLocked();
  // With "Limit error at block boundary" a cell's search sees only the
  // cell's own pixels, and the kernels leave those as they were until the
  // cell's turn (error bound for it waits in Diffusion): so every cell of
  // the picture can choose its candidate before the dithering starts, all
  // cells at once on the pool. The choices are those the cell-by-cell
  // search would make. Needs a candidate list that stays the same for the
  // whole picture, and the row directions that RunV1 will use.
  void SearchAheadV1();
  void ForgetSearchAhead();

  TCvPaletteMode FPaletteMode = TCvPaletteMode::pmBlackWhite;
  // The cell row of every pixel line, for images whose rows of cells are
  // not all CellHeight lines high (they walk their rows themselves); empty:
  // line Y lies in cell row Y / CellHeight. The kernels read it.
  std::vector<int32_t> FCellRowOfLine;
  TCvCellPaletteList* FPaletteList = nullptr;  // not owned: see FOwnedPaletteList
  TCvCellMethod FCellMethod = TCvCellMethod::cmV1;
  bool FOrdered = false;
  TCvCellScreen* FScreen = nullptr;
  std::unique_ptr<TCvBitmap> FBitmap;
  std::mutex FLock;
  int32_t FProgressTotal = 0;
  int32_t FProgressDone = 0;

private:
  std::unique_ptr<TCvCellPaletteList> FOwnedPaletteList;
  std::unique_ptr<TCvPalette256> FUnion;  // method V2's colours, after DitherToUnion
  TCvCellTermsV2 FTermsV2;                // for FPaletteList while ConvertV2 runs
  struct TAheadChoice {
    TCvCellPalette* Palette = nullptr;  // null: no candidate enabled
    TCvLinRGBColor Range{0.0, 0.0, 0.0};
    TRect Rect{};
  };
  std::vector<TAheadChoice> FAhead;  // per cell, row after row, while valid
  const TCvCellPaletteList* FAheadList = nullptr;
};

// The V1 search over a slice of the candidates, on a helper of its own.
class TCvCellImageFindOptimalColorsJobV1 : public TCvJob {
public:
  TCvCellImageFindOptimalColorsJobV1(TCvCellImage* AImage, const TCvCellPaletteList* AList, const TRect& ARect,
                                     int32_t AFirst, int32_t ALast);
  // Gives the helper back to the image's pool.
  ~TCvCellImageFindOptimalColorsJobV1() override;
  void Execute() override;

  TCvCellPalette* BestPalette() const { return FBestPalette; }
  const TCvLinRGBColor& Range() const { return FRange; }
  double Score() const { return FScore; }

private:
  TCvCellImage* FImage;
  const TCvCellPaletteList* FList;
  std::unique_ptr<TCvCellHelper> FHelper;
  TRect FRect;
  int32_t FFirst;
  int32_t FLast;
  TCvCellPalette* FBestPalette = nullptr;
  TCvLinRGBColor FRange{0.0, 0.0, 0.0};
  double FScore = 0.0;
};

// A cell image whose candidates are paper/ink pairs: pixel 1 of a cell is
// the ink, 0 the paper, and the native screen takes the pixel bits as they
// are. Each machine only says how a pair becomes its attribute.
class TCvPaperInkCellImage : public TCvCellImage {
public:
  using TCvCellImage::TCvCellImage;

  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                        TCvCellPalette* ACellPalette) override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;

protected:
  // The attribute of APair, as the machine stores it.
  virtual int32_t PairAttr(const TCvCellPaperIncPalette& APair) const = 0;
  // The candidate as a pair; any other class is an internal error.
  static const TCvCellPaperIncPalette& PairOf(const TCvCellPalette* ACellPalette);
};

// Units AFirst..ALast of TCvCellImage::RunV2OnUnits.
class TCvCellImageV2UnitsJob : public TCvJob {
public:
  TCvCellImageV2UnitsJob(const std::function<void(int32_t)>* AConvertUnit, int32_t AFirst, int32_t ALast)
      : FConvertUnit(AConvertUnit), FFirst(AFirst), FLast(ALast) {}
  void Execute() override {
    for (int32_t n = FFirst; n <= FLast; ++n) (*FConvertUnit)(n);
  }

private:
  const std::function<void(int32_t)>* FConvertUnit;
  int32_t FFirst;
  int32_t FLast;
};

// Cells AFirst..ALast (numbered row after row) of method V2.
class TCvCellImageFindOptimalColorsJobV2 : public TCvJob {
public:
  TCvCellImageFindOptimalColorsJobV2(TCvCellImage* AImage, int32_t AFirst, int32_t ALast)
      : FImage(AImage), FFirst(AFirst), FLast(ALast) {}
  void Execute() override;

private:
  TCvCellImage* FImage;
  int32_t FFirst;
  int32_t FLast;
};
