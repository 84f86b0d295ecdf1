/*
 * Converts an image whose attribute cells take their candidate colours from one layer per
 * horizontal pair. Convert builds one candidate list per layer through CreateLayerPaletteList,
 * runs the conversion and frees the lists on success and on failure. Method V1 picks a layer once
 * per pair at its even cell, scoring both cells through ChooseLayer and ChoosePaletteList, and the
 * odd cell keeps FPaletteList. Method V2 first dithers to the union of all layers, then scores
 * every candidate of every layer for both cells of a pair and maps the winners under FLock.
 */
#include "reduction/CvDoubleCellImage.h"

#include <limits>
#include <utility>

TCvDoubleCellImage::~TCvDoubleCellImage() = default;

// Always raises an internal error, because the per-layer lists built in Convert take the place of
// the single list.
std::unique_ptr<TCvCellPaletteList> TCvDoubleCellImage::CreatePaletteList() { RaiseInternalError(); }

TCvCellPaletteList* TCvDoubleCellImage::GetPaletteList(int32_t AIndex) const {
  // Layer indexes run from 0 to PaletteListCount() - 1, and anything outside that range is
  // rejected before the vector is indexed.
  if (AIndex < 0 || AIndex >= PaletteListCount()) RaiseInternalError();
  return FPaletteLists[size_t(AIndex)].get();
}

void TCvDoubleCellImage::FreePaletteLists() {
  // The current pointer is cleared first because it points into the lists that are about to be
  // destroyed and would otherwise dangle.
  FPaletteList = nullptr;
  while (!FPaletteLists.empty()) FPaletteLists.pop_back();
}

std::unique_ptr<TCvBitmap> TCvDoubleCellImage::Convert(const std::atomic<bool>* AAbort,
                                                       TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                                       TCvCellScreen* AScreen) {
  std::unique_ptr<TCvBitmap> result;
  try {
    BeginConvert(AAbort, AOptions, AProgress, false);
    // A conversion needs at least one layer, and GetPaletteListCount gives 1 unless a subclass
    // overrides it.
    const int32_t count = GetPaletteListCount();
    if (count < 1) RaiseInternalError();
    for (int32_t i = 0; i < count; ++i) {
      std::unique_ptr<TCvCellPaletteList> list = CreateLayerPaletteList(i);
      // A subclass that returns no list for a layer index is treated as an internal error.
      if (!list) RaiseInternalError();
      FPaletteLists.push_back(std::move(list));
    }
    result = RunMethod(AOptions, AScreen);
  } catch (...) {
    // Cleanup runs before the rethrow, so neither the conversion state nor the layer lists outlive
    // a failed conversion.
    EndConvert();
    FreePaletteLists();
    throw;
  }
  // The success path repeats the same cleanup before returning the bitmap.
  EndConvert();
  FreePaletteLists();
  return result;
}

// --- Method V1 ---

void TCvDoubleCellImage::ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) {
  if (FPaletteLists.empty()) RaiseInternalError();
  RunV1(AScreen, ABitmap, [this](int32_t ACellX, int32_t ACellY, const TRect& ARect) {
    if (ACellX % 2 != 0) return;  // the second cell keeps its partner's layer
    // The partner's rectangle is empty when the even cell is last in a row with an odd count. For
    // example, with FCellsAcross = 5, cell 4 gets TRect{} because 5 < 5 is false.
    ChooseLayer(ARect, ACellX + 1 < FCellsAcross ? CellRect(ACellX + 1, ACellY) : TRect{});
  });
}

void TCvDoubleCellImage::ChooseLayer(const TRect& ARect1, const TRect& ARect2) {
  // A single layer needs no trial.
  if (FPaletteLists.size() == 1)
    FPaletteList = FPaletteLists[0].get();
  else
    ChoosePaletteList(ARect1, ARect2);
}

void TCvDoubleCellImage::ChoosePaletteList(const TRect& ARect1, const TRect& ARect2) {
  if (FPaletteLists.empty()) RaiseInternalError();
  // A layer without an enabled candidate cannot give its cells colours of
  // their own choice: it scores worse than any layer that can.
  constexpr double kNone = std::numeric_limits<double>::infinity();
  // A rectangle counts as present only when its Right lies beyond its Left, so TRect{} means there
  // is no second cell.
  const bool hasSecond = ARect2.Right > ARect2.Left;
  // Clearing the pointer makes the first layer always accepted, whatever its total.
  FPaletteList = nullptr;
  double bestTotal = 0.0;
  for (const std::unique_ptr<TCvCellPaletteList>& list : FPaletteLists) {
    double score = 0.0;
    TCvLinRGBColor range{0.0, 0.0, 0.0};
    // An infinite score stays infinite when summed, so a layer with no enabled candidate loses to
    // any finite one. The strict comparison keeps the earlier layer on ties, and the first layer
    // is kept when all are infinite.
    double total = FindBestCandidateV1(list.get(), ARect1, score, range) ? score : kNone;
    if (hasSecond) total += FindBestCandidateV1(list.get(), ARect2, score, range) ? score : kNone;
    if (!FPaletteList || total < bestTotal) {
      FPaletteList = list.get();
      bestTotal = total;
    }
    CheckAbort(FAbort);
  }
}

// --- Method V2 ---

void TCvDoubleCellImage::PrepareV2(TCvDestEngineOptions& AOptions) {
  std::vector<const TCvCellPaletteList*> lists;
  // The vector holds raw pointers only, and FPaletteLists keeps ownership.
  for (const std::unique_ptr<TCvCellPaletteList>& list : FPaletteLists) lists.push_back(list.get());
  DitherToUnion(AOptions, lists);
}

void TCvDoubleCellImage::ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen*, TCvBitmap*) {
  if (FPaletteLists.empty()) RaiseInternalError();
  PrepareV2(AOptions);
  // The units are the pairs, row after row.
  const int32_t pairs = PairsAcross();
  // Unit n is pair n % pairs of row n / pairs, and its first cell is 2 * (n % pairs). For example,
  // 5 cells across gives pairs = 3, and n = 4 maps to cell 2 of row 1.
  RunV2OnUnits(pairs * FCellsDown, [this, pairs](int32_t n) { ConvertCellV2(2 * (n % pairs), n / pairs); });
}

void TCvDoubleCellImage::ConvertCellV2(int32_t ACellX, int32_t ACellY) {
  CheckAbort(FAbort);
  if (FPaletteLists.empty()) RaiseInternalError();
  // A lone last cell (odd number of cells across) is a pair of its own.
  ConvertPairV2(ACellX, ACellY, CellRect(ACellX, ACellY),
                ACellX + 1 < FCellsAcross ? CellRect(ACellX + 1, ACellY) : TRect{});
}

void TCvDoubleCellImage::ConvertPairV2(int32_t ACellX, int32_t ACellY, const TRect& ARect1, const TRect& ARect2) {
  CheckAbort(FAbort);
  if (FPaletteLists.empty()) RaiseInternalError();
  const bool hasSecond = ARect2.Right > ARect2.Left;
  // Only a total below this start value counts as found.
  double bestTotal = 10000.0;
  bool found = false;
  TCvCellPalette* chosen1 = nullptr;
  TCvCellPalette* chosen2 = nullptr;
  TCvCellPalette* firstList1 = nullptr;  // the first layer's bests, for the fallback
  TCvCellPalette* firstList2 = nullptr;
  TCvCellColors colors;
  for (size_t l = 0; l < FPaletteLists.size(); ++l) {
    const TCvCellPaletteList& list = *FPaletteLists[l];
    double best1 = 10000.0, best2 = 10000.0;
    TCvCellPalette* candidate1 = nullptr;
    TCvCellPalette* candidate2 = nullptr;
    for (int32_t i = 0; i < list.Count(); ++i) {
      CheckAbort(FAbort);
      TCvCellPalette* candidate = list.GetPalette(i);
      colors.Load(*candidate);
      const double score1 = ScoreCellV2(ARect1, colors, best1);
      if (score1 < best1) {
        best1 = score1;
        candidate1 = candidate;
      }
      if (hasSecond) {
        const double score2 = ScoreCellV2(ARect2, colors, best2);
        if (score2 < best2) {
          best2 = score2;
          candidate2 = candidate;
        }
      }
    }
    // A lone cell adds nothing for the absent second cell.
    if (!hasSecond) best2 = 0.0;
    if (l == 0) {
      firstList1 = candidate1;
      firstList2 = candidate2;
    }
    // The strict comparison lets the earlier layer win ties between layers.
    if (best1 + best2 < bestTotal) {
      found = true;
      bestTotal = best1 + best2;
      chosen1 = candidate1;
      chosen2 = candidate2;
    }
  }
  if (!found) {
    // Cells so large that no total fell below the start value still get
    // colours: the first layer, each cell with its best candidate there or
    // else the layer's first one.
    const TCvCellPaletteList& list = *FPaletteLists[0];
    chosen1 = firstList1 ? firstList1 : list.GetPalette(0);
    chosen2 = firstList2 ? firstList2 : list.GetPalette(0);
  }
  // Scoring runs unlocked, and only the writes to the shared bitmap, screen and progress are
  // serialised under FLock.
  std::lock_guard<std::mutex> lock(FLock);
  MapCell(FBitmap.get(), FScreen, ACellX, ACellY, ARect1, chosen1);
  if (hasSecond) MapCell(FBitmap.get(), FScreen, ACellX + 1, ACellY, ARect2, chosen2);
  StepProgressLocked();
}
