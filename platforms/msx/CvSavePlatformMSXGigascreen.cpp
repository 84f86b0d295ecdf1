#include "platforms/msx/CvSavePlatformMSXGigascreen.h"

#include <algorithm>
#include <bitset>
#include <mutex>
#include <cmath>
#include <set>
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

uint32_t KeyOf(const TCvStdRGBColor& C) { return (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | uint32_t(C.B); }

size_t CellOffset(int32_t X, int32_t Y) { return size_t((Y % 8) + (Y / 8) * 128 + (X / 8) * 8); }

// The mixes of one colour choice, without a palette object: the list tries
// about 14400 choices and keeps few.
struct TMixes {
  int32_t Count = 0;
  std::array<TCvLinRGBColor, 4> Colors{};
  std::array<TCvStdRGBColor, 4> StdRGB{};
  std::array<int32_t, 4> Codes{};
  std::array<uint32_t, 4> Keys{};  // ascending, Count of them
};

TMixes ComputeMixes(const TCvPalette256* AMixPalette, int32_t APaper1, int32_t AInk1, int32_t APaper2,
                    int32_t AInk2) {
  for (const int32_t c : {APaper1, AInk1, APaper2, AInk2})
    if (c < 0 || c > 15) RaiseInternalError();
  TMixes m;
  const std::array<std::pair<int32_t, int32_t>, 4> pairs{
      {{APaper1, APaper2}, {APaper1, AInk2}, {AInk1, APaper2}, {AInk1, AInk2}}};
  for (int32_t code = 0; code < 4; ++code) {
    const TCvColor& mix = *AMixPalette->PColors(pairs[size_t(code)].first * 16 + pairs[size_t(code)].second);
    if (mix.Skip) continue;
    const TCvStdRGBColor rgb = mix.GetStdRGB();
    const uint32_t key = KeyOf(rgb);
    if (std::find(m.Keys.begin(), m.Keys.begin() + m.Count, key) != m.Keys.begin() + m.Count) continue;
    m.Colors[size_t(m.Count)] = mix.GetLinRGB();
    m.StdRGB[size_t(m.Count)] = rgb;
    m.Codes[size_t(m.Count)] = code;
    m.Keys[size_t(m.Count)] = key;
    ++m.Count;
  }
  std::sort(m.Keys.begin(), m.Keys.begin() + m.Count);
  return m;
}

// Small sets of distinct colour numbers, in order of arrival.
struct TNumberSet {
  std::array<int32_t, 4> Items{};
  int32_t Count = 0;
  void Add(int32_t A) {
    for (int32_t i = 0; i < Count; ++i)
      if (Items[size_t(i)] == A) return;
    if (Count < 4) Items[size_t(Count++)] = A;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Cell palettes and their list

TCvMSXScr2GigascreenPalette::TCvMSXScr2GigascreenPalette(const TCvPalette256* AMixPalette)
    : FMixPalette(AMixPalette) {
  if (!AMixPalette || AMixPalette->Count() != 256) RaiseInternalError();
}

void TCvMSXScr2GigascreenPalette::SetColors(int32_t APaper1, int32_t AInk1, int32_t APaper2, int32_t AInk2) {
  const TMixes m = ComputeMixes(FMixPalette, APaper1, AInk1, APaper2, AInk2);
  FPaper1 = APaper1;
  FInk1 = AInk1;
  FPaper2 = APaper2;
  FInk2 = AInk2;
  TCvPalette256* p = Palette();
  p->Clear();
  for (int32_t i = 0; i < m.Count; ++i) p->AddLinRGB(m.Colors[size_t(i)]);
  FCodes = m.Codes;
  FKeys = m.Keys;
  // Candidates are read by pool threads during the search.
  p->FillCaches();
}

bool TCvMSXScr2GigascreenPalette::SameColors(const TCvMSXScr2GigascreenPalette& AOther) const {
  const int32_t n = Palette()->Count();
  return n == AOther.Palette()->Count() && std::equal(FKeys.begin(), FKeys.begin() + n, AOther.FKeys.begin());
}

TCvMSXScr2GigascreenPaletteList::TCvMSXScr2GigascreenPaletteList(const TCvPalette256* AMixPalette) {
  if (!AMixPalette || AMixPalette->Count() != 256) RaiseInternalError();
  AMixPalette->FillCaches();
  struct TItem {
    TMixes Mixes;
    std::array<int32_t, 4> Colors;
  };
  std::vector<TItem> items;
  // A set of colours is known by its count and sorted keys; the first
  // choice that gives it stays, as a pairwise comparison would keep it.
  std::set<std::array<uint32_t, 5>> seen;
  for (int32_t p1 = 1; p1 <= 15; ++p1)
    for (int32_t i1 = p1; i1 <= 15; ++i1)
      for (int32_t p2 = 15; p2 >= 1; --p2)
        for (int32_t i2 = 15; i2 >= p2; --i2) {
          const TMixes m = ComputeMixes(AMixPalette, p1, i1, p2, i2);
          if (m.Count == 0) continue;
          std::array<uint32_t, 5> id{uint32_t(m.Count), 0, 0, 0, 0};
          std::copy(m.Keys.begin(), m.Keys.begin() + m.Count, id.begin() + 1);
          if (!seen.insert(id).second) continue;
          items.push_back({m, {p1, i1, p2, i2}});
        }
  std::stable_sort(items.begin(), items.end(),
                   [](const TItem& A, const TItem& B) { return A.Mixes.Count > B.Mixes.Count; });
  // A set whose colours a richer one also offers can never do better. Every
  // proper subset of every set is recorded once, so a set is dropped when it
  // is among them: the same sets a pairwise search would drop.
  std::set<std::array<uint32_t, 5>> subsets;
  for (const TItem& item : items) {
    const int32_t n = item.Mixes.Count;
    for (uint32_t mask = 1; mask + 1 < (1u << n); ++mask) {
      std::array<uint32_t, 5> id{0, 0, 0, 0, 0};
      for (int32_t k = 0; k < n; ++k)
        if (mask & (1u << k)) id[size_t(1 + id[0]++)] = item.Mixes.Keys[size_t(k)];
      subsets.insert(id);
    }
  }
  std::vector<bool> removed(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    std::array<uint32_t, 5> id{uint32_t(items[i].Mixes.Count), 0, 0, 0, 0};
    std::copy(items[i].Mixes.Keys.begin(), items[i].Mixes.Keys.begin() + items[i].Mixes.Count, id.begin() + 1);
    removed[i] = subsets.count(id) != 0;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (removed[i]) continue;
    const TItem& item = items[i];
    for (int32_t k = 0; k < item.Mixes.Count; ++k) FUnion.IndexOfOrAddStdRGB(item.Mixes.StdRGB[size_t(k)]);
    auto candidate = std::make_unique<TCvMSXScr2GigascreenPalette>(AMixPalette);
    candidate->SetColors(item.Colors[0], item.Colors[1], item.Colors[2], item.Colors[3]);
    Add(std::move(candidate));
  }
  FUnion.SortByLuminance(0);
  FUnion.FillCaches();
}

// ---------------------------------------------------------------------------
// Screen

TCvMSXScr2GigascreenScreen::TCvMSXScr2GigascreenScreen(std::span<uint8_t> AData)
    : TCvCellGigaScreen(GigaWidth, GigaHeight, AData) {
  if (AData.size() != size_t(FileSize)) RaiseInternalError();
  std::fill(AData.begin(), AData.end(), uint8_t(0));
  AData[0] = 16;
  AData[1] = 24;
}

int32_t TCvMSXScr2GigascreenScreen::GetBit(size_t ABase, int32_t X, int32_t Y) const {
  CheckXY(X, Y);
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
  if (ACellX < 0 || ACellX > 15 || ACellY < 0 || ACellY >= GigaHeight) RaiseInternalError();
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
    if (cache.List && cache.Mixes == mixes) list = std::move(cache.List);
  }
  if (!list) list = std::make_unique<TCvMSXScr2GigascreenPaletteList>(FMixPalette);
  FGigaList = static_cast<const TCvMSXScr2GigascreenPaletteList*>(list.get());
  return list;
}

void TCvMSXScr2GigascreenImage::FreePaletteList(std::unique_ptr<TCvCellPaletteList> AList) {
  if (!AList) return;
  // The candidates keep a pointer to the mix palette they were made from,
  // which is read only while the list is built.
  TListCache& cache = ListCache();
  const std::lock_guard<std::mutex> guard(cache.Lock);
  cache.Mixes = MixSetOf(*FMixPalette);
  cache.List = std::move(AList);
}

std::unique_ptr<TCvBitmap> TCvMSXScr2GigascreenImage::CreateBitmap() {
  if (!FGigaList) RaiseInternalError();
  auto bitmap = std::make_unique<TCvBitmap8>(Width(), Height(), FGigaList->UnionPalette());
  FFrame1 = bitmap->AddFrame(&FBasePalette);
  FFrame2 = bitmap->AddFrame(&FBasePalette);
  return bitmap;
}

void TCvMSXScr2GigascreenImage::DitherCell(TCvBitmap* ABitmap, TCvCellScreen*, int32_t ACellX, int32_t ACellY,
                                           const TRect& ARect, TCvCellPalette* ACellPalette,
                                           const TCvLinRGBColor& AFactor) {
  WriteCell(ABitmap, ACellX, ACellY, ARect, ACellPalette, &AFactor);
}

void TCvMSXScr2GigascreenImage::MapCell(TCvBitmap* ABitmap, TCvCellScreen*, int32_t ACellX, int32_t ACellY,
                                        const TRect& ARect, TCvCellPalette* ACellPalette) {
  WriteCell(ABitmap, ACellX, ACellY, ARect, ACellPalette, nullptr);
}

// Everything a cell keeps while it is written lives on the stack, so cells
// written from different threads share nothing but their own bytes.
void TCvMSXScr2GigascreenImage::WriteCell(TCvBitmap* ABitmap, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                                          TCvCellPalette* ACellPalette, const TCvLinRGBColor* AFactor) {
  const auto* cand = dynamic_cast<const TCvMSXScr2GigascreenPalette*>(ACellPalette);
  if (!cand || !ABitmap || !FGigaScreen || !FGigaList || !FFrame1 || !FFrame2) RaiseInternalError();
  TCvMSXScr2GigascreenScreen& screen = *FGigaScreen;
  screen.SetAttr(ACellX, ACellY, (cand->Ink1() << 4) | cand->Paper1());
  screen.SetAttr2(ACellX, ACellY, (cand->Ink2() << 4) | cand->Paper2());

  const TCvCellColors colors(cand->Palette());
  std::array<int32_t, 4> unionIndex{};
  for (int32_t i = 0; i < colors.Count(); ++i)
    unionIndex[size_t(i)] = FGigaList->UnionPalette()->IndexOfStdRGB(cand->Palette()->GetStdRGB(i));
  TNumberSet f1, f2;
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      CheckAbort(FAbort);
      TCvColor* p = GetPixels(x, y);
      const TCvLinRGBColor c = p->GetLinRGB();
      const int32_t i = colors.Nearest(c);
      const int32_t code = cand->Code(i);
      screen.SetPixel(x, y, (code >> 1) & 1);
      screen.SetPixel2(x, y, code & 1);
      f1.Add((code & 2) ? cand->Ink1() : cand->Paper1());
      f2.Add((code & 1) ? cand->Ink2() : cand->Paper2());
      const TCvLinRGBColor chosen = colors.LinRGB(i);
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
  const auto pictureX = [&](int32_t x) { return toggle ? Width() - 1 - x : x; };

  if (f1.Count == 1 && f2.Count == 1 && f1.Items[0] != f2.Items[0]) {
    // One colour in each frame: every pixel shows their mix, so the two
    // colours alternate in a checkerboard between the frames instead.
    const int32_t lo = std::min(f1.Items[0], f2.Items[0]), hi = std::max(f1.Items[0], f2.Items[0]);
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
    const auto colourOf = [](int32_t AAttr, int32_t ABit) { return ABit ? (AAttr >> 4) & 15 : AAttr & 15; };
    const int32_t attr1 = screen.GetAttr(ACellX, ACellY), attr2 = screen.GetAttr2(ACellX, ACellY);
    double s1 = 0.0, s2 = 0.0;
    for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
      for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
        s1 += FBasePalette.GetLinGray(colourOf(attr1, screen.GetPixel(x, y)));
        s2 += FBasePalette.GetLinGray(colourOf(attr2, screen.GetPixel2(x, y)));
      }
    const bool oddCell = ((ACellX + ACellY) & 1) != 0;
    if (std::abs(s1 - s2) > 0.00001 && ((s1 > s2) != oddCell) != toggle) {
      screen.SetAttr(ACellX, ACellY, attr2);
      screen.SetAttr2(ACellX, ACellY, attr1);
      for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
        for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
          const int32_t b1 = screen.GetPixel(x, y);
          screen.SetPixel(x, y, screen.GetPixel2(x, y));
          screen.SetPixel2(x, y, b1);
        }
    }
  }
  const int32_t attr1 = screen.GetAttr(ACellX, ACellY), attr2 = screen.GetAttr2(ACellX, ACellY);
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      FFrame1->SetPixel(pictureX(x), y, screen.GetPixel(x, y) ? attr1 >> 4 : attr1 & 15);
      FFrame2->SetPixel(pictureX(x), y, screen.GetPixel2(x, y) ? attr2 >> 4 : attr2 & 15);
    }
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
  if (UpdateCount() > 0) return;
  TCvPalette256 tms;
  LoadTMS9918Palette(tms);
  TCvPalette256* mixes = GetPalette();
  mixes->BuildMixes(&tms, MaxFlickering(), 16);
  const bool gray = PaletteMode() == TCvPaletteMode::pmGray;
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
  const TCvPaletteMode mode = AOptions->PaletteMode();
  if (mode != TCvPaletteMode::pmGray && mode != TCvPaletteMode::pmColor) RaiseInternalError();
  AOptions->SetGrayPalette(mode == TCvPaletteMode::pmGray);
  TCvMSXScr2GigascreenImage image(8, 1, ABitmap32, AOptions);
  if (!AStreams) AStreams = std::make_unique<TCvStreamList>();
  TCvMSXScr2GigascreenScreen screen(StreamBytes(*AStreams->Add("si2", TCvMSXScr2GigascreenScreen::FileSize)));
  return image.Convert(ACancel, *AOptions, AProgress, &screen);
}

}  // namespace CvSavePlatformMSX
