#pragma once
// The Elektronika MS 0515 writers: "320x200x4", two colours of 16 per 8 x 1
// cell with an attribute byte after every pixel byte, and "640x200x1",
// black and white. Both write a 16000-byte ".scr" screen dump.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformElectronikaMS0515 {

constexpr const char* MS0515PlatformName = "Elektronika MC 0515";

class TCvMS0515EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvMS0515EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(320, 200); }
  int32_t GetCellWidth() const override { return 8; }
  // Black and white, or the 16 colours.
  void UpdatePalette() override;
};

class TCvMS0515HiResolutionEngineOptions : public TCvMS0515EngineOptions {
public:
  TCvMS0515HiResolutionEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(640, 200); }
  int32_t GetCellWidth() const override { return 1; }
  void UpdatePalette() override;
};

// Rows of 80 bytes: a pixel byte (leftmost pixel in bit 7, set = ink) and
// an attribute byte per 8 x 1 cell. Starts with every attribute $47.
class TCvMS0515Screen : public TCvCellScreen {
public:
  explicit TCvMS0515Screen(std::span<uint8_t> ABuffer);
  static int32_t GetSize() { return 16000; }
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetAttr(int32_t ACellX, int32_t ACellY) const override;
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override;
};

// Candidates over the 16 colours (dark 0..7, bright 8..15); a cell never
// mixes the halves.
class TCvMS0515ColorPaletteList : public TCvCellPaletteList {
public:
  TCvMS0515ColorPaletteList(const TCvPalette256* APalette, TCvColorUsage AUsage, bool ASingles);
};

class TCvMS0515GrayPaletteList : public TCvCellPaletteList {
public:
  TCvMS0515GrayPaletteList(const TCvPalette256* APalette, bool ASingles);
};

class TCvMS0515ColorImage : public TCvPaperInkCellImage {
public:
  using TCvPaperInkCellImage::TCvPaperInkCellImage;

  // The colour usage comes from AOptions.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvCellScreen* AScreen) override;
  // The same with the gray candidates (AOptions gets the gray flag).
  std::unique_ptr<TCvBitmap> ConvertGray(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                         TCvDestProgress* AProgress, TCvCellScreen* AScreen);
  TCvColorUsage ColorUsage() const { return FColorUsage; }

  void Prepare() override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;

protected:
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;

private:
  TCvColorUsage FColorUsage = TCvColorUsage::cuDarkAndBright;
};

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvMS0515Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return MS0515PlatformName; }
  std::string GetModeName() const override { return "320x200x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

class TCvMS0515HiResolutionEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return MS0515PlatformName; }
  std::string GetModeName() const override { return "640x200x1"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

}  // namespace CvSavePlatformElectronikaMS0515

// Files the Elektronika MS 0515 writers in their mode order.
void RegisterElectronikaMS0515DestEngines();
