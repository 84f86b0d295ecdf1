#pragma once
// Readers of Atari Falcon pictures: true colour (16-bit RGB565 words) from
// the Falcon paint programs and grabbers, Spooky Sprites' run-length words,
// and the 256-colour pictures of eight bit-planes with Falcon colour
// registers (Fuckpaint, DuneGraph plain and packed, DelmPaint).
//
// As with the ST readers, a reader accepts a file only when it holds every
// byte its decoder reads; a reader made directly over a file it would not
// accept raises ETruncatedData in its constructor.
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariFalcon {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

class TCvAtariFalconEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariFalconEngine(TCvLoadSource& ASource);

  // 640 x 200 in 4 colours shows pixels twice as tall, 320 x 480 in 256
  // colours twice as wide; other pictures keep their aspect.
  void UpdatePixelAspect();

  // ABlocks Crack Art blocks behind a table of their lengths (and, with
  // ALastBlock, one more taking the rest of the file) that all unpack, the
  // first starting with 256 Falcon registers.
  static bool IsDelmPaintFile(const TCvByteView& AFile, int32_t ABlocks, bool ALastBlock);
};

// Spooky Sprites runs: counts alternate between literal words and repeats
// of the last word, a count byte 255 taking a 16-bit count to add.
struct SpookySpritesReader {
  TCvByteView Data;          // the bytes not yet read
  uint32_t CountsLeft = 0;   // counts still to read
  int32_t LiteralCount = 0;  // literal words still to copy
  int32_t RepeatCount = 0;   // repeats still to deliver
  uint16_t Word = 0;         // the last literal word; 0 before the first
  bool NextIsLiteral = true;

  int64_t Visits = 0;        // words and whole runs stepped over, for tests

  void Init(const TCvByteView& AData, uint32_t ACounts);
  bool ReadPixel(uint16_t& AWord);
  // Passes ACount words a whole run at a time, so that the work follows the
  // bytes read, not the words they stand for; false when the runs end first.
  bool SkipPixels(int64_t ACount);
};

// Whether the runs of a Spooky Sprites file give all its width x height
// words, as detection asks; AVisits receives the reader's Visits.
bool SpookySpritesRunsCover(const TCvByteView& AFile, int64_t* AVisits = nullptr);

// XGA / FTC grabs: bare pixel words, known by size only.
class TCvAtariFalconXGAEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconXGAEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvAtariFalconGodPaintEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconGodPaintEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvAtariFalconRembrandtEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconRembrandtEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvAtariFalconCOKEEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconCOKEEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// EggPaint "TRUP" files, and Spooky Sprites' uncompressed "tru?" files.
class TCvAtariFalconEggPaintEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconEggPaintEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvAtariFalconIndyPaintEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconIndyPaintEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Spooky Sprites ".tre": run-length words, unpacked on the first Load.
class TCvAtariFalconSpookySpritesEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconSpookySpritesEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  std::vector<uint8_t> FWords;  // big-endian pixel words; empty until the first Load
};

// Fuckpaint ".pi4" / ".pi7": 256 registers and the planes, known by size.
class TCvAtariFalconFuckpaintEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconFuckpaintEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvAtariFalconDuneDG1GraphEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconDuneDG1GraphEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// DuneGraph ".dc1": plain planes (type 0) or byte, word or longword runs
// of whole planes (types 1 to 3), unpacked on the first Load.
class TCvAtariFalconDuneDC1GraphEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconDuneDC1GraphEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  int32_t CompressionType() const { return FType; }

private:
  int32_t FType = 0;
  TCvByteView FPacked;
  std::vector<uint8_t> FUnpacked;
};

// DelmPaint: Crack Art blocks of 32000 bytes, unpacked when made.
class TCvAtariFalconDelmPaintEngine : public TCvAtariFalconEngine {
protected:
  using TCvAtariFalconEngine::TCvAtariFalconEngine;
  // Unpacks the blocks one after another; PaletteData at the start, PixelData 1024 bytes on.
  void UnpackDelmPaintBlocks(int32_t ABlocks, bool ALastBlock);

  std::vector<uint8_t> FUnpacked;
};

// ".del": 320 x 240, or 320 x 200 when the last 40 lines are empty.
class TCvAtariFalconDelmPaintDelEngine : public TCvAtariFalconDelmPaintEngine {
public:
  explicit TCvAtariFalconDelmPaintDelEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".dph": 640 x 480 stored as four 320 x 240 quarters one below the other.
class TCvAtariFalconDelmPaintDphEngine : public TCvAtariFalconDelmPaintEngine {
public:
  explicit TCvAtariFalconDelmPaintDphEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformAtariFalcon
