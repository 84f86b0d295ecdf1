#pragma once
// The plain palette search the fast searches must agree with: every
// candidate dithered in full (DitherInPlace) on its own copy of the picture,
// the first least total error kept.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/CvDestEngineOptions.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"

// ALoad(candidate, palette) puts a candidate's trial colours into palette.
// Returns the winning candidate of AFirst..AFirst + ACount - 1 (-1 when
// none), its total in AError when given.
inline int32_t ReferencePaletteSearch(const TCvImage& AImage, TCvDestEngineOptions& AOptions, int32_t AFirst,
                                      int32_t ACount,
                                      const std::function<void(int32_t, TCvPalette256&)>& ALoad,
                                      double* AError = nullptr) {
  TCvImage::PrepareDitherOptions(AOptions);
  int32_t best = -1;
  double bestError = 0.0;
  TCvPalette256 palette;
  for (int32_t i = AFirst; i < AFirst + ACount; ++i) {
    ALoad(i, palette);
    const std::unique_ptr<TCvImage> copy = TCvImage::CreateCopy(AImage);
    copy->DitherInPlace(nullptr, AOptions, &palette, false, 0, 0);
    if (best < 0 || copy->TotalError() < bestError) {
      best = i;
      bestError = copy->TotalError();
    }
  }
  if (AError) *AError = bestError;
  return best;
}
