/*
 * Writes Spectra screen files for the ZX Spectrum: one bit per pixel, one or two attribute sets,
 * and a trailer whose mode byte records the kind, the cell height and four-wide cells.
 * ConvertSpectra checks the options, makes the whole file as one 0xFF-filled stream and stamps the
 * trailer first. Black and white fills every attribute with fixed bytes and dithers into
 * TCvZxSpectrumSpectraBWScreen. Colour picks an image class by kind and cell height, and that
 * image draws through TCvZxSpectrumSpectraColorCellScreen. The candidate lists give the images the
 * paper and ink pairs each kind allows, and PairAttr packs a pair into one integer.
 */
#include "platforms/zx/CvSavePlatformZXSpctr.h"

#include <mutex>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvPlatformZX.h"

namespace CvSavePlatformZxSpectrumSpectra {

using namespace CvPlatformZxSpectrumSpectra;
using CvPlatformZxSpectrum::ZxLineOffset;
using CvSavePlatformZxSpectrumCommon::TCvZxSpectrumColorNoFlashPaletteList;
using CvSavePlatformZxSpectrumCommon::TCvZxSpectrumGrayNoFlashPaletteList;

namespace {

// The failure of a kind or cell size the mode has no file for: the panels
// never offer one, so there is nothing to tell the user.
[[noreturn]] void RaiseUnsupported() { throw Exception(); }

// Each call adds one cell candidate, built on APalette from the given paper and ink numbers.
void AddPair(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t APaper, int32_t AInk) {
  AList.Add(std::make_unique<TCvCellPaperIncPalette>(APalette, APaper, AInk));
}

// The 64-colour numbers of the grays.
constexpr int32_t Gray89 = 21;
constexpr int32_t Gray185 = 42;
constexpr int32_t White = 63;

// Byte column X / 8 is merged into the line's offset with OR. X = 13, for example, gives column 1.
size_t PixelOffset(int32_t X, int32_t Y) { return size_t(ZxLineOffset(Y) | (X >> 3)); }
// Bit 7 is the leftmost pixel of a byte: X = 13 gives 0x80 >> 5 = 0x04.
uint8_t PixelMask(int32_t X) { return static_cast<uint8_t>(0x80 >> (X & 7)); }

}  // namespace

// Accepts the four Spectra kinds, 15 or 64 colours, each in its x1 or x2 form.
bool IsSpectraKind(TCvPaletteType APaletteType) {
  return APaletteType == TCvPaletteType::ptColored15x1 || APaletteType == TCvPaletteType::ptColored15x2 ||
         APaletteType == TCvPaletteType::ptColored64x1 || APaletteType == TCvPaletteType::ptColored64x2;
}

bool SpectraKindIs64(TCvPaletteType APaletteType) {
  return APaletteType == TCvPaletteType::ptColored64x1 || APaletteType == TCvPaletteType::ptColored64x2;
}

bool SpectraKindIsDouble(TCvPaletteType APaletteType) {
  return APaletteType == TCvPaletteType::ptColored15x2 || APaletteType == TCvPaletteType::ptColored64x2;
}

// Combines the height code with the 64-colour, double-set and four-wide flags into the mode byte.
// It then writes the two signature bytes and that byte as the stream's last three bytes, so the
// stream must already have its final size. An unknown height is an unsupported choice, and a
// stream shorter than the trailer is an internal error.
void WriteSpectraTrailer(TCvStream& AStream, TCvPaletteType APaletteType, int32_t ACellHeight, bool AFourWide) {
  const int32_t code = SpectraHeightCode(ACellHeight);
  if (code < 0) RaiseUnsupported();
  if (AStream.Size() < SpectraTrailerSize) RaiseInternalError();
  uint8_t mode = static_cast<uint8_t>(code);
  if (SpectraKindIs64(APaletteType)) mode |= SpectraMode64;
  if (SpectraKindIsDouble(APaletteType)) mode |= SpectraModeDouble;
  if (AFourWide) mode |= SpectraModeFourWide;
  TCvSpectraTrailer trailer;
  InitSpectraTrailer(trailer, mode);
  uint8_t* end = AStream.Memory() + AStream.Size();
  end[-3] = trailer.Signature[0];
  end[-2] = trailer.Signature[1];
  end[-1] = trailer.Mode;
}

// ---------------------------------------------------------------------------
// Screens

TCvZxSpectrumSpectraBWScreen::TCvZxSpectrumSpectraBWScreen(std::span<uint8_t> ABuffer)
    : TCvScreen1(256, 192, ABuffer) {}

// This is the inverse of SetPixel: a set bit (INK) reads as 0 and a clear bit reads as 1.
int32_t TCvZxSpectrumSpectraBWScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  return (ByteAt(PixelOffset(X, Y)) & PixelMask(X)) != 0 ? 0 : 1;
}

