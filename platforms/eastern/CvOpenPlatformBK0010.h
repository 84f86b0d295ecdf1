#pragma once
// The BK-0010/0011 readers: ".bks" screens of the five writer modes (one
// palette number, a palette per line, two frames; black and white, also
// two frames), the palette-0 ".pic" screen and the ".bin" screen behind its
// load header, which is also offered as a black-and-white picture.
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformBK0010 {

class TCvBaseBK0010SourceEngine : public TCvSourceEngine {
public:
  explicit TCvBaseBK0010SourceEngine(TCvLoadSource& ASource, int64_t APixelOffset = 0);

protected:
  // 256 x 256, four colours of palette APaletteNumber (0..15).
  std::unique_ptr<TCvBitmap> Load2bpp(uint8_t APaletteNumber);
  // 512 x 256, black and white.
  std::unique_ptr<TCvBitmap> Load1bpp();
  void Set2bppGeometry();
  void Set1bppGeometry();

  TCvByteView FPixels;
};

#define CV_BK_READER(NAME)                                \
  class NAME : public TCvBaseBK0010SourceEngine {         \
  public:                                                 \
    explicit NAME(TCvLoadSource& ASource);                \
    static TCvDetectResult Detect(TCvLoadSource& ASource); \
    std::unique_ptr<TCvBitmap> Load() override;           \
  };

CV_BK_READER(TCvBK0010BKSSourceEngine)
CV_BK_READER(TCvBK0010BKSPCHGSourceEngine)
CV_BK_READER(TCvBK0010BKSExSourceEngine)
CV_BK_READER(TCvBK0010BKSBWSourceEngine)
CV_BK_READER(TCvBK0010BKSBWExSourceEngine)
CV_BK_READER(TCvBK0010PICSourceEngine)
CV_BK_READER(TCvBK0010BINSourceEngine)
CV_BK_READER(TCvBK0010BINBWSourceEngine)

#undef CV_BK_READER

}  // namespace CvOpenPlatformBK0010

// Files the BK readers in their ranking order.
void RegisterBK0010SourceEngines();
