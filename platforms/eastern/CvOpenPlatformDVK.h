#pragma once
// The DVK KCGD reader: ".pic" files of up to 400 x 240 pixels in 4-bit
// colour numbers with their 16 colours of 64 at the end.
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformDVK {

class TCvDVKEngine : public TCvSourceEngine {
public:
  explicit TCvDVKEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

}  // namespace CvOpenPlatformDVK

// Files the DVK KCGD reader.
void RegisterDvkSourceEngines();
