#pragma once
// The writers of the platform "Timex": the extra screen modes of the Timex
// ZX Spectrum models. The hi-colour mode gives every 8-pixel byte of a line
// its own attribute, stored like a second bitmap; its interlaced variant
// alternates two such screens; the 512-pixel hi-res mode shows one ink
// colour and its complement, also as a two-frame (flicker) picture.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvSavePlatformZXMulticolor.h"

namespace CvSavePlatformTimex {

// The hi-colour file over a 12288-byte buffer: the bitmap as on a standard
// screen, then one attribute per 8 x 1 cell in the bitmap's own line order
// (line y, column c at 6144 + interleaved offset(y) + c).
class TCvTimexExtendedScreen : public CvPlatformZxSpectrum::TCvZxSpectrumColorScreen {
public:
  using TCvZxSpectrumColorScreen::TCvZxSpectrumColorScreen;
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) override;
};

// "Timex" / "256x192x4": stream "scr" (12288 bytes); options and cells of
// the 8 x 1 multicolour writer.
class TCvTimexExtendedEngine : public CvSavePlatformZxSpectrum::TCvZxSpectrumMultiColor1Engine {
public:
  std::string GetPlatformName() const override { return "Timex"; }
  std::string GetModeName() const override { return "256x192x4"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// "Timex" / "256x384x4 Interlaced": the interlaced 8 x 1 multicolour writer
// (stream "lce", 24576 bytes).
class TCvTimexExtendedInterlacedEngine : public CvSavePlatformZxSpectrum::TCvZxSpectrumMultiColor1InterlacedEngine {
public:
  std::string GetPlatformName() const override { return "Timex"; }
  std::string GetModeName() const override { return "256x384x4 Interlaced"; }
};

// Hi-res: always 512 x 192, pixels twice as high as wide.
class TCvTimexMonoEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvTimexMonoEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 192); }
};

// Two-frame hi-res: the dithering to black, gray and white needs no
// palette, so the main palette stays empty.
class TCvTimexMono2EngineOptions : public TCvTimexMonoEngineOptions {
public:
  void UpdatePalette() override;
};

// A 512 x 192 hi-res view over a 12289-byte buffer: even byte columns in
// the first 6144 bytes, odd ones in the next, each in the interleaved line
// order. A set bit is ink (black as written): SetPixel clears the bit for a
// non-zero (white) value; GetPixel answers 1 for a clear bit.
class TCvTimexMonoScreen : public TCvScreen1 {
public:
  explicit TCvTimexMonoScreen(std::span<uint8_t> ABuffer);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AWhite) override;
};

// Two hi-res files of 12289 bytes one after the other. SetPixel's value is
// frame-1 bit * 2 + frame-2 bit, 1 meaning white (the bit cleared).
// GetPixel answers 0.
class TCvTimexMono2Screen : public TCvScreen2 {
public:
  explicit TCvTimexMono2Screen(std::span<uint8_t> ABuffer);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AValue) override;
};

// "Timex" / "512x192x1": stream "scr" (12289 bytes), black and white.
class TCvTimexMonoEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Timex"; }
  std::string GetModeName() const override { return "512x192x1"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// "Timex" / "512x192x2": stream "hgr" (24578 bytes), black, 50 % gray and
// white over two black-and-white frames.
class TCvTimexMono2Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Timex"; }
  std::string GetModeName() const override { return "512x192x2"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformTimex

// Registers the writers of the platform "Timex" in the order of its
// "&Screen:" list.
void RegisterTimexDestEngines();
