#pragma once
// The Multi Palette Picture reader (".mpp"): ST and STE pictures whose
// colour registers are reloaded at fixed places along every line, in four
// timings (one of them overscan), with 9-, 12- or 15-bit colours packed in a
// bit stream and an optional second frame shown in turn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariSTMultiPalette {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

// Colours from the palette stream, most significant bit first.
struct TCvMppBitReader {
  TCvByteView Data;  // bytes not yet read
  int32_t DepthCode = 0;
  int32_t BitsLeft = 0;
  uint8_t Current = 0;

  void Init(const TCvByteView& AData, int32_t ADepthCode);
  bool ReadBit(uint32_t& ABit);
  bool ReadBits(int32_t ACount, uint32_t& AValue);
  // One colour as $RRGGBB; false when the bytes run out.
  bool ReadColor(int32_t& AColor);
};

// One register change along a line: at column X, entry Change mod 16 is
// loaded from the stream, or set to black.
struct TCvMppChange {
  int32_t X;
  int32_t Change;
  bool Black;
};

class TCvAtariSTMultiPalettePicture : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTMultiPalettePicture(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  // The size equation of the header holds exactly.
  static bool IsMppHeader(const TCvByteView& ABytes);
  // The changes of a line of mode AMode (0..3), in order.
  static std::vector<TCvMppChange> GetMppChanges(int32_t AMode);
  // Palette entries a line of mode AMode reads (E).
  static int32_t GetMppEntriesPerLine(int32_t AMode);

  // The texts of an "MPPH" block, one "caption: text" per line.
  const std::string& InfoText2() const { return FInfoText2; }

private:
  uint8_t FMode = 0;
  uint8_t FFlags = 0;
  int64_t FPaletteSize = 0;
  std::string FInfoText2;
};

}  // namespace CvOpenPlatformAtariSTMultiPalette
