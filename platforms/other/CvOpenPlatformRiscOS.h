#pragma once
// The RISC OS sprite reader: files of one sprite in every pixel format from
// 1 to 32 bits per pixel, with their own or the desktop's palettes and the
// old 4-bit mask.
#include <memory>

#include "app/sources/CvSourceEngines.h"
#include "platforms/other/CvPlatformRiscOS.h"

namespace CvOpenPlatformRiscOS {

class TCvAcornSpriteEngine : public TCvSourceEngine {
public:
  explicit TCvAcornSpriteEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  CvPlatformRiscOS::TCvAcornSpriteFile FSprite;
  CvPlatformRiscOS::TCvSpriteModeInfo FInfo;
};

}  // namespace CvOpenPlatformRiscOS

// Files the RISC OS sprite reader.
void RegisterRiscOSSourceEngines();
