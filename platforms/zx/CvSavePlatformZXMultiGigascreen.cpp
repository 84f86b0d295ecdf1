#include "platforms/zx/CvSavePlatformZXMultiGigascreen.h"

#include "core/CvExceptions.h"
#include "core/CvStream.h"

namespace CvSavePlatformZxSpectrum {

using CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenImage;
using CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumMultiGigascreenScreen;

TCvZxSpectrumMultiGigascreen1V32Screen::TCvZxSpectrumMultiGigascreen1V32Screen(std::span<uint8_t> ABuffer)
    : TCvZxSpectrumGigascreenScreen(ABuffer) {
  if (ABuffer.size() < FileSize) RaiseInternalError();
}

TCvZxSpectrumMultiGigascreenl1V32EngineOptions::TCvZxSpectrumMultiGigascreenl1V32EngineOptions() {
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
}

std::unique_ptr<TCvZxSpectrumGigascreenImage> TCvZxSpectrumMultiGigascreenEngineBase::CreateImage(
    const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions) const {
  return std::make_unique<TCvZxSpectrumGigascreenImage>(8, AOptions->GetCellHeight(), ABitmap32, AOptions);
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumMultiGigascreenEngineBase::Convert(
    const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32, const TCvPalette256*, const TCvPalette256*,
    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress, std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AOptions->SetZxFlickerPalette(false);
  AOptions->SetGrayPalette(AOptions->PaletteMode() == TCvPaletteMode::pmGray);
  AStreams = std::make_unique<TCvStreamList>();
  std::unique_ptr<TCvCellScreen> screen = CreateScreen(*AStreams, *AOptions);
  // Gray goes through the cell image too (colours 0, 7, 8 and 15): these
  // files have no two-level form.
  std::unique_ptr<TCvZxSpectrumGigascreenImage> image = CreateImage(ABitmap32, AOptions);
  std::unique_ptr<TCvBitmap> result = image->Convert(ACancel, *AOptions, AProgress, screen.get());
  AOptions->SetZxFlickerPalette(true);
  return result;
}

namespace {

std::unique_ptr<TCvCellScreen> MultiArtistScreen(TCvStreamList& AStreams, const TCvDestEngineOptions& AOptions,
                                                 const char* AName, int32_t ACellHeight) {
  TCvStream& stream = *AStreams.Add(AName, TCvZxSpectrumMultiGigascreenScreen::FileSize(ACellHeight));
  return std::make_unique<TCvZxSpectrumMultiGigascreenScreen>(StreamBytes(stream), ACellHeight,
                                                              AOptions.GetPalette(), AOptions.FillColor());
}

}  // namespace

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumMultiGigascreen4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumMultiGigascreen4EngineOptions>();
}

std::unique_ptr<TCvCellScreen> TCvZxSpectrumMultiGigascreen4Engine::CreateScreen(
    TCvStreamList& AStreams, const TCvDestEngineOptions& AOptions) const {
  return MultiArtistScreen(AStreams, AOptions, "mg4", 4);
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumMultiGigascreen2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumMultiGigascreen2EngineOptions>();
}

std::unique_ptr<TCvCellScreen> TCvZxSpectrumMultiGigascreen2Engine::CreateScreen(
    TCvStreamList& AStreams, const TCvDestEngineOptions& AOptions) const {
  return MultiArtistScreen(AStreams, AOptions, "mg2", 2);
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumMultiGigascreen1V32Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumMultiGigascreenl1V32EngineOptions>();
}

std::unique_ptr<TCvCellScreen> TCvZxSpectrumMultiGigascreen1V32Engine::CreateScreen(TCvStreamList& AStreams,
                                                                                    const TCvDestEngineOptions&) const {
  return std::make_unique<TCvZxSpectrumMultiGigascreen1V32Screen>(
      StreamBytes(*AStreams.Add("mcx", TCvZxSpectrumMultiGigascreen1V32Screen::FileSize)));
}

}  // namespace CvSavePlatformZxSpectrum
