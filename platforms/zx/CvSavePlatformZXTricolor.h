#pragma once
// The tricolour screen of the platform "ZX Spectrum": three bitmaps, one per
// colour channel, for a display that shows a red, a green and a blue screen
// in turn. Every pixel is one of the 8 bright ZX colours; there are no
// attribute cells.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"

namespace CvSavePlatformZxSpectrum {

// A 256 x 192 view over the 18432-byte "rgb" file: the red plane at 0, the
// green one at 6144, the blue one at 12288, each a bitmap in the interleaved
// line order with a set bit where the channel is on. Pixel values are
// bright colour numbers less 8 (bit 0 blue, bit 1 red, bit 2 green).
class TCvZxSpectrumTricolorScreen : public TCvScreen4 {
public:
  explicit TCvZxSpectrumTricolorScreen(std::span<uint8_t> ABuffer);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AValue) override;
};

// "Linear" colours, 90 % error diffusion, one-pixel cells; the working
// palette is the 8 bright ZX colours (index v = colour 8 + v).
class TCvZxSpectrumTricolorEngineOptions : public CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions {
public:
  TCvZxSpectrumTricolorEngineOptions();
  int32_t GetCellWidth() const override { return 1; }
  int32_t GetCellHeight() const override { return 1; }
  void UpdatePalette() override;
};

// "256x192x3 Tricolor": stream "rgb" (18432 bytes).
class TCvZxSpectrumTricolorEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::string GetModeName() const override { return "256x192x3 Tricolor"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformZxSpectrum
