#pragma once
// Multicolour screens of the platform "ZX Spectrum": every 8-pixel byte of
// a line ("mlt", "mc") or of two lines ("ifl") has its own attribute, so
// colour clash happens on 8 x 1 or 8 x 2 cells. The interlaced 8 x 1 writer
// is not listed on this platform; the Timex writers build on it.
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

// 8 x 1 cells: "Linear" colours, colour mode, no error limits at the cell
// edges, Jarvis-Judice-Ninke diffusion. The working palette is the 16 ZX
// colours (0, 7, 8 and 15 in palette mode 1).
class TCvZxSpectrumMultiColor1EngineOptions : public CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions {
public:
  TCvZxSpectrumMultiColor1EngineOptions();
  int32_t GetCellHeight() const override { return 1; }
  void UpdatePalette() override;
};

// 8 x 2 cells, otherwise as 8 x 1.
class TCvZxSpectrumMultiColor2EngineOptions : public TCvZxSpectrumMultiColor1EngineOptions {
public:
  int32_t GetCellHeight() const override { return 2; }
};

// 8 x 1 cells on a 256 x 384 picture shown as two interlaced screens, so
// its pixels are twice as wide as high.
class TCvZxSpectrumMultiColor1EngineInterlacedOptions : public TCvZxSpectrumMultiColor1EngineOptions {
public:
  TCvZxSpectrumMultiColor1EngineInterlacedOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 384); }
};

// The "mc" file over a 12288-byte buffer: the bitmap in plain line order
// (line y at y * 32), then the per-line attributes.
class TCvZxSpectrumMulticolor1Screen : public CvPlatformZxSpectrum::TCvZxSpectrumColorScreen {
public:
  using TCvZxSpectrumColorScreen::TCvZxSpectrumColorScreen;
  // The picture of AScreen (an "mlt" buffer): its lines moved to plain
  // order, its 6144 attribute bytes as they are.
  void CopyFromScreen(const CvPlatformZxSpectrum::TCvZxSpectrumColorScreen& AScreen);
};

// The 24576-byte interlaced 8 x 1 file: picture line y is line y div 2 of
// half y and 1 (at 0 or 12288); each half is an interleaved bitmap followed
// by its attributes laid out like a second bitmap. Cells are one line high,
// so the cell row is the picture line. Only written: GetPixel and GetAttr
// answer 0.
class TCvZxSpectrumMultiColor1InterlacedScreen : public TCvCellScreen {
public:
  TCvZxSpectrumMultiColor1InterlacedScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABuffer);

  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AInk) override;
  int32_t GetAttr(int32_t, int32_t) const override { return 0; }
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) override;
};

// "256x192x4 Multicolor 8x1": streams "mlt" and "mc" (12288 bytes each).
class TCvZxSpectrumMultiColor1Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::string GetModeName() const override { return "256x192x4 Multicolor 8x1"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// "256x192x4 Multicolor 8x2": stream "ifl" (9216 bytes).
class TCvZxSpectrumMultiColor2Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::string GetModeName() const override { return "256x192x4 Multicolor 8x2"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// "256x192x4 Multicolor 8x1 Interlaced": stream "lce" (24576 bytes).
class TCvZxSpectrumMultiColor1InterlacedEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::string GetModeName() const override { return "256x192x4 Multicolor 8x1 Interlaced"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformZxSpectrum
