#pragma once
// Readers of the ZX Spectrum Next Layer 2 and LoRes files. The file size
// tells the picture: 256 x 192 rows, 320 x 256 stored column by column
// (256 bytes a column), or 640 x 256 at four bits in byte columns; files
// with a palette carry it as 9-bit palette words (first in ".nxi", last in
// ".sl2"), the others show the machine's fixed 256 colours.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformZXNext {

// The base of the readers: platform "ZX Spectrum Next".
class TCvZxSpectrumNextEngine : public TCvSourceEngine {
public:
  explicit TCvZxSpectrumNextEngine(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

protected:
  enum class TLayout : uint8_t { Rows, Columns8, Columns4 };
  // Sets the geometry and takes the file's first ASize bytes; the palette
  // words (APaletteEntries of them, none for the fixed colours) start at
  // APaletteOffset, the pixels at APixelOffset.
  void Setup(int32_t AWidth, int32_t AHeight, int32_t ABits, TLayout ALayout, int64_t ASize,
             int64_t APixelOffset, int64_t APaletteOffset, int32_t APaletteEntries, const char* AExtension);

private:
  TCvByteView FData;
  TLayout FLayout = TLayout::Rows;
  int64_t FPixelOffset = 0;
  int64_t FPaletteOffset = 0;
  int32_t FPaletteEntries = 0;
};

// With a palette: ".nxi" 49664 (256 x 192), ".sl2" 81952 (640 x 256 x 4)
// and ".sl2" 82432 (320 x 256).
class TCvZxSpectrumNextNxiEngine : public TCvZxSpectrumNextEngine {
public:
  explicit TCvZxSpectrumNextNxiEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Without a palette: ".sl2" 49152 (256 x 192, also under ".nxi") and
// ".sl2" 81920 (320 x 256).
class TCvZxSpectrumNextSl2Engine : public TCvZxSpectrumNextEngine {
public:
  explicit TCvZxSpectrumNextSl2Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".slr" 12288: 128 x 96 rows of fixed-palette codes.
class TCvZxSpectrumNextLoRes256Engine : public TCvZxSpectrumNextEngine {
public:
  explicit TCvZxSpectrumNextLoRes256Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// The reader classes of this unit in their ranking order.
const TCvSourceEngineClassList& ZxSpectrumNextEngineClasses();

}  // namespace CvOpenPlatformZXNext
