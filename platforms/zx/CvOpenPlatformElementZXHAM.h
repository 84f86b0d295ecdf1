#pragma once
// Readers of the ElementZX hold-and-modify screens: 8 bit planes of pixel
// codes, then 64 colours (B, G, R), opened as a 24-bit picture.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"

namespace CvOpenPlatformElementZX {

// The decoding both sizes share. A code 00xxxxxx sets the colour to base
// colour xxxxxx; 01, 10 and 11 put xxxxxx into the upper six bits of blue,
// red or green of the colour so far. The colour starts black and runs on
// from one row into the next.
class TCvElementZXHGFXHAMEngine : public TCvElementZXEngine {
public:
  TCvElementZXHGFXHAMEngine(TCvLoadSource& ASource, int32_t AWidth, int32_t AHeight);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  static TCvDetectResult DetectSize(TCvLoadSource& ASource, int32_t AWidth, int32_t AHeight);
};

// ".ham", 49344 bytes: 256 x 192.
class TCvElementZXHGFXHAM256x192Engine : public TCvElementZXHGFXHAMEngine {
public:
  explicit TCvElementZXHGFXHAM256x192Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".ham", 98496 bytes: 512 x 192, pixels twice as high as wide.
class TCvElementZXHGFXHAM512x192Engine : public TCvElementZXHGFXHAMEngine {
public:
  explicit TCvElementZXHGFXHAM512x192Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

}  // namespace CvOpenPlatformElementZX
