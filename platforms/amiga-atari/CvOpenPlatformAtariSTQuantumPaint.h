#pragma once
// The QuantumPaint reader (".pbx"): a low- or medium-resolution ST screen
// with up to eight palettes that take over at given lines, or a low-resolution
// screen with 32 colours per line, once or as two alternating frames the eye
// mixes. Palettes and screen may be packed together as one PackBits stream,
// the screen then going down its plane-word columns.
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariSTQuantumPaint {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

class TCvAtariSTQuantumPaintEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTQuantumPaintEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
  // Modes 0 and 1: the palette of the record that governs line ALine.
  void GetLinePalette(int32_t ALine, TCvPalette256& APalette) override;

  // The palette area and the screen of a packed file of mode AMode into
  // ABuffer (sized here); false when the stream runs short or holds more.
  // Any mode but 0, 1, 128 and 129 is an internal error.
  static bool UnpackQuantumPaint(const TCvByteView& AFile, uint32_t AMode, std::vector<uint8_t>& ABuffer);
  // Of a line's 32 words, the one colour AColor shows at column X.
  static int32_t GetQuantumPaintEntry(int32_t AColor, int32_t X);

  uint32_t Mode() const { return FMode; }

private:
  std::unique_ptr<TCvBitmap> LoadQuantumPaintColors();
  std::unique_ptr<TCvBitmap> LoadQuantumPaintFrames();
  // The palette word of pixel (X, Y) among the 6400 words at AWordBase.
  uint16_t PixelWord(int32_t AWordBase, int32_t X, int32_t Y) const;

  uint32_t FMode = 0;
  int32_t FPaletteWords = 0;   // per record (4 or 16), or in all (6400 or 12800)
  TCvByteView FPaletteArea;    // records, or the lines' words
  std::vector<uint8_t> FUnpacked;
};

}  // namespace CvOpenPlatformAtariSTQuantumPaint
