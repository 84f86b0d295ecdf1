#pragma once
// The 128 x 96 sixteen-colour "Radastan" screen, written alike by the
// ElementZX and the ZX Spectrum Next: file "rad", 6160 bytes, the pixels
// two to a byte (left pixel in the high nibble, 64 bytes a row, top row
// first), then 16 palette bytes, each the ULAplus code of an entry of the
// "v1.1" colours (entries past the palette's count stay 0).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"

namespace CvSavePlatformRadastan {

inline constexpr int32_t RadastanWidth = 128;
inline constexpr int32_t RadastanHeight = 96;
inline constexpr int32_t RadastanPixelBytes = 6144;
inline constexpr int32_t RadastanFileSize = 6160;

// Native 128 x 96, colour mode, no dithering; the full palette holds the
// 256 "v1.1" colours the custom editor offers.
class TCvRadastanEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvRadastanEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(RadastanWidth, RadastanHeight); }
  void UpdatePalette() override;
};

// Black/white, gray (the four "v1.1" grays), colour and custom (16 colours
// chosen among the "v1.1" ones). Adds the "rad" stream to AStreams and
// returns the preview; a palette mode outside these, or a palette colour
// that is no "v1.1" colour, is an internal error.
std::unique_ptr<TCvBitmap> ConvertRadastan(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                           TCvDestEngineOptions* AOptions, TCvStreamList& AStreams);

}  // namespace CvSavePlatformRadastan

namespace CvSavePlatformElementZX {

class TCvElementZXRadastanEngineOptions : public CvSavePlatformRadastan::TCvRadastanEngineOptions {};

// "128x96x4 Radastan" of the platform "EleMeNt ZX/MB03+".
class TCvElementZXRadastanEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override;
  std::string GetModeName() const override { return "128x96x4 Radastan"; }
  int32_t GetPreviewZoom() const override { return 2; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformElementZX
