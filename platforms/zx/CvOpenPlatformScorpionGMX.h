#pragma once
// Readers of the Scorpion GMX screen files: the 640 x 200 file (pixel bits
// with one ZX attribute per 8 x 1 cell, no header) and the 160 x 200 file
// (a 128-byte header, then one byte per pixel pair holding two ZX colours).
// The class names keep the spelling "Scorpior" that the reader unit has
// always used.
#include <cstdint>
#include <memory>

#include "app/sources/CvSourceEngines.h"

namespace CvOpenPlatformScorpionGMX {

// 32768 bytes: pixel lines at 0, attributes at 16384, 80 bytes per line.
class TCvScorpiorGMX640Engine : public TCvSourceEngine {
public:
  explicit TCvScorpiorGMX640Engine(TCvLoadSource& ASource);
  // Exact size (plus ".c"); the content is not examined.
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// 16128 bytes: the "GMX" header, then 200 lines of 80 pixel-pair bytes.
class TCvScorpiorGMX160Engine : public TCvSourceEngine {
public:
  explicit TCvScorpiorGMX160Engine(TCvLoadSource& ASource);
  // Content and exact size (plus ".c") when the header is there.
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FData;
};

// Registers the 640 reader, then the 160 reader.
void RegisterScorpionGMXSourceEngines();

}  // namespace CvOpenPlatformScorpionGMX
