#pragma once
// Readers of Atari Falcon pictures that state their own size and depth:
// TruePaint / Prism Paint, Funny Paint, PixArt, TmS Cranach, InShape and
// Rag-D / Music Compile 2, from one plane to 32-bit true colour.
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariFalcon.h"

namespace CvOpenPlatformAtariFalcon {

// TruePaint ".tpi" / Prism Paint ".pnt": VDI palette, planes plain
// (word-interleaved) or PackBits-packed (line-interleaved, unpacked on the
// first Load).
class TCvAtariFalconTruePaintEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconTruePaintEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FPacked;  // empty for an uncompressed file
  std::vector<uint8_t> FUnpacked;
};

class TCvAtariFalconFunnyPaintEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconFunnyPaintEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvAtariFalconPixArtEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconPixArtEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  int32_t Mode() const { return FMode; }

private:
  int32_t FMode = 0;
};

class TCvAtariFalconTmSCranachEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconTmSCranachEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvAtariFalconInShapeEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconInShapeEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// Rag-D ".rag" and Music Compile 2, whose 8-plane pictures may be stored a
// byte per pixel.
class TCvAtariFalconRagDEngine : public TCvAtariFalconEngine {
public:
  explicit TCvAtariFalconRagDEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  // With the 256 registers as palette: do neighbouring pixels differ more
  // when the pixels are read as 8 bit-planes than as bytes? (False for a
  // picture of fewer than two lines.)
  bool IsRagDChunky() const;

private:
  bool FFalconPalette = false;
  bool FMusicCompile2 = false;
};

}  // namespace CvOpenPlatformAtariFalcon
