#pragma once
// The benchmarks' test picture: the shared astronaut photo (or another of
// the shared photos) resized with the Lanczos resampler, or a synthetic
// gradient of the same size when the photo cannot be read, so every
// benchmark still runs.
#include <exception>
#include <memory>
#include <string>

#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "platform/CvBitmap32.h"
#include "platform/CvResampler.h"

inline TBitmap32 BenchPhoto(int32_t AWidth, int32_t AHeight, const char* AName = "astronaut.png") {
  try {
    std::unique_ptr<TBitmap32> source;
    std::unique_ptr<TCvPalette256> filePalette, usedPalette;
    BitmapToBitmap32(LoadPictureFromFile(std::string(CV_SHARED_DATA_DIR "/") + AName), source, filePalette,
                     usedPalette, ipBitmap);
    return LanczosResize(*source, AWidth, AHeight);
  } catch (const std::exception&) {
    TBitmap32 b(AWidth, AHeight);
    for (int32_t y = 0; y < AHeight; ++y)
      for (int32_t x = 0; x < AWidth; ++x)
        b.SetPixel(x, y, CvColor32(uint8_t(x * 255 / AWidth), uint8_t(y * 255 / AHeight), uint8_t((x + y) & 255)));
    return b;
  }
}
