/*
 * Converts pictures for two interlaced ZX screen formats that hold two attribute areas and
 * interleave two frames line by line. The v2 path runs the shared two-frame cell conversion on a
 * 256 x 192 picture and writes each picture line as an even display line for the first frame and
 * an odd one for the second. It may then re-encode a cell with one attribute for both screens, and
 * it orders each cell's frames against its neighbours using gray-level signatures. The v3 path
 * dithers a 256 x 384 picture to the allowed colours and then picks, for every 8 x 16 cell, one
 * (paper, ink) pair for the even lines and one for the odd lines, running in parallel jobs under
 * one lock. Each engine's Convert points the screen at a two-screen "lce" stream and applies
 * SetZxPalette again afterwards.
 */
#include "platforms/zx/CvSavePlatformZXGigaInterlaced.h"

#include <algorithm>
#include <cmath>

#include "core/CvExceptions.h"
#include "core/CvStream.h"
#include "platforms/zx/CvPlatformZX.h"

namespace CvSavePlatformZxSpectrum {

namespace {

// The v3 grid has 32 x 24 cells of 8 x 16 pixels, which cover 256 x 384 pixels and make 768 cells
// in all.
constexpr int32_t CellsAcross = 32;
constexpr int32_t CellsDown = 24;
constexpr int32_t CellCount = CellsAcross * CellsDown;
constexpr int32_t CellWidth = 8;
constexpr int32_t CellHeight = 16;

// Paper goes to bits 3-5 and ink to bits 0-2, and 0x40 is set when either colour is above 7. For
// paper 9 and ink 2 that gives (1 << 3) | 2 | 0x40 = 0x4A.
uint8_t PairAttr(const TCvZxSpectrumGigaInterlacedV2Image::TPair& APair) {
  int32_t attr = ((APair.Paper & 7) << 3) | (APair.Ink & 7);
  if (APair.Paper > 7 || APair.Ink > 7) attr |= 0x40;
  return static_cast<uint8_t>(attr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Interlaced v2

using CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenPalette;
using CvSavePlatformZxSpectrumGigascreen::TCvZxSpectrumGigascreenPaletteList;
using namespace CvPlatformZxSpectrum;

namespace {

// In ShouldExchange, score differences smaller than this count as a tie.
constexpr double Tie = 0.00001;

// Distinct colour numbers in order of arrival.
struct TColorSet {
  std::array<int32_t, 4> Items{};
  int32_t Count = 0;
  // Holds at most four colours: repeats are ignored and a fifth distinct colour is dropped, so
  // Count stays between 0 and 4.
  void Add(int32_t A) {
    for (int32_t i = 0; i < Count; ++i)
      if (Items[size_t(i)] == A) return;
    if (Count < 4) Items[size_t(Count++)] = A;
  }
};

// Bright black beside a dark colour counts as black, black beside a bright
// colour as bright black.
int32_t Normalise(int32_t U, int32_t V) {
  // Normalise(8, 3) gives 0 and Normalise(0, 12) gives 8; any other U comes back unchanged.
  if (U == 8 && V <= 7) return 0;
  if (U == 0 && V > 7) return 8;
  return U;
}

bool IsBright(int32_t AColor) { return AColor > 7; }

}  // namespace

// The v2 defaults are the linear coloured palette, colour mode, linear calculation and a flicker
// limit of 100.
TCvZxSpectrumGigaInterlacedV1EngineOptions::TCvZxSpectrumGigaInterlacedV1EngineOptions() {
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetLinearCalculation(true);
  SetMaxFlickering(100);
}

void TCvZxSpectrumGigaInterlacedV1EngineOptions::UpdatePalette() {
  // While UpdateCount is above zero nothing is done; otherwise the options get the ZX palette.
  if (UpdateCount() > 0) return;
  SetZxPalette();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaInterlacedV1Image::Convert(const std::atomic<bool>* AAbort,
                                                                      TCvDestEngineOptions& AOptions,
                                                                      TCvDestProgress* AProgress,
                                                                      TCvCellScreen* AScreen) {
  // The screen is kept as a member because WriteCell and OrderLines write to it during the base
  // Convert. The pair palette must hold exactly 256 entries.
  FInterlacedScreen = dynamic_cast<TCvZxSpectrumGigaInterlacedScreen*>(AScreen);
  FPairPalette = AOptions.GetPalette();
  if (!FInterlacedScreen || !FPairPalette || FPairPalette->Count() != 256) RaiseInternalError();
  FColorUsage = AOptions.ColorUsage();
  FStyle = AOptions.FlickerStyle();
  FBasePalette.Clear();
  // Base colour i is pair-palette entry 17 * i (0, 17, up to 255). These 16 colours form the
  // result bitmap's palette and give the gray levels used by the signatures.
  for (int32_t i = 0; i < 16; ++i) FBasePalette.AddLinRGB(FPairPalette->GetLinRGB(i * 17));
  FBasePalette.FillCaches();
  // Both palettes' caches are filled before any cell is converted, since the lookups during
  // conversion read them.
  FPairPalette->FillCaches();
  std::unique_ptr<TCvBitmap> narrow;
  try {
    narrow = TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
    // V2 writes its cells in whatever order the pool runs them; the frame
    // order is decided afterwards in one pass over the final neighbours, as
    // one processor would have decided it cell by cell.
    if (FCellMethod != TCvCellMethod::cmV1 && FStyle != TCvFlickerStyle::fsChessboard)
      for (int32_t cy = 0; cy < 24; ++cy)
        for (int32_t cx = 0; cx < 32; ++cx) {
          CheckAbort(AAbort);
          // Column 0 gets -1, meaning it has no left neighbour.
          OrderLines(*narrow, cx, cy, cx > 0 ? cx - 1 : -1);
        }
  } catch (...) {
    // The screen lives on the engine's stack, so the pointer is cleared when an exception leaves
    // as well as on success.
    FInterlacedScreen = nullptr;
    throw;
  }
  FInterlacedScreen = nullptr;
  // The narrow result is Width x 2 * Height, one frame per display line. Doubling each pixel
  // across gives 512 x 384 for a 256 x 192 picture.
  auto wide = std::make_unique<TCvBitmap4>(2 * narrow->Width(), narrow->Height(), &FBasePalette);
  for (int32_t y = 0; y < narrow->Height(); ++y)
    for (int32_t x = 0; x < narrow->Width(); ++x) {
      const int32_t c = narrow->GetPixel(x, y);
      wide->SetPixel(2 * x, y, c);
      wide->SetPixel(2 * x + 1, y, c);
    }
  return wide;
}

void TCvZxSpectrumGigaInterlacedV1Image::Prepare() {
  // Luminance is capped only for the two dark-only usages, and never for ordered dithering or gray
  // output. The cap is the luminance of pair entry 7 * 17, which is base colour 7.
  if (FOrdered || FGray) return;
  if (FColorUsage != TCvColorUsage::cuDarkOnly && FColorUsage != TCvColorUsage::cuDarkOnlyForceBright) return;
  LimitLuminance(FPairPalette->PColors(7 * 17)->GetLuminance());
}

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumGigaInterlacedV1Image::CreatePaletteList() {
  return std::make_unique<TCvZxSpectrumGigascreenPaletteList>(FColorUsage, FPairPalette,
                                                              FStyle == TCvFlickerStyle::fsChessboard);
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaInterlacedV1Image::CreateBitmap() {
  // Each picture line becomes two bitmap lines, one per frame.
  return std::make_unique<TCvBitmap4>(Width(), 2 * Height(), &FBasePalette);
}

void TCvZxSpectrumGigaInterlacedV1Image::WriteCell(TCvBitmap* ABitmap, int32_t ACellX, int32_t ACellY,
                                                   const TRect& ARect, TCvCellPalette* ACellPalette,
                                                   const TCvLinRGBColor* AFactor) {
  const auto* cand = dynamic_cast<const TCvZxSpectrumGigascreenPalette*>(ACellPalette);
  if (!cand || !ABitmap || !FInterlacedScreen) RaiseInternalError();
  TCvCellScreen& screen = *FInterlacedScreen;
  const bool forceBright = FColorUsage == TCvColorUsage::cuDarkOnlyForceBright;
  // Frame 1's attribute goes to attribute row ACellY, and frame 2's goes to row ACellY + 24, the
  // second screen's attribute area.
  screen.SetAttr(ACellX, ACellY, ZxAttrFromPair(cand->Paper1(), cand->Ink1(), forceBright));
  screen.SetAttr(ACellX, ACellY + 24, ZxAttrFromPair(cand->Paper2(), cand->Ink2(), forceBright));

  const TCvCellColors colors(cand->Palette());
  TColorSet f1, f2, mixed;
  const int32_t w = ARect.Width();
  std::vector<int32_t> pixelMix(size_t(w) * size_t(ARect.Height()));
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      TCvColor* p = GetPixels(x, y);
      const TCvLinRGBColor c = p->GetLinRGB();
      const int32_t i = FGray ? colors.NearestLuminance(p->GetLuminance()) : colors.Nearest(c);
      const int32_t code = cand->Code(i);
      const int32_t c1 = (code & 2) ? cand->Ink1() : cand->Paper1();
      const int32_t c2 = (code & 1) ? cand->Ink2() : cand->Paper2();
      screen.SetPixel(x, 2 * y, (code >> 1) & 1);
      screen.SetPixel(x, 2 * y + 1, code & 1);
      ABitmap->SetPixel(x, 2 * y, c1);
      ABitmap->SetPixel(x, 2 * y + 1, c2);
      f1.Add(c1);
      f2.Add(c2);
      mixed.Add(i);
      // The mix index of every pixel is kept for the re-encoding below, which needs the intended
      // colour rather than the two frame colours.
      pixelMix[size_t(y - ARect.Top) * size_t(w) + size_t(x - ARect.Left)] = i;
      const TCvLinRGBColor chosen = colors.LinRGB(i);
      // The pixel takes the chosen mix's colour. With AFactor set, the error scaled by FStrength
      // is spread to neighbouring pixels that have not been written yet.
      p->SetLinRGB(chosen);
      if (AFactor)
        DiffuseCellErrorRGB(x, y, FDitherMethod,
                            {(c.R - chosen.R) * FStrength, (c.G - chosen.G) * FStrength, (c.B - chosen.B) * FStrength},
                            *AFactor);
    }

  const bool mirrored = Mirrored();
  const auto pictureX = [&](int32_t x) { return mirrored ? Width() - 1 - x : x; };

  // Re-encoding: one pair for both screens where the frames' colours allow.
  if (FStyle != TCvFlickerStyle::fsLines) {
    // After this swap, a one-colour frame (if there is one) is f1, so three cases cover every cell
    // with one or two colours per frame. A frame with three or more colours leaves the cell as it
    // is.
    if (f1.Count == 2 && f2.Count == 1) std::swap(f1, f2);
    bool changed = false;
    int32_t a1 = 0, b1 = 0;
    if (f1.Count == 1 && f2.Count == 1) {
      const int32_t b = f2.Items[0];
      const int32_t a = Normalise(f1.Items[0], b);
      // Two plain colours merge only when they differ and share brightness after normalising. For
      // f1 {8} and f2 {3}, Normalise(8, 3) = 0, which gives the pair (0, 3).
      if (a != b && IsBright(a) == IsBright(b)) changed = true, a1 = a, b1 = b;
    } else if (f1.Count == 1 && f2.Count == 2) {
      int32_t lo = f2.Items[0], hi = f2.Items[1];
      if (lo > hi) std::swap(lo, hi);
      lo = Normalise(lo, hi);
      const int32_t a = Normalise(f1.Items[0], lo);
      // For f1 {0} and f2 {12, 8}: lo = 8 and hi = 12, and Normalise(0, 8) = 8 equals lo, so the
      // pair is (8, 12).
      if (a == lo || a == hi) changed = true, a1 = lo, b1 = hi;
    } else if (f1.Count == 2 && f2.Count == 2) {
      int32_t lo1 = f1.Items[0], hi1 = f1.Items[1], lo2 = f2.Items[0], hi2 = f2.Items[1];
      if (lo1 > hi1) std::swap(lo1, hi1);
      if (lo2 > hi2) std::swap(lo2, hi2);
      lo1 = Normalise(lo1, hi1);
      lo2 = Normalise(lo2, hi2);
      // Both frames must reduce to the same normalised pair of colours.
      if (IsBright(lo1) == IsBright(lo2) && lo1 == lo2 && hi1 == hi2) changed = true, a1 = lo1, b1 = hi1;
    }
    if (changed) {
      if (a1 > b1) std::swap(a1, b1);
      const TCvZxSpectrumGigascreenPalette::TMixes spare =
          TCvZxSpectrumGigascreenPalette::ComputeMixes(FPairPalette, a1, b1, a1, b1);
      if (spare.Count > 0) {
        const uint8_t attr = ZxAttrFromPair(a1, b1, forceBright);
        screen.SetAttr(ACellX, ACellY, attr);
        screen.SetAttr(ACellX, ACellY + 24, attr);
        const int32_t paper = ZxAttrPaper(attr), ink = ZxAttrInk(attr);
        for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
          for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
            const TCvStdRGBColor c =
                cand->Palette()->GetStdRGB(pixelMix[size_t(y - ARect.Top) * size_t(w) + size_t(x - ARect.Left)]);
            // The exact colour, or failing that the nearest one.
            int32_t k = -1;
            double best = 0.0;
            // The loop stops at the first exact match, where best is 0. Otherwise the nearest
            // colour by squared standard-RGB distance wins, and the earliest one wins a tie.
            for (int32_t j = 0; j < spare.Count && (k < 0 || best > 0.0); ++j) {
              const TCvStdRGBColor& sc = spare.StdRGB[size_t(j)];
              const double d = double(sc.R - c.R) * (sc.R - c.R) + double(sc.G - c.G) * (sc.G - c.G) +
                               double(sc.B - c.B) * (sc.B - c.B);
              if (k < 0 || d < best) k = j, best = d;
            }
            const int32_t code = spare.Codes[size_t(k)];
            // Code 3 is ink on both lines and code 0 is paper on both; only codes 1 and 2 mix.
            int32_t bit1 = code == 3 ? 1 : 0, bit2 = bit1;
            if (code == 1 || code == 2) {
              // A mix: INK over PAPER on even columns, PAPER over INK on odd ones.
              const bool even = (pictureX(x) & 1) == 0;
              bit1 = even ? 1 : 0;
              bit2 = even ? 0 : 1;
            }
            screen.SetPixel(x, 2 * y, bit1);
            screen.SetPixel(x, 2 * y + 1, bit2);
            ABitmap->SetPixel(x, 2 * y, bit1 ? ink : paper);
            ABitmap->SetPixel(x, 2 * y + 1, bit2 ? ink : paper);
          }
      }
    }
  }

  // One processor's V1 order: the neighbours above and before are final.
  if (FCellMethod == TCvCellMethod::cmV1 && FStyle != TCvFlickerStyle::fsChessboard) {
    // Under mirroring the cell's screen column is reversed, and the cell converted just before it
    // in the row lies to its right, at cellX + 1.
    const int32_t cellX = mirrored ? FCellsAcross - 1 - ACellX : ACellX;
    const int32_t leftX = mirrored ? cellX + 1 : cellX - 1;
    const bool screenMirrored = screen.Mirrored(), bitmapMirrored = ABitmap->Mirrored();
    // OrderLines reads and writes unmirrored screen coordinates, so both mirror flags are switched
    // off for the call and restored after it.
    screen.SetMirrored(false);
    ABitmap->SetMirrored(false);
    OrderLines(*ABitmap, cellX, ACellY, leftX >= 0 && leftX < FCellsAcross ? leftX : -1);
    screen.SetMirrored(screenMirrored);
    ABitmap->SetMirrored(bitmapMirrored);
  }
}

TCvZxSpectrumGigaInterlacedV1Image::TSignature TCvZxSpectrumGigaInterlacedV1Image::Signature(
    const TCvCellScreen& AScreen, const TCvPalette256& ABase, int32_t ACellX, int32_t ACellY) {
  // Index layout: 0-15 hold the eight line sums per frame (frame f, line k at f * 8 + k). 16-31
  // hold each line's leftmost pixel and 32-47 its rightmost. 48-55 hold the cell's top display
  // line and 56-63 its bottom display line. All values are linear gray levels of ABase colours.
  TSignature s{};
  const uint8_t attrs[2] = {uint8_t(AScreen.GetAttr(ACellX, ACellY)), uint8_t(AScreen.GetAttr(ACellX, ACellY + 24))};
  const int32_t x0 = ACellX * 8, y0 = ACellY * 16;
  const auto gray = [&](int32_t f, int32_t x, int32_t line) {
    const int32_t colour = AScreen.GetPixel(x, line) ? ZxAttrInk(attrs[f]) : ZxAttrPaper(attrs[f]);
    return ABase.GetLinGray(colour);
  };
  for (int32_t f = 0; f < 2; ++f)
    for (int32_t k = 0; k < 8; ++k) {
      // Frame f owns the display lines of parity f, so its line k is y0 + 2k + f.
      const int32_t line = y0 + 2 * k + f;
      double sum = 0.0;
      for (int32_t i = 0; i < 8; ++i) sum += gray(f, x0 + i, line);
      s[size_t(f * 8 + k)] = sum;
      s[size_t(16 + f * 8 + k)] = gray(f, x0, line);
      s[size_t(32 + f * 8 + k)] = gray(f, x0 + 7, line);
    }
  for (int32_t i = 0; i < 8; ++i) {
    s[size_t(48 + i)] = gray(0, x0 + i, y0);
    s[size_t(56 + i)] = gray(1, x0 + i, y0 + 15);
  }
  return s;
}

bool TCvZxSpectrumGigaInterlacedV1Image::ShouldExchange(const TSignature& P, const TSignature* AAbove,
                                                        const TSignature* ALeft) {
  if (AAbove) {
    const TSignature& U = *AAbove;
    // Keep compares each frame's first line with the same frame's last line in the cell above,
    // while swap crosses them; the frames are exchanged when swap scores lower. With U[7] = 4,
    // U[15] = 1, P[0] = 1 and P[8] = 4, keep is 6 and swap is 0, so the frames are exchanged.
    const double keep = std::abs(U[7] - P[0]) + std::abs(U[15] - P[8]);
    const double swap = std::abs(U[15] - P[0]) + std::abs(U[7] - P[8]);
    if (std::abs(swap - keep) >= Tie) return keep > swap;
    // On a tie, t(a, b) adds the squared sums of alternate top-line pixels of P (offset 1 - a) and
    // alternate bottom-line pixels of U (offset 1 - b). Keep uses matching offsets and swap uses
    // crossed ones.
    const auto t = [&](int32_t a, int32_t b) {
      double sum = 0.0;
      for (int32_t i = 0; i < 4; ++i) {
        const double v = P[size_t(48 + 2 * i + (1 - a))] + U[size_t(56 + 2 * i + (1 - b))];
        sum += v * v;
      }
      return sum;
    };
    const double keep2 = t(0, 0) + t(1, 1), swap2 = t(0, 1) + t(1, 0);
    if (std::abs(swap2 - keep2) >= Tie) return keep2 > swap2;
  }
  if (ALeft) {
    const TSignature& L = *ALeft;
    // h adds the squared sums of P's frame-a values and L's frame-b values from the given bases.
    // It is applied first to the line sums, then to P's left edge against L's right edge.
    const auto h = [&](size_t APBase, size_t ALBase, int32_t a, int32_t b) {
      double sum = 0.0;
      for (int32_t k = 0; k < 8; ++k) {
        const double v = P[APBase + size_t(8 * a + k)] + L[ALBase + size_t(8 * b + k)];
        sum += v * v;
      }
      return sum;
    };
    const double keep = h(0, 0, 0, 0) + h(0, 0, 1, 1), swap = h(0, 0, 0, 1) + h(0, 0, 1, 0);
    if (std::abs(swap - keep) >= Tie) return keep > swap;
    const double keep2 = h(16, 32, 0, 0) + h(16, 32, 1, 1), swap2 = h(16, 32, 0, 1) + h(16, 32, 1, 0);
    // A tie on this last test counts as an exchange. With no left cell, a tie on both tests above
    // ends in keeping the order.
    return keep2 > swap2 || std::abs(swap2 - keep2) < Tie;
  }
  return false;
}

void TCvZxSpectrumGigaInterlacedV1Image::OrderLines(TCvBitmap& ABitmap, int32_t ACellX, int32_t ACellY,
                                                    int32_t ALeftX) {
  TCvCellScreen& screen = *FInterlacedScreen;
  // Cell (0, 0) with no left neighbour has nothing to compare against and keeps its order.
  if (ACellX == 0 && ACellY == 0 && ALeftX < 0) return;
  const TSignature p = Signature(screen, FBasePalette, ACellX, ACellY);
  TSignature above{}, left{};
  if (ACellY > 0) above = Signature(screen, FBasePalette, ACellX, ACellY - 1);
  if (ALeftX >= 0) left = Signature(screen, FBasePalette, ALeftX, ACellY);
  if (!ShouldExchange(p, ACellY > 0 ? &above : nullptr, ALeftX >= 0 ? &left : nullptr)) return;
  // An exchange swaps the two attributes and, in all eight line pairs, swaps the even and odd
  // lines' bits and bitmap colours.
  const int32_t attr1 = screen.GetAttr(ACellX, ACellY);
  screen.SetAttr(ACellX, ACellY, screen.GetAttr(ACellX, ACellY + 24));
  screen.SetAttr(ACellX, ACellY + 24, attr1);
  for (int32_t y = ACellY * 16; y < ACellY * 16 + 16; y += 2)
    for (int32_t x = ACellX * 8; x < ACellX * 8 + 8; ++x) {
      const int32_t bit = screen.GetPixel(x, y);
      screen.SetPixel(x, y, screen.GetPixel(x, y + 1));
      screen.SetPixel(x, y + 1, bit);
      const int32_t colour = ABitmap.GetPixel(x, y);
      ABitmap.SetPixel(x, y, ABitmap.GetPixel(x, y + 1));
      ABitmap.SetPixel(x, y + 1, colour);
    }
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumGigaInterlacedV1Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumGigaInterlacedV1EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaInterlacedV1Engine::Convert(
    const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32, const TCvPalette256*, const TCvPalette256*,
    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress, std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AOptions->SetZxFlickerPalette(false);
  // Gray output is chosen by the palette mode alone.
  AOptions->SetGrayPalette(AOptions->PaletteMode() == TCvPaletteMode::pmGray);
  TCvZxSpectrumGigaInterlacedV1Image image(AOptions->GetCellWidth(), AOptions->GetCellHeight(), ABitmap32, AOptions);
  AStreams = std::make_unique<TCvStreamList>();
  // The screen writes directly into a stream of two screen sizes, one for each screen.
  TCvZxSpectrumGigaInterlacedScreen screen(StreamBytes(*AStreams->Add("lce", 2 * ZxScreenSize)));
  std::unique_ptr<TCvBitmap> result = image.Convert(ACancel, *AOptions, AProgress, &screen);
  // SetZxPalette is applied again once the screen has been written.
  AOptions->SetZxPalette();
  return result;
}

// ---------------------------------------------------------------------------
// Interlaced v3

TCvZxSpectrumGigaInterlacedV2EngineOptions::TCvZxSpectrumGigaInterlacedV2EngineOptions() {
  // The v3 defaults add a 2:1 pixel aspect, ordered 8 x 8 dithering and the cmV2 cell method.
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetLinearCalculation(true);
  SetMaxFlickering(100);
  SetPixelAspectIndex(TCvPixelAspect::pa2x1);
  SetDitherMethod(TCvDitherMethod::dmOrdered8x8);
  SetCellMethod(TCvCellMethod::cmV2);
}

void TCvZxSpectrumGigaInterlacedV2EngineOptions::UpdatePalette() {
  if (UpdateCount() > 0) return;
  SetZxPalette();
}

// ---------------------------------------------------------------------------
// TCvZxSpectrumGigaInterlacedV2Image

void TCvZxSpectrumGigaInterlacedV2Image::PreparePairs(const std::atomic<bool>* AAbort,
                                                       TCvDestEngineOptions& AOptions) {
  FAbort = AAbort;
  FGray = AOptions.GrayPalette();
  AOptions.SetZxPalette();
  const TCvPalette256* zx = AOptions.GetPalette();
  // From here on the options' palette is the one read as zx; fewer than 16 entries is an internal
  // error.
  if (!zx || zx->Count() < 16) RaiseInternalError();
  const TCvColorUsage usage = AOptions.ColorUsage();
  if (usage == TCvColorUsage::cuDarkOnlyForceBright) RaiseInternalError();
  const bool dark = usage == TCvColorUsage::cuDarkAndBright || usage == TCvColorUsage::cuDarkOnly;
  const bool bright = usage == TCvColorUsage::cuDarkAndBright || usage == TCvColorUsage::cuBrightOnly;

  TCvPalette256 allowed;
  const auto allow = [&](int32_t AFirst, int32_t ALast) {
    for (int32_t i = AFirst; i <= ALast; ++i) allowed.AddLinRGB(zx->GetLinRGB(i));
  };
  // Gray output allows only colours 0, 7 and 15. Otherwise the usage enables the dark half 0-7,
  // the bright half 8-15, or both.
  if (FGray) {
    allow(0, 0);
    allow(7, 7);
    allow(15, 15);
  } else {
    if (dark) allow(0, 7);
    if (bright) allow(8, 15);
  }
  // The picture is dithered in place to these colours, so the pair search only meets allowed
  // colours.
  DitherInPlace(AAbort, AOptions, &allowed, false, 0, 0);

  FPairs.clear();
  FPairs.reserve(56);
  const auto add = [&](int32_t APaper, int32_t AInk) {
    FPairs.push_back({APaper, zx->GetLinRGB(APaper), zx->GetLinGray(APaper), AInk, zx->GetLinRGB(AInk),
                      zx->GetLinGray(AInk)});
  };
  if (FGray) {
    add(0, 7);
    add(8, 15);
  } else {
    // Each enabled half gives every pair i < j of its eight colours: 28 per half, or 56 with both,
    // which the reserve covers. Paper is always the lower number and no pair mixes halves; gray
    // uses only (0, 7) and (8, 15).
    for (const auto& [on, base] : {std::pair{dark, 0}, std::pair{bright, 8}})
      if (on)
        for (int32_t i = 0; i < 8; ++i)
          for (int32_t j = i + 1; j < 8; ++j) add(base + i, base + j);
  }
}

namespace {

double Weighted(const TCvLinRGBColor& A, const TCvLinRGBColor& B) {
  const double dr = A.R - B.R, dg = A.G - B.G, db = A.B - B.B;
  // Channel differences are weighted by the Rec. 709 luminance factors, so a green error costs the
  // most.
  return std::sqrt(0.212655 * dr * dr + 0.715158 * dg * dg + 0.072187 * db * db);
}

}  // namespace

double TCvZxSpectrumGigaInterlacedV2Image::Distance(int32_t X, int32_t Y, const TPair& APair) const {
  const TCvColor* p = GetPixels(X, Y);
  if (FGray) {
    const double l = p->GetLuminance();
    // Gray output compares luminances only.
    return std::min(std::abs(l - APair.PaperGray), std::abs(l - APair.InkGray));
  }
  const TCvLinRGBColor& c = p->GetLinRGB();
  return std::min(Weighted(c, APair.PaperRGB), Weighted(c, APair.InkRGB));
}

TCvZxSpectrumGigaInterlacedV2Image::TChoice TCvZxSpectrumGigaInterlacedV2Image::ChooseCell(int32_t ACellX,
                                                                                          int32_t ACellY) const {
  // The picture must cover the full 32 x 24 grid of 8 x 16 cells.
  if (ACellX < 0 || ACellX >= CellsAcross || ACellY < 0 || ACellY >= CellsDown ||
      Width() < CellsAcross * CellWidth || Height() < CellsDown * CellHeight)
    RaiseInternalError();
  const size_t n = FPairs.size();
  std::vector<double> even(n, 0.0), odd(n, 0.0);
  const int32_t x0 = ACellX * CellWidth, y0 = ACellY * CellHeight;
  // even[k] and odd[k] total pair k's distances over the cell's eight even or eight odd lines.
  // Because y0 is a multiple of 16, y's parity is the line's parity within the cell. With 56 pairs
  // this takes 112 line totals instead of 3136 cell costs.
  for (size_t k = 0; k < n; ++k)
    for (int32_t y = y0; y < y0 + CellHeight; ++y) {
      double sum = 0.0;
      for (int32_t x = x0; x < x0 + CellWidth; ++x) sum += Distance(x, y, FPairs[k]);
      ((y & 1) ? odd : even)[k] += sum;
    }
  // Costs must fall below 10000. If none does, or there are no pairs, the choice stays (-1, -1)
  // and ConvertCell raises an internal error.
  double leastOdd = 10000.0;
  for (const double o : odd) leastOdd = std::min(leastOdd, o);
  TChoice choice;
  double best = 10000.0;
  for (size_t a = 0; a < n; ++a) {
    // No B can bring this A below the best so far.
    if (even[a] + leastOdd > best) continue;
    for (size_t b = 0; b < n; ++b) {
      const double cost = even[a] + odd[b];
      // Only a strictly lower cost replaces the best, so the first (A, B) in list order wins a
      // tie.
      if (cost < best) {
        best = cost;
        choice = {int32_t(a), int32_t(b)};
      }
    }
  }
  return choice;
}

void TCvZxSpectrumGigaInterlacedV2Image::ConvertCell(int32_t ACellX, int32_t ACellY) {
  CheckAbort(FAbort);
  // The choice is made outside the lock, since it only reads pixels and pairs.
  const TChoice choice = ChooseCell(ACellX, ACellY);
  if (choice.A < 0 || choice.B < 0 || !FScreen || !FResult) RaiseInternalError();
  const TPair& a = FPairs[size_t(choice.A)];
  const TPair& b = FPairs[size_t(choice.B)];
  {
    // The lock serialises the pool jobs' writes to the shared screen and result bitmap.
    std::lock_guard<std::mutex> lock(FLock);
    FScreen->SetAttr(ACellX, ACellY, PairAttr(a));
    FScreen->SetAttr(ACellX, ACellY + CellsDown, PairAttr(b));
    for (int32_t y = ACellY * CellHeight; y < (ACellY + 1) * CellHeight; ++y) {
      const TPair& pair = (y & 1) ? b : a;
      for (int32_t x = ACellX * CellWidth; x < (ACellX + 1) * CellWidth; ++x) {
        const TCvColor* p = GetPixels(x, y);
        bool ink;
        if (FGray) {
          const double l = p->GetLuminance();
          // A tie goes to ink, here and in the colour branch.
          ink = std::abs(l - pair.InkGray) <= std::abs(l - pair.PaperGray);
        } else {
          ink = Weighted(p->GetLinRGB(), pair.InkRGB) <= Weighted(p->GetLinRGB(), pair.PaperRGB);
        }
        FScreen->SetPixel(x, y, ink ? 1 : 0);
        FResult->SetPixel(x, y, ink ? pair.Ink : pair.Paper);
      }
    }
  }
  if (FProgress) FProgress->Step();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaInterlacedV2Image::ConvertToScreen(const std::atomic<bool>* AAbort,
                                                                              TCvDestEngineOptions& AOptions,
                                                                              TCvDestProgress* AProgress,
                                                                              TCvCellScreen* AScreen) {
  if (!AScreen) RaiseInternalError();
  PreparePairs(AAbort, AOptions);
  // Pool jobs only read the pixels from here on.
  PrecomputeColors();
  FProgress = AProgress;
  FScreen = AScreen;
  if (FProgress) FProgress->SetProgress(CellCount, 0);
  // The result is 256 x 384 over the options' palette, which PreparePairs has just set with
  // SetZxPalette.
  FResult = std::make_unique<TCvBitmap4>(CellsAcross * CellWidth, CellsDown * CellHeight, AOptions.GetPalette());
  // With fewer than two processors, the cells run in raster order on this thread.
  if (ProcessorCount() < 2) {
    for (int32_t cy = 0; cy < CellsDown; ++cy)
      for (int32_t cx = 0; cx < CellsAcross; ++cx) ConvertCell(cx, cy);
  } else {
    TCvJobList jobs;
    TCvJobRange range;
    // The 768 cells are split into ranges with one job per range, and each job converts its cells
    // in index order.
    range.Init(CellCount, 0);
    int32_t first = 0, last = 0;
    while (range.Next(first, last)) jobs.AddNew<TCvZxSpectrumGigaInterlacedV2EngineJob>(this, first, last);
    jobs.Run(AAbort);
  }
  // An abort during the jobs is raised here, before the result is handed out.
  CheckAbort(AAbort);
  FScreen = nullptr;
  // This leaves FResult empty; each call creates a new one.
  return std::move(FResult);
}

void TCvZxSpectrumGigaInterlacedV2EngineJob::Execute() {
  // Cell n is (n mod 32, n div 32), so n = 33 gives (1, 1).
  for (int32_t n = FFirst; n <= FLast; ++n) FImage->ConvertCell(n % CellsAcross, n / CellsAcross);
}

// ---------------------------------------------------------------------------
// Engine

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumGigaInterlacedV2Engine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumGigaInterlacedV2EngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigaInterlacedV2Engine::Convert(
    const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32, const TCvPalette256*, const TCvPalette256*,
    TCvDestEngineOptions* AOptions, TCvDestProgress* AProgress, std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AOptions->SetZxFlickerPalette(false);
  // As in v2, gray output follows the palette mode alone.
  AOptions->SetGrayPalette(AOptions->PaletteMode() == TCvPaletteMode::pmGray);
  TCvZxSpectrumGigaInterlacedV2Image image(ABitmap32, AOptions);
  AStreams = std::make_unique<TCvStreamList>();
  TCvZxSpectrumGigaInterlacedScreen screen(
      StreamBytes(*AStreams->Add("lce", 2 * CvPlatformZxSpectrum::ZxScreenSize)));
  std::unique_ptr<TCvBitmap> result = image.ConvertToScreen(ACancel, *AOptions, AProgress, &screen);
  AOptions->SetZxPalette();
  return result;
}

}  // namespace CvSavePlatformZxSpectrum
