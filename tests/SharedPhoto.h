#pragma once
// The sample photos beside the project, sampled to a mode's size by the
// nearest pixel: tests that pin whole conversions of real pictures take
// them at a size cheap enough for the sanitized build.
#include <cstdint>
#include <memory>
#include <string>

#include "core/CvBitmap.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"

inline TBitmap32 SampledPhoto(const std::string& AName, int32_t AWidth, int32_t AHeight) {
  std::unique_ptr<TBitmap32> source;
  std::unique_ptr<TCvPalette256> filePalette, usedPalette;
  BitmapToBitmap32(LoadPictureFromFile(std::string(CV_SHARED_DATA_DIR "/") + AName), source, filePalette,
                   usedPalette, ipBitmap);
  TBitmap32 b(AWidth, AHeight);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x)
      b.SetPixel(x, y, source->ScanLine(y * source->Height() / AHeight)[x * source->Width() / AWidth]);
  return b;
}
