#pragma once
// Interlaced screens with their own attributes per screen: the even picture
// lines take one (paper, ink) pair per 8 x 16 cell in the first screen, the
// odd lines another in the second ("Interlaced v3").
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
#include "platforms/zx/CvSavePlatformZXInterlaced.h"

namespace CvSavePlatformZxSpectrum {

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
