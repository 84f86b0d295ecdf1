#pragma once
// The writers of the platform "ZX Spectrum Spectra": 256 x 192 screens with
// attribute cells 8 pixels wide and 8, 4, 2 or 1 lines high, in four colour
// kinds (15 or 64 colours, one or two attribute bytes per cell), written as
// one ".bin" memory image with the "PS" trailer; and the same with cells 4
// pixels wide, where one attribute byte serves two neighbouring cells.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "reduction/CvDoubleCellImage.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZXSpectra.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"

namespace CvSavePlatformZXSpectra {

using CvSavePlatformZxSpectrumCommon::TCvSpectrumZxColorImage;
using CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions;

// Whether APaletteType is one of the four Spectra kinds, and what it means.
bool IsSpectraKind(TCvPaletteType APaletteType);
bool SpectraKindIs64(TCvPaletteType APaletteType);
bool SpectraKindIsDouble(TCvPaletteType APaletteType);

// The trailer into the last 3 bytes of AStream (already of its final size):
// the height code of ACellHeight, bit 2 for the 64-colour kinds, bit 3 for
// the double-set kinds, bit 7 for 4-pixel cells. A cell height other than
// 8, 4, 2 or 1 raises an exception with an empty message.
void WriteSpectraTrailer(TCvStream& AStream, TCvPaletteType APaletteType, int32_t ACellHeight, bool AFourWide);

// ---------------------------------------------------------------------------
// Screens: 256 x 192 views over a stream's buffer. While Mirrored is set, X
// means 255 - X and cell column C means 31 - C (8-pixel cells) or 63 - C
// (4-pixel cells).

// The black-and-white file: value 0 sets the pixel's bit (INK), any other
// value clears it; GetPixel answers 1 - bit.
class TCvZxSpectrumSpectraBWScreen : public TCvScreen1 {
public:
  explicit TCvZxSpectrumSpectraBWScreen(std::span<uint8_t> ABuffer);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AValue) override;
};

// The pixels of a colour file: 1 = INK sets the bit.
class TCvZxSpectrumSpectraColorScreen : public TCvCellScreen {
public:
  explicit TCvZxSpectrumSpectraColorScreen(std::span<uint8_t> ABuffer);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AInk) override;
};

// The attributes of one layout: cell width 8 or 4, cell height 8, 4, 2 or 1,
// 15 or 64 colours, one or two attribute sets. What SetAttr takes:
//   8 wide, 15 colours, one set: the finished ZX attribute byte;
//   8 wide, 15 colours, two sets: paper shl 4 OR ink;
//   8 wide, 64 colours: paper shl 8 OR ink (one set: any paper above 0 is
//     the gray 42 of bit 6);
//   4 wide, 15 colours, one set: (ink AND 7) OR $40 when bright;
//   4 wide, 15 colours, two sets: ink shl 8 OR paper;
//   4 wide, 64 colours, two sets: the ink.
// The 4-pixel forms write their cell's half of the shared byte and keep the
// other half and bit 7. GetAttr answers the stored byte of the 8-pixel
// 15-colour single-set layouts and 0 for the others. The buffer must hold
// the layout (an internal error otherwise), as must be the combination
// (4 pixels wide with 64 colours in one set has no writer).
class TCvZxSpectrumSpectraColorCellScreen : public TCvZxSpectrumSpectraColorScreen {
public:
  TCvZxSpectrumSpectraColorCellScreen(std::span<uint8_t> ABuffer, int32_t ACellWidth, int32_t ACellHeight,
                                      int32_t AColors, int32_t ASets);
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) override;

  int32_t CellWidth() const { return FCellWidth; }
  int32_t CellHeight() const { return FCellHeight; }
  int32_t Colors() const { return FColors; }
  int32_t Sets() const { return FSets; }

private:
  uint8_t& Attr(int32_t ACellRow, int32_t AColumn, int32_t ASet) const;
  // The 3-bit colour and bit 6 of a 4-pixel cell into its half of AByte.
  static void PutHalf(uint8_t& AByte, bool ALeft, int32_t AColor, bool ABright);

  int32_t FCellWidth;
  int32_t FCellHeight;
  int32_t FColors;
  int32_t FSets;
};

// The layouts by name: cell width, cell height, colours, attribute sets.
template <int32_t W, int32_t H, int32_t K, int32_t S>
class TCvZxSpectrumSpectraColorScreenOf : public TCvZxSpectrumSpectraColorCellScreen {
public:
  explicit TCvZxSpectrumSpectraColorScreenOf(std::span<uint8_t> ABuffer)
      : TCvZxSpectrumSpectraColorCellScreen(ABuffer, W, H, K, S) {}
};

using TCvZxSpectrumSpectraColor8x8x15x1Screen = TCvZxSpectrumSpectraColorScreenOf<8, 8, 15, 1>;
using TCvZxSpectrumSpectraColor8x8x15x2Screen = TCvZxSpectrumSpectraColorScreenOf<8, 8, 15, 2>;
using TCvZxSpectrumSpectraColor8x8x64x1Screen = TCvZxSpectrumSpectraColorScreenOf<8, 8, 64, 1>;
using TCvZxSpectrumSpectraColor8x8x64x2Screen = TCvZxSpectrumSpectraColorScreenOf<8, 8, 64, 2>;
using TCvZxSpectrumSpectraColor8x4x15x1Screen = TCvZxSpectrumSpectraColorScreenOf<8, 4, 15, 1>;
using TCvZxSpectrumSpectraColor8x4x15x2Screen = TCvZxSpectrumSpectraColorScreenOf<8, 4, 15, 2>;
using TCvZxSpectrumSpectraColor8x4x64x1Screen = TCvZxSpectrumSpectraColorScreenOf<8, 4, 64, 1>;
using TCvZxSpectrumSpectraColor8x4x64x2Screen = TCvZxSpectrumSpectraColorScreenOf<8, 4, 64, 2>;
using TCvZxSpectrumSpectraColor8x2x15x1Screen = TCvZxSpectrumSpectraColorScreenOf<8, 2, 15, 1>;
using TCvZxSpectrumSpectraColor8x2x15x2Screen = TCvZxSpectrumSpectraColorScreenOf<8, 2, 15, 2>;
using TCvZxSpectrumSpectraColor8x2x64x1Screen = TCvZxSpectrumSpectraColorScreenOf<8, 2, 64, 1>;
using TCvZxSpectrumSpectraColor8x2x64x2Screen = TCvZxSpectrumSpectraColorScreenOf<8, 2, 64, 2>;
using TCvZxSpectrumSpectraColor8x1x15x1Screen = TCvZxSpectrumSpectraColorScreenOf<8, 1, 15, 1>;
using TCvZxSpectrumSpectraColor8x1x15x2Screen = TCvZxSpectrumSpectraColorScreenOf<8, 1, 15, 2>;
using TCvZxSpectrumSpectraColor8x1x64x1Screen = TCvZxSpectrumSpectraColorScreenOf<8, 1, 64, 1>;
using TCvZxSpectrumSpectraColor8x1x64x2Screen = TCvZxSpectrumSpectraColorScreenOf<8, 1, 64, 2>;
using TCvZxSpectrumSpectraColor4x8x15x1Screen = TCvZxSpectrumSpectraColorScreenOf<4, 8, 15, 1>;
using TCvZxSpectrumSpectraColor4x8x15x2Screen = TCvZxSpectrumSpectraColorScreenOf<4, 8, 15, 2>;
using TCvZxSpectrumSpectraColor4x8x64x2Screen = TCvZxSpectrumSpectraColorScreenOf<4, 8, 64, 2>;
using TCvZxSpectrumSpectraColor4x4x15x1Screen = TCvZxSpectrumSpectraColorScreenOf<4, 4, 15, 1>;
using TCvZxSpectrumSpectraColor4x4x15x2Screen = TCvZxSpectrumSpectraColorScreenOf<4, 4, 15, 2>;
using TCvZxSpectrumSpectraColor4x4x64x2Screen = TCvZxSpectrumSpectraColorScreenOf<4, 4, 64, 2>;
using TCvZxSpectrumSpectraColor4x2x15x1Screen = TCvZxSpectrumSpectraColorScreenOf<4, 2, 15, 1>;
using TCvZxSpectrumSpectraColor4x2x15x2Screen = TCvZxSpectrumSpectraColorScreenOf<4, 2, 15, 2>;
using TCvZxSpectrumSpectraColor4x2x64x2Screen = TCvZxSpectrumSpectraColorScreenOf<4, 2, 64, 2>;
using TCvZxSpectrumSpectraColor4x1x15x1Screen = TCvZxSpectrumSpectraColorScreenOf<4, 1, 15, 1>;
using TCvZxSpectrumSpectraColor4x1x15x2Screen = TCvZxSpectrumSpectraColorScreenOf<4, 1, 15, 2>;
using TCvZxSpectrumSpectraColor4x1x64x2Screen = TCvZxSpectrumSpectraColorScreenOf<4, 1, 64, 2>;

