#pragma once
// The writers of the platform "ZX Spectrum" and their registration. Here is
// the standard screen "256x192x4" (6912 bytes, or the bare 6144-byte bitmap
// in black and white); the other modes have units of their own.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"

namespace CvSavePlatformZxSpectrum {

using CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions;

// Options of the standard screen: "Linear" colours, colour mode, 90 %
// error diffusion. The working palette is the 16 ZX colours (black and
// white in palette mode 0; 0, 7, 8 and 15 in palette mode 1).
class TCvZxSpectrumColorEngineOptions : public TCvZxSpectrumEngineOptions {
public:
  TCvZxSpectrumColorEngineOptions();
  void UpdatePalette() override;
};

// The black-and-white file: the bitmap alone (6144 bytes, interleaved
// lines), a set bit for every black pixel. SetPixel(X, Y, AWhite) clears the
// bit for white; GetPixel answers 1 for a clear bit. No attributes: GetAttr
// answers 0 and SetAttr does nothing. Mirrored as the colour screen.
class TCvZxSpectrumBWScreen : public TCvCellScreen {
public:
  explicit TCvZxSpectrumBWScreen(std::span<uint8_t> ABuffer);

  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AWhite) override;
  int32_t GetAttr(int32_t, int32_t) const override { return 0; }
  void SetAttr(int32_t, int32_t, int32_t) override {}
};

// "ZX Spectrum" / "256x192x4": one stream "scr".
class TCvZxSpectrumEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::string GetModeName() const override { return "256x192x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// The 16-colour cell conversion every ZX attribute writer runs: the image
// over ABitmap32 with cells 8 x the options' cell height, the working
// palette the 16 ZX colours (then 0, 7, 8 and 15 in palette mode 1).
std::unique_ptr<TCvBitmap> ConvertZxColorCells(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                               TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                               TCvCellScreen* AScreen);

}  // namespace CvSavePlatformZxSpectrum

// Registers the writers of the platform "ZX Spectrum" in the order of its
// "&Screen:" list. The program's start-up calls it after the "Common" writers.
void RegisterZxSpectrumDestEngines();
