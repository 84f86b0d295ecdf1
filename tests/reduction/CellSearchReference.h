#pragma once
// The V1 candidate search as it was first written: every enabled candidate
// trial-dithered in full with EvaluatePalette, in list order, the first
// strict minimum kept. The fast search must give exactly its answers; these
// helpers install it in place of the built-in search and, while it runs,
// compare the built-in search with it cell by cell.
#include <cstdint>
#include <sstream>
#include <string>

#include "reduction/CvCellImage.h"

namespace CellSearchReference {

inline TCvCellPalette* PlainSearch(TCvCellImage& AImage, const TCvCellPaletteList* AList, const TRect& ARect,
                                   double& AScore, TCvLinRGBColor& ARange) {
  TCvCellPalette* best = nullptr;
  for (int32_t i = 0; i < AList->Count(); ++i) {
    TCvCellPalette* candidate = AList->GetPalette(i);
    if (!candidate->Enabled()) continue;
    const double score = AImage.EvaluatePalette(ARect, *AImage.TrialOptions(), candidate->Palette(), AImage.Helper());
    if (!best || score < AScore) {
      best = candidate;
      AScore = score;
      ARange = AImage.Helper()->Range();
    }
  }
  return best;
}

// What the checking search saw; read on the converting thread only.
struct TTally {
  int64_t Cells = 0;
  int64_t Mismatches = 0;
  std::string First;  // the first mismatch, described
};

inline TTally& Tally() {
  static TTally tally;
  return tally;
}

// The plain search's answer, after the built-in search of the same cell on
// the image's helper was compared with it: candidate, score and range.
inline TCvCellPalette* CheckedSearch(TCvCellImage& AImage, const TCvCellPaletteList* AList, const TRect& ARect,
                                     double& AScore, TCvLinRGBColor& ARange) {
  double fastScore = -1.0;
  TCvLinRGBColor fastRange{-1.0, -1.0, -1.0};
  TCvCellPalette* fast = AList->Count() == 0 ? nullptr
                                             : AImage.Helper()->FindBest(*AImage.TrialOptions(), *AList, 0,
                                                                         AList->Count() - 1, ARect, AImage.Mirrored(),
                                                                         fastScore, fastRange);
  TCvCellPalette* plain = PlainSearch(AImage, AList, ARect, AScore, ARange);
  TTally& tally = Tally();
  ++tally.Cells;
  if (fast != plain || (plain && (fastScore != AScore || fastRange.R != ARange.R || fastRange.G != ARange.G ||
                                  fastRange.B != ARange.B))) {
    if (tally.Mismatches++ == 0) {
      std::ostringstream s;
      s.precision(17);
      s << "cell (" << ARect.Left << ", " << ARect.Top << ") mirrored " << AImage.Mirrored() << ": plain score "
        << AScore << ", fast score " << fastScore << (fast != plain ? ", other candidate" : "");
      tally.First = s.str();
    }
  }
  return plain;
}

// Installs a search for one scope and restores the built-in one.
class TSearch {
public:
  explicit TSearch(TCvCellSearchV1ForTesting ASearch) {
    Tally() = {};
    SetCellSearchV1ForTesting(ASearch);
  }
  ~TSearch() { SetCellSearchV1ForTesting(nullptr); }
  TSearch(const TSearch&) = delete;
  TSearch& operator=(const TSearch&) = delete;
};

}  // namespace CellSearchReference
