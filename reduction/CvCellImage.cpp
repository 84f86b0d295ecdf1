/*
 * Chooses one candidate colour set for each fixed-size cell of a picture from a list of
 * candidates, and dithers the cell with it. Method V1 walks the cells row by row, serpentine if
 * asked. It scores each enabled candidate by a trial dither of the cell on a helper image with a
 * two-pixel black margin to the right and below, counting the cell's error plus the error pushed
 * into that margin. It then dithers the cell with the winner through a diffusion buffer.
 * TCvCellSearch reproduces that choice faster using lower bounds, and it can run ahead for all
 * cells in parallel when error enters a cell only after its choice. Method V2 first dithers the
 * whole picture to the union of all candidate colours, then picks per cell the candidate with the
 * least summed distance, optionally from a precomputed term table. Convert brackets either method
 * with BeginConvert and EndConvert, which set and clear the shared state.
 */
#include "reduction/CvCellImage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/CvDither.h"

namespace {

// Weighted sum of the linear channels. DitherCell matches pixels to entries by this value when the
// palette is gray.
double LuminanceOf(const TCvLinRGBColor& A) { return CvLumR * A.R + CvLumG * A.G + CvLumB * A.B; }

// The weighted distance of a colour from black.
double Magnitude(const TCvLinRGBColor& A) {
  // Used on margin pixels, which start black, so it measures how much error a trial pushed out of
  // the cell.
  return std::sqrt(CvLumR * A.R * A.R + CvLumG * A.G * A.G + CvLumB * A.B * A.B);
}

// A value beyond the enumeration raises here, so it never reaches the default branches of the
// method switches, which would dither it as dmNone.
TCvDitherMethod CheckedMethod(TCvDitherMethod AMethod) {
  if (static_cast<uint8_t>(AMethod) >= CvDitherMethodCount) RaiseInternalError();
  return AMethod;
}

}  // namespace

namespace {

// A function-local static shared by all threads. It is read and written with relaxed order because
// no other data is published through it.
std::atomic<int32_t>& CellSearchGrainValue() {
  static std::atomic<int32_t> value{CvCellSearchGrainDefault};
  return value;
}

}  // namespace

// The amount of work below which searches stay on one thread: candidates times cell pixels for one
// cell, or additionally times the cell count for the search ahead.
int32_t CellSearchGrain() { return CellSearchGrainValue().load(std::memory_order_relaxed); }

// Negative values clamp to 0, which makes every search pass the size test, so the search goes
// parallel whenever at least two processors exist.
void SetCellSearchGrainForTesting(int32_t APixelTrials) {
  CellSearchGrainValue().store(APixelTrials < 0 ? 0 : APixelTrials, std::memory_order_relaxed);
}

namespace {

// When set, FindBestCandidateV1 hands every search to this hook, and RunV1OnGrid skips the search
// ahead so that the hook sees each cell at its turn.
std::atomic<TCvCellSearchV1ForTesting>& CellSearchV1Hook() {
  static std::atomic<TCvCellSearchV1ForTesting> hook{nullptr};
  return hook;
}

}  // namespace

void SetCellSearchV1ForTesting(TCvCellSearchV1ForTesting ASearch) { CellSearchV1Hook().store(ASearch); }

// ---------------------------------------------------------------------------
// Flat cell colours

void TCvCellColors::Load(const TCvPalette256* APalette) {
  // An absent or empty palette raises, so after a successful load FCount is at least 1 and entry 0
  // exists.
  if (!APalette || APalette->Count() == 0) RaiseInternalError();
  FCount = APalette->Count();
  FEntries.resize(size_t(FCount));
  for (int32_t i = 0; i < FCount; ++i) {
    const TCvColor& c = *APalette->PColors(i);
    FEntries[size_t(i)] = {c.GetLinRGB(), c.GetLuminance()};
  }
}

// Same caching from a cell candidate, storing each entry's linear colour and luminance; a
// candidate without colours raises.
void TCvCellColors::Load(const TCvCellPalette& ACandidate) {
  FCount = ACandidate.ColorCount();
  if (FCount == 0) RaiseInternalError();
  FEntries.resize(size_t(FCount));
  for (int32_t i = 0; i < FCount; ++i) {
    const TCvColor& c = ACandidate.Color(i);
    FEntries[size_t(i)] = {c.GetLinRGB(), c.GetLuminance()};
  }
}

