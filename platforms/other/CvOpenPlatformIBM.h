#pragma once
// The IBM PC reader: ArtWorx ".adf" text pictures, an 80-column text screen
// with its own 64-colour palette and 8 x 16 font, drawn into a picture.
#include <cstdint>
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformIBM {

class TCvIBMADFEngine : public TCvSourceEngine {
public:
  explicit TCvIBMADFEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

}  // namespace CvOpenPlatformIBM

// Files the IBM reader.
void RegisterIBMSourceEngines();
