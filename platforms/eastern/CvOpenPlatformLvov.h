#pragma once
// The Lvov PK-01 reader: ".lvs" screens of 256 x 256 or 200 x 225 pixels
// with the palette port byte behind them, and 16384-byte screens without
// it, shown with port 15.
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformLvov {

class TCvLvovEngine : public TCvSourceEngine {
public:
  explicit TCvLvovEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
  uint8_t FPort;
};

}  // namespace CvOpenPlatformLvov

// Files the Lvov reader.
void RegisterLvovSourceEngines();
