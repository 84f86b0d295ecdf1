#pragma once
// The Specialist reader: ".sps" files of 12288 bytes (black and white),
// 12292 (three line colours and a mode byte), 24576 (a colour plane) and
// 24577 (a colour plane and a mode byte).
#include <cstdint>
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformSpecialist {

class TCvSpecialistEngine : public TCvSourceEngine {
public:
  explicit TCvSpecialistEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
  bool FColor = false;
  bool FLineMode = false;
  uint8_t FLineCodes[3] = {0, 0, 0};
};

}  // namespace CvOpenPlatformSpecialist

// Files the Specialist reader.
void RegisterSpecialistSourceEngines();
