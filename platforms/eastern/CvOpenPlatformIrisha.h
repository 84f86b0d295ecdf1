#pragma once
// The Irisha reader: plain 1-bit screen dumps of 320 x 200 (8000 bytes) or
// 640 x 200 pixels (16000 bytes).
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformIrisha {

class TCvIrishaEngine : public TCvSourceEngine {
public:
  explicit TCvIrishaEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

}  // namespace CvOpenPlatformIrisha

// Files the Irisha reader.
void RegisterIrishaSourceEngines();
