#pragma once
// The Lvov PK-01 writers: 256 x 256 and 200 x 225 screens of four colours,
// two bits a pixel, the palette port byte after the pixels in a ".lvs"
// file. The port is the user's choice of 42, or the one whose colours
// dither the picture with the least error.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "app/dests/CvDestPaletteSearch.h"
#include "core/CvBitmap.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvStream.h"
#include "core/CvThreadJob.h"

namespace CvSavePlatformLvov {

class TCvLvovEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvLvovEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 256); }
  // The chosen port's colours, sorted; empty for "Auto".
  void UpdatePalette() override;
};

class TCvLvov2EngineOptions : public TCvLvovEngineOptions {
public:
  uint64_t GetDefaultSize() const override { return CvMakePair(200, 225); }
};

// Lines of (width + 3) div 4 bytes, then the port byte. Pixel k of a byte
// (from the left) has its low bit in bit 3 - k and its high bit in bit 7 - k.
class TCvLvovScreen : public TCvScreen2 {
public:
  TCvLvovScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABuffer, uint8_t APort);
  static int32_t GetSize(int32_t AWidth, int32_t AHeight) { return AHeight * ((AWidth + 3) / 4) + 1; }
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
};

// The candidates of the automatic choice: the list indexes 1..42, each
// tried with its port's four colours, unsorted.
struct TCvLvovCandidates {
  void Load(int32_t ACandidate, TCvPalette256& APalette, TCvPalette256& AScratch) const;
};

using TCvLvovEngineJob = TCvPaletteSearchJob<TCvLvovCandidates>;

using TCvStreamListPtr = std::unique_ptr<TCvStreamList>;

class TCvLvovEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Lvov"; }
  std::string GetModeName() const override;
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     TCvStreamListPtr& AStreams) const override;
};

class TCvLvov2Engine : public TCvLvovEngine {
public:
  std::string GetModeName() const override;
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
};

}  // namespace CvSavePlatformLvov

// Files the Lvov writers in their mode order.
void RegisterLvovDestEngines();
