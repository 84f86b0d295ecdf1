#pragma once
// The writers of the platform "ZX Spectrum Next": three Layer 2 screens of
// one palette index per pixel ("256x192x8", "320x256x8", "640x256x4") and
// two low-resolution screens ("128x96x4 Radastan", "128x96x8").
//
// Palette kinds: "RGB332" is the machine's fixed palette, whose pixel bytes
// are the colour codes themselves (so ".sl2" files then carry no palette);
// "RGB333" chooses up to 256 (or 16) of the 512 nine-bit colours and stores
// them as palette words.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "platforms/zx/CvSavePlatformRadastan.h"

namespace CvSavePlatformZxSpectrumNext {

// --- Screens (written only: reads answer 0; Mirrored maps X to Width - 1 - X)

// 320 x 256, stored column by column: pixel (X, Y) is byte X * 256 + Y.
class TCvZxSpectrumNext320x256Screen : public TCvBitmapData {
public:
  explicit TCvZxSpectrumNext320x256Screen(std::span<uint8_t> ABits);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// 640 x 256, two pixels a byte in byte columns: pixel (X, Y) is in byte
// (X div 2) * 256 + Y, an even X in the high nibble.
class TCvZxSpectrumNext640x256x4Screen : public TCvBitmapData {
public:
  explicit TCvZxSpectrumNext640x256x4Screen(std::span<uint8_t> ABits);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// --- Options

// Palette kind RGB333, colour mode. The main palette: black and white in
// mode 0; the grays of the kind in mode 1; the 256 fixed colours in other
// modes of RGB332 (empty with RGB333, which chooses its colours). With
// RGB333 the full palette is the 512 colours the custom editor offers.
class TCvZxSpectrumNextEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvZxSpectrumNextEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  void UpdatePalette() override;
};

class TCvZxSpectrumNext320x256EngineOptions : public TCvZxSpectrumNextEngineOptions {
public:
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 256); }
};

// Pixels twice as high as wide.
class TCvZxSpectrumNext640x256x4EngineOptions : public TCvZxSpectrumNextEngineOptions {
public:
  TCvZxSpectrumNext640x256x4EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 256); }
};

class TCvZxSpectumNextLoRes4EngineOptions : public CvSavePlatformRadastan::TCvRadastanEngineOptions {};

// Native 128 x 96, colour mode, Floyd-Steinberg.
class TCvZxSpectumNextLoRes8EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvZxSpectumNextLoRes8EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(128, 96); }
};

// --- Engines

class TCvZxSpectrumNextBaseEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override;
};

// "256x192x8": "nxi" 49664 (256 palette words, then the pixels); with RGB332
// also "sl2" 49152, the same pixels (listed first).
class TCvZxSpectrumNext256x192x8Engine : public TCvZxSpectrumNextBaseEngine {
public:
  std::string GetModeName() const override { return "256x192x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// "320x256x8": "sl2" 81920 with RGB332, 82432 (256 palette words last) with RGB333.
class TCvZxSpectrumNext320x256x8Engine : public TCvZxSpectrumNextBaseEngine {
public:
  std::string GetModeName() const override { return "320x256x8"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// "640x256x4": "sl2" 81952, 16 colours of RGB333 (16 palette words last).
class TCvZxSpectrumNext640x256x4Engine : public TCvZxSpectrumNextBaseEngine {
public:
  std::string GetModeName() const override { return "640x256x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// "128x96x4 Radastan": the Radastan screen ("rad", 6160 bytes).
class TCvZxSpectumNextLoRes4Engine : public TCvZxSpectrumNextBaseEngine {
public:
  std::string GetModeName() const override { return "128x96x4 Radastan"; }
  int32_t GetPreviewZoom() const override { return 2; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// "128x96x8": "slr" 12288, one RGB332 code per pixel, rows from the top.
class TCvZxSpectumNextLoRes8Engine : public TCvZxSpectrumNextBaseEngine {
public:
  std::string GetModeName() const override { return "128x96x8"; }
  int32_t GetPreviewZoom() const override { return 2; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformZxSpectrumNext

// Registers the writers of the platform "ZX Spectrum Next" in the order of
// its "&Screen:" list.
void RegisterZxSpectrumNextDestEngines();
