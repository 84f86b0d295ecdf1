#pragma once
// The writer "2 128x192x4@2 Gigascreen": two Screen 2 frames shown in turn,
// so the eye sees the average of both frames' colours. Each 8 x 1 cell has
// an ink and a paper per frame; the ".si2" file holds both frames.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvTwoFrameCellImage.h"
#include "reduction/CvCellMixPalette.h"

namespace CvSavePlatformMSX {

// The colours of one cell: the mixes of (p1, p2) code 0, (p1, i2) code 1,
// (i1, p2) code 2 and (i1, i2) code 3, each from mix palette entry
// first x 16 + second, left out when that entry is skipped; a colour already
// present (same $RRGGBB) keeps its first code. Code bit 1 is the frame-1
// pattern bit, bit 0 the frame-2 bit. The mix palette is not owned.
class TCvMSXScr2GigascreenPalette : public TCvCellMixPalette {
public:
  explicit TCvMSXScr2GigascreenPalette(const TCvPalette256* AMixPalette)
      : TCvCellMixPalette(AMixPalette, TCvMixRepeat::mrSameStdRGB) {}
};

// Every distinct colour set of four TMS9918 colours 1..15, most colours
// first, without sets contained in a richer one.
class TCvMSXScr2GigascreenPaletteList : public TCvCellMixPaletteList {
public:
  explicit TCvMSXScr2GigascreenPaletteList(const TCvPalette256* AMixPalette);
};

// The 12290-byte ".si2" file over AData: 16, 24, then frame 1 patterns and
// colours and frame 2 patterns and colours, 3072 bytes each, one after the
// other (frame 2 from 6146, its colours from 9218). Pixel (x, y)
// is bit 7 - x mod 8 of byte (y mod 8) + (y div 8) x 128 + (x div 8) x 8.
class TCvMSXScr2GigascreenScreen : public TCvCellGigaScreen {
public:
  static constexpr int32_t FileSize = 12290;
  explicit TCvMSXScr2GigascreenScreen(std::span<uint8_t> AData);
  int32_t GetPixel(int32_t X, int32_t Y) const override { return GetBit(2, X, Y); }
  void SetPixel(int32_t X, int32_t Y, int32_t AInk) override { SetBit(2, X, Y, AInk); }
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override { return AttrByte(3074, ACellX, ACellY); }
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override {
    AttrByte(3074, ACellX, ACellY) = uint8_t(AAttr);
  }
  int32_t GetPixel2(int32_t X, int32_t Y) const override { return GetBit(6146, X, Y); }
  void SetPixel2(int32_t X, int32_t Y, int32_t AInk) override { SetBit(6146, X, Y, AInk); }
  int32_t GetAttr2(int32_t ACellX, int32_t ACellY) const override { return AttrByte(9218, ACellX, ACellY); }
  void SetAttr2(int32_t ACellX, int32_t ACellY, int32_t AAttr) override {
    AttrByte(9218, ACellX, ACellY) = uint8_t(AAttr);
  }

private:
  int32_t GetBit(size_t ABase, int32_t X, int32_t Y) const;
  void SetBit(size_t ABase, int32_t X, int32_t Y, int32_t AInk);
  uint8_t& AttrByte(size_t ABase, int32_t ACellX, int32_t ACellY) const;
};

// The result is an 8-bit picture over the candidates' colours with both
// frames attached as pictures over the 16 TMS9918 colours.
class TCvMSXScr2GigascreenImage : public TCvTwoFrameCellImage {
public:
  using TCvTwoFrameCellImage::TCvTwoFrameCellImage;
  // AScreen must be a TCvMSXScr2GigascreenScreen; the options' main palette
  // is the mix palette.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvCellScreen* AScreen) override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  // The list of the options' mixes; a list left by an earlier conversion
  // with the same mixes is taken over.
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  // Keeps the list for the next conversion.
  void FreePaletteList(std::unique_ptr<TCvCellPaletteList> AList) override;

private:
  void WriteCell(TCvBitmap* ABitmap, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                 TCvCellPalette* ACellPalette, const TCvLinRGBColor* AFactor) override;

  const TCvPalette256* FMixPalette = nullptr;
  const TCvMSXScr2GigascreenPaletteList* FGigaList = nullptr;
  TCvMSXScr2GigascreenScreen* FGigaScreen = nullptr;
};

// Native 128 x 192, cells 8 x 1, "1.138:1", Color, Jarvis-Judice-Ninke,
// no block limits, cell method V2. The main palette is the mix palette.
class TCvMSXScr2GigascreenEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvMSXScr2GigascreenEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(128, 192); }
  int32_t GetCellWidth() const override { return 8; }
  void UpdatePalette() override;
};

class TCvMSXScr2GigaScreenEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "MSX"; }
  std::string GetModeName() const override { return "2 128x192x4@2 Gigascreen"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformMSX
