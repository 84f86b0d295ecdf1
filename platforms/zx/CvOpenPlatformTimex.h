#pragma once
// Readers of the Timex screen files: the hi-colour screen (one attribute per
// 8 x 1 cell, laid out like a second bitmap), its interlaced variant, and
// the 512-pixel hi-res screen, single or as two frames shown in turn. The
// hi-res readers take the ink colour from the file's video mode byte, so
// they open hi-res files in any of the eight colour pairs.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformTimex {

// The base of the Timex readers: platform "Timex".
class TCvTimexBaseEngine : public TCvSourceEngine {
public:
  explicit TCvTimexBaseEngine(TCvLoadSource& ASource);
};

// 12288 bytes: the hi-colour screen.
class TCvTimexEngine : public TCvTimexBaseEngine {
public:
  explicit TCvTimexEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// ".lce", 24576 bytes: two hi-colour screens holding the even and the odd
// lines of a 256 x 384 picture.
class TCvTimexInterlacedEngine : public TCvTimexBaseEngine {
public:
  explicit TCvTimexInterlacedEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// 12289 bytes: the hi-res screen, even byte columns first, odd ones next,
// then the video mode byte. Named ".thr" it is the ElementZX file of the
// same layout and says so in its platform name.
class TCvTimexBWEngine : public TCvTimexBaseEngine {
public:
  explicit TCvTimexBWEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// ".hgr", 24578 bytes: two hi-res screens shown in turn, each with its own
// mode byte. The picture's four colours are the linear mixes of the two
// frames' paper and ink; each frame keeps its own two colours.
class TCvTimexBWGigaEngine : public TCvTimexBaseEngine {
public:
  explicit TCvTimexBWGigaEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// The reader classes of this unit in their ranking order.
const TCvSourceEngineClassList& TimexEngineClasses();

// Registers the readers of this unit. They come after the ZX Spectrum
// readers, which win ties at the sizes both read.
void RegisterTimexSourceEngines();

}  // namespace CvOpenPlatformTimex