void TCvZxSpectrumSpectraBWScreen::SetPixel(int32_t X, int32_t Y, int32_t AValue) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(PixelOffset(X, Y));
  // Value 0 is INK, whichever colour the attributes give it.
  b = AValue == 0 ? static_cast<uint8_t>(b | PixelMask(X)) : static_cast<uint8_t>(b & ~PixelMask(X));
}

TCvZxSpectrumSpectraColorScreen::TCvZxSpectrumSpectraColorScreen(std::span<uint8_t> ABuffer)
    : TCvCellScreen(256, 192, ABuffer) {}

// Unlike the black-and-white screen, a set bit here reads as 1, the value SetPixel stores for a
// nonzero AInk.
int32_t TCvZxSpectrumSpectraColorScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  return (ByteAt(PixelOffset(X, Y)) & PixelMask(X)) != 0 ? 1 : 0;
}

void TCvZxSpectrumSpectraColorScreen::SetPixel(int32_t X, int32_t Y, int32_t AInk) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(PixelOffset(X, Y));
  b = AInk != 0 ? static_cast<uint8_t>(b | PixelMask(X)) : static_cast<uint8_t>(b & ~PixelMask(X));
}

TCvZxSpectrumSpectraColorCellScreen::TCvZxSpectrumSpectraColorCellScreen(std::span<uint8_t> ABuffer, int32_t ACellWidth,
                                                                         int32_t ACellHeight, int32_t AColors,
                                                                         int32_t ASets)
    : TCvZxSpectrumSpectraColorScreen(ABuffer),
      FCellWidth(ACellWidth),
      FCellHeight(ACellHeight),
      FColors(AColors),
      FSets(ASets) {
  // Accepts 8- or 4-pixel cells, a height SpectraHeightCode knows, 15 or 64 colours and one or two
  // sets. It refuses four-wide cells with 64 colours in one set, the same combination
  // ConvertSpectra rejects.
  if ((ACellWidth != 8 && ACellWidth != 4) || SpectraHeightCode(ACellHeight) < 0 || (AColors != 15 && AColors != 64) ||
      (ASets != 1 && ASets != 2) || (ACellWidth == 4 && AColors == 64 && ASets == 1))
    RaiseInternalError();
  // The buffer may stop short of the trailer, but it must reach at least the file size minus the
  // trailer.
  if (ABuffer.size() < size_t(SpectraFileSize(ACellHeight, ASets == 2) - SpectraTrailerSize)) RaiseInternalError();
}

uint8_t& TCvZxSpectrumSpectraColorCellScreen::Attr(int32_t ACellRow, int32_t AColumn, int32_t ASet) const {
  return ByteAt(size_t(SpectraAttrOffset(FCellHeight, FSets == 2, ACellRow, AColumn, ASet)));
}

// Replaces one 3-bit half of an attribute byte (left at bits 3-5, right at bits 0-2), sets or
// clears bit 6 and keeps bit 7. Bit 6 is shared by both halves, so the half written last decides
// it. Example: AColor 5, left, bright turns 0x80 into 0x80 | 0x28 | 0x40 = 0xE8.
void TCvZxSpectrumSpectraColorCellScreen::PutHalf(uint8_t& AByte, bool ALeft, int32_t AColor, bool ABright) {
  const int32_t shift = ALeft ? 3 : 0;
  int32_t b = AByte & ~(7 << shift) & ~0x40;
  b |= (AColor & 7) << shift;
  if (ABright) b |= 0x40;
  AByte = static_cast<uint8_t>(b);
}

