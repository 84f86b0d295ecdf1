#pragma once
// Readers of the Spectra screen files: one recognises the layout by the
// file's "PS" trailer; 32 more take trailer-less memory dumps of one fixed
// layout each, recognised by their exact size alone (files of equal size
// are offered by every layout of that size).
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformZXSpectra {

// Holds the file and the mode byte and decodes every layout: a 4-bit
// picture over the 16 colours or an 8-bit one over the 64 colours. The
// layout's bytes must be there (ETruncatedData from the constructor
// otherwise); bytes it does not use are never read.
class TCvBaseSpectraSourceEngine : public TCvSourceEngine {
public:
  using TCvSourceEngine::TCvSourceEngine;
  std::unique_ptr<TCvBitmap> Load() override;
  uint8_t Mode() const { return FMode; }

protected:
  void SetMode(uint8_t AMode);

private:
  TCvByteView FData;
  uint8_t FMode = 0;
};

// A file ending in "PS" and a mode byte that fits its size.
class TCvSpectraSourceEngine : public TCvBaseSpectraSourceEngine {
public:
  explicit TCvSpectraSourceEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// A dump of the layout AMode names, without trailer.
class TCvSpectraSourceBinEngine : public TCvBaseSpectraSourceEngine {
public:
  TCvSpectraSourceBinEngine(TCvLoadSource& ASource, uint8_t AMode);
  static TCvDetectResult DetectMode(TCvLoadSource& ASource, uint8_t AMode);
};

template <uint8_t M>
class TCvSpectraSourceBinEngineOf : public TCvSpectraSourceBinEngine {
public:
  explicit TCvSpectraSourceBinEngineOf(TCvLoadSource& ASource) : TCvSpectraSourceBinEngine(ASource, M) {}
  static uint8_t GetMode() { return M; }
  static TCvDetectResult Detect(TCvLoadSource& ASource) { return DetectMode(ASource, M); }
};

// Cell width x cell height x colours ("16" the 15-colour kinds) x attribute sets.
using TCvSpectraSource8x1x64x2Engine = TCvSpectraSourceBinEngineOf<0x0F>;
using TCvSpectraSource8x1x64x1Engine = TCvSpectraSourceBinEngineOf<0x07>;
using TCvSpectraSource8x1x16x2Engine = TCvSpectraSourceBinEngineOf<0x0B>;
using TCvSpectraSource8x1x16x1Engine = TCvSpectraSourceBinEngineOf<0x03>;
using TCvSpectraSource8x2x64x2Engine = TCvSpectraSourceBinEngineOf<0x0E>;
using TCvSpectraSource8x2x64x1Engine = TCvSpectraSourceBinEngineOf<0x06>;
using TCvSpectraSource8x2x16x2Engine = TCvSpectraSourceBinEngineOf<0x0A>;
using TCvSpectraSource8x2x16x1Engine = TCvSpectraSourceBinEngineOf<0x02>;
using TCvSpectraSource8x4x64x2Engine = TCvSpectraSourceBinEngineOf<0x0D>;
using TCvSpectraSource8x4x64x1Engine = TCvSpectraSourceBinEngineOf<0x05>;
using TCvSpectraSource8x4x16x2Engine = TCvSpectraSourceBinEngineOf<0x09>;
using TCvSpectraSource8x4x16x1Engine = TCvSpectraSourceBinEngineOf<0x01>;
using TCvSpectraSource8x8x64x2Engine = TCvSpectraSourceBinEngineOf<0x0C>;
using TCvSpectraSource8x8x64x1Engine = TCvSpectraSourceBinEngineOf<0x04>;
using TCvSpectraSource8x8x16x2Engine = TCvSpectraSourceBinEngineOf<0x08>;
using TCvSpectraSource8x8x16x1Engine = TCvSpectraSourceBinEngineOf<0x00>;
using TCvSpectraSource4x1x64x2Engine = TCvSpectraSourceBinEngineOf<0x8F>;
using TCvSpectraSource4x1x64x1Engine = TCvSpectraSourceBinEngineOf<0x87>;
using TCvSpectraSource4x1x16x2Engine = TCvSpectraSourceBinEngineOf<0x8B>;
using TCvSpectraSource4x1x16x1Engine = TCvSpectraSourceBinEngineOf<0x83>;
using TCvSpectraSource4x2x64x2Engine = TCvSpectraSourceBinEngineOf<0x8E>;
using TCvSpectraSource4x2x64x1Engine = TCvSpectraSourceBinEngineOf<0x86>;
using TCvSpectraSource4x2x16x2Engine = TCvSpectraSourceBinEngineOf<0x8A>;
using TCvSpectraSource4x2x16x1Engine = TCvSpectraSourceBinEngineOf<0x82>;
using TCvSpectraSource4x4x64x2Engine = TCvSpectraSourceBinEngineOf<0x8D>;
using TCvSpectraSource4x4x64x1Engine = TCvSpectraSourceBinEngineOf<0x85>;
using TCvSpectraSource4x4x16x2Engine = TCvSpectraSourceBinEngineOf<0x89>;
using TCvSpectraSource4x4x16x1Engine = TCvSpectraSourceBinEngineOf<0x81>;
using TCvSpectraSource4x8x64x2Engine = TCvSpectraSourceBinEngineOf<0x8C>;
using TCvSpectraSource4x8x64x1Engine = TCvSpectraSourceBinEngineOf<0x84>;
using TCvSpectraSource4x8x16x2Engine = TCvSpectraSourceBinEngineOf<0x88>;
using TCvSpectraSource4x8x16x1Engine = TCvSpectraSourceBinEngineOf<0x80>;

// The reader classes of this unit in their ranking order: the trailer
// reader, then the fixed layouts, cell width 8 before 4, cell height 1, 2,
// 4, 8, and within each 64 colours double, 64 single, 15 double, 15 single.
const TCvSourceEngineClassList& SpectraEngineClasses();

// Registers the readers of this unit, after the ElementZX ones.
void RegisterSpectraSourceEngines();

}  // namespace CvOpenPlatformZXSpectra
