#pragma once
// Pieces shared by the dithering passes of CvDither.cpp and CvFlicker.cpp:
// the settings read from the options, the serpentine row loop, the kernels
// instantiated per method and a nearest-colour search over a flat copy of a
// palette. Not for use outside those two units.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvDither.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvReferencePaths.h"

namespace CvDitherLoop {

// What one pass takes from the options.
struct TSettings {
  TCvDitherMethod Method;
  bool Ordered;
  bool Serpentine;
  double Strength;
};

inline TSettings ReadSettings(TCvDestEngineOptions& AOptions) {
  TSettings s;
  s.Method = AOptions.DitherMethod();
  if (static_cast<uint8_t>(s.Method) >= CvDitherMethodCount) RaiseInternalError();
  s.Ordered = IsOrderedMethod(s.Method);
  // Writes only while Serpentine is still on; after PrepareDitherOptions it is a read.
  if (s.Ordered) TCvImage::PrepareDitherOptions(AOptions);
  s.Serpentine = AOptions.Serpentine();
  s.Strength = AOptions.ErrorDiffusion() / 100.0;
  return s;
}

// Adds AError * weight / divisor to every neighbour of the kernel inside the image.
template <TCvDitherMethod M>
inline void DiffuseRGB(TCvImage& AImage, int32_t X, int32_t Y, const TCvLinRGBColor& AError) {
  constexpr TCvDitherKernel k = DitherKernel(M);
  const int32_t w = AImage.Width(), h = AImage.Height();
  for (int32_t i = 0; i < k.Count; ++i) {
    const int32_t nx = X + k.Taps[size_t(i)].DX, ny = Y + k.Taps[size_t(i)].DY;
    if (nx < 0 || nx >= w || ny >= h) continue;
    const double f = double(k.Taps[size_t(i)].Weight) / double(k.Divisor);
    TCvColor* p = AImage.GetPixels(nx, ny);
    const TCvLinRGBColor& c = p->GetLinRGB();
    p->SetLinRGB({c.R + AError.R * f, c.G + AError.G * f, c.B + AError.B * f});
  }
}

template <TCvDitherMethod M>
inline void DiffuseGray(TCvImage& AImage, int32_t X, int32_t Y, double AError) {
  constexpr TCvDitherKernel k = DitherKernel(M);
  const int32_t w = AImage.Width(), h = AImage.Height();
  for (int32_t i = 0; i < k.Count; ++i) {
    const int32_t nx = X + k.Taps[size_t(i)].DX, ny = Y + k.Taps[size_t(i)].DY;
    if (nx < 0 || nx >= w || ny >= h) continue;
    const double f = double(k.Taps[size_t(i)].Weight) / double(k.Divisor);
    TCvColor* p = AImage.GetPixels(nx, ny);
    p->SetGray(p->GetLuminance() + AError * f);
  }
}

inline void DiffuseRGB(TCvImage& AImage, int32_t X, int32_t Y, TCvDitherMethod AMethod, const TCvLinRGBColor& AError) {
  WithDiffusionMethod(AMethod, [&]<TCvDitherMethod M>() { DiffuseRGB<M>(AImage, X, Y, AError); });
}

inline void DiffuseGray(TCvImage& AImage, int32_t X, int32_t Y, TCvDitherMethod AMethod, double AError) {
  WithDiffusionMethod(AMethod, [&]<TCvDitherMethod M>() { DiffuseGray<M>(AImage, X, Y, AError); });
}

// The value a pixel is matched with: its own, or offset by the ordered
// matrix at (AX, AY).
inline TCvLinRGBColor DitherTarget(const TCvImage& AImage, const TSettings& ASettings, int32_t AX, int32_t AY,
                                   bool AGray, const TCvColor* APixel) {
  if (!ASettings.Ordered) return APixel->GetLinRGB();
  TCvLinRGBColor target;
  AImage.OrderedOffset(target, AX, AY, ASettings.Method, ASettings.Strength, AGray, APixel);
  return target;
}

inline TCvLinRGBColor ScaledError(const TCvLinRGBColor& ABefore, const TCvLinRGBColor& AChosen, double AStrength) {
  return {(ABefore.R - AChosen.R) * AStrength, (ABefore.G - AChosen.G) * AStrength,
          (ABefore.B - AChosen.B) * AStrength};
}

// The row loop every pass shares: rows from the top, columns 0..Width-1 in
// loop coordinates; the image's Mirrored flag is the serpentine toggle and
// the containers given follow it row by row. The cancel flag is read before
// every pixel. At the end the flags of AScreen and AResult are cleared, so
// whoever reads them next sees physical columns.
template <class TPixelFn>
void RunRows(TCvImage& AImage, const std::atomic<bool>* AAbort, bool ASerpentine, bool AStartMirrored,
             TCvBitmapData* AResult, TCvBitmapData* AScreen, TPixelFn&& APixel) {
  AImage.SetMirrored(AStartMirrored);
  const int32_t w = AImage.Width(), h = AImage.Height();
  for (int32_t y = 0; y < h; ++y) {
    const bool mirrored = AImage.Mirrored();
    if (AResult) AResult->SetMirrored(mirrored);
    if (AScreen) AScreen->SetMirrored(mirrored);
    for (int32_t x = 0; x < w; ++x) {
      CheckAbort(AAbort);
      APixel(x, y, mirrored);
    }
    if (ASerpentine) AImage.SetMirrored(!mirrored);
  }
  if (AScreen) AScreen->SetMirrored(false);
  if (AResult) AResult->SetMirrored(false);
}

// The walls of TPaletteSearch's grids along each channel, from -0.5 to 1.5
// (error diffusion pushes values a little past 0 and 1), on a fine grid of
// bins, so the bin of a value is one multiplication. Cells are narrow where
// linear values are small, as a palette's colours are dense there: from 0
// to 1 the walls lie at the squares of ASteps equal steps, below 0 at their
// negatives, and above 1 two wide cells take the rare overshoots. Every
// wall of a grid with ASteps steps is also one of a grid with a multiple
// of ASteps, so each cell of the finer grid lies in one of the coarser.
template <int32_t ASteps>
struct TGridAxis {
  static constexpr double Low = -0.5;
  static constexpr int32_t BinsPerUnit = 1024;
  // The last bin holds only the value 1.5 itself.
  static constexpr int32_t Bins = 2 * BinsPerUnit + 1;
  static constexpr int32_t MaxCells = 2 * ASteps + 4;
  uint8_t CellOfBin[Bins];
  double Wall[MaxCells + 1];
  int32_t Cells = 0;

  constexpr TGridAxis() : CellOfBin{}, Wall{} {
    static_assert(MaxCells <= 256 && ASteps * ASteps <= BinsPerUnit);
    // Walls as bin numbers, rising.
    int32_t walls[MaxCells + 1] = {};
    int32_t n = 0;
    const int32_t zero = BinsPerUnit / 2;
    auto add = [&](int32_t ABin) {
      if (n == 0 || ABin > walls[n - 1]) walls[n++] = ABin;
    };
    add(0);
    for (int32_t k = ASteps; k >= 1; --k)
      if (2 * k * k < ASteps * ASteps) add(zero - BinsPerUnit * k * k / (ASteps * ASteps));
    for (int32_t k = 0; k < ASteps; ++k) add(zero + BinsPerUnit * k * k / (ASteps * ASteps));
    add(zero + BinsPerUnit);
    add(zero + BinsPerUnit * 5 / 4);
    add(Bins);
    Cells = n - 1;
    for (int32_t c = 0; c < Cells; ++c) {
      for (int32_t bin = walls[c]; bin < walls[c + 1]; ++bin) CellOfBin[bin] = uint8_t(c);
      Wall[c] = Low + double(walls[c]) / BinsPerUnit;
    }
    Wall[Cells] = Low + double(Bins - 1) / BinsPerUnit;
  }

  // The cell of ATarget, or -1 outside the grid (also for a target that is
  // not a number).
  constexpr int32_t CellOf(const TCvLinRGBColor& ATarget) const {
    const double r = (ATarget.R - Low) * BinsPerUnit, g = (ATarget.G - Low) * BinsPerUnit,
                 b = (ATarget.B - Low) * BinsPerUnit;
    constexpr double last = Bins - 1;
    if (!(r >= 0 && r <= last && g >= 0 && g <= last && b >= 0 && b <= last)) return -1;
    return (int32_t(CellOfBin[int32_t(r)]) * Cells + CellOfBin[int32_t(g)]) * Cells + CellOfBin[int32_t(b)];
  }

  constexpr size_t CellCount() const { return size_t(Cells) * size_t(Cells) * size_t(Cells); }

  // Whether every wall of ACoarser is one of these.
  template <class TCoarser>
  constexpr bool Nests(const TCoarser& ACoarser) const {
    for (int32_t c = 0; c <= ACoarser.Cells; ++c) {
      bool found = false;
      for (int32_t f = 0; f <= Cells; ++f) found = found || Wall[f] == ACoarser.Wall[c];
      if (!found) return false;
    }
    return true;
  }
};

// Nearest-colour search over a flat copy of a palette's usable entries. For
// a TCvPalette256 it gives the same answers as its FindNearest and
// FindNearestGrayLin (same arithmetic, first strict minimum) without a
// virtual call and a 64-byte record per entry; with ASkipFlagged the entries
// flagged Skip are never chosen. Other palettes are asked directly.
// Nearest fills a cache as it goes: one search serves one thread.
class TPaletteSearch {
public:
  TPaletteSearch(const TCvPalette* APalette, bool ASkipFlagged) : FPalette(APalette) {
    const auto* p = dynamic_cast<const TCvPalette256*>(APalette);
    if (!p) return;
    FFlat = true;
    for (int32_t i = 0; i < p->Count(); ++i) {
      const TCvColor& c = *p->PColors(i);
      if (ASkipFlagged && c.Skip) continue;
      FEntries.push_back({c.GetLinRGB(), c.GetLuminance(), i});
    }
    if (FEntries.size() >= SortedSearchFrom) {
      FByGreen = FEntries;
      std::stable_sort(FByGreen.begin(), FByGreen.end(),
                       [](const TEntry& A, const TEntry& B) { return A.Lin.G < B.Lin.G; });
      FGrid = FEntries.size() <= GridEntriesMax && !ReferencePaths();
    }
  }

  int32_t Nearest(const TCvLinRGBColor& ATarget) {
    if (!FFlat) return FPalette->FindNearest(ATarget);
    if (FEntries.empty()) return EmptyAnswer();
    if (!FByGreen.empty()) {
      if (FGrid && ++FAsked > GridAfter) {
        if (FCells.empty()) StartGrid();
        const int32_t cell = Axis.CellOf(ATarget);
        if (cell >= 0) return NearestInCell(ATarget, cell);
      }
      return NearestByGreen(ATarget);
    }
    const TEntry* best = &FEntries[0];
    double bestDist = CvColorDistance2(best->Lin, ATarget);
    for (size_t i = 1; i < FEntries.size(); ++i) {
      const TEntry& e = FEntries[i];
      const double dr = e.Lin.R - ATarget.R, dg = e.Lin.G - ATarget.G, db = e.Lin.B - ATarget.B;
      const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
      if (d < bestDist) {
        bestDist = d;
        best = &e;
      }
    }
    return best->Index;
  }

  int32_t NearestGray(const TCvLinRGBColor& ATarget) const {
    if (!FFlat) return FPalette->FindNearestGrayLin(ATarget);
    if (FEntries.empty()) return EmptyAnswer();
    const double l = CvLumR * ATarget.R + CvLumG * ATarget.G + CvLumB * ATarget.B;
    const TEntry* best = &FEntries[0];
    double bestDist = std::abs(best->Lum - l);
    for (size_t i = 1; i < FEntries.size(); ++i) {
      const double d = std::abs(FEntries[i].Lum - l);
      if (d < bestDist) {
        bestDist = d;
        best = &FEntries[i];
      }
    }
    return best->Index;
  }

private:
  struct TEntry {
    TCvLinRGBColor Lin;
    double Lum;
    int32_t Index;
  };
  // Large palettes are searched outwards from the target's green value: the
  // green term alone (the heaviest weight) bounds the distance from below,
  // so the scan in each direction stops where it exceeds the best distance.
  // Ties go to the lower palette index, which makes the answer the same as
  // that of a scan in index order.
  static constexpr size_t SortedSearchFrom = 32;

  int32_t NearestByGreen(const TCvLinRGBColor& ATarget) const {
    const auto pos = std::lower_bound(FByGreen.begin(), FByGreen.end(), ATarget.G,
                                      [](const TEntry& E, double G) { return E.Lin.G < G; });
    double bestDist = std::numeric_limits<double>::infinity();
    int32_t best = std::numeric_limits<int32_t>::max();
    auto consider = [&](const TEntry& e) {
      const double dg = e.Lin.G - ATarget.G;
      const double g = CvLumG * dg * dg;
      if (g > bestDist) return false;
      const double dr = e.Lin.R - ATarget.R, db = e.Lin.B - ATarget.B;
      const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
      if (d < bestDist || (d == bestDist && e.Index < best)) {
        bestDist = d;
        best = e.Index;
      }
      return true;
    };
    for (auto it = pos; it != FByGreen.end(); ++it)
      if (!consider(*it)) break;
    for (auto it = pos; it != FByGreen.begin();)
      if (!consider(*--it)) break;
    // Only a target that is not a number compares with nothing.
    return best == std::numeric_limits<int32_t>::max() ? FEntries[0].Index : best;
  }

  // After the first GridAfter targets of a large palette (a small picture
  // is not worth the set-up), a target inside the grid looks in its cell,
  // which lists in index order the entries that can be nearest to some
  // point of it (ListSurvivors): the entry with the least distance, and the
  // lowest index among equals, is always listed, so scanning the list like
  // the whole palette, for the first strict minimum, gives the same answer.
  // A cell is listed on first use, so a pass pays only for the cells its
  // colours visit, and from the list of the coarse cell around it, which
  // holds every entry a part of it can need. The scan picks without
  // branches: the data would mispredict them.
  static constexpr int64_t GridAfter = 16384;
  // Lists hold an entry's position in a byte.
  static constexpr size_t GridEntriesMax = 256;
  static constexpr TGridAxis<20> Axis{};
  static constexpr TGridAxis<10> Coarse{};
  static_assert(Axis.Nests(Coarse));

  struct TCellEntry {
    double R, G, B;
    int32_t Index;
  };
  // A listed cell: where its list starts (above the low byte) and its
  // length less one (the low byte); 0 for a cell not listed yet.
  using TCell = uint32_t;
  static_assert((Axis.CellCount() + Coarse.CellCount()) * GridEntriesMax < (size_t(1) << 24),
                "every list fits below the start of a TCell");

  int32_t NearestInCell(const TCvLinRGBColor& ATarget, int32_t ACell) {
    TCell& cell = FCells[size_t(ACell)];
    if (cell == 0) ListCell(ATarget, ACell, cell);
    const uint8_t* k = FLists.data() + (cell >> 8);
    const uint8_t* end = k + (cell & 0xFF) + 1;
    const TCellEntry* entries = FCellEntries.data();
    double bestDist = std::numeric_limits<double>::infinity();
    int32_t best = 0;
    for (; k != end; ++k) {
      const TCellEntry& e = entries[*k];
      const double dr = e.R - ATarget.R, dg = e.G - ATarget.G, db = e.B - ATarget.B;
      const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
      // All ones where this entry is strictly nearer, as arithmetic, so the
      // compiler keeps it free of branches.
      const int32_t nearer = -int32_t(d < bestDist);
      best ^= (best ^ e.Index) & nearer;
      bestDist = std::min(bestDist, d);
    }
    return best;
  }

  // The walls of cell ACell of AAxis, widened far beyond the rounding of
  // the bin of a target.
  template <class TAxis>
  static void CellBox(const TAxis& AAxis, int32_t ACell, double (&ALow)[3], double (&AHigh)[3]) {
    constexpr double slack = 1e-12;
    const int32_t n = AAxis.Cells;
    const int32_t c[3] = {ACell / (n * n), ACell / n % n, ACell % n};
    for (int32_t k = 0; k < 3; ++k) {
      ALow[k] = AAxis.Wall[c[k]] - slack;
      AHigh[k] = AAxis.Wall[c[k] + 1] + slack;
    }
  }

