/*
 * Converts a 288 x 256 picture into PMD 85 screen files in two modes. The options classes set each
 * mode's defaults and reload its palette. The screen classes write pixels into the low six bits of
 * each byte and attributes into the top two; the ColorAce screen splits a four-bit code over the
 * two lines of a cell. The image classes supply the cell candidates (solid cells, plus black paper
 * with one ink) and turn a chosen candidate into attribute and pixel bits. Each engine adds the
 * output stream, lays a screen over its bytes and runs the chosen mode.
 */
#include "platforms/eastern/CvSavePlatformPMD85.h"

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/eastern/CvPlatformPMD85.h"

namespace CvSavePlatformPMD85 {

using namespace CvPlatformPMD85;

namespace {

using M = TCvPaletteMode;

// Only the first 48 bytes of a line carry pixels (48 x 6 = 288); 64 x 256 lines = 16384, the file
// size.
constexpr int32_t PMD85LineBytes = 64;
constexpr int32_t PMD85Cells = 48;

}  // namespace

// ---------------------------------------------------------------------------
// Options

TCvPMD85EngineOptions::TCvPMD85EngineOptions() {
  SetPaletteType(TCvPaletteType::ptPMD85A);
  SetPaletteMode(M::pmColor);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  SetErrorDiffusion(90);
  // Start values of the four custom colours the panel shows, one per attribute from 00 to 11.
  SetCustomColor1({0xFF, 0xFF, 0xFF});
  SetCustomColor2({0x00, 0xFF, 0xFF});
  SetCustomColor3({0xFF, 0xFF, 0x00});
  SetCustomColor4({0xFF, 0x00, 0x00});
}

void TCvPMD85EngineOptions::UpdatePalette() {
  // Nothing is loaded while UpdateCount is above zero.
  if (UpdateCount() > 0) return;
  LoadPMD85Palette(this, *GetPalette(), PaletteType());
}

TCvPMD85CAEngineOptions::TCvPMD85CAEngineOptions() {
  SetPaletteType(TCvPaletteType::ptPMD85H);
  SetPaletteMode(M::pmColor);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  SetErrorDiffusion(60);
}

void TCvPMD85CAEngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  LoadPMD85ColorAcePalette(*GetPalette());
}

// ---------------------------------------------------------------------------
// Screens

TCvPMD85Screen::TCvPMD85Screen(std::span<uint8_t> ABuffer) : TCvCellScreen(288, 256, ABuffer) {
  // The buffer must be exactly one screen file, 64 bytes by 256 lines.
  if (ABuffer.size() != size_t(PMD85FileSize)) RaiseInternalError();
}

void TCvPMD85Screen::SetPixel(int32_t X, int32_t Y, int32_t AColor) {
  CheckXY(X, Y);
  X = MapX(X);
  // Pixel X lands in byte X / 6 of its line at bit X % 6. For example, X = 13, Y = 2 gives byte
  // 130 and mask 0x02. Bits 6-7, the attribute, are left as they are.
  uint8_t& b = ByteAt(size_t(X / 6 + PMD85LineBytes * Y));
  const uint8_t mask = uint8_t(1 << (X % 6));
  b = AColor != 0 ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

void TCvPMD85Screen::SetAttrBits(int32_t ACellX, int32_t ALine, int32_t AValue) {
  if (ACellX < 0 || ACellX >= PMD85Cells || ALine < 0 || ALine >= Height()) RaiseInternalError();
  // When mirrored, cells are reversed: cell 0 is written at byte 47 and cell 47 at byte 0.
  const int32_t cx = Mirrored() ? PMD85Cells - 1 - ACellX : ACellX;
  uint8_t& b = ByteAt(size_t(cx + PMD85LineBytes * ALine));
  // Keeps the six pixel bits and puts the value's low two bits on top; for example, value 2 ORs in
  // 0x80.
  b = uint8_t((b & 0x3F) | ((AValue & 3) << 6));
}

// Plain cells are 6 x 1, so the cell row is a screen line.
void TCvPMD85Screen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AAttr) { SetAttrBits(ACellX, ACellY, AAttr); }

void TCvPMD85CAScreen::SetAttr(int32_t ACellX, int32_t ACellRow, int32_t ACode) {
  // For example, code 13 (binary 1101) puts 1 in the even line and 3 in the odd line.
  SetAttrBits(ACellX, 2 * ACellRow, ACode & 3);
  SetAttrBits(ACellX, 2 * ACellRow + 1, (ACode >> 2) & 3);
}

// ---------------------------------------------------------------------------
// Cells

TCvPMD85PaletteList::TCvPMD85PaletteList(const TCvPalette256* APalette) {
  if (!APalette) RaiseInternalError();
  // With N entries this gives N solid cells plus N - 1 black-paper cells, 2N - 1 candidates in
  // all.
  for (int32_t i = 0; i < APalette->Count(); ++i) Add(std::make_unique<TCvCellPaperIncPalette>(APalette, i, i));
  for (int32_t i = 1; i < APalette->Count(); ++i) Add(std::make_unique<TCvCellPaperIncPalette>(APalette, 0, i));
}

std::unique_ptr<TCvBitmap> TCvPMD85Image::CreateBitmap() {
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvPMD85Image::CreatePaletteList() {
  return std::make_unique<TCvPMD85PaletteList>(FMainPalette);
}

int32_t TCvPMD85Image::PairAttr(const TCvCellPaperIncPalette& APair) const {
  if (APair.Paper() == 0 && APair.Ink() == 0) return 0;
  // The attribute is the ink minus one: solid (3,3) gives 2 and pair (0,2) gives 1. An all-black
  // cell gives 0.
  return APair.Ink() - 1;
}

void TCvPMD85Image::WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y, TCvCellPalette* ACellPalette,
                                     int32_t AIndex) {
  if (!AScreen) return;
  // WriteCellAttr has checked the candidate's class for this cell.
  const auto* pair = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  int32_t bit = 0;
  // An all-black cell clears every bit, and a solid cell sets every bit. Otherwise only pixels
  // whose index is non-zero are set.
  if (pair->Paper() != 0 || pair->Ink() != 0) bit = pair->Paper() == pair->Ink() || AIndex != 0 ? 1 : 0;
  AScreen->SetPixel(X, Y, bit);
}

std::unique_ptr<TCvCellPaletteList> TCvPMD85CAImage::CreatePaletteList() {
  return std::make_unique<TCvPMD85CAPaletteList>(FMainPalette);
}

int32_t TCvPMD85CAImage::PairAttr(const TCvCellPaperIncPalette& APair) const {
  if (APair.Paper() == 0 && APair.Ink() == 0) return 0;
  // The ink must index PMD85ColorAceCodes; anything outside raises an internal error rather than
  // reading past the table.
  if (APair.Ink() < 0 || APair.Ink() >= int32_t(PMD85ColorAceCodes.size())) RaiseInternalError();
  return PMD85ColorAceCodes[size_t(APair.Ink())];
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvPMD85Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvPMD85EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvPMD85Engine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                   const TCvPalette256*, const TCvPalette256*,
                                                   TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                   TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  TCvDestEngineOptions& options = *AOptions;
  const TCvPaletteType type = options.PaletteType();
  AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add(std::string("85") + PMD85PaletteLetter(type), PMD85FileSize);
  // Cells are 6 x 1, matching one attribute per byte.
  TCvPMD85Image image(6, 1, ABitmap32, AOptions);
  TCvPMD85Screen screen(StreamBytes(*stream));
  TCvPalette256* main = options.GetPalette();
  switch (options.PaletteMode()) {
    case M::pmBlackWhite: {
      // Entry 0 shows only through clear bits: the set bits take the entry
      // nearest to white among the others, which every attribute selects.
      int32_t white = 1;
      // At least two entries are needed because entry 0 is never a candidate for white.
      if (main->Count() < 2) RaiseInternalError();
      const TCvLinRGBColor target{1.0, 1.0, 1.0};
      // The search starts at entry 1; a strict comparison keeps the lower index on ties.
      double best = CvColorDistance2(main->GetLinRGB(1), target);
      for (int32_t i = 2; i < main->Count(); ++i) {
        const double d = CvColorDistance2(main->GetLinRGB(i), target);
        if (d < best) {
          best = d;
          white = i;
        }
      }
      for (int32_t y = 0; y < 256; ++y)
        for (int32_t cx = 0; cx < PMD85Cells; ++cx) screen.SetAttr(cx, y, white - 1);
      return image.DitherMonoBits(ACancel, options, &screen, main, 0, white);
    }
    case M::pmColor:
      image.FitToOptionsPalette(options);
      // Types A and B turn the gray flag on after fitting and before conversion; other types leave
      // it as it was.
      if (type == TCvPaletteType::ptPMD85A || type == TCvPaletteType::ptPMD85B) options.SetGrayPalette(true);
      return image.Convert(ACancel, options, AProgress, &screen);
    // Any mode other than black/white or colour is rejected.
    default: RaiseOSError(ERROR_INVALID_PARAMETER_CODE);
  }
}

std::unique_ptr<TCvDestEngineOptions> TCvPMD85CAEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvPMD85CAEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvPMD85CAEngine::Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                                     const TCvPalette256*, const TCvPalette256*,
                                                     TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress,
                                                     TCvStreamListPtr& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  TCvStream* stream = AStreams->Add("85H", PMD85FileSize);
  // Loaded here directly, so this conversion always uses the ColorAce palette whatever
  // UpdatePalette did.
  LoadPMD85ColorAcePalette(*AOptions->GetPalette());
  // Cells are 6 x 2 so each cell's code spans the two lines it is split over.
  TCvPMD85CAImage image(6, 2, ABitmap32, AOptions);
  TCvPMD85CAScreen screen(StreamBytes(*stream));
  return image.Convert(ACancel, *AOptions, AProgress, &screen);
}

}  // namespace CvSavePlatformPMD85

void RegisterPMD85DestEngines() {
  using namespace CvSavePlatformPMD85;
  RegisterDestEngine<TCvPMD85Engine>();
  RegisterDestEngine<TCvPMD85CAEngine>();
}