// Only the 8-pixel, 15-colour, one-set layout returns the stored byte. Every other layout answers
// 0.
int32_t TCvZxSpectrumSpectraColorCellScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  if (FCellWidth != 8 || FColors != 15 || FSets != 1) return 0;
  return Attr(ACellY, Mirrored() ? 31 - ACellX : ACellX, 0);
}

void TCvZxSpectrumSpectraColorCellScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  // 8-pixel cells give 32 columns, mirrored as 31 - X.
  if (FCellWidth == 8) {
    const int32_t c = Mirrored() ? 31 - ACellX : ACellX;
    if (FColors == 15 && FSets == 1) {
      // With one set of 15 colours, the value is stored as given.
      Attr(ACellY, c, 0) = static_cast<uint8_t>(AValue);
    } else if (FColors == 15) {
      // Each colour with its own brightness: bits 0-2 and bit 6.
      const auto encode = [](int32_t AColor) { return static_cast<uint8_t>((AColor & 7) | ((AColor & 8) << 3)); };
      // The low nibble goes to set 0 and the high nibble to set 1. A colour above 7 moves bit 3 to
      // bright bit 6, so colour 9 is stored as 0x41.
      Attr(ACellY, c, 0) = encode(AValue & 0x0F);
      Attr(ACellY, c, 1) = encode((AValue >> 4) & 0x0F);
    } else if (FSets == 1) {
      // One set of 64 colours keeps the low six bits and uses bit 6 only to flag that some bit
      // above bit 7 is set; the one-set lists use paper 0 or Gray185 only. Example: 0x2A05 (paper
      // 42, ink 5 in the 64x1 packing) is stored as 0x45.
      Attr(ACellY, c, 0) = static_cast<uint8_t>((AValue & 63) | ((AValue >> 8) != 0 ? 0x40 : 0));
    } else {
      // Bits 0-5 go to set 0 and bits 8-13 to set 1.
      Attr(ACellY, c, 0) = static_cast<uint8_t>(AValue & 63);
      Attr(ACellY, c, 1) = static_cast<uint8_t>((AValue >> 8) & 63);
    }
    return;
  }
  // 4-pixel cells give 64 across, two to each attribute byte column, mirrored as 63 - X. Cell 5
  // lands in the right half of column 2.
  const int32_t x = Mirrored() ? 63 - ACellX : ACellX;
  if (x < 0 || x > 63) RaiseInternalError();
  const int32_t c = x / 2;
  const bool left = x % 2 == 0;
  if (FColors == 15 && FSets == 1) {
    PutHalf(Attr(ACellY, c, 0), left, AValue, (AValue & 0x40) != 0);
  } else if (FColors == 15) {
    // In this layout the ink comes from bits 8-11 and the paper from bits 0-3. Each half is bright
    // when its colour is above 7.
    const int32_t ink = (AValue >> 8) & 0x0F, paper = AValue & 0x0F;
    PutHalf(Attr(ACellY, c, 0), left, ink, ink > 7);
    PutHalf(Attr(ACellY, c, 1), left, paper, paper > 7);
  } else {
    // Each 4-pixel cell has a byte of its own: the left one in the second set.
    Attr(ACellY, c, left ? 1 : 0) = static_cast<uint8_t>(AValue & 63);
  }
}

// ---------------------------------------------------------------------------
// Candidate lists

TCvZxSpectrumSpectra64ColorS1PaletteList::TCvZxSpectrumSpectra64ColorS1PaletteList(const TCvPalette256* APalette,
                                                                                   bool ANoSolid) {
  // Solid pairs are left out when ANoSolid is set. Papers are only 0 or Gray185, and inks run 1-63
  // but never equal the paper: 63 + 62 = 125 pairs, or 127 with the two solids.
  if (!ANoSolid) {
    AddPair(*this, APalette, 0, 0);
    AddPair(*this, APalette, Gray185, Gray185);
  }
  for (int32_t i = 1; i <= 63; ++i) AddPair(*this, APalette, 0, i);
  for (int32_t j = 1; j <= 63; ++j)
    if (j != Gray185) AddPair(*this, APalette, Gray185, j);
}

TCvZxSpectrumSpectra64GrayS1PaletteList::TCvZxSpectrumSpectra64GrayS1PaletteList(const TCvPalette256* APalette,
                                                                                 bool ANoSolid) {
  if (!ANoSolid) {
    AddPair(*this, APalette, 0, 0);
    AddPair(*this, APalette, Gray185, Gray185);
  }
  // This gives six mixed gray pairs, or eight with the solids.
  for (const int32_t ink : {Gray89, Gray185, White}) AddPair(*this, APalette, 0, ink);
  for (const int32_t ink : {0, Gray89, White}) AddPair(*this, APalette, Gray185, ink);
}

TCvZxSpectrumSpectra64ColorS2PaletteList::TCvZxSpectrumSpectra64ColorS2PaletteList(const TCvPalette256* APalette,
                                                                                   bool ANoSolid) {
  // Each unordered pair appears once, with the lower number as paper: 64 × 63 / 2 = 2016 pairs, or
  // 2080 with the 64 solids.
  if (!ANoSolid)
    for (int32_t i = 0; i <= 63; ++i) AddPair(*this, APalette, i, i);
  for (int32_t p = 0; p <= 63; ++p)
    for (int32_t q = p + 1; q <= 63; ++q) AddPair(*this, APalette, p, q);
}

TCvZxSpectrumSpectra64GrayS2PaletteList::TCvZxSpectrumSpectra64GrayS2PaletteList(const TCvPalette256* APalette,
                                                                                 bool ANoSolid) {
  // The same scheme over four grays gives 6 pairs, or 10 with the solids.
  constexpr int32_t grays[] = {0, Gray89, Gray185, White};
  if (!ANoSolid)
    for (const int32_t g : grays) AddPair(*this, APalette, g, g);
  for (size_t p = 0; p < 4; ++p)
    for (size_t q = p + 1; q < 4; ++q) AddPair(*this, APalette, grays[p], grays[q]);
}

// ---------------------------------------------------------------------------
// Images

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumSpectraColor15Image::CreatePaletteList() {
  // The V2 method gets lists without solid pairs. The same rule holds in every CreatePaletteList
  // here.
  const bool noSolid = FCellMethod == TCvCellMethod::cmV2;
  if (FGray) return std::make_unique<TCvZxSpectrumGrayNoFlashPaletteList>(FMainPalette, noSolid);
  return std::make_unique<TCvZxSpectrumColorNoFlashPaletteList>(FMainPalette, noSolid);
}

int32_t TCvZxSpectrumSpectraColor15Image::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // Paper goes in bits 4-7 and ink in bits 0-3: paper 2 with ink 9 gives 0x29.
  return (APair.Paper() << 4) | APair.Ink();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumSpectraColor64x1Image::CreateBitmap() {
  return std::make_unique<TCvBitmap8>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumSpectraColor64x1Image::CreatePaletteList() {
  const bool noSolid = FCellMethod == TCvCellMethod::cmV2;
  if (FGray) return std::make_unique<TCvZxSpectrumSpectra64GrayS1PaletteList>(FMainPalette, noSolid);
  return std::make_unique<TCvZxSpectrumSpectra64ColorS1PaletteList>(FMainPalette, noSolid);
}

int32_t TCvZxSpectrumSpectraColor64x1Image::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // Paper goes from bit 8 up and ink in the low bits.
  return (APair.Paper() << 8) | APair.Ink();
}

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumSpectraColor64x2Image::CreatePaletteList() {
  const bool noSolid = FCellMethod == TCvCellMethod::cmV2;
  if (FGray) return std::make_unique<TCvZxSpectrumSpectra64GrayS2PaletteList>(FMainPalette, noSolid);
  return std::make_unique<TCvZxSpectrumSpectra64ColorS2PaletteList>(FMainPalette, noSolid);
}

