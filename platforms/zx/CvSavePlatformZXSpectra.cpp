/*
 * Converts a 32-bit bitmap into a ZX Spectrum Spectra-mode screen file and returns a preview
 * bitmap. ConvertSpectra checks the palette kind and cell size, sizes a stream filled with 0xFF,
 * and stamps the trailer over its last bytes. It then either fills the attributes with fixed
 * black-and-white bytes and dithers into the mono screen, or wraps the stream in the colour cell
 * screen and runs the image class that ConvertImage picks. The image classes draw their paper/ink
 * candidates from the palette lists built here. They write attributes in the packed value layouts
 * that the screen's SetAttr unpacks, and both screens address the stream's bytes directly. Eight
 * engines, one per cell size, register themselves and each creates its own options class.
 */
#include "platforms/zx/CvSavePlatformZXSpectra.h"

#include <mutex>
#include <type_traits>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvThreadJob.h"
#include "platforms/zx/CvPlatformZX.h"

namespace CvSavePlatformZXSpectra {

using namespace CvPlatformZXSpectra;
using CvPlatformZxSpectrum::ZxLineOffset;
using CvSavePlatformZxSpectrumCommon::TCvZxSpectrumColorNoFlashPaletteList;
using CvSavePlatformZxSpectrumCommon::TCvZxSpectrumGrayNoFlashPaletteList;

namespace {

// The failure of a kind or cell size the mode has no file for: the panels
// never offer one, so there is nothing to tell the user.
[[noreturn]] void RaiseUnsupported() { throw Exception(); }

// The list takes ownership of the new paper/ink candidate; every list in this file is built only
// from these pairs.
void AddPair(TCvCellPaletteList& AList, const TCvPalette256* APalette, int32_t APaper, int32_t AInk) {
  AList.Add(std::make_unique<TCvCellPaperIncPalette>(APalette, APaper, AInk));
}

// The 64-colour numbers of the grays.
constexpr int32_t Gray89 = 21;
constexpr int32_t Gray185 = 42;
constexpr int32_t White = 63;

// The byte of pixel (X, Y): the line's offset OR the byte column X >> 3, which is 0..31 for X in
// 0..255; X = 100 gives column 12.
size_t PixelOffset(int32_t X, int32_t Y) { return size_t(ZxLineOffset(Y) | (X >> 3)); }
// Bit 7 is the leftmost pixel of a byte: X = 100 gives 100 & 7 = 4 and mask 0x80 >> 4 = 0x08.
uint8_t PixelMask(int32_t X) { return static_cast<uint8_t>(0x80 >> (X & 7)); }

}  // namespace

// The four palette kinds that have a Spectra file; ConvertSpectra raises on any other.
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

// Stamps the trailer over the last three bytes of a stream that already has its final size, so the
// caller must size and fill the stream first; ConvertSpectra does so before any conversion writes
// into it.
void WriteSpectraTrailer(TCvStream& AStream, TCvPaletteType APaletteType, int32_t ACellHeight, bool AFourWide) {
  // A negative code means the cell height has no Spectra mode.
  const int32_t code = SpectraHeightCode(ACellHeight);
  if (code < 0) RaiseUnsupported();
  if (AStream.Size() < SpectraTrailerSize) RaiseInternalError();
  // The mode byte is the height code ORed with one flag each for 64 colours, two attribute sets
  // and 4-pixel cells.
  uint8_t mode = static_cast<uint8_t>(code);
  if (SpectraKindIs64(APaletteType)) mode |= SpectraMode64;
  if (SpectraKindIsDouble(APaletteType)) mode |= SpectraModeDouble;
  if (AFourWide) mode |= SpectraModeFourWide;
  TCvSpectraTrailer trailer;
  InitSpectraTrailer(trailer, mode);
  // Overwrites bytes in place rather than appending, so the stream length does not change.
  uint8_t* end = AStream.Memory() + AStream.Size();
  end[-3] = trailer.Signature[0];
  end[-2] = trailer.Signature[1];
  end[-1] = trailer.Mode;
}

// ---------------------------------------------------------------------------
// Screens

TCvZxSpectrumSpectraBWScreen::TCvZxSpectrumSpectraBWScreen(std::span<uint8_t> ABuffer)
    : TCvScreen1(256, 192, ABuffer) {}

// Reads the inverse of the colour screen: a set bit is ink and comes back as value 0, a clear bit
// as 1.
int32_t TCvZxSpectrumSpectraBWScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  return (ByteAt(PixelOffset(X, Y)) & PixelMask(X)) != 0 ? 0 : 1;
}

// Writes bits under the same convention as GetPixel, so a value read back equals the value
// written.
void TCvZxSpectrumSpectraBWScreen::SetPixel(int32_t X, int32_t Y, int32_t AValue) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(PixelOffset(X, Y));
  // Value 0 is INK, whichever colour the attributes give it.
  b = AValue == 0 ? static_cast<uint8_t>(b | PixelMask(X)) : static_cast<uint8_t>(b & ~PixelMask(X));
}

TCvZxSpectrumSpectraColorScreen::TCvZxSpectrumSpectraColorScreen(std::span<uint8_t> ABuffer)
    : TCvCellScreen(256, 192, ABuffer) {}

// A set bit is ink and reads as 1, the layer index that the image classes pass to
// WriteScreenPixel.
int32_t TCvZxSpectrumSpectraColorScreen::GetPixel(int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  return (ByteAt(PixelOffset(X, Y)) & PixelMask(X)) != 0 ? 1 : 0;
}

// Any nonzero value sets the bit, so only the zero/nonzero distinction reaches the file.
void TCvZxSpectrumSpectraColorScreen::SetPixel(int32_t X, int32_t Y, int32_t AInk) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(PixelOffset(X, Y));
  b = AInk != 0 ? static_cast<uint8_t>(b | PixelMask(X)) : static_cast<uint8_t>(b & ~PixelMask(X));
}

// Accepts 8- or 4-pixel cells, a height with a Spectra code, 15 or 64 colours and one or two sets,
// but not 4-pixel cells with 64 colours in one set; ConvertSpectra rejects that combination before
// it gets here.
TCvZxSpectrumSpectraColorCellScreen::TCvZxSpectrumSpectraColorCellScreen(std::span<uint8_t> ABuffer, int32_t ACellWidth,
                                                                         int32_t ACellHeight, int32_t AColors,
                                                                         int32_t ASets)
    : TCvZxSpectrumSpectraColorScreen(ABuffer),
      FCellWidth(ACellWidth),
      FCellHeight(ACellHeight),
      FColors(AColors),
      FSets(ASets) {
  if ((ACellWidth != 8 && ACellWidth != 4) || SpectraHeightCode(ACellHeight) < 0 || (AColors != 15 && AColors != 64) ||
      (ASets != 1 && ASets != 2) || (ACellWidth == 4 && AColors == 64 && ASets == 1))
    RaiseInternalError();
  // The buffer must reach every pixel and attribute byte; the trailer bytes after them are not
  // needed.
  if (ABuffer.size() < size_t(SpectraFileSize(ACellHeight, ASets == 2) - SpectraTrailerSize)) RaiseInternalError();
}

// A writable reference into the shared buffer for one attribute byte, located by cell row, byte
// column (0..31) and set (0 or 1).
uint8_t& TCvZxSpectrumSpectraColorCellScreen::Attr(int32_t ACellRow, int32_t AColumn, int32_t ASet) const {
  return ByteAt(size_t(SpectraAttrOffset(FCellHeight, FSets == 2, ACellRow, AColumn, ASet)));
}

// Stores a 3-bit colour in bits 3-5 for the left half or bits 0-2 for the right, and brightness in
// bit 6. Both halves share bit 6, so the later call decides it, and bit 7 is kept. Example: byte
// 0x00, left, colour 5, bright gives 5 << 3 = 0x28, then 0x68.
void TCvZxSpectrumSpectraColorCellScreen::PutHalf(uint8_t& AByte, bool ALeft, int32_t AColor, bool ABright) {
  const int32_t shift = ALeft ? 3 : 0;
  int32_t b = AByte & ~(7 << shift) & ~0x40;
  b |= (AColor & 7) << shift;
  if (ABright) b |= 0x40;
  AByte = static_cast<uint8_t>(b);
}

int32_t TCvZxSpectrumSpectraColorCellScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  // Only the plain layout (8-pixel cells, 15 colours, one set) stores the value as written; every
  // other layout reads back as 0.
  if (FCellWidth != 8 || FColors != 15 || FSets != 1) return 0;
  return Attr(ACellY, Mirrored() ? 31 - ACellX : ACellX, 0);
}

// AValue is packed differently per layout, matching the PairAttr or WriteCellAttr of the image
// class that writes that layout; each branch undoes one of those packings.
void TCvZxSpectrumSpectraColorCellScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  if (FCellWidth == 8) {
    const int32_t c = Mirrored() ? 31 - ACellX : ACellX;
    if (FColors == 15 && FSets == 1) {
      Attr(ACellY, c, 0) = static_cast<uint8_t>(AValue);
    } else if (FColors == 15) {
      // Each colour with its own brightness: bits 0-2 and bit 6.
      const auto encode = [](int32_t AColor) { return static_cast<uint8_t>((AColor & 7) | ((AColor & 8) << 3)); };
      // The low nibble (the ink from the 15-colour PairAttr) goes to set 0 and the high nibble
      // (the paper) to set 1. Example: paper 9, ink 2 gives 0x92, so set 0 gets 0x02 and set 1
      // gets 0x01 | 0x40 = 0x41.
      Attr(ACellY, c, 0) = encode(AValue & 0x0F);
      Attr(ACellY, c, 1) = encode((AValue >> 4) & 0x0F);
    } else if (FSets == 1) {
      // Only bit 6 records the paper, as zero or nonzero, which is why the single-set 64-colour
      // lists use only paper 0 or Gray185. Example: 0x2A05 gives 0x05 | 0x40 = 0x45.
      Attr(ACellY, c, 0) = static_cast<uint8_t>((AValue & 63) | ((AValue >> 8) != 0 ? 0x40 : 0));
    } else {
      // Ink (low byte) to set 0, paper (high byte) to set 1, each kept to 0..63.
      Attr(ACellY, c, 0) = static_cast<uint8_t>(AValue & 63);
      Attr(ACellY, c, 1) = static_cast<uint8_t>((AValue >> 8) & 63);
    }
    return;
  }
  // With 4-pixel cells ACellX runs 0..63; two cells share byte column x / 2, the even one using
  // the left half. Example: x = 7 gives column 3, right half.
  const int32_t x = Mirrored() ? 63 - ACellX : ACellX;
  if (x < 0 || x > 63) RaiseInternalError();
  const int32_t c = x / 2;
  const bool left = x % 2 == 0;
  if (FColors == 15 && FSets == 1) {
    // AValue here is WriteCellAttr's byte: colour in bits 0-2 and brightness in bit 6.
    PutHalf(Attr(ACellY, c, 0), left, AValue, (AValue & 0x40) != 0);
  } else if (FColors == 15) {
    // The packing from the 4-wide 15-colour double-set WriteCellAttr: ink in bits 8-11 goes to set
    // 0 and paper in bits 0-3 to set 1, with indices 8..15 setting the bright bit.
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
  // Paper is only black or Gray185 because one set keeps the paper in a single bit. Unless
  // ANoSolid, there are 2 solid pairs, then 63 on black and 62 on Gray185, for 127 candidates.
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
  // The gray single-set list: up to 2 solids plus three inks on each paper, 8 candidates in all.
  for (const int32_t ink : {Gray89, Gray185, White}) AddPair(*this, APalette, 0, ink);
  for (const int32_t ink : {0, Gray89, White}) AddPair(*this, APalette, Gray185, ink);
}

