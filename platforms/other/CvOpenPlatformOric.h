#pragma once
// The Oric reader: 8000-byte high-resolution screens (".hir", ".hrs") of
// 240 x 200 pixels, in which a byte is either six pixels or a serial
// attribute that sets the ink or paper colour for the rest of its row.
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformOric {

class TCvOricEngine : public TCvSourceEngine {
public:
  explicit TCvOricEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

}  // namespace CvOpenPlatformOric

// Files the Oric reader.
void RegisterOricSourceEngines();
