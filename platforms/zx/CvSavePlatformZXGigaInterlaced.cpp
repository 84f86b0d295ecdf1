#include "platforms/zx/CvSavePlatformZXGigaInterlaced.h"

#include <algorithm>
#include <cmath>

#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZX.h"

namespace CvSavePlatformZxSpectrum {

namespace {

constexpr int32_t CellsAcross = 32;
constexpr int32_t CellsDown = 24;
constexpr int32_t CellCount = CellsAcross * CellsDown;
constexpr int32_t CellWidth = 8;
constexpr int32_t CellHeight = 16;

uint8_t PairAttr(const TCvZxSpectrumGigaInterlacedV2Image::TPair& APair) {
  int32_t attr = ((APair.Paper & 7) << 3) | (APair.Ink & 7);
  if (APair.Paper > 7 || APair.Ink > 7) attr |= 0x40;
  return static_cast<uint8_t>(attr);
}

}  // namespace

TCvZxSpectrumGigaInterlacedV2EngineOptions::TCvZxSpectrumGigaInterlacedV2EngineOptions() {
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetLinearCalculation(true);
  SetMaxFlickering(100);
  SetPixelAspectIndex(TCvPixelAspect::pa2x1);
  SetDitherMethod(TCvDitherMethod::dmOrdered8x8);
  SetCellMethod(TCvCellMethod::cmV2);
}

void TCvZxSpectrumGigaInterlacedV2EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  SetZxPalette();
}

// ---------------------------------------------------------------------------
// TCvZxSpectrumGigaInterlacedV2Image

void TCvZxSpectrumGigaInterlacedV2Image::PreparePairs(const std::atomic<bool>* AAbort,
                                                       TCvDestEngineOptions& AOptions) {
  FAbort = AAbort;
  FGray = AOptions.GrayPalette();
  AOptions.SetZxPalette();
  const TCvPalette256* zx = AOptions.GetPalette();
  if (!zx || zx->Count() < 16) RaiseInternalError();
  const TCvColorUsage usage = AOptions.ColorUsage();
  if (usage == TCvColorUsage::cuDarkOnlyForceBright) RaiseInternalError();
  const bool dark = usage == TCvColorUsage::cuDarkAndBright || usage == TCvColorUsage::cuDarkOnly;
  const bool bright = usage == TCvColorUsage::cuDarkAndBright || usage == TCvColorUsage::cuBrightOnly;

  TCvPalette256 allowed;
  const auto allow = [&](int32_t AFirst, int32_t ALast) {
    for (int32_t i = AFirst; i <= ALast; ++i) allowed.AddLinRGB(zx->GetLinRGB(i));
  };
  if (FGray) {
    allow(0, 0);
    allow(7, 7);
    allow(15, 15);
  } else {
    if (dark) allow(0, 7);
    if (bright) allow(8, 15);
  }
  DitherInPlace(AAbort, AOptions, &allowed, false, 0, 0);

  FPairs.clear();
  FPairs.reserve(56);
  const auto add = [&](int32_t APaper, int32_t AInk) {
    FPairs.push_back({APaper, zx->GetLinRGB(APaper), zx->GetLinGray(APaper), AInk, zx->GetLinRGB(AInk),
                      zx->GetLinGray(AInk)});
  };
  if (FGray) {
    add(0, 7);
    add(8, 15);
  } else {
    for (const auto& [on, base] : {std::pair{dark, 0}, std::pair{bright, 8}})
      if (on)
        for (int32_t i = 0; i < 8; ++i)
          for (int32_t j = i + 1; j < 8; ++j) add(base + i, base + j);
  }
}

namespace {

double Weighted(const TCvLinRGBColor& A, const TCvLinRGBColor& B) {
  const double dr = A.R - B.R, dg = A.G - B.G, db = A.B - B.B;
  return std::sqrt(0.212655 * dr * dr + 0.715158 * dg * dg + 0.072187 * db * db);
}

}  // namespace

double TCvZxSpectrumGigaInterlacedV2Image::Distance(int32_t X, int32_t Y, const TPair& APair) const {
  const TCvColor* p = GetPixels(X, Y);
  if (FGray) {
    const double l = p->GetLuminance();
    return std::min(std::abs(l - APair.PaperGray), std::abs(l - APair.InkGray));
  }
  const TCvLinRGBColor& c = p->GetLinRGB();
  return std::min(Weighted(c, APair.PaperRGB), Weighted(c, APair.InkRGB));
}

TCvZxSpectrumGigaInterlacedV2Image::TChoice TCvZxSpectrumGigaInterlacedV2Image::ChooseCell(int32_t ACellX,
                                                                                          int32_t ACellY) const {
  if (ACellX < 0 || ACellX >= CellsAcross || ACellY < 0 || ACellY >= CellsDown ||
      Width() < CellsAcross * CellWidth || Height() < CellsDown * CellHeight)
    RaiseInternalError();
  const size_t n = FPairs.size();
  std::vector<double> even(n, 0.0), odd(n, 0.0);
  const int32_t x0 = ACellX * CellWidth, y0 = ACellY * CellHeight;
  for (size_t k = 0; k < n; ++k)
    for (int32_t y = y0; y < y0 + CellHeight; ++y) {
      double sum = 0.0;
      for (int32_t x = x0; x < x0 + CellWidth; ++x) sum += Distance(x, y, FPairs[k]);
      ((y & 1) ? odd : even)[k] += sum;
    }
  double leastOdd = 10000.0;
  for (const double o : odd) leastOdd = std::min(leastOdd, o);
  TChoice choice;
  double best = 10000.0;
  for (size_t a = 0; a < n; ++a) {
    // No B can bring this A below the best so far.
    if (even[a] + leastOdd > best) continue;
    for (size_t b = 0; b < n; ++b) {
      const double cost = even[a] + odd[b];
      if (cost < best) {
        best = cost;
        choice = {int32_t(a), int32_t(b)};
      }
    }
  }
  return choice;
}

void TCvZxSpectrumGigaInterlacedV2Image::ConvertCell(int32_t ACellX, int32_t ACellY) {
  CheckAbort(FAbort);
  const TChoice choice = ChooseCell(ACellX, ACellY);
  if (choice.A < 0 || choice.B < 0 || !FScreen || !FResult) RaiseInternalError();
  const TPair& a = FPairs[size_t(choice.A)];
  const TPair& b = FPairs[size_t(choice.B)];
  {
    std::lock_guard<std::mutex> lock(FLock);
    FScreen->SetAttr(ACellX, ACellY, PairAttr(a));
    FScreen->SetAttr(ACellX, ACellY + CellsDown, PairAttr(b));
    for (int32_t y = ACellY * CellHeight; y < (ACellY + 1) * CellHeight; ++y) {
      const TPair& pair = (y & 1) ? b : a;
      for (int32_t x = ACellX * CellWidth; x < (ACellX + 1) * CellWidth; ++x) {
        const TCvColor* p = GetPixels(x, y);
        bool ink;
        if (FGray) {
          const double l = p->GetLuminance();
          ink = std::abs(l - pair.InkGray) <= std::abs(l - pair.PaperGray);
        } else {
          ink = Weighted(p->GetLinRGB(), pair.InkRGB) <= Weighted(p->GetLinRGB(), pair.PaperRGB);
        }
        FScreen->SetPixel(x, y, ink ? 1 : 0);
        FResult->SetPixel(x, y, ink ? pair.Ink : pair.Paper);
      }
    }
  }
  if (FProgress) FProgress->Step();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaInterlacedV2Image::ConvertToScreen(const std::atomic<bool>* AAbort,
                                                                              TCvDestEngineOptions& AOptions,
                                                                              TCvDestProgress* AProgress,
                                                                              TCvCellScreen* AScreen) {
  if (!AScreen) RaiseInternalError();
  PreparePairs(AAbort, AOptions);
  // Pool jobs only read the pixels from here on.
  PrecomputeColors();
  FProgress = AProgress;
  FScreen = AScreen;
  if (FProgress) FProgress->SetProgress(CellCount, 0);
  FResult = std::make_unique<TCvBitmap4>(CellsAcross * CellWidth, CellsDown * CellHeight, AOptions.GetPalette());
  if (ProcessorCount() < 2) {
    for (int32_t cy = 0; cy < CellsDown; ++cy)
      for (int32_t cx = 0; cx < CellsAcross; ++cx) ConvertCell(cx, cy);
  } else {
    TCvJobList jobs;
    TCvJobRange range;
    range.Init(CellCount, 0);
    int32_t first = 0, last = 0;
    while (range.Next(first, last)) jobs.AddNew<TCvZxSpectrumGigaInterlacedV2EngineJob>(this, first, last);
    jobs.Run(AAbort);
  }
  CheckAbort(AAbort);
  FScreen = nullptr;
  return std::move(FResult);
}

void TCvZxSpectrumGigaInterlacedV2EngineJob::Execute() {
  for (int32_t n = FFirst; n <= FLast; ++n) FImage->ConvertCell(n % CellsAcross, n / CellsAcross);
}

// ---------------------------------------------------------------------------
// Engine

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumGigaInterlacedV2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumGigaInterlacedV2EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaInterlacedV2Engine::Convert(
    const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32, const TCvPalette256*, const TCvPalette256*,
    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress, std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AOptions->SetZxFlickerPalette(false);
  AOptions->SetGrayPalette(AOptions->PaletteMode() == TCvPaletteMode::pmGray);
  TCvZxSpectrumGigaInterlacedV2Image image(ABitmap32, AOptions);
  AStreams = std::make_unique<TCvStreamList>();
  TCvZxSpectrumGigaInterlacedScreen screen(
      StreamBytes(*AStreams->Add("lce", 2 * CvPlatformZxSpectrum::ZxScreenSize)));
  std::unique_ptr<TCvBitmap> result = image.ConvertToScreen(ACancel, *AOptions, AProgress, &screen);
  AOptions->SetZxPalette();
  return result;
}

}  // namespace CvSavePlatformZxSpectrum