// Linear scan for the entry of closest luminance. The strict < keeps the first of equal distances,
// which the fast search's gray trial copies. With a single entry the answer is 0 without any
// comparison.
int32_t TCvCellColors::NearestLuminance(double ALuminance) const {
  if (FCount <= 1) return 0;
  int32_t best = 0;
  double bestDist = std::abs(FEntries[0].Lum - ALuminance);
  for (int32_t i = 1; i < FCount; ++i) {
    const double d = std::abs(FEntries[size_t(i)].Lum - ALuminance);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// The trial cell

TCvCellHelper::TCvCellHelper(TCvBaseCellImage* AOwner)
    : TCvImage(AOwner->CellWidth() + 2, AOwner->CellHeight() + 2), FOwner(AOwner) {}

TCvCellHelper::~TCvCellHelper() = default;

namespace {

// ARect must lie inside the owner and fit a cell (the helper's size less its margin).
void CheckCellRect(const TCvImage& AHelper, const TCvImage& AOwner, const TRect& ARect) {
  // Example: with 8 x 8 cells the helper is 10 x 10, so any rect up to 8 x 8 inside the picture
  // passes, while a 9-wide rect or one past the picture's right edge raises.
  if (ARect.Left < 0 || ARect.Top < 0 || ARect.Right > AOwner.Width() || ARect.Bottom > AOwner.Height() ||
      ARect.Width() < 0 || ARect.Height() < 0 || ARect.Width() > AHelper.Width() - 2 ||
      ARect.Height() > AHelper.Height() - 2)
    RaiseInternalError();
}

}  // namespace

// Copies the picture's cell into the helper's top-left corner. The margin to the right and below,
// and any area beyond a narrower last cell, stays black.
void TCvCellHelper::LoadCell(const TRect& ARect) {
  CheckCellRect(*this, *FOwner, ARect);
  TCvColor* p = PixelData();
  // Every pixel is cleared on each load, margin included, because the previous trial left diffused
  // error there.
  for (size_t i = 0, n = PixelCount(); i < n; ++i) p[i].SetGray(0.0);
  const TCvImage& owner = *FOwner;
  for (int32_t Y = ARect.Top; Y < ARect.Bottom; ++Y) {
    // Abort is polled once per row here, and once per pixel in StoreCell.
    CheckAbort(FOwner->Abort());
    for (int32_t X = ARect.Left; X < ARect.Right; ++X)
      GetPixels(X - ARect.Left, Y - ARect.Top)->SetLinRGB(owner.GetPixels(X, Y)->GetLinRGB());
  }
}

// Writes the trial result back into the picture at the same rect; the margin values stay in the
// helper.
void TCvCellHelper::StoreCell(const TRect& ARect) {
  CheckCellRect(*this, *FOwner, ARect);
  for (int32_t Y = ARect.Top; Y < ARect.Bottom; ++Y)
    for (int32_t X = ARect.Left; X < ARect.Right; ++X) {
      CheckAbort(FOwner->Abort());
      FOwner->GetPixels(X, Y)->SetLinRGB(GetPixels(X - ARect.Left, Y - ARect.Top)->GetLinRGB());
    }
}

namespace {

// The trial loop on a flat copy of the helper's linear values, instantiated
// per kernel. Arithmetic and order are those of the picture kernel on the
// helper's pixels, so the outcome is the same, without a colour record per
// access.
template <TCvDitherMethod M>
void TrialDither(TCvLinRGBColor* APixels, int32_t AHelperWidth, int32_t AHelperHeight, int32_t ACellWidth,
                 int32_t ACellHeight, const TCvCellColors& AColors, bool AGray, double AStrength,
                 const std::atomic<bool>* AAbort, TCvLinRGBColor& AMin, TCvLinRGBColor& AMax) {
  constexpr TCvDitherKernel k = DitherKernel(M);
  for (int32_t y = 0; y < ACellHeight; ++y)
    for (int32_t x = 0; x < ACellWidth; ++x) {
      CheckAbort(AAbort);
      // Rows use the helper's width as stride, so taps reaching x at or beyond the cell's width
      // land in the margin columns rather than in the next row.
      TCvLinRGBColor& p = APixels[size_t(y) * size_t(AHelperWidth) + size_t(x)];
      const TCvLinRGBColor c = p;
      // In gray mode the entry is matched by the luminance of the working value; in colour mode,
      // by the nearest linear colour.
      const int32_t i = AGray ? AColors.NearestLuminance(CvLumR * c.R + CvLumG * c.G + CvLumB * c.B)
                              : AColors.Nearest(c);
      TCvLinRGBColor chosen = AColors.LinRGB(i);
      p = chosen;
      // Only chosen colours widen the range. Starting at min 1 and max 0, a cell whose pixels all
      // pick the same colour ends with range 0 in each channel.
      if (chosen.R < AMin.R) AMin.R = chosen.R;
      if (chosen.G < AMin.G) AMin.G = chosen.G;
      if (chosen.B < AMin.B) AMin.B = chosen.B;
      if (chosen.R > AMax.R) AMax.R = chosen.R;
      if (chosen.G > AMax.G) AMax.G = chosen.G;
      if (chosen.B > AMax.B) AMax.B = chosen.B;
      // In gray mode the error is measured against the entry's luminance on all three channels,
      // matching how the entry was chosen.
      if (AGray) {
        const double l = AColors.Luminance(i);
        chosen = {l, l, l};
      }
      // The error is scaled by the strength. For example, ErrorDiffusion 75 gives 0.75, so a pixel
      // 0.2 too bright in red passes 0.15 on to the taps.
      const TCvLinRGBColor e{(c.R - chosen.R) * AStrength, (c.G - chosen.G) * AStrength,
                             (c.B - chosen.B) * AStrength};
      // Taps to the right of or below the cell land in the margin; taps
      // leaving the helper are dropped.
      for (int32_t t = 0; t < k.Count; ++t) {
        const int32_t nx = x + k.Taps[size_t(t)].DX, ny = y + k.Taps[size_t(t)].DY;
        // ny is not tested against 0 because taps go only to the same or later rows; the test on
        // nx drops taps left of column 0.
        if (nx < 0 || nx >= AHelperWidth || ny >= AHelperHeight) continue;
        const double f = double(k.Taps[size_t(t)].Weight) / double(k.Divisor);
        TCvLinRGBColor& n = APixels[size_t(ny) * size_t(AHelperWidth) + size_t(nx)];
        n = {n.R + e.R * f, n.G + e.G * f, n.B + e.B * f};
      }
    }
}

}  // namespace

// Dithers the loaded cell with APalette using the options' method and strength. The result stays
// in the helper's pixels, margin included, and the per-channel spread of the chosen colours goes
// to FRange. LoadCell on the same rect must come first.
void TCvCellHelper::Evaluate(const std::atomic<bool>* AAbort, const TCvDestEngineOptions& AOptions,
                             const TCvPalette256* APalette, const TRect& ARect) {
  CheckCellRect(*this, *FOwner, ARect);
  // The reset happens on every call, so the range reflects this trial only.
  FRangeMin = {1.0, 1.0, 1.0};
  FRangeMax = {0.0, 0.0, 0.0};
  const bool gray = AOptions.GrayPalette();
  const TCvDitherMethod method = CheckedMethod(AOptions.DitherMethod());
  const double strength = AOptions.ErrorDiffusion() / 100.0;
  // Gray mode converts the whole helper, margin included, before the flat copy, so the trial
  // starts from gray values.
  if (gray) ConvertToGray();
  FColors.Load(APalette);
  const size_t n = PixelCount();
  FScratch.resize(n);
  TCvColor* pixels = PixelData();
  // The flat copy lets the kernel work on plain linear triples; it is copied back once at the end.
  for (size_t i = 0; i < n; ++i) FScratch[i] = pixels[i].GetLinRGB();
  const int32_t w = ARect.Width(), h = ARect.Height();
  using enum TCvDitherMethod;
  // The templated lambda instantiates TrialDither per method, so each kernel's tap count and
  // weights are compile-time constants.
  auto run = [&]<TCvDitherMethod M>() {
    TrialDither<M>(FScratch.data(), Width(), Height(), w, h, FColors, gray, strength, AAbort, FRangeMin, FRangeMax);
  };
  switch (method) {
    case dmFloydSteinberg: run.operator()<dmFloydSteinberg>(); break;
    case dmJarvisJudiceNinke: run.operator()<dmJarvisJudiceNinke>(); break;
    case dmBurkes: run.operator()<dmBurkes>(); break;
    case dmSierra: run.operator()<dmSierra>(); break;
    case dmTwoRowSierra: run.operator()<dmTwoRowSierra>(); break;
    case dmSierraLite: run.operator()<dmSierraLite>(); break;
    case dmStucki: run.operator()<dmStucki>(); break;
    case dmAtkinson: run.operator()<dmAtkinson>(); break;
    default: run.operator()<dmNone>(); break;  // none and the ordered methods spread nothing
  }
  // The margin values copied back carry the diffused error that BorderError sums.
  for (size_t i = 0; i < n; ++i) pixels[i].SetLinRGB(FScratch[i]);
  // For example, chosen colours with red 0.2 and 0.9 give a red range of 0.7. ChooseCellPaletteV1
  // uses this range as the per-channel diffusion factor.
  FRange = {FRangeMax.R - FRangeMin.R, FRangeMax.G - FRangeMin.G, FRangeMax.B - FRangeMin.B};
}

// Sums the weighted Euclidean distance between each trial pixel and the picture pixel at the same
// place. The picture still holds its source values because LoadCell only copied them.
double TCvCellHelper::CellError(const TRect& ARect) const {
  CheckCellRect(*this, *FOwner, ARect);
  const TCvImage& owner = *FOwner;
  double result = 0.0;
  for (int32_t Y = ARect.Top; Y < ARect.Bottom; ++Y) {
    CheckAbort(FOwner->Abort());
    for (int32_t X = ARect.Left; X < ARect.Right; ++X)
      result += std::sqrt(CvColorDistance2(GetPixels(X - ARect.Left, Y - ARect.Top)->GetLinRGB(),
                                           owner.GetPixels(X, Y)->GetLinRGB()));
  }
  return result;
}

// Adds the Magnitude of the error pushed into the two columns beside the cell's rows and into the
// two rows below, corners included. For example, a 4 x 3 cell sums 3 x 2 + 2 x 6 = 18 margin
// pixels.
double TCvCellHelper::BorderError(const TRect& ARect) const {
  CheckCellRect(*this, *FOwner, ARect);
  // The margin of this cell's own size: a narrower or lower cell has its
  // margin closer than the helper's edge.
  const int32_t w = ARect.Width(), h = ARect.Height();
  double result = 0.0;
  CheckAbort(FOwner->Abort());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = w; x <= w + 1; ++x) result += Magnitude(GetPixels(x, y)->GetLinRGB());
  for (int32_t y = h; y <= h + 1; ++y)
    for (int32_t x = 0; x <= w + 1; ++x) result += Magnitude(GetPixels(x, y)->GetLinRGB());
  return result;
}

// ---------------------------------------------------------------------------
// The fast candidate search
//
// It gives exactly the choice, score and range of trying every enabled
// candidate with EvaluatePalette in list order, and does less work:
// - The trial runs on flat copies of the cell, with the same arithmetic in
//   the same order as TCvCellHelper::Evaluate, CellError and BorderError,
//   so a completed trial's score is bit for bit the same.
// - A trial result pixel never changes once dithered (no tap points back
//   up or left on the same row), so the cell error known after each pixel
//   only grows; the border error added last is >= 0 too. A trial whose
//   partial sum already passes the best score cannot win and stops.
// - Every result pixel is one of the candidate's colours, so its distance
//   from the picture is at least the distance of the picture's pixel from
//   the nearest of those colours. Summed over the pixels still to come,
//   that gives a lower bound of the final score before and during a trial.
//   Bounds are summed in another order than scores, so they are trusted
//   only with a margin far above any rounding difference of such sums.
// - Candidates are tried in order of their bounds, so that a good score is
//   found early and most others are dropped on their bound alone; among
//   equal scores the one first in the list still wins.
// - The distances between each pixel and each distinct colour of the list
//   are worked out once per cell: the candidates share colours.
// - Two-colour candidates are tried two at a time, one per vector lane.

namespace {

// Exact equality on all three channels. It merges colours shared by candidates so that their
// distances are computed once, and it keeps black pixels at the helper's zeros.
bool SameColor(const TCvLinRGBColor& A, const TCvLinRGBColor& B) { return A.R == B.R && A.G == B.G && A.B == B.B; }

// A bound is trusted to exclude a candidate only beyond this relative margin:
// sums of at most a few thousand terms of the same sign differ by orders of
// magnitude less when only their order of addition differs.
constexpr double kBoundSlack = 1e-9;
// An absolute floor added after the relative margin, so a best score of 0 still yields a bound
// strictly above 0.
constexpr double kBoundFloor = 1e-300;

// Two doubles side by side; the operators work lane by lane with the plain
// IEEE arithmetic of double.
typedef double TV2 __attribute__((vector_size(16)));
// Lane comparisons of TV2 values yield this type: all bits set for true and 0 for false, usable as
// a select mask.
typedef int64_t TV2Mask __attribute__((vector_size(16)));

// One colour per lane: R holds the red of both lanes, G and B likewise.
struct TLin2 {
  TV2 R, G, B;
};

}  // namespace

// Search state kept per helper. LoadList caches the list's colours and LoadCell caches the cell
// and its distance table. FindBest then orders candidates by Bound and runs Trial or TrialPair
// only on those still in reach.
class TCvCellSearch {
public:
  // A null list pointer never matches an actual list's address, so the next LoadList rebuilds.
  void Forget() {
    FList = nullptr;
    FListCount = -1;
  }

  // Returns the enabled candidate in AFirst..ALast with the lowest EvaluatePalette score, the
  // earliest on ties, together with its score and range. Returns null when none is enabled.
  TCvCellPalette* FindBest(const TCvBaseCellImage& AOwner, const TCvDestEngineOptions& AOptions,
                           const TCvCellPaletteList& AList, int32_t AFirst, int32_t ALast, const TRect& ARect,
                           bool AMirrored, double& AScore, TCvLinRGBColor& ARange);

private:
  // One colour of one candidate, with all candidates' colours flattened into one array.
  struct TEntry {
    TCvLinRGBColor Lin;
    double Lum;
    int32_t Distinct;  // index into FDistinct
  };
  // A candidate's slice of FEntries.
  struct TCandidate {
    int32_t First;  // into FEntries
    int32_t Count;
  };
  // The best completed trial so far. Bound is its score widened by kBoundSlack and kBoundFloor;
  // until a trial completes, every field keeps its initial value.
  struct TBest {
    bool Found = false;
    double Score = std::numeric_limits<double>::infinity();
    int32_t Index = -1;
    double Bound = std::numeric_limits<double>::infinity();  // beyond this no candidate can win
  };

  void LoadList(const TCvCellPaletteList& AList);
  void LoadCell(const TCvBaseCellImage& AOwner, const TRect& ARect, bool AMirrored, bool AGray);
  // Sum over the cell's pixels of the distance to the nearest of the
  // candidate's colours; with ASuffix, also the sums from each pixel on.
  double Bound(const TCandidate& ACandidate, double* ASuffix) const;
  // Returns false as soon as the candidate can no longer beat ABest; otherwise returns true and
  // sets AScore and ARange.
  template <TCvDitherMethod M>
  bool Trial(const TCandidate& ACandidate, int32_t AIndex, bool AGray, double AStrength, const TBest& ABest,
             double& AScore, TCvLinRGBColor& ARange);
  // Picks the template instance of Trial for the runtime method.
  bool RunTrial(TCvDitherMethod AMethod, const TCandidate& ACandidate, int32_t AIndex, bool AGray,
                double AStrength, const TBest& ABest, double& AScore, TCvLinRGBColor& ARange);
  // Two trials of two-colour candidates side by side, one per lane of a
  // vector: every lane does exactly the arithmetic of Trial, in the same
  // order, so each comes out as Trial would give it.
  struct TLaneResult {
    // False when the lane stopped as a loser; its Score and Range are then not to be used.
    bool Completed;
    double Score;
    TCvLinRGBColor Range;
  };
  template <TCvDitherMethod M>
  void TrialPair(const int32_t (&AIndex)[2], double AStrength, const TBest& ABest, TLaneResult (&AResult)[2]);
  void RunTrialPair(TCvDitherMethod AMethod, const int32_t (&AIndex)[2], double AStrength, const TBest& ABest,
                    TLaneResult (&AResult)[2]);

  // What is kept about the list.
  const TCvCellPaletteList* FList = nullptr;
  // Together with FList, identifies the cached list; a different count forces a reload.
  int32_t FListCount = -1;
  std::vector<TCandidate> FCandidates;
  // All candidates' colours in list order; Distinct points into FDistinct.
  std::vector<TEntry> FEntries;
  // Each different linear colour once, in order of first appearance.
  std::vector<TCvLinRGBColor> FDistinct;

  // The cell.
  int32_t FW = 0, FH = 0, FN = 0;            // width, height, pixels
  std::vector<TCvLinRGBColor> FStart;        // the trial's start: cell plus black margin, (FW + 2) x (FH + 2)
  std::vector<TCvLinRGBColor> FWork;         // one trial's working values
  std::vector<TCvLinRGBColor> FPicture;      // the picture's pixels, row after row
  // Laid out colour by colour, with entry d x FN + p, so one colour's distances over the cell are
  // contiguous.
  std::vector<double> FDistance;             // distinct colour x pixel: weighted distance
  std::vector<double> FSuffix;               // bounds from each pixel on, for the candidate on trial
  std::vector<double> FSuffix2;              // the same for the second lane of a pair
  std::vector<TLin2> FWork2;                 // a pair's working values
  std::vector<std::pair<double, int32_t>> FBounds;  // bound, list position of each enabled candidate
  std::vector<std::pair<double, int32_t>> FOrder;   // those still in reach after the first trial, in order
};

// A conversion's lists keep their candidates and colours while it runs (the
// pool reads them concurrently); the image has its helpers forget the lists
// when a conversion begins and ends.
void TCvCellSearch::LoadList(const TCvCellPaletteList& AList) {
  // The cache is keyed only on the list's address and count, which is why the image calls Forget
  // when a conversion begins and ends.
  if (FList == &AList && FListCount == AList.Count()) return;
  // The key is cleared first, so an exception while loading leaves no key that would match a
  // half-built cache.
  FList = nullptr;
  FCandidates.clear();
  FEntries.clear();
  FDistinct.clear();
  for (int32_t i = 0; i < AList.Count(); ++i) {
    const TCvCellPalette& candidate = *AList.GetPalette(i);
    const int32_t count = candidate.ColorCount();
    FCandidates.push_back({int32_t(FEntries.size()), count});
    for (int32_t e = 0; e < count; ++e) {
      const TCvColor& c = candidate.Color(e);
      const TCvLinRGBColor& lin = c.GetLinRGB();
      int32_t distinct = 0;
      while (distinct < int32_t(FDistinct.size()) && !SameColor(FDistinct[size_t(distinct)], lin)) ++distinct;
      if (distinct == int32_t(FDistinct.size())) FDistinct.push_back(lin);
      FEntries.push_back({lin, c.GetLuminance(), distinct});
    }
  }
  FList = &AList;
  FListCount = AList.Count();
}

// Copies the cell into FPicture, read from the mirrored column when scanning right to left. It
// also builds FStart with a black two-pixel margin to the right and below, then fills FDistance
// for every distinct colour.
void TCvCellSearch::LoadCell(const TCvBaseCellImage& AOwner, const TRect& ARect, bool AMirrored, bool AGray) {
  FW = ARect.Width();
  FH = ARect.Height();
  FN = FW * FH;
  const int32_t stride = FW + 2;
  // The assign zeroes every value, margin included, on each call.
  FStart.assign(size_t(stride) * size_t(FH + 2), TCvLinRGBColor{0.0, 0.0, 0.0});
  FPicture.resize(size_t(FN));
  const TCvColor* pixels = AOwner.PixelData();
  const int32_t width = AOwner.Width();
  for (int32_t y = 0; y < FH; ++y) {
    const TCvColor* row = pixels + size_t(ARect.Top + y) * size_t(width);
    for (int32_t x = 0; x < FW; ++x) {
      const int32_t X = ARect.Left + x;
      // When mirrored, column X counts from the right edge: for example, width 256 and X 0 read
      // column 255.
      const TCvLinRGBColor& c = row[AMirrored ? width - 1 - X : X].GetLinRGB();
      FPicture[size_t(y * FW + x)] = c;
      // As the helper's black pixel takes the colour (a black one keeps the
      // helper's own zeros) and, for gray, is made gray again.
      TCvLinRGBColor v{0.0, 0.0, 0.0};
      if (!SameColor(c, v)) {
        v = c;
        if (AGray) {
          const double l = CvLumR * c.R + CvLumG * c.G + CvLumB * c.B;
          v = {l, l, l};
        }
      }
      FStart[size_t(y * stride + x)] = v;
    }
  }
  const size_t distinct = FDistinct.size();
  FDistance.resize(distinct * size_t(FN));
  for (size_t d = 0; d < distinct; ++d) {
    const TCvLinRGBColor u = FDistinct[d];
    double* out = FDistance.data() + d * size_t(FN);
    // The distance of each picture pixel from each colour is exactly the term CellError adds when
    // a trial picks that colour there.
    for (int32_t p = 0; p < FN; ++p) out[p] = std::sqrt(CvColorDistance2(u, FPicture[size_t(p)]));
  }
}

double TCvCellSearch::Bound(const TCandidate& ACandidate, double* ASuffix) const {
  const TEntry* entries = FEntries.data() + ACandidate.First;
  const double* d0 = FDistance.data() + size_t(entries[0].Distinct) * size_t(FN);
  if (ASuffix) {
    // Suffix sums run backward, so ASuffix[p] is the least any trial can still add from pixel p
    // on, and ASuffix[FN] is 0. For example, minima 1, 2 and 3 give suffixes 6, 5, 3 and 0.
    ASuffix[FN] = 0.0;
    for (int32_t p = FN - 1; p >= 0; --p) {
      double m = d0[p];
      for (int32_t e = 1; e < ACandidate.Count; ++e)
        m = std::min(m, FDistance[size_t(entries[e].Distinct) * size_t(FN) + size_t(p)]);
      ASuffix[p] = ASuffix[p + 1] + m;
    }
    return ASuffix[0];
  }
  // One- and two-colour candidates sum in two accumulators over even and odd pixels. This is one
  // reason bounds can differ from scores in the last bits, which kBoundSlack absorbs.
  if (ACandidate.Count == 1) {
    double s0 = 0.0, s1 = 0.0;
    int32_t p = 0;
    for (; p + 1 < FN; p += 2) {
      s0 += d0[p];
      s1 += d0[p + 1];
    }
    if (p < FN) s0 += d0[p];
    return s0 + s1;
  }
  if (ACandidate.Count == 2) {
    const double* d1 = FDistance.data() + size_t(entries[1].Distinct) * size_t(FN);
    double s0 = 0.0, s1 = 0.0;
    int32_t p = 0;
    for (; p + 1 < FN; p += 2) {
      s0 += std::min(d0[p], d1[p]);
      s1 += std::min(d0[p + 1], d1[p + 1]);
    }
    if (p < FN) s0 += std::min(d0[p], d1[p]);
    return s0 + s1;
  }
  // Larger candidates take the minimum over all their colours per pixel, summed in pixel order.
  double s = 0.0;
  for (int32_t p = 0; p < FN; ++p) {
    double m = d0[p];
    for (int32_t e = 1; e < ACandidate.Count; ++e)
      m = std::min(m, FDistance[size_t(entries[e].Distinct) * size_t(FN) + size_t(p)]);
    s += m;
  }
  return s;
}

// Replays Evaluate, CellError and BorderError on flat arrays for one candidate, stopping as soon
// as the candidate cannot win.
template <TCvDitherMethod M>
bool TCvCellSearch::Trial(const TCandidate& ACandidate, int32_t AIndex, bool AGray, double AStrength,
                          const TBest& ABest, double& AScore, TCvLinRGBColor& ARange) {
  constexpr TCvDitherKernel k = DitherKernel(M);
  const TEntry* entries = FEntries.data() + ACandidate.First;
  const int32_t count = ACandidate.Count;
  const int32_t stride = FW + 2, rows = FH + 2;
  // Every trial starts from the same prepared cell; trials read FStart and never write it.
  FWork = FStart;
  TCvLinRGBColor* work = FWork.data();
  FSuffix.resize(size_t(FN) + 1);
  // Fills FSuffix for the early exit in the pixel loop; the return value is not needed.
  Bound(ACandidate, FSuffix.data());
  const double* suffix = FSuffix.data();
  TCvLinRGBColor lo{1.0, 1.0, 1.0}, hi{0.0, 0.0, 0.0};
  double cellError = 0.0;
  for (int32_t y = 0; y < FH; ++y)
    for (int32_t x = 0; x < FW; ++x) {
      TCvLinRGBColor& px = work[y * stride + x];
      const TCvLinRGBColor c = px;
      // Nearest entry, first of equal distances, as TCvCellColors finds it.
      int32_t i = 0;
      // Every branch keeps the lower index on ties, as TCvCellColors does.
      if (AGray) {
        const double l = CvLumR * c.R + CvLumG * c.G + CvLumB * c.B;
        double bestDist = std::abs(entries[0].Lum - l);
        for (int32_t e = 1; e < count; ++e) {
          const double d = std::abs(entries[e].Lum - l);
          if (d < bestDist) {
            bestDist = d;
            i = e;
          }
        }
      } else if (count == 2) {
        if (CvColorDistance2(entries[1].Lin, c) < CvColorDistance2(entries[0].Lin, c)) i = 1;
      } else if (count > 2) {
        double bestDist = CvColorDistance2(entries[0].Lin, c);
        for (int32_t e = 1; e < count; ++e) {
          const double d = CvColorDistance2(entries[e].Lin, c);
          if (d < bestDist) {
            bestDist = d;
            i = e;
          }
        }
      }
      // A one-colour candidate passes through every branch with i still 0.
      TCvLinRGBColor chosen = entries[i].Lin;
      px = chosen;
      if (chosen.R < lo.R) lo.R = chosen.R;
      if (chosen.G < lo.G) lo.G = chosen.G;
      if (chosen.B < lo.B) lo.B = chosen.B;
      if (chosen.R > hi.R) hi.R = chosen.R;
      if (chosen.G > hi.G) hi.G = chosen.G;
      if (chosen.B > hi.B) hi.B = chosen.B;
      // if constexpr drops diffusion entirely for a kernel without taps, such as the dmNone
      // instance used for the non-diffusing methods.
      if constexpr (k.Count > 0) {
        if (AGray) {
          const double l = entries[i].Lum;
          chosen = {l, l, l};
        }
        const TCvLinRGBColor e{(c.R - chosen.R) * AStrength, (c.G - chosen.G) * AStrength,
                               (c.B - chosen.B) * AStrength};
        #pragma GCC unroll 16
        for (int32_t t = 0; t < k.Count; ++t) {
          const int32_t nx = x + k.Taps[size_t(t)].DX, ny = y + k.Taps[size_t(t)].DY;
          // stride and rows are the helper's width and height, so this test matches TrialDither's
          // test exactly.
          if (nx < 0 || nx >= stride || ny >= rows) continue;
          const double f = double(k.Taps[size_t(t)].Weight) / double(k.Divisor);
          TCvLinRGBColor& n = work[ny * stride + nx];
          n = {n.R + e.R * f, n.G + e.G * f, n.B + e.B * f};
        }
      }
      // p indexes FPicture, FDistance and FSuffix, which have no margin, so their width is FW, not
      // stride.
      const int32_t p = y * FW + x;
      // Example of the test below: with a best score of 10.0 at index 3, a candidate at index 5
      // stops when its partial sum reaches 10.0, while one at index 2 stops only when it passes
      // 10.0.
      cellError += FDistance[size_t(entries[i].Distinct) * size_t(FN) + size_t(p)];
      // The exact partial sum against the best score (an equal one loses to
      // an earlier list position), the bound with its margin.
      if (cellError > ABest.Score || (cellError >= ABest.Score && AIndex > ABest.Index) ||
          cellError + suffix[p + 1] > ABest.Bound)
        return false;
    }
  // The border error in the order BorderError sums it. Each partial total
  // is a bound from below of the score (rounding is monotonic), so a loser
  // stops as soon as it falls behind.
  double borderError = 0.0;
  // Here the partial total itself is the bound, since only border terms of at least 0 remain, so
  // no suffix is needed.
  const auto add = [&](const TCvLinRGBColor& AMargin) {
    borderError += Magnitude(AMargin);
    const double total = cellError + borderError;
    return total > ABest.Score || (total >= ABest.Score && AIndex > ABest.Index);
  };
  for (int32_t y = 0; y < FH; ++y)
    for (int32_t x = FW; x <= FW + 1; ++x)
      if (add(work[y * stride + x])) return false;
  for (int32_t y = FH; y <= FH + 1; ++y)
    for (int32_t x = 0; x <= FW + 1; ++x)
      if (add(work[y * stride + x])) return false;
  // Only a trial that survived every check reports. Its score is strictly lower than ABest's, or
  // equal to it with an earlier index.
  AScore = cellError + borderError;
  ARange = {hi.R - lo.R, hi.G - lo.G, hi.B - lo.B};
  return true;
}

// The default branch matches Evaluate's, so the fast and the reference paths dither the
// non-diffusing methods alike.
bool TCvCellSearch::RunTrial(TCvDitherMethod AMethod, const TCandidate& ACandidate, int32_t AIndex, bool AGray,
                             double AStrength, const TBest& ABest, double& AScore, TCvLinRGBColor& ARange) {
  using enum TCvDitherMethod;
  switch (AMethod) {
    case dmFloydSteinberg: return Trial<dmFloydSteinberg>(ACandidate, AIndex, AGray, AStrength, ABest, AScore, ARange);
    case dmJarvisJudiceNinke:
      return Trial<dmJarvisJudiceNinke>(ACandidate, AIndex, AGray, AStrength, ABest, AScore, ARange);
    case dmBurkes: return Trial<dmBurkes>(ACandidate, AIndex, AGray, AStrength, ABest, AScore, ARange);
    case dmSierra: return Trial<dmSierra>(ACandidate, AIndex, AGray, AStrength, ABest, AScore, ARange);
    case dmTwoRowSierra: return Trial<dmTwoRowSierra>(ACandidate, AIndex, AGray, AStrength, ABest, AScore, ARange);
    case dmSierraLite: return Trial<dmSierraLite>(ACandidate, AIndex, AGray, AStrength, ABest, AScore, ARange);
    case dmStucki: return Trial<dmStucki>(ACandidate, AIndex, AGray, AStrength, ABest, AScore, ARange);
    case dmAtkinson: return Trial<dmAtkinson>(ACandidate, AIndex, AGray, AStrength, ABest, AScore, ARange);
    default:  // none and the ordered methods spread nothing
      return Trial<dmNone>(ACandidate, AIndex, AGray, AStrength, ABest, AScore, ARange);
  }
}

// Runs the two candidates in AIndex through the colour trial in the two lanes of TV2 values. A
// lane's loss is latched in lost, and work stops only when both lanes are lost.
template <TCvDitherMethod M>
void TCvCellSearch::TrialPair(const int32_t (&AIndex)[2], double AStrength, const TBest& ABest,
                              TLaneResult (&AResult)[2]) {
  constexpr TCvDitherKernel k = DitherKernel(M);
  // Precondition, kept by FindBest's pairable test: both candidates have exactly two colours and
  // gray is off, so entries 0 and 1 exist.
  const TEntry* a = FEntries.data() + FCandidates[size_t(AIndex[0])].First;
  const TEntry* b = FEntries.data() + FCandidates[size_t(AIndex[1])].First;
  const TLin2 e0{TV2{a[0].Lin.R, b[0].Lin.R}, TV2{a[0].Lin.G, b[0].Lin.G}, TV2{a[0].Lin.B, b[0].Lin.B}};
  const TLin2 e1{TV2{a[1].Lin.R, b[1].Lin.R}, TV2{a[1].Lin.G, b[1].Lin.G}, TV2{a[1].Lin.B, b[1].Lin.B}};
  const double* da0 = FDistance.data() + size_t(a[0].Distinct) * size_t(FN);
  const double* da1 = FDistance.data() + size_t(a[1].Distinct) * size_t(FN);
  const double* db0 = FDistance.data() + size_t(b[0].Distinct) * size_t(FN);
  const double* db1 = FDistance.data() + size_t(b[1].Distinct) * size_t(FN);
  const int32_t stride = FW + 2, rows = FH + 2;
  // Both lanes start from the same FStart values.
  FWork2.resize(FStart.size());
  for (size_t i = 0; i < FStart.size(); ++i) {
    const TCvLinRGBColor& v = FStart[i];
    FWork2[i] = TLin2{TV2{v.R, v.R}, TV2{v.G, v.G}, TV2{v.B, v.B}};
  }
  TLin2* work = FWork2.data();
  FSuffix.resize(size_t(FN) + 1);
  FSuffix2.resize(size_t(FN) + 1);
  Bound(FCandidates[size_t(AIndex[0])], FSuffix.data());
  Bound(FCandidates[size_t(AIndex[1])], FSuffix2.data());
  const TV2 lumR{CvLumR, CvLumR}, lumG{CvLumG, CvLumG}, lumB{CvLumB, CvLumB};
  const TV2 bestScore{ABest.Score, ABest.Score}, bestBound{ABest.Bound, ABest.Bound};
  // A lane's mask is all ones when its candidate comes after the best in the list, so an equal
  // score loses. For example, best index 4 and pair {2, 7} give {0, -1}.
  const TV2Mask later{AIndex[0] > ABest.Index ? -1 : 0, AIndex[1] > ABest.Index ? -1 : 0};
  TLin2 lo{TV2{1.0, 1.0}, TV2{1.0, 1.0}, TV2{1.0, 1.0}}, hi{TV2{0.0, 0.0}, TV2{0.0, 0.0}, TV2{0.0, 0.0}};
  TV2 cellError{0.0, 0.0};
  TV2Mask lost{0, 0};
  for (int32_t y = 0; y < FH; ++y)
    for (int32_t x = 0; x < FW; ++x) {
      TLin2& px = work[y * stride + x];
      const TLin2 c = px;
      // Lane-wise weighted squared distances to each entry, compared as Trial compares its
      // CvColorDistance2 values.
      const TV2 r0 = e0.R - c.R, g0 = e0.G - c.G, b0 = e0.B - c.B;
      const TV2 r1 = e1.R - c.R, g1 = e1.G - c.G, b1 = e1.B - c.B;
      const TV2 d0 = lumR * r0 * r0 + lumG * g0 * g0 + lumB * b0 * b0;
      const TV2 d1 = lumR * r1 * r1 + lumG * g1 * g1 + lumB * b1 * b1;
      // The strict < lets the first entry win ties in each lane, as in Trial.
      const TV2Mask second = d1 < d0;
      const TLin2 chosen{second ? e1.R : e0.R, second ? e1.G : e0.G, second ? e1.B : e0.B};
      px = chosen;
      lo = TLin2{chosen.R < lo.R ? chosen.R : lo.R, chosen.G < lo.G ? chosen.G : lo.G, chosen.B < lo.B ? chosen.B : lo.B};
      hi = TLin2{chosen.R > hi.R ? chosen.R : hi.R, chosen.G > hi.G ? chosen.G : hi.G, chosen.B > hi.B ? chosen.B : hi.B};
      if constexpr (k.Count > 0) {
        const TLin2 e{(c.R - chosen.R) * AStrength, (c.G - chosen.G) * AStrength, (c.B - chosen.B) * AStrength};
        #pragma GCC unroll 16
        for (int32_t t = 0; t < k.Count; ++t) {
          const int32_t nx = x + k.Taps[size_t(t)].DX, ny = y + k.Taps[size_t(t)].DY;
          if (nx < 0 || nx >= stride || ny >= rows) continue;
          const double f = double(k.Taps[size_t(t)].Weight) / double(k.Divisor);
          TLin2& n = work[ny * stride + nx];
          n = TLin2{n.R + e.R * f, n.G + e.G * f, n.B + e.B * f};
        }
      }
      const int32_t p = y * FW + x;
      const TV2 dist0{da0[p], db0[p]}, dist1{da1[p], db1[p]};
      // Adds each lane's precomputed distance for the entry it chose.
      cellError += second ? dist1 : dist0;
      const TV2 rest{FSuffix[size_t(p) + 1], FSuffix2[size_t(p) + 1]};
      // lost only gains bits: a lane once lost stays lost, though it keeps computing alongside the
      // other lane.
      lost |= (cellError > bestScore) | ((cellError >= bestScore) & later) | (cellError + rest > bestBound);
      if (lost[0] && lost[1]) {
        AResult[0].Completed = AResult[1].Completed = false;
        return;
      }
    }
  TV2 borderError{0.0, 0.0};
  const auto add = [&](const TLin2& AMargin) {
    const TV2 m2 = lumR * AMargin.R * AMargin.R + lumG * AMargin.G * AMargin.G + lumB * AMargin.B * AMargin.B;
    // sqrt per lane on the scalar elements, in the same operation order as Magnitude.
    borderError += TV2{std::sqrt(m2[0]), std::sqrt(m2[1])};
    const TV2 total = cellError + borderError;
    lost |= (total > bestScore) | ((total >= bestScore) & later);
    return lost[0] && lost[1];
  };
  for (int32_t y = 0; y < FH; ++y)
    for (int32_t x = FW; x <= FW + 1; ++x)
      if (add(work[y * stride + x])) {
        AResult[0].Completed = AResult[1].Completed = false;
        return;
      }
  for (int32_t y = FH; y <= FH + 1; ++y)
    for (int32_t x = 0; x <= FW + 1; ++x)
      if (add(work[y * stride + x])) {
        AResult[0].Completed = AResult[1].Completed = false;
        return;
      }
  // A lane lost while the other ran on reports Completed false; the other lane's score and range
  // are reported.
  const TV2 score = cellError + borderError;
  for (int32_t l = 0; l < 2; ++l)
    AResult[l] = {!lost[l], score[l], {hi.R[l] - lo.R[l], hi.G[l] - lo.G[l], hi.B[l] - lo.B[l]}};
}

// The same dispatch as RunTrial, with the same default.
void TCvCellSearch::RunTrialPair(TCvDitherMethod AMethod, const int32_t (&AIndex)[2], double AStrength,
                                 const TBest& ABest, TLaneResult (&AResult)[2]) {
  using enum TCvDitherMethod;
  switch (AMethod) {
    case dmFloydSteinberg: return TrialPair<dmFloydSteinberg>(AIndex, AStrength, ABest, AResult);
    case dmJarvisJudiceNinke: return TrialPair<dmJarvisJudiceNinke>(AIndex, AStrength, ABest, AResult);
    case dmBurkes: return TrialPair<dmBurkes>(AIndex, AStrength, ABest, AResult);
    case dmSierra: return TrialPair<dmSierra>(AIndex, AStrength, ABest, AResult);
    case dmTwoRowSierra: return TrialPair<dmTwoRowSierra>(AIndex, AStrength, ABest, AResult);
    case dmSierraLite: return TrialPair<dmSierraLite>(AIndex, AStrength, ABest, AResult);
    case dmStucki: return TrialPair<dmStucki>(AIndex, AStrength, ABest, AResult);
    case dmAtkinson: return TrialPair<dmAtkinson>(AIndex, AStrength, ABest, AResult);
    default: return TrialPair<dmNone>(AIndex, AStrength, ABest, AResult);
  }
}

TCvCellPalette* TCvCellSearch::FindBest(const TCvBaseCellImage& AOwner, const TCvDestEngineOptions& AOptions,
                                        const TCvCellPaletteList& AList, int32_t AFirst, int32_t ALast,
                                        const TRect& ARect, bool AMirrored, double& AScore, TCvLinRGBColor& ARange) {
  // Only the slice's limits are checked. An empty slice, with ALast below AFirst, leaves nothing
  // enabled and returns null.
  if (AFirst < 0 || ALast >= AList.Count()) RaiseInternalError();
  const bool gray = AOptions.GrayPalette();
  const TCvDitherMethod method = CheckedMethod(AOptions.DitherMethod());
  const double strength = AOptions.ErrorDiffusion() / 100.0;
  const std::atomic<bool>* abort = AOwner.Abort();
  // The list cache is rebuilt only when the list changed; the cell and its distances are loaded on
  // every call.
  LoadList(AList);
  LoadCell(AOwner, ARect, AMirrored, gray);
  FBounds.clear();
  int32_t first = -1;
  double firstBound = 0.0;
  // Bounds of the enabled candidates are collected in list order. The lowest is noted, and the
  // strict < keeps the earlier of equal bounds.
  for (int32_t i = AFirst; i <= ALast; ++i) {
    if (!AList.GetPalette(i)->Enabled()) continue;
    // A cell needs at least one colour, as the trial of such a candidate says.
    if (FCandidates[size_t(i)].Count == 0) RaiseInternalError();
    const double bound = Bound(FCandidates[size_t(i)], nullptr);
    FBounds.emplace_back(bound, i);
    if (first < 0 || bound < firstBound) {
      first = i;
      firstBound = bound;
    }
  }
  // With no enabled candidate, returns null and leaves AScore and ARange untouched.
  if (first < 0) return nullptr;
  TBest best;
  TCvLinRGBColor bestRange{0.0, 0.0, 0.0};
  // Keeps the lower score, or the lower list index on equal scores, so the order in which trials
  // run cannot change the winner.
  const auto take = [&](int32_t AIndex, double AScore, const TCvLinRGBColor& ARange) {
    if (!best.Found || AScore < best.Score || (AScore == best.Score && AIndex < best.Index)) {
      best.Found = true;
      best.Score = AScore;
      best.Index = AIndex;
      // For example, a score of 2.5 gives a bound of about 2.5000000025; only candidates whose
      // bound does not exceed it are still tried.
      best.Bound = AScore * (1.0 + kBoundSlack) + kBoundFloor;
      bestRange = ARange;
    }
  };
  const auto tryCandidate = [&](int32_t AIndex) {
    CheckAbort(abort);
    double score = 0.0;
    TCvLinRGBColor range{0.0, 0.0, 0.0};
    if (RunTrial(method, FCandidates[size_t(AIndex)], AIndex, gray, strength, best, score, range))
      take(AIndex, score, range);
  };
  // Pairs form only in colour mode between two-colour candidates, the one case TrialPair handles.
  const auto pairable = [&](int32_t AIndex) { return !gray && FCandidates[size_t(AIndex)].Count == 2; };
  // The lowest bound first: its score usually leaves few others in reach,
  // and only those are put in order.
  tryCandidate(first);
  FOrder.clear();
  for (const auto& [bound, index] : FBounds)
    if (index != first && bound <= best.Bound) FOrder.emplace_back(bound, index);
  // Pairs sort by bound, then by list index.
  std::sort(FOrder.begin(), FOrder.end());
  for (size_t o = 0; o < FOrder.size(); ++o) {
    // Bounds ascend: once one is beyond reach, so are the rest.
    const auto [bound, index] = FOrder[o];
    if (bound > best.Bound) break;
    // Two-colour candidates go in pairs, both measured against the best
    // score known before either.
    if (o + 1 < FOrder.size() && FOrder[o + 1].first <= best.Bound && pairable(index) &&
        pairable(FOrder[o + 1].second)) {
      CheckAbort(abort);
      // Both lanes are measured against the same best, so a winner in the first lane does not
      // tighten the second lane's test.
      const int32_t pair[2] = {index, FOrder[o + 1].second};
      TLaneResult results[2];
      RunTrialPair(method, pair, strength, best, results);
      for (int32_t l = 0; l < 2; ++l)
        if (results[l].Completed) take(pair[l], results[l].Score, results[l].Range);
      // Skips the partner that was just run.
      ++o;
      continue;
    }
    tryCandidate(index);
  }
  // The first trial ran against an infinite score and bound, so with finite values it completed
  // and best holds a candidate here.
  AScore = best.Score;
  ARange = bestRange;
  return AList.GetPalette(best.Index);
}

// The search state is created on first use, one per helper, so jobs with their own helpers never
// share caches.
TCvCellPalette* TCvCellHelper::FindBest(const TCvDestEngineOptions& AOptions, const TCvCellPaletteList& AList,
                                        int32_t AFirst, int32_t ALast, const TRect& ARect, bool AMirrored,
                                        double& AScore, TCvLinRGBColor& ARange) {
  CheckCellRect(*this, *FOwner, ARect);
  if (!FSearch) FSearch = std::make_unique<TCvCellSearch>();
  return FSearch->FindBest(*FOwner, AOptions, AList, AFirst, ALast, ARect, AMirrored, AScore, ARange);
}

// Passes the request on only when this helper has searched before.
void TCvCellHelper::ForgetLists() {
  if (FSearch) FSearch->Forget();
}

// ---------------------------------------------------------------------------
// Geometry, settings and helpers

TCvBaseCellImage::TCvBaseCellImage(int32_t ACellWidth, int32_t ACellHeight, const TBitmap32& ABitmap,
                                   TCvDestEngineOptions* AOptions)
    : TCvImage(ABitmap, AOptions) {
  // The geometry needs the picture's size, so it is set after the TCvImage base is built.
  SetGeometry(ACellWidth, ACellHeight);
  FHelper = std::make_unique<TCvCellHelper>(this);
  // Each image has its own diffusion buffer, sized by the base image.
  FDiffusion = std::make_unique<TCvCellDiffusion>(*this);
}

namespace {

// Checks for null before the base-class copy in the initializer list dereferences the source.
const TCvImage& CheckedSource(const TCvBaseCellImage* ASource) {
  if (!ASource) RaiseInternalError();
  return *ASource;
}

}  // namespace

// Copies the pixels and the cell geometry; the helper, the helper pool and the diffusion buffer
// are new and not shared with the source.
TCvBaseCellImage::TCvBaseCellImage(const TCvBaseCellImage* ASource)
    : TCvImage(std::move(*TCvImage::CreateCopy(CheckedSource(ASource)))) {
  FCellWidth = ASource->FCellWidth;
  FLastCellWidth = ASource->FLastCellWidth;
  FCellHeight = ASource->FCellHeight;
  FLastCellHeight = ASource->FLastCellHeight;
  FCellsAcross = ASource->FCellsAcross;
  FCellsDown = ASource->FCellsDown;
  FHelper = std::make_unique<TCvCellHelper>(this);
  FDiffusion = std::make_unique<TCvCellDiffusion>(*this);
}

TCvBaseCellImage::~TCvBaseCellImage() = default;

// Example: width 250 with 8-wide cells gives 32 cells across, the last one 2 wide (250 % 8); width
// 256 gives 32 cells, all 8 wide.
void TCvBaseCellImage::SetGeometry(int32_t ACellWidth, int32_t ACellHeight) {
  if (ACellWidth < 1 || ACellHeight < 1) RaiseInternalError();
  FCellWidth = ACellWidth;
  FCellHeight = ACellHeight;
  FLastCellWidth = Width() % ACellWidth == 0 ? ACellWidth : Width() % ACellWidth;
  FLastCellHeight = Height() % ACellHeight == 0 ? ACellHeight : Height() % ACellHeight;
  FCellsAcross = (Width() + ACellWidth - 1) / ACellWidth;
  FCellsDown = (Height() + ACellHeight - 1) / ACellHeight;
}

// Unmirrored, the last column is the narrow one. Mirrored, columns count from the right edge, so
// the narrow one becomes cell 0 and the others shift left by the missing width.
TRect TCvBaseCellImage::CellRect(int32_t ACellX, int32_t ACellY, bool AMirrored) const {
  if (ACellX < 0 || ACellX >= FCellsAcross || ACellY < 0 || ACellY >= FCellsDown) RaiseInternalError();
  TRect r;
  if (!AMirrored) {
    r.Left = ACellX * FCellWidth;
    r.Right = r.Left + (ACellX == FCellsAcross - 1 ? FLastCellWidth : FCellWidth);
  } else if (ACellX == 0) {
    // Scanned from the right, the narrow last column comes first.
    r.Left = 0;
    r.Right = FLastCellWidth;
  } else {
    // Example: width 250 with 8-wide cells leaves a last width of 2, so mirrored cell 1 spans
    // 2..10 and cell 31 spans 242..250.
    r.Left = ACellX * FCellWidth - (FCellWidth - FLastCellWidth);
    r.Right = r.Left + FCellWidth;
  }
  r.Top = ACellY * FCellHeight;
  r.Bottom = r.Top + (ACellY == FCellsDown - 1 ? FLastCellHeight : FCellHeight);
  return r;
}

// The reference score that the fast search reproduces: load the cell, dither it, then add the cell
// error and the border error. Pixels and rect checks come from AHelper's own owner.
double TCvBaseCellImage::EvaluatePalette(const TRect& ARect, const TCvDestEngineOptions& AOptions,
                                         const TCvPalette256* APalette, TCvCellHelper* AHelper) const {
  if (!AHelper) RaiseInternalError();
  AHelper->LoadCell(ARect);
  AHelper->Evaluate(FAbort, AOptions, APalette, ARect);
  return AHelper->CellError(ARect) + AHelper->BorderError(ARect);
}

// Adds the buffered diffusion at each pixel, scaled per channel. A factor of 1 passes all of it,
// while a range factor of 0 in a channel where the chosen colours do not differ passes none in
// that channel.
void TCvBaseCellImage::ApplyDiffusion(const TRect& ARect, const TCvLinRGBColor& AFactor) {
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      TCvColor* p = GetPixels(x, y);
      const TCvLinRGBColor& c = p->GetLinRGB();
      const TCvLinRGBColor& d = FDiffusion->Entry(x, y);
      p->SetLinRGB({c.R + d.R * AFactor.R, c.G + d.G * AFactor.G, c.B + d.B * AFactor.B});
    }
}

// Reuses a pooled helper if one exists, or makes a new one bound to this image.
std::unique_ptr<TCvCellHelper> TCvBaseCellImage::AcquireHelper() {
  if (FHelperPool.empty()) return std::make_unique<TCvCellHelper>(this);
  std::unique_ptr<TCvCellHelper> result = std::move(FHelperPool.back());
  FHelperPool.pop_back();
  return result;
}

// A null pointer is skipped, so only actual helpers enter the pool.
void TCvBaseCellImage::ReleaseHelper(std::unique_ptr<TCvCellHelper> AHelper) {
  if (AHelper) FHelperPool.push_back(std::move(AHelper));
}

// Clears the list caches of the main helper and of every pooled helper.
void TCvBaseCellImage::ForgetHelperLists() {
  FHelper->ForgetLists();
  for (const std::unique_ptr<TCvCellHelper>& helper : FHelperPool) helper->ForgetLists();
}

// ---------------------------------------------------------------------------
// The conversion

TCvCellImage::~TCvCellImage() = default;

// EndConvert runs after success and after any exception, and the exception then passes on
// unchanged.
std::unique_ptr<TCvBitmap> TCvCellImage::Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  std::unique_ptr<TCvBitmap> result;
  try {
    BeginConvert(AAbort, AOptions, AProgress, true);
    // The list is owned here for the whole run; FPaletteList is the pointer the methods read.
    FOwnedPaletteList = CreatePaletteList();
    if (!FOwnedPaletteList) RaiseInternalError();
    FPaletteList = FOwnedPaletteList.get();
    result = RunMethod(AOptions, AScreen);
  } catch (...) {
    EndConvert();
    throw;
  }
  EndConvert();
  return result;
}

void TCvCellImage::BeginConvert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                TCvDestProgress* AProgress, bool AReadCellOptions) {
  FAbort = AAbort;
  FProgress = AProgress;
  FMainPalette = AOptions.GetPalette();
  // Palette caches are filled up front, before any pool job reads the palettes.
  FMainPalette->FillCaches();
  FFixedPalette = AOptions.GetFixedPalette();
  FFixedPalette->FillCaches();
  FGray = AOptions.GrayPalette();
  // Without cell options, V1 and the black-and-white palette mode are used.
  FCellMethod = AReadCellOptions ? AOptions.CellMethod() : TCvCellMethod::cmV1;
  FDitherMethod = CheckedMethod(AOptions.DitherMethod());
  FOrdered = AOptions.IsOrderedDither();
  // Ordered patterns need every row scanned the same way; the caller's
  // options keep serpentine off from here on.
  if (FOrdered) AOptions.SetSerpentine(false);
  FSerpentine = AOptions.Serpentine();
  FStrength = AOptions.ErrorDiffusion() / 100.0;
  FLimitInside = AOptions.LimitErrorInsideBlock();
  FLimitBoundary = AOptions.LimitErrorAtBlockBoundary();
  FPaletteMode = AReadCellOptions ? AOptions.PaletteMode() : TCvPaletteMode::pmBlackWhite;
  // Leftovers of a previous run are cleared: the diffusion buffer and the helpers' list caches.
  FDiffusion->Clear();
  ForgetHelperLists();
  Prepare();
  if (FGray) ConvertToGray();
  // From here on pool jobs read the pixels: no read may fill a cache.
  PrecomputeColors();
  // Ordered methods always convert with V2, whatever cell method was read.
  if (FOrdered) FCellMethod = TCvCellMethod::cmV2;
  // The trial options copy the caller's options with serpentine off, because a trial dithers a
  // single cell that always scans left to right.
  FTrialOptions = TCvDestEngineOptions::Create();
  FTrialOptions->Assign(&AOptions);
  FTrialOptions->SetSerpentine(false);
}

