/*
 * Converts pictures for the Elektronika MS 0515 into one 16000-byte ".scr" stream, either as 320 x
 * 200 pixels in 8 x 1 cells of two colours each or as 640 x 200 black and white. The screen class
 * lays the interleaved pixel and attribute bytes over that stream. The cell image turns the
 * candidate a cell gets into an attribute byte (PairAttr) and into preview pixels
 * (WriteBitmapPixel), choosing from the candidate lists built here. The colour usage read in
 * Convert, or forced in ConvertGray, decides which halves of the 16 colours the candidates use,
 * whether luminance is capped and whether dark colours are shown bright.
 */
#include "platforms/eastern/CvSavePlatformElectronikaMS0515.h"

#include <algorithm>

#include "core/CvExceptions.h"
#include "core/CvImage.h"

namespace CvSavePlatformElectronikaMS0515 {

namespace {

using M = TCvPaletteMode;

// Bytes per screen row: 40 cells of 8 pixels, each a pixel byte followed by an attribute byte; 80
// bytes times 200 rows gives the 16000 of GetSize.
constexpr int32_t MS0515RowBytes = 80;
constexpr int32_t MS0515Cells = 40;
// Ink 7 in bits 0..2, paper 0 in bits 3..5 and the bright bit 0x40, the same layout PairAttr
// builds.
constexpr uint8_t MS0515BrightWhiteOnBlack = 0x47;

void AddMS0515Pair(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t APaper, int32_t AInk) {
  AList.Add(std::make_unique<TCvCellPaperIncPalette>(APalette, APaper, AInk));
}

bool MS0515ForcesBright(TCvColorUsage AUsage) { return AUsage == TCvColorUsage::cuDarkOnlyForceBright; }

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvMS0515EngineOptions::TCvMS0515EngineOptions() {
  // Square pixels, colour mode with both halves, dmJarvisJudiceNinke dithering with error
  // diffusion 90 and no error limits inside or at the edges of cells.
  SetPixelAspectIndex(TCvPixelAspect::pa1x1);
  SetPaletteMode(M::pmColor);
  SetColorUsage(TCvColorUsage::cuDarkAndBright);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  SetErrorDiffusion(90);
}

void TCvMS0515EngineOptions::UpdatePalette() {
  // Nothing is rebuilt while an update is in progress; otherwise black and white, or the 16
  // colours for every other mode.
  if (UpdateCount() > 0) return;
  if (PaletteMode() == M::pmBlackWhite)
    SetBlackWhitePalette();
  else
    GetPalette()->FillGRBBrightNearest(nullptr);
}

TCvMS0515HiResolutionEngineOptions::TCvMS0515HiResolutionEngineOptions() {
  // Only the pixel aspect differs from the inherited defaults.
  SetPixelAspectIndex(TCvPixelAspect::pa1x2);
}

void TCvMS0515HiResolutionEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  // This mode has only black and white, whatever palette mode is stored.
  SetBlackWhitePalette();
}

// ---------------------------------------------------------------------------
// Screen

TCvMS0515Screen::TCvMS0515Screen(std::span<uint8_t> ABuffer) : TCvCellScreen(320, 200, ABuffer) {
  // The buffer must be exactly one screen; any other size is an internal error.
  if (ABuffer.size() != size_t(GetSize())) RaiseInternalError();
  std::fill(ABuffer.begin(), ABuffer.end(), uint8_t(0));
  // Odd offsets are the attribute bytes; starting them all at $47 makes every cell show set pixels
  // bright white on black until SetAttr changes it, which the black-and-white path relies on.
  for (size_t i = 1; i < ABuffer.size(); i += 2) ABuffer[i] = MS0515BrightWhiteOnBlack;
}

int32_t TCvMS0515Screen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  // Example: X = 10 reads pixel byte 2 * (10 / 8) = 2 of the row and bit 7 - 2 = 5; the doubled
  // offset skips the attribute bytes.
  return (ByteAt(size_t(MS0515RowBytes * Y + 2 * (X / 8))) >> (7 - X % 8)) & 1;
}

void TCvMS0515Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(size_t(MS0515RowBytes * Y + 2 * (X / 8)));
  const uint8_t mask = uint8_t(0x80 >> (X % 8));
  b = AColor != 0 ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

int32_t TCvMS0515Screen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  if (ACellX < 0 || ACellX >= MS0515Cells || ACellY < 0 || ACellY >= Height()) RaiseInternalError();
  // Pixels are mirrored by MapX, so the cell index is mirrored to match: with mirroring, cell 0 is
  // stored as cell 39.
  const int32_t cx = Mirrored() ? MS0515Cells - 1 - ACellX : ACellX;
  // The attribute byte sits right after the cell's pixel byte.
  return ByteAt(size_t(MS0515RowBytes * ACellY + 2 * cx + 1));
}

void TCvMS0515Screen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) {
  if (ACellX < 0 || ACellX >= MS0515Cells || ACellY < 0 || ACellY >= Height()) RaiseInternalError();
  const int32_t cx = Mirrored() ? MS0515Cells - 1 - ACellX : ACellX;
  ByteAt(size_t(MS0515RowBytes * ACellY + 2 * cx + 1)) = uint8_t(AAttr);
}

// ---------------------------------------------------------------------------
// Candidates

TCvMS0515ColorPaletteList::TCvMS0515ColorPaletteList(const TCvPalette256* APalette, TCvColorUsage AUsage,
                                                     bool ASingles) {
  // Every usage except bright-only takes the dark half 0..7; only dark-and-bright and bright-only
  // take the bright half 8..15, so both dark-only usages keep to dark colours.
  const bool dark = AUsage != TCvColorUsage::cuBrightOnly;
  const bool bright = AUsage == TCvColorUsage::cuDarkAndBright || AUsage == TCvColorUsage::cuBrightOnly;
  // One-colour candidates come first, then all pairs; with both halves and singles this gives 8 +
  // 8 + 28 + 28 = 72 candidates, without singles 56.
  if (ASingles) {
    if (dark)
      for (int32_t i = 0; i < 8; ++i) AddMS0515Pair(*this, APalette, i, i);
    if (bright)
      for (int32_t i = 8; i < 16; ++i) AddMS0515Pair(*this, APalette, i, i);
  }
  // Each unordered pair i < j inside one half, 28 per half, with the lower index as paper and the
  // higher as ink.
  const auto pairs = [&](int32_t AFirst) {
    for (int32_t i = AFirst; i < AFirst + 8; ++i)
      for (int32_t j = i + 1; j < AFirst + 8; ++j) AddMS0515Pair(*this, APalette, i, j);
  };
  if (dark) pairs(0);
  if (bright) pairs(8);
}

TCvMS0515GrayPaletteList::TCvMS0515GrayPaletteList(const TCvPalette256* APalette, bool ASingles) {
  // Black, colour 7 and colour 15 as single colours, then the pairs 0-7 and 8-15, each inside one
  // half so the bright bit of PairAttr suits both colours.
  if (ASingles)
    for (const int32_t i : {0, 7, 15}) AddMS0515Pair(*this, APalette, i, i);
  AddMS0515Pair(*this, APalette, 0, 7);
  AddMS0515Pair(*this, APalette, 8, 15);
}

// ---------------------------------------------------------------------------
// Cell image

std::unique_ptr<TCvBitmap> TCvMS0515ColorImage::Convert(const std::atomic<bool>* AAbort,
                                                        TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                                        TCvCellScreen* AScreen) {
  // The usage is stored before handing over to the base conversion, since Prepare,
  // CreatePaletteList, PairAttr and WriteBitmapPixel read it.
  FColorUsage = AOptions.ColorUsage();
  return TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
}

std::unique_ptr<TCvBitmap> TCvMS0515ColorImage::ConvertGray(const std::atomic<bool>* AAbort,
                                                            TCvDestEngineOptions& AOptions,
                                                            TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  AOptions.SetGrayPalette(true);
  // The panel offers no colour usage for gray: a usage stored for colour
  // would force the bright bit and leave only black and white.
  FColorUsage = TCvColorUsage::cuDarkAndBright;
  return TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
}

void TCvMS0515ColorImage::Prepare() {
  // Ordered and gray conversions keep full luminance; of the colour usages only the two dark-only
  // ones cap it.
  if (FOrdered || FGray) return;
  if (FColorUsage != TCvColorUsage::cuDarkOnly && FColorUsage != TCvColorUsage::cuDarkOnlyForceBright) return;
  if (!FMainPalette) RaiseInternalError();
  // Dark cells show nothing brighter than dark white.
  LimitLuminance(FMainPalette->PColors(7)->GetLuminance());
}

std::unique_ptr<TCvBitmap> TCvMS0515ColorImage::CreateBitmap() {
  // The preview bitmap holds the 16 colour indices, not the screen's one bit per pixel.
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvMS0515ColorImage::CreatePaletteList() {
  // Ordered dithering has already turned the method to V2 here; V2 maps
  // pixels to the nearest colour, where a one-colour cell never wins.
  const bool singles = FCellMethod != TCvCellMethod::cmV2;
  if (FGray) return std::make_unique<TCvMS0515GrayPaletteList>(FMainPalette, singles);
  return std::make_unique<TCvMS0515ColorPaletteList>(FMainPalette, FColorUsage, singles);
}

int32_t TCvMS0515ColorImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // Example: paper 9 and ink 12 give (12 & 7) | ((9 & 7) << 3) = 0x0C, and the bright bit then
  // makes 0x4C.
  int32_t attr = (APair.Ink() & 7) | ((APair.Paper() & 7) << 3);
  // No candidate mixes halves, so one index above 7 means both colours are bright; the forced
  // usage sets the bit for dark pairs as well.
  if (APair.Ink() > 7 || APair.Paper() > 7 || MS0515ForcesBright(FColorUsage)) attr |= 0x40;
  return attr;
}

void TCvMS0515ColorImage::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                                           int32_t AIndex) {
  // WriteCellAttr has checked the candidate's class for this cell.
  const auto* pair = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  // Index 1 is a set pixel and shows the ink; 0 shows the paper.
  int32_t color = AIndex == 1 ? pair->Ink() : pair->Paper();
  // Matches the bright bit PairAttr forces, so the preview shows dark colours as their bright
  // twins 8 higher.
  if (MS0515ForcesBright(FColorUsage) && color < 8) color += 8;
  ABitmap->SetPixel(X, Y, color);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvMS0515Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMS0515EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMS0515Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                    const TCvPalette256*, const TCvPalette256*,
                                                    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                    TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  // A fresh stream list replaces whatever AStreams held, and the screen writes straight into its
  // one ".scr" stream.
  AStreams = std::make_unique<TCvStreamList>();
  TCvMS0515Screen screen(StreamBytes(*AStreams->Add("scr", TCvMS0515Screen::GetSize())));
  switch (options.PaletteMode()) {
    case M::pmBlackWhite: {
      std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
      // Black and white needs no cells: pixels are dithered to index 1 and 0, and every attribute
      // keeps the $47 the screen set.
      return image->DitherMono(ACancel, options, &screen, nullptr, 0, 1);
    }
    case M::pmGray:
    case M::pmColor: {
      // Gray and colour both convert against a freshly filled 16-colour palette, whatever the
      // options held.
      options.GetPalette()->FillGRBBrightNearest(nullptr);
      // Cells of 8 x 1 pixels, matching GetCellWidth.
      TCvMS0515ColorImage image(8, 1, ABitmap32, AOptions);
      if (options.PaletteMode() == M::pmGray) return image.ConvertGray(ACancel, options, AProgress, &screen);
      return image.Convert(ACancel, options, AProgress, &screen);
    }
    // Any other palette mode is refused.
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

std::unique_ptr<TCvDestEngineOptions> TCvMS0515HiResolutionEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMS0515HiResolutionEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMS0515HiResolutionEngine::Convert(const std::atomic<bool>* ACancel,
                                                                const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                TCvDestProgress*, TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // 640 x 200 at one bit per pixel fills the same 16000 bytes with no attribute bytes, so a plain
  // one-bit screen serves.
  TCvScreen1 screen(640, 200, StreamBytes(*AStreams->Add("scr", TCvMS0515Screen::GetSize())));
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  return image->DitherMono(ACancel, *AOptions, &screen, nullptr, 0, 1);
}

}  // namespace CvSavePlatformElectronikaMS0515

void RegisterElectronikaMS0515DestEngines() {
  using namespace CvSavePlatformElectronikaMS0515;
  RegisterDestEngine<TCvMS0515Engine>();
  RegisterDestEngine<TCvMS0515HiResolutionEngine>();
}