TCvZxSpectrumSpectra64ColorS2PaletteList::TCvZxSpectrumSpectra64ColorS2PaletteList(const TCvPalette256* APalette,
                                                                                   bool ANoSolid) {
  // Up to 64 solid pairs, then each unordered pair of distinct colours once with the lower number
  // as paper, which gives 2016 mixed pairs.
  if (!ANoSolid)
    for (int32_t i = 0; i <= 63; ++i) AddPair(*this, APalette, i, i);
  for (int32_t p = 0; p <= 63; ++p)
    for (int32_t q = p + 1; q <= 63; ++q) AddPair(*this, APalette, p, q);
}

TCvZxSpectrumSpectra64GrayS2PaletteList::TCvZxSpectrumSpectra64GrayS2PaletteList(const TCvPalette256* APalette,
                                                                                 bool ANoSolid) {
  // Four grays give up to 4 solids and 6 mixed pairs.
  constexpr int32_t grays[] = {0, Gray89, Gray185, White};
  if (!ANoSolid)
    for (const int32_t g : grays) AddPair(*this, APalette, g, g);
  for (size_t p = 0; p < 4; ++p)
    for (size_t q = p + 1; q < 4; ++q) AddPair(*this, APalette, grays[p], grays[q]);
}

// ---------------------------------------------------------------------------
// Images

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumSpectraColor15Image::CreatePaletteList() {
  // The cmV2 method builds its lists without the solid pairs.
  const bool noSolid = FCellMethod == TCvCellMethod::cmV2;
  if (FGray) return std::make_unique<TCvZxSpectrumGrayNoFlashPaletteList>(FMainPalette, noSolid);
  return std::make_unique<TCvZxSpectrumColorNoFlashPaletteList>(FMainPalette, noSolid);
}

int32_t TCvZxSpectrumSpectraColor15Image::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // Paper in the high nibble and ink in the low one, the layout that SetAttr splits across the two
  // sets.
  return (APair.Paper() << 4) | APair.Ink();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumSpectraColor64x1Image::CreateBitmap() {
  // An 8-bit bitmap, because the 64-colour indices do not fit in 4 bits.
  return std::make_unique<TCvBitmap8>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumSpectraColor64x1Image::CreatePaletteList() {
  const bool noSolid = FCellMethod == TCvCellMethod::cmV2;
  if (FGray) return std::make_unique<TCvZxSpectrumSpectra64GrayS1PaletteList>(FMainPalette, noSolid);
  return std::make_unique<TCvZxSpectrumSpectra64ColorS1PaletteList>(FMainPalette, noSolid);
}

int32_t TCvZxSpectrumSpectraColor64x1Image::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // Only whether the paper is nonzero survives in the single-set byte; paper 42 with ink 5 gives
  // 0x2A05 and then byte 0x45.
  return (APair.Paper() << 8) | APair.Ink();
}

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumSpectraColor64x2Image::CreatePaletteList() {
  const bool noSolid = FCellMethod == TCvCellMethod::cmV2;
  if (FGray) return std::make_unique<TCvZxSpectrumSpectra64GrayS2PaletteList>(FMainPalette, noSolid);
  return std::make_unique<TCvZxSpectrumSpectra64ColorS2PaletteList>(FMainPalette, noSolid);
}

namespace {

// Cell (ACellX, ACellY) of the double-set 1-line layout: 1-line cells on
// lines 0..127, then 2-line cells; ACellWidth pixels wide.
TRect MixedCellRect(int32_t ACellWidth, int32_t ACellsAcross, int32_t ACellX, int32_t ACellY) {
  // Rectangles in this layout differ in height from row to row, so SpectraCellRowLines gives each
  // row's top and height. Columns are uniform: for 8-pixel cells, ACellX = 3 spans pixels 24..31.
  if (ACellX < 0 || ACellX >= ACellsAcross || ACellY < 0 ||
      ACellY >= TCvZxSpectrumSpectraColor8x1x15x2Image::MixedRows)
    RaiseInternalError();
  int32_t top = 0, height = 0;
  SpectraCellRowLines(1, true, ACellY, top, height);
  TRect r;
  r.Left = ACellWidth * ACellX;
  r.Right = r.Left + ACellWidth;
  r.Top = top;
  r.Bottom = top + height;
  return r;
}

// The cell row of each of the 192 lines in that layout, for the dithering
// kernels to tell finished rows of cells from later ones.
std::vector<int32_t> MixedCellRowOfLine() {
  // Built afresh for each call: 192 entries, one per screen line.
  std::vector<int32_t> rows(192);
  for (int32_t y = 0; y < 192; ++y) rows[size_t(y)] = SpectraCellRowOfLine(1, true, y);
  return rows;
}

}  // namespace

TRect TCvZxSpectrumSpectraColor8x1x15x2Image::GetCellRect(int32_t ACellX, int32_t ACellY) const {
  return MixedCellRect(8, FCellsAcross, ACellX, ACellY);
}

void TCvZxSpectrumSpectraColor8x1x15x2Image::ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) {
  // The cell height is 2 because ConvertImage builds these images with 2-line cells; MixedRows,
  // not the cell height, decides the rows.
  if (!ABitmap || Width() != 256 || Height() != 192 || FCellWidth != 8 || FCellHeight != 2) RaiseInternalError();
  // Every cell is whole (256 = 32 x 8): a row scanned from the right has the
  // same rectangles.
  RunV1OnGrid(
      AScreen, ABitmap, MixedRows, [this](int32_t ACellX, int32_t ACellY) { return GetCellRect(ACellX, ACellY); },
      MixedCellRowOfLine(), nullptr);
  SetMirrored(false);
}

// Cells are counted for progress and can be scored in any order, because each call writes only its
// own cell under the lock.
void TCvZxSpectrumSpectraColor8x1x15x2Image::ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen*, TCvBitmap*) {
  if (Width() != 256 || Height() != 192 || FCellWidth != 8 || FCellHeight != 2) RaiseInternalError();
  PrepareV2(AOptions);
  const int32_t cells = FCellsAcross * MixedRows;
  FProgressTotal = cells;
  FProgressDone = 0;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, 0);
  // On one processor the cells run in row order on this thread with no jobs.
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
  CheckAbort(FAbort);
}

// Scores every candidate against the cell and keeps the lowest. Ties keep the earlier candidate,
// and bestScore is passed in as the bound to beat. If no score falls below the starting 10000, the
// first candidate is used.
void TCvZxSpectrumSpectraColor8x1x15x2Image::ConvertCellV2(int32_t ACellX, int32_t ACellY) {
  CheckAbort(FAbort);
  if (!FPaletteList) RaiseInternalError();
  const TRect rect = GetCellRect(ACellX, ACellY);
  TCvCellPalette* best = nullptr;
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
  // Scoring runs unlocked; only the writes to the shared bitmap and screen and the progress step
  // are serialised by FLock.
  std::lock_guard<std::mutex> lock(FLock);
  MapCell(FBitmap.get(), FScreen, ACellX, ACellY, rect, best);
  StepProgressLocked();
}

// An 8-bit bitmap for the 64-colour indices, as in the other 64-colour images.
std::unique_ptr<TCvBitmap> TCvZxSpectrumSpectraColor8x1x64x2Image::CreateBitmap() {
  return std::make_unique<TCvBitmap8>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumSpectraColor8x1x64x2Image::CreatePaletteList() {
  const bool noSolid = FCellMethod == TCvCellMethod::cmV2;
  if (FGray) return std::make_unique<TCvZxSpectrumSpectra64GrayS2PaletteList>(FMainPalette, noSolid);
  return std::make_unique<TCvZxSpectrumSpectra64ColorS2PaletteList>(FMainPalette, noSolid);
}

int32_t TCvZxSpectrumSpectraColor8x1x64x2Image::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // The ink in the low byte and the paper in the high byte, which the 64-colour double-set branch
  // of SetAttr puts in sets 0 and 1.
  return (APair.Paper() << 8) | APair.Ink();
}

// ---------------------------------------------------------------------------
// Cells 4 pixels wide

TCvSpectrumSpectraColor4xNx15x1PaletteList::TCvSpectrumSpectraColor4xNx15x1PaletteList(const TCvPalette256* APalette,
                                                                                       bool ADark, bool AGray) {
  // WriteCellAttr stores only the ink, so every candidate's paper is the black of its brightness
  // half (0 or 8). Colour gives 8 inks; gray gives only black and the half's white.
  const int32_t b = ADark ? 0 : 8;
  if (AGray) {
    AddPair(*this, APalette, b, b);
    AddPair(*this, APalette, b, b + 7);
    return;
  }
  for (int32_t i = 0; i <= 7; ++i) AddPair(*this, APalette, b, b + i);
}

TCvSpectrumSpectraColor4xNx15x2PaletteList::TCvSpectrumSpectraColor4xNx15x2PaletteList(const TCvPalette256* APalette,
                                                                                       bool APaperBright,
                                                                                       bool AInkBright, bool AGray) {
  // p0 and i0 pick the dark (0..7) or bright (8..15) half for the paper set and the ink set.
  const int32_t p0 = APaperBright ? 8 : 0, i0 = AInkBright ? 8 : 0;
  if (AGray) {
    // Black and the half's gray or white, by half.
    if (APaperBright == AInkBright) {
      AddPair(*this, APalette, p0, p0);
      AddPair(*this, APalette, p0 + 7, p0 + 7);
      AddPair(*this, APalette, p0, p0 + 7);
    } else {
      for (const int32_t paper : {p0, p0 + 7})
        for (const int32_t ink : {i0, i0 + 7}) AddPair(*this, APalette, paper, ink);
    }
    return;
  }
  // With one brightness, (p, q) and (q, p) give the same two colours, so there are 8 solids plus
  // the 28 pairs with p < q.
  if (APaperBright == AInkBright) {
    for (int32_t i = 0; i <= 7; ++i) AddPair(*this, APalette, p0 + i, p0 + i);
    for (int32_t p = 0; p <= 7; ++p)
      for (int32_t q = p + 1; q <= 7; ++q) AddPair(*this, APalette, p0 + p, p0 + q);
    return;
  }
  // With different brightnesses no pair repeats another, so all 64 ordered pairs are kept.
  for (int32_t p = 0; p <= 7; ++p)
    for (int32_t q = 0; q <= 7; ++q) AddPair(*this, APalette, p0 + p, i0 + q);
}