// On failure the partial bitmap is dropped before the exception goes on. On success its ownership
// moves to the caller, leaving FBitmap empty.
std::unique_ptr<TCvBitmap> TCvCellImage::RunMethod(TCvDestEngineOptions& AOptions, TCvCellScreen* AScreen) {
  FScreen = AScreen;
  FBitmap = CreateBitmap();
  if (!FBitmap) RaiseInternalError();
  try {
    switch (FCellMethod) {
      case TCvCellMethod::cmV1: ConvertV1(AScreen, FBitmap.get()); break;
      case TCvCellMethod::cmV2: ConvertV2(AOptions, AScreen, FBitmap.get()); break;
      default: RaiseInternalError();
    }
  } catch (...) {
    FBitmap.reset();
    throw;
  }
  return std::move(FBitmap);
}

void TCvCellImage::EndConvert() {
  // The search ahead and the helper caches refer to the palette list, so they are dropped before
  // it is freed.
  ForgetSearchAhead();
  ForgetHelperLists();
  FPaletteList = nullptr;
  FTrialOptions.reset();
  FScreen = nullptr;
  FBitmap.reset();
  // Last, so that a platform's FreePaletteList that raises leaves nothing else undone.
  if (FOwnedPaletteList) FreePaletteList(std::move(FOwnedPaletteList));
}

