#pragma once
// Interlaced screens with their own attributes per screen. "Interlaced v2"
// shows a 256 x 192 gigascreen picture on them: each picture line becomes
// two display lines, the first frame's on the even one and the second
// frame's on the odd one. "Interlaced v3" converts a 256 x 384 picture with
// one (paper, ink) pair per 8 x 16 cell for the even lines and another for
// the odd lines.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/dests/CvDestEngines.h"
#include "core/CvBitmap.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvSavePlatformZXCommon.h"
#include "platforms/zx/CvSavePlatformZXGigascreen.h"
#include "platforms/zx/CvSavePlatformZXInterlaced.h"
#include "reduction/CvCellImage.h"
#include "reduction/CvTwoFrameCellImage.h"

namespace CvSavePlatformZxSpectrum {

// "Interlaced v2": "Linear" colours and calculation, no flicker limit, the
// 256 x 192 picture in 8 x 8 cells. The flicker style is the "St&yle:".
class TCvZxSpectrumGigaInterlacedV1EngineOptions : public CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions {
public:
  TCvZxSpectrumGigaInterlacedV1EngineOptions();
  void UpdatePalette() override;
};

// The two-frame cell image writing the interlaced screens. A cell's frames
// can be exchanged freely, so "Lines" puts them in the order that continues
// best from the cells above and on the left; "Chessboard" gives both screens
// the same attribute and spreads mixed pixels as a chessboard over the two
// display lines; "Mixed" does both. The options' main palette must be the
// pair palette while Convert runs. The result is 512 x 384 over the 16 ZX
// colours: every frame pixel doubled in width.
class TCvZxSpectrumGigaInterlacedV1Image : public TCvTwoFrameCellImage {
public:
  using TCvTwoFrameCellImage::TCvTwoFrameCellImage;
  using TSignature = std::array<double, 64>;

  // AScreen must be a TCvZxSpectrumGigaInterlacedScreen.
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                     TCvDestProgress* AProgress, TCvCellScreen* AScreen) override;

  void Prepare() override;
  std::unique_ptr<TCvBitmap> CreateBitmap() override;
  std::unique_ptr<TCvCellPaletteList> CreatePaletteList() override;

  // The signature of screen cell (ACellX, ACellY) from AScreen's content
  // (unmirrored): line sums per frame, edge pixels per line, and the top
  // and bottom display lines.
  static TSignature Signature(const TCvCellScreen& AScreen, const TCvPalette256& ABase, int32_t ACellX,
                              int32_t ACellY);
  // Whether cell P should exchange its frames, given the cell above (may be
  // null) and the cell processed before it in its row (may be null).
  static bool ShouldExchange(const TSignature& P, const TSignature* AAbove, const TSignature* ALeft);

private:
  void WriteCell(TCvBitmap* ABitmap, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                 TCvCellPalette* ACellPalette, const TCvLinRGBColor* AFactor) override;
  // Decides and applies the frame order of screen cell (ACellX, ACellY);
  // ALeftX is the screen column of its row neighbour, -1 for none.
  void OrderLines(TCvBitmap& ABitmap, int32_t ACellX, int32_t ACellY, int32_t ALeftX);

  TCvColorUsage FColorUsage = TCvColorUsage::cuDarkAndBright;
  TCvFlickerStyle FStyle = TCvFlickerStyle::fsLines;
  const TCvPalette256* FPairPalette = nullptr;
  TCvCellScreen* FInterlacedScreen = nullptr;
};

// "256x384x4@2 Interlaced v2": stream "lce" (13824 bytes).
class TCvZxSpectrumGigaInterlacedV1Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::string GetModeName() const override { return "256x384x4@2 Interlaced v2"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

// "Interlaced v3": the 256 x 384 picture in 8 x 16 cells, ordered 8 x 8
// dithering, "Linear" colours, pixels twice as wide as high.
class TCvZxSpectrumGigaInterlacedV2EngineOptions : public CvSavePlatformZxSpectrumCommon::TCvZxSpectrumEngineOptions {
public:
  TCvZxSpectrumGigaInterlacedV2EngineOptions();
  uint64_t GetDefaultSize() const override { return CvMakePair(256, 384); }
  int32_t GetCellWidth() const override { return 8; }
  int32_t GetCellHeight() const override { return 16; }
  void UpdatePalette() override;
};

// The picture dithered to the allowed ZX colours, then for every cell the
// pair for its even lines and the pair for its odd lines that together lie
// nearest to its pixels.
class TCvZxSpectrumGigaInterlacedV2Image : public TCvImage {
public:
  struct TPair {
    int32_t Paper = 0;
    TCvLinRGBColor PaperRGB{};
    double PaperGray = 0.0;
    int32_t Ink = 0;
    TCvLinRGBColor InkRGB{};
    double InkGray = 0.0;
  };
  // Indexes into Pairs(): A for the even lines, B for the odd ones.
  struct TChoice {
    int32_t A = -1;
    int32_t B = -1;
  };

  using TCvImage::TCvImage;

  // Writes AScreen (a TCvZxSpectrumGigaInterlacedScreen) and returns the
  // 256 x 384 preview over the 16 ZX colours.
  std::unique_ptr<TCvBitmap> ConvertToScreen(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                             TCvDestProgress* AProgress, TCvCellScreen* AScreen);

  // The first steps of ConvertToScreen: the allowed colours, the dither to
  // them and the pair list.
  void PreparePairs(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions);
  const std::vector<TPair>& Pairs() const { return FPairs; }
  // Distance of the pixel (X, Y) from the nearer colour of APair.
  double Distance(int32_t X, int32_t Y, const TPair& APair) const;
  // The least cost of the cell and the first (A, B) in list order reaching
  // it. The cost is the even lines' distance sum for A plus the odd lines'
  // for B, so it takes 2n line sums instead of n * n cell sums.
  TChoice ChooseCell(int32_t ACellX, int32_t ACellY) const;
  void ConvertCell(int32_t ACellX, int32_t ACellY);

private:
  const std::atomic<bool>* FAbort = nullptr;
  bool FGray = false;
  TCvDestProgress* FProgress = nullptr;
  TCvCellScreen* FScreen = nullptr;
  std::vector<TPair> FPairs;
  std::mutex FLock;
  std::unique_ptr<TCvBitmap> FResult;
};

// Cells AFirst..ALast, cell n being (n mod 32, n div 32).
class TCvZxSpectrumGigaInterlacedV2EngineJob : public TCvJob {
public:
  TCvZxSpectrumGigaInterlacedV2EngineJob(TCvZxSpectrumGigaInterlacedV2Image* AImage, int32_t AFirst, int32_t ALast)
      : FImage(AImage), FFirst(AFirst), FLast(ALast) {}
  void Execute() override;

private:
  TCvZxSpectrumGigaInterlacedV2Image* FImage;
  int32_t FFirst;
  int32_t FLast;
};

// "256x384x4@2 Interlaced v3": stream "lce" (13824 bytes). The usage "Dark
// only but force set bright bit" has no meaning here (the panel never offers
// it) and is an internal error.
class TCvZxSpectrumGigaInterlacedV2Engine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "ZX Spectrum"; }
  std::string GetModeName() const override { return "256x384x4@2 Interlaced v3"; }
  std::unique_ptr<TCvDestEngineOptions> CreateOptions() override;
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* ASourcePalette1, const TCvPalette256* ASourcePalette2,
                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override;
};

}  // namespace CvSavePlatformZxSpectrum
