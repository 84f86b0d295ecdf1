#pragma once
// The pattern-and-colour writers of the platform "MSX": "2 256x192x4" (the
// TMS9918 Screen 2) and "4 256x192x4" (the MSX2 Screen 4, the same layout
// with 16 programmable palette registers). Every 8 x 1 cell shows two
// colours, ink (pattern bit 1) and paper (bit 0). The file is a BSAVE image
// of video memory from address 0.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformMSX {

// The "sc2" file over AData: pattern table at 7, name table 0..255 three
// times at 6151, colour table at 8199; with a palette its register values
// at 7047. Pixel (x, y) is bit 7 - x mod 8 of pattern byte (y mod 8) +
// (y div 8) x 256 + (x div 8) x 8; the colour byte of cell (x div 8, y) has
// the same offset in the colour table. GetAttr answers 0.
class TCvMSXScr2Screen : public TCvCellScreen {
public:
  static constexpr int32_t FileSize = 14343;
  static int32_t GetFileSize() { return FileSize; }
  // Zero-fills AData, writes the header, the name table, every colour byte
  // as AInitialColor and, with APalette, one register value per colour.
  TCvMSXScr2Screen(std::span<uint8_t> AData, const TCvPalette* APalette, uint8_t AInitialColor);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetAttr(int32_t, int32_t) const override { return 0; }
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override;

protected:
  TCvMSXScr2Screen(std::span<uint8_t> AData, int32_t AFileSize, const TCvPalette* APalette, uint8_t AInitialColor);
};

// "sc4": the same with the 2048 bytes up to 0x3FFF, 16391 bytes.
class TCvMSXScr4Screen : public TCvMSXScr2Screen {
public:
  static constexpr int32_t FileSize = 16391;
  static int32_t GetFileSize() { return FileSize; }
  TCvMSXScr4Screen(std::span<uint8_t> AData, const TCvPalette* APalette, uint8_t AInitialColor);
};

// Native 256 x 192, cells 8 x 1, "1.138:1", Color, Jarvis-Judice-Ninke,
// both block limits off.
class TCvMSXScr2EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvMSXScr2EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  int32_t GetMaxFixedColors() const override { return 16; }
  int32_t GetCellWidth() const override { return 8; }
};
// Palette type V9938 or V9958; the full palette is the chip's 512 colours.
class TCvMSXScr4EngineOptions : public TCvMSXScr2EngineOptions {
public:
  TCvMSXScr4EngineOptions();
  void UpdatePalette() override;
};

// Candidates: singles (paper = ink) only for method V1, then the pairs.
// Screen 2: colours 1..15 (0 is transparent); gray: 1, 14 and 15.
class TCvMSXScr2ColorPaletteList : public TCvCellPaletteList {
public:
  TCvMSXScr2ColorPaletteList(const TCvPalette256* APalette, bool ASingles);
};
class TCvMSXScr2GrayPaletteList : public TCvCellPaletteList {
public:
  TCvMSXScr2GrayPaletteList(const TCvPalette256* APalette, bool ASingles);
};
// Every colour of AMain and every pair; with AFixed given the candidates
// index AFixed, where each main colour is looked up.
class TCvMSXScr4ColorPaletteList : public TCvCellPaletteList {
public:
  TCvMSXScr4ColorPaletteList(const TCvPalette256* AMain, const TCvPalette256* AFixed, bool ASingles);
};

class TCvMSXScr2ColorImage : public TCvPaperInkCellImage {
public:
  using TCvPaperInkCellImage::TCvPaperInkCellImage;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};
// In gray use the colours are those of the fixed palette.
class TCvMSXScr4ColorImage : public TCvMSXScr2ColorImage {
public:
  using TCvMSXScr2ColorImage::TCvMSXScr2ColorImage;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
};

class TCvMSXScr2Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }
  std::string GetModeName() const override { return "2 256x192x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

class TCvMSXScr4Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }
  std::string GetModeName() const override { return "4 256x192x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformMSX
