#pragma once
// The ElementZX HRXC KLayer screen: two HRXC screens, the second laid over
// the first. A layer-1 pixel whose colour index equals the key (the last
// byte, 31 here) lets layer 0 show, so every 8 x 4 cell can show three
// colours: its layer-0 paper and ink and the layer-1 ink. A conversion
// quantises the picture to 17 colours, then to 16 among those (the inks
// and third colours); the papers are the 17 less the first ink.
#include <atomic>
#include <memory>
#include <string>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvPalette.h"
#include "platforms/zx/CvPlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZX.h"
#include "platforms/zx/CvSavePlatformElementZXHRXC.h"

namespace CvSavePlatformElementZX {

// The file: layer 0 (HRC pixels, attributes, 32 colours as B, G, R), layer
// 1 in the same form, then the key index of layer 1.
inline constexpr int32_t ElementZXHRXCLayerFileSize = 30913;
inline constexpr int32_t ElementZXHRXCLayerSecondPaletteOffset = 30816;
inline constexpr int32_t ElementZXHRXCLayerKeyOffset = 30912;
// Layer-1 paper index 31 is the key: a layer-1 pixel left clear shows layer 0.
inline constexpr uint8_t ElementZXHRXCLayerKey = 31;

// One HRXC layer: the HRC layout, the next layer a whole HRXC file further on.
inline constexpr CvPlatformElementZX::TCvElementZXLayout ElementZXHRXCLayerLayout{
    512, 192, 64, 48, 12288, ElementZXHRXCFileSize, true};

// "xkl": layer 0 through SetPixel and SetAttr, layer 1 through SetPixel2 and
// SetAttr2; reads answer 0.
class TCvElementZXHRXCLayerScreen : public TCvElementZXCellScreen {
public:
  explicit TCvElementZXHRXCLayerScreen(std::span<uint8_t> ABuffer);
};

// Over the 64 working entries (inks 0..15, papers 16..31, third colours
// 32..47, papers again 48..63): with the cell method V1 first the one-colour
// cells of every ink and paper colour not yet offered, then every ink,
// paper and third colour of three distinct colours whose set is not yet
// offered. A palette of fewer than three colours offers its pairs instead
// (no third colour), and a palette of one colour its one-colour cells.
class TCvElementZXHRXCLayerPaletteList : public TCvCellPaletteList {
public:
  TCvElementZXHRXCLayerPaletteList(const TCvPalette256* APalette, bool AMethodV2);
};

// The cell image over the 64 entries; its result is an 8-bit picture.
class TCvElementZXHRXCLayerImage : public TCvElementZXHRXCImage {
public:
  using TCvElementZXHRXCImage::TCvElementZXHRXCImage;

  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;
  int32_t WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                        TCvCellPalette* ACellPalette) override;
  void WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
  void WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                        int32_t AIndex) override;
};

// AMain := the 64 working entries from the 16 quantised colours AInks (the
// inks, in their order) and the 17 colours AFixed they were chosen among.
// The papers are AInks without its first colour and the colours of AFixed
// that AInks lacks, darkest first. Each half keeps its first 16 colours;
// unfilled entries are black. AFixed ends holding the colours AInks lacks.
void BuildElementZXHRXCLayerPalette(TCvPalette256& AMain, const TCvPalette256& AInks, TCvPalette256& AFixed);

// "512x192x4@2 HRXC KLayer": "xkl", 30913 bytes.
class TCvElementZXHRXCLayerEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return CvPlatformElementZX::ElementZXPlatformName; }
  std::string GetModeName() const override { return "512x192x4@2 HRXC KLayer"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformElementZX
