#pragma once
// Gigascreen: two ZX screens shown on alternate frames. Every 8 x 8 cell has
// an attribute in each screen and every pixel a bit in each, so the eye sees
// one of four mixes per cell: (paper1|paper2), (paper1|ink2), (ink1|paper2)
// and (ink1|ink2). Here are the four-colour cell palettes and their list,
// the screens of the ".img", MultiArtist and ".lcm" files, the two-frame
// cell image and the two writers.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "platforms/zx/CvPlatformZX.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvTwoFrameCellImage.h"
#include "reduction/CvCellMixPalette.h"

namespace CvSavePlatformZxSpectrumGigascreen {

// The colours of one cell: up to four distinct mixes of the attributes,
// read from the pair palette (entry c1 * 16 + c2 is colour c1 of the first
// screen alternating with c2 of the second); a mix the pair palette flags
// skip is left out, and one whose linear colour is already present keeps
// the first code that gave it. The pair palette is not owned.
class TCvZxSpectrumGigascreenPalette : public TCvCellMixPalette {
public:
  // The colours SetAttrs would give, without a candidate.
  using TMixes = TCvCellMixes;
  static TMixes ComputeMixes(const TCvPalette256* APairPalette, int32_t APaper1, int32_t AInk1, int32_t APaper2,
                             int32_t AInk2) {
    return CvComputeCellMixes(APairPalette, TCvMixRepeat::mrSameLinear, APaper1, AInk1, APaper2, AInk2);
  }

  explicit TCvZxSpectrumGigascreenPalette(const TCvPalette256* APairPalette)
      : TCvCellMixPalette(APairPalette, TCvMixRepeat::mrSameLinear) {}
  void SetAttrs(int32_t APaper1, int32_t AInk1, int32_t APaper2, int32_t AInk2) {
    SetColors(APaper1, AInk1, APaper2, AInk2);
  }
};

// Every useful pair of attributes as a candidate, most colours first, with
// repeats and candidates contained in a richer one removed. ASameAttributes
// (safe mode) gives both screens the same attribute.
class TCvZxSpectrumGigascreenPaletteList : public TCvCellMixPaletteList {
public:
  TCvZxSpectrumGigascreenPaletteList(TCvColorUsage AColorUsage, const TCvPalette256* APairPalette,
                                     bool ASameAttributes);
};

// Two 6912-byte screens one after the other (13824 bytes).
class TCvZxSpectrumGigascreenScreen : public TCvCellGigaScreen {
public:
  explicit TCvZxSpectrumGigascreenScreen(std::span<uint8_t> ABuffer);

  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AInk) override;
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) override;
  int32_t GetPixel2(int32_t X, int32_t Y) const override;
  void SetPixel2(int32_t X, int32_t Y, int32_t AInk) override;
  int32_t GetAttr2(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr2(int32_t ACellX, int32_t ACellY, int32_t AValue) override;

protected:
  // Where the bitmaps and attribute areas lie in the buffer.
  virtual size_t PixelBase(bool ASecond) const { return ASecond ? CvPlatformZxSpectrum::ZxScreenSize : 0; }
  virtual size_t AttrBase(bool ASecond) const {
    return size_t(CvPlatformZxSpectrum::ZxAttrOffset) + (ASecond ? CvPlatformZxSpectrum::ZxScreenSize : 0);
  }
  // Where line AY starts inside a bitmap: the interleaved order by default.
  virtual size_t LineOffset(int32_t AY) const { return size_t(CvPlatformZxSpectrum::ZxLineOffset(AY)); }
  // Where the attribute of cell (ACellX, ACellY) lies, the column already
  // mirrored: rows of 32 from AttrBase by default.
  virtual size_t AttrOffset(bool ASecond, int32_t ACellX, int32_t ACellY) const {
    return AttrBase(ASecond) + size_t(ACellY) * 32 + size_t(ACellX);
  }

private:
  int32_t GetBit(bool ASecond, int32_t X, int32_t Y) const;
  void SetBit(bool ASecond, int32_t X, int32_t Y, int32_t AInk);
  uint8_t& AttrByte(bool ASecond, int32_t ACellX, int32_t ACellY) const;
};

