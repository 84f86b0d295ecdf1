#pragma once
// The ElementZX hold-and-modify screens: the 8-plane HGFX layout whose pixel
// values are hold-and-modify codes (a set of one of 64 base colours, or a
// change of one channel of the colour to the left), followed by the 64 base
// colours. Every row starts with a set, so rows stand on their own.
#include <atomic>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXHGFX.h"

namespace CvSavePlatformElementZX {

// 256 x 192, the colour mode; everything else as the defaults.
class TCvElementZXHGFXHAM256x192EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvElementZXHGFXHAM256x192EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
};

// "256x192x8 HGFX HAM": "ham", 49344 bytes.
class TCvElementZXHGFXHAM256x192Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return CvPlatformElementZX::ElementZXPlatformName; }
  std::string GetModeName() const override { return "256x192x8 HGFX HAM"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;

protected:
  // Adds the zero-filled "ham" stream of the mode's size; the 8-plane screen
  // over it with room for the 64 base colours.
  virtual std::unique_ptr<TCvElementZXHGFXScreen> CreateScreen(TCvStreamList& AStreams) const;
  std::unique_ptr<TCvElementZXHGFXScreen> CreateScreenOfSize(TCvStreamList& AStreams, int32_t AWidth,
                                                             int32_t AHeight) const;
};

// "512x192x8 HGFX HAM": "ham", 98496 bytes; the options of the planar
// 512 x 192 mode.
class TCvElementZXHGFXHAM512x192Engine : public TCvElementZXHGFXHAM256x192Engine {
public:
  std::string GetModeName() const override { return "512x192x8 HGFX HAM"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;

protected:
  std::unique_ptr<TCvElementZXHGFXScreen> CreateScreen(TCvStreamList& AStreams) const override;
};

}  // namespace CvSavePlatformElementZX
