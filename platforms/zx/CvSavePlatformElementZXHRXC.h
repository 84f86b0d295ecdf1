#pragma once
// The ElementZX HRXC screen: the 512 x 192 HRC layout whose attributes pick
// their ink from 16 free colours and their paper from 16 others, all stored
// in the file. A conversion quantises the picture to 17 colours, makes the
// first 16 the inks and the last 16 the papers, and then runs the cell
// conversion over those 32.
#include <atomic>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvCellPalette.h"

namespace CvSavePlatformElementZX {

// The file: pixels, one attribute per 8 x 4 cell (ink entry in bits 0-3,
// paper entry - 16 in bits 4-7), then the 32 colours as B, G, R.
inline constexpr int32_t ElementZXHRXCFileSize = 15456;
inline constexpr int32_t ElementZXHRXCPaletteOffset = 15360;

// 512 x 192, cells of 8 x 4, pixels twice as high as wide, cell method V2.
// The main palette starts empty: every conversion fills its 32 entries.
class TCvElementZXHRXCEngineOptions : public TCvDestFixedSizeEngineOptions {
public:
  TCvElementZXHRXCEngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(512, 192); }
  int32_t GetCellWidth() const override { return 8; }
  int32_t GetCellHeight() const override { return 4; }
  void UpdatePalette() override;
};

// Over the 32 entries (inks 0..15, papers 16..31): with the cell method V1
// first the one-colour cells of every colour not yet offered, then every
// ink with every paper of another colour whose pair is not yet offered. A
// palette of one colour everywhere still offers its one-colour cells.
class TCvElementZXHRXCPaletteList : public TCvCellPaletteList {
public:
  TCvElementZXHRXCPaletteList(const TCvPalette256* APalette, bool AMethodV2);
};

// The cell image over the 32 entries; its result is an 8-bit picture.
class TCvElementZXHRXCImage : public TCvCellImage {
public:
  using TCvCellImage::TCvCellImage;

  virtual std::unique_ptr<TCvBitmap> ConvertGray(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                 TCvDestProgress* AProgress, TCvCellScreen* AScreen);

  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                        TCvCellPalette* ACellPalette) override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
};

// The main palette of AOptions (at most 17 quantised colours) := the 32
// entries: inks the colours 0..n-2, papers 1..n-1, the rest black. A single
// colour goes into both halves.
void SplitElementZXHRXCPalette(TCvPalette256& APalette);

// "512x192x4 HRXC": "hrx", 15456 bytes.
class TCvElementZXHRXCEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return CvPlatformElementZX::ElementZXPlatformName; }
  std::string GetModeName() const override { return "512x192x4 HRXC"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformElementZX
