/*
 * Converts a picture into a two-frame Screen 2 "Gigascreen" file that holds 128 x 192 pixels in
 * cells of 8 x 1. The engine's Convert opens the ".si2" stream, lays the screen over its bytes and
 * runs the image's cell conversion. That conversion builds or reuses a list of four-colour
 * candidates made from mixes of two TMS9918 colours. For each cell, WriteCell writes the chosen
 * candidate's attributes and pattern bits into both frames, then rebalances the two frames. The
 * candidate list is expensive to build, so it is cached in a process-wide slot, keyed by which
 * mixes the options' palette leaves unskipped.
 */
#include "platforms/msx/CvSavePlatformMSXGigascreen.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"
#include "platforms/msx/CvPlatformMSX.h"

namespace CvSavePlatformMSX {

using namespace CvPlatformMSX;

namespace {

constexpr int32_t GigaWidth = 128;
constexpr int32_t GigaHeight = 192;

// Byte offset inside one frame's pattern or colour table: Y mod 8 picks the line in a character
// row, each row of 16 cells takes 128 bytes and each cell 8; e.g. (10, 9) gives 1 + 128 + 8 = 137.
size_t CellOffset(int32_t X, int32_t Y) { return size_t((Y % 8) + (Y / 8) * 128 + (X / 8) * 8); }

// Small sets of distinct colour numbers, in order of arrival.
struct TNumberSet {
  std::array<int32_t, 4> Items{};
  int32_t Count = 0;
  // A repeated number is ignored and a fifth distinct one is dropped, so Count stays within 0..4.
  void Add(int32_t A) {
    for (int32_t i = 0; i < Count; ++i)
      if (Items[size_t(i)] == A) return;
    if (Count < 4) Items[size_t(Count++)] = A;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Cell palettes and their list

TCvMSXScr2GigascreenPaletteList::TCvMSXScr2GigascreenPaletteList(const TCvPalette256* AMixPalette) {
  std::vector<TChoice> choices;
  // Each frame's pair is unordered, with ink never below paper. Frame 1 runs ascending and frame 2
  // descending, which gives 120 x 120 = 14400 choices before Build makes the candidates, treating
  // mixes with the same $RRGGBB as repeats.
  for (int32_t p1 = 1; p1 <= 15; ++p1)
    for (int32_t i1 = p1; i1 <= 15; ++i1)
      for (int32_t p2 = 15; p2 >= 1; --p2)
        for (int32_t i2 = 15; i2 >= p2; --i2) choices.push_back({p1, i1, p2, i2});
  Build(AMixPalette, TCvMixRepeat::mrSameStdRGB, choices,
        [AMixPalette] { return std::make_unique<TCvMSXScr2GigascreenPalette>(AMixPalette); });
}

// ---------------------------------------------------------------------------
// Screen

TCvMSXScr2GigascreenScreen::TCvMSXScr2GigascreenScreen(std::span<uint8_t> AData)
    : TCvCellGigaScreen(GigaWidth, GigaHeight, AData) {
  // The span must be exactly one ".si2" file; every byte after the two leading ones starts at
  // zero.
  if (AData.size() != size_t(FileSize)) RaiseInternalError();
  std::fill(AData.begin(), AData.end(), uint8_t(0));
  AData[0] = 16;
  AData[1] = 24;
}

int32_t TCvMSXScr2GigascreenScreen::GetBit(size_t ABase, int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  // MapX undoes the mirroring of serpentine scanning, so bit positions always follow picture
  // columns.
  X = MapX(X);
  return (ByteAt(ABase + CellOffset(X, Y)) >> (7 - X % 8)) & 1;
}

void TCvMSXScr2GigascreenScreen::SetBit(size_t ABase, int32_t X, int32_t Y, int32_t AInk) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(ABase + CellOffset(X, Y));
  const uint8_t mask = uint8_t(0x80 >> (X % 8));
  b = AInk != 0 ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

uint8_t& TCvMSXScr2GigascreenScreen::AttrByte(size_t ABase, int32_t ACellX, int32_t ACellY) const {
  // ACellX counts 8-pixel cells (0..15 across 128 pixels), and ACellY counts pixel rows, because a
  // cell is one line high.
  if (ACellX < 0 || ACellX > 15 || ACellY < 0 || ACellY >= GigaHeight) RaiseInternalError();
  // Only the cell column is flipped here; the offset then comes from the same layout as the
  // pattern bytes.
  const int32_t cx = Mirrored() ? 15 - ACellX : ACellX;
  return ByteAt(ABase + CellOffset(cx * 8, ACellY));
}

// ---------------------------------------------------------------------------
// Image

std::unique_ptr<TCvBitmap> TCvMSXScr2GigascreenImage::Convert(const std::atomic<bool>* AAbort,
                                                              TCvDestEngineOptions& AOptions,
                                                              TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  FGigaScreen = dynamic_cast<TCvMSXScr2GigascreenScreen*>(AScreen);
  FMixPalette = AOptions.GetPalette();
  if (!FGigaScreen || !FMixPalette || FMixPalette->Count() != 256) RaiseInternalError();
  // Straight from the chip: no skip rule of the mix palette can alter them.
  LoadTMS9918Palette(FBasePalette);
  FBasePalette.FillCaches();
  FMixPalette->FillCaches();
  std::unique_ptr<TCvBitmap> result;
  try {
    // FFrame1, FFrame2 and FGigaList only point into state that lives during this call; they are
    // cleared on both the normal and the exception path, so a later WriteCell outside a conversion
    // raises instead of using them.
    result = TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
  } catch (...) {
    FGigaList = nullptr;
    FFrame1 = FFrame2 = nullptr;
    throw;
  }
  FGigaList = nullptr;
  FFrame1 = FFrame2 = nullptr;
  return result;
}

namespace {

// Building a list makes some 4200 cell palettes; it depends only on which
// mixes are offered, so a finished conversion leaves its list here for the
// next one with the same mixes (re-conversions while options change).
using TMixSet = std::bitset<256>;

TMixSet MixSetOf(const TCvPalette256& AMixPalette) {
  TMixSet set;
  // A bit is set for each mix entry that is not skipped; this set is the cache key.
  for (int32_t i = 0; i < 256; ++i) set[size_t(i)] = !AMixPalette.PColors(i)->Skip;
  return set;
}

struct TListCache {
  std::mutex Lock;
  TMixSet Mixes;
  std::unique_ptr<TCvCellPaletteList> List;
};

TListCache& ListCache() {
  static TListCache cache;
  return cache;
}

}  // namespace

std::unique_ptr<TCvCellPaletteList> TCvMSXScr2GigascreenImage::CreatePaletteList() {
  const TMixSet mixes = MixSetOf(*FMixPalette);
  std::unique_ptr<TCvCellPaletteList> list;
  {
    TListCache& cache = ListCache();
    const std::lock_guard<std::mutex> guard(cache.Lock);
    // Moving the list out empties the cache, so two concurrent conversions never share one list;
    // the second one builds its own outside the lock.
    if (cache.List && cache.Mixes == mixes) list = std::move(cache.List);
  }
  if (!list) list = std::make_unique<TCvMSXScr2GigascreenPaletteList>(FMixPalette);
  // The static cast holds because a cached list was also built here as this type.
  FGigaList = static_cast<const TCvMSXScr2GigascreenPaletteList*>(list.get());
  return list;
}

void TCvMSXScr2GigascreenImage::FreePaletteList(std::unique_ptr<TCvCellPaletteList> AList) {
  if (!AList) return;
  // The candidates keep a pointer to the mix palette they were made from,
  // which is read only while the list is built.
  TListCache& cache = ListCache();
  const std::lock_guard<std::mutex> guard(cache.Lock);
  // The key is recomputed from the current mix palette, and any list stored by another conversion
  // is replaced.
  cache.Mixes = MixSetOf(*FMixPalette);
  cache.List = std::move(AList);
}

std::unique_ptr<TCvBitmap> TCvMSXScr2GigascreenImage::CreateBitmap() {
  // CreatePaletteList must run first, because the preview's palette is the union of the list's
  // colours.
  if (!FGigaList) RaiseInternalError();
  return CreateFramedBitmap(FGigaList->UnionPalette());
}

// Everything a cell keeps while it is written lives on the stack, so cells
// written from different threads share nothing but their own bytes.
void TCvMSXScr2GigascreenImage::WriteCell(TCvBitmap* ABitmap, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                                          TCvCellPalette* ACellPalette, const TCvLinRGBColor* AFactor) {
  const auto* cand = dynamic_cast<const TCvMSXScr2GigascreenPalette*>(ACellPalette);
  if (!cand || !ABitmap || !FGigaScreen || !FGigaList || !FFrame1 || !FFrame2) RaiseInternalError();
  TCvMSXScr2GigascreenScreen& screen = *FGigaScreen;
  // Ink goes in the high nibble and paper in the low one, for each frame. The pattern written
  // below may later change these.
  screen.SetAttr(ACellX, ACellY, (cand->Ink1() << 4) | cand->Paper1());
  screen.SetAttr2(ACellX, ACellY, (cand->Ink2() << 4) | cand->Paper2());

  const TCvCellColors colors(*cand);
  // Maps each candidate colour to its entry in the union palette, for the preview bitmap.
  std::array<int32_t, 4> unionIndex{};
  for (int32_t i = 0; i < colors.Count(); ++i)
    unionIndex[size_t(i)] = FGigaList->UnionPalette()->IndexOfStdRGB(cand->Color(i).GetStdRGB());
  TNumberSet f1, f2;
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      TCvColor* p = GetPixels(x, y);
      const TCvLinRGBColor c = p->GetLinRGB();
      const int32_t i = colors.Nearest(c);
      // Code bit 1 selects ink in frame 1 and bit 0 selects ink in frame 2, so code 2 shows ink 1
      // with paper 2.
      const int32_t code = cand->Code(i);
      screen.SetPixel(x, y, (code >> 1) & 1);
      screen.SetPixel2(x, y, code & 1);
      // Records the TMS9918 colour that each frame actually shows in this cell, so the checks
      // below can see a frame that uses one colour.
      f1.Add((code & 2) ? cand->Ink1() : cand->Paper1());
      f2.Add((code & 1) ? cand->Ink2() : cand->Paper2());
      const TCvLinRGBColor chosen = colors.LinRGB(i);
      // The working pixel takes the chosen colour, and the remaining error, scaled by FStrength,
      // goes to its neighbours only when AFactor is given.
      p->SetLinRGB(chosen);
      ABitmap->SetPixel(x, y, unionIndex[size_t(i)]);
      if (AFactor)
        DiffuseCellErrorRGB(x, y, FDitherMethod,
                            {(c.R - chosen.R) * FStrength, (c.G - chosen.G) * FStrength, (c.B - chosen.B) * FStrength},
                            *AFactor);
    }

  // The rules below read scan numbers with the serpentine toggle, which
  // gives the same checkerboard in picture coordinates on every row.
  const bool toggle = Mirrored();
  const TCvAttrColor colourOf = [](int32_t AAttr, int32_t ABit) { return ABit ? (AAttr >> 4) & 15 : AAttr & 15; };

  if (f1.Count == 1 && f2.Count == 1 && f1.Items[0] != f2.Items[0]) {
    // One colour in each frame: every pixel shows their mix, so the two
    // colours alternate in a checkerboard between the frames instead.
    const int32_t lo = std::min(f1.Items[0], f2.Items[0]), hi = std::max(f1.Items[0], f2.Items[0]);
    // Example: frame 1 all 4 and frame 2 all 6 give attribute 0x46 in both frames. Each pixel then
    // shows ink 4 in one frame and paper 6 in the other, so every pixel still averages 4 and 6.
    const int32_t attr = (lo << 4) | hi;
    screen.SetAttr(ACellX, ACellY, attr);
    screen.SetAttr2(ACellX, ACellY, attr);
    for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
      for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
        const bool first = (((x + y) & 1) != 0) == toggle;
        screen.SetPixel(x, y, first ? 1 : 0);
        screen.SetPixel2(x, y, first ? 0 : 1);
      }
  } else {
    // Balance: the brighter frame alternates between frame 1 and frame 2 in
    // a checkerboard of cells, so neither frame carries all the light.
    double s1 = 0.0, s2 = 0.0;
    CvCellFrameGrays(screen, ACellX, ACellY, ARect, FBasePalette, colourOf, s1, s2);
    const bool oddCell = ((ACellX + ACellY) & 1) != 0;
    // The threshold keeps cells whose frames are equally bright from swapping. Unmirrored, an even
    // cell whose frame 1 is brighter gets its frames swapped, leaving frame 2 brighter there and
    // frame 1 brighter on odd cells.
    if (std::abs(s1 - s2) > 0.00001 && ((s1 > s2) != oddCell) != toggle)
      CvSwapCellFrames(screen, ACellX, ACellY, ARect);
  }
  // Copies the cell's final colours of both frames into the attached frame pictures.
  CvStoreCellFrames(screen, ACellX, ACellY, ARect, colourOf, toggle, *FFrame1, *FFrame2);
}

// ---------------------------------------------------------------------------
// Options and engine

TCvMSXScr2GigascreenEngineOptions::TCvMSXScr2GigascreenEngineOptions() {
  SetPixelAspectIndex(TCvPixelAspect::pa1_138x1);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetDitherMethod(TCvDitherMethod::dmJarvisJudiceNinke);
  SetLimitErrorInsideBlock(false);
  SetLimitErrorAtBlockBoundary(false);
  SetCellMethod(TCvCellMethod::cmV2);
}

void TCvMSXScr2GigascreenEngineOptions::UpdatePalette() {
  // Does nothing while a batch of option changes is still open.
  if (UpdateCount() > 0) return;
  TCvPalette256 tms;
  LoadTMS9918Palette(tms);
  TCvPalette256* mixes = GetPalette();
  // Entry i x 16 + j becomes the mix of TMS9918 colours i and j, which is the index WriteCell's
  // candidates read.
  mixes->BuildMixes(&tms, MaxFlickering(), 16);
  const bool gray = PaletteMode() == TCvPaletteMode::pmGray;
  // In gray mode, only mixes of colours 1, 14 and 15 stay selectable.
  const auto grayColour = [](int32_t AColour) { return AColour == 1 || AColour == 14 || AColour == 15; };
  for (int32_t i = 0; i < 16; ++i)
    for (int32_t j = 0; j < 16; ++j) {
      // Colour 0 is transparent.
      if (i == 0 || j == 0 || (gray && !(grayColour(i) && grayColour(j)))) mixes->PColors(i * 16 + j)->Skip = true;
    }
}

std::unique_ptr<TCvDestEngineOptions> TCvMSXScr2GigaScreenEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvMSXScr2GigascreenEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvMSXScr2GigaScreenEngine::Convert(const std::atomic<bool>* ACancel,
                                                               const TBitmap32& ABitmap32, const TCvPalette256*,
                                                               const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                               TCvDestProgress* AProgress,
                                                               std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  CheckDestNoCustomPalette(*AOptions);
  const TCvPaletteMode mode = AOptions->PaletteMode();
  // Only the gray and colour modes are offered; the gray flag follows the mode.
  if (mode != TCvPaletteMode::pmGray && mode != TCvPaletteMode::pmColor) RaiseInternalError();
  AOptions->SetGrayPalette(mode == TCvPaletteMode::pmGray);
  TCvMSXScr2GigascreenImage image(8, 1, ABitmap32, AOptions);
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  // The screen writes straight into the stream's bytes, so the file is complete once the
  // conversion returns.
  TCvMSXScr2GigascreenScreen screen(StreamBytes(*AStreams->Add("si2", TCvMSXScr2GigascreenScreen::FileSize)));
  return image.Convert(ACancel, *AOptions, AProgress, &screen);
}

}  // namespace CvSavePlatformMSX
