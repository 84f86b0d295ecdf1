#pragma once
// Reader of the Profi ".grf" pictures: monochrome, or colour with an
// attribute byte per 8 x 1 cell, with or without a header palette, at any
// size the header gives.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"
#include "platforms/zx/CvPlatformProfi.h"

namespace CvOpenPlatformProfi {

class TCvProfiEngine : public TCvSourceEngine {
public:
  // A file whose header is not a GRF header that its size holds raises the
  // truncation error.
  explicit TCvProfiEngine(TCvLoadSource& ASource);
  // Content and exact size (plus ".grf") for a file longer than the header
  // whose header fits it.
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  void LoadMono(TCvBitmap& ABitmap) const;
  void LoadColorPalette();
  void LoadColor(TCvBitmap& ABitmap) const;

  TCvByteView FHeaderData;
  TCvByteView FPicture;  // height lines of the header's stride
  CvPlatformProfi::TCvProfiGrfHeader FHeader;
};

// Registers the reader.
void RegisterProfiSourceEngines();
// The reader's class, for sweeps over it.
const TCvSourceEngineClassList& ProfiEngineClasses();

}  // namespace CvOpenPlatformProfi
