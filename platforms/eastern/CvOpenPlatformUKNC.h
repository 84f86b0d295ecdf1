#pragma once
// The UKNC reader: the PCX files of the machine's paint program, three bit
// planes of at most 640 x 288 pixels with their eight colours in the header.
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformUKNC {

class TCvUKNCEngine : public TCvSourceEngine {
public:
  explicit TCvUKNCEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  // A file cut short or damaged in its packed lines gives the lines decoded
  // before the fault; the rest stay colour 0.
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
  int32_t FLineBytes = 0;
};

}  // namespace CvOpenPlatformUKNC

// Files the UKNC reader.
void RegisterUKNCSourceEngines();
