#pragma once
// The MSX readers of files that are not whole video-memory dumps: GL files
// (a rectangle cut out of the screen, with its palette file), run-coded SR
// screens, line-delta-coded CMP pictures of Screen 5, black-and-white STP
// and Dynamic Publisher PCT pages, and the Screen 2 gigascreen SI2 files.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "platforms/msx/CvOpenPlatformMSX.h"

namespace CvOpenPlatformMSX {

// The SR run code: a byte of $10 and more stands for itself; 1..15 repeat
// the next byte that often; 0 takes a count (0 for 256) and then the byte.
class TCvMSXRleReader {
public:
  void Init(const TCvByteView& AData);
  // False once the stream is used up (a run without its value included).
  bool ReadByte(uint8_t& AByte);

private:
  TCvByteView FData;
  int32_t FRunCount = 0;
  uint8_t FRunValue = 0;
};

// The CMP code: groups of a master byte and up to eight mask bytes; every
// mask bit gives an output byte, the next stream byte for a 1, zero for a 0.
class TCvCMPReader {
public:
  void Init(const TCvByteView& AData);
  bool ReadGroup();
  bool ReadByte(uint8_t& AByte);
  bool UsedUp() const { return FData.Empty(); }

private:
  TCvByteView FData;
  std::array<uint8_t, 8> FMasks{};
  uint8_t FMask = 0;
  int32_t FNextMask = 1;
  int32_t FBitsLeft = 0;
  bool FGroupNeeded = true;
};

// A GL file: width and height words, then the pixels with no row padding.
class TCvGLEngine : public TCvBaseMSXEngine {
public:
  explicit TCvGLEngine(TCvLoadSource& ASource);

protected:
  // Detection shared by the GL readers: the header and the exact size of
  // w x h pixels at ABitsPerPixel.
  static TCvDetectResult DetectGL(TCvLoadSource& ASource, std::initializer_list<const char*> AExtensions,
                                  int32_t ABitsPerPixel);
  void SetTexts(const std::string& APlatform, const std::string& AScreen, int32_t ABits, int32_t AAspect);
  // Pixels of ABits (2 or 4) packed from the top bits into a TCvBitmap4.
  std::unique_ptr<TCvBitmap> LoadPacked(int32_t ABits);
  std::unique_ptr<TCvBitmap> Load2bpp() { return LoadPacked(2); }
  std::unique_ptr<TCvBitmap> Load4bpp() { return LoadPacked(4); }

  TCvByteView FGLPixelData;
};

class TCvGL5Engine : public TCvGLEngine {
public:
  explicit TCvGL5Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override { return Load4bpp(); }
};

class TCvGL6Engine : public TCvGLEngine {
public:
  explicit TCvGL6Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override { return Load2bpp(); }
  int32_t GetPaletteEntryCount() const override { return 4; }
};

class TCvGL7Engine : public TCvGLEngine {
public:
  explicit TCvGL7Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override { return Load4bpp(); }
};

class TCvGL8Engine : public TCvGLEngine {
public:
  explicit TCvGL8Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvGLAEngine : public TCvGLEngine {
public:
  explicit TCvGLAEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

class TCvGLCEngine : public TCvGLEngine {
public:
  explicit TCvGLCEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// An SR file: a header like BSAVE's with the marker $FD, then the screen's
// bytes run-coded. A stream that ends early leaves index 0.
class TCvSREngine : public TCvGLEngine {
public:
  explicit TCvSREngine(TCvLoadSource& ASource);

protected:
  static TCvDetectResult DetectSR(TCvLoadSource& ASource, const char* AExtension);
  std::unique_ptr<TCvBitmap> Load4bpp();
  std::unique_ptr<TCvBitmap> Load8bpp();

  TCvByteView FStream;
};

class TCvSR5Engine : public TCvSREngine {
public:
  explicit TCvSR5Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override { return Load4bpp(); }
};

class TCvSR7Engine : public TCvSREngine {
public:
  explicit TCvSR7Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override { return Load4bpp(); }
};

class TCvSR8Engine : public TCvSREngine {
public:
  explicit TCvSR8Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override { return Load8bpp(); }
};

// A CMP file: bytes per line, lines, key lines, then the coded stream. The
// key lines are stored as they are, every later line as its XOR with the
// line above.
class TCvCMPEngine : public TCvBaseMSXEngine {
public:
  explicit TCvCMPEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  // The whole file decodes and nothing is left over.
  static bool IsValidStream(const TCvByteView& AData);
  // Decodes the file into ABuffer (at least W x L bytes); true when the
  // stream is used up exactly. Decoding ends at the first failed read.
  static bool Decode(const TCvByteView& AData, std::span<uint8_t> ABuffer);
};

// An STP file: a Screen 6 picture shown black and white, the low bit of
// each pixel; a 1 is black.
class TCvSTPEngine : public TCvBaseMSXEngine {
public:
  explicit TCvSTPEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// A Dynamic Publisher page of 512 x 704 one-bit pixels, run-coded behind a
// 384-byte header. A stream that ends early leaves the rest white.
class TCvPCTEngine : public TCvBaseMSXEngine {
public:
  static constexpr int64_t HeaderSize = 384;
  explicit TCvPCTEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  // Puts the bits 3 to 0 of ANibble; false once the page is full.
  bool PutNibble(TCvBitmap& ABitmap, uint8_t ANibble);
  bool PutPixel(TCvBitmap& ABitmap, int32_t AValue);
  int32_t FX = 0;
  int32_t FY = 0;
};

// A Screen 2 gigascreen picture: two frames of patterns and colours shown
// in turn. The picture holds the mix of both frames, its two frames each
// frame's TMS9918 colours.
class TCvSi2Engine : public TCvSourceEngine {
public:
  explicit TCvSi2Engine(TCvLoadSource& ASource);
  // Only by its exact size (and ".si2"): the file has no signature.
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

}  // namespace CvOpenPlatformMSX
