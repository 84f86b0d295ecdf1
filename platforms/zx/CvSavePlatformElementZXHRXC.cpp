/*
 * Writes the HRXC cell file. The picture is quantised to 17 colours, and SplitElementZXHRXCPalette
 * spreads them into 16 inks and 16 papers. The cell conversion then picks, for each 8 x 4 cell, an
 * ink-paper pair or a one-colour cell from the candidates the palette list offers. The image's
 * overrides turn the chosen candidate into an attribute byte, a bit per screen pixel and an 8-bit
 * preview index. Convert finally writes the 32 colours at the stream's palette offset.
 */
#include "platforms/zx/CvSavePlatformElementZXHRXC.h"

#include <vector>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvPaletteRGB.h"
#include "core/CvStream.h"
#include "platforms/zx/CvSavePlatformElementZX.h"

namespace CvSavePlatformElementZX {

namespace {

// Inks occupy working entries 0..15 and papers 16..31.
constexpr int32_t HalfSize = 16;

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvElementZXHRXCEngineOptions::TCvElementZXHRXCEngineOptions() {
  // Defaults: full colour, tall pixels, cell method V2.
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetPixelAspectIndex(TCvPixelAspect::pa1x2);
  SetCellMethod(TCvCellMethod::cmV2);
}

void TCvElementZXHRXCEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // Unless UpdateCount is above zero, the main palette is emptied, so no entries from an earlier
  // conversion survive until Convert fills it again.
  GetPalette()->Clear();
  FFullPalette = TCvPaletteRGB::Create(TCvPaletteType::ptRGB888, false);
}

// ---------------------------------------------------------------------------
// Cells

TCvElementZXHRXCPaletteList::TCvElementZXHRXCPaletteList(const TCvPalette256* APalette, bool AMethodV2) {
  // Demands exactly 32 entries, the layout SplitElementZXHRXCPalette produces.
  if (!APalette || APalette->Count() != 2 * HalfSize) RaiseInternalError();
  const auto solidInk = [&](int32_t AInk) {
    Add(TCvCellPaperIncPalette::CreateEx(APalette, -1, AInk, true, false));
  };
  const auto solidPaper = [&](int32_t APaper) {
    Add(TCvCellPaperIncPalette::CreateEx(APalette, APaper, -1, true, true));
  };
  // Only method V1 offers one-colour cells up front, one per distinct colour; ContainsColor skips
  // a colour an earlier candidate already covers.
  if (!AMethodV2) {
    for (int32_t i = 0; i < HalfSize; ++i)
      if (!ContainsColor(APalette->GetStdRGB(i))) solidInk(i);
    for (int32_t j = HalfSize; j < 2 * HalfSize; ++j)
      if (!ContainsColor(APalette->GetStdRGB(j))) solidPaper(j);
  }
  for (int32_t i = 0; i < HalfSize; ++i)
    for (int32_t j = HalfSize; j < 2 * HalfSize; ++j) {
      const TCvStdRGBColor ink = APalette->GetStdRGB(i), paper = APalette->GetStdRGB(j);
      // A pair of one colour, or one whose two colours an earlier candidate already holds, is
      // skipped, so the black entries left over by the split add no repeats.
      if (ink != paper && !ContainsColors2(ink, paper))
        Add(std::make_unique<TCvCellPaperIncPalette>(APalette, j, i));
    }
  // All 32 entries of one colour (a flat black picture) make no pair: the
  // cells still need a candidate.
  if (Count() == 0) {
    solidInk(0);
    solidPaper(HalfSize);
  }
}

std::unique_ptr<TCvBitmap> TCvElementZXHRXCImage::ConvertGray(const std::atomic<bool>* AAbort,
                                                              TCvDestEngineOptions& AOptions,
                                                              TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  // The picture is turned gray and the gray palette option is set before the shared cell
  // conversion runs.
  ConvertToGray();
  AOptions.SetGrayPalette(true);
  return TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
}

std::unique_ptr<TCvCellPaletteList> TCvElementZXHRXCImage::CreatePaletteList() {
  // The list is built over the main palette the engine has already split. V2 leaves out the
  // up-front one-colour cells.
  return std::make_unique<TCvElementZXHRXCPaletteList>(FMainPalette, CellMethod() == TCvCellMethod::cmV2);
}

std::unique_ptr<TCvBitmap> TCvElementZXHRXCImage::CreateBitmap() {
  // The preview holds working entries 0..31 directly as its pixel values.
  return std::make_unique<TCvBitmap8>(Width(), Height(), FMainPalette);
}

int32_t TCvElementZXHRXCImage::WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                                             TCvCellPalette* ACellPalette) {
  const auto* cell = dynamic_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  if (!cell) RaiseInternalError();
  // The ink entry goes in the low nibble and paper - 16 in the high one. Ink 5 with paper 20 gives
  // 5 | (4 << 4) = 0x45; a missing ink or paper leaves its nibble at 0. The value is returned even
  // without a screen.
  int32_t attr = cell->Ink() < 0 ? 0 : cell->Ink();
  if (cell->Paper() >= 0) attr |= (cell->Paper() - HalfSize) << 4;
  if (AScreen) AScreen->SetAttr(ACellX, ACellY, attr);
  return attr;
}

void TCvElementZXHRXCImage::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                                             int32_t AIndex) {
  const auto* cell = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  int32_t color;
  // A one-colour cell paints every pixel with its single entry. Otherwise pixel index 1 is ink and
  // any other index is paper.
  if (cell->Solid())
    color = cell->SolidAsPaper() ? cell->Paper() : cell->Ink();
  else
    color = AIndex == 1 ? cell->Ink() : cell->Paper();
  // A pixel with no entry, -1 from an empty side, is an internal error.
  if (color < 0) RaiseInternalError();
  ABitmap->SetPixel(X, Y, color);
}

void TCvElementZXHRXCImage::WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y,
                                             TCvCellPalette* ACellPalette, int32_t AIndex) {
  if (!AScreen) return;
  const auto* cell = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  // A one-colour paper cell writes bit 0 and an ink cell writes bit 1, matching the nibble its
  // attribute fills.
  if (cell->Solid())
    AScreen->SetPixel(X, Y, cell->SolidAsPaper() ? 0 : 1);
  else
    AScreen->SetPixel(X, Y, AIndex);
}

void SplitElementZXHRXCPalette(TCvPalette256& APalette) {
  const int32_t n = APalette.Count();
  // At most 17 colours fit: 16 inks from the first n - 1 colours and 16 papers from the last n -
  // 1.
  if (n > HalfSize + 1) RaiseInternalError();
  std::vector<TCvStdRGBColor> entries(2 * HalfSize, TCvStdRGBColor{0, 0, 0});
  int32_t inks = 0, papers = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TCvStdRGBColor c = APalette.GetStdRGB(i);
    // Each colour but the last becomes an ink, and each but the first becomes a paper. With n =
    // 17, inks get colours 0..15 and papers get 1..16. With n = 5, inks 0..3 and papers 16..19 get
    // colours 0..3 and 1..4, and the other entries stay black.
    if (i < n - 1 || n == 1) entries[size_t(inks++)] = c;
    if (i > 0 || n == 1) entries[size_t(HalfSize + papers++)] = c;
  }
  // main is rebuilt as exactly 32 entries, as the palette list requires; n = 0 gives 32 black
  // entries.
  APalette.Clear();
  for (const TCvStdRGBColor& c : entries) APalette.AddStdRGB(c);
}

// ---------------------------------------------------------------------------
// Engine

std::unique_ptr<TCvDestEngineOptions> TCvElementZXHRXCEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvElementZXHRXCEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvElementZXHRXCEngine::Convert(const std::atomic<bool>* ACancel,
                                                           const TBitmap32& ABitmap32, const TCvPalette256*,
                                                           const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                           TCvDestProgress* AProgress,
                                                           std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  CheckDestNoCustomPalette(*AOptions);
  AStreams = std::make_unique<TCvStreamList>();
  // The single output stream gets the fixed 15456-byte size.
  TCvStream* stream = AStreams->Add("hrx", ElementZXHRXCFileSize);
  TCvElementZXHRCScreen screen(StreamBytes(*stream));
  TCvElementZXHRXCImage image(AOptions->GetCellWidth(), AOptions->GetCellHeight(), ABitmap32, AOptions);
  const TCvPaletteMode mode = AOptions->PaletteMode();
  const bool gray = mode == TCvPaletteMode::pmGray;
  // Only gray, 17-colour and full colour are accepted, and the two colour modes take the same
  // path.
  if (!gray && mode != TCvPaletteMode::pmColor17 && mode != TCvPaletteMode::pmColor) RaiseInternalError();
  const std::unique_ptr<TCvPaletteRGB> rgb = TCvPaletteRGB::Create(TCvPaletteType::ptRGB888, gray);
  if (gray) {
    image.ConvertToGray();
    // HalfSize + 1 = 17 colours lets inks and papers share 15 colours and each have one of its
    // own.
    QuantizePalette(ACancel, image, rgb->GrayPalette(), HalfSize + 1, AOptions);
  } else {
    QuantizePalette(ACancel, image, rgb.get(), HalfSize + 1, AOptions);
  }
  // The picture is fitted to the 17 colours before the split replaces them with the 32 entries the
  // cells use.
  image.FitToOptionsPalette(*AOptions);
  TCvPalette256* main = AOptions->GetPalette();
  SplitElementZXHRXCPalette(*main);
  // Both paths write attributes and pixels into the screen over the stream and return the 8-bit
  // preview.
  std::unique_ptr<TCvBitmap> result = gray ? image.ConvertGray(ACancel, *AOptions, AProgress, &screen)
                                           : image.Convert(ACancel, *AOptions, AProgress, &screen);
  // The 32 entries fill the last 96 bytes, in B, G, R order: 15360 + 32 * 3 = 15456, the file
  // size.
  uint8_t* out = stream->Memory() + ElementZXHRXCPaletteOffset;
  for (int32_t i = 0; i < 2 * HalfSize; ++i, out += 3) {
    const TCvStdRGBColor c = main->GetStdRGB(i);
    out[0] = c.B;
    out[1] = c.G;
    out[2] = c.R;
  }
  return result;
}

}  // namespace CvSavePlatformElementZX
