/*
 * Converts pictures into the Specialist's screen data. The standard and MX engines share one
 * Convert: black and white dithers straight into the bitmap plane. The colour modes go through an
 * 8 x 1 cell image, whose paper/ink candidates come from TCvSpecialistColorPaletteList and whose
 * chosen pairs PairAttr turns into codes for the colour plane. The Lines engine dithers to eight
 * colours and spreads each picture row over three screen lines, blue, red and green. Every screen
 * writes into the bytes of an "sps" stream that Convert adds to AStreams.
 */
#include "platforms/eastern/CvSavePlatformSpecialist.h"

#include <algorithm>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/eastern/CvPlatformSpecialist.h"

namespace CvSavePlatformSpecialist {

using namespace CvPlatformSpecialist;

namespace {

using M = TCvPaletteMode;

// 384 pixels at 8 pixels per byte give 48 byte columns, which is also the number of colour cells
// per line.
constexpr int32_t SpecialistColumns = 48;

// The layout is column-major: each 8-pixel column is 256 bytes, one per line. For example, X = 17
// and Y = 5 give 2 * 256 + 5 = 517.
size_t SpecialistPlaneOffset(int32_t X, int32_t Y) { return size_t((X / 8) * 256 + Y); }

void AddSpecialistPair(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t APaper, int32_t AInk) {
  AList.Add(std::make_unique<TCvCellPaperIncPalette>(APalette, APaper, AInk));
}

// Solid cells (with ASingles), then every pair i < j of 0..ACount - 1.
void AddSpecialistAllPairs(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t ACount, bool ASingles) {
  // With sixteen colours this gives 16 solids and 120 pairs, 136 candidates in all; with four gray
  // levels it gives 4 + 6 = 10.
  if (ASingles)
    for (int32_t i = 0; i < ACount; ++i) AddSpecialistPair(AList, APalette, i, i);
  for (int32_t i = 0; i < ACount; ++i)
    for (int32_t j = i + 1; j < ACount; ++j) AddSpecialistPair(AList, APalette, i, j);
}

// The leftmost of a byte's eight pixels is its bit 7.
void SetSpecialistPixelBit(uint8_t& AByte, int32_t X, int32_t AColor) {
  // For example, X = 10 gives the mask 0x80 >> 2 = 0x20. Any non-zero colour sets the bit and zero
  // clears it.
  const uint8_t mask = uint8_t(0x80 >> (X % 8));
  AByte = AColor != 0 ? uint8_t(AByte | mask) : uint8_t(AByte & ~mask);
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvSpecialistEngineOptions::TCvSpecialistEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa0_92x1);
  SetPaletteMode(M::pmColors8);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  SetErrorDiffusion(90);
}

void TCvSpecialistEngineOptions::UpdatePalette() {
  // Skipped while updates are pending; otherwise the options' palette is reloaded for the current
  // mode.
  if (UpdateCount() > 0) return;
  LoadSpecialistPalette(PaletteMode(), *GetPalette());
}

TCvSpecialistMXEngineOptions::TCvSpecialistMXEngineOptions() { SetPaletteMode(M::pmColor); }

TCvSpecialistLinesEngineOptions::TCvSpecialistLinesEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa23x75);
  SetDitherMethod(TCvDitherMethod::dmFloydSteinberg);
}

// ---------------------------------------------------------------------------
// Screens

TCvSpecialistBWScreen::TCvSpecialistBWScreen(std::span<uint8_t> ABuffer) : TCvScreen1(384, 256, ABuffer) {
  // Only the bitmap plane is needed, so a buffer shorter than that plane is an internal error.
  if (ABuffer.size() < size_t(SpecialistPlaneSize)) RaiseInternalError();
}

int32_t TCvSpecialistBWScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  return (ByteAt(SpecialistPlaneOffset(X, Y)) >> (7 - X % 8)) & 1;
}

void TCvSpecialistBWScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  SetSpecialistPixelBit(ByteAt(SpecialistPlaneOffset(X, Y)), X, AColor);
}

TCvSpecialistColorScreen::TCvSpecialistColorScreen(std::span<uint8_t> ABuffer, uint8_t AModeByte)
    : TCvCellScreen(384, 256, ABuffer) {
  if (ABuffer.size() < size_t(SpecialistPlaneSize) + 1) RaiseInternalError();
  // Zero-filling first means pixels never set stay off and cells never given a code stay 0. The
  // mode byte always goes in the buffer's last byte.
  std::fill(ABuffer.begin(), ABuffer.end(), uint8_t(0));
  ABuffer.back() = AModeByte;
}

void TCvSpecialistColorScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  SetSpecialistPixelBit(ByteAt(SpecialistPlaneOffset(X, Y)), X, AColor);
}

void TCvSpecialistColorScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t ACode) {
  if (ACellX < 0 || ACellX >= SpecialistColumns || ACellY < 0 || ACellY >= Height()) RaiseInternalError();
  // When Mirrored() is set, cell column c goes to 47 - c, so 0 becomes 47. The code lands in the
  // colour plane at the same offset that its cell's first pixel byte has in the bitmap plane.
  const int32_t cx = Mirrored() ? SpecialistColumns - 1 - ACellX : ACellX;
  ByteAt(size_t(SpecialistPlaneSize) + SpecialistPlaneOffset(8 * cx, ACellY)) = uint8_t(ACode);
}

TCvSpecialistLinesColorScreen::TCvSpecialistLinesColorScreen(std::span<uint8_t> ABuffer, uint8_t ACode0,
                                                             uint8_t ACode1, uint8_t ACode2, uint8_t AModeByte)
    : TCvSpecialistColorScreen(ABuffer, AModeByte) {
  // The base constructor has already zero-filled the buffer and put the mode byte last; the three
  // line codes follow the bitmap plane directly.
  if (ABuffer.size() != size_t(GetBufferSize())) RaiseInternalError();
  ABuffer[SpecialistPlaneSize] = ACode0;
  ABuffer[SpecialistPlaneSize + 1] = ACode1;
  ABuffer[SpecialistPlaneSize + 2] = ACode2;
}

// ---------------------------------------------------------------------------
// Cells

TCvSpecialistColorPaletteList::TCvSpecialistColorPaletteList(const TCvPalette256* APalette, TCvPaletteMode AMode,
                                                             bool ASingles) {
  // Five colours pair paper 4 with inks 4 down to 0, so the solid-paper cell comes first; eight
  // colours pair paper 7 with inks 0 to 7. Only gray and sixteen colours use all pairs, with or
  // without the solids.
  switch (AMode) {
    case M::pmGray: AddSpecialistAllPairs(*this, APalette, 4, ASingles); break;
    case M::pmColors5:
      for (int32_t ink = 4; ink >= 0; --ink) AddSpecialistPair(*this, APalette, 4, ink);
      break;
    case M::pmColors8:
      for (int32_t ink = 0; ink < 8; ++ink) AddSpecialistPair(*this, APalette, 7, ink);
      break;
    case M::pmColor: AddSpecialistAllPairs(*this, APalette, 16, ASingles); break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

std::unique_ptr<TCvBitmap> TCvSpecialistColorImage::CreateBitmap() {
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvSpecialistColorImage::CreatePaletteList() {
  // Ordered dithering has already turned the method to V2 here.
  return std::make_unique<TCvSpecialistColorPaletteList>(FMainPalette, FPaletteMode,
                                                         FCellMethod != TCvCellMethod::cmV2);
}

int32_t TCvSpecialistColorImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  const int32_t paper = APair.Paper(), ink = APair.Ink();
  // Gray puts the ink's code in the high nibble and the paper's code in the low one. Five and
  // eight colours read only the ink, since their lists fix the paper. Sixteen colours use the
  // indexes directly: ink 12 and paper 3 give 12 * 16 + 3 = 195.
  switch (FPaletteMode) {
    case M::pmGray:
      if (paper < 0 || paper > 3 || ink < 0 || ink > 3) RaiseInternalError();
      return SpecialistGrayCodes[size_t(ink)] * 16 + SpecialistGrayCodes[size_t(paper)];
    case M::pmColors5:
      if (ink < 0 || ink > 4) RaiseInternalError();
      return SpecialistCodes5[size_t(ink)];
    case M::pmColors8:
      if (ink < 0 || ink > 7) RaiseInternalError();
      return SpecialistCodes8[size_t(ink)];
    case M::pmColor: return ink * 16 + paper;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvSpecialistEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvSpecialistEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvSpecialistEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                        const TCvPalette256*, const TCvPalette256*,
                                                        TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                        TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  const M mode = options.PaletteMode();
  // Black and white needs no colour plane: the stream holds only the bitmap plane, and DitherMono
  // writes indexes 0 and 1 straight into the screen.
  if (mode == M::pmBlackWhite) {
    AStreams = std::make_unique<TCvStreamList>();
    TCvSpecialistBWScreen screen(StreamBytes(*AStreams->Add("sps", SpecialistPlaneSize)));
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    return image->DitherMono(ACancel, options, &screen, nullptr, 0, 1);
  }
  options.SetGrayPalette(mode == M::pmGray);
  TCvSpecialistColorImage image(8, 1, ABitmap32, AOptions);
  uint8_t modeByte = 0;
  // Gray and sixteen colours share mode byte 15; five colours use 4 and eight colours use 7. Any
  // other mode converts without a screen and leaves AStreams unset.
  switch (mode) {
    case M::pmGray:
    case M::pmColor: modeByte = 15; break;
    case M::pmColors5: modeByte = 4; break;
    case M::pmColors8: modeByte = 7; break;
    default: return image.Convert(ACancel, options, AProgress, nullptr);
  }
  AStreams = std::make_unique<TCvStreamList>();
  TCvSpecialistColorScreen screen(StreamBytes(*AStreams->Add("sps", TCvSpecialistColorScreen::GetBufferSize())),
                                  modeByte);
  return image.Convert(ACancel, options, AProgress, &screen);
}

std::unique_ptr<TCvDestEngineOptions> TCvSpecialistMXEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvSpecialistMXEngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvSpecialistLinesEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvSpecialistLinesEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvSpecialistLinesEngine::Convert(const std::atomic<bool>* ACancel,
                                                             const TBitmap32& ABitmap32, const TCvPalette256*,
                                                             const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                             TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("sps", TCvSpecialistLinesColorScreen::GetBufferSize());
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256 eight;
  // Dithering first reduces the picture to the eight BGR111 colours, so each channel is either on
  // or off at every pixel.
  eight.FillBGR111();
  image->DitherInPlace(ACancel, options, &eight, false, 0, 0);
  // Blue, red and green in the scheme of the mode.
  uint8_t codes[3] = {0, 0, 0};
  uint8_t modeByte = 0;
  // Modes other than five or eight colours leave the codes and the mode byte at zero.
  if (options.PaletteMode() == M::pmColors5) {
    codes[0] = 0xC0, codes[1] = 0x40, codes[2] = 0x80;
    modeByte = 4;
  } else if (options.PaletteMode() == M::pmColors8) {
    codes[0] = 0xC0, codes[1] = 0x50, codes[2] = 0x90;
    modeByte = 7;
  }
  TCvSpecialistLinesColorScreen screen(StreamBytes(*stream), codes[0], codes[1], codes[2], modeByte);
  // The preview palette puts red at index 1, green at 2 and blue at 3. The blue line is therefore
  // drawn with 3, and the red and green lines with their channel numbers 1 and 2.
  TCvPalette256 shown;
  shown.AddStdRGB({0, 0, 0});
  shown.AddStdRGB({0xFF, 0, 0});
  shown.AddStdRGB({0, 0xFF, 0});
  shown.AddStdRGB({0, 0, 0xFF});
  auto result = std::make_unique<TCvBitmap4>(384, 256, &shown);
  const int32_t width = std::min(image->Width(), 384);
  const TCvColor* pixels = image->PixelData();
  int32_t line = 0;
  for (int32_t r = 0; r < image->Height() && line < 256; ++r) {
    const TCvColor* row = pixels + size_t(r) * size_t(image->Width());
    // Blue, red, green: each line shows the pixels where its channel is on.
    for (int32_t channel = 0; channel < 3 && line < 256; ++channel, ++line) {
      CheckAbort(ACancel);
      const int32_t value = channel == 0 ? 3 : channel;
      for (int32_t x = 0; x < width; ++x) {
        const TCvLinRGBColor c = row[x].GetLinRGB();
        const double level = channel == 0 ? c.B : channel == 1 ? c.R : c.G;
        // Pixels with the channel off are skipped, which leaves their bits clear in the
        // zero-filled screen.
        if (level <= 0.0) continue;
        result->SetPixel(x, line, value);
        screen.SetPixel(x, line, 1);
      }
    }
  }
  return result;
}

}  // namespace CvSavePlatformSpecialist

void RegisterSpecialistDestEngines() {
  using namespace CvSavePlatformSpecialist;
  RegisterDestEngine<TCvSpecialistEngine>();
  RegisterDestEngine<TCvSpecialistLinesEngine>();
  RegisterDestEngine<TCvSpecialistMXEngine>();
}
