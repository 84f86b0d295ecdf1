#pragma once
// Readers of Atari ST pictures made of two screens shown in turn, which the
// eye mixes into more colours than one screen holds: DUO (overscan low and
// medium resolution), D-GRAPH (two Crack Art streams), PL4 (a palette per
// screen, stored or as an LZ4 frame) and the fullscreen slideshow (a palette
// per line and screen). Each gives the mixed picture with the
// two screens as its frames.
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariSTTwoScreens {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

// ".du1" / ".duo": 416 x 273 x 4, one palette, two screens.
class TCvAtariSTDUOEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTDUOEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".du2": 832 x 273 x 2, one palette, two screens, optionally 24 zero bytes after them.
class TCvAtariSTDU2Engine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTDU2Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// ".p3c": two Crack Art streams, each after a decimal length line, sharing one palette.
class TCvAtariSTDGRAPHEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTDGRAPHEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  TCvByteView FStream1;
  TCvByteView FStream2;
  std::vector<uint8_t> FScreen1;
  std::vector<uint8_t> FScreen2;
};

// The 64070-byte block of a PL4 file, filled by an LZ4 frame: output that
// would overflow it makes the decoding fail.
class TCvAtariSTPL4CheckBuffer {
public:
  static constexpr int32_t Size = 64070;
  TCvAtariSTPL4CheckBuffer() : FData(Size, 0) {}
  bool Append(const uint8_t* AData, int32_t ACount);
  int32_t Filled() const { return FFilled; }
  const std::vector<uint8_t>& Data() const { return FData; }

private:
  std::vector<uint8_t> FData;
  int32_t FFilled = 0;
};

// ".pl4": two low-resolution screens with a palette each.
class TCvAtariSTPL4Engine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTPL4Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  // Mixed picture: index a x 16 + b of the two screens' values.
  std::unique_ptr<TCvBitmap> Load() override;

  static bool IsPL4Block(const TCvByteView& ABlock);
  // The block of an LZ4 file into ABuffer; false unless exactly 64070 bytes came out.
  static bool UnpackLz4(const TCvByteView& AFile, TCvAtariSTPL4CheckBuffer& ABuffer);

private:
  std::unique_ptr<TCvAtariSTPL4CheckBuffer> FBlock;  // for a packed file
};

// ".pci": two overscan screens of four whole planes, each line with its own palette.
class TCvAtariSTTobiasRichterFullscreenSlideshowEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTTobiasRichterFullscreenSlideshowEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformAtariSTTwoScreens
