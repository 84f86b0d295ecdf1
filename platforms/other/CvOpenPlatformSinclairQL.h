#pragma once
// The Sinclair QL readers: the raw 32 KiB screen of QL mode 4 and of QL
// mode 8, and PIC files in the six modes their header can name (QL modes 4
// and 8, GD2 mode 8, 256 colour codes and the two 16-bit layouts).
#include <cstdint>
#include <memory>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformSinclairQL {

// A raw screen of 256 rows; the two modes differ in width, depth, file
// extension, name and pixel shape.
class TCvSinclairQLRawEngine : public TCvSourceEngine {
protected:
  TCvSinclairQLRawEngine(TCvLoadSource& ASource, int32_t AWidth, int32_t ABits, const char* AExtension,
                         const char* ASuffix, TCvPixelAspect AAspect);

  TCvByteView FData;
};

// 512 x 256, 8 pixels a word: green bits in the first byte, red in the second.
class TCvSinclairQL4Engine : public TCvSinclairQLRawEngine {
public:
  explicit TCvSinclairQL4Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// 256 x 256, 4 pixels a word; the flash bits are ignored.
class TCvSinclairQL8Engine : public TCvSinclairQLRawEngine {
public:
  explicit TCvSinclairQL8Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// The header, then the rows; a row may hold more bytes than its pixels need.
class TCvSinclairQLPICEngine : public TCvSourceEngine {
public:
  explicit TCvSinclairQLPICEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  std::unique_ptr<TCvBitmap> LoadQLMode4();
  std::unique_ptr<TCvBitmap> LoadGD2Mode8();
  std::unique_ptr<TCvBitmap> LoadQLMode8();
  std::unique_ptr<TCvBitmap> LoadGD2Mode16();
  std::unique_ptr<TCvBitmap> LoadGD2Mode32();
  std::unique_ptr<TCvBitmap> LoadGD2Mode33();
  // Row AY's bytes that the pixels use.
  const uint8_t* Row(int32_t AY, int64_t ACount) const;

  TCvByteView FHeader;
  TCvByteView FPixels;  // from the header's end
  uint8_t FMode = 0;
  int64_t FLineBytes = 0;
};

}  // namespace CvOpenPlatformSinclairQL

// Files the Sinclair QL readers in their order.
void RegisterSinclairQLSourceEngines();
