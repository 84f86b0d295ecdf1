#pragma once
// What the ZX writers share: the options base of every ZX mode, the
// candidate colour pairs of a cell, and the cell image that writes ZX
// attributes, ZX pixels and a 16-colour preview.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformZxSpectrumCommon {

// The options base of every ZX writer: always the native 256 x 192 with
// 8 x 8 cells. It builds no palette; the modes set their defaults and
// override UpdatePalette.
class TCvZxSpectrumEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  int32_t GetCellWidth() const override { return 8; }
  int32_t GetCellHeight() const override { return 8; }
};


// Whether the colour usage allows pairs from the dark half (0..7) or from
// the bright half (8..15).
bool ZxUsageAllowsDark(TCvColorUsage AUsage);
bool ZxUsageAllowsBright(TCvColorUsage AUsage);

// Candidate lists. Every candidate is a TCvCellPaperIncPalette (paper first,
// ink second) of colour numbers indexing APalette, which must hold the 16 ZX
// colours. Order matters: the cell search keeps the first of equal errors.

// Solids (i, i) unless ANoSolid (dark ones, then bright ones, as the usage
// allows), then the pairs p < q inside the dark half, then inside the bright half.
class TCvZxSpectrumColorPaletteList : public TCvCellPaletteList {
public:
  TCvZxSpectrumColorPaletteList(TCvColorUsage AColorUsage, const TCvPalette256* APalette, bool ANoSolid);
};

// Solids 0..15 unless ANoSolid, then every pair p < q of 0..15 (across halves).
class TCvZxSpectrumColorNoFlashPaletteList : public TCvCellPaletteList {
public:
  TCvZxSpectrumColorNoFlashPaletteList(const TCvPalette256* APalette, bool ANoSolid);
};

// (0, 0), (7, 7), (15, 15) unless ANoSolid, then (0, 7), (8, 15); the usage
// is not consulted.
class TCvZxSpectrumGrayPaletteList : public TCvCellPaletteList {
public:
  TCvZxSpectrumGrayPaletteList(TCvColorUsage AColorUsage, const TCvPalette256* APalette, bool ANoSolid);
};

// (0, 0), (7, 7), (15, 15) unless ANoSolid, then (0, 7), (7, 15), (0, 15).
class TCvZxSpectrumGrayNoFlashPaletteList : public TCvCellPaletteList {
public:
  TCvZxSpectrumGrayNoFlashPaletteList(const TCvPalette256* APalette, bool ANoSolid);
};

// The ZX colour cell image: cells 8 wide, paper and ink from one half of the
// 16 colours. Made with TCvCellImage's constructor (8, the options' cell
// height, the picture, the options). The options' main palette must hold
// the 16 ZX colours when Convert runs (SetZxPalette).
class TCvSpectrumZxColorImage : public TCvPaperInkCellImage {
public:
  using TCvPaperInkCellImage::TCvPaperInkCellImage;

  // The colour usage comes from AOptions, then the cell conversion runs.
  // AScreen is usually a CvPlatformZxSpectrum::TCvZxSpectrumColorScreen, or null.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvCellScreen* AScreen) override;
  // Palette mode "Gray": AOptions (the conversion's own copy) gets the gray
  // palette flag, the usage is "Dark and bright", and the plain cell
  // conversion runs with the gray candidates.
  virtual std::unique_ptr<TCvBitmap> ConvertGray(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 TCvDestProgress* AProgress, TCvCellScreen* AScreen);

  TCvColorUsage ColorUsage() const { return FColorUsage; }

  // Dark-only usages with error diffusion on a colour picture: no pixel may
  // be brighter than dark white.
  void Prepare() override;
  // A 4-bit bitmap over the main palette; pixel values are colour numbers.
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  // The gray or colour list for the usage, without solids for method V2.
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  // Paper or ink colour number, bright under the forcing usage.
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;

protected:
  // The ZX attribute of the candidate (BRIGHT forced by the usage
  // "Dark only but force set bright bit").
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
  TCvColorUsage FColorUsage = TCvColorUsage::cuDarkAndBright;
};

}  // namespace CvSavePlatformZxSpectrumCommon
