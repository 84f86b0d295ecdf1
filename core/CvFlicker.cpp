/*
 * Two-frame dithering, where each pixel is shown as two colours in turn and looks like their mix.
 * TCvFlickMap stores the weight each frame was given at every visited pixel. ChooseFrame reads
 * those weights to decide which frame gets the brighter colour, so the neighbourhood stays
 * balanced between frames. Each of the three passes runs the shared RunRows loop. Per pixel it
 * finds the dither target, searches the nearest tone or pair, and asks the map for the frame
 * order. It then writes the result, the two attached frames and the optional screen, and spreads
 * the error on.
 */
#include "core/CvFlicker.h"

#include <cmath>
#include <utility>

#include "core/CvDitherLoop.h"
#include "core/CvExceptions.h"
#include "core/CvRound.h"

// Cells start with zero weight in both frames, so a cell not yet written adds equally to both
// sums.
TCvFlickMap::TCvFlickMap(int32_t AWidth, int32_t AHeight) : FWidth(AWidth), FHeight(AHeight) {
  if (AWidth < 0 || AHeight < 0) RaiseInternalError();
  FCells.assign(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight), TCell{0.0, 0.0});
  // Rows above first (each from right to left), then the current row behind
  // the pixel; only offsets within radius 20 are kept.
  auto add = [this](int32_t dx, int32_t dy) {
    const int32_t d2 = dx * dx + dy * dy;
    // 400 is radius 20 squared; e.g. (-20, -1) has d2 401 and is dropped, while (-20, 0) at
    // exactly 400 is kept.
    if (d2 <= 400) FNeighbours[static_cast<size_t>(FNeighbourCount++)] = {dx, dy, d2};
  };
  // Only rows above and negative dx in the current row are generated: in loop coordinates these
  // pixels are already written when (X, Y) is chosen.
  for (int32_t dy = -20; dy <= -1; ++dy)
    for (int32_t dx = 20; dx >= -20; --dx) add(dx, dy);
  for (int32_t dx = -1; dx >= -20; --dx) add(dx, 0);
  // Bubble sort by distance: equal distances keep the order of generation.
  for (int32_t last = FNeighbourCount - 1; last > 0; --last) {
    bool swapped = false;
    for (int32_t i = 0; i < last; ++i)
      if (FNeighbours[size_t(i)].D2 > FNeighbours[size_t(i) + 1].D2) {
        std::swap(FNeighbours[size_t(i)], FNeighbours[size_t(i) + 1]);
        swapped = true;
      }
    if (!swapped) break;
  }
}

void TCvFlickMap::SetCell(int32_t X, int32_t Y, double AWeight0, double AWeight1) {
  // Casting to unsigned turns a negative X or Y into a huge value, so one comparison per axis
  // rejects both sides.
  if (static_cast<uint32_t>(X) >= static_cast<uint32_t>(FWidth) ||
      static_cast<uint32_t>(Y) >= static_cast<uint32_t>(FHeight))
    RaiseInternalError();
  // The row-major index uses MapX(X) rather than X, so the mirroring set through SetMirrored
  // decides the stored column.
  TCell& c = FCells[static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(MapX(X))];
  c.W0 = AWeight0;
  c.W1 = AWeight1;
}

// True puts the brighter colour in the first frame; the frame already heavier at left, upper-left
// and upper gets the darker. E.g. weights (1,0), (1,0), (0,1) sum to s0 2, s1 1, so the answer is
// false.
bool TCvFlickMap::ChooseFrame(int32_t X, int32_t Y) const {
  double s0 = 0.0, s1 = 0.0;
  for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{-1, -1}, std::pair{0, -1}})
    if (const TCell* c = GetCell(X + dx, Y + dy)) {
      s0 += c->W0;
      s1 += c->W1;
    }
  if (s0 > s1) return false;
  if (s0 < s1) return true;
  // A tie: look further out, at the nearest ring that shows any flicker.
  for (int32_t i = 0; i < FNeighbourCount; ++i) {
    const TNeighbour& n = FNeighbours[size_t(i)];
    const TCell* c = GetCell(X + n.DX, Y + n.DY);
    if (!c || c->W0 == c->W1) continue;
    s0 = s1 = 0.0;
    for (int32_t k = i; k < FNeighbourCount && FNeighbours[size_t(k)].D2 == n.D2; ++k)
      if (const TCell* r = GetCell(X + FNeighbours[size_t(k)].DX, Y + FNeighbours[size_t(k)].DY)) {
        s0 += r->W0;
        s1 += r->W1;
      }
    // Entries of this distance before i hold no flicker but still count.
    for (int32_t k = i - 1; k >= 0 && FNeighbours[size_t(k)].D2 == n.D2; --k)
      if (const TCell* r = GetCell(X + FNeighbours[size_t(k)].DX, Y + FNeighbours[size_t(k)].DY)) {
        s0 += r->W0;
        s1 += r->W1;
      }
    if (s0 > s1) return false;
    if (s0 < s1) return true;
    // Only the nearest flickering ring is asked; a tie there also ends the search.
    break;
  }
  // Reached when every neighbour ties, as at the first pixel of an empty map.
  return Parity(X, Y);
}

// ---------------------------------------------------------------------------
// Two-frame dithering: the result holds the colour each pixel appears as
// (the mix of its two frames); the two frames are attached to it.

using namespace CvDitherLoop;

namespace {

// Black, linear 50 % gray and white: what a pixel shown black or white in
// each of two frames can look like.
std::unique_ptr<TCvPalette256> MakeThreeGrays() {
  auto g = std::make_unique<TCvPalette256>();
  // The callers rely on this order: index 0 is black, index 2 white, and index 1 the middle tone
  // split across the frames.
  g->AddLinRGB({0.0, 0.0, 0.0});
  g->AddLinRGB({0.5, 0.5, 0.5});
  g->AddLinRGB({1.0, 1.0, 1.0});
  g->FillCaches();
  return g;
}

// The number of base colours of a square pair palette.
int32_t PairBaseCount(const TCvPalette256* APairPalette) {
  if (!APairPalette) RaiseInternalError();
  const int32_t count = APairPalette->Count();
  // Rounding the square root and squaring back rejects non-square counts; e.g. 15 entries round to
  // n 4, and 16 differs from 15, so it fails.
  const int32_t n = CvRound(std::sqrt(double(count)));
  if (n * n != count) RaiseInternalError();
  return n;
}

// The base colours of a pair palette: its diagonal entries.
std::unique_ptr<TCvPalette256> MakeBasePalette(const TCvPalette256* APairPalette, int32_t N) {
  auto b = std::make_unique<TCvPalette256>();
  // Entry i*(N+1) is row i, column i of the N by N pair table, the same colour in both frames;
  // e.g. N 4 takes 0, 5, 10 and 15.
  for (int32_t i = 0; i < N; ++i) b->AddStdRGB(APairPalette->GetStdRGB(i * (N + 1)));
  b->FillCaches();
  return b;
}

bool IsSkipped(const TCvPalette256* APalette, int32_t AIndex) { return APalette->PColors(AIndex)->Skip; }

// The pixel takes the chosen gray; the error towards it spreads on.
void SetGrayAndDiffuse(TCvImage& AImage, int32_t X, int32_t Y, TCvColor* APixel, const TCvPalette256& AGrays,
                       int32_t AIndex, const TSettings& ASettings) {
  // The error is taken against the chosen entry's linear gray on all three channels; both callers
  // convert the image to gray first.
  const TCvLinRGBColor before = APixel->GetLinRGB();
  APixel->SetLinRGB(AGrays.GetLinRGB(AIndex));
  const double g = AGrays.GetLinGray(AIndex);
  DiffuseRGB(AImage, X, Y, ASettings.Method, ScaledError(before, {g, g, g}, ASettings.Strength));
}

// The frame bitmaps keep Mirrored off, so they are written at the physical column.
void WriteFrames(TCvBitmap* AFrameA, TCvBitmap* AFrameB, int32_t AWidth, bool AMirrored, int32_t X, int32_t Y,
                 uint32_t AValueA, uint32_t AValueB) {
  // E.g. width 8, mirrored, loop column 0 writes physical column 7.
  const int32_t px = AMirrored ? AWidth - 1 - X : X;
  AFrameA->SetPixel(px, Y, AValueA);
  AFrameB->SetPixel(px, Y, AValueB);
}

}  // namespace

std::unique_ptr<TCvBitmap> TCvImage::DitherFlickerBW(const std::atomic<bool>* AAbort, TCvDestEngineOptions& AOptions,
                                                     TCvBitmapData* AScreen) {
  // ReadSettings comes first: for an ordered method it prepares the options before Serpentine is
  // read.
  const TSettings s = ReadSettings(AOptions);
  ConvertToGray();
  const auto grays = MakeThreeGrays();
  // The ordered offsets are prepared for the three grays, the palette searched, not for the
  // black-and-white frames.
  if (s.Ordered) PrepareOrdered(grays.get(), true);
  TCvPalette256 bw;
  bw.SetBlackWhite();
  // The result indexes the three grays, the look of each pixel; the two attached frames hold 0 or
  // 1 in bw's entries.
  std::unique_ptr<TCvBitmap> result = CreateBitmapForPalette(FWidth, FHeight, grays.get(), false);
  TCvBitmap* frameA = result->AddFrame(&bw);
  TCvBitmap* frameB = result->AddFrame(&bw);
  TCvFlickMap map(FWidth, FHeight);
  TPaletteSearch search(grays.get(), false);
  // Result and screen take the loop column x directly because RunRows mirrors them row by row; the
  // frames go through WriteFrames instead.
  RunRows(*this, AAbort, s.Serpentine, false, result.get(), AScreen, [&](int32_t x, int32_t y, bool mirrored) {
    map.SetMirrored(mirrored);
    TCvColor* p = GetPixels(x, y);
    TCvLinRGBColor target = DitherTarget(*this, s, x, y, true, p);
    const int32_t index = search.NearestGray(target);
    result->SetPixel(x, y, index);
    // Black (0) is 0 in both frames and white (2) is 1 in both; only the middle gray is 1 in one
    // frame and 0 in the other.
    int32_t f0 = index == 2 ? 1 : 0, f1 = f0;
    if (index == 1) {
      const bool first = map.ChooseFrame(x, y);
      f0 = first ? 1 : 0;
      f1 = first ? 0 : 1;
    }
    // The frame values become the map's weights, so later pixels see which frame was lit here.
    map.SetCell(x, y, f0, f1);
    // 2*f0+f1 packs both frames: 0 black, 3 white, and 2 or 1 for the middle gray depending on the
    // lit frame.
    if (AScreen) AScreen->SetPixel(x, y, 2 * f0 + f1);
    WriteFrames(frameA, frameB, FWidth, mirrored, x, y, f0, f1);
    SetGrayAndDiffuse(*this, x, y, p, *grays, index, s);
  });
  return result;
}

std::unique_ptr<TCvBitmap> TCvImage::DitherFlickerTwoColors(const std::atomic<bool>* AAbort,
                                                            TCvDestEngineOptions& AOptions, TCvBitmapData* AScreen,
                                                            const TCvPalette256* APairPalette, int32_t AColor0,
                                                            int32_t AColor1) {
  const TSettings s = ReadSettings(AOptions);
  ConvertToGray();
  const int32_t n = PairBaseCount(APairPalette);
  // The colours are base indices; they are checked against n before they index the pair table.
  if (AColor0 < 0 || AColor0 >= n || AColor1 < 0 || AColor1 >= n) RaiseInternalError();
  const auto base = MakeBasePalette(APairPalette, n);
  TCvFlickMap map(FWidth, FHeight);
  std::unique_ptr<TCvBitmap> result = CreateBitmapForPalette(FWidth, FHeight, APairPalette, false);
  TCvBitmap* frameA = result->AddFrame(base.get());
  TCvBitmap* frameB = result->AddFrame(base.get());
  const auto grays = MakeThreeGrays();
  if (s.Ordered) PrepareOrdered(grays.get(), true);
  TPaletteSearch search(grays.get(), false);
  // A pair the pair palette excludes is never written: when only one order
  // of the two colours is allowed, the middle tone always uses that order.
  const bool darkFirstAllowed = !IsSkipped(APairPalette, AColor0 * n + AColor1);
  // Pair c0*n+c1 has c0 in the first frame, so this is the order with AColor1, the colour index 2
  // maps to, first.
  const bool brightFirstAllowed = !IsSkipped(APairPalette, AColor1 * n + AColor0);
  RunRows(*this, AAbort, s.Serpentine, false, result.get(), AScreen, [&](int32_t x, int32_t y, bool mirrored) {
    map.SetMirrored(mirrored);
    TCvColor* p = GetPixels(x, y);
    TCvLinRGBColor target = DitherTarget(*this, s, x, y, true, p);
    const int32_t index = search.NearestGray(target);
    // Index 0 shows AColor0 in both frames and index 2 AColor1 in both; only the middle gray
    // alternates them.
    int32_t c0 = index == 2 ? AColor1 : AColor0, c1 = c0;
    if (index == 1) {
      bool brightFirst = map.ChooseFrame(x, y);
      // When both orders are skipped, neither line changes what ChooseFrame answered.
      if (brightFirst && !brightFirstAllowed && darkFirstAllowed) brightFirst = false;
      if (!brightFirst && !darkFirstAllowed && brightFirstAllowed) brightFirst = true;
      c0 = brightFirst ? AColor1 : AColor0;
      c1 = brightFirst ? AColor0 : AColor1;
    }
    const int32_t pair = c0 * n + c1;
    result->SetPixel(x, y, pair);
    // The weight is 1 where a frame shows AColor1 and 0 otherwise, so the map balances that colour
    // like white in DitherFlickerBW.
    map.SetCell(x, y, c0 == AColor1 ? 1.0 : 0.0, c1 == AColor1 ? 1.0 : 0.0);
    // Unlike DitherFlickerBW, the screen gets the pair index itself.
    if (AScreen) AScreen->SetPixel(x, y, pair);
    WriteFrames(frameA, frameB, FWidth, mirrored, x, y, c0, c1);
    SetGrayAndDiffuse(*this, x, y, p, *grays, index, s);
  });
  return result;
}

std::unique_ptr<TCvBitmap> TCvImage::DitherFlickerPalette(const std::atomic<bool>* AAbort,
                                                          TCvDestEngineOptions& AOptions, TCvBitmapData* AScreen,
                                                          const TCvPalette256* APairPalette,
                                                          const TCvPalette256* AFramePalette) {
  const TSettings s = ReadSettings(AOptions);
  const bool gray = AOptions.GrayPalette();
  if (gray) ConvertToGray();
  const int32_t n = PairBaseCount(APairPalette);
  const int32_t count = n * n;
  APairPalette->FillCaches();
  const auto base = MakeBasePalette(APairPalette, n);

  // Least-flicker remapping: a pair whose colour another usable pair shows
  // with less flicker is replaced by that pair.
  std::vector<double> flicker(static_cast<size_t>(count));
  // The flicker of pair k is the gray difference of its frame colours k/n and k%n; diagonal pairs
  // have 0.
  for (int32_t k = 0; k < count; ++k) flicker[size_t(k)] = std::abs(base->GetLinGray(k / n) - base->GetLinGray(k % n));
  std::vector<int32_t> remap(static_cast<size_t>(count));
  // A pair moves only to a usable pair of exactly the same standard RGB colour and strictly less
  // flicker; of equal least candidates the first is kept.
  for (int32_t k = 0; k < count; ++k) {
    remap[size_t(k)] = k;
    const TCvStdRGBColor c = APairPalette->GetStdRGB(k);
    for (int32_t m = 0; m < count; ++m) {
      if (m == k || IsSkipped(APairPalette, m)) continue;
      if (flicker[size_t(m)] < flicker[size_t(remap[size_t(k)])] && APairPalette->GetStdRGB(m) == c)
        remap[size_t(k)] = m;
    }
  }

  TCvFlickMap map(FWidth, FHeight);
  // Ordered offsets use the pair palette, the palette searched.
  if (s.Ordered) PrepareOrdered(APairPalette, gray);
  std::unique_ptr<TCvBitmap> result = CreateBitmapForPalette(FWidth, FHeight, APairPalette, false);
  // Frames index AFramePalette when one is given, otherwise the base palette.
  const TCvPalette256* framePalette = AFramePalette ? AFramePalette : base.get();
  TCvBitmap* frameA = result->AddFrame(framePalette);
  TCvBitmap* frameB = result->AddFrame(framePalette);
  // Pairs the palette excludes (Skip) are never chosen, neither by the
  // search nor by moving the brighter colour into the other frame.
  TPaletteSearch search(APairPalette, true);
  // -1 marks a base colour whose frame index has not been looked up yet.
  std::vector<int32_t> frameIndex(static_cast<size_t>(n), -1);
  auto toFrame = [&](int32_t ABase) {
    int32_t& f = frameIndex[size_t(ABase)];
    if (f < 0) f = AFramePalette->IndexOfStdRGB(base->GetStdRGB(ABase));
    return f;
  };
  RunRows(*this, AAbort, s.Serpentine, false, result.get(), AScreen, [&](int32_t x, int32_t y, bool mirrored) {
    map.SetMirrored(mirrored);
    TCvColor* p = GetPixels(x, y);
    TCvLinRGBColor target = DitherTarget(*this, s, x, y, gray, p);
    // The search never returns a skipped pair, and the remap only moves to unskipped pairs.
    int32_t k = remap[size_t(gray ? search.NearestGray(target) : search.Nearest(target))];
    result->SetPixel(x, y, k);
    int32_t i = k / n, j = k % n;
    const double li = base->GetLinGray(i), lj = base->GetLinGray(j);
    const bool first = map.ChooseFrame(x, y);
    // The brighter colour goes to the first frame when ChooseFrame answers true; e.g. true with li
    // 0.2 and lj 0.8 swaps to j*n+i. Equal grays are never swapped.
    if ((first && lj > li) || (!first && lj < li)) {
      const int32_t swapped = j * n + i;
      // The swap is dropped when the reversed pair is skipped, keeping the pair found.
      if (!IsSkipped(APairPalette, swapped)) {
        k = swapped;
        i = k / n;
        j = k % n;
      }
    }
    // The weights are each frame colour's linear gray, so the map balances brightness between the
    // frames.
    map.SetCell(x, y, base->GetLinGray(i), base->GetLinGray(j));
    TCvLinRGBColor chosen = APairPalette->GetLinRGB(k);
    const TCvLinRGBColor before = p->GetLinRGB();
    // The image pixel takes the pair's mixed colour; the error is measured from before.
    p->SetLinRGB(chosen);
    // In gray mode the error is taken against the pair's gray, the value the gray search matched.
    if (gray) {
      const double g = APairPalette->GetLinGray(k);
      chosen = {g, g, g};
    }
    int32_t screenValue = k;
    // With a frame palette, i and j become its indices and the screen value packs them as a pair
    // over that palette.
    if (AFramePalette) {
      i = toFrame(i);
      j = toFrame(j);
      screenValue = i * AFramePalette->Count() + j;
    }
    if (AScreen) AScreen->SetPixel(x, y, screenValue);
    WriteFrames(frameA, frameB, FWidth, mirrored, x, y, i, j);
    // Each pixel's error is spread after all its outputs are written.
    DiffuseRGB(*this, x, y, s.Method, ScaledError(before, chosen, s.Strength));
  });
  return result;
}
