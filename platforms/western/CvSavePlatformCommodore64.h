#pragma once
// The Commodore 64 writers: the high-resolution bitmap ("320x200x4", an
// Art Studio ".art" file) with two colours per 8 x 8 cell, and the
// multicolour bitmap ("160x200x4", a Koala Painter ".koa" file) with three
// colours per 4 x 8 cell plus one background colour for the whole picture.
// The class names keep the spelling "Commandore" of the palette kinds.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformCommodore64 {

// ---------------------------------------------------------------------------
// Screens: views over the file bytes. Both files keep the bitmap as 25 rows
// of 40 cells of 8 bytes (one byte per pixel row of a cell) from offset 2,
// and one screen byte per cell from offset 8002. The screen is as large as
// the picture (at most the machine's size), so that a mirrored row maps
// cell X to the last cell of the picture's row minus X.

// ".art": load address $2000, bitmap, screen (ink x 16 + paper, 10 hex
// before conversion), border colour at 9002.
class TCvCommandore320x200Screen : public TCvCellScreen {
public:
  static constexpr int32_t DataSize = 9003;
  static int32_t GetDataSize() { return DataSize; }
  // Zeroes AData (exactly DataSize bytes), writes the load address, the
  // initial screen bytes and ABorder.
  TCvCommandore320x200Screen(std::span<uint8_t> AData, uint8_t ABorder, int32_t AWidth = 320,
                             int32_t AHeight = 200);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  // Bit 1 is ink.
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetAttr(int32_t, int32_t) const override { return 0; }
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override;
};

// ".koa": load address $6000, bitmap of 2-bit pixels (leftmost in bits
// 7-6), screen memory (pair 01 in the high nibble, 10 in the low; 10 hex
// before conversion), colour memory at 9002 (pair 11), background at 10002
// (pair 00).
class TCvCommandore160x200Screen : public TCvCellScreen {
public:
  static constexpr int32_t DataSize = 10003;
  static int32_t GetDataSize() { return DataSize; }
  TCvCommandore160x200Screen(std::span<uint8_t> AData, int32_t AWidth = 160, int32_t AHeight = 200);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  // AColor 0..3 is stored as it is with direct values, else as 3 - AColor:
  // a cell candidate's entry 0 (colour memory) is pair 11, entry 3
  // (background) pair 00.
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetAttr(int32_t, int32_t) const override { return 0; }
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override;
  void SetColorMemory(int32_t ACellX, int32_t ACellY, int32_t AValue);
  void SetBackground(int32_t AColor);
  // Background 0, every screen byte CF hex, every colour byte 1: the pairs
  // 00..11 show black, the lighter two grays and white.
  void SetGrayAttributes();
  bool DirectValues() const { return FDirectValues; }
  void SetDirectValues(bool AValue) { FDirectValues = AValue; }

private:
  size_t CellOffset(size_t ABase, int32_t ACellX, int32_t ACellY) const;
  bool FDirectValues = false;
};

// ---------------------------------------------------------------------------
// Options: the machine's size always; palette kind "Dark", colour, both
// block limits on.

class TCvCommandore320x200EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvCommandore320x200EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
  int32_t GetCellWidth() const override { return 8; }
  int32_t GetCellHeight() const override { return 8; }
  // Black/white, the five grays, the 16 colours or the 13 without grays;
  // another palette mode raises the system error 87.
  void UpdatePalette() override;
};

class TCvCommandore160x200EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvCommandore160x200EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(160, 200); }
  int32_t GetCellWidth() const override { return 4; }
  int32_t GetCellHeight() const override { return 8; }
  // Black/white, the four grays or the 16 colours; another palette mode
  // raises the system error 87.
  void UpdatePalette() override;
};

// ---------------------------------------------------------------------------
// Candidates, over a palette of the 16 colours (index = colour number).

// (g, g) for g = 0, 11, 12, 15, 1, then the pairs (paper, ink) in that order.
class TCvCommandore320x200GrayPaletteList : public TCvCellPaletteList {
public:
  explicit TCvCommandore320x200GrayPaletteList(const TCvPalette256* APalette);
};

// (i, i) for every colour, then (i, j) for i < j; without grays every
// candidate touching 11, 12 or 15 is left out.
class TCvCommandore320x200ColorPaletteList : public TCvCellPaletteList {
public:
  TCvCommandore320x200ColorPaletteList(const TCvPalette256* APalette, bool AWithGrays);
};

// With method V1 the 16 one-colour cells, then (i, j, k, ABackground) for
// i < j < k among the colours other than ABackground.
class TCvCommandore160x200ColorPaletteList : public TCvCellPaletteList {
public:
  TCvCommandore160x200ColorPaletteList(const TCvPalette256* APalette, int32_t ABackground, TCvCellMethod ACellMethod);
};

// ---------------------------------------------------------------------------
// Cell images

// Paper and ink of the 16 colours; the list follows the palette mode.
class TCvCommandore320x200ColorImage : public TCvPaperInkCellImage {
public:
  using TCvPaperInkCellImage::TCvPaperInkCellImage;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

// What the background pass learnt of one cell: the colours a trial
// reduction left (colour numbers) and how many of its pixels took each.
struct TCvCommandore64CellColors {
  int32_t Count = 0;
  std::array<int32_t, 4> Colors{};
  std::array<int32_t, 4> Usage{};
};

class TCvCommandore160x200ColorImage : public TCvCellImage {
public:
  using TCvCellImage::TCvCellImage;

  // Chooses the background from a trial of every cell on a copy, makes the
  // options' main palette the 16 colours and converts with candidates that
  // all hold the background. AScreen (may be null) gets cells and pixels,
  // not the background.
  std::unique_ptr<TCvBitmap> ConvertMulticolor(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                                               TCvDestProgress* AProgress, TCvCellScreen* AScreen);
  int32_t Background() const { return FBackground; }

  // Every cell of ACopy, in scan order, reduced to at most 4 of AColors
  // (the 16 colours) and dithered with them; ChooseBackground of the result.
  int32_t CollectCellColors(const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                            const TCvPalette256& AColors, TCvImage& ACopy) const;
  // Among the colours of the cells that needed four, the one whose nearest
  // entries in those cells cover most pixels; the result is the colour of
  // AColors nearest to the pixel-weighted mean of those entries. 0 when no
  // cell needed four.
  static int32_t ChooseBackground(const TCvPalette256& AColors, const std::vector<TCvCommandore64CellColors>& ACells);

  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY, TCvCellPalette* ACellPalette) override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;

private:
  int32_t FBackground = 0;
};

// ---------------------------------------------------------------------------
// Engines

class TCvCommandore64Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Commodore 64"; }
};

class TCvCommandore320x200Engine : public TCvCommandore64Engine {
public:
  std::string GetModeName() const override { return "320x200x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

class TCvCommandore160x200Engine : public TCvCommandore64Engine {
public:
  std::string GetModeName() const override { return "160x200x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformCommodore64

// Files the Commodore 64 writers, high resolution first.
void RegisterCommodore64Engines();