TRect TCvZxSpectrumSpectraColor8x1x15x2Image::GetCellRect(int32_t ACellX, int32_t ACellY) const {
  // Cells are 8 pixels wide. A row's top and height come from SpectraCellRowLines for cell height
  // 1 with two sets, not from FCellHeight.
  if (ACellX < 0 || ACellX >= FCellsAcross || ACellY < 0 || ACellY >= MixedRows) RaiseInternalError();
  TRect r;
  r.Left = 8 * ACellX;
  r.Right = r.Left + 8;
  int32_t top = 0, height = 0;
  SpectraCellRowLines(1, true, ACellY, top, height);
  r.Top = top;
  r.Bottom = top + height;
  return r;
}

void TCvZxSpectrumSpectraColor8x1x15x2Image::ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) {
  // This image runs only on a 256 x 192 screen with the 8 x 2 cells that CreateImage gives it.
  if (!ABitmap || Width() != 256 || Height() != 192 || FCellWidth != 8 || FCellHeight != 2) RaiseInternalError();
  FProgressTotal = FCellsAcross * MixedRows;
  FProgressDone = 0;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, 0);
  // The kernels tell finished rows of cells from later ones by this table.
  FCellRowOfLine.resize(192);
  for (int32_t y = 0; y < 192; ++y) FCellRowOfLine[size_t(y)] = SpectraCellRowOfLine(1, true, y);
  SetMirrored(false);
  try {
    // Each row starts unmirrored. With FSerpentine, each following row flips direction, and the
    // bitmap, screen and diffusion follow so that a mirrored row is walked from the right.
    for (int32_t cy = 0; cy < MixedRows; ++cy) {
      FCurrentCellY = cy;
      const bool mirrored = Mirrored();
      ABitmap->SetMirrored(mirrored);
      if (AScreen) AScreen->SetMirrored(mirrored);
      FDiffusion->SetMirrored(mirrored);
      for (int32_t cx = 0; cx < FCellsAcross; ++cx) {
        CheckAbort(FAbort);
        FCurrentCellX = cx;
        // Every cell is whole (256 = 32 x 8): a row scanned from the right
        // has the same rectangles.
        const TRect rect = GetCellRect(cx, cy);
        TCvCellPalette* candidate = nullptr;
        TCvLinRGBColor factor{0.0, 0.0, 0.0};
        // The cell's pair is chosen first, then the cell is dithered with that pair and its
        // factor.
        ChooseCellPaletteV1(cx, cy, rect, candidate, factor);
        DitherCell(ABitmap, AScreen, cx, cy, rect, candidate, factor);
        StepProgressLocked();
      }
      if (FSerpentine) SetMirrored(!mirrored);
    }
  } catch (...) {
    // The line table is dropped both when the loop throws and when it ends normally.
    FCellRowOfLine.clear();
    throw;
  }
  FCellRowOfLine.clear();
  SetMirrored(false);
  if (AScreen) AScreen->SetMirrored(false);
  ABitmap->SetMirrored(false);
}

// Cells are written into the image's own FBitmap and FScreen by ConvertCellV2.
void TCvZxSpectrumSpectraColor8x1x15x2Image::ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen*, TCvBitmap*) {
  if (Width() != 256 || Height() != 192 || FCellWidth != 8 || FCellHeight != 2) RaiseInternalError();
  PrepareV2(AOptions);
  const int32_t cells = FCellsAcross * MixedRows;
  FProgressTotal = cells;
  FProgressDone = 0;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, 0);
  // With one processor the cells are converted in place, row by row. Otherwise the cell numbers
  // are split into ranges and run as jobs.
  if (ProcessorCount() < 2) {
    for (int32_t cy = 0; cy < MixedRows; ++cy)
      for (int32_t cx = 0; cx < FCellsAcross; ++cx) ConvertCellV2(cx, cy);
    return;
  }
  // The jobs number the cells row after row over the 32 columns.
  TCvJobRange range;
  range.Init(cells, 0);
  TCvJobList jobs;
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) jobs.AddNew<TCvCellImageFindOptimalColorsJobV2>(this, first, last);
  jobs.Run(FAbort);
  // A cancel that happened during the jobs is raised here, once Run has returned.
  CheckAbort(FAbort);
}

void TCvZxSpectrumSpectraColor8x1x15x2Image::ConvertCellV2(int32_t ACellX, int32_t ACellY) {
  CheckAbort(FAbort);
  if (!FPaletteList) RaiseInternalError();
  const TRect rect = GetCellRect(ACellX, ACellY);
  TCvCellPalette* best = nullptr;
  // The bound 10000 is passed to ScoreCellV2. A candidate replaces the best only if it scores
  // strictly lower, so ties keep the earlier one. If nothing beats the bound, the list's first
  // candidate is used.
  double bestScore = 10000.0;
  TCvCellColors colors;
  for (int32_t i = 0; i < FPaletteList->Count(); ++i) {
    CheckAbort(FAbort);
    TCvCellPalette* candidate = FPaletteList->GetPalette(i);
    colors.Load(candidate->Palette());
    const double score = ScoreCellV2(rect, colors, bestScore);
    if (score < bestScore) {
      best = candidate;
      bestScore = score;
    }
  }
  if (!best) best = FPaletteList->GetPalette(0);
  // Scoring runs outside the lock. Only writing the cell and counting progress are serialised, so
  // that parallel calls never write at once.
  std::lock_guard<std::mutex> lock(FLock);
  MapCell(FBitmap.get(), FScreen, ACellX, ACellY, rect, best);
  StepProgressLocked();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumSpectraColor8x1x64x2Image::CreateBitmap() {
  return std::make_unique<TCvBitmap8>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumSpectraColor8x1x64x2Image::CreatePaletteList() {
  const bool noSolid = FCellMethod == TCvCellMethod::cmV2;
  if (FGray) return std::make_unique<TCvZxSpectrumSpectra64GrayS2PaletteList>(FMainPalette, noSolid);
  return std::make_unique<TCvZxSpectrumSpectra64ColorS2PaletteList>(FMainPalette, noSolid);
}

int32_t TCvZxSpectrumSpectraColor8x1x64x2Image::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // This uses the same packing as the 64x1 image: paper from bit 8 up, ink in the low bits.
  // SetAttr splits them between the two sets.
  return (APair.Paper() << 8) | APair.Ink();
}

// ---------------------------------------------------------------------------
// Options

TCvZxSpectrumSpectra8x8EngineOptions::TCvZxSpectrumSpectra8x8EngineOptions() {
  // The defaults are 64 colours in two sets, colour mode and error diffusion 90.
  SetPaletteType(TCvPaletteType::ptColored64x2);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetErrorDiffusion(90);
}

void TCvZxSpectrumSpectra8x8EngineOptions::UpdatePalette() {
  // While an update is open (UpdateCount above 0), the rebuild is skipped. Otherwise the palette
  // is cleared and rebuilt for the mode.
  if (UpdateCount() > 0) return;
  GetPalette()->Clear();
  if (PaletteMode() == TCvPaletteMode::pmBlackWhite)
    SetBlackWhitePalette();
  else
    SetSpectraPalette();
}

TCvZxSpectrumSpectra8x2EngineOptions::TCvZxSpectrumSpectra8x2EngineOptions() {
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
}

TCvZxSpectrumSpectra8x1EngineOptions::TCvZxSpectrumSpectra8x1EngineOptions() {
  // Both limits on error spreading are turned off for 1-line cells. The 4x1 options do the same.
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
}

TCvZxSpectrumSpectra4x8EngineOptions::TCvZxSpectrumSpectra4x8EngineOptions() {
  SetPaletteType(TCvPaletteType::ptColored15x2);
}

TCvZxSpectrumSpectra4x2EngineOptions::TCvZxSpectrumSpectra4x2EngineOptions() {
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
}

TCvZxSpectrumSpectra4x1EngineOptions::TCvZxSpectrumSpectra4x1EngineOptions() {
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
}

// ---------------------------------------------------------------------------
// Conversion

namespace {

struct TBWAttrs {
  // This byte is written to set 0 of every cell.
  uint8_t First;
  int32_t Second;  // -1: one set
  // WhiteInk tells whether the ink bits are the white pixels. It swaps the two dither values and
  // asks for an inverted preview.
  bool WhiteInk;
};

// Attribute bytes that make the file show black and white.
TBWAttrs BlackWhiteAttrs(TCvPaletteType AKind, bool AFourWide) {
  // The default case cannot fall through, because RaiseUnsupported never returns.
  switch (AKind) {
    case TCvPaletteType::ptColored15x1:
      return AFourWide ? TBWAttrs{0x7F, -1, true} : TBWAttrs{0x78, -1, false};
    case TCvPaletteType::ptColored15x2:
      return {0x00, AFourWide ? 0x7F : 0x47, false};
    case TCvPaletteType::ptColored64x1:
      return {0x3F, -1, true};
    case TCvPaletteType::ptColored64x2:
      return AFourWide ? TBWAttrs{0x3F, 0x3F, true} : TBWAttrs{0x00, 0x3F, false};
    default:
      RaiseUnsupported();
  }
}

// Writes the same bytes into each cell, 32 columns per row. Second is -1 only for single-set kinds
// and is written only when there are two sets.
void FillAttrs(std::span<uint8_t> ABuffer, int32_t ACellHeight, bool ADoubleSet, const TBWAttrs& AAttrs) {
  const int32_t rows = SpectraCellRows(ACellHeight, ADoubleSet);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < 32; ++c) {
      ABuffer[size_t(SpectraAttrOffset(ACellHeight, ADoubleSet, r, c, 0))] = AAttrs.First;
      if (ADoubleSet)
        ABuffer[size_t(SpectraAttrOffset(ACellHeight, ADoubleSet, r, c, 1))] = static_cast<uint8_t>(AAttrs.Second);
    }
}

std::unique_ptr<TCvSpectrumZxColorImage> CreateImage(TCvPaletteType AKind, int32_t ACellHeight,
                                                     const TBitmap32& ABitmap32, TCvDestEngineOptions& AOptions) {
  // A height of 1 with a double-set kind uses the mixed images, built with 8 x 2 cells. The
  // single-set kinds take height 1 as given.
  const bool mixed = ACellHeight == 1;
  switch (AKind) {
    case TCvPaletteType::ptColored15x1:
      return std::make_unique<TCvSpectrumZxColorImage>(8, ACellHeight, ABitmap32, &AOptions);
    case TCvPaletteType::ptColored15x2:
      if (mixed) return std::make_unique<TCvZxSpectrumSpectraColor8x1x15x2Image>(8, 2, ABitmap32, &AOptions);
      return std::make_unique<TCvZxSpectrumSpectraColor15Image>(8, ACellHeight, ABitmap32, &AOptions);
    case TCvPaletteType::ptColored64x1:
      return std::make_unique<TCvZxSpectrumSpectraColor64x1Image>(8, ACellHeight, ABitmap32, &AOptions);
    case TCvPaletteType::ptColored64x2:
      if (mixed) return std::make_unique<TCvZxSpectrumSpectraColor8x1x64x2Image>(8, 2, ABitmap32, &AOptions);
      return std::make_unique<TCvZxSpectrumSpectraColor64x2Image>(8, ACellHeight, ABitmap32, &AOptions);
    default:
      RaiseUnsupported();
  }
}

}  // namespace

std::unique_ptr<TCvBitmap> ConvertSpectra(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                          TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                          std::unique_ptr<TCvStreamList>& AStreams) {
  const TCvPaletteType kind = AOptions.PaletteType();
  const int32_t cellWidth = AOptions.GetCellWidth(), cellHeight = AOptions.GetCellHeight();
  const bool fourWide = cellWidth == 4;
  // Rejects any kind that is not Spectra, 64 colours in one set with 4-pixel cells, widths other
  // than 8 or 4, and heights without a code.
  if (!IsSpectraKind(kind) || (fourWide && kind == TCvPaletteType::ptColored64x1) || (cellWidth != 8 && !fourWide) ||
      SpectraHeightCode(cellHeight) < 0)
    RaiseUnsupported();
  const bool doubleSet = SpectraKindIsDouble(kind);
  const bool blackWhite = AOptions.PaletteMode() == TCvPaletteMode::pmBlackWhite;
  // The 4-pixel colour images are not there yet.
  if (fourWide && !blackWhite) RaiseUnsupported();

  auto streams = std::make_unique<TCvStreamList>();
  // Every byte starts as 0xFF, so any byte not written by a screen or by FillAttrs keeps that
  // value.
  TCvStream* stream = streams->AddFilled("bin", SpectraFileSize(cellHeight, doubleSet), 0xFF);
  // The trailer is stamped before anything draws. The screens use only the bytes ahead of it.
  WriteSpectraTrailer(*stream, kind, cellHeight, fourWide);
  const std::span<uint8_t> buffer = StreamBytes(*stream);
  std::unique_ptr<TCvBitmap> result;

  if (blackWhite) {
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
    const TBWAttrs attrs = BlackWhiteAttrs(kind, fourWide);
    FillAttrs(buffer, cellHeight, doubleSet, attrs);
    TCvZxSpectrumSpectraBWScreen screen(buffer);
    result = image->DitherMono(ACancel, AOptions, &screen, nullptr, attrs.WhiteInk ? 1 : 0, attrs.WhiteInk ? 0 : 1);
    // The preview shows dark pixels black whichever way the file has them.
    if (attrs.WhiteInk) InvertPixels(*result);
  } else {
    // Every kind except 15 colours in one set gets dark-and-bright colour usage.
    if (kind != TCvPaletteType::ptColored15x1) AOptions.SetColorUsage(TCvColorUsage::cuDarkAndBright);
    std::unique_ptr<TCvSpectrumZxColorImage> image = CreateImage(kind, cellHeight, ABitmap32, AOptions);
    TCvZxSpectrumSpectraColorCellScreen screen(buffer, 8, cellHeight, SpectraKindIs64(kind) ? 64 : 15,
                                               doubleSet ? 2 : 1);
    // The palette is set after the image is made and before it converts. In gray mode, a gray
    // palette replaces it only after the conversion.
    if (SpectraKindIs64(kind))
      AOptions.SetLevels64Palette();
    else
      AOptions.SetHalfBrightPalette();
    if (AOptions.PaletteMode() == TCvPaletteMode::pmGray) {
      result = image->ConvertGray(ACancel, AOptions, AProgress, &screen);
      if (SpectraKindIs64(kind))
        AOptions.SetGray4Palette();
      else
        AOptions.SetGray3Palette();
    } else {
      result = image->Convert(ACancel, AOptions, AProgress, &screen);
    }
  }
  // The streams reach the caller only on success. A throw anywhere above leaves AStreams as it
  // was.
  AStreams = std::move(streams);
  return result;
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumSpectraEngine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress* AProgress,
                                                               std::unique_ptr<TCvStreamList>& AStreams) const {
  // Both source palettes are ignored, and missing options are an internal error.
  if (!AOptions) RaiseInternalError();
  return ConvertSpectra(ACancel, ABitmap32, *AOptions, AProgress, AStreams);
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumSpectra8x1Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumSpectra8x1EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumSpectra8x2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumSpectra8x2EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumSpectra8x4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumSpectra8x4EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumSpectra8x8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumSpectra8x8EngineOptions>();
}

}  // namespace CvSavePlatformZxSpectrumSpectra

void RegisterZxSpectrumSpectraDestEngines() {
  using namespace CvSavePlatformZxSpectrumSpectra;
  // Only the four 8-pixel engines are registered.
  RegisterDestEngine<TCvZxSpectrumSpectra8x1Engine>();
  RegisterDestEngine<TCvZxSpectrumSpectra8x2Engine>();
  RegisterDestEngine<TCvZxSpectrumSpectra8x4Engine>();
  RegisterDestEngine<TCvZxSpectrumSpectra8x8Engine>();
  // The 4-pixel modes follow once their colour images exist.
}
