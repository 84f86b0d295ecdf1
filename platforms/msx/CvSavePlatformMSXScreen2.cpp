/*
 * Writes MSX Screen 2 (".sc2") and Screen 4 (".sc4") BSAVE images, 256 x 192 pixels in cells of 8
 * x 1, each cell with one ink and one paper. Each engine's Convert adds the stream and lays a
 * screen over its bytes; the screen's constructor writes the header, name table, colour bytes and,
 * for Screen 4, the palette registers. A mono dither or a cell image then fills the patterns. The
 * cell image draws its candidates from lists of paper/ink pairs, and PairAttr turns the winning
 * pair into the colour byte. Screen 2 uses the fixed TMS9918 colours, while Screen 4 first picks
 * up to 16 register colours.
 */
#include "platforms/msx/CvSavePlatformMSXScreen2.h"

#include <algorithm>

#include "app/dests/CvFixedPaletteCheck.h"
#include "core/CvColor.h"
#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"
#include "platforms/msx/CvPlatformMSX.h"

namespace CvSavePlatformMSX {

using namespace CvPlatformMSX;

namespace {

constexpr int32_t ScreenWidth = 256;
constexpr int32_t ScreenHeight = 192;
// Video-memory addresses (pattern table 0, names 0x1800, palette 0x1B80, colours 0x2000), each
// shifted by the 7 bytes ahead of the pattern table.
constexpr size_t PatternOffset = 7;
constexpr size_t NameOffset = PatternOffset + 0x1800;
constexpr size_t PaletteOffset = PatternOffset + 0x1B80;
constexpr size_t ColorOffset = PatternOffset + 0x2000;
constexpr int32_t MaxRegisters = 16;

// Each character row spans 32 cells of 8 bytes, that is 256 bytes; e.g. (17, 10) gives 2 + 256 +
// 16 = 274.
size_t Screen2CellOffset(int32_t X, int32_t Y) { return size_t((Y % 8) + (Y / 8) * 256 + (X / 8) * 8); }

void AddPair(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t APaper, int32_t AInk) {
  AList.Add(std::make_unique<TCvCellPaperIncPalette>(APalette, APaper, AInk));
}


}  // namespace

// ---------------------------------------------------------------------------
// Screens

TCvMSXScr2Screen::TCvMSXScr2Screen(std::span<uint8_t> AData, const TCvPalette* APalette, uint8_t AInitialColor)
    : TCvMSXScr2Screen(AData, FileSize, APalette, AInitialColor) {}

TCvMSXScr2Screen::TCvMSXScr2Screen(std::span<uint8_t> AData, int32_t AFileSize, const TCvPalette* APalette,
                                   uint8_t AInitialColor)
    : TCvCellScreen(ScreenWidth, ScreenHeight, AData) {
  if (AData.size() != size_t(AFileSize)) RaiseInternalError();
  std::fill(AData.begin(), AData.end(), uint8_t(0));
  // The header records the length of the data that follows it.
  WriteBSaveHeader(AData, AFileSize - BSaveHeaderSize, 0);
  // The 768 names count up and wrap at 256 through the uint8_t cast, so each third of the screen
  // uses its patterns 0..255 in order, matching the linear offsets of Screen2CellOffset.
  for (size_t i = 0; i < 768; ++i) AData[NameOffset + i] = uint8_t(i);
  // 6144 colour bytes, one per cell (32 x 192), all start as AInitialColor, ink in the high nibble
  // and paper in the low one.
  std::fill_n(AData.begin() + ptrdiff_t(ColorOffset), 6144, AInitialColor);
  if (APalette) {
    // At most 16 registers are written; without a palette, the register bytes stay zero.
    const int32_t count = std::min(APalette->GetCount(), MaxRegisters);
    for (int32_t i = 0; i < count; ++i) {
      const TCvLinRGBColor c = APalette->GetLinRGB(i);
      // Each register takes two bytes: red in the high nibble with blue below it, then green.
      AData[PaletteOffset + size_t(2 * i)] = uint8_t((LinearToSRGB3(c.R) << 4) | LinearToSRGB3(c.B));
      AData[PaletteOffset + size_t(2 * i) + 1] = uint8_t(LinearToSRGB3(c.G));
    }
  }
}

int32_t TCvMSXScr2Screen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  return (ByteAt(PatternOffset + Screen2CellOffset(X, Y)) >> (7 - X % 8)) & 1;
}

void TCvMSXScr2Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(PatternOffset + Screen2CellOffset(X, Y));
  const uint8_t mask = uint8_t(0x80 >> (X % 8));
  b = AColor != 0 ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

void TCvMSXScr2Screen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) {
  // ACellX counts 8-pixel cells (0..31), and ACellY counts pixel rows; under mirroring, the cell
  // column is flipped.
  if (ACellX < 0 || ACellX > 31 || ACellY < 0 || ACellY >= ScreenHeight) RaiseInternalError();
  const int32_t cx = Mirrored() ? 31 - ACellX : ACellX;
  ByteAt(ColorOffset + Screen2CellOffset(cx * 8, ACellY)) = uint8_t(AAttr);
}

TCvMSXScr4Screen::TCvMSXScr4Screen(std::span<uint8_t> AData, const TCvPalette* APalette, uint8_t AInitialColor)
    : TCvMSXScr2Screen(AData, FileSize, APalette, AInitialColor) {}

// ---------------------------------------------------------------------------
// Options

TCvMSXScr2EngineOptions::TCvMSXScr2EngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
}

TCvMSXScr4EngineOptions::TCvMSXScr4EngineOptions() { SetPaletteType(TCvPaletteType::ptMSX9938); }

void TCvMSXScr4EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // Any palette type other than ptMSX9958 falls back to the ptMSX9938 colours.
  FFullPalette = TCvPaletteRGB::Create(
      PaletteType() == TCvPaletteType::ptMSX9958 ? TCvPaletteType::ptMSX9958 : TCvPaletteType::ptMSX9938, false);
}

// ---------------------------------------------------------------------------
// Candidate lists

TCvMSXScr2ColorPaletteList::TCvMSXScr2ColorPaletteList(const TCvPalette256* APalette, bool ASingles) {
  // Colour 0 is never offered. Pairs put the lower number as paper: 105 pairs, plus 15 singles
  // when asked for.
  if (ASingles)
    for (int32_t i = 1; i <= 15; ++i) AddPair(*this, APalette, i, i);
  for (int32_t i = 1; i <= 15; ++i)
    for (int32_t j = i + 1; j <= 15; ++j) AddPair(*this, APalette, i, j);
}

TCvMSXScr2GrayPaletteList::TCvMSXScr2GrayPaletteList(const TCvPalette256* APalette, bool ASingles) {
  if (ASingles)
    for (const int32_t i : {1, 14, 15}) AddPair(*this, APalette, i, i);
  AddPair(*this, APalette, 1, 14);
  AddPair(*this, APalette, 1, 15);
  AddPair(*this, APalette, 14, 15);
}

// With AFixed, every main colour must exist in AFixed, because the pairs hold AFixed indexes; a
// missing colour raises. For n colours, the list has n(n-1)/2 pairs, e.g. 120 for 16, plus n
// singles.
TCvMSXScr4ColorPaletteList::TCvMSXScr4ColorPaletteList(const TCvPalette256* AMain, const TCvPalette256* AFixed,
                                                       bool ASingles) {
  std::vector<int32_t> indexes;
  for (int32_t i = 0; i < AMain->Count(); ++i) {
    const int32_t index = AFixed ? AFixed->IndexOfStdRGB(AMain->GetStdRGB(i)) : i;
    if (index < 0) RaiseInternalError();
    indexes.push_back(index);
  }
  const TCvPalette256* palette = AFixed ? AFixed : AMain;
  const size_t n = indexes.size();
  if (ASingles)
    for (size_t i = 0; i < n; ++i) AddPair(*this, palette, indexes[i], indexes[i]);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) AddPair(*this, palette, indexes[i], indexes[j]);
}

// ---------------------------------------------------------------------------
// Cell images

std::unique_ptr<TCvBitmap> TCvMSXScr2ColorImage::CreateBitmap() {
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvMSXScr2ColorImage::CreatePaletteList() {
  // Ordered dithering forces method V2, where a single could never win
  // over the pairs that contain its colour.
  const bool singles = CellMethod() == TCvCellMethod::cmV1;
  if (Gray()) return std::make_unique<TCvMSXScr2GrayPaletteList>(FMainPalette, singles);
  return std::make_unique<TCvMSXScr2ColorPaletteList>(FMainPalette, singles);
}

int32_t TCvMSXScr2ColorImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // Ink goes in the high nibble and paper in the low one; each index is cut to 4 bits.
  return ((APair.Ink() & 15) << 4) | (APair.Paper() & 15);
}

