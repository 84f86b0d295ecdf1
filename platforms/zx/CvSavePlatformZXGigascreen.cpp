/*
 * Converts pictures into ZX Spectrum gigascreen data, where two screens are shown alternately and
 * each pixel shows the mix of its two frames. The palette list enumerates paper and ink pairs for
 * both frames within the allowed brightness blocks. The image converter picks a candidate per
 * 8-pixel-wide cell, writes both bitmaps and attributes, then may collapse the cell to one shared
 * attribute or swap its frames to balance brightness. The screen classes map pixels and attributes
 * into the byte layouts of the output streams. The engines write the two-screen "img" stream, then
 * copy it into a multi-gigascreen "mg8" stream with a header; a separate black-and-white engine
 * writes an "lcm" stream.
 */
#include "platforms/zx/CvSavePlatformZXGigascreen.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "core/CvStream.h"

namespace CvSavePlatformZxSpectrumGigascreen {

using namespace CvPlatformZxSpectrum;

namespace {

// Packs a colour into one integer so colours compare as numbers, e.g. (1, 2, 3) gives 0x010203.
uint32_t KeyOf(const TCvStdRGBColor& C) { return (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | uint32_t(C.B); }

// Block 0 is used unless the usage is bright only, block 1 only with dark and bright, and block 2
// with dark and bright or bright only. So cuDarkOnlyForceBright keeps block 0 alone.
bool UsageIncludes(TCvColorUsage AUsage, int32_t ABlock) {
  switch (ABlock) {
    case 0: return AUsage != TCvColorUsage::cuBrightOnly;  // (dark, dark)
    case 1: return AUsage == TCvColorUsage::cuDarkAndBright;  // (dark, bright)
    default: return AUsage == TCvColorUsage::cuDarkAndBright || AUsage == TCvColorUsage::cuBrightOnly;
  }
}

// Small sets of distinct colours, in order of arrival.
template <typename T>
struct TSmallSet {
  // Holds at most 64 items; Add skips duplicates by a linear scan and drops new items once the
  // array is full.
  std::array<T, 64> Items{};
  int32_t Count = 0;
  void Add(const T& A) {
    for (int32_t i = 0; i < Count; ++i)
      if (Items[size_t(i)] == A) return;
    if (Count < int32_t(Items.size())) Items[size_t(Count++)] = A;
  }
};

// Colour u against v: bright black next to a dark colour counts as black,
// black next to a bright colour as bright black.
int32_t Normalise(int32_t U, int32_t V) {
  // Colours 0..7 are dark and 8..15 bright, so black and bright black take V's brightness, e.g.
  // Normalise(8, 3) is 0 and Normalise(0, 12) is 8.
  if (U == 8 && V <= 7) return 0;
  if (U == 0 && V > 7) return 8;
  return U;
}

bool IsBright(int32_t AColor) { return AColor > 7; }

// Relative luminance as a weighted sum of linear R, G and B, used when matching in gray.
double LuminanceOf(const TCvLinRGBColor& A) { return CvLumR * A.R + CvLumG * A.G + CvLumB * A.B; }

}  // namespace

// ---------------------------------------------------------------------------
// TCvZxSpectrumGigascreenPaletteList

TCvZxSpectrumGigascreenPaletteList::TCvZxSpectrumGigascreenPaletteList(TCvColorUsage AColorUsage,
                                                                       const TCvPalette256* APairPalette,
                                                                       bool ASameAttributes) {
  // The pair palette is indexed first*16 + second, so i*17 is the diagonal entry with the same
  // colour in both frames, and 7*16+7 = 119 is dark white in both.
  std::vector<TChoice> choices;
  // Each block gives the base index of frame 1 and of frame 2: dark/dark, dark/bright and
  // bright/bright.
  constexpr std::array<std::pair<int32_t, int32_t>, 3> blocks{{{0, 0}, {0, 8}, {8, 8}}};
  for (int32_t block = 0; block < 3; ++block) {
    if (!UsageIncludes(AColorUsage, block)) continue;
    const int32_t b1 = blocks[size_t(block)].first, b2 = blocks[size_t(block)].second;
    // With the same attribute in both frames, each block yields the 36 pairs with ink at or above
    // paper, used identically in both frames.
    if (ASameAttributes) {
      for (int32_t paper = b1; paper <= b1 + 7; ++paper)
        for (int32_t ink = b1 + 7; ink >= paper; --ink) choices.push_back({paper, ink, paper, ink});
      continue;
    }
    // Otherwise every frame-1 pair with ink >= paper (36) is combined with every frame-2 pair
    // (36), giving 1296 choices per block.
    for (int32_t paper1 = b1; paper1 <= b1 + 7; ++paper1)
      for (int32_t ink1 = paper1; ink1 <= b1 + 7; ++ink1)
        for (int32_t paper2 = b2 + 7; paper2 >= b2; --paper2)
          for (int32_t ink2 = b2 + 7; ink2 >= paper2; --ink2) choices.push_back({paper1, ink1, paper2, ink2});
  }
  Build(APairPalette, TCvMixRepeat::mrSameLinear, choices,
        [APairPalette] { return std::make_unique<TCvZxSpectrumGigascreenPalette>(APairPalette); });
}

// ---------------------------------------------------------------------------
// Screens

TCvZxSpectrumGigascreenScreen::TCvZxSpectrumGigascreenScreen(std::span<uint8_t> ABuffer)
    : TCvCellGigaScreen(ZxScreenWidth, ZxScreenHeight, ABuffer) {}

// X/8 selects the byte and the most significant bit is the leftmost pixel, e.g. X = 10 reads byte
// 1 with mask 0x20; MapX is applied after the bounds check.
int32_t TCvZxSpectrumGigascreenScreen::GetBit(bool ASecond, int32_t X, int32_t Y) const {
  CheckXY(X, Y);
  X = MapX(X);
  return (ByteAt(PixelBase(ASecond) + LineOffset(Y) + size_t(X >> 3)) & (0x80 >> (X & 7))) != 0 ? 1 : 0;
}

void TCvZxSpectrumGigascreenScreen::SetBit(bool ASecond, int32_t X, int32_t Y, int32_t AInk) {
  CheckXY(X, Y);
  X = MapX(X);
  uint8_t& b = ByteAt(PixelBase(ASecond) + LineOffset(Y) + size_t(X >> 3));
  const auto mask = static_cast<uint8_t>(0x80 >> (X & 7));
  b = AInk != 0 ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

// Rejects cell columns outside 0..31 and negative rows, and mirrors the column as 31 - x. It
// returns a writable reference into the buffer even though the method is const.
uint8_t& TCvZxSpectrumGigascreenScreen::AttrByte(bool ASecond, int32_t ACellX, int32_t ACellY) const {
  if (ACellX < 0 || ACellX > 31 || ACellY < 0) RaiseInternalError();
  const int32_t cx = Mirrored() ? 31 - ACellX : ACellX;
  return ByteAt(AttrOffset(ASecond, cx, ACellY));
}

// The first-frame accessors pass false and the second-frame accessors true to the shared helpers.
int32_t TCvZxSpectrumGigascreenScreen::GetPixel(int32_t X, int32_t Y) const { return GetBit(false, X, Y); }
void TCvZxSpectrumGigascreenScreen::SetPixel(int32_t X, int32_t Y, int32_t AInk) { SetBit(false, X, Y, AInk); }
int32_t TCvZxSpectrumGigascreenScreen::GetPixel2(int32_t X, int32_t Y) const { return GetBit(true, X, Y); }
void TCvZxSpectrumGigascreenScreen::SetPixel2(int32_t X, int32_t Y, int32_t AInk) { SetBit(true, X, Y, AInk); }
int32_t TCvZxSpectrumGigascreenScreen::GetAttr(int32_t ACellX, int32_t ACellY) const {
  return AttrByte(false, ACellX, ACellY);
}
void TCvZxSpectrumGigascreenScreen::SetAttr(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  AttrByte(false, ACellX, ACellY) = static_cast<uint8_t>(AValue);
}
int32_t TCvZxSpectrumGigascreenScreen::GetAttr2(int32_t ACellX, int32_t ACellY) const {
  return AttrByte(true, ACellX, ACellY);
}
void TCvZxSpectrumGigascreenScreen::SetAttr2(int32_t ACellX, int32_t ACellY, int32_t AValue) {
  AttrByte(true, ACellX, ACellY) = static_cast<uint8_t>(AValue);
}

TCvZxSpectrumGigascreenGrayScreen::TCvZxSpectrumGigascreenGrayScreen(std::span<uint8_t> ABuffer,
                                                                     TCvColorUsage AColorUsage)
    : TCvScreen2(ZxScreenWidth, ZxScreenHeight, ABuffer) {
  // Both screens must fit, each with its own attribute area.
  if (ABuffer.size() < size_t(2 * ZxScreenSize)) RaiseInternalError();
  // In the ZX attribute byte bit 6 is BRIGHT, bits 3..5 paper and 0..2 ink, so 0x07 is white ink
  // on black paper and 0x47 is the same with BRIGHT set. This matches the two gray levels chosen
  // in the engine's Convert.
  const uint8_t attr = AColorUsage == TCvColorUsage::cuDarkOnly ? 0x07 : 0x47;
  std::fill_n(ABuffer.begin() + ZxAttrOffset, ZxAttrSize, attr);
  std::fill_n(ABuffer.begin() + ZxScreenSize + ZxAttrOffset, ZxAttrSize, attr);
}

void TCvZxSpectrumGigascreenGrayScreen::SetPixel(int32_t X, int32_t Y, int32_t AValue) {
  CheckXY(X, Y);
  X = MapX(X);
  // ZX line offsets are multiples of 32 and X >> 3 is at most 31, so OR gives the same result as
  // addition here.
  const size_t offset = size_t(ZxLineOffset(Y) | (X >> 3));
  const auto mask = static_cast<uint8_t>(0x80 >> (X & 7));
  uint8_t& b1 = ByteAt(offset);
  uint8_t& b2 = ByteAt(offset + ZxScreenSize);
  // The value holds two bits, 0..3: bit 1 lights the first screen and bit 0 the second, e.g. 2
  // lights only the first.
  b1 = (AValue & 2) ? static_cast<uint8_t>(b1 | mask) : static_cast<uint8_t>(b1 & ~mask);
  b2 = (AValue & 1) ? static_cast<uint8_t>(b2 | mask) : static_cast<uint8_t>(b2 & ~mask);
}

TCvZxSpectrumMultiGigascreenScreen::TCvZxSpectrumMultiGigascreenScreen(std::span<uint8_t> ABuffer,
                                                                       int32_t ACellHeight,
                                                                       const TCvPalette256* APairPalette,
                                                                       int32_t AFillColor, size_t AFileSize)
    : TCvZxSpectrumGigascreenScreen(ABuffer), FAttrSize(size_t(192 / std::max(ACellHeight, 1)) * 32) {
  // The height must be 8, 4, 2 or 1, the pair palette must have 256 entries, and the buffer must
  // reach AFileSize when given, else FileSize for that height.
  if ((ACellHeight != 8 && ACellHeight != 4 && ACellHeight != 2 && ACellHeight != 1) || !APairPalette ||
      APairPalette->Count() != 256 || ABuffer.size() < (AFileSize ? AFileSize : FileSize(ACellHeight)))
    RaiseInternalError();
  TCvPalette256 dark;
  // The border can only be a dark colour, so the fill colour, packed as 0xRRGGBB, is matched
  // against the eight dark diagonal entries.
  for (int32_t i = 0; i < 8; ++i) dark.AddLinRGB(APairPalette->GetLinRGB(i * 17));
  const TCvStdRGBColor fill = StdRGBColor(static_cast<uint8_t>(AFillColor >> 16), static_cast<uint8_t>(AFillColor >> 8),
                                          static_cast<uint8_t>(AFillColor));
  const int32_t border = dark.FindNearestStdRGB(fill);
  WriteMultiArtistHeader(ABuffer.first(ZxMultiArtistHeaderSize), static_cast<uint8_t>(ACellHeight),
                         static_cast<uint8_t>(border));
}

void TCvZxSpectrumMultiGigascreenScreen::CopyFromGigascreen(TCvZxSpectrumGigascreenScreen& AScreen) {
  // The source's mirroring is switched off and left off. This screen's own setting is restored
  // after the copy, so the data is copied unmirrored.
  AScreen.SetMirrored(false);
  const bool mirrored = Mirrored();
  SetMirrored(false);
  for (int32_t y = 0; y < ZxScreenHeight; ++y)
    for (int32_t x = 0; x < ZxScreenWidth; ++x) {
      SetPixel(x, y, AScreen.GetPixel(x, y));
      SetPixel2(x, y, AScreen.GetPixel2(x, y));
    }
  // Copies 24 rows of 32 attributes per frame, one per 8x8 cell of the source.
  for (int32_t cy = 0; cy < 24; ++cy)
    for (int32_t cx = 0; cx < 32; ++cx) {
      SetAttr(cx, cy, AScreen.GetAttr(cx, cy));
      SetAttr2(cx, cy, AScreen.GetAttr2(cx, cy));
    }
  SetMirrored(mirrored);
}

TCvZxSpectrumBWGigascreenScreen::TCvZxSpectrumBWGigascreenScreen(std::span<uint8_t> ABuffer)
    : TCvScreen2(ZxScreenWidth, ZxScreenHeight, ABuffer) {
  // This layout has only two bitmaps and no attribute areas.
  if (ABuffer.size() < size_t(2 * ZxBitmapSize)) RaiseInternalError();
}

void TCvZxSpectrumBWGigascreenScreen::SetPixel(int32_t X, int32_t Y, int32_t AValue) {
  CheckXY(X, Y);
  X = MapX(X);
  const size_t offset = size_t(ZxLineOffset(Y) | (X >> 3));
  const auto mask = static_cast<uint8_t>(0x80 >> (X & 7));
  // A set bit is black; the preview's second frame is stored first.
  uint8_t& first = ByteAt(offset);
  uint8_t& second = ByteAt(offset + ZxBitmapSize);
  // Bits are inverted because a set bit is black: value bit 0 goes to the first stored block and
  // bit 1 to the second. E.g. value 1 clears the bit in the first block and sets it in the second.
  first = (AValue & 1) ? static_cast<uint8_t>(first & ~mask) : static_cast<uint8_t>(first | mask);
  second = (AValue & 2) ? static_cast<uint8_t>(second & ~mask) : static_cast<uint8_t>(second | mask);
}

// ---------------------------------------------------------------------------
// TCvZxSpectrumGigascreenImage

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigascreenImage::Convert(const std::atomic<bool>* AAbort,
                                                                 TCvDestEngineOptions& AOptions,
                                                                 TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  // All per-conversion state must be in place before the base Convert runs, because cell jobs read
  // it.
  FGigaScreen = dynamic_cast<TCvCellGigaScreen*>(AScreen);
  FPairPalette = AOptions.GetPalette();
  if (!FGigaScreen || !FPairPalette || FPairPalette->Count() != 256) RaiseInternalError();
  FColorUsage = AOptions.ColorUsage();
  // Safe mode restricts the candidates to the same attribute in both frames.
  FSameAttributes = AOptions.SafeMode();
  FBasePalette.Clear();
  // The 16 base colours are the diagonal pair entries, each colour shown in both frames.
  for (int32_t i = 0; i < 16; ++i) FBasePalette.AddLinRGB(FPairPalette->GetLinRGB(i * 17));
  // Filled before any pool job reads them.
  FBasePalette.FillCaches();
  FPairPalette->FillCaches();
  std::unique_ptr<TCvBitmap> result;
  // The list pointer and frame pointers are cleared on both success and failure, so none of them
  // outlive this conversion.
  try {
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

void TCvZxSpectrumGigascreenImage::Prepare() {
  // The luminance cap applies only to error-diffused conversions with a dark-only usage; it is set
  // to pair 119.
  if (FOrdered) return;
  if (FColorUsage != TCvColorUsage::cuDarkOnly && FColorUsage != TCvColorUsage::cuDarkOnlyForceBright) return;
  // Dark cells show nothing brighter than dark white in both frames.
  LimitLuminance(FPairPalette->PColors(7 * 16 + 7)->GetLuminance());
}

std::unique_ptr<TCvCellPaletteList> TCvZxSpectrumGigascreenImage::CreatePaletteList() {
  auto list = std::make_unique<TCvZxSpectrumGigascreenPaletteList>(FColorUsage, FPairPalette, FSameAttributes);
  // Ownership goes to the caller; the raw pointer is kept for CreateBitmap and WriteCell until
  // Convert clears it.
  FGigaList = list.get();
  return list;
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigascreenImage::CreateBitmap() {
  // CreatePaletteList must have run first, since the bitmap uses the list's union palette.
  if (!FGigaList) RaiseInternalError();
  return CreateFramedBitmap(FGigaList->UnionPalette());
}

// Everything a cell keeps while it is written lives on the stack, so cells
// written from different threads share nothing but their own bytes.
void TCvZxSpectrumGigascreenImage::WriteCell(TCvBitmap* ABitmap, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                                             TCvCellPalette* ACellPalette, const TCvLinRGBColor* AFactor) {
  const auto* cand = dynamic_cast<const TCvZxSpectrumGigascreenPalette*>(ACellPalette);
  if (!cand || !ABitmap || !FGigaScreen || !FGigaList || !FFrame1 || !FFrame2) RaiseInternalError();
  TCvCellGigaScreen& screen = *FGigaScreen;
  const bool forceBright = FColorUsage == TCvColorUsage::cuDarkOnlyForceBright;
  screen.SetAttr(ACellX, ACellY, ZxAttrFromPair(cand->Paper1(), cand->Ink1(), forceBright));
  screen.SetAttr2(ACellX, ACellY, ZxAttrFromPair(cand->Paper2(), cand->Ink2(), forceBright));

  // A candidate has at most four mixes, one per two-bit code; each is looked up once in the union
  // palette, not per pixel.
  const TCvCellColors colors(*cand);
  std::array<int32_t, 4> unionIndex{};
  std::array<TCvStdRGBColor, 4> mixRGB{};
  for (int32_t i = 0; i < colors.Count(); ++i) {
    mixRGB[size_t(i)] = cand->Color(i).GetStdRGB();
    unionIndex[size_t(i)] = FGigaList->UnionPalette()->IndexOfStdRGB(mixRGB[size_t(i)]);
  }
  // f1 and f2 collect the distinct base colours each frame shows, and mixed collects the distinct
  // mixes used. pixelMix keeps each pixel's mix so the cell can be re-encoded after a collapse.
  TSmallSet<TCvStdRGBColor> f1, f2, mixed;
  const int32_t w = ARect.Width();
  std::vector<TCvStdRGBColor> pixelMix(size_t(w) * size_t(ARect.Height()));
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      TCvColor* p = GetPixels(x, y);
      const TCvLinRGBColor c = p->GetLinRGB();
      const int32_t i = FGray ? colors.NearestLuminance(LuminanceOf(c)) : colors.Nearest(c);
      // Bit 1 of the code selects ink in frame 1 and bit 0 ink in frame 2, e.g. code 2 is frame-1
      // ink over frame-2 paper.
      const int32_t code = cand->Code(i);
      screen.SetPixel(x, y, (code >> 1) & 1);
      screen.SetPixel2(x, y, code & 1);
      f1.Add(FBasePalette.GetStdRGB((code & 2) ? cand->Ink1() : cand->Paper1()));
      f2.Add(FBasePalette.GetStdRGB((code & 1) ? cand->Ink2() : cand->Paper2()));
      mixed.Add(mixRGB[size_t(i)]);
      pixelMix[size_t(y - ARect.Top) * size_t(w) + size_t(x - ARect.Left)] = mixRGB[size_t(i)];
      const TCvLinRGBColor chosen = colors.LinRGB(i);
      p->SetLinRGB(chosen);
      ABitmap->SetPixel(x, y, unionIndex[size_t(i)]);
      // The error is scaled by FStrength and spread only when a factor is given.
      if (AFactor)
        DiffuseCellErrorRGB(x, y, FDitherMethod,
                            {(c.R - chosen.R) * FStrength, (c.G - chosen.G) * FStrength, (c.B - chosen.B) * FStrength},
                            *AFactor);
    }

  // Picture coordinates of the cell and of its pixels.
  const bool mirrored = Mirrored();
  // Parity below uses picture coordinates, so the checkerboards stay fixed when the output is
  // mirrored.
  const int32_t cellX = mirrored ? FCellsAcross - 1 - ACellX : ACellX;
  const auto pictureX = [&](int32_t x) { return mirrored ? Width() - 1 - x : x; };

  // Collapse: one attribute for both screens where the used colours allow.
  const auto number = [&](const TCvStdRGBColor& C) { return FBasePalette.IndexOfStdRGB(C); };
  // If one set holds two colours and the other one colour, the single colour is moved into f1, so
  // one branch below covers both frame orders.
  if (f1.Count == 2 && f2.Count == 1) std::swap(f1, f2);
  bool changed = false;
  int32_t a1 = 0, b1 = 0;  // the pair for both screens
  const uint32_t mixKey = mixed.Count == 1 ? KeyOf(mixed.Items[0]) : 0;
  // Index 7 is pair (0, 7). A cell showing only that mix becomes black paper with dark white ink
  // in both frames, drawn as a chessboard.
  if (mixed.Count == 1 && FColorUsage != TCvColorUsage::cuBrightOnly &&
      mixed.Items[0] == FPairPalette->GetStdRGB(7) && !FPairPalette->PColors(7)->Skip) {
    changed = true, a1 = 0, b1 = 7;
  } else if (mixed.Count == 1 && mixKey == KeyOf(FPairPalette->GetStdRGB(15))) {
    if (FColorUsage != TCvColorUsage::cuBrightOnly && FBasePalette.GetStdRGB(7) == mixed.Items[0]) {
      changed = true, a1 = 0, b1 = 7;
    } else if (FPairPalette->PColors(8 * 16 + 15)->Skip) {
      const int32_t b = number(f2.Items[0]);
      const int32_t a = Normalise(number(f1.Items[0]), b);
      if (a != b) changed = true, a1 = a, b1 = b;
    } else {
      changed = true, a1 = 8, b1 = 15;
    }
  } else if (f1.Count == 1 && f2.Count == 1) {
    const int32_t b = number(f2.Items[0]);
    const int32_t a = Normalise(number(f1.Items[0]), b);
    if (a != b && IsBright(a) == IsBright(b)) changed = true, a1 = a, b1 = b;
  } else if (f1.Count == 1 && f2.Count == 2) {
    int32_t lo = number(f2.Items[0]), hi = number(f2.Items[1]);
    if (lo > hi) std::swap(lo, hi);
    lo = Normalise(lo, hi);
    const int32_t a = Normalise(number(f1.Items[0]), lo);
    if (a == lo || a == hi) changed = true, a1 = lo, b1 = hi;
  } else if (f1.Count == 2 && f2.Count == 2) {
    int32_t lo1 = number(f1.Items[0]), hi1 = number(f1.Items[1]);
    int32_t lo2 = number(f2.Items[0]), hi2 = number(f2.Items[1]);
    if (lo1 > hi1) std::swap(lo1, hi1);
    if (lo2 > hi2) std::swap(lo2, hi2);
    lo1 = Normalise(lo1, hi1);
    lo2 = Normalise(lo2, hi2);
    if (IsBright(lo1) == IsBright(lo2) && lo1 == lo2 && hi1 == hi2) changed = true, a1 = lo1, b1 = hi1;
  }
  if (changed) {
    if (a1 > b1) std::swap(a1, b1);
    // Lists the mixes the pair can show when it is used in both frames.
    const TCvCellMixes spare = TCvZxSpectrumGigascreenPalette::ComputeMixes(FPairPalette, a1, b1, a1, b1);
    // Without a colour to encode with, the cell keeps its candidate.
    if (spare.Count == 0) changed = false;
    if (changed) {
      const uint8_t attr = ZxAttrFromPair(a1, b1, forceBright);
      screen.SetAttr(ACellX, ACellY, attr);
      screen.SetAttr2(ACellX, ACellY, attr);
      for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
        for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
          const TCvStdRGBColor& c = pixelMix[size_t(y - ARect.Top) * size_t(w) + size_t(x - ARect.Left)];
          // The exact colour, or failing that the nearest one.
          int32_t k = -1;
          double best = 0.0;
          // Squared RGB distance picks the nearest spare mix; the loop stops at an exact match,
          // and ties keep the first.
          for (int32_t j = 0; j < spare.Count && (k < 0 || best > 0.0); ++j) {
            const TCvStdRGBColor& s = spare.StdRGB[size_t(j)];
            const double d = double(s.R - c.R) * (s.R - c.R) + double(s.G - c.G) * (s.G - c.G) +
                             double(s.B - c.B) * (s.B - c.B);
            if (k < 0 || d < best) k = j, best = d;
          }
          const int32_t code = spare.Codes[size_t(k)];
          // Code 3 lights the pixel in both frames and code 0 in neither.
          int32_t bit1 = code == 3 ? 1 : 0, bit2 = bit1;
          if (code == 1 || code == 2) {
            // Half the pixels lit in each screen, alternating like a chessboard.
            const bool even = ((pictureX(x) + y) & 1) == 0;
            bit1 = even ? 1 : 0;
            bit2 = even ? 0 : 1;
          }
          screen.SetPixel(x, y, bit1);
          screen.SetPixel2(x, y, bit2);
        }
    }
  }

  // Balance: a cell with two different attributes puts its darker screen
  // first or second in a checkerboard, so each screen carries about half
  // the brightness.
  const TCvAttrColor colourOf = [](int32_t AAttr, int32_t ABit) {
    return ABit ? ZxAttrInk(uint8_t(AAttr)) : ZxAttrPaper(uint8_t(AAttr));
  };
  // Collapsed cells are skipped. Otherwise even cells, with (x + y) even, want frame 1 darker and
  // odd cells frame 2 darker; e.g. cell (3, 5) is even, so s1 = 0.6 and s2 = 0.4 swaps. Near-equal
  // sums within 1e-5 are left alone.
  if (!changed) {
    double s1 = 0.0, s2 = 0.0;
    CvCellFrameGrays(screen, ACellX, ACellY, ARect, FBasePalette, colourOf, s1, s2);
    const bool evenCell = ((cellX + ACellY) & 1) == 0;
    const bool wrong = evenCell ? !(s1 < s2) : !(s1 > s2);
    if (std::abs(s1 - s2) > 0.00001 && wrong) CvSwapCellFrames(screen, ACellX, ACellY, ARect);
  }
  // Both frames are stored for the preview, whether or not the cell was changed.
  CvStoreCellFrames(screen, ACellX, ACellY, ARect, colourOf, mirrored, *FFrame1, *FFrame2);
}

// ---------------------------------------------------------------------------
// Options

TCvZxSpectrumGigascreenEngineOptions::TCvZxSpectrumGigascreenEngineOptions() {
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetLinearCalculation(true);
  SetMaxFlickering(100);
  SetCellMethod(TCvCellMethod::cmV2);
}

void TCvZxSpectrumGigascreenEngineOptions::UpdatePalette() {
  // It returns while UpdateCount is above zero and otherwise switches the flicker palette on.
  if (UpdateCount() > 0) return;
  SetZxFlickerPalette(true);
}

TCvZxSpectrumBWGigascreenEngineOptions::TCvZxSpectrumBWGigascreenEngineOptions() {
  SetPaletteType(TCvPaletteType::ptColoredLinear);
  SetPaletteMode(TCvPaletteMode::pmColor);
  SetLinearCalculation(true);
  SetErrorDiffusion(90);
}

// ---------------------------------------------------------------------------
// Engines

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumGigascreenEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumGigascreenEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumGigascreenEngine::Convert(const std::atomic<bool>* ACancel,
                                                                  const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                  const TCvPalette256*, TCvDestEngineOptions* AOptions,
                                                                  TCvDestProgress* AProgress,
                                                                  std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  // The stream holds two complete screens, each with bitmap and attributes.
  TCvStream& img = *AStreams->Add("img", 2 * ZxScreenSize);
  // The flicker palette is switched off here and switched back on just before the normal return.
  AOptions->SetZxFlickerPalette(false);
  const bool gray = AOptions->PaletteMode() == TCvPaletteMode::pmGray;
  AOptions->SetGrayPalette(gray);
  const TCvPalette256* pairs = AOptions->GetPalette();

  std::unique_ptr<TCvBitmap> result;
  // Gray without both brightnesses is dithered per pixel between two levels per screen, with no
  // cell search.
  if (gray && AOptions->ColorUsage() != TCvColorUsage::cuDarkAndBright) {
    // Two levels per screen: black and the white the usage allows.
    TCvPalette256 two;
    two.AddLinRGB(pairs->GetLinRGB(0));
    // Pair 119 is dark white in both frames, and 255 is pair (15, 15), bright white in both.
    two.AddLinRGB(pairs->GetLinRGB(AOptions->ColorUsage() == TCvColorUsage::cuDarkOnly ? 7 * 16 + 7 : 255));
    TCvPalette256 mixes;
    mixes.BuildMixes(&two, 100, 0);
    mixes.FillCaches();
    std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
    TCvZxSpectrumGigascreenGrayScreen screen(StreamBytes(img), AOptions->ColorUsage());
    result = image->DitherFlickerTwoColors(ACancel, *AOptions, &screen, &mixes, 0, 1);
  } else {
    // Cells are 8 pixels wide and as tall as the options set.
    TCvZxSpectrumGigascreenImage image(8, AOptions->GetCellHeight(), ABitmap32, AOptions);
    TCvZxSpectrumGigascreenScreen screen(StreamBytes(img));
    result = image.Convert(ACancel, *AOptions, AProgress, &screen);
  }

  // The finished img bytes are read again as a gigascreen screen and copied into an 8-high
  // multi-gigascreen stream, whose border comes from the fill colour.
  TCvZxSpectrumGigascreenScreen imgScreen(StreamBytes(img));
  TCvStream& mg8 = *AStreams->Add("mg8", TCvZxSpectrumMultiGigascreenScreen::FileSize(8));
  TCvZxSpectrumMultiGigascreenScreen mgScreen(StreamBytes(mg8), 8, pairs, AOptions->FillColor());
  mgScreen.CopyFromGigascreen(imgScreen);
  AOptions->SetZxFlickerPalette(true);
  return result;
}

std::unique_ptr<TCvDestEngineOptions> TCvZxSpectrumBWGigascreenEngine::CreateOptions() {
  return TCvDestEngineOptions::Create<TCvZxSpectrumBWGigascreenEngineOptions>();
}

std::unique_ptr<TCvBitmap> TCvZxSpectrumBWGigascreenEngine::Convert(const std::atomic<bool>* ACancel,
                                                                    const TBitmap32& ABitmap32, const TCvPalette256*,
                                                                    const TCvPalette256*,
                                                                    TCvDestEngineOptions* AOptions, TCvDestProgress*,
                                                                    std::unique_ptr<TCvStreamList>& AStreams) const {
  if (!AOptions) RaiseInternalError();
  AStreams = std::make_unique<TCvStreamList>();
  std::unique_ptr<TCvImage> image = TCvImage::CreateFromBitmap32(ABitmap32, AOptions);
  // The lcm stream holds two bitmaps and no attributes.
  TCvZxSpectrumBWGigascreenScreen screen(StreamBytes(*AStreams->Add("lcm", 2 * ZxBitmapSize)));
  return image->DitherFlickerBW(ACancel, *AOptions, &screen);
}

}  // namespace CvSavePlatformZxSpectrumGigascreen
