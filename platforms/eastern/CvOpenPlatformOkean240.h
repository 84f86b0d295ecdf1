#pragma once
// The Okean-240 readers: the ".oks" screens of one and two frames in colour
// (with the palette byte at their end) and in black and white, told apart
// by their exact sizes.
#include <cstdint>
#include <memory>
#include <string>

#include "app/sources/CvByteView.h"
#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformOkean240 {

class TCvOkean240BaseEngine : public TCvSourceEngine {
public:
  explicit TCvOkean240BaseEngine(TCvLoadSource& ASource);
  // " palette n", " background b" when b is not 0, then " image".
  static std::string GetPaletteText(uint8_t AByte);

protected:
  // ASize bytes exactly: 8, and 2 more with the extension ".oks".
  static TCvDetectResult DetectSize(TCvLoadSource& ASource, int64_t ASize);
  // The palette byte names a palette 0..6 and a background 0..7.
  static bool IsOkeanPaletteByte(uint8_t AByte) { return (AByte & 7) != 7 && AByte < 64; }
  void SetGeometry(int32_t AWidth, int32_t ABits, int32_t AFrames, TCvPixelAspect AAspect);
  // The colour screen of AFrames frames, ASize bytes closed by the palette byte.
  static TCvDetectResult DetectColor(TCvLoadSource& ASource, int64_t ASize);
  void InitColor(int64_t ASize, int32_t AFrames);
  // The palette and background the closing byte names, into APalette.
  void LoadColorPalette(TCvPalette256& APalette) const;

  TCvByteView FData;
};

class TCvOkean240Engine : public TCvOkean240BaseEngine {
public:
  explicit TCvOkean240Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvOkean240ExEngine : public TCvOkean240BaseEngine {
public:
  explicit TCvOkean240ExEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvOkean240BWEngine : public TCvOkean240BaseEngine {
public:
  explicit TCvOkean240BWEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvOkean240BWExEngine : public TCvOkean240BaseEngine {
public:
  explicit TCvOkean240BWExEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformOkean240

// Files the four readers in their order.
void RegisterOkean240SourceEngines();
