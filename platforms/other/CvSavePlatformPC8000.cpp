/*
 * Implements the PC8000 writer: its default options, a cell screen that writes straight into the
 * "vm2" bytes, the attribute packing and the conversion. Convert makes the stream, wraps it in
 * TCvPC8000Screen, and then either dithers pixel bits only (black/white) or runs the TI-99 cell
 * conversion, which writes pixels and cell attributes through the screen. For the conversion the
 * options' main palette holds all 16 colours; afterwards it is loaded again for the selected mode.
 */
#include "platforms/other/CvSavePlatformPC8000.h"

#include <cstring>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/other/CvPlatformPC8000.h"

namespace CvSavePlatformPC8000 {

using namespace CvPlatformPC8000;

namespace {
using M = TCvPaletteMode;
}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvPC8000EngineOptions::TCvPC8000EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1x1);
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetPaletteMode(M::pmColor);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  SetErrorDiffusion(90);
}

void TCvPC8000EngineOptions::UpdatePalette() {
  // Inside a BeginUpdate/EndUpdate pair the reload is skipped, so several setters cost a single
  // load.
  if (UpdateCount() > 0) return;
  LoadPC8000Palette(*GetPalette(), PaletteType(), PaletteMode());
}

// ---------------------------------------------------------------------------
// Screen

TCvPC8000Screen::TCvPC8000Screen(std::span<uint8_t> AData) : TCvCellScreen(256, 192, AData) {
  // The size is checked first, so the memsets below stay inside the span.
  if (AData.size() != size_t(GetPC8000StreamSize())) RaiseInternalError();
  std::memset(AData.data(), 0, AData.size());
  WritePC8000Tag(AData);
  // Attributes follow the tag and the pixel bits, one byte per pixel byte since cells are 8 x 1;
  // 15 packs paper 0 in the high nibble and ink 15 in the low one.
  std::memset(AData.data() + PC8000TagSize + PC8000PixelBytes, 15, PC8000PixelBytes);
}

int32_t TCvPC8000Screen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // Bit 7 is the leftmost pixel: mapped X = 10 reads byte column 1, shifted right by 7 - 2 = 5.
  return (ByteAt(size_t(PC8000ByteOffset(X / 8, Y))) >> (7 - X % 8)) & 1;
}

void TCvPC8000Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(size_t(PC8000ByteOffset(X / 8, Y)));
  const uint8_t mask = uint8_t(0x80 >> (X % 8));
  // Only bit 0 of AColor counts: 1 sets the ink bit, 0 clears it to paper.
  b = (AColor & 1) != 0 ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

void TCvPC8000Screen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) {
  // There are 32 cells across (256 / 8); the row is checked through CheckXY.
  if (ACellX < 0 || ACellX >= 32) RaiseInternalError();
  CheckXY(0, ACellY);
  // Pixels go through MapX, so when mirrored the attribute column flips as well (0 becomes 31) to
  // stay over its pixels.
  if (Mirrored()) ACellX = 31 - ACellX;
  ByteAt(size_t(PC8000PixelBytes + PC8000ByteOffset(ACellX, ACellY))) = uint8_t(AAttr);
}

// ---------------------------------------------------------------------------
// Cells

int32_t TCvPC8000ColorImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // For example, paper 1 and ink 14 give 0x1E.
  return ((APair.Paper() & 15) << 4) | (APair.Ink() & 15);
}

// ---------------------------------------------------------------------------
// Engine

std::unique_ptr<TCvDestEngineOptions> TCvPC8000Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvPC8000EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvPC8000Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                    const TCvPalette256*, const TCvPalette256*,
                                                    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                    TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  // The stream list is created when the caller passes none.
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  TCvStream* vm2 = AStreams->Add("vm2", GetPC8000StreamSize());
  TCvPalette256* main = options.GetPalette();
  // Loaded for colour mode whatever the selected mode, so the conversion sees all 16 colours.
  LoadPC8000Palette(*main, options.PaletteType(), M::pmColor);
  std::unique_ptr<TCvBitmap> result;
  {
    TCvPC8000Screen screen(StreamBytes(*vm2));
    if (options.PaletteMode() == M::pmBlackWhite) {
      // Only pixel bits: every cell keeps paper 0 and ink 15.
      std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
      // The pixel values are 0 and 1; the attributes keep the constructor's paper 0 and ink 15.
      result = image->DitherMono(ACancel, options, &screen, nullptr, 0, 1);
    } else {
      // Gray mode sets the gray flag, which the next lines pass to the image as its gray list.
      if (options.PaletteMode() == M::pmGray) options.SetGrayPalette(true);
      TCvPC8000ColorImage image(8, 1, ABitmap32, AOptions);
      image.SetGrayList(options.GrayPalette());
      result = image.Convert(ACancel, options, AProgress, &screen);
    }
  }
  // The options show the mode's colours; the result keeps all 16.
  LoadPC8000Palette(*main, options.PaletteType(), options.PaletteMode());
  return result;
}

}  // namespace CvSavePlatformPC8000

// Adds the PC8000 engine to the writers.
void RegisterPC8000DestEngines() { RegisterDestEngine<CvSavePlatformPC8000::TCvPC8000Engine>(); }
