#pragma once
// The DVK KCGD writer: pictures of up to 400 x 240 pixels in 4-bit colour
// numbers, each mapped onto one of 64 colours, saved as ".pic".
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"

namespace CvSavePlatformDVK {

class TCvDvkEngineOptions : public TCvDestEngineOptions {
public:
  TCvDvkEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(400, 240); }
  uint64_t GetMaxSize() const override { return CvMakePair(400, 240); }
  // Rows are whole words of four pixels.
  void SetWidth(int32_t AValue) override;
  void UpdatePalette() override;
};

// Write-only view over a whole ".pic" stream: rows bottom up, four pixels a
// word, the leftmost in bits 15..12.
class TCvDvkScreen : public TCvScreen4 {
public:
  TCvDvkScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> AFile);
  int32_t GetPixel(int32_t, int32_t) const override { return 0; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

class TCvDvkEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "DVK KCGD"; }
  std::string GetModeName() const override { return "400x240x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformDVK

// Files the DVK KCGD writer.
void RegisterDvkDestEngines();