// ---------------------------------------------------------------------------
// Candidate lists of the 64-colour kinds, pairs (paper, ink) of colour
// numbers G * 16 + R * 4 + B of APalette (the 64 colours). ANoSolid leaves
// the one-colour cells out (cell method V2 and ordered dithering).

// Kind 38, colour: (0, 0), (42, 42) unless ANoSolid; (0, i) for i = 1..63;
// (42, j) for j = 1..63 except 42. One byte can show no other paper.
class TCvZxSpectrumSpectra64ColorS1PaletteList : public TCvCellPaletteList {
public:
  TCvZxSpectrumSpectra64ColorS1PaletteList(const TCvPalette256* APalette, bool ANoSolid);
};

// Kind 38, gray: (0, 0), (42, 42) unless ANoSolid; then (0, 21), (0, 42),
// (0, 63), (42, 0), (42, 21), (42, 63).
class TCvZxSpectrumSpectra64GrayS1PaletteList : public TCvCellPaletteList {
public:
  TCvZxSpectrumSpectra64GrayS1PaletteList(const TCvPalette256* APalette, bool ANoSolid);
};

// Kind 39, colour: (i, i) for i = 0..63 unless ANoSolid; then every
// (p, q) with p < q, p ascending, then q ascending.
class TCvZxSpectrumSpectra64ColorS2PaletteList : public TCvCellPaletteList {
public:
  TCvZxSpectrumSpectra64ColorS2PaletteList(const TCvPalette256* APalette, bool ANoSolid);
};

// Kind 39, gray: the solids of 0, 21, 42, 63 unless ANoSolid, then every
// pair of the four in ascending order.
class TCvZxSpectrumSpectra64GrayS2PaletteList : public TCvCellPaletteList {
public:
  TCvZxSpectrumSpectra64GrayS2PaletteList(const TCvPalette256* APalette, bool ANoSolid);
};

// ---------------------------------------------------------------------------
// Cell images of the 8-pixel cells. Kind 36 is the ZX colour image as it
// is. The writers run these with colour usage 0, so the preview pixels are
// the chosen colour numbers.

// Kind 37: any pair of the 16 colours; SetAttr gets paper shl 4 OR ink.
class TCvZxSpectrumSpectraColor15Image : public TCvSpectrumZxColorImage {
public:
  using TCvSpectrumZxColorImage::TCvSpectrumZxColorImage;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

// Kind 38: an 8-bit preview over the 64 colours; SetAttr gets paper shl 8 OR ink.
class TCvZxSpectrumSpectraColor64x1Image : public TCvSpectrumZxColorImage {
public:
  using TCvSpectrumZxColorImage::TCvSpectrumZxColorImage;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

// Kind 39: any pair of the 64 colours.
class TCvZxSpectrumSpectraColor64x2Image : public TCvZxSpectrumSpectraColor64x1Image {
public:
  using TCvZxSpectrumSpectraColor64x1Image::TCvZxSpectrumSpectraColor64x1Image;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
};

// Kind 37 with 1-line cells: the file has room for two attribute sets of
// 1-line cells only down to line 127; lines 128..191 have 2-line cells.
// Made with cells 8 x 2 (the base bookkeeping then fits the larger cells);
// the conversions walk 32 columns by 160 rows of cells: rows 0..127 are
// lines 0..127, row r >= 128 covers lines 2r - 128 and 2r - 127.
class TCvZxSpectrumSpectraColor8x1x15x2Image : public TCvZxSpectrumSpectraColor15Image {
public:
  static constexpr int32_t MixedRows = 160;

  using TCvZxSpectrumSpectraColor15Image::TCvZxSpectrumSpectraColor15Image;
  // Left 8 * ACellX, 8 wide; line ACellY and height 1 below row 128, else
  // line 2 * ACellY - 128 and height 2. Outside the grid: an internal error.
  TRect GetCellRect(int32_t ACellX, int32_t ACellY) const;
  void ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) override;
  void ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen* AScreen, TCvBitmap* ABitmap) override;
  void ConvertCellV2(int32_t ACellX, int32_t ACellY) override;
};

// Kind 39 with 1-line cells: the mixed rows over the 64 colours.
class TCvZxSpectrumSpectraColor8x1x64x2Image : public TCvZxSpectrumSpectraColor8x1x15x2Image {
public:
  using TCvZxSpectrumSpectraColor8x1x15x2Image::TCvZxSpectrumSpectraColor8x1x15x2Image;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

// ---------------------------------------------------------------------------
// Cells 4 pixels wide. In the 15-colour kinds the two cells of an attribute
// byte share its brightness bit(s), so the pair takes its colours from one
// half of the palette (one "layer" of candidates) and each cell picks its
// own candidate inside it. The 64-colour kind gives every cell a byte of
// its own, with a black paper. Lists hold the same candidates for cell
// methods V1 and V2.

// Kind 36: black paper with each colour of one half, b = 0 (ADark) or 8:
// colour (b, b + i) for i = 0..7; gray (b, b) and (b, b + 7).
class TCvSpectrumSpectraColor4xNx15x1PaletteList : public TCvCellPaletteList {
public:
  TCvSpectrumSpectraColor4xNx15x1PaletteList(const TCvPalette256* APalette, bool ADark, bool AGray);
};

// Kind 37: papers of one half, inks of one half. Colour with both halves
// alike: the 8 solids, then every (p, q), p < q (36); halves apart: every
// (p, q), paper outer (64). Gray: black, the half gray and white of the
// halves (3 or 4 candidates).
class TCvSpectrumSpectraColor4xNx15x2PaletteList : public TCvCellPaletteList {
public:
  TCvSpectrumSpectraColor4xNx15x2PaletteList(const TCvPalette256* APalette, bool APaperBright, bool AInkBright,
                                             bool AGray);
};

// Kind 39: black paper with any of the 64 colours, (0, i) for i = 0..63.
class TCvZxSpectrumSpectraHalf64ColorS2PaletteList : public TCvCellPaletteList {
public:
  explicit TCvZxSpectrumSpectraHalf64ColorS2PaletteList(const TCvPalette256* APalette);
};

// Kind 39, gray: (0, 0), (0, 21), (0, 42), (0, 63).
class TCvZxSpectrumSpectraHalf64GrayS2PaletteList : public TCvCellPaletteList {
public:
  explicit TCvZxSpectrumSpectraHalf64GrayS2PaletteList(const TCvPalette256* APalette);
};

// Kind 36: two layers (dark, bright) with colour usage 0, otherwise the one
// half the usage allows. The attribute takes bit 6 for a bright ink and
// under "Dark only but force set bright bit", which also brightens the
// preview. The paired cells run V1 unless the dithering is ordered.
class TCvSpectrumSpectraColor4xNx15x1Image : public TCvDoubleCellImage {
public:
  using TCvDoubleCellImage::TCvDoubleCellImage;
  // The colour usage from AOptions, then the paired conversion.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvCellScreen* AScreen) override;
  std::unique_ptr<TCvCellPaletteList> CreateLayerPaletteList(int32_t AIndex) override;
  // Gray flag on in AOptions, colour usage 0.
  virtual std::unique_ptr<TCvBitmap> ConvertGray(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 TCvDestProgress* AProgress, TCvCellScreen* AScreen);
  int32_t GetPaletteListCount() override;
  TCvColorUsage ColorUsage() const { return FColorUsage; }

  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY, TCvCellPalette* ACellPalette) override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;

private:
  TCvColorUsage FColorUsage = TCvColorUsage::cuDarkAndBright;
};

