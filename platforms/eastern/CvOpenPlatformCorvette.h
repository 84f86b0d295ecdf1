#pragma once
// The Corvette readers: the "GRIN" files ".grf" (packed planes of a
// 512 x 256 screen), ".pic" (the same planes raw) and ".win" (planes of any
// size up to 512 x 256 behind their size).
#include <cstdint>
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformCorvette {

class TCvBaseCorvetteEngine : public TCvSourceEngine {
public:
  explicit TCvBaseCorvetteEngine(TCvLoadSource& ASource);

protected:
  // A picture of the reader's size over the palette of the selected type
  // from three planes of (width + 7) div 8 bytes a line; AWinOrder: the
  // planes hold bits 0, 1, 2, else memory order (bits 0, 2, 1).
  std::unique_ptr<TCvBitmap> DecodePlanes(const uint8_t* APlanes, bool AWinOrder);

  TCvByteView FData;
};

class TCvCorvetteGrfEngine : public TCvBaseCorvetteEngine {
public:
  explicit TCvCorvetteGrfEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  // Corrupt packed data ends the picture early: the rest stays colour 0.
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvCorvettePicEngine : public TCvBaseCorvetteEngine {
public:
  explicit TCvCorvettePicEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvCorvetteWinEngine : public TCvBaseCorvetteEngine {
public:
  explicit TCvCorvetteWinEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  // Planes the file is too short for read as 0.
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformCorvette

// Files the Corvette readers: ".grf", ".pic", ".win".
void RegisterCorvetteSourceEngines();
