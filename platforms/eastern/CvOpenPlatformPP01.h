#pragma once
// The PP-01 reader: bare dumps of the three bit planes of a 256 x 256
// screen (".01s", 24576 bytes).
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformPP01 {

class TCvPP01Engine : public TCvSourceEngine {
public:
  explicit TCvPP01Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

}  // namespace CvOpenPlatformPP01

// Files the PP-01 reader.
void RegisterPP01SourceEngines();
