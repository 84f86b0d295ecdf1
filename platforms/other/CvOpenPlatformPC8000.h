#pragma once
// The PC8000 reader: the 12292-byte "vm2" screen (tag, pixel bytes,
// attributes) in the palette type "Linear" or "DDp".
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformPC8000 {

class TCvPC8000SourceEngine : public TCvSourceEngine {
public:
  explicit TCvPC8000SourceEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

}  // namespace CvOpenPlatformPC8000

// Files the PC8000 reader.
void RegisterPC8000SourceEngines();
