#pragma once
// The Elektronika MS 0515 readers: 16000-byte ".scr" screens, either the
// colour screen (pixel byte and attribute byte per 8 x 1 cell) or the
// 640 x 200 black-and-white one. Every such file is offered by both.
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformElectronikaMS0515 {

class TCvMS0515Engine : public TCvSourceEngine {
public:
  explicit TCvMS0515Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  TCvByteView FData;
};

class TCvMS0515BWEngine : public TCvMS0515Engine {
public:
  explicit TCvMS0515BWEngine(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformElectronikaMS0515

// Files the two Elektronika MS 0515 readers, the colour one first.
void RegisterElectronikaMS0515SourceEngines();
