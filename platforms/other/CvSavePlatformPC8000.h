#pragma once
// The PC8000 writer: the 256 x 192 screen with two colours per 8 x 1 cell,
// saved as the 12292-byte "vm2" file, in the palettes "Linear" and "DDp".
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "platforms/other/CvSavePlatformTI99.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformPC8000 {

constexpr const char* PC8000PlatformName = "PC8000";

// 8 x 1 cells, "1:1", "Linear", Jarvis-Judice-Ninke; the main palette is the
// palette mode's colours.
class TCvPC8000EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvPC8000EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 192); }
  int32_t GetCellWidth() const override { return 8; }
  void UpdatePalette() override;
};

// Over the "vm2" bytes: the tag, the pixel bits and the attributes, which
// start as paper 0 and ink 15.
class TCvPC8000Screen : public TCvCellScreen {
public:
  explicit TCvPC8000Screen(std::span<uint8_t> AData);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  int32_t GetAttr(int32_t, int32_t) const override { return 0; }
  void SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) override;
};

// The colour numbers are the TI-99/4A's colour codes, the first black (0)
// never used just as the TI's transparent: the same cells and candidates, over
// the colours or over black, gray and white (1, 14, 15).
class TCvPC8000ColorImage : public CvSavePlatformTI99::TCvTi9918AImage {
public:
  using TCvTi9918AImage::TCvTi9918AImage;

protected:
  // Paper in the high nibble, ink in the low one.
  int32_t PairAttr(const TCvCellPaperIncPalette& APair) const override;
};

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvPC8000Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return PC8000PlatformName; }
  std::string GetModeName() const override { return "256x192x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  // The source palettes are not used.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

}  // namespace CvSavePlatformPC8000

// Files the PC8000 writer.
void RegisterPC8000DestEngines();
