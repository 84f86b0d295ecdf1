#pragma once
// The Elektronika KR-04 reader: ".krs" files of every variant the writers
// make (1 or 2 bits a pixel, fixed or stored colours, one or two frames).
#include <cstdint>
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformElektronikaKR04 {

class TCvKR04Engine : public TCvSourceEngine {
public:
  explicit TCvKR04Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  void LoadPalette(int32_t ACount);
  void LoadMixPalette(int32_t ACount);
  // The picture of a two-frame file over the mixes of ACount base colours,
  // its two frames, and the bytes of the two stored frames.
  std::unique_ptr<TCvBitmap4> NewFramesPicture(int32_t ACount, TCvBitmap*& AFrame1, TCvBitmap*& AFrame2,
                                               const uint8_t*& AFirst, const uint8_t*& ASecond);
  std::unique_ptr<TCvBitmap> Load1bpp();
  std::unique_ptr<TCvBitmap> Load1bppFrames();
  std::unique_ptr<TCvBitmap> Load2bpp();
  std::unique_ptr<TCvBitmap> Load2bppFrames();

  TCvByteView FData;
  uint8_t FFlags = 0;
  int64_t FLineBytes = 0;
};

}  // namespace CvOpenPlatformElektronikaKR04

// Files the KR-04 reader.
void RegisterElektronikaKR04SourceEngines();
