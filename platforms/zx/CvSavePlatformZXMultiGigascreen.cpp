/*
 * Writes the MultiArtist gigascreen files "mg4", "mg2", "mg1" and "mcx". One base Convert drives
 * each of them. It switches the options to the pair palette, asks the engine for its screen over a
 * new stream, then asks for its cell image and converts. "mg4" and "mg2" use the
 * header-plus-attributes layout with 4- or 2-line cells. "mcx" uses the plain two-screen layout.
 * "mg1" mixes cell shapes: in each 8-line band, the 8 left and 8 right columns have 8 x 8 cells
 * and the 16 middle columns have one 8 x 1 cell per line. Its screen, cell numbering and cell
 * rectangles all follow that shape.
 */
#include "platforms/zx/CvSavePlatformZXMultiGigascreen.h"

#include "core/CvExceptions.h"
#include "core/CvStream.h"

namespace CvSavePlatformZxSpectrum {

using CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenImage;
using CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumMultiGigascreenScreen;

TCvZxSpectrumMultiGigascreen1V32Screen::TCvZxSpectrumMultiGigascreen1V32Screen(std::span<uint8_t> ABuffer)
    : TCvZxSpectrumGigascreenScreen(ABuffer) {
  // The plain two-screen layout writes to fixed offsets, so a short buffer is rejected at once.
  if (ABuffer.size() < FileSize) RaiseInternalError();
}

// ---------------------------------------------------------------------------
// "(16)": mixed cell heights

TCvZxSpectrumMultiGigascreen1V16Screen::TCvZxSpectrumMultiGigascreen1V16Screen(std::span<uint8_t> ABuffer,
                                                                               const TCvPalette256* APairPalette,
                                                                               int32_t AFillColor)
    : TCvZxSpectrumMultiGigascreenScreen(ABuffer, 1, APairPalette, AFillColor, FileSize) {}

// Middle cells have 192 rows of 16 attributes per screen (3072 bytes). The side cells follow at
// 12544 + 2 x 3072 = 18688, in 24 rows of 16 per screen, with the left columns 0..7 at 0..7 and
// the right columns 24..31 at 8..15. Middle cell (10, 100) on the first screen is 12544 + 1600 + 2
// = 14146. Side cell (25, 3) on the second screen is 18688 + 384 + 48 + 9 = 19129.
size_t TCvZxSpectrumMultiGigascreen1V16Screen::AttrOffset(bool ASecond, int32_t ACellX, int32_t ACellY) const {
  if (MiddleColumn(ACellX)) {
    if (ACellY >= 192) RaiseInternalError();
    return 12544 + (ASecond ? 3072 : 0) + size_t(ACellY) * 16 + size_t(ACellX - 8);
  }
  if (ACellY >= 24) RaiseInternalError();
  return 18688 + (ASecond ? 384 : 0) + size_t(ACellY) * 16 + size_t(ACellX < 8 ? ACellX : ACellX - 16);
}

// Numbers run column by column through the left block (0..191), then the middle block (192..3263,
// 16 x 192), then the right block: n = 200 gives (8, 8) and n = 3300 gives (25, 12).
void TCvZxSpectrumMultiGigascreen1V16Image::CellOf(int32_t ANumber, int32_t& ACellX, int32_t& ACellY) {
  if (ANumber < 0 || ANumber >= CellCount) RaiseInternalError();
  if (ANumber < 192) {
    ACellX = ANumber / 24;
    ACellY = ANumber % 24;
  } else if (ANumber < 3264) {
    ACellX = (ANumber - 192) / 192 + 8;
    ACellY = (ANumber - 192) % 192;
  } else {
    ACellX = (ANumber - 3264) / 24 + 24;
    ACellY = (ANumber - 3264) % 24;
  }
}

TRect TCvZxSpectrumMultiGigascreen1V16Image::CellRectOf(int32_t ACellX, int32_t ACellY) {
  if (ACellX < 0 || ACellX > 31 || ACellY < 0) RaiseInternalError();
  const bool middle = TCvZxSpectrumMultiGigascreen1V16Screen::MiddleColumn(ACellX);
  if (ACellY >= (middle ? 192 : 24)) RaiseInternalError();
  TRect r;
  r.Left = ACellX * 8;
  r.Right = r.Left + 8;
  r.Top = middle ? ACellY : ACellY * 8;
  r.Bottom = r.Top + (middle ? 1 : 8);
  return r;
}

void TCvZxSpectrumMultiGigascreen1V16Image::ConvertCellV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap, int32_t ACellX,
                                                          int32_t ACellY, bool ALimits) {
  CheckAbort(FAbort);
  FCurrentCellX = ACellX;
  // The square side cells keep their error inside; the one-line middle
  // cells would starve without their neighbours' error.
  FLimitInside = ALimits;
  // These flags are overwritten for each cell, which is why ConvertV1 saves and restores the
  // caller's values.
  FLimitBoundary = ALimits;
  const TRect rect = CellRectOf(ACellX, ACellY);
  TCvCellPalette* candidate = nullptr;
  TCvLinRGBColor factor{0.0, 0.0, 0.0};
  // The candidate and factor chosen here are what DitherCell uses for this cell.
  ChooseCellPaletteV1(ACellX, ACellY, rect, candidate, factor);
  DitherCell(ABitmap, AScreen, ACellX, ACellY, rect, candidate, factor);
  StepProgressLocked();
}

// Works in 24 bands of 8 lines. Each band does its 8 left cells, then its 8 lines of 16 middle
// cells, then its 8 right cells, so the error spreads in picture order.
void TCvZxSpectrumMultiGigascreen1V16Image::ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) {
  if (!ABitmap) RaiseInternalError();
  FProgressTotal = CellCount;
  FProgressDone = 0;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, 0);
  // The first band always runs left to right.
  SetMirrored(false);
  ForgetSearchAhead();
  // The caller's limits are kept so that a throw or a normal end leaves them unchanged.
  const bool limitInside = FLimitInside, limitBoundary = FLimitBoundary;
  try {
    for (int32_t r = 0; r < 24; ++r) {
      FCurrentCellY = r;
      const bool mirrored = Mirrored();
      // Bitmap, screen and diffusion take the same direction for the whole band.
      ABitmap->SetMirrored(mirrored);
      if (AScreen) AScreen->SetMirrored(mirrored);
      FDiffusion->SetMirrored(mirrored);
      for (int32_t cx = 0; cx < 8; ++cx) ConvertCellV1(AScreen, ABitmap, cx, r, true);
      for (int32_t y = 8 * r; y < 8 * r + 8; ++y)
        for (int32_t cx = 8; cx < 24; ++cx) ConvertCellV1(AScreen, ABitmap, cx, y, false);
      for (int32_t cx = 24; cx < 32; ++cx) ConvertCellV1(AScreen, ABitmap, cx, r, true);
      // With serpentine on, the next band runs the other way.
      if (FSerpentine) SetMirrored(!mirrored);
    }
  } catch (...) {
    FLimitInside = limitInside;
    FLimitBoundary = limitBoundary;
    throw;
  }
  FLimitInside = limitInside;
  FLimitBoundary = limitBoundary;
  // The screen and bitmap are left unmirrored for whoever reads them next.
  if (AScreen) AScreen->SetMirrored(false);
  ABitmap->SetMirrored(false);
}

// The screen and bitmap arguments are not used here; each cell number is turned into a cell by
// CellOf.
void TCvZxSpectrumMultiGigascreen1V16Image::ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen*, TCvBitmap*) {
  PrepareV2(AOptions);
  // The left block, the middle block, then the right block.
  RunV2OnUnits(CellCount, [this](int32_t n) {
    int32_t cx = 0, cy = 0;
    CellOf(n, cx, cy);
    ConvertCellV2(cx, cy);
  });
}

void TCvZxSpectrumMultiGigascreen1V16Image::ConvertCellV2(int32_t ACellX, int32_t ACellY) {
  // The cell's own rectangle replaces a uniform grid, giving 8 x 1 middle cells.
  ConvertCellV2InRect(ACellX, ACellY, CellRectOf(ACellX, ACellY));
}

TCvZxSpectrumMultiGigascreen1V16EngineOptions::TCvZxSpectrumMultiGigascreen1V16EngineOptions() {
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
}