// Kind 37: four layers by paper half and ink half, 0 (dark, dark),
// 1 (dark, bright), 2 (bright, dark), 3 (bright, bright); SetAttr gets ink
// shl 8 OR paper. Runs V1 unless the dithering is ordered.
class TCvSpectrumSpectraColor4xNx15x2Image : public TCvDoubleCellImage {
public:
  using TCvDoubleCellImage::TCvDoubleCellImage;
  std::unique_ptr<TCvCellPaletteList> CreateLayerPaletteList(int32_t AIndex) override;
  // Gray flag on in AOptions, then Convert.
  virtual std::unique_ptr<TCvBitmap> ConvertGray(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 TCvDestProgress* AProgress, TCvCellScreen* AScreen);
  int32_t GetPaletteListCount() override { return 4; }

  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY, TCvCellPalette* ACellPalette) override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
};

// Kind 37 with 1-line cells: made with cells 4 x 2; walks 64 columns by the
// 160 mixed rows of the file (rows 0..127 are lines 0..127, row r >= 128
// covers lines 2r - 128 and 2r - 127), pair by pair.
class TCvZxSpectrumSpectraColor4x1x15x2Image : public TCvSpectrumSpectraColor4xNx15x2Image {
public:
  static constexpr int32_t MixedRows = 160;

  using TCvSpectrumSpectraColor4xNx15x2Image::TCvSpectrumSpectraColor4xNx15x2Image;
  // Left 4 * ACellX, 4 wide, on the row's lines. Outside the grid: an internal error.
  TRect GetCellRect(int32_t ACellX, int32_t ACellY) const;
  void ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) override;
  void ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen* AScreen, TCvBitmap* ABitmap) override;
  // The pair whose first cell is ACellX (even).
  void ConvertCellV2(int32_t ACellX, int32_t ACellY) override;
};

// Kind 39 with 1-line cells: the mixed rows with one layer, the black-paper
// pairs of the 64 colours; SetAttr gets paper shl 8 OR ink.
class TCvZxSpectrumSpectraColor4x1x64x2Image : public TCvZxSpectrumSpectraColor4x1x15x2Image {
public:
  using TCvZxSpectrumSpectraColor4x1x15x2Image::TCvZxSpectrumSpectraColor4x1x15x2Image;
  int32_t GetPaletteListCount() override { return 1; }
  std::unique_ptr<TCvCellPaletteList> CreateLayerPaletteList(int32_t AIndex) override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY, TCvCellPalette* ACellPalette) override;
};

// Pairs AFirst..ALast of the mixed rows (numbered row after row) of method V2.
class TCvZxSpectrumSpectraColor4x1x15x2ImageV2Job : public TCvJob {
public:
  TCvZxSpectrumSpectraColor4x1x15x2ImageV2Job(TCvZxSpectrumSpectraColor4x1x15x2Image* AImage, int32_t AFirst,
                                              int32_t ALast)
      : FImage(AImage), FFirst(AFirst), FLast(ALast) {}
  void Execute() override;

private:
  TCvZxSpectrumSpectraColor4x1x15x2Image* FImage;
  int32_t FFirst;
  int32_t FLast;
};

// Kind 39, cell heights 8, 4, 2: single cells (the cell method option
// holds) with black paper; SetAttr gets the ink.
class TCvZxSpectrumSpectraColor4xNx64x2Image : public TCvZxSpectrumSpectraColor64x2Image {
public:
  using TCvZxSpectrumSpectraColor64x2Image::TCvZxSpectrumSpectraColor64x2Image;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

// ---------------------------------------------------------------------------
// Options: 256 x 192, colour mode, 90 % error diffusion; the kind and the
// cell size by mode. The working palette is black and white in palette
// mode 0, otherwise the kind's colours (their grays in palette mode 1).

class TCvZxSpectrumSpectra8x8EngineOptions : public TCvZxSpectrumEngineOptions {
public:
  TCvZxSpectrumSpectra8x8EngineOptions();
  void UpdatePalette() override;
};

class TCvZxSpectrumSpectra8x4EngineOptions : public TCvZxSpectrumSpectra8x8EngineOptions {
public:
  int32_t GetCellHeight() const override { return 4; }
};

// Jarvis-Judice-Ninke by default.
class TCvZxSpectrumSpectra8x2EngineOptions : public TCvZxSpectrumSpectra8x8EngineOptions {
public:
  TCvZxSpectrumSpectra8x2EngineOptions();
  int32_t GetCellHeight() const override { return 2; }
};

// Jarvis-Judice-Ninke, both error limits off.
class TCvZxSpectrumSpectra8x1EngineOptions : public TCvZxSpectrumSpectra8x8EngineOptions {
public:
  TCvZxSpectrumSpectra8x1EngineOptions();
  int32_t GetCellHeight() const override { return 1; }
};

// The 4-pixel modes default to kind 37.
class TCvZxSpectrumSpectra4x8EngineOptions : public TCvZxSpectrumSpectra8x8EngineOptions {
public:
  TCvZxSpectrumSpectra4x8EngineOptions();
  int32_t GetCellWidth() const override { return 4; }
};

class TCvZxSpectrumSpectra4x4EngineOptions : public TCvZxSpectrumSpectra4x8EngineOptions {
public:
  int32_t GetCellHeight() const override { return 4; }
};

class TCvZxSpectrumSpectra4x2EngineOptions : public TCvZxSpectrumSpectra4x8EngineOptions {
public:
  TCvZxSpectrumSpectra4x2EngineOptions();
  int32_t GetCellHeight() const override { return 2; }
};

class TCvZxSpectrumSpectra4x1EngineOptions : public TCvZxSpectrumSpectra4x8EngineOptions {
public:
  TCvZxSpectrumSpectra4x1EngineOptions();
  int32_t GetCellHeight() const override { return 1; }
};

// ---------------------------------------------------------------------------
// Engines: one stream "bin" of the layout's size, filled with $FF, with the
// trailer. The source palettes are not used. A kind the mode does not
// support raises an exception with an empty message.

// What the modes share; cell size and kind come from AOptions.
std::unique_ptr<TCvBitmap> ConvertSpectra(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                          TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                          std::unique_ptr<TCvStreamList>& AStreams);

class TCvZxSpectrumSpectraEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return CvPlatformZXSpectra::SpectraPlatformName; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

class TCvZxSpectrumSpectra8x1Engine : public TCvZxSpectrumSpectraEngine {
public:
  std::string GetModeName() const override { return "256x192 (8x1)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxSpectrumSpectra8x2Engine : public TCvZxSpectrumSpectraEngine {
public:
  std::string GetModeName() const override { return "256x192 (8x2)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxSpectrumSpectra8x4Engine : public TCvZxSpectrumSpectraEngine {
public:
  std::string GetModeName() const override { return "256x192 (8x4)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxSpectrumSpectra8x8Engine : public TCvZxSpectrumSpectraEngine {
public:
  std::string GetModeName() const override { return "256x192 (8x8)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxSpectrumSpectra4x1Engine : public TCvZxSpectrumSpectraEngine {
public:
  std::string GetModeName() const override { return "256x192 (4x1)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxSpectrumSpectra4x2Engine : public TCvZxSpectrumSpectraEngine {
public:
  std::string GetModeName() const override { return "256x192 (4x2)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxSpectrumSpectra4x4Engine : public TCvZxSpectrumSpectraEngine {
public:
  std::string GetModeName() const override { return "256x192 (4x4)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

class TCvZxSpectrumSpectra4x8Engine : public TCvZxSpectrumSpectraEngine {
public:
  std::string GetModeName() const override { return "256x192 (4x8)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

}  // namespace CvSavePlatformZXSpectra

// Registers the writers of the platform "ZX Spectrum Spectra" in the order
// of its "&Screen:" list.
void RegisterZxSpectrumSpectraDestEngines();
