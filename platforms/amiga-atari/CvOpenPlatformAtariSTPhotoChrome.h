#pragma once
// The PhotoChrome reader: low-resolution ST pictures that reload the colour
// registers along every line with their own timing, optionally with a second
// screen and palettes shown in turn. Screens and palettes are packed with a
// block-structured run code.
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariSTPhotoChrome {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

// The run code: blocks of K control bytes; each control gives a run of one
// unit or literal units, a unit being a byte or a word by the caller's mode.
class TCvPhotoChromeReader {
public:
  void Init(const TCvByteView& AData, int64_t AOffset);
  // Starts the next block: only with nothing pending, and two bytes there for
  // its control count; true when that count is not zero.
  bool BeginBlock();
  bool ReadByte(uint8_t& AValue);
  bool ReadWord(uint16_t& AValue);
  // Steps over the rest of the block as reads until one fails would, without
  // producing every unit (a block can describe billions of them).
  void Drain(bool AByteMode);

private:
  bool NextControl(bool AByteMode);

  TCvByteView FData;
  int32_t FControls = 0;   // control bytes left in the block
  int64_t FLiteral = 0;    // literal units pending
  int64_t FRun = 0;        // run repetitions pending
  uint16_t FRunValue = 0;
};

class TCvAtariSTPhotoChromeEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTPhotoChromeEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  // The byte offset in a line's palette of pixel (X, Y) of a whole-plane screen.
  static int32_t GetPhotoChromeColorOffset(const TCvByteView& AScreen, int32_t X, int32_t Y);
  // The same for colour AColor at column X.
  static int32_t GetPhotoChromeOffset(int32_t AColor, int32_t X);

private:
  std::vector<uint8_t> FScreen1, FScreen2, FPalette1, FPalette2;
};

}  // namespace CvOpenPlatformAtariSTPhotoChrome