// ---------------------------------------------------------------------------
// Engines

TCvZxSpectrumMultiGigascreenl1V32EngineOptions::TCvZxSpectrumMultiGigascreenl1V32EngineOptions() {
  // Both error limits are off by default for "mcx".
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
}

std::unique_ptr<TCvZxSpectrumGigascreenImage> TCvZxSpectrumMultiGigascreenEngineBase::CreateImage(
    const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions) const {
  // The cells are 8 wide and as tall as the options say.
  return std::make_unique<TCvZxSpectrumGigascreenImage>(8, AOptions->GetCellHeight(), ABitmap32, AOptions);
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumMultiGigascreenEngineBase::Convert(
    const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32, const TCvPalette256*, const TCvPalette256*,
    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress, std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // The gigascreen image needs the pair palette as the main palette while it converts.
  AOptions->SetZxFlickerPalette(false);
  // The gray flag follows the palette mode on every run.
  AOptions->SetGrayPalette(AOptions->PaletteMode() == TCvPaletteMode::pmGray);
  AStreams = std::make_unique<TCvStreamList>();
  // Each engine's screen adds its own stream, named and sized for its layout.
  std::unique_ptr<TCvCellScreen> screen = CreateScreen(*AStreams, *AOptions);
  // Gray goes through the cell image too (colours 0, 7, 8 and 15): these
  // files have no two-level form.
  std::unique_ptr<TCvZxSpectrumGigascreenImage> image = CreateImage(ABitmap32, AOptions);
  std::unique_ptr<TCvBitmap> result = image->Convert(ACancel, *AOptions, AProgress, screen.get());
  // Switches the flicker palette back on after the conversion returns.
  AOptions->SetZxFlickerPalette(true);
  return result;
}

namespace {

std::unique_ptr<TCvCellScreen> MultiArtistScreen(TCvStreamList& AStreams, const TCvDestEngineOptions& AOptions,
                                                 const char* AName, int32_t ACellHeight) {
  // With ACellHeight = 4 the stream is 12544 + 2 x 48 x 32 = 15616 bytes; with 2 it is 18688.
  TCvStream& stream = *AStreams.Add(AName, TCvZxSpectrumMultiGigascreenScreen::FileSize(ACellHeight));
  // The palette is the pair palette set in Convert; the header's border is chosen from it and the
  // fill colour.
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

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumMultiGigascreen1V16Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumMultiGigascreen1V16EngineOptions>();
}

std::unique_ptr<TCvCellScreen> TCvZxSpectrumMultiGigascreen1V16Engine::CreateScreen(
    TCvStreamList& AStreams, const TCvDestEngineOptions& AOptions) const {
  return std::make_unique<TCvZxSpectrumMultiGigascreen1V16Screen>(
      StreamBytes(*AStreams.Add("mg1", TCvZxSpectrumMultiGigascreen1V16Screen::FileSize)), AOptions.GetPalette(),
      AOptions.FillColor());
}

std::unique_ptr<TCvZxSpectrumGigascreenImage> TCvZxSpectrumMultiGigascreen1V16Engine::CreateImage(
    const TBitmap32& ABitmap32, TCvDestEngineOptions* AOptions) const {
  // The 8 x 8 given here does not decide the cell shapes, because this image's CellRectOf decides
  // each cell's rectangle.
  return std::make_unique<TCvZxSpectrumMultiGigascreen1V16Image>(8, 8, ABitmap32, AOptions);
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumMultiGigascreen1V32Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumMultiGigascreenl1V32EngineOptions>();
}

std::unique_ptr<TCvCellScreen> TCvZxSpectrumMultiGigascreen1V32Engine::CreateScreen(TCvStreamList& AStreams,
                                                                                    const TCvDestEngineOptions&) const {
  // This layout has no header, so neither the palette nor the fill colour is needed.
  return std::make_unique<TCvZxSpectrumMultiGigascreen1V32Screen>(
      StreamBytes(*AStreams.Add("mcx", TCvZxSpectrumMultiGigascreen1V32Screen::FileSize)));
}

}  // namespace CvSavePlatformZxSpectrum
