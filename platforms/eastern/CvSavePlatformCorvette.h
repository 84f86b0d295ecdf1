#pragma once
// The Corvette writer: three bit planes of up to 512 x 256 pixels, eight
// colour numbers over a 16-colour palette, saved as the "GRIN" files
// ".win" (with its size) and, at exactly 512 x 256, the packed ".grf" and
// the raw ".pic".
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvStream.h"

namespace CvSavePlatformCorvette {

class TCvCorvetteEngineOptions : public TCvDestEngineOptions {
public:
  TCvCorvetteEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 256); }
  uint64_t GetMaxSize() const override { return CvMakePair(512, 256); }
  // The full palette: the 16 colours of the type; the main palette the
  // mode's part of them.
  void UpdatePalette() override;
};

// The three planes in memory order (bit 0, bit 2, bit 1 of the colour
// number), each a row of (width + 7) div 8 bytes per line; the screen owns
// them. With the mono mapping a value other than 0 is stored as 7.
class TCvCorvetteScreen : public TCvScreen4 {
public:
  TCvCorvetteScreen(int32_t AWidth, int32_t AHeight, bool AMonoMapping);
  int32_t GetPixel(int32_t X, int32_t Y) const override;
  void SetPixel(int32_t X, int32_t Y, int32_t AColor) override;
  const std::vector<uint8_t>& Planes() const { return FPlanes; }
  // "GRF1.0" and the packed planes; the picture must be 512 x 256.
  void WriteGrf(TCvStream& AStream) const;
  // The planes as they are; the picture must be 512 x 256.
  void WritePic(TCvStream& AStream) const;
  // "WIN1.0", width - 1, height - 1, then the planes of bits 0, 1 and 2.
  void WriteWin(TCvStream& AStream) const;

private:
  size_t PlaneSize() const { return size_t(BytesPerLine()) * size_t(Height()); }
  bool FMonoMapping;
  std::vector<uint8_t> FPlanes;
};

class TCvCorvetteEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Corvette"; }
  std::string GetModeName() const override { return "512x256x3"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformCorvette

// Files the Corvette writer.
void RegisterCorvetteDestEngines();
