#pragma once
// The writers of the platform "ATM Turbo":
//   "320x200x4": 16 of the 64 colours per pixel; converts for the preview
//     and picture export only, no native file.
//   "640x200x4": the multicolour mode, one pair of the 16 palette colours
//     per 8 x 1 cell, written as a ".grf" file (see CvPlatformATMTurbo.h)
//     of up to 1024 x 255 pixels.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformATMTurbo {

// --- Options ---

// "320x200x4": colour, 90 % error diffusion, 320 x 200 by default, any size.
class TCvATMEngineOptions : public TCvDestEngineOptions {
public:
  TCvATMEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
  // The full palette := the 64 colours (what the custom palette editor offers).
  void UpdatePalette() override;
};

// "640x200x4": pixels of 1:2, colour, Jarvis-Judice-Ninke at 90 %, both
// block limits off, cells of 8 x 1; up to 1024 x 255, the width a multiple of 8.
class TCvATMMultiColorEngineOptions : public TCvDestEngineOptions {
public:
  TCvATMMultiColorEngineOptions();
  uint64_t GetMaxSize() const override { return CvMakePair(1024, 255); }
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 200); }
  int32_t GetCellWidth() const override { return 8; }
  void SetWidth(int32_t AValue) override;
  void UpdatePalette() override;
};

// The 64 colours of the machine, index R * 16 + G * 4 + B.
std::unique_ptr<TCvPalette256> MakeATMPalette();

// --- The multicolour screen over a ".grf" buffer ---

// A view over the file from offset 132: pixel bytes (cells of them), then
// room for the packed pairs (cells bytes), then the attribute bytes (cells
// of them), each area column by column. While Mirrored is set, column X
// means Width - 1 - X and cell column C means cells across - 1 - C.
class TCvATMMultiColorScreen : public TCvCellScreen {
public:
  // Clears the pixels and sets every attribute to that of (APaper, AInk).
  // ABuffer must hold 3 x cells bytes.
  TCvATMMultiColorScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABuffer, int32_t APaper,
                         int32_t AInk);

  int32_t CellsAcross() const { return FCellsAcross; }
  int32_t Cells() const { return FCells; }

  int32_t GetPixel(int32_t X, int32_t Y) const override;
  // AColor 1 sets the bit (ink), any other value clears it.
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetAttr(int32_t ACellX, int32_t Y) const override;
  void SetAttr(int32_t ACellX, int32_t Y, int32_t AAttr) override;
  // Packs the attribute bytes into (count, value) pairs right after the
  // pixels; the bytes the pixels and the pairs take. The attribute area is
  // used up: call once, after the conversion.
  int32_t Pack();

private:
  size_t AttrOffset(int32_t ACellX, int32_t Y) const;

  int32_t FCellsAcross;
  int32_t FCells;
};

// --- Cell candidates and the cell image ---

// The candidates for the colours of APalette: one per colour (unless
// ANoSolid, yet always when there are fewer than two colours, so that a
// cell has a candidate), then every pair i < j as paper i, ink j. With
// AMapPalette every colour is first looked up there (an absent one is an
// internal error) and the candidates index AMapPalette.
class TCvATMMultiColorPaletteList : public TCvCellPaletteList {
public:
  TCvATMMultiColorPaletteList(const TCvPalette256* APalette, const TCvPalette256* AMapPalette, bool ANoSolid);
};

// Cells of 8 x 1 with a paper and an ink from the palette; in gray (the
// options' gray-palette flag) the colours are those of the fixed palette.
class TCvATMMultiColorImage : public TCvPaperInkCellImage {
public:
  using TCvPaperInkCellImage::TCvPaperInkCellImage;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

// --- Engines ---

class TCvATMEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ATM Turbo"; }
  std::string GetModeName() const override { return "320x200x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The preview only: AStreams stays as it was. The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

class TCvATMMultiColorEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ATM Turbo"; }
  std::string GetModeName() const override { return "640x200x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // One stream "grf". The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformATMTurbo

// Registers "320x200x4" and then "640x200x4" under "ATM Turbo".
void RegisterATMTurboDestEngines();
