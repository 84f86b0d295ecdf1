#pragma once
// Readers of Atari pictures whose size comes from the header or that pack a
// page with runs: GEM bit images (plain, STTT, XIMG, TIMG, HyperPaint,
// Ventura Publisher), uConvert UIMG, Canvas with its band palettes, the
// monochrome run-length pages of STAD, Public Painter, MegaPaint and
// Calamus, PaintShop and Picworks.
//
// Detection proves the stream with a decoding that writes nothing, after
// checking the page against the picture and buffer limits; the first Load
// decodes into a buffer the engine keeps for later Loads. Detection and the
// constructors of the readers that take the size from the header refuse a
// page the data cannot fill even at its format's longest runs
// (CheckPictureFillable), so a few bytes never claim a huge page.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/amiga-atari/CvPlatformAtariSTPages.h"

namespace CvOpenPlatformAtariSTPages {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

// GEM ".img" / ".ximg" in all six variants.
class TCvAtariSTGEMBitImage : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTGEMBitImage(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  CvPlatformAtariSTPages::TCvGemImageVariant Variant() const { return FVariant; }

private:
  CvPlatformAtariSTPages::TCvGemImageVariant FVariant;
  int32_t FPatternLength = 1;
  TCvByteView FData;            // the compressed data
  std::vector<uint8_t> FBuffer;  // decoded plane rows, made by the first Load
};

// uConvert UIMG ".bp*", ".c*": bit-planes, chunky bytes or true colour.
class TCvAtariSTUIMGEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTUIMGEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  void LoadKindPalette(int32_t ACount);

  int32_t FKind = 0;     // palette kind
  int32_t FPacking = 0;  // pixel arrangement
};

// Canvas: a packed ST screen with optional band palettes, one per four lines.
class TCvAtariCanvasEngine : public TCvAtariSTBaseEngine {
public:
  static constexpr int32_t BandCount = 50;
  using TBandPalettes = std::array<TCvByteView, BandCount>;

  std::unique_ptr<TCvBitmap> Load() override;
  // The single palette of the header, or the colours of the band palettes
  // ("Multipalette").
  void SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) override;
  void GetLinePalette(int32_t ALine, TCvPalette256& APalette) override;

  // The run list in AData, for APlanes planes, into the 32000-byte AOutput
  // (or only checked); true when it fills the screen and ends exactly.
  static bool DecodeCanvasRuns(const TCvByteView& AData, int32_t APlanes, uint8_t* AOutput);
  // The length of the band palette data at the start of AData (0 when it is
  // none), the bands' palettes into ABands when given.
  static int64_t ReadCanvasBandPalettes(const TCvByteView& AData, TBandPalettes* ABands);
  // Planes of a resolution word; 0 for an unknown one.
  static int32_t CanvasPlanes(uint16_t AResolution);

protected:
  explicit TCvAtariCanvasEngine(TCvLoadSource& ASource) : TCvAtariSTBaseEngine(ASource) {}
  // Geometry, layout and palette from the 34-byte header.
  void InitCanvasHeader(const TCvByteView& AHeader);
  // The single palette, then "Multipalette" (chosen).
  void AddCanvasVariants();

  TCvByteView FRunData;
  TBandPalettes FBands;
  std::vector<uint8_t> FScreen;
};

// Canvas ".cpt", with band palettes from a ".hbl" file beside it.
class TCvAtariSTCanvasCPTEngine : public TCvAtariCanvasEngine {
public:
  explicit TCvAtariSTCanvasCPTEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Canvas ".ful": band palettes, then the picture, in one file.
class TCvAtariSTCanvasFulEngine : public TCvAtariCanvasEngine {
public:
  explicit TCvAtariSTCanvasFulEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// MegaPaint ".bld": one bit per pixel of any size, packed or not.
class TCvAtariSTMegaPaintEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTMegaPaintEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  bool FPacked = false;
  std::vector<uint8_t> FBuffer;
};

// Public Painter ".cmp": 640 x 400 or 640 x 800, known by its extension.
class TCvAtariSTPublicPainterEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTPublicPainterEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  std::vector<uint8_t> FBuffer;
};

// Calamus raster graphic ".crg".
class TCvAtariSTCalamusRasterGraphicEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTCalamusRasterGraphicEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  std::vector<uint8_t> FBuffer;
};

// PaintShop ".da4": a raw 640 x 800 page.
class TCvAtariSTPaintShopDA4Engine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTPaintShopDA4Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// PaintShop ".psc": a page of any size packed line by line.
class TCvAtariSTPaintShopPSCEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTPaintShopPSCEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  std::vector<uint8_t> FBuffer;
};

// STAD ".pac": a 640 x 400 screen packed by rows or by byte columns.
class TCvAtariSTSTADEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTSTADEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  std::vector<uint8_t> FBuffer;
};

// Picworks ".cp3": a 640 x 400 screen packed in groups of eight bytes.
class TCvAtariSTPicworks : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTPicworks(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

private:
  std::vector<uint8_t> FBuffer;
};

}  // namespace CvOpenPlatformAtariSTPages
