#pragma once
// MultiGigascreen: two alternating screens (gigascreen) whose attribute
// cells are shorter than 8 lines, so that each cell row gets its own four
// mixes. The 8 x 4 and 8 x 2 modes write MultiArtist files, the 8 x 1 mode
// two multicolour screens one after the other (".mcx").
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvSavePlatformZXGigascreen.h"

namespace CvSavePlatformZxSpectrum {

// ".mcx" (24576 bytes): bitmap 1 in plain line order (line y at y * 32),
// its 8 x 1 attributes at 6144, then bitmap 2 and its attributes.
class TCvZxSpectrumMultiGigascreen1V32Screen : public CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenScreen {
public:
  static constexpr size_t FileSize = 24576;
  explicit TCvZxSpectrumMultiGigascreen1V32Screen(std::span<uint8_t> ABuffer);

protected:
  size_t PixelBase(bool ASecond) const override { return ASecond ? 12288 : 0; }
  size_t AttrBase(bool ASecond) const override { return ASecond ? 18432 : 6144; }
  size_t LineOffset(int32_t AY) const override { return size_t(AY) * 32; }
};

// ".mg1" (19456 bytes): MultiArtist header with cell height 1, both
// bitmaps, then 8 x 1 attributes for columns 8..23 (a row of 16 per line,
// first screen then second) and 8 x 8 attributes for columns 0..7 and
// 24..31 (a row of 16 per cell row, first screen then second). Cell row
// ACellY means the line for the middle columns and the 8-line row for the
// others.
class TCvZxSpectrumMultiGigascreen1V16Screen
    : public CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumMultiGigascreenScreen {
public:
  static constexpr size_t FileSize = 19456;
  TCvZxSpectrumMultiGigascreen1V16Screen(std::span<uint8_t> ABuffer, const TCvPalette256* APairPalette,
                                         int32_t AFillColor);
  static bool MiddleColumn(int32_t ACellX) { return ACellX >= 8 && ACellX <= 23; }

protected:
  size_t AttrOffset(bool ASecond, int32_t ACellX, int32_t ACellY) const override;
};

// The "(16)" picture: 8 x 8 cells in columns 0..7 and 24..31, 8 x 1 cells
// in columns 8..23, 3456 cells in all. Only the order and shape of the
// cells differ from the gigascreen image.
class TCvZxSpectrumMultiGigascreen1V16Image : public CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenImage {
public:
  using TCvZxSpectrumGigascreenImage::TCvZxSpectrumGigascreenImage;
  static constexpr int32_t CellCount = 3456;

  // Cell number ANumber as (cell column, row or line).
  static void CellOf(int32_t ANumber, int32_t& ACellX, int32_t& ACellY);
  // The cell's rectangle in scan coordinates.
  static TRect CellRectOf(int32_t ACellX, int32_t ACellY);

  void ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) override;
  void ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen* AScreen, TCvBitmap* ABitmap) override;
  void ConvertCellV2(int32_t ACellX, int32_t ACellY) override;

private:
  void ConvertCellV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap, int32_t ACellX, int32_t ACellY, bool ALimits);
};

class TCvZxSpectrumMultiGigascreen4EngineOptions
    : public CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenEngineOptions {
public:
  int32_t GetCellHeight() const override { return 4; }
};

class TCvZxSpectrumMultiGigascreen2EngineOptions
    : public CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenEngineOptions {
public:
  int32_t GetCellHeight() const override { return 2; }
};

// One-line cells fight error diffusion across their borders least with the
// limits off and the wider Jarvis-Judice-Ninke kernel.
// Jarvis-Judice-Ninke spreads the error of the thin middle cells further.
class TCvZxSpectrumMultiGigascreen1V16EngineOptions
    : public CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenEngineOptions {
public:
  TCvZxSpectrumMultiGigascreen1V16EngineOptions();
  int32_t GetCellHeight() const override { return 1; }
};

class TCvZxSpectrumMultiGigascreenl1V32EngineOptions
    : public CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenEngineOptions {
public:
  TCvZxSpectrumMultiGigascreenl1V32EngineOptions();
  int32_t GetCellHeight() const override { return 1; }
};

// The writers differ in cell height, stream and screen only.
class TCvZxSpectrumMultiGigascreenEngineBase : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;

protected:
  // Adds the one stream to AStreams and returns the screen over it.
  virtual std::unique_ptr<TCvCellScreen> CreateScreen(TCvStreamList& AStreams,
                                                      const TCvDestEngineOptions& AOptions) const = 0;
  virtual std::unique_ptr<CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenImage> CreateImage(
      const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions) const;
};

// "mg4", 15616 bytes.
class TCvZxSpectrumMultiGigascreen4Engine : public TCvZxSpectrumMultiGigascreenEngineBase {
public:
  std::string GetModeName() const override { return "256x192x4@2 MultiGigascreen 8x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;

protected:
  std::unique_ptr<TCvCellScreen> CreateScreen(TCvStreamList& AStreams,
                                              const TCvDestEngineOptions& AOptions) const override;
};

// "mg2", 18688 bytes.
class TCvZxSpectrumMultiGigascreen2Engine : public TCvZxSpectrumMultiGigascreenEngineBase {
public:
  std::string GetModeName() const override { return "256x192x4@2 MultiGigascreen 8x2"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;

protected:
  std::unique_ptr<TCvCellScreen> CreateScreen(TCvStreamList& AStreams,
                                              const TCvDestEngineOptions& AOptions) const override;
};

// "mg1", 19456 bytes.
class TCvZxSpectrumMultiGigascreen1V16Engine : public TCvZxSpectrumMultiGigascreenEngineBase {
public:
  std::string GetModeName() const override { return "256x192x4@2 MultiGigascreen 8x1 (16)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;

protected:
  std::unique_ptr<TCvCellScreen> CreateScreen(TCvStreamList& AStreams,
                                              const TCvDestEngineOptions& AOptions) const override;
  std::unique_ptr<CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenImage> CreateImage(
      const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions) const override;
};

// "mcx", 24576 bytes, no header.
class TCvZxSpectrumMultiGigascreen1V32Engine : public TCvZxSpectrumMultiGigascreenEngineBase {
public:
  std::string GetModeName() const override { return "256x192x4@2 MultiGigascreen 8x1 (32)"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;

protected:
  std::unique_ptr<TCvCellScreen> CreateScreen(TCvStreamList& AStreams,
                                              const TCvDestEngineOptions& AOptions) const override;
};

}  // namespace CvSavePlatformZxSpectrum
