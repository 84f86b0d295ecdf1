#pragma once
// The writers of the platform "Scorpion GMX" (the Scorpion clone's graphics
// memory expansion), both with ZX colours and ZX attribute rules, each
// writing one file "c":
//   "640x200x4": 32768 bytes, no header. Bytes 0..15999: 200 lines of 80
//     bytes, bit 7 the leftmost pixel, a set bit the cell's ink; 384 zero
//     bytes; bytes 16384..32383: one ZX attribute per 8 x 1 cell (line y,
//     cell c at 16384 + y * 80 + c); 384 bytes of 0x47.
//   "160x200x4": 16128 bytes: the 128-byte header, then 200 lines of 80
//     bytes, one byte per pixel pair: bits 3-5 the colour of the left pixel,
//     bits 0-2 that of the right one, bit 6 bright for both.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"

namespace CvSavePlatformScorpionGMX {

// --- Options ---

// The 640 mode's fixed size and display: 640 x 200 pixels of 1:2, "Linear"
// ZX colours.
class TCvScorpionGMX640EngineOptions : public TCvDestEngineOptions {
public:
  TCvScorpionGMX640EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 200); }
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
};

// What the 640 engine converts with: colour mode, Jarvis-Judice-Ninke at
// 90 %, no block limits, cells of 8 x 1. The working palette is the 16 ZX
// colours (black and white in palette mode 0; 0, 7, 8 and 15 in mode 1).
class TCvScorpionGMX640ColorEngineOptions : public TCvScorpionGMX640EngineOptions {
public:
  TCvScorpionGMX640ColorEngineOptions();
  int32_t GetCellWidth() const override { return 8; }
  void UpdatePalette() override;
};

// The 160 mode: 160 x 200 pixels of 2:1.
class TCvScorpionGMX160EngineOptions : public TCvDestEngineOptions {
public:
  TCvScorpionGMX160EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(160, 200); }
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
};

// Colour mode, Floyd-Steinberg at 90 %, no block limits, cells of 2 x 1
// (the pixel pair sharing one brightness).
class TCvScorpionGMX160ColorEngineOptions : public TCvScorpionGMX160EngineOptions {
public:
  TCvScorpionGMX160ColorEngineOptions();
  int32_t GetCellWidth() const override { return 2; }
  void UpdatePalette() override;
};

// --- Screens over the stream's memory ---

// The 640 x 200 one-bit screen (stride 80, bit 7 the leftmost pixel) with
// its attribute area. While Mirrored is set, cell column C means 79 - C.
class TCvScorpionGMX640Screen : public TCvCellScreen {
public:
  // Clears the pixel half and sets every attribute byte to 0x47. ABits must
  // hold GetDataSize bytes.
  explicit TCvScorpionGMX640Screen(std::span<uint8_t> ABits);
  static constexpr int32_t GetDataSize() { return 32768; }
  static constexpr int32_t AttrOffset = 16384;

  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override;
};

// The 160 x 200 screen of pixel-pair bytes after the header. Two ways to
// write it:
//   direct (black and white): SetPixel(X, Y, V) puts colour 7 * V (0 or 7)
//     into the pixel's field with bright set;
//   paired (colour cells of 2 x 1): SetPixel only notes whether the pixel
//     is ink, in PairState (bit 0 the left pixel of the pair, bit 4 the
//     right one); SetAttr then builds the pair's byte from the attribute's
//     ink, paper and bright and that state.
// Left and right are the pixels' true columns: while Mirrored is set,
// column X means 159 - X and cell column C means 79 - C. Reading pixels or
// attributes back is not supported.
class TCvScorpionGMX160Screen : public TCvCellScreen {
public:
  // Clears all bytes and writes the header. ABits must hold GetDataSize bytes.
  TCvScorpionGMX160Screen(std::span<uint8_t> ABits, bool ADirect);
  static constexpr int32_t GetDataSize() { return 16128; }

  bool Direct() const { return FDirect; }
  uint8_t PairState() const { return FPairState; }

  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override;

private:
  size_t PairOffset(int32_t APhysicalPair, int32_t Y) const;

  bool FDirect;
  uint8_t FPairState = 0;
};

// --- Cell image of the 160 mode ---

// The ZX colour cell image on cells of 2 x 1. A cell's attribute is written
// before its pixels; the byte of a pair needs both, so each cell's
// attribute is written once more after its pixels, rebuilding the byte
// from this cell's pair state. Both writes happen under the image's lock
// in the parallel method, so the pair state never mixes two cells.
class TCvScorpionGMX160ColorImage : public CvSavePlatformZxSpectrumCommon::TCvSpectrumZxColorImage {
public:
  using TCvSpectrumZxColorImage::TCvSpectrumZxColorImage;

  void DitherCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                  TCvCellPalette* ACellPalette, const TCvLinRGBColor& AFactor) override;
  void MapCell(TCvBitmap* ABitmap, TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY, const TRect& ARect,
               TCvCellPalette* ACellPalette) override;
};

// --- Engines ---

class TCvScorpionGMX640Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Scorpion GMX"; }
  std::string GetModeName() const override { return "640x200x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

class TCvScorpionGMX160Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Scorpion GMX"; }
  std::string GetModeName() const override { return "160x200x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformScorpionGMX

// Registers "640x200x4" and then "160x200x4" under "Scorpion GMX". The
// program's start-up calls it with the other ZX family registrations.
void RegisterScorpionGMXDestEngines();
