/*
 * Turns a choice of two papers and two inks into the distinct mixes a two-frame cell can show,
 * wraps them as small candidates, and builds a pruned list of candidates with a union palette of
 * all their colours. CvComputeCellMixes is the single source of mixes. The list build calls it to
 * find distinct colour sets that no richer set contains, then each kept candidate calls it again
 * through SetColors. Sets are compared by their sorted $RRGGBB keys, so the codes that produced
 * the colours do not matter. The last three functions read or rewrite one cell of a two-frame
 * screen inside a rectangle given in scan coordinates.
 */
#include "reduction/CvCellMixPalette.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/CvExceptions.h"

namespace {

// Packs the sRGB bytes as $RRGGBB, so two colours have equal keys exactly when all three bytes
// match.
uint32_t KeyOf(const TCvStdRGBColor& C) { return (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | uint32_t(C.B); }

// A colour set by its count and sorted keys.
using TSetId = std::array<uint32_t, 5>;

// Entry 0 is the count and the unused tail stays zero, so sets of different sizes never compare
// equal and std::set orders ids by count first.
TSetId IdOf(const TCvCellMixes& AMixes) {
  TSetId id{uint32_t(AMixes.Count), 0, 0, 0, 0};
  std::copy(AMixes.Keys.begin(), AMixes.Keys.begin() + AMixes.Count, id.begin() + 1);
  return id;
}

}  // namespace

// ---------------------------------------------------------------------------
// Mixes

bool TCvCellMixes::SameColors(const TCvCellMixes& AOther) const {
  // Keys are sorted, so this compares the sets whatever codes produced the colours.
  return Count == AOther.Count && std::equal(Keys.begin(), Keys.begin() + Count, AOther.Keys.begin());
}

TCvCellMixes CvComputeCellMixes(const TCvPalette256* AMixPalette, TCvMixRepeat ARepeat, int32_t APaper1,
                                int32_t AInk1, int32_t APaper2, int32_t AInk2) {
  for (const int32_t c : {APaper1, AInk1, APaper2, AInk2})
    if (c < 0 || c > 15) RaiseInternalError();
  TCvCellMixes m;
  const std::array<std::pair<int32_t, int32_t>, 4> pairs{
      {{APaper1, APaper2}, {APaper1, AInk2}, {AInk1, APaper2}, {AInk1, AInk2}}};
  // Code c reads mix-palette entry first x 16 + second of pairs[c]: with paper1 2 and ink2 5, code
  // 1 reads entry 37.
  for (int32_t code = 0; code < 4; ++code) {
    const TCvColor& mix = *AMixPalette->PColors(pairs[size_t(code)].first * 16 + pairs[size_t(code)].second);
    if (mix.Skip) continue;
    const TCvLinRGBColor& lin = mix.GetLinRGB();
    const TCvStdRGBColor& rgb = mix.GetStdRGB();
    const uint32_t key = KeyOf(rgb);
    bool present = false;
    // Each new mix is checked only against those already kept, so the first code that gives a
    // colour keeps it.
    for (int32_t i = 0; i < m.Count && !present; ++i)
      present = ARepeat == TCvMixRepeat::mrSameLinear ? m.Colors[size_t(i)] == lin : m.Keys[size_t(i)] == key;
    if (present) continue;
    m.Colors[size_t(m.Count)] = lin;
    m.StdRGB[size_t(m.Count)] = rgb;
    m.Codes[size_t(m.Count)] = code;
    m.Keys[size_t(m.Count)] = key;
    ++m.Count;
  }
  // Only Keys are sorted; Colors, StdRGB and Codes stay in code order, so Keys[i] need not be the
  // key of Colors[i].
  std::sort(m.Keys.begin(), m.Keys.begin() + m.Count);
  return m;
}

// ---------------------------------------------------------------------------
// Candidates

TCvCellMixPalette::TCvCellMixPalette(const TCvPalette256* AMixPalette, TCvMixRepeat ARepeat)
    : TCvCellPalette(TSmall{}), FMixPalette(AMixPalette), FRepeat(ARepeat) {
  // CvComputeCellMixes reads entries up to 15 x 16 + 15 = 255.
  if (!AMixPalette || AMixPalette->Count() != 256) RaiseInternalError();
}

void TCvCellMixPalette::SetColors(int32_t APaper1, int32_t AInk1, int32_t APaper2, int32_t AInk2) {
  const TCvCellMixes m = CvComputeCellMixes(FMixPalette, FRepeat, APaper1, AInk1, APaper2, AInk2);
  FPaper1 = APaper1;
  FInk1 = AInk1;
  FPaper2 = APaper2;
  FInk2 = AInk2;
  std::array<TCvColor, 4> colors{};
  // Local colour i is the i-th distinct mix in code order, matching FCodes[i]; if every mix is
  // skipped the candidate has no colours.
  for (int32_t i = 0; i < m.Count; ++i) colors[size_t(i)].InitLinRGB(m.Colors[size_t(i)]);
  SetSmallColors(colors.data(), m.Count);
  FCodes = m.Codes;
  FKeys = m.Keys;
}

bool TCvCellMixPalette::SameColors(const TCvCellMixPalette& AOther) const {
  const int32_t n = ColorCount();
  return n == AOther.ColorCount() && std::equal(FKeys.begin(), FKeys.begin() + n, AOther.FKeys.begin());
}

bool TCvCellMixPalette::ContainsColors(const TCvCellMixPalette& AOther) const {
  // An AOther with no colours is contained in any candidate.
  const auto mine = FKeys.begin(), mineEnd = FKeys.begin() + ColorCount();
  for (int32_t i = 0; i < AOther.ColorCount(); ++i)
    if (std::find(mine, mineEnd, AOther.FKeys[size_t(i)]) == mineEnd) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Lists

void TCvCellMixPaletteList::Build(const TCvPalette256* AMixPalette, TCvMixRepeat ARepeat,
                                  const std::vector<TChoice>& AChoices, const TCreate& ACreate) {
  if (!AMixPalette || AMixPalette->Count() != 256) RaiseInternalError();
  // CvComputeCellMixes reads linear and sRGB values, which need the caches filled.
  AMixPalette->FillCaches();
  struct TItem {
    TCvCellMixes Mixes;
    TChoice Choice;
  };
  std::vector<TItem> items;
  // The first choice that gives a colour set stays, as comparing every new
  // set with those kept would decide.
  std::set<TSetId> seen;
  for (const TChoice& c : AChoices) {
    const TCvCellMixes m = CvComputeCellMixes(AMixPalette, ARepeat, c.Paper1, c.Ink1, c.Paper2, c.Ink2);
    // A choice whose mixes are all skipped gives no candidate.
    if (m.Count == 0 || !seen.insert(IdOf(m)).second) continue;
    items.push_back({m, c});
  }
  // The sort is stable, so sets with the same count keep the order of AChoices.
  std::stable_sort(items.begin(), items.end(),
                   [](const TItem& A, const TItem& B) { return A.Mixes.Count > B.Mixes.Count; });
  // Every proper subset of every set is recorded once: a set among them is
  // contained in a richer one, the sets a pairwise search would drop.
  std::set<TSetId> subsets;
  for (const TItem& item : items) {
    const int32_t n = item.Mixes.Count;
    // Masks 1 to 2^n - 2 are the non-empty proper subsets: for n = 3 that is masks 1..6, six
    // subsets. Keys are taken in ascending order, so each id is sorted like an IdOf id and can be
    // looked up with one.
    for (uint32_t mask = 1; mask + 1 < (1u << n); ++mask) {
      TSetId id{0, 0, 0, 0, 0};
      for (int32_t k = 0; k < n; ++k)
        if (mask & (1u << k)) id[size_t(1 + id[0]++)] = item.Mixes.Keys[size_t(k)];
      subsets.insert(id);
    }
  }
  for (const TItem& item : items) {
    // A proper subset is strictly smaller, so a set is dropped only when some larger listed set
    // holds all its colours.
    if (subsets.count(IdOf(item.Mixes)) != 0) continue;
    for (int32_t k = 0; k < item.Mixes.Count; ++k) FUnion.IndexOfOrAddStdRGB(item.Mixes.StdRGB[size_t(k)]);
    // The candidate recomputes its mixes in SetColors from the choice, using the mix palette and
    // repeat rule it was made with.
    std::unique_ptr<TCvCellMixPalette> candidate = ACreate();
    if (!candidate) RaiseInternalError();
    candidate->SetColors(item.Choice.Paper1, item.Choice.Ink1, item.Choice.Paper2, item.Choice.Ink2);
    Add(std::move(candidate));
  }
  // The union is sorted and cached only after every kept candidate has added its colours.
  FUnion.SortByLuminance(0);
  FUnion.FillCaches();
}

// ---------------------------------------------------------------------------
// Storing a cell

void CvCellFrameGrays(const TCvCellGigaScreen& AScreen, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                      const TCvPalette256& ABase, TCvAttrColor AColorOf, double& AGray1, double& AGray2) {
  const int32_t attr1 = AScreen.GetAttr(ACellX, ACellY), attr2 = AScreen.GetAttr2(ACellX, ACellY);
  // The sums start from zero, so the caller need not clear them.
  AGray1 = 0.0;
  AGray2 = 0.0;
  // ARect is half-open: rows Top..Bottom-1 and columns Left..Right-1.
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      AGray1 += ABase.GetLinGray(AColorOf(attr1, AScreen.GetPixel(x, y)));
      AGray2 += ABase.GetLinGray(AColorOf(attr2, AScreen.GetPixel2(x, y)));
    }
}

void CvSwapCellFrames(TCvCellGigaScreen& AScreen, int32_t ACellX, int32_t ACellY, const TRect& ARect) {
  const int32_t attr1 = AScreen.GetAttr(ACellX, ACellY), attr2 = AScreen.GetAttr2(ACellX, ACellY);
  // Attributes are swapped together with the bits, so each frame still shows its own colours and
  // only the two frames change places.
  AScreen.SetAttr(ACellX, ACellY, attr2);
  AScreen.SetAttr2(ACellX, ACellY, attr1);
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      const int32_t bit1 = AScreen.GetPixel(x, y);
      AScreen.SetPixel(x, y, AScreen.GetPixel2(x, y));
      AScreen.SetPixel2(x, y, bit1);
    }
}

void CvStoreCellFrames(const TCvCellGigaScreen& AScreen, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                       TCvAttrColor AColorOf, bool AMirrored, TCvBitmap& AFrame1, TCvBitmap& AFrame2) {
  const int32_t attr1 = AScreen.GetAttr(ACellX, ACellY), attr2 = AScreen.GetAttr2(ACellX, ACellY);
  for (int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (int32_t x = ARect.Left; x < ARect.Right; ++x) {
      // With a frame width of 256, scan column 0 is stored at picture column 255.
      const int32_t pictureX = AMirrored ? AFrame1.Width() - 1 - x : x;
      AFrame1.SetPixel(pictureX, y, AColorOf(attr1, AScreen.GetPixel(x, y)));
      AFrame2.SetPixel(pictureX, y, AColorOf(attr2, AScreen.GetPixel2(x, y)));
    }
}
