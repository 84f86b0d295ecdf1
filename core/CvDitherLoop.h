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

// Calls AFn.template operator()<M>() for the error-diffusion method M of
// AMethod; other methods spread nothing and call nothing.
template <class TFn>
inline void WithDiffusionMethod(TCvDitherMethod AMethod, TFn&& AFn) {
  using enum TCvDitherMethod;
  switch (AMethod) {
    case dmFloydSteinberg: AFn.template operator()<dmFloydSteinberg>(); break;
    case dmJarvisJudiceNinke: AFn.template operator()<dmJarvisJudiceNinke>(); break;
    case dmBurkes: AFn.template operator()<dmBurkes>(); break;
    case dmSierra: AFn.template operator()<dmSierra>(); break;
    case dmTwoRowSierra: AFn.template operator()<dmTwoRowSierra>(); break;
    case dmSierraLite: AFn.template operator()<dmSierraLite>(); break;
    case dmStucki: AFn.template operator()<dmStucki>(); break;
    case dmAtkinson: AFn.template operator()<dmAtkinson>(); break;
    default: break;
  }
}

inline void DiffuseRGB(TCvImage& AImage, int32_t X, int32_t Y, TCvDitherMethod AMethod, const TCvLinRGBColor& AError) {
  WithDiffusionMethod(AMethod, [&]<TCvDitherMethod M>() { DiffuseRGB<M>(AImage, X, Y, AError); });
}

inline void DiffuseGray(TCvImage& AImage, int32_t X, int32_t Y, TCvDitherMethod AMethod, double AError) {
  WithDiffusionMethod(AMethod, [&]<TCvDitherMethod M>() { DiffuseGray<M>(AImage, X, Y, AError); });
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

// Nearest-colour search over a flat copy of a palette's usable entries. For
// a TCvPalette256 it gives the same answers as its FindNearest and
// FindNearestGrayLin (same arithmetic, first strict minimum) without a
// virtual call and a 64-byte record per entry; with ASkipFlagged the entries
// flagged Skip are never chosen. Other palettes are asked directly.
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
    }
  }

  int32_t Nearest(const TCvLinRGBColor& ATarget) const {
    if (!FFlat) return FPalette->FindNearest(ATarget);
    if (FEntries.empty()) return EmptyAnswer();
    if (!FByGreen.empty()) return NearestByGreen(ATarget);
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

  // No usable entry: an unflagged empty palette answers 0 like FindNearest
  // (reading that colour then fails); a palette whose every entry is
  // flagged has nothing to offer.
  int32_t EmptyAnswer() const {
    if (FPalette->GetCount() == 0) return 0;
    RaiseInternalError();
  }

  const TCvPalette* FPalette;
  bool FFlat = false;
  std::vector<TEntry> FEntries;
  std::vector<TEntry> FByGreen;
};

}  // namespace CvDitherLoop