// The same 13824 bytes for two-level gray: both attribute areas $07 for
// "Dark only", else $47; SetPixel's value bit 1 is the first screen's bit,
// bit 0 the second's. GetPixel answers 0.
class TCvZxSpectrumGigascreenGrayScreen : public TCvScreen2 {
public:
  TCvZxSpectrumGigascreenGrayScreen(std::span<uint8_t> ABuffer, TCvColorUsage AColorUsage);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AValue) override;
};

// A MultiArtist file: 256-byte header, both bitmaps, then one attribute
// area per screen with a row of 32 per cell row of ACellHeight lines.
class TCvZxSpectrumMultiGigascreenScreen : public TCvZxSpectrumGigascreenScreen {
public:
  // Writes the header; the border is the dark ZX colour nearest to the
  // fill colour ($RRGGBB).
  // AFileSize: the bytes the layout needs, 0 for FileSize(ACellHeight).
  TCvZxSpectrumMultiGigascreenScreen(std::span<uint8_t> ABuffer, int32_t ACellHeight,
                                     const TCvPalette256* APairPalette, int32_t AFillColor, size_t AFileSize = 0);
  // Copies both screens of AScreen (8 x 8 cells); clears its mirror flag.
  void CopyFromGigascreen(TCvZxSpectrumGigascreenScreen& AScreen);

  static constexpr size_t FileSize(int32_t ACellHeight) {
    return 12544 + 2 * size_t(192 / ACellHeight) * 32;
  }

protected:
  size_t PixelBase(bool ASecond) const override { return ASecond ? 6400 : 256; }
  size_t AttrBase(bool ASecond) const override { return 12544 + (ASecond ? FAttrSize : 0); }

private:
  size_t FAttrSize;
};

// ".lcm": two bitmaps, a set bit black. SetPixel's value: bit 1 = the first
// preview frame is white, bit 0 = the second is; the second preview frame
// goes to bytes 0..6143, the first to 6144..12287. GetPixel answers 0.
class TCvZxSpectrumBWGigascreenScreen : public TCvScreen2 {
public:
  explicit TCvZxSpectrumBWGigascreenScreen(std::span<uint8_t> ABuffer);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AValue) override;
};

// The two-frame cell image. The options' main palette must be the pair
// palette (SetZxFlickerPalette(false)) when Convert runs. Every cell is
// written with its candidate, then re-encoded with one attribute for both
// screens where its colours allow (less flicker), else its two screens are
// ordered so that brighter and darker cells form a checkerboard. The result
// is an 8-bit picture over the candidates' colours with the two screens as
// extra frames over the 16 ZX colours.
class TCvZxSpectrumGigascreenImage : public TCvTwoFrameCellImage {
public:
  using TCvTwoFrameCellImage::TCvTwoFrameCellImage;

  // AScreen must be a TCvCellGigaScreen.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvCellScreen* AScreen) override;

  void Prepare() override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

private:
  void WriteCell(TCvBitmap* ABitmap, int32_t ACellX, int32_t ACellY, const TRect& ARect, TCvCellPalette* ACellPalette,
                 const TCvLinRGBColor* AFactor) override;

  TCvColorUsage FColorUsage = TCvColorUsage::cuDarkAndBright;
  bool FSameAttributes = false;
  const TCvPalette256* FPairPalette = nullptr;
  const TCvZxSpectrumGigascreenPaletteList* FGigaList = nullptr;
  TCvCellGigaScreen* FGigaScreen = nullptr;
};

// "256x192x4@2 Gigascreen": "Linear" colours and calculation, no flicker
// limit, cell method V2. The panel's palette is the pair palette without
// reversed pairs.
class TCvZxSpectrumGigascreenEngineOptions : public CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions {
public:
  TCvZxSpectrumGigascreenEngineOptions();
  void UpdatePalette() override;
};

// "256x192x1@2 B/W Gigascreen": "Linear", 90 % error diffusion.
class TCvZxSpectrumBWGigascreenEngineOptions : public CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions {
public:
  TCvZxSpectrumBWGigascreenEngineOptions();
};

// Streams "img" (13824) and "mg8" (14080).
class TCvZxSpectrumGigascreenEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::string GetModeName() const override { return "256x192x4@2 Gigascreen"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// Stream "lcm" (12288): black, 50 % gray and white from two bitmaps.
class TCvZxSpectrumBWGigascreenEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::string GetModeName() const override { return "256x192x1@2 B/W Gigascreen"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformZxSpectrumGigascreen
