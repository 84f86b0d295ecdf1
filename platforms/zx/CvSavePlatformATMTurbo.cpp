/*
 * Holds the two ATM Turbo export engines. TCvATMEngine quantises or dithers a picture to the
 * RGB222 colours, or to four grays in gray mode. TCvATMMultiColorEngine writes a .grf stream: the
 * header, then pixels and attributes for 8x1 cells, each attribute naming one paper and one ink
 * from the ATM palette. Its Convert picks colours by palette mode, writes the header and lays a
 * TCvATMMultiColorScreen over the rest of the stream. It then converts the cells, or dithers in
 * two colours, into that screen, and finally shrinks the stream to the header plus what Pack
 * returns.
 */
#include "platforms/zx/CvSavePlatformATMTurbo.h"

#include <algorithm>
#include <vector>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformATMTurbo.h"

namespace CvSavePlatformATMTurbo {

using namespace CvPlatformATMTurbo;

namespace {

constexpr int32_t MaxColors = ATMGrfPaletteCount;

std::unique_ptr<TCvPalette256> MakeGrayPalette() {
  auto palette = std::make_unique<TCvPalette256>();
  palette->FillGray4();
  return palette;
}

void SetFullPalette(TCvDestEngineOptions& AOptions, std::unique_ptr<TCvPalette>& AFull) {
  // While the options are inside an update, the palette is left as it is.
  if (AOptions.UpdateCount() > 0) return;
  AFull = MakeATMPalette();
}

}  // namespace

std::unique_ptr<TCvPalette256> MakeATMPalette() {
  auto palette = std::make_unique<TCvPalette256>();
  palette->FillRGB222();
  return palette;
}

// ---------------------------------------------------------------------------
// Options

TCvATMEngineOptions::TCvATMEngineOptions() {
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetErrorDiffusion(90);
}

void TCvATMEngineOptions::UpdatePalette() { SetFullPalette(*this, FFullPalette); }

TCvATMMultiColorEngineOptions::TCvATMMultiColorEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1x2);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  SetErrorDiffusion(90);
}

void TCvATMMultiColorEngineOptions::SetWidth(int32_t AValue) {
  // Widths are rounded up to whole 8-pixel cells: 250 becomes 256, and 256 stays 256.
  TCvDestEngineOptions::SetWidth((AValue + 7) / 8 * 8);
}

void TCvATMMultiColorEngineOptions::UpdatePalette() { SetFullPalette(*this, FFullPalette); }

// ---------------------------------------------------------------------------
// Screen

TCvATMMultiColorScreen::TCvATMMultiColorScreen(int32_t AWidth, int32_t AHeight, std::span<uint8_t> ABuffer,
                                               int32_t APaper, int32_t AInk)
    : TCvCellScreen(AWidth, AHeight, ABuffer), FCellsAcross((AWidth + 7) / 8), FCells(FCellsAcross * AHeight) {
  // The buffer is three FCells-byte areas: pixel bytes, a free area that Pack fills, then
  // attributes. FCells counts one byte per cell column per line.
  uint8_t* bytes = BytesAt(0, 3 * size_t(FCells));
  std::fill(bytes, bytes + 2 * FCells, uint8_t(0));
  // Every cell starts with the APaper/AInk attribute, so cells the conversion never writes still
  // name valid colours.
  std::fill(bytes + 2 * FCells, bytes + 3 * FCells, ATMAttr(APaper, AInk));
}

int32_t TCvATMMultiColorScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // Pixel bytes run column-major: with height 100, pixel (10, 3) is byte 1 * 100 + 3 = 103, bit 7
  // - 2 = 5; bit 7 is the leftmost pixel.
  return (ByteAt(size_t((X >> 3) * Height() + Y)) >> (7 - (X & 7))) & 1;
}

void TCvATMMultiColorScreen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(size_t((X >> 3) * Height() + Y));
  const uint8_t mask = uint8_t(0x80 >> (X & 7));
  // Only colour 1 sets the bit; any other value clears it.
  b = AColor == 1 ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

size_t TCvATMMultiColorScreen::AttrOffset(int32_t ACellX, int32_t Y) const {
  // The unsigned casts turn negative coordinates into large values, so one comparison rejects both
  // ends.
  if (uint32_t(ACellX) >= uint32_t(FCellsAcross) || uint32_t(Y) >= uint32_t(Height())) RaiseInternalError();
  // A mirrored screen reverses the order of the cell columns; the attributes keep the column-major
  // order used for pixels.
  const int32_t c = Mirrored() ? FCellsAcross - 1 - ACellX : ACellX;
  return size_t(2 * FCells + c * Height() + Y);
}

