#pragma once
// The Sinclair QL writers: the basic machine's mode 4 (4 colours) and mode 8
// (8 colours), and the extended graphics drivers' 256 colour codes ("GD2
// 16") and two 16-bit direct-colour layouts ("GD2 32", "GD2 33"). Every mode
// writes a PIC file of any size; modes 4 and 8 also write the raw 32 KiB
// screen ("scr4", "scr8") when the picture has the machine's size.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "platforms/other/CvSaveModeClasses.h"
#include "core/CvBitmap.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"

namespace CvSavePlatformSinclairQL {

constexpr const char* SinclairQLPlatformName = "Sinclair QL";

// ---------------------------------------------------------------------------
// Options: any size; modes 4 and 8 default to the machine's screen.

class TCvSinclairQL4EngineOptions : public TCvDestEngineOptions {
public:
  TCvSinclairQL4EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 256); }
};

class TCvSinclairQL8EngineOptions : public TCvDestEngineOptions {
public:
  TCvSinclairQL8EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 256); }
};

class TCvSinclairQL16EngineOptions : public TCvDestEngineOptions {
public:
  TCvSinclairQL16EngineOptions();
};

class TCvSinclairQL32EngineOptions : public TCvDestEngineOptions {
public:
  TCvSinclairQL32EngineOptions();
};

// ---------------------------------------------------------------------------
// Screens over a PIC stream: they write its header and address the pixel
// bytes behind it. Palette indexes become QL colour values through the
// palette mode's table.

// 8 pixels a 16-bit word: green bits in the first byte, red in the second.
class TCvSinclairQL4Screen : public TCvScreen2 {
public:
  TCvSinclairQL4Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> APicFile, TCvPaletteMode AMode);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;

private:
  TCvPaletteMode FPaletteMode;
};

// 4 pixels a word: green and flash bits in the first byte, red and blue in
// the second.
class TCvSinclairQL8Screen : public TCvScreen4 {
public:
  TCvSinclairQL8Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> APicFile, TCvPaletteMode AMode);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;

private:
  TCvPaletteMode FPaletteMode;
};

// ---------------------------------------------------------------------------
// The 16-bit layouts dither in their own loops: each pixel's colour goes
// straight into its screen word.

// R5 G6 B5, the word stored low byte first.
class TCvSinclairQL32Image : public TCvImage {
public:
  using TCvImage::TCvImage;
  std::unique_ptr<TCvBitmap24> DitherToScreen(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                              TCvBitmapData& AScreen);
};

// G5 R5 B5 and a low bit W shared by the three channels, stored high byte first.
class TCvSinclairQL33Image : public TCvImage {
public:
  using TCvImage::TCvImage;
  std::unique_ptr<TCvBitmap24> DitherToScreen(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                              TCvBitmapData& AScreen);
};

// ---------------------------------------------------------------------------
// Engines

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvSinclairQLEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return SinclairQLPlatformName; }
};

CV_MODE_CLASS(TCvSinclairQL4Engine, TCvSinclairQLEngine, CV_MODE_CONVERT_DECL)
CV_MODE_CLASS(TCvSinclairQL8Engine, TCvSinclairQLEngine, CV_MODE_CONVERT_DECL)
CV_MODE_CLASS(TCvSinclairQL16Engine, TCvSinclairQLEngine, CV_MODE_CONVERT_DECL)
CV_MODE_CLASS(TCvSinclairQL32Engine, TCvSinclairQLEngine, CV_MODE_CONVERT_DECL)
CV_MODE_CLASS(TCvSinclairQL33Engine, TCvSinclairQLEngine, CV_MODE_CONVERT_DECL)

}  // namespace CvSavePlatformSinclairQL

// Files the Sinclair QL writers in their mode order.
void RegisterSinclairQLDestEngines();
