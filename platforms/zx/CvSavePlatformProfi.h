#pragma once
// The writer of the platform "Profi": one ".grf" picture at any size,
// monochrome or with an attribute byte per 8 x 1 cell whose ink and paper
// each take any of 16 colours. The 16 colours are the ZX Spectrum colours
// ("15 colors") or 16 colours chosen from the Profi's 256 and stored in the
// header ("16 from 256 colors").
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

namespace CvSavePlatformProfi {

// ---------------------------------------------------------------------------
// Options

// The size follows the dimension controls (512 x 240 native), pixels 3:4,
// the colour mode.
class TCvProfiEngineOptions : public TCvDestEngineOptions {
public:
  TCvProfiEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 240); }
};

// The options the writer makes: "16 from 256 colors", Jarvis-Judice-Ninke
// at 90 % without the block limits, cells 8 x 1. The full palette is the
// 256 Profi colours for "16 from 256 colors" (the fixed palette picks from
// it) and empty otherwise; the main palette holds the 16 ZX colours for
// "15 colors" and stays empty for "16 from 256 colors" until a conversion
// chooses its colours.
class TCvProfiColorEngineOptions : public TCvProfiEngineOptions {
public:
  TCvProfiColorEngineOptions();
  int32_t GetCellWidth() const override { return 8; }
  void UpdatePalette() override;
};

// ---------------------------------------------------------------------------
// Screen

// The picture area of a colour file (after the header), AWidth x AHeight:
// per line and 8-pixel column a pixel byte (bit 7 leftmost, set = ink) and
// an attribute byte. While Mirrored is set, column X means Width - 1 - X and
// cell column C means cells across - 1 - C. Coordinates outside the picture
// are an internal error.
class TCvProfiColorScreen : public TCvCellScreen {
public:
  TCvProfiColorScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABuffer);

  int32_t CellsAcross() const { return FCellsAcross; }
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AValue) override;
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) override;

private:
  size_t PixelOffset(int32_t X, int32_t Y) const;
  size_t AttrOffset(int32_t ACellX, int32_t ACellY) const;

  int32_t FCellsAcross;
};

// The attribute byte of a cell with paper and ink colour numbers 0..15:
// bits 0-2 ink, 3-5 paper, 6 ink + 8, 7 paper + 8.
uint8_t ProfiAttr(int32_t APaper, int32_t AInk);

// ---------------------------------------------------------------------------
// Candidate lists: TCvCellPaperIncPalette pairs (paper, ink). ANoSolid
// leaves out the one-colour candidates (cell method V2, where a pixel takes
// the nearest colour and a one-colour cell could never beat its two-colour
// cousins).

// Over the 16 ZX colours. The solids (i, i) for 0..7 and 9..15 (8 is black
// again) unless ANoSolid, then the pairs (i, j), i < j, i not 8, whose two
// colours no earlier candidate holds already: 120 candidates. Without
// solids a black-only cell still needs a candidate: (0, 8) comes first,
// then the same pairs (106).
class TCvProfi16ColorPaletteList : public TCvCellPaletteList {
public:
  TCvProfi16ColorPaletteList(const TCvPalette256* APalette, bool ANoSolid);
};

// Black, white and bright white: (0, 0), (7, 7), (15, 15) unless ANoSolid,
// then (0, 7), (0, 15), (7, 15).
class TCvProfi16GrayPaletteList : public TCvCellPaletteList {
public:
  TCvProfi16GrayPaletteList(const TCvPalette256* APalette, bool ANoSolid);
};

// Over the colours of APalette in order: the solids unless ANoSolid, then
// every pair i < j. With AIndexPalette every colour stands as its index
// there (exact sRGB; a colour it lacks is an internal error) and the
// candidates take their colours from it. A palette of one colour has no
// pair: its solid is offered whatever ANoSolid says, so that a flat
// picture still has a candidate.
class TCvProfi256ColorPaletteList : public TCvCellPaletteList {
public:
  TCvProfi256ColorPaletteList(const TCvPalette256* APalette, const TCvPalette256* AIndexPalette, bool ANoSolid);
};

// ---------------------------------------------------------------------------
// Cell images (cells 8 x 1). Pixel 1 is the ink, 0 the paper; the preview
// is a 4-bit bitmap of colour numbers.

// "15 colors": the working palette is the options' 16 ZX colours.
class TCvProfi16ColorImage : public TCvPaperInkCellImage {
public:
  using TCvPaperInkCellImage::TCvPaperInkCellImage;

  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

// "16 from 256 colors": the working palette is the chosen colours; in gray
// the candidates and the preview number the colours of the fixed palette,
// which the file's header holds then.
class TCvProfi256ColorImage : public TCvProfi16ColorImage {
public:
  using TCvProfi16ColorImage::TCvProfi16ColorImage;

  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
};

// ---------------------------------------------------------------------------
// Engine

// "512x240x4": "grf", header and picture area (Convert's W x H); 30848
// bytes at 512 x 240 in colour, 15488 in black and white of "15 colors".
class TCvProfiEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Profi"; }
  std::string GetModeName() const override { return "512x240x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;

private:
  std::unique_ptr<TCvBitmap> ConvertZxColors(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                             TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                             TCvStreamList& AStreams) const;
  std::unique_ptr<TCvBitmap> ConvertProfiColors(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                                TCvStreamList& AStreams) const;
};

}  // namespace CvSavePlatformProfi

// Registers the writer of the platform "Profi".
void RegisterProfiDestEngines();