// Paper is fixed at 0 and only the ink is stored, because 4-pixel 64-colour cells keep one byte
// each; the colour list has 64 candidates and the gray list has 4.
TCvZxSpectrumSpectraHalf64ColorS2PaletteList::TCvZxSpectrumSpectraHalf64ColorS2PaletteList(
    const TCvPalette256* APalette) {
  for (int32_t i = 0; i <= 63; ++i) AddPair(*this, APalette, 0, i);
}

TCvZxSpectrumSpectraHalf64GrayS2PaletteList::TCvZxSpectrumSpectraHalf64GrayS2PaletteList(
    const TCvPalette256* APalette) {
  for (const int32_t ink : {0, Gray89, Gray185, White}) AddPair(*this, APalette, 0, ink);
}

namespace {

// Checks at run time that the chosen candidate is a paper/ink pair and raises otherwise.
const TCvCellPaperIncPalette& PairOfCell(const TCvCellPalette* ACellPalette) {
  const auto* pair = dynamic_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  if (!pair) RaiseInternalError();
  return *pair;
}

}  // namespace

std::unique_ptr<TCvBitmap> TCvSpectrumSpectraColor4xNx15x1Image::Convert(const std::atomic<bool>* AAbort,
                                                                         TCvDestEngineOptions& AOptions,
                                                                         TCvDestProgress* AProgress,
                                                                         TCvCellScreen* AScreen) {
  // FColorUsage is read by GetPaletteListCount, CreateLayerPaletteList and the Write methods, so
  // it must be set before the base conversion runs.
  FColorUsage = AOptions.ColorUsage();
  return TCvDoubleCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
}

std::unique_ptr<TCvBitmap> TCvSpectrumSpectraColor4xNx15x1Image::ConvertGray(const std::atomic<bool>* AAbort,
                                                                             TCvDestEngineOptions& AOptions,
                                                                             TCvDestProgress* AProgress,
                                                                             TCvCellScreen* AScreen) {
  AOptions.SetGrayPalette(true);
  // Gray always uses two layers, dark and bright.
  FColorUsage = TCvColorUsage::cuDarkAndBright;
  return TCvDoubleCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
}

int32_t TCvSpectrumSpectraColor4xNx15x1Image::GetPaletteListCount() {
  return FColorUsage == TCvColorUsage::cuDarkAndBright ? 2 : 1;
}

// With two layers, index 0 is dark and 1 bright. Bright-only gives bright, and every other usage,
// including dark-only-force-bright, gives dark.
std::unique_ptr<TCvCellPaletteList> TCvSpectrumSpectraColor4xNx15x1Image::CreateLayerPaletteList(int32_t AIndex) {
  bool dark = true;
  switch (FColorUsage) {
    case TCvColorUsage::cuDarkAndBright: dark = AIndex == 0; break;
    case TCvColorUsage::cuBrightOnly: dark = false; break;
    default: break;
  }
  return std::make_unique<TCvSpectrumSpectraColor4xNx15x1PaletteList>(FMainPalette, dark, FGray);
}

std::unique_ptr<TCvBitmap> TCvSpectrumSpectraColor4xNx15x1Image::CreateBitmap() {
  // A 4-bit bitmap is enough for indices 0..15.
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

int32_t TCvSpectrumSpectraColor4xNx15x1Image::WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                                                            TCvCellPalette* ACellPalette) {
  const int32_t ink = PairOfCell(ACellPalette).Ink();
  // Ink colour in bits 0-2 and brightness in bit 6. Ink 13 gives 5 | 0x40 = 0x45; with
  // force-bright, ink 3 gives 0x43.
  const int32_t attr = (ink & 7) | (ink > 7 || FColorUsage == TCvColorUsage::cuDarkOnlyForceBright ? 0x40 : 0);
  if (AScreen) AScreen->SetAttr(ACellX, ACellY, attr);
  return attr;
}

void TCvSpectrumSpectraColor4xNx15x1Image::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y,
                                                            TCvCellPalette* ACellPalette, int32_t AIndex) {
  // WriteCellAttr has checked the candidate's class for this cell.
  const auto* pair = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  int32_t color = AIndex == 1 ? pair->Ink() : pair->Paper();
  // Moves a dark index up by 8 so the preview shows the brightness that WriteCellAttr forced into
  // the file.
  if (FColorUsage == TCvColorUsage::cuDarkOnlyForceBright && color < 8) color += 8;
  ABitmap->SetPixel(X, Y, color);
}

void TCvSpectrumSpectraColor4xNx15x1Image::WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y,
                                                            TCvCellPalette*, int32_t AIndex) {
  // The layer index is the bit value: 1 sets the pixel to ink.
  if (AScreen) AScreen->SetPixel(X, Y, AIndex);
}

std::unique_ptr<TCvCellPaletteList> TCvSpectrumSpectraColor4xNx15x2Image::CreateLayerPaletteList(int32_t AIndex) {
  // Four layers: bit 1 of the index makes the paper bright and bit 0 makes the ink bright, so 3 is
  // both bright. Any other index gives no list.
  if (AIndex < 0 || AIndex > 3) return nullptr;
  return std::make_unique<TCvSpectrumSpectraColor4xNx15x2PaletteList>(FMainPalette, AIndex >= 2, AIndex % 2 != 0,
                                                                      FGray);
}

std::unique_ptr<TCvBitmap> TCvSpectrumSpectraColor4xNx15x2Image::ConvertGray(const std::atomic<bool>* AAbort,
                                                                             TCvDestEngineOptions& AOptions,
                                                                             TCvDestProgress* AProgress,
                                                                             TCvCellScreen* AScreen) {
  AOptions.SetGrayPalette(true);
  // Goes through this class's own Convert after switching the options to the gray palette.
  return Convert(AAbort, AOptions, AProgress, AScreen);
}

std::unique_ptr<TCvBitmap> TCvSpectrumSpectraColor4xNx15x2Image::CreateBitmap() {
  return std::make_unique<TCvBitmap4>(Width(), Height(), FMainPalette);
}

int32_t TCvSpectrumSpectraColor4xNx15x2Image::WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX, int32_t ACellY,
                                                            TCvCellPalette* ACellPalette) {
  const TCvCellPaperIncPalette& pair = PairOfCell(ACellPalette);
  // Ink in bits 8-11, paper in bits 0-3. Ink 10 with paper 3 gives 0x0A03: set 0 gets colour 2
  // bright and set 1 gets colour 3 dark.
  const int32_t attr = (pair.Ink() << 8) | pair.Paper();
  if (AScreen) AScreen->SetAttr(ACellX, ACellY, attr);
  return attr;
}

void TCvSpectrumSpectraColor4xNx15x2Image::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y,
                                                            TCvCellPalette* ACellPalette, int32_t AIndex) {
  // WriteCellAttr has checked the candidate's class for this cell.
  const auto* pair = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  ABitmap->SetPixel(X, Y, AIndex == 1 ? pair->Ink() : pair->Paper());
}

void TCvSpectrumSpectraColor4xNx15x2Image::WriteScreenPixel(TCvCellScreen* AScreen, int32_t X, int32_t Y,
                                                            TCvCellPalette*, int32_t AIndex) {
  if (AScreen) AScreen->SetPixel(X, Y, AIndex);
}

TRect TCvZxSpectrumSpectraColor4x1x15x2Image::GetCellRect(int32_t ACellX, int32_t ACellY) const {
  // 4-pixel columns: ACellX = 5 spans pixels 20..23.
  return MixedCellRect(4, FCellsAcross, ACellX, ACellY);
}

void TCvZxSpectrumSpectraColor4x1x15x2Image::ConvertV1(TCvCellScreen* AScreen, TCvBitmap* ABitmap) {
  if (!ABitmap || Width() != 256 || Height() != 192 || FCellWidth != 4 || FCellHeight != 2) RaiseInternalError();
  // Every cell is whole (256 = 64 x 4) and the pairs line up with the bytes
  // from either edge: a row scanned from the right has the same rectangles
  // and the same pairs.
  RunV1OnGrid(
      AScreen, ABitmap, MixedRows, [this](int32_t ACellX, int32_t ACellY) { return GetCellRect(ACellX, ACellY); },
      MixedCellRowOfLine(), [this](int32_t ACellX, int32_t ACellY, const TRect& ARect) {
        // For each even cell, ChooseLayer gets both rectangles of the pair, since the two cells
        // share their attribute bytes.
        if (ACellX % 2 == 0) ChooseLayer(ARect, GetCellRect(ACellX + 1, ACellY));
      });
  SetMirrored(false);
}

void TCvZxSpectrumSpectraColor4x1x15x2Image::ConvertV2(TCvDestEngineOptions& AOptions, TCvCellScreen*, TCvBitmap*) {
  if (Width() != 256 || Height() != 192 || FCellWidth != 4 || FCellHeight != 2) RaiseInternalError();
  PrepareV2(AOptions);
  // Progress counts pairs, not cells, because each ConvertCellV2 call handles two cells.
  const int32_t pairs = PairsAcross() * MixedRows;
  FProgressTotal = pairs;
  FProgressDone = 0;
  if (FProgress) UpdateProgress(FProgress, FProgressTotal, 0);
  if (ProcessorCount() < 2) {
    for (int32_t cy = 0; cy < MixedRows; ++cy)
      for (int32_t j = 0; j < PairsAcross(); ++j) ConvertCellV2(2 * j, cy);
    return;
  }
  // Every pair writes only its own cells and its own attribute bytes: the
  // result does not depend on the order the jobs take.
  TCvJobRange range;
  range.Init(pairs, 0);
  TCvJobList jobs;
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) jobs.AddNew<TCvZxSpectrumSpectraColor4x1x15x2ImageV2Job>(this, first, last);
  jobs.Run(FAbort);
  CheckAbort(FAbort);
}

void TCvZxSpectrumSpectraColor4x1x15x2Image::ConvertCellV2(int32_t ACellX, int32_t ACellY) {
  CheckAbort(FAbort);
  // Only even cells start a pair; an odd column would overlap the pair to its left.
  if (ACellX % 2 != 0) RaiseInternalError();
  ConvertPairV2(ACellX, ACellY, GetCellRect(ACellX, ACellY), GetCellRect(ACellX + 1, ACellY));
}

void TCvZxSpectrumSpectraColor4x1x15x2ImageV2Job::Execute() {
  const int32_t pairs = FImage->PairsAcross();
  // Job numbers run pair after pair along a row. With 32 pairs across, n = 70 is row 2, pair 6, so
  // cell 12.
  for (int32_t n = FFirst; n <= FLast; ++n) FImage->ConvertCellV2(2 * (n % pairs), n / pairs);
}

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumSpectraColor4x1x64x2Image::CreateLayerPaletteList(int32_t AIndex) {
  // A single layer; any other index gives no list.
  if (AIndex != 0) return nullptr;
  if (FGray) return std::make_unique<TCvZxSpectrumSpectraHalf64GrayS2PaletteList>(FMainPalette);
  return std::make_unique<TCvZxSpectrumSpectraHalf64ColorS2PaletteList>(FMainPalette);
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumSpectraColor4x1x64x2Image::CreateBitmap() {
  return std::make_unique<TCvBitmap8>(Width(), Height(), FMainPalette);
}

int32_t TCvZxSpectrumSpectraColor4x1x64x2Image::WriteCellAttr(TCvCellScreen* AScreen, int32_t ACellX,
                                                              int32_t ACellY, TCvCellPalette* ACellPalette) {
  const TCvCellPaperIncPalette& pair = PairOfCell(ACellPalette);
  // SetAttr keeps only the ink (AValue & 63); the paper is always 0 in the lists this class uses.
  const int32_t attr = (pair.Paper() << 8) | pair.Ink();
  if (AScreen) AScreen->SetAttr(ACellX, ACellY, attr);
  return attr;
}

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumSpectraColor4xNx64x2Image::CreatePaletteList() {
  if (FGray) return std::make_unique<TCvZxSpectrumSpectraHalf64GrayS2PaletteList>(FMainPalette);
  return std::make_unique<TCvZxSpectrumSpectraHalf64ColorS2PaletteList>(FMainPalette);
}

int32_t TCvZxSpectrumSpectraColor4xNx64x2Image::PairAttr(const TCvCellPaperIncPalette& APair) const {
  // Only the ink is packed, since each 4-pixel cell's byte holds one colour.
  return APair.Ink();
}

// ---------------------------------------------------------------------------
// Options

TCvZxSpectrumSpectra8x8EngineOptions::TCvZxSpectrumSpectra8x8EngineOptions() {
  // The defaults are 64 colours in two sets, colour mode and error diffusion at 90.
  SetPaletteType(TCvPaletteType::ptColored64x2);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetErrorDiffusion(90);
}

void TCvZxSpectrumSpectra8x8EngineOptions::UpdatePalette() {
  // Does nothing while UpdateCount() is above zero; otherwise it rebuilds the palette from empty
  // for the current mode.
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
  // Error is not limited inside cells or at their edges for 1-line cells.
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

// The fixed attribute bytes for black and white: First for set 0, Second for set 1 or -1 with one
// set, and WhiteInk for when the ink bits show white.
struct TBWAttrs {
  uint8_t First;
  int32_t Second;  // -1: one set
  bool WhiteInk;
};

// Attribute bytes that make the file show black and white.
TBWAttrs BlackWhiteAttrs(TCvPaletteType AKind, bool AFourWide) {
  // Each Spectra kind maps to its own bytes, and some kinds also vary with the cell width; any
  // other kind raises.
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

// Writes every cell row across all 32 byte columns, writing set 1 only for double-set files.
void FillAttrs(std::span<uint8_t> ABuffer, int32_t ACellHeight, bool ADoubleSet, const TBWAttrs& AAttrs) {
  const int32_t rows = SpectraCellRows(ACellHeight, ADoubleSet);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < 32; ++c) {
      ABuffer[size_t(SpectraAttrOffset(ACellHeight, ADoubleSet, r, c, 0))] = AAttrs.First;
      if (ADoubleSet)
        ABuffer[size_t(SpectraAttrOffset(ACellHeight, ADoubleSet, r, c, 1))] = static_cast<uint8_t>(AAttrs.Second);
    }
}

// The colour or gray conversion of one image class.
template <class TImage>
std::unique_ptr<TCvBitmap> RunImage(TImage& AImage, const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                                    TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  // Gray mode takes each class's ConvertGray path, which sets the gray palette and any layer usage
  // it needs.
  if (AOptions.PaletteMode() == TCvPaletteMode::pmGray) return AImage.ConvertGray(ACancel, AOptions, AProgress, AScreen);
  return AImage.Convert(ACancel, AOptions, AProgress, AScreen);
}

template <class TImage>
std::unique_ptr<TCvBitmap> Run(int32_t ACellWidth, int32_t ACellHeight, const TBitmap32& ABitmap32,
                               const std::atomic<bool>* ACancel, TCvDestEngineOptions& AOptions,
                               TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  TImage image(ACellWidth, ACellHeight, ABitmap32, &AOptions);
  return RunImage(image, ACancel, AOptions, AProgress, AScreen);
}

// The image class of the kind and cell size; the double-set images of 1-line
// cells are made with 2-line cells and walk their mixed rows themselves.
std::unique_ptr<TCvBitmap> ConvertImage(TCvPaletteType AKind, bool AFourWide, int32_t ACellHeight,
                                        const TBitmap32& ABitmap32, const std::atomic<bool>* ACancel,
                                        TCvDestEngineOptions& AOptions, TCvDestProgress* AProgress,
                                        TCvCellScreen* AScreen) {
  const bool mixed = ACellHeight == 1;
  // The type_identity tag lets one generic lambda instantiate Run for whichever image class a case
  // names.
  const auto run = [&](auto AImageTag, int32_t AWidth, int32_t AHeight) {
    using TImage = typename decltype(AImageTag)::type;
    return Run<TImage>(AWidth, AHeight, ABitmap32, ACancel, AOptions, AProgress, AScreen);
  };
  // 4-pixel 64-colour single set has no image class and falls to the default raise.
  if (AFourWide) {
    switch (AKind) {
      case TCvPaletteType::ptColored15x1:
        return run(std::type_identity<TCvSpectrumSpectraColor4xNx15x1Image>{}, 4, ACellHeight);
      case TCvPaletteType::ptColored15x2:
        if (mixed) return run(std::type_identity<TCvZxSpectrumSpectraColor4x1x15x2Image>{}, 4, 2);
        return run(std::type_identity<TCvSpectrumSpectraColor4xNx15x2Image>{}, 4, ACellHeight);
      case TCvPaletteType::ptColored64x2:
        if (mixed) return run(std::type_identity<TCvZxSpectrumSpectraColor4x1x64x2Image>{}, 4, 2);
        return run(std::type_identity<TCvZxSpectrumSpectraColor4xNx64x2Image>{}, 4, ACellHeight);
      default:
        RaiseUnsupported();
    }
  }
  switch (AKind) {
    case TCvPaletteType::ptColored15x1:
      // 8-pixel 15-colour single set is the standard Spectrum colour image, just with Spectra cell
      // heights.
      return run(std::type_identity<TCvSpectrumZxColorImage>{}, 8, ACellHeight);
    case TCvPaletteType::ptColored15x2:
      if (mixed) return run(std::type_identity<TCvZxSpectrumSpectraColor8x1x15x2Image>{}, 8, 2);
      return run(std::type_identity<TCvZxSpectrumSpectraColor15Image>{}, 8, ACellHeight);
    case TCvPaletteType::ptColored64x1:
      return run(std::type_identity<TCvZxSpectrumSpectraColor64x1Image>{}, 8, ACellHeight);
    case TCvPaletteType::ptColored64x2:
      if (mixed) return run(std::type_identity<TCvZxSpectrumSpectraColor8x1x64x2Image>{}, 8, 2);
      return run(std::type_identity<TCvZxSpectrumSpectraColor64x2Image>{}, 8, ACellHeight);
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
  // Rejects non-Spectra kinds, 4-pixel 64x1, widths other than 4 or 8, and heights with no code,
  // before anything is allocated.
  if (!IsSpectraKind(kind) || (fourWide && kind == TCvPaletteType::ptColored64x1) || (cellWidth != 8 && !fourWide) ||
      SpectraHeightCode(cellHeight) < 0)
    RaiseUnsupported();
  const bool doubleSet = SpectraKindIsDouble(kind);
  const bool blackWhite = AOptions.PaletteMode() == TCvPaletteMode::pmBlackWhite;

  auto streams = std::make_unique<TCvStreamList>();
  // Bytes that no conversion writes keep 0xFF; the trailer then goes over the last bytes.
  TCvStream* stream = streams->AddFilled("bin", SpectraFileSize(cellHeight, doubleSet), 0xFF);
  WriteSpectraTrailer(*stream, kind, cellHeight, fourWide);
  const std::span<uint8_t> buffer = StreamBytes(*stream);
  std::unique_ptr<TCvBitmap> result;

  if (blackWhite) {
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, &AOptions);
    const TBWAttrs attrs = BlackWhiteAttrs(kind, fourWide);
    FillAttrs(buffer, cellHeight, doubleSet, attrs);
    TCvZxSpectrumSpectraBWScreen screen(buffer);
    // The two trailing values are swapped when the attributes make the ink white.
    result = image->DitherMono(ACancel, AOptions, &screen, nullptr, attrs.WhiteInk ? 1 : 0, attrs.WhiteInk ? 0 : 1);
    // The preview shows dark pixels black whichever way the file has them.
    if (attrs.WhiteInk) InvertPixels(*result);
  } else {
    // Only the 15-colour single-set kind keeps the user's colour usage; every other kind uses both
    // dark and bright.
    if (kind != TCvPaletteType::ptColored15x1) AOptions.SetColorUsage(TCvColorUsage::cuDarkAndBright);
    // Writes into the same bytes as the stream, so the file is built in place as the image
    // converts.
    TCvZxSpectrumSpectraColorCellScreen screen(buffer, cellWidth, cellHeight, SpectraKindIs64(kind) ? 64 : 15,
                                               doubleSet ? 2 : 1);
    if (SpectraKindIs64(kind))
      AOptions.SetLevels64Palette();
    else
      AOptions.SetHalfBrightPalette();
    result = ConvertImage(kind, fourWide, cellHeight, ABitmap32, ACancel, AOptions, AProgress, &screen);
    // In gray mode the palette is switched after the conversion, once the colour palette set above
    // has been used.
    if (AOptions.PaletteMode() == TCvPaletteMode::pmGray) {
      if (SpectraKindIs64(kind))
        AOptions.SetGray4Palette();
      else
        AOptions.SetGray3Palette();
    }
  }
  // The streams reach the caller only if no step raised; on an exception AStreams is left as it
  // was.
  AStreams = std::move(streams);
  return result;
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumSpectraEngine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress* AProgress,
                                                               std::unique_ptr<TCvStreamList>& AStreams) const {
  // A null options pointer raises instead of being dereferenced.
  if (!AOptions) RaiseInternalError();
  return ConvertSpectra(ACancel, ABitmap32, *AOptions, AProgress, AStreams);
}

// Each engine creates its own options class, whose constructor sets that cell size's defaults.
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

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumSpectra4x1Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumSpectra4x1EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumSpectra4x2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumSpectra4x2EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumSpectra4x4Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumSpectra4x4EngineOptions>();
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumSpectra4x8Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumSpectra4x8EngineOptions>();
}

}  // namespace CvSavePlatformZXSpectra

// Registers eight engines: cell widths 8 and 4, each with heights 1, 2, 4 and 8.
void RegisterZxSpectrumSpectraDestEngines() {
  using namespace CvSavePlatformZXSpectra;
  RegisterDestEngine<TCvZxSpectrumSpectra8x1Engine>();
  RegisterDestEngine<TCvZxSpectrumSpectra8x2Engine>();
  RegisterDestEngine<TCvZxSpectrumSpectra8x4Engine>();
  RegisterDestEngine<TCvZxSpectrumSpectra8x8Engine>();
  RegisterDestEngine<TCvZxSpectrumSpectra4x1Engine>();
  RegisterDestEngine<TCvZxSpectrumSpectra4x2Engine>();
  RegisterDestEngine<TCvZxSpectrumSpectra4x4Engine>();
  RegisterDestEngine<TCvZxSpectrumSpectra4x8Engine>();
}