// The default simply destroys the list.
void TCvCellImage::FreePaletteList(std::unique_ptr<TCvCellPaletteList> AList) { AList.reset(); }

void TCvCellImage::UpdateProgress(TCvDestProgress* AProgress, int32_t ATotal, int32_t ADone) {
  AProgress->SetProgress(ATotal, ADone);
}

// Called under FLock by the V2 cell jobs, and from the serial loop in V1.
void TCvCellImage::StepProgressLocked() {
  ++FProgressDone;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, FProgressDone);
}

// --- Method V1 ---

void TCvCellImage::ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) { RunV1(AScreen, ABitmap, nullptr); }

// Plain grid: no custom cell rects and no line-to-row map.
void TCvCellImage::RunV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap, const TBeforeCellV1& ABeforeCell) {
  RunV1OnGrid(AScreen, ABitmap, FCellsDown, nullptr, {}, ABeforeCell);
}

void TCvCellImage::RunV1OnGrid(TCvCellScreen* AScreen, TCvBitmap* ABitmap, int32_t ARows,
                               const TCellRectV1& ACellRect, std::vector<int32_t> ACellRowOfLine,
                               const TBeforeCellV1& ABeforeCell) {
  if (!ABitmap) RaiseInternalError();
  // For example, 32 cells across over 24 rows give 768 progress steps.
  FProgressTotal = FCellsAcross * ARows;
  FProgressDone = 0;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, 0);
  // Every pass starts scanning left to right.
  SetMirrored(false);
  ForgetSearchAhead();
  // A platform hook before each cell may change the list, and with error
  // crossing into the cell before its choice the choices depend on the
  // dithering: then each cell searches at its turn.
  if (!ABeforeCell && !ACellRect && FLimitBoundary && FPaletteList && ProcessorCount() >= 2 &&
      !CellSearchV1Hook().load() &&
      int64_t(FCellsAcross) * FCellsDown * FPaletteList->Count() * FCellWidth * FCellHeight >= CellSearchGrain())
    SearchAheadV1();
  // The line map is kept for this run only; TForgetRows clears it on every exit, exceptions
  // included.
  FCellRowOfLine = std::move(ACellRowOfLine);
  struct TForgetRows {
    std::vector<int32_t>& Rows;
    ~TForgetRows() { Rows.clear(); }
  } forgetRows{FCellRowOfLine};
  for (int32_t cy = 0; cy < ARows; ++cy) {
    FCurrentCellY = cy;
    const bool mirrored = Mirrored();
    // The bitmap, screen and diffusion buffer share the row's direction, so their x coordinates
    // mirror along with the picture's.
    ABitmap->SetMirrored(mirrored);
    if (AScreen) AScreen->SetMirrored(mirrored);
    FDiffusion->SetMirrored(mirrored);
    for (int32_t cx = 0; cx < FCellsAcross; ++cx) {
      CheckAbort(FAbort);
      FCurrentCellX = cx;
      const TRect rect = ACellRect ? ACellRect(cx, cy) : CellRect(cx, cy);
      if (ABeforeCell) ABeforeCell(cx, cy, rect);
      TCvCellPalette* candidate = nullptr;
      TCvLinRGBColor factor{0.0, 0.0, 0.0};
      ChooseCellPaletteV1(cx, cy, rect, candidate, factor);
      DitherCell(ABitmap, AScreen, cx, cy, rect, candidate, factor);
      StepProgressLocked();
    }
    // Serpentine flips the direction after each row; otherwise every row runs left to right.
    if (FSerpentine) SetMirrored(!mirrored);
  }
  // The choices are dropped, and the outputs are left unmirrored for whatever follows.
  ForgetSearchAhead();
  if (AScreen) AScreen->SetMirrored(false);
  ABitmap->SetMirrored(false);
}

namespace {

// A share of the search ahead: cells are taken in small batches from a
// common counter, so that threads meeting costly cells do not hold up the rest.
class TCvCellSearchAheadJob : public TCvJob {
public:
  explicit TCvCellSearchAheadJob(std::function<void()> AWork) : FWork(std::move(AWork)) {}
  void Execute() override { FWork(); }

private:
  std::function<void()> FWork;
};

}  // namespace

// Picks every cell's candidate in advance and in parallel from the picture without diffusion.
// ChooseCellPaletteV1 then uses a stored choice when its rect matches.
void TCvCellImage::SearchAheadV1() {
  if (!FPaletteList || !FTrialOptions) RaiseInternalError();
  const int32_t cells = FCellsAcross * FCellsDown;
  const int32_t last = FPaletteList->Count() - 1;
  std::vector<TAheadChoice> choices(static_cast<size_t>(cells));
  std::atomic<int32_t> next{0};
  // Eight cells per fetch. For example, 768 cells on 4 processors give 4 jobs pulling batches 0,
  // 8, 16 and so on until the counter passes 768.
  constexpr int32_t kBatch = 8;
  std::vector<std::unique_ptr<TCvCellHelper>> helpers;
  try {
    TCvJobList jobs;
    // There are never more jobs than batches: 20 cells give at most 3 jobs.
    for (int32_t j = 0; j < ProcessorCount() && j * kBatch < cells; ++j) {
      helpers.push_back(AcquireHelper());
      TCvCellHelper* helper = helpers.back().get();
      // Each job has its own helper, so no search cache is shared between threads, and each cell's
      // choice is written at its own index.
      jobs.AddNew<TCvCellSearchAheadJob>([this, helper, &choices, &next, cells, last] {
        for (;;) {
          const int32_t first = next.fetch_add(kBatch, std::memory_order_relaxed);
          if (first >= cells) return;
          for (int32_t n = first; n < std::min(cells, first + kBatch); ++n) {
            const int32_t cy = n / FCellsAcross, cx = n % FCellsAcross;
            // The row directions of RunV1: the first row from the left, then
            // alternating when serpentine.
            const bool mirrored = FSerpentine && cy % 2 != 0;
            TAheadChoice& choice = choices[size_t(n)];
            choice.Rect = CellRect(cx, cy, mirrored);
            // The score is not kept; only the palette, rect and range are needed later.
            double score = 0.0;
            choice.Palette = helper->FindBest(*FTrialOptions, *FPaletteList, 0, last, choice.Rect, mirrored, score,
                                              choice.Range);
          }
        }
      });
    }
    jobs.Run(FAbort);
  } catch (...) {
    // Helpers return to the pool on failure as well.
    for (std::unique_ptr<TCvCellHelper>& helper : helpers) ReleaseHelper(std::move(helper));
    throw;
  }
  for (std::unique_ptr<TCvCellHelper>& helper : helpers) ReleaseHelper(std::move(helper));
  // An abort during the jobs leaves FAhead untouched.
  CheckAbort(FAbort);
  FAhead = std::move(choices);
  // FAheadList ties the choices to this list; with any other list, ChooseCellPaletteV1 searches
  // again.
  FAheadList = FPaletteList;
}

void TCvCellImage::ForgetSearchAhead() {
  FAhead.clear();
  FAheadList = nullptr;
}

TCvCellPalette* TCvCellImage::FindBestCandidateV1(const TCvCellPaletteList* AList, const TRect& ARect,
                                                  double& AScore, TCvLinRGBColor& ARange) {
  if (!AList || !FTrialOptions) RaiseInternalError();
  // The test hook, when set, replaces the whole search.
  if (const TCvCellSearchV1ForTesting hook = CellSearchV1Hook().load()) return hook(*this, AList, ARect, AScore, ARange);
  CheckAbort(FAbort);
  TCvCellPalette* best = nullptr;
  const int32_t n = AList->Count();
  // An empty list gives null.
  if (n == 0) return nullptr;
  // For example, 100 candidates over an 8 x 8 cell are 6,400 units, compared against the grain.
  const int64_t work = int64_t(n) * int64_t(ARect.Width()) * int64_t(ARect.Height());
  if (ProcessorCount() < 2 || work < CellSearchGrain())
    return FHelper->FindBest(*FTrialOptions, *AList, 0, n - 1, ARect, Mirrored(), AScore, ARange);
  TCvJobRange range;
  // Slices the candidates into ranges, one job per range, each searching its slice with its own
  // pooled helper.
  range.Init(n, 0);
  TCvJobList jobs;
  int32_t first = 0, last = 0;
  while (range.Next(first, last))
    jobs.AddNew<TCvCellImageFindOptimalColorsJobV1>(this, AList, ARect, first, last);
  jobs.Run(FAbort);
  // Slices in list order, a later one only with a strictly smaller score:
  // the same choice as the serial search.
  for (int32_t j = 0; j < jobs.Count(); ++j) {
    const auto* job = static_cast<const TCvCellImageFindOptimalColorsJobV1*>(jobs.GetJob(j));
    // The strict < keeps the earlier slice on equal scores; a slice with nothing enabled has no
    // palette and is skipped.
    if (job->BestPalette() && (!best || job->Score() < AScore)) {
      best = job->BestPalette();
      AScore = job->Score();
      ARange = job->Range();
    }
  }
  CheckAbort(FAbort);
  return best;
}

void TCvCellImage::ChooseCellPaletteV1(int32_t ACellX, int32_t ACellY, const TRect& ARect,
                                       TCvCellPalette*& ACellPalette, TCvLinRGBColor& AFactor) {
  if (!FPaletteList) RaiseInternalError();
  // Without the boundary limit, the incoming error is added in full before the choice, so the
  // choice sees it.
  if (!FLimitBoundary) ApplyDiffusion(ARect, {1.0, 1.0, 1.0});
  double score = 0.0;
  TCvLinRGBColor range{0.0, 0.0, 0.0};
  TCvCellPalette* best = nullptr;
  const int64_t n = int64_t(ACellY) * FCellsAcross + ACellX;
  // A stored choice is used only for the same list and the same rect, which also requires the scan
  // direction that the search ahead assumed.
  if (FLimitBoundary && FAheadList == FPaletteList && ACellX >= 0 && ACellX < FCellsAcross && n >= 0 &&
      n < int64_t(FAhead.size()) && FAhead[size_t(n)].Rect == ARect) {
    best = FAhead[size_t(n)].Palette;
    range = FAhead[size_t(n)].Range;
  } else {
    // AScore from the search is not used further; only the palette and its range matter here.
    best = FindBestCandidateV1(FPaletteList, ARect, score, range);
  }
  if (!best) {
    // No candidate enabled: the cell still needs colours, so it takes the
    // first one, with the range its trial gives.
    best = FPaletteList->GetPalette(0);
    EvaluatePalette(ARect, *FTrialOptions, best->Palette(), FHelper.get());
    range = FHelper->Range();
  }
  ACellPalette = best;
  AFactor = range;
  // With the limit, error enters the cell only after the choice, scaled per channel by the chosen
  // candidate's range.
  if (FLimitBoundary) ApplyDiffusion(ARect, AFactor);
}

// Writes the cell's attribute, then maps each pixel to the candidate's nearest entry, writes it to
// the screen and the bitmap, and passes the error on through the diffusion functions.
void TCvCellImage::DitherCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                              const TRect& ARect, TCvCellPalette* ACellPalette, const TCvLinRGBColor& AFactor) {
  if (!ACellPalette) RaiseInternalError();
  WriteCellAttr(AScreen, ACellX, ACellY, ACellPalette);
  const TCvCellColors colors(*ACellPalette);
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      TCvColor* p = GetPixels(x, y);
      const TCvLinRGBColor c = p->GetLinRGB();
      // Gray mode matches by LuminanceOf, colour mode by the nearest linear colour, as the trial
      // did.
      const int32_t i = FGray ? colors.NearestLuminance(LuminanceOf(c)) : colors.Nearest(c);
      WriteScreenPixel(AScreen, x, y, ACellPalette, i);
      WriteBitmapPixel(ABitmap, x, y, ACellPalette, i);
      const TCvLinRGBColor chosen = colors.LinRGB(i);
      // The pixel keeps the chosen colour, so later steps see the result and not the source.
      p->SetLinRGB(chosen);
      if (FGray) {
        // The colour was chosen by its luminance, so that is what the pixel
        // received; a coloured entry's red channel would be the wrong error.
        DiffuseCellErrorGray(x, y, FDitherMethod, (c.R - colors.Luminance(i)) * FStrength, AFactor);
      } else {
        DiffuseCellErrorRGB(x, y, FDitherMethod,
                            {(c.R - chosen.R) * FStrength, (c.G - chosen.G) * FStrength, (c.B - chosen.B) * FStrength},
                            AFactor);
      }
    }
}

// --- Method V2 ---

void TCvCellImage::DitherToUnion(TCvDestEngineOptions& AOptions, const std::vector<const TCvCellPaletteList*>& ALists) {
  // Gathers the colours of every candidate of every list into one palette through
  // IndexOfOrAddLinRGB.
  auto colors = std::make_unique<TCvPalette256>();
  for (const TCvCellPaletteList* list : ALists) {
    if (!list) RaiseInternalError();
    for (int32_t i = 0; i < list->Count(); ++i) {
      CheckAbort(FAbort);
      const TCvCellPalette& candidate = *list->GetPalette(i);
      for (int32_t k = 0; k < candidate.ColorCount(); ++k) colors->IndexOfOrAddLinRGB(candidate.Color(k).GetLinRGB());
    }
  }
  colors->FillCaches();
  // The whole picture is dithered to the union in place. V2 scoring then only measures how far
  // each dithered pixel is from a candidate's colours.
  DitherInPlace(FAbort, AOptions, colors.get(), false, 0, 0);
  SetMirrored(false);
  // Recomputed because the dithering changed the pixels.
  PrecomputeColors();
  FUnion = std::move(colors);
}

// The union of this conversion's single list.
void TCvCellImage::PrepareV2(TCvDestEngineOptions& AOptions) { DitherToUnion(AOptions, {FPaletteList}); }

void TCvCellImage::ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen*, TCvBitmap*) {
  PrepareV2(AOptions);
  // After PrepareV2, both the list and the union must exist. For the table cap below, 200
  // candidates over a 256 x 192 picture give 200 x 49152 / 4 = 2,457,600, under the 4M limit.
  if (!FPaletteList || !FUnion) RaiseInternalError();
  // Worth it when the cells together score far more (candidate, pixel)
  // pairs than the table holds; 4M entries are 32 MB at the most.
  FTermsV2.Build(*FPaletteList, *FUnion, FGray,
                 std::min(size_t(4) << 20, size_t(FPaletteList->Count()) * PixelCount() / 4));
  FProgressTotal = FCellsAcross * FCellsDown;
  FProgressDone = 0;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, 0);
  try {
    // With one processor, cells run in row order on this thread; otherwise cell ranges go to jobs,
    // and each cell's output is written under FLock.
    if (ProcessorCount() < 2) {
      for (int32_t cy = 0; cy < FCellsDown; ++cy)
        for (int32_t cx = 0; cx < FCellsAcross; ++cx) ConvertCellV2(cx, cy);
    } else {
      TCvJobRange range;
      range.Init(FCellsAcross * FCellsDown, 0);
      TCvJobList jobs;
      int32_t first = 0, last = 0;
      while (range.Next(first, last)) jobs.AddNew<TCvCellImageFindOptimalColorsJobV2>(this, first, last);
      jobs.Run(FAbort);
      CheckAbort(FAbort);
    }
  } catch (...) {
    // The term table is freed on every exit.
    FTermsV2.Clear();
    throw;
  }
  FTermsV2.Clear();
}

// A general V2 driver over AUnits units, serial or sliced into jobs as ConvertV2 is. AConvertUnit
// must be callable from several threads at once.
void TCvCellImage::RunV2OnUnits(int32_t AUnits, const std::function<void(int32_t)>& AConvertUnit) {
  FProgressTotal = AUnits;
  FProgressDone = 0;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, 0);
  if (ProcessorCount() < 2) {
    for (int32_t n = 0; n < AUnits; ++n) AConvertUnit(n);
    return;
  }
  TCvJobRange range;
  range.Init(AUnits, 0);
  TCvJobList jobs;
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) jobs.AddNew<TCvCellImageV2UnitsJob>(&AConvertUnit, first, last);
  jobs.Run(FAbort);
  CheckAbort(FAbort);
}

// Scores every candidate over ARect without the term table. The running best is passed as the
// limit, so a losing score stops early.
void TCvCellImage::ConvertCellV2InRect(int32_t ACellX, int32_t ACellY, const TRect& ARect) {
  CheckAbort(FAbort);
  if (!FPaletteList) RaiseInternalError();
  TCvCellPalette* best = nullptr;
  // Start value 10000: a candidate is taken only with a score below it.
  double bestScore = 10000.0;
  TCvCellColors colors;
  for (int32_t i = 0; i < FPaletteList->Count(); ++i) {
    CheckAbort(FAbort);
    TCvCellPalette* candidate = FPaletteList->GetPalette(i);
    colors.Load(*candidate);
    const double score = ScoreCellV2(ARect, colors, bestScore);
    if (score < bestScore) {
      best = candidate;
      bestScore = score;
    }
  }
  // If no score fell below the start value, the first candidate is used.
  if (!best) best = FPaletteList->GetPalette(0);
  // The lock covers only the shared outputs and the progress; scoring runs unlocked.
  std::lock_guard<std::mutex> lock(FLock);
  MapCell(FBitmap.get(), FScreen, ACellX, ACellY, ARect, best);
  StepProgressLocked();
}

// Sums each pixel's distance to its nearest candidate entry. It returns as soon as the sum reaches
// ALimit, so a result at or above the limit is partial and only says the candidate lost.
double TCvCellImage::ScoreCellV2(const TRect& ARect, const TCvCellColors& AColors, double ALimit) const {
  double result = 0.0;
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      const TCvColor* p = GetPixels(x, y);
      const TCvLinRGBColor& c = p->GetLinRGB();
      const int32_t i = FGray ? AColors.NearestLuminance(p->GetLuminance()) : AColors.Nearest(c);
      result += std::sqrt(CvColorDistance2(c, AColors.LinRGB(i)));
      // Every term is >= 0: a total that reached the limit cannot win any more.
      if (result >= ALimit) return result;
    }
  return result;
}

namespace {

// Candidates AFirst..ALast of the term table.
class TCvCellTermsJob : public TCvJob {
public:
  using TWork = std::function<void(int32_t, int32_t)>;
  // Holds the work by reference, so the function object must outlive the job list's Run.
  TCvCellTermsJob(const TWork& AWork, int32_t AFirst, int32_t ALast) : FWork(AWork), FFirst(AFirst), FLast(ALast) {}
  void Execute() override { FWork(FFirst, FLast); }

private:
  const TWork& FWork;
  int32_t FFirst, FLast;
};

}  // namespace

// Leaves the table empty with no union colours, so Find returns -1 for any colour.
void TCvCellTermsV2::Clear() {
  FUnion.clear();
  FUnionCount = 0;
  FCandidateCount = 0;
  FTerms.clear();
}

// Precomputes, for each candidate and each union colour, the distance from that colour to the
// candidate's nearest entry. It returns with the table empty when the union is empty or the table
// would exceed AMaxEntries.
void TCvCellTermsV2::Build(const TCvCellPaletteList& AList, const TCvPalette256& AUnion, bool AGray,
                           size_t AMaxEntries) {
  Clear();
  const size_t n = size_t(AUnion.Count());
  // For example, 200 candidates times 64 union colours make 12,800 entries, built only if
  // AMaxEntries allows that many.
  if (n == 0 || size_t(AList.Count()) * n > AMaxEntries) return;
  for (int32_t u = 0; u < AUnion.Count(); ++u) FUnion.push_back({AUnion.GetLinRGB(u), AUnion.GetLinGray(u)});
  FCandidateCount = size_t(AList.Count());
  // Entry u x FCandidateCount + c, so one union colour's terms for all candidates are contiguous.
  FTerms.resize(FCandidateCount * n);
  // Each job loads candidates AFirst..ALast and writes only their entries, so no two jobs write
  // the same one.
  const TCvCellTermsJob::TWork work = [&](int32_t AFirst, int32_t ALast) {
    TCvCellColors colors;
    for (int32_t c = AFirst; c <= ALast; ++c) {
      colors.Load(*AList.GetPalette(c));
      for (size_t u = 0; u < n; ++u) {
        const TEntry& e = FUnion[u];
        const int32_t i = AGray ? colors.NearestLuminance(e.Lum) : colors.Nearest(e.Lin);
        FTerms[u * FCandidateCount + size_t(c)] = std::sqrt(CvColorDistance2(e.Lin, colors.LinRGB(i)));
      }
    }
  };
  TCvJobRange range;
  range.Init(AList.Count(), 0);
  TCvJobList jobs;
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) jobs.AddNew<TCvCellTermsJob>(work, first, last);
  // No abort pointer is passed, so the build runs to its end.
  jobs.Run(nullptr);
  // FUnionCount is set only after all jobs have finished; Find searches only that many entries.
  FUnionCount = n;
}

// Exact match on both the linear colour and the luminance; returns -1 when there is none.
int32_t TCvCellTermsV2::Find(const TCvLinRGBColor& ALin, double ALum) const {
  for (size_t u = 0; u < FUnionCount; ++u)
    if (FUnion[u].Lin == ALin && FUnion[u].Lum == ALum) return int32_t(u);
  return -1;
}

// Compresses the cell into distinct pixel values with counts, each linked to its union index when
// the table holds it.
void TCvCellScoreV2::LoadCell(const TCvImage& AImage, const TRect& ARect, bool AGray, const TCvCellTermsV2* ATerms) {
  FGray = AGray;
  // A table that is not ready is ignored, and then every distinct value has index -1.
  FTable = ATerms && ATerms->Ready() ? ATerms : nullptr;
  FDistinct.clear();
  FPixels.clear();
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      const TCvColor* p = AImage.GetPixels(x, y);
      const TCvLinRGBColor& lin = p->GetLinRGB();
      const double lum = p->GetLuminance();
      size_t k = 0;
      while (k < FDistinct.size() && !(FDistinct[k].Lin == lin && FDistinct[k].Lum == lum)) ++k;
      if (k == FDistinct.size()) FDistinct.push_back({lin, lum, FTable ? FTable->Find(lin, lum) : -1});
      FPixels.push_back(int32_t(k));
    }
  FTerms.resize(FDistinct.size());
  FKnown.resize(FDistinct.size());
  FCounts.assign(FDistinct.size(), 0);
  for (const int32_t k : FPixels) ++FCounts[size_t(k)];
  // Estimates need every distinct value to be in the table.
  FAllInTable = std::all_of(FDistinct.begin(), FDistinct.end(), [](const TDistinct& D) { return D.Union >= 0; });
}

// For each candidate, sums count x term over the distinct values. For example, 40 pixels at term
// 0.1 and 24 pixels at term 0.5 give 4 + 12 = 16.
void TCvCellScoreV2::Estimate(int32_t ACount) {
  if (!CanEstimate()) RaiseInternalError();
  FEstimates.assign(size_t(ACount), 0.0);
  double* estimates = FEstimates.data();
  for (size_t k = 0; k < FDistinct.size(); ++k) {
    const double* row = FTable->Row(FDistinct[k].Union);
    const double count = FCounts[k];
    for (int32_t c = 0; c < ACount; ++c) estimates[c] += count * row[c];
  }
}

// The exact score in pixel order. Each distinct value's term is found at most once per candidate,
// from the table or from the candidate's colours, which are loaded on first need.
double TCvCellScoreV2::Score(int32_t ACandidate, const TCvCellPalette& ACandidatePalette, TCvCellColors& AColors,
                             double ALimit) {
  std::fill(FKnown.begin(), FKnown.end(), uint8_t(0));
  bool loaded = false;
  double result = 0.0;
  for (const int32_t k : FPixels) {
    if (!FKnown[size_t(k)]) {
      const TDistinct& d = FDistinct[size_t(k)];
      if (d.Union >= 0) {
        FTerms[size_t(k)] = FTable->Term(ACandidate, d.Union);
      } else {
        // The candidate's colours are loaded only when some value is missing from the table.
        if (!loaded) AColors.Load(ACandidatePalette);
        loaded = true;
        const int32_t i = FGray ? AColors.NearestLuminance(d.Lum) : AColors.Nearest(d.Lin);
        FTerms[size_t(k)] = std::sqrt(CvColorDistance2(d.Lin, AColors.LinRGB(i)));
      }
      FKnown[size_t(k)] = 1;
    }
    result += FTerms[size_t(k)];
    // Every term is >= 0: a total that reached the limit cannot win any more.
    if (result >= ALimit) return result;
  }
  return result;
}

void TCvCellImage::ConvertCellV2(int32_t ACellX, int32_t ACellY) {
  CheckAbort(FAbort);
  if (!FPaletteList) RaiseInternalError();
  const TRect rect = CellRect(ACellX, ACellY);
  TCvCellPalette* best = nullptr;
  double bestScore = 10000.0;
  TCvCellColors colors;
  TCvCellScoreV2 scores;
  scores.LoadCell(*this, rect, FGray, &FTermsV2);
  // Estimating needs a ready table that holds every pixel value of this cell.
  const bool estimated = scores.CanEstimate();
  if (estimated) scores.Estimate(FPaletteList->Count());
  // Estimates add the same terms as Score but in another order, so they exclude a candidate only
  // beyond a 1e-9 relative margin.
  for (int32_t i = 0; i < FPaletteList->Count(); ++i) {
    // Far more candidates lose by their estimate than come close.
    if (estimated && scores.Estimated(i) > bestScore * (1.0 + 1e-9)) continue;
    CheckAbort(FAbort);
    TCvCellPalette* candidate = FPaletteList->GetPalette(i);
    // bestScore serves as the limit, so a losing candidate's score is partial and cannot pass the
    // < test.
    const double score = scores.Score(i, *candidate, colors, bestScore);
    if (score < bestScore) {
      best = candidate;
      bestScore = score;
    }
  }
  // A cell so large that no score fell below the start value still gets
  // colours: the first candidate.
  if (!best) best = FPaletteList->GetPalette(0);
  // Only the writes into the shared bitmap and screen and the progress step are locked.
  std::lock_guard<std::mutex> lock(FLock);
  MapCell(FBitmap.get(), FScreen, ACellX, ACellY, rect, best);
  StepProgressLocked();
}

// Writes the attribute, then each pixel's nearest entry to the screen and the bitmap. No error
// moves, since the picture was already dithered to the union.
void TCvCellImage::MapCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                           const TRect& ARect, TCvCellPalette* ACellPalette) {
  if (!ACellPalette) RaiseInternalError();
  WriteCellAttr(AScreen, ACellX, ACellY, ACellPalette);
  const TCvCellColors colors(*ACellPalette);
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      const TCvColor* p = GetPixels(x, y);
      const int32_t i = FGray ? colors.NearestLuminance(p->GetLuminance()) : colors.Nearest(p->GetLinRGB());
      WriteScreenPixel(AScreen, x, y, ACellPalette, i);
      WriteBitmapPixel(ABitmap, x, y, ACellPalette, i);
    }
}

// ---------------------------------------------------------------------------
// Search jobs

TCvCellImageFindOptimalColorsJobV1::TCvCellImageFindOptimalColorsJobV1(TCvCellImage* AImage,
                                                                       const TCvCellPaletteList* AList,
                                                                       const TRect& ARect, int32_t AFirst,
                                                                       int32_t ALast)
    : FImage(AImage), FList(AList), FHelper(AImage->AcquireHelper()), FRect(ARect), FFirst(AFirst), FLast(ALast) {}

// The helper goes back to the image's pool when the job is destroyed.
TCvCellImageFindOptimalColorsJobV1::~TCvCellImageFindOptimalColorsJobV1() {
  FImage->ReleaseHelper(std::move(FHelper));
}

// Searches only candidates FFirst..FLast, in the image's current scan direction.
void TCvCellImageFindOptimalColorsJobV1::Execute() {
  CheckAbort(FImage->Abort());
  FBestPalette = FHelper->FindBest(*FImage->TrialOptions(), *FList, FFirst, FLast, FRect, FImage->Mirrored(), FScore,
                                   FRange);
}

void TCvCellImageFindOptimalColorsJobV2::Execute() {
  const int32_t across = FImage->CellsAcross();
  // Cell numbers run row by row: with 32 cells across, n = 35 is cell (3, 1).
  for (int32_t n = FFirst; n <= FLast; ++n) FImage->ConvertCellV2(n % across, n / across);
}

// Raises unless the candidate is a TCvCellPaperIncPalette.
const TCvCellPaperIncPalette& TCvPaperInkCellImage::PairOf(const TCvCellPalette* ACellPalette) {
  const auto* pair = dynamic_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  if (!pair) RaiseInternalError();
  return *pair;
}

int32_t TCvPaperInkCellImage::WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                                            TCvCellPalette* ACellPalette) {
  // The attribute is computed even without a screen and returned to the caller.
  const int32_t attr = PairAttr(PairOf(ACellPalette));
  if (AScreen) AScreen->SetAttr(ACellX, ACellY, attr);
  return attr;
}

void TCvPaperInkCellImage::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                                            int32_t AIndex) {
  // WriteCellAttr has checked the candidate's class for this cell.
  const auto* pair = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  // Index 1 takes the ink colour; every other index takes the paper colour.
  ABitmap->SetPixel(X, Y, AIndex == 1 ? pair->Ink() : pair->Paper());
}

void TCvPaperInkCellImage::WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette*,
                                            int32_t AIndex) {
  // The screen stores the entry index itself.
  if (AScreen) AScreen->SetPixel(X, Y, AIndex);
}