  // Appends to FLists the positions among ACandidates (rising positions in
  // FCellEntries) of the entries that can be nearest somewhere in the box.
  // An entry is left out when one of a few anchors (the entries nearest
  // the box's middle, and the one whose farthest point of the box is
  // nearest) is nearer than it all over the box: the difference of the two
  // squared distances is linear in the target, so its least value over the
  // box lies at the corner each channel's sign points to.
  void ListSurvivors(const double (&ALow)[3], const double (&AHigh)[3], const uint8_t* ACandidates,
                     size_t ACount) {
    constexpr int32_t nearest = 4;
    const double w[3] = {CvLumR, CvLumG, CvLumB};
    const double middle[3] = {(ALow[0] + AHigh[0]) / 2, (ALow[1] + AHigh[1]) / 2, (ALow[2] + AHigh[2]) / 2};
    uint8_t anchors[nearest + 1];
    double anchorDist[nearest];
    int32_t anchorCount = 0;
    double farBound = std::numeric_limits<double>::infinity();
    uint8_t farAnchor = ACandidates[0];
    for (size_t k = 0; k < ACount; ++k) {
      const TCellEntry& e = FCellEntries[ACandidates[k]];
      const double v[3] = {e.R, e.G, e.B};
      double fromMiddle = 0.0, far = 0.0;
      for (int32_t c = 0; c < 3; ++c) {
        const double m = v[c] - middle[c], f = std::max(v[c] - ALow[c], AHigh[c] - v[c]);
        fromMiddle += w[c] * m * m;
        far += w[c] * f * f;
      }
      if (far < farBound) {
        farBound = far;
        farAnchor = ACandidates[k];
      }
      // Insertion into the few nearest the middle.
      int32_t at = anchorCount < nearest ? anchorCount++ : nearest;
      for (; at > 0 && anchorDist[at - 1] > fromMiddle; --at)
        if (at < nearest) {
          anchorDist[at] = anchorDist[at - 1];
          anchors[at] = anchors[at - 1];
        }
      if (at < nearest) {
        anchorDist[at] = fromMiddle;
        anchors[at] = ACandidates[k];
      }
    }
    anchors[anchorCount] = farAnchor;
    for (size_t k = 0; k < ACount; ++k) {
      const TCellEntry& e = FCellEntries[ACandidates[k]];
      const double v[3] = {e.R, e.G, e.B};
      bool beaten = false;
      for (int32_t a = 0; a <= anchorCount && !beaten; ++a) {
        const TCellEntry& f = FCellEntries[anchors[a]];
        const double u[3] = {f.R, f.G, f.B};
        // The least over the box of (v - t)^2 - (u - t)^2, weighted.
        double least = 0.0;
        for (int32_t c = 0; c < 3; ++c) {
          const double t = v[c] > u[c] ? AHigh[c] : ALow[c];
          least += w[c] * ((v[c] - u[c]) * (v[c] + u[c] - 2 * t));
        }
        beaten = least > FMargin;
      }
      if (!beaten) FLists.push_back(ACandidates[k]);
    }
  }

  // The cell whose list starts at AFirst and ends at the end of FLists;
  // the entry nearest to any point is always listed.
  TCell Listed(size_t AFirst) const {
    if (FLists.size() == AFirst) RaiseInternalError();
    return TCell(AFirst << 8 | (FLists.size() - AFirst - 1));
  }

  // Lists cell ACell (the one ATarget lies in) from the list of the coarse
  // cell around it, listing that first if need be.
  void ListCell(const TCvLinRGBColor& ATarget, int32_t ACell, TCell& ACellOut) {
    double low[3], high[3];
    const int32_t coarse = Coarse.CellOf(ATarget);
    TCell& outer = FCoarseCells[size_t(coarse)];
    if (outer == 0) {
      CellBox(Coarse, coarse, low, high);
      const size_t first = FLists.size();
      ListSurvivors(low, high, FAll.data(), FAll.size());
      outer = Listed(first);
    }
    CellBox(Axis, ACell, low, high);
    const size_t first = FLists.size();
    // Copied out first: FLists grows.
    const auto outerFirst = FLists.begin() + ptrdiff_t(outer >> 8);
    FOuter.assign(outerFirst, outerFirst + ptrdiff_t(outer & 0xFF) + 1);
    ListSurvivors(low, high, FOuter.data(), FOuter.size());
    ACellOut = Listed(first);
  }

  void StartGrid() {
    FCells.resize(Axis.CellCount());
    FCoarseCells.resize(Coarse.CellCount());
    // Position 0 marks a cell not listed yet.
    FLists.push_back(0);
    for (const TEntry& e : FEntries) {
      FAll.push_back(uint8_t(FCellEntries.size()));
      FCellEntries.push_back({e.Lin.R, e.Lin.G, e.Lin.B, e.Index});
    }
    // Far above the rounding of squared distances of this size, which the
    // search compares; it only lets a few more entries in.
    double largest = 1.5;
    for (const TEntry& e : FEntries)
      largest = std::max({largest, std::abs(e.Lin.R), std::abs(e.Lin.G), std::abs(e.Lin.B)});
    FMargin = 1e-9 * largest * largest;
  }

  // No usable entry: an unflagged empty palette answers 0 like FindNearest
  // (reading that colour then fails); a palette whose every entry is
  // flagged has nothing to offer.
  int32_t EmptyAnswer() const {
    if (FPalette->GetCount() == 0) return 0;
    RaiseInternalError();
  }

  const TCvPalette* FPalette;
  bool FFlat = false;
  bool FGrid = false;
  std::vector<TEntry> FEntries;
  std::vector<TEntry> FByGreen;
  int64_t FAsked = 0;
  std::vector<TCell> FCells, FCoarseCells;
  std::vector<uint8_t> FLists, FAll, FOuter;
  std::vector<TCellEntry> FCellEntries;
  double FMargin = 0.0;
};

}  // namespace CvDitherLoop