int32_t TCvATMMultiColorScreen::GetAttr(int32_t ACellX, int32_t Y) const { return ByteAt(AttrOffset(ACellX, Y)); }

void TCvATMMultiColorScreen::SetAttr(int32_t ACellX, int32_t Y, int32_t AAttr) {
  ByteAt(AttrOffset(ACellX, Y)) = uint8_t(AAttr);
}

// The pairs go over the free area between pixels and attributes. Every pair
// stands for at least one attribute byte already read, so the writing
// position stays behind the next byte still to be read.
int32_t TCvATMMultiColorScreen::Pack() {
  uint8_t* bytes = BytesAt(0, 3 * size_t(FCells));
  const uint8_t* attrs = bytes + 2 * FCells;
  uint8_t* out = bytes + FCells;
  int32_t run = 0;
  uint8_t value = 0;
  auto put = [&] {
    *out++ = uint8_t(run);
    *out++ = value;
  };
  for (int32_t i = 0; i < FCells; ++i) {
    const uint8_t b = attrs[i];
    // Attributes A A A B become the pairs (3, A) and (1, B). A run that reaches 255 is written at
    // once and the next byte starts a new run.
    if (run > 0 && b == value) {
      if (++run == 255) {
        put();
        run = 0;
      }
      continue;
    }
    if (run > 0) put();
    value = b;
    run = 1;
  }
  if (run > 0) put();
  // The result counts the pixel area plus the pair bytes, and is the size of the data that follows
  // the header.
  return int32_t(out - bytes);
}

// ---------------------------------------------------------------------------
// Candidates and cell image

TCvATMMultiColorPaletteList::TCvATMMultiColorPaletteList(const TCvPalette256* APalette,
                                                         const TCvPalette256* AMapPalette, bool ANoSolid) {
  if (!APalette) RaiseInternalError();
  std::vector<int32_t> indexes;
  for (int32_t i = 0; i < APalette->Count(); ++i) {
    // With a map palette, every colour must exist in it exactly; otherwise this is an internal
    // error.
    const int32_t index = AMapPalette ? AMapPalette->IndexOfStdRGB(APalette->GetStdRGB(i)) : i;
    if (index < 0) RaiseInternalError();
    indexes.push_back(index);
  }
  const TCvPalette256* palette = AMapPalette ? AMapPalette : APalette;
  const size_t n = indexes.size();
  // Without a pair a cell would have no candidate at all.
  if (!ANoSolid || n < 2)
    for (size_t i = 0; i < n; ++i) Add(std::make_unique<TCvCellPaperIncPalette>(palette, indexes[i], indexes[i]));
  // Each unordered pair appears once, with the lower index as paper. Sixteen colours give 120
  // pairs, plus 16 single colours unless ANoSolid removes them.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      Add(std::make_unique<TCvCellPaperIncPalette>(palette, indexes[i], indexes[j]));
}

std::unique_ptr<TCvBitmap> TCvATMMultiColorImage::CreateBitmap() {
  // In gray mode the bitmap shows the fixed palette, which the candidates were mapped into.
  return std::make_unique<TCvBitmap4>(Width(), Height(), Gray() ? FFixedPalette : FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvATMMultiColorImage::CreatePaletteList() {
  // In method V2 a single colour never wins over the pairs holding it.
  return std::make_unique<TCvATMMultiColorPaletteList>(FMainPalette, Gray() ? FFixedPalette : nullptr,
                                                       CellMethod() == TCvCellMethod::cmV2);
}

int32_t TCvATMMultiColorImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  return ATMAttr(APair.Paper(), APair.Ink());
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvATMEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvATMEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvATMEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                 const TCvPalette256*, const TCvPalette256*,
                                                 TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                 std::unique_ptr<TCvStreamList>&) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  CheckDestPreviewSize("An ATM Turbo picture", ABitmap32, options);
  const TCvPaletteMode mode = options.PaletteMode();
  // The palette choices start from four grays in gray mode and from the RGB222 colours otherwise.
  const std::unique_ptr<TCvPalette256> source = mode == TCvPaletteMode::pmGray ? MakeGrayPalette() : MakeATMPalette();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    case TCvPaletteMode::pmBlackWhite: {
      main->SetBlackWhite();
      // a and b are the pair's indexes in fixed, which AddColorPair may change before DitherMono
      // uses them.
      int32_t a = 0, b = 1;
      fixed->AddColorPair(main, MaxColors, a, b);
      result = image->DitherMono(ACancel, options, nullptr, fixed, a, b);
      // In both fixed-palette modes main ends up equal to fixed.
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmGray: {
      int32_t a = 0, b = 1;
      // When SelectPalette returns false, the picture is dithered in two colours with the a and b
      // it chose.
      if (SelectPalette(ACancel, *image, source.get(), MaxColors, AOptions, a, b)) {
        image->FitToOptionsPalette(options);
        result = image->DitherToPalette(ACancel, options, nullptr, main, fixed);
      } else {
        result = image->DitherMono(ACancel, options, nullptr, fixed, a, b);
      }
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom:
      QuantizePalette(ACancel, *image, source.get(), MaxColors, AOptions);
      image->FitToOptionsPalette(options);
      result = image->DitherToPalette(ACancel, options, nullptr, main, nullptr);
      break;
    // Any other palette mode is refused as an invalid parameter.
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  return result;
}

std::unique_ptr<TCvDestEngineOptions> TCvATMMultiColorEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvATMMultiColorEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvATMMultiColorEngine::Convert(const std::atomic<bool>* ACancel,
                                                           const TBitmap32& ABitmap32, const TCvPalette256*,
                                                           const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                           TCvDestProgress* AProgress,
                                                           std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  // The header keeps the cells across and the lines in one byte each.
  CheckDestPictureSize("An ATM Turbo .grf picture", ABitmap32.Width(), ABitmap32.Height(), ATMGrfMaxCellsAcross * 8,
                       0xFF);
  TCvDestEngineOptions& options = *AOptions;
  const TCvPaletteMode mode = options.PaletteMode();
  const std::unique_ptr<TCvPalette256> colors = MakeATMPalette();
  // The cells name their colours by ATM palette indexes.
  CheckFixedColors(options, *colors);
  // Cells are 8 pixels wide and 1 line high, matching the screen's one attribute per cell column
  // per line.
  TCvATMMultiColorImage image(8, 1, ABitmap32, AOptions);
  const int32_t width = image.Width();
  const int32_t height = image.Height();
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();

  int32_t a = 0, b = 1;
  bool cells = true;
  switch (mode) {
    case TCvPaletteMode::pmBlackWhite:
      main->SetBlackWhite();
      fixed->AddColorPair(main, MaxColors, a, b);
      // The colour of the ATM palette nearest the fill colour is added when there is room, so it
      // appears in the header's palette.
      if (fixed->Count() < MaxColors)
        fixed->IndexOfOrAddStdRGB(colors->GetStdRGB(colors->FindNearest(options.GetFillLinRGB())));
      cells = false;
      break;
    case TCvPaletteMode::pmGray: {
      const std::unique_ptr<TCvPalette256> grays = MakeGrayPalette();
      main->Assign(grays.get());
      // When this returns false, the picture takes the two-colour path below.
      cells = SelectPaletteWithFillColor(ACancel, image, colors.get(), grays.get(), MaxColors, AOptions, a, b);
      break;
    }
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom:
      // The candidates index the main palette itself; a gray flag left over
      // from another mode would map its colours into the fixed palette.
      options.SetGrayPalette(false);
      QuantizePalette(ACancel, image, colors.get(), MaxColors, AOptions);
      break;
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
  const bool usesFixed = mode == TCvPaletteMode::pmBlackWhite || mode == TCvPaletteMode::pmGray;
  // Modes without a fixed palette start every cell at indexes 0 and 1.
  if (!usesFixed) {
    a = 0;
    b = 1;
  }

  AStreams = std::make_unique<TCvStreamList>();
  // The stream is first sized for the unpacked layout and is shrunk once Pack has run.
  TCvStream* stream = AStreams->Add("grf", GetATMGrfFileSize(width, height));
  const std::span<uint8_t> bytes = StreamBytes(*stream);
  // The header lists the fixed palette in black-white and gray modes, and the main palette
  // otherwise.
  FillATMGrfHeader(bytes, width, height, *colors, usesFixed ? *fixed : *main, options.GetFillStdRGB());
  // The screen starts right after the header, and its constructor writes a and b into every
  // attribute.
  TCvATMMultiColorScreen screen(width, height, bytes.subspan(size_t(ATMGrfHeaderSize)), a, b);

  std::unique_ptr<TCvBitmap> result;
  if (cells) {
    image.FitToOptionsPalette(options);
    result = image.Convert(ACancel, options, AProgress, &screen);
  } else {
    result = image.DitherMonoBits(ACancel, options, &screen, fixed, a, b);
  }
  // Pack must run after conversion, because it reads the finished attributes.
  stream->SetSize(ATMGrfHeaderSize + screen.Pack());
  if (usesFixed) main->Assign(fixed);
  return result;
}

}  // namespace CvSavePlatformATMTurbo

// Registers the plain and the multicolour engine.
void RegisterATMTurboDestEngines() {
  RegisterDestEngine<CvSavePlatformATMTurbo::TCvATMEngine>();
  RegisterDestEngine<CvSavePlatformATMTurbo::TCvATMMultiColorEngine>();
}
