#pragma once
// The PP-01 writer: a 256 x 256 picture in eight colours, saved as a bare
// dump of its three bit planes (".01s", 24576 bytes).
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"

namespace CvSavePlatformPP01 {

constexpr int32_t PP01FileSize = 24576;
constexpr int32_t PP01PlaneSize = 8192;

// The eight colours in index order: bit 0 blue, bit 1 red, bit 2 green.
void LoadPP01Palette(TCvPalette256& APalette);

class TCvPP01EngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvPP01EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 256); }
};

// Write-only view over the three planes: red at 0, green at 8192, blue at 16384.
class TCvPP01Screen : public TCvScreen4 {
public:
  TCvPP01Screen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABits);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

class TCvPP01Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "PP01"; }
  std::string GetModeName() const override { return "256x256x3"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformPP01

// Files the PP-01 writer.
void RegisterPP01DestEngines();
