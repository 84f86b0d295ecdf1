#pragma once
// Reader of the ZX Evolution ".sxg" pictures: 16 or 256 colours at the
// size the header gives, the palette words shown through the EGA or
// Pentevo 25-step tables or the 32 DAC levels.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"
#include "platforms/zx/CvPlatformZXEvolution.h"

namespace CvOpenPlatformZxEvolution {

class TCvZxSpectrumSxgEngine : public TCvSourceEngine {
public:
  // A file whose header this program does not read, or that its size does
  // not hold, raises the truncation error. Offers "EGA (00, 55, AA, FF)",
  // "Pentevo (00, 5D, A2, FF)" and "Video DAC" and picks "Video DAC" when a
  // palette word holds a level above 24, the EGA table otherwise.
  explicit TCvZxSpectrumSxgEngine(TCvLoadSource& ASource);
  // Content and exact size (plus ".sxg") for a file longer than the header
  // whose header fits it.
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  // Pixels whose index lies past the palette show black.
  std::unique_ptr<TCvBitmap> Load() override;

private:
  CvPlatformZxEvolution::TCvSxgHeader FHeader;
};

// The reader's class, for sweeps over it.
const TCvSourceEngineClassList& SxgEngineClasses();

}  // namespace CvOpenPlatformZxEvolution
