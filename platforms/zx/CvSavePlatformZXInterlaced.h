#pragma once
// Interlaced screens of the platform "ZX Spectrum": a 384-line picture
// shown by alternating two standard screens on every frame, the first
// holding the even picture lines, the second the odd ones. The 13824-byte
// "lce" file is the two 6912-byte screens one after the other.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"

namespace CvSavePlatformZxSpectrum {

// A 256 x 384 view over the 13824-byte file. Made over a buffer it fills
// with $47 (bright white INK on black PAPER). Picture line y is line y div 2
// of screen y and 1. An attribute is written into both screens at once and
// read from the first. While Mirrored is set column X means 255 - X and cell
// column C means 31 - C.
class TCvZxSpectrumInterlacedScreen : public TCvCellScreen {
public:
  explicit TCvZxSpectrumInterlacedScreen(std::span<uint8_t> ABuffer);

  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AInk) override;
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) override;

protected:
  // The attribute byte of cell row ACellY of one screen's 24 rows.
  uint8_t& AttrByte(int32_t AScreen, int32_t ACellX, int32_t ACellY) const;
  int32_t MapCellX(int32_t ACellX) const { return Mirrored() ? 31 - ACellX : ACellX; }
};

// The same file with an attribute area per screen: cell rows 0..23 are the
// first screen's, rows 24..47 the second's, each written alone.
class TCvZxSpectrumGigaInterlacedScreen : public TCvZxSpectrumInterlacedScreen {
public:
  using TCvZxSpectrumInterlacedScreen::TCvZxSpectrumInterlacedScreen;
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) override;
};

// "Interlaced v1": the 256 x 384 picture with 8 x 16 cells, "Linear"
// colours, colour mode, pixels twice as wide as high; the working palette is
// the 16 ZX colours in every palette mode.
class TCvZxSpectrumInterlacedEngineOptions : public CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions {
public:
  TCvZxSpectrumInterlacedEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 384); }
  int32_t GetCellWidth() const override { return 8; }
  int32_t GetCellHeight() const override { return 16; }
  void UpdatePalette() override;
};

// "256x384x4@2 Interlaced v1": stream "lce" (13824 bytes); one attribute per
// 8 x 16 picture cell, the same in both screens. In black and white every
// attribute stays $47 and white pixels set their bit.
class TCvZxSpectrumInterlacedEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::string GetModeName() const override { return "256x384x4@2 Interlaced v1"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformZxSpectrum
