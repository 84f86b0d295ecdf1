#pragma once
// The Pico-8 writer: a fixed 128 x 128 picture in the console's 16 colours,
// for the preview and picture export only (no native file).
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvColor.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"

namespace CvSavePlatformPico8 {

extern const std::array<TCvStdRGBColor, 16> Pico8Palette;

// The 16 colours in order.
void LoadPico8Palette(TCvPalette256& APalette);
// Its grays 0, 5, 6, 7: black, dark gray, light gray, white.
void LoadPico8GrayPalette(TCvPalette256& APalette);

class TCvPico8EngineOptions : public TCvDestEngineOptions {
public:
  TCvPico8EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(128, 128); }
  void SetWidth(int32_t) override {}
  void SetHeight(int32_t) override {}
};

class TCvPico8Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Pico-8"; }
  std::string GetModeName() const override { return "128x128x4"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformPico8

// Files the Pico-8 writer.
void RegisterPico8DestEngines();