std::unique_ptr<TCvBitmap> TCvMSXScr4ColorImage::CreateBitmap() {
  // In gray mode the candidates index the fixed palette, so the preview uses that palette too.
  return std::make_unique<TCvBitmap4>(Width(), Height(), Gray() ? FFixedPalette : FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvMSXScr4ColorImage::CreatePaletteList() {
  return std::make_unique<TCvMSXScr4ColorPaletteList>(FMainPalette, Gray() ? FFixedPalette : nullptr,
                                                      CellMethod() == TCvCellMethod::cmV1);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr2EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMSXScr2Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                     std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  CheckDestNoCustomPalette(options);
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  // Screen 2 has no palette registers, so none are written.
  TCvMSXScr2Screen screen(StreamBytes(*AStreams->Add("sc2", TCvMSXScr2Screen::FileSize)), nullptr, 0xF1);
  switch (options.PaletteMode()) {
    case TCvPaletteMode::pmBlackWhite: {
      std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
      return image->DitherMono(ACancel, options, &screen, nullptr, 0, 1);
    }
    case TCvPaletteMode::pmGray:
    case TCvPaletteMode::pmColor: {
      // The main palette is reset to the TMS9918 colours on every conversion, overwriting whatever
      // it held.
      LoadTMS9918Palette(*options.GetPalette());
      options.SetGrayPalette(options.PaletteMode() == TCvPaletteMode::pmGray);
      TCvMSXScr2ColorImage image(8, 1, ABitmap32, AOptions);
      return image.Convert(ACancel, options, AProgress, &screen);
    }
    default: RaiseInternalError();
  }
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr4EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMSXScr4Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                     std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("sc4", TCvMSXScr4Screen::FileSize);
  TCvPalette256* main = options.GetPalette();
  TCvPalette256* fixed = options.GetFixedPalette();
  const TCvPaletteMode mode = options.PaletteMode();
  std::unique_ptr<TCvBitmap> result;
  switch (mode) {
    case TCvPaletteMode::pmBlackWhite: {
      main->SetBlackWhite();
      int32_t dark = 0, bright = 0;
      // The main palette's black and white go into the fixed (register) palette, and dark and
      // bright receive their indexes.
      fixed->AddColorPair(main, MaxRegisters, dark, bright);
      // The screen copies the registers at construction, so it can only be built after the palette
      // is settled; the same holds for the other modes.
      TCvMSXScr4Screen screen(StreamBytes(*stream), fixed, uint8_t((bright << 4) | dark));
      std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
      result = image->DitherMonoBits(ACancel, options, &screen, fixed, dark, bright);
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmGray: {
      const std::unique_ptr<TCvPaletteRGB> levels = TCvPaletteRGB::Create(options.PaletteType(), true);
      levels->GrayPalette()->FillCaches();
      TCvMSXScr4ColorImage image(8, 1, ABitmap32, AOptions);
      int32_t dark = 0, bright = 0;
      // SelectPalette reports whether the picture's grays fit the 16 registers. If they do, the
      // cell conversion runs; if not, the picture is dithered to the dark and bright entries it
      // returned.
      const bool fits = SelectPalette(ACancel, image, levels->GrayPalette(), MaxRegisters, AOptions, dark, bright);
      TCvMSXScr4Screen screen(StreamBytes(*stream), fixed, 0xF1);
      if (fits) {
        image.FitToOptionsPalette(options);
        result = image.Convert(ACancel, options, AProgress, &screen);
      } else {
        result = image.DitherMonoBits(ACancel, options, &screen, fixed, dark, bright);
      }
      // The main palette takes the register colours, so the preview matches the file.
      main->Assign(fixed);
      break;
    }
    case TCvPaletteMode::pmColor:
    case TCvPaletteMode::pmCustom: {
      CheckFixedPalette(options, MaxRegisters);
      const std::unique_ptr<TCvPaletteRGB> levels = TCvPaletteRGB::Create(options.PaletteType(), false);
      TCvMSXScr4ColorImage image(8, 1, ABitmap32, AOptions);
      // The main palette receives the quantized register colours, and those are what the screen
      // writes to the file.
      QuantizePalette(ACancel, image, levels.get(), MaxRegisters, AOptions);
      TCvMSXScr4Screen screen(StreamBytes(*stream), main, 0xF1);
      image.FitToOptionsPalette(options);
      result = image.Convert(ACancel, options, AProgress, &screen);
      break;
    }
    default: RaiseInternalError();
  }
  return result;
}

}  // namespace CvSavePlatformMSX
