#pragma once
// Readers of ULAplus screens: the ZX Spectrum screen followed by a 64-byte
// ULAplus colour table (6976 bytes) and the Timex hi-colour screen (one
// attribute per 8 x 1 cell) followed by one (12352 bytes, also ".tcu").
// The colour table holds per CLUT eight ink codes, then eight paper codes;
// the attribute's bits 6-7 pick the CLUT, bits 0-2 the ink, bits 3-5 the
// paper. The palette types "v1.0", "v1.1" and "v1.1 (Gray)" decode the codes.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformZxSpectrumUlaPlus {

constexpr int32_t ZxUlaPlusFileSize = 6976;
constexpr int32_t TimexUlaPlusFileSize = 12352;

class TCvBaseZxSpectrumUlaPlusEngine : public TCvSourceEngine {
public:
  explicit TCvBaseZxSpectrumUlaPlusEngine(TCvLoadSource& ASource);

protected:
  // Palette := the 64 colours of the table's codes, in file order.
  void LoadPalette(const TCvByteView& AData);
  // A 256 x 192 picture from the bitmap, the attribute of each bitmap byte
  // (AAttrOf(byte offset)) and the colour table.
  template <class TAttrOffset>
  std::unique_ptr<TCvBitmap> Decode(const TCvByteView& AData, int32_t APaletteOffset, const TAttrOffset& AAttrOf);
  static TCvDetectResult DetectSize(TCvLoadSource& ASource, int32_t ASize, bool AWithTcu);

  TCvByteView FData;
};

// 6976 bytes: attributes per 8 x 8 cell at 6144, the table at 6912.
class TCvZxSpectrumUlaPlusEngine : public TCvBaseZxSpectrumUlaPlusEngine {
public:
  explicit TCvZxSpectrumUlaPlusEngine(TCvLoadSource& ASource);
  // Exact size, plus ".scr".
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// 12352 bytes: attributes per 8 x 1 cell at 6144 in the bitmap's line
// order, the table at 12288. Named for the ElementZX machine as ".tcu",
// for the Timex otherwise.
class TCvTimexUlaPlusEngine : public TCvBaseZxSpectrumUlaPlusEngine {
public:
  explicit TCvTimexUlaPlusEngine(TCvLoadSource& ASource);
  // Exact size, plus ".scr" or ".tcu".
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// Registers the 6976-byte reader, then the 12352-byte one.
void RegisterZxSpectrumUlaPlusSourceEngines();

}  // namespace CvOpenPlatformZxSpectrumUlaPlus
