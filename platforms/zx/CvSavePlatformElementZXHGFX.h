#pragma once
// The ElementZX HGFX screens: up to eight bit planes of the whole picture,
// no attribute cells, followed by the palette of free 24-bit colours. The
// planar writers and the hold-and-modify writers (which store their 8-bit
// codes as eight planes) share this screen. The planar writers choose up to
// 2^planes colours and dither the whole picture to them; the 512-wide modes
// reuse the 256 x 192 converter and change only their screen.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "platforms/zx/CvPlatformElementZX.h"

namespace CvSavePlatformElementZX {

// Plane p holds bit p of each pixel's value (plane 0 the least significant
// bit): H rows of W / 8 bytes, the leftmost pixel in bit 7. Written only:
// reads answer 0; Mirrored maps X to W - 1 - X.
class TCvElementZXHGFXScreen : public TCvBitmapData {
public:
  // ABits must hold the planes and APaletteCount palette entries (0: the
  // 2^APlaneCount a planar file has; the hold-and-modify files keep 64 after
  // their 8 planes).
  TCvElementZXHGFXScreen(int32_t AWidth, int32_t AHeight, int32_t APlaneCount, std::span<uint8_t> ABits,
                         int32_t APaletteCount = 0);

  int32_t PlaneCount() const { return FPlaneCount; }
  size_t PlaneSize() const { return FPlaneSize; }

  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  // After the last plane: B, G, R of each entry of APalette (only its
  // entries; the rest of the area stays as it is). More entries than the
  // area holds is an internal error.
  void WritePalette(const TCvPalette256& APalette);

private:
  int32_t FPlaneCount;
  int32_t FPaletteCount;
  size_t FPlaneSize;
};

// ---------------------------------------------------------------------------
// Planar writers

// 256 x 192, 8 planes, colour. The working palette is every 24-bit colour;
// the main palette is the last conversion's and stays as it is.
class TCvElementZXHGFX256x192EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvElementZXHGFX256x192EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  void UpdatePalette() override;
  // The most planes the mode stores (and its panel offers).
  virtual int32_t MaxPlaneCount() const { return 8; }
  // The colours of the planes the writer will use.
  int32_t GetMaxFixedColors() const override;
};

// 512 x 192, pixels twice as high as wide.
class TCvElementZXHGFX512x192EngineOptions : public TCvElementZXHGFX256x192EngineOptions {
public:
  TCvElementZXHGFX512x192EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 192); }
};

// 512 x 384, at most 4 planes.
class TCvElementZXHGFX512x384EngineOptions : public TCvElementZXHGFX256x192EngineOptions {
public:
  TCvElementZXHGFX512x384EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 384); }
  int32_t MaxPlaneCount() const override { return 4; }
};

// "256x192x8 HGFX": "hgl". The conversion of all three planar modes: one
// plane is always black and white; gray, the bright corner colours (the
// best four of them by trial for 2 planes in the brute-force mode), colour
// and custom choose up to 2^planes colours.
class TCvElementZXHGFX256x192Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return CvPlatformElementZX::ElementZXPlatformName; }
  std::string GetModeName() const override { return "256x192x8 HGFX"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
  // Adds the zero-filled file of APlaneCount planes to AStreams and returns
  // the screen over it.
  virtual std::unique_ptr<TCvElementZXHGFXScreen> CreateScreen(int32_t APlaneCount, TCvStreamList& AStreams) const;
};

// "512x192x8 HGFX": "hgh".
class TCvElementZXHGFX512x192Engine : public TCvElementZXHGFX256x192Engine {
public:
  std::string GetModeName() const override { return "512x192x8 HGFX"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvElementZXHGFXScreen> CreateScreen(int32_t APlaneCount, TCvStreamList& AStreams) const override;
};

// "512x384x4 HGFX": "shr".
class TCvElementZXHGFX512x384Engine : public TCvElementZXHGFX256x192Engine {
public:
  std::string GetModeName() const override { return "512x384x4 HGFX"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvElementZXHGFXScreen> CreateScreen(int32_t APlaneCount, TCvStreamList& AStreams) const override;
};

}  // namespace CvSavePlatformElementZX
