/*
 * Keeps an ordered list of up to 729 colours and answers palette queries over it: exact sRGB
 * lookup, nearest colour by CvLum-weighted squared distance in linear light, and nearest by
 * luminance. Adds, inserts and unique adds get their slot from AppendFresh or InsertSlot, which
 * raise ETooManyColors before anything changes, and then call Changed, which reaches the OnChange
 * handler only when no BeginUpdate is still open. Delete, MakeGray, the skip flags and the
 * black/white setters edit without an event. Unique adding matches exact sRGB bytes and counts
 * repeat hits in each entry's UsageCount.
 */
#include "core/CvPalette.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>
#include <utility>

#include "core/CvRound.h"

// Maps each 8-bit channel through CvSRGBToLinearTable and hands the linear colour to the palette's
// own FindNearest, so every palette kind is searched in linear light.
int32_t TCvPalette::FindNearestStdRGB(const TCvStdRGBColor& AColor) const {
  return FindNearest({CvSRGBToLinearTable[AColor.R], CvSRGBToLinearTable[AColor.G], CvSRGBToLinearTable[AColor.B]});
}

// Copies colours and names; the change handler belongs to the original's owner.
TCvPalette256::TCvPalette256(const TCvPalette256& AOther)
    : TCvPalette(),
      FFileName(AOther.FFileName),
      FName(AOther.FName),
      FAuto(AOther.FAuto),
      FCount(AOther.FCount),
      FColors(AOther.FColors) {}

// Copies everything but the change handler through Assign; the new palette has no handler yet, so
// Assign's Changed reaches nobody.
std::unique_ptr<TCvPalette> TCvPalette256::Clone() const {
  auto p = std::make_unique<TCvPalette256>();
  p->Assign(this);
  return p;
}

// An empty or null APalette counts as not contained; otherwise each of its colours must match an
// entry here by exact sRGB bytes, in any order.
bool TCvPalette256::ContainsAll(const TCvPalette256* APalette) const {
  if (!APalette || APalette->FCount == 0) return false;
  for (int32_t i = 0; i < APalette->FCount; ++i)
    if (FindStdRGB(APalette->FColors[i].GetStdRGB()) < 0) return false;
  return true;
}

int32_t TCvPalette256::FindNearest(const TCvLinRGBColor& ALinRGB) const {
  // With zero or one entry the answer is 0 without looking, so for an empty palette 0 is not a
  // real entry. Only a strictly smaller distance replaces the best, so the lowest of equally near
  // indexes wins.
  if (FCount <= 1) return 0;
  // Squared distances order the same way as the distances themselves.
  int32_t best = 0;
  double bestDist = CvColorDistance2(FColors[0].GetLinRGB(), ALinRGB);
  for (int32_t i = 1; i < FCount; ++i) {
    const TCvLinRGBColor& c = FColors[i].GetLinRGB();
    const double dr = c.R - ALinRGB.R, dg = c.G - ALinRGB.G, db = c.B - ALinRGB.B;
    const double d = CvLumR * dr * dr + CvLumG * dg * dg + CvLumB * db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

int32_t TCvPalette256::FindNearestGray(const TCvColor& AColor) const {
  return IndexOfNearestLuminance(AColor.GetLuminance());
}

// Luminance uses the same CvLum weights as FindNearest; hue is ignored, so of two entries with
// equal luminance the lower index wins.
int32_t TCvPalette256::FindNearestGrayLin(const TCvLinRGBColor& ALinRGB) const {
  return IndexOfNearestLuminance(CvLumR * ALinRGB.R + CvLumG * ALinRGB.G + CvLumB * ALinRGB.B);
}

// Fires the change event only when entries were actually removed; clearing an empty palette is
// silent.
void TCvPalette256::Clear() {
  if (FCount > 0) {
    FCount = 0;
    Changed();
  }
}

// A null source empties the palette and self-assignment copies nothing, but Changed is called once
// in every case. Copies colours, name, file name and Auto, never the handler or the update count.
void TCvPalette256::Assign(const TCvPalette256* APalette) {
  if (!APalette) {
    FCount = 0;
  } else if (APalette != this) {
    FCount = APalette->FCount;
    FColors = APalette->FColors;
    FFileName = APalette->FFileName;
    FName = APalette->FName;
    FAuto = APalette->FAuto;
  }
  Changed();
}

// Keeps name and file name and clears Auto. Any non-TCvPalette256 source is rebuilt from its
// linear colours after its count is checked, so an oversized source raises before the old colours
// are dropped.
void TCvPalette256::AssignColors(const TCvPalette* APalette) {
  if (!APalette) {
    FCount = 0;
  } else if (APalette != this) {
    if (auto p = dynamic_cast<const TCvPalette256*>(APalette)) {
      FCount = p->FCount;
      FColors = p->FColors;
    } else {
      const int32_t n = APalette->GetCount();
      if (n > Capacity) throw ETooManyColors();
      FCount = 0;
      for (int32_t i = 0; i < n; ++i) AppendFresh().InitLinRGB(APalette->GetLinRGB(i));
    }
    FAuto = false;
  }
  Changed();
}

// An unmatched call raises; closing the outermost level fires one Changed that covers everything
// done since the first BeginUpdate.
void TCvPalette256::EndUpdate() {
  if (FUpdateCount <= 0) RaiseInternalError();
  if (--FUpdateCount == 0) Changed();
}

void TCvPalette256::Changed() {
  if (FUpdateCount == 0 && FOnChange) FOnChange(this);
}

// Entries are compared in order by RGB quad, so the same colours in another order are unequal. A
// null palette equals only an empty one.
bool TCvPalette256::IsEqual(const TCvPalette256* APalette) const {
  if (!APalette) return FCount == 0;
  if (APalette->FCount != FCount) return false;
  for (int32_t i = 0; i < FCount; ++i)
    if (FColors[i].ToRGBQuad() != APalette->FColors[i].ToRGBQuad()) return false;
  return true;
}

// An empty palette is a subset of anything, even of null; otherwise each entry's sRGB bytes must
// occur in APalette.
bool TCvPalette256::IsSubsetOf(const TCvPalette256* APalette) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (!APalette || APalette->FindStdRGB(FColors[i].GetStdRGB()) == -1) return false;
  return true;
}

// The slot past the end is reset, since a removed entry's data stays in the array.
TCvColor& TCvPalette256::AppendFresh() {
  if (FCount >= Capacity) throw ETooManyColors();
  TCvColor& c = FColors[FCount++];
  c = TCvColor{};
  return c;
}

TCvColor& TCvPalette256::InsertSlot(int32_t AIndex) {
  if (FCount >= Capacity) throw ETooManyColors();
  if (AIndex < 0 || AIndex > FCount) RaiseInternalError();
  // Shifts from the top down so nothing is overwritten before it moves; e.g. Count 3, AIndex 1
  // moves 2 to 3, then 1 to 2. AIndex equal to Count moves nothing and appends.
  for (int32_t i = FCount; i > AIndex; --i) FColors[i] = FColors[i - 1];
  ++FCount;
  FColors[AIndex] = TCvColor{};
  return FColors[AIndex];
}

void TCvPalette256::AddColor(const TCvColor& AColor) {
  if (FCount >= Capacity) throw ETooManyColors();
  FColors[FCount++] = AColor;
  Changed();
}

void TCvPalette256::AddLinRGB(const TCvLinRGBColor& ALinRGB) {
  AppendFresh().InitLinRGB(ALinRGB);
  Changed();
}

void TCvPalette256::AddStdRGB(const TCvStdRGBColor& AColor) {
  AppendFresh().InitStdRGB(AColor);
  Changed();
}

// R comes from bits 16-23, G from 8-15, B from 0-7, and the top byte is ignored; e.g. 0x00FF8000
// gives R 255, G 128, B 0.
void TCvPalette256::AddRGBQuad(int32_t AValue) {
  const auto v = static_cast<uint32_t>(AValue);
  AddStdRGB({static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

int32_t TCvPalette256::AddRGB(uint8_t R, uint8_t G, uint8_t B) {
  AddStdRGB({R, G, B});
  return FCount - 1;
}

// No uniqueness test and one Changed per colour; if capacity runs out partway, the colours already
// appended stay.
void TCvPalette256::AppendColors(const TCvPalette* APalette) {
  const int32_t n = APalette->GetCount();
  for (int32_t i = 0; i < n; ++i) AddLinRGB(APalette->GetLinRGB(i));
}

void TCvPalette256::InsertRGB(int32_t AIndex, uint8_t R, uint8_t G, uint8_t B) { InsertStdRGB(AIndex, {R, G, B}); }

void TCvPalette256::InsertLinRGB(int32_t AIndex, const TCvLinRGBColor& ALinRGB) {
  InsertSlot(AIndex).InitLinRGB(ALinRGB);
  Changed();
}

void TCvPalette256::InsertStdRGB(int32_t AIndex, const TCvStdRGBColor& AColor) {
  InsertSlot(AIndex).InitStdRGB(AColor);
  Changed();
}

// A hit only bumps that entry's UsageCount and fires no event; a miss appends and fires Changed.
// With duplicates the first match is returned.
int32_t TCvPalette256::IndexOfOrAddStdRGB(const TCvStdRGBColor& AColor) {
  const int32_t i = FindStdRGB(AColor);
  if (i >= 0) {
    ++FColors[i].UsageCount;
    return i;
  }
  AppendFresh().InitStdRGB(AColor);
  Changed();
  return FCount - 1;
}

int32_t TCvPalette256::IndexOfOrAddRGB(uint8_t R, uint8_t G, uint8_t B) { return IndexOfOrAddStdRGB({R, G, B}); }

int32_t TCvPalette256::IndexOfOrAddRGBQuad(int32_t AValue) {
  const auto v = static_cast<uint32_t>(AValue);
  return IndexOfOrAddStdRGB({static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

// The search key is the sRGB rounding of ALinRGB, built in a scratch TCvColor. The entry, found or
// new, then takes ALinRGB exactly, so a found entry holds the linear value of the last colour that
// rounded to its bytes.
int32_t TCvPalette256::IndexOfOrAddLinRGB(const TCvLinRGBColor& ALinRGB) {
  TCvColor key;
  key.InitLinRGB(ALinRGB);
  const int32_t i = IndexOfOrAddStdRGB(key.GetStdRGB());
  FColors[i].SetLinRGB(ALinRGB);
  return i;
}

int32_t TCvPalette256::IndexOfOrAddColor(const TCvColor& AColor) { return IndexOfOrAddLinRGB(AColor.GetLinRGB()); }

void TCvPalette256::IndexOfOrAddColors(const TCvColor* AColors, size_t ACount) {
  // A dithered picture repeats a few hundred colours at most, and each
  // lookup would convert to sRGB and scan the entries. Entries are only
  // appended here and a found entry keeps its sRGB bytes, so the entry a
  // linear colour was found at answers that colour again; the lookup's
  // other effects (the usage count, the linear value) are repeated as
  // IndexOfOrAddLinRGB has them.
  struct TSeen {
    TCvLinRGBColor LinRGB;
    int32_t Index = -1;
  };
  // The table holds 16 to 1024 slots: ACount 5 has bit width 3, raised to 4 (16 slots); ACount
  // 1000 has bit width 10 (1024 slots); larger inputs stay at 1024.
  const int bits = std::clamp(int(std::bit_width(ACount)), 4, 10);
  std::vector<TSeen> seen(size_t(1) << bits);
  // Found again only at the same bits: the lookup's result follows from them.
  auto same = [](const TCvLinRGBColor& A, const TCvLinRGBColor& B) {
    return std::bit_cast<uint64_t>(A.R) == std::bit_cast<uint64_t>(B.R) &&
           std::bit_cast<uint64_t>(A.G) == std::bit_cast<uint64_t>(B.G) &&
           std::bit_cast<uint64_t>(A.B) == std::bit_cast<uint64_t>(B.B);
  };
  for (size_t k = 0; k < ACount; ++k) {
    const TCvLinRGBColor& c = AColors[k].GetLinRGB();
    const uint64_t h = (std::bit_cast<uint64_t>(c.R) * 0x9E3779B97F4A7C15ull) ^
                       (std::bit_cast<uint64_t>(c.G) * 0xC2B2AE3D27D4EB4Full) ^
                       (std::bit_cast<uint64_t>(c.B) * 0x165667B19E3779F9ull);
    // The top bits of the mixed hash pick the slot. A slot remembers one colour; a different
    // colour landing there gets a full lookup and then takes the slot over, which costs only
    // speed.
    TSeen& s = seen[size_t(h >> (64 - bits))];
    if (s.Index >= 0 && same(s.LinRGB, c)) {
      ++FColors[s.Index].UsageCount;
      FColors[s.Index].SetLinRGB(c);
    } else {
      s.Index = IndexOfOrAddLinRGB(c);
      s.LinRGB = c;
    }
  }
}

void TCvPalette256::AddUniqueColors(const TCvPalette* APalette) {
  const int32_t n = APalette->GetCount();
  for (int32_t i = 0; i < n; ++i) IndexOfOrAddLinRGB(APalette->GetLinRGB(i));
}

void TCvPalette256::AddMaskedColors(const TCvColorMask& AMask, const TCvPalette* APalette) {
  const int32_t n = APalette->GetCount();
  // Walks all 4096 flags, not just APalette's count, so a set flag past the source's colours is
  // caught.
  for (int32_t i = 0; i < static_cast<int32_t>(AMask.size()); ++i) {
    if (!AMask[i]) continue;
    // A flag beyond the palette is a caller's fault; never read past its colours.
    if (i >= n) RaiseInternalError();
    IndexOfOrAddLinRGB(APalette->GetLinRGB(i));
  }
}

int32_t TCvPalette256::FindStdRGB(const TCvStdRGBColor& AColor) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (FColors[i].GetStdRGB() == AColor) return i;
  return -1;
}

// For colours known to be present: absence raises an internal error instead of returning -1.
int32_t TCvPalette256::IndexOfStdRGB(const TCvStdRGBColor& AColor) const {
  const int32_t i = FindStdRGB(AColor);
  if (i < 0) RaiseInternalError();
  return i;
}

int32_t TCvPalette256::IndexOfRGBQuad(int32_t AValue) const {
  const auto v = static_cast<uint32_t>(AValue);
  return IndexOfStdRGB({static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

int32_t TCvPalette256::IndexOfNearestLuminance(double AValue) const {
  if (FCount <= 1) return 0;
  int32_t best = 0;
  double bestDist = std::abs(FColors[0].GetLuminance() - AValue);
  for (int32_t i = 1; i < FCount; ++i) {
    const double d = std::abs(FColors[i].GetLuminance() - AValue);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

// Entries with Skip set are ignored, and ties keep the lowest index at both ends. An empty
// palette, or one with every entry skipped, raises. ARange is bright minus dark luminance, so it
// cannot be negative.
void TCvPalette256::GetLuminanceRange(int32_t& ADarkIndex, int32_t& ABrightIndex, double& ARange) const {
  ADarkIndex = ABrightIndex = -1;
  for (int32_t i = 0; i < FCount; ++i) {
    if (FColors[i].Skip) continue;
    const double l = FColors[i].GetLuminance();
    if (ADarkIndex < 0 || l < FColors[ADarkIndex].GetLuminance()) ADarkIndex = i;
    if (ABrightIndex < 0 || l > FColors[ABrightIndex].GetLuminance()) ABrightIndex = i;
  }
  if (ADarkIndex < 0) RaiseInternalError();
  ARange = FColors[ABrightIndex].GetLuminance() - FColors[ADarkIndex].GetLuminance();
}

void TCvPalette256::Delete(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= FCount) RaiseInternalError();
  for (int32_t i = AIndex; i < FCount - 1; ++i) FColors[i] = FColors[i + 1];
  --FCount;
}

void TCvPalette256::MakeGray() {
  for (int32_t i = 0; i < FCount; ++i) FColors[i].MakeGray();
}

// Reads each entry's sRGB, linear and luminance values and discards them; only the getters' own
// effects matter, which CvPaletteRGB.cpp relies on before gray searches run from several jobs.
void TCvPalette256::FillCaches() const {
  for (int32_t i = 0; i < FCount; ++i) {
    FColors[i].GetStdRGB();
    FColors[i].GetLinRGB();
    FColors[i].GetLuminance();
  }
}

void TCvPalette256::ClearSkipFlags() {
  for (int32_t i = 0; i < FCount; ++i) FColors[i].Skip = false;
}

// Writes entries 0 and 1 directly, black first, whatever the count was, and fires no event.
void TCvPalette256::SetBlackWhite() {
  FColors[0] = TCvColor{};
  FColors[0].InitLinRGB({0, 0, 0});
  FColors[1] = TCvColor{};
  FColors[1].InitLinRGB({1, 1, 1});
  FCount = 2;
}

void TCvPalette256::SetWhiteBlack() {
  FColors[0] = TCvColor{};
  FColors[0].InitLinRGB({1, 1, 1});
  FColors[1] = TCvColor{};
  FColors[1].InitLinRGB({0, 0, 0});
  FCount = 2;
}

// Bubble sort by ascending luminance over AStart..Count-1; earlier entries stay put and a negative
// AStart means 0. Swapping only on strictly greater keeps equal entries in order; each pass stops
// one earlier since the brightest has sunk. Fires Changed even if nothing moved.
void TCvPalette256::SortByLuminance(int32_t AStart) {
  if (AStart < 0) AStart = 0;
  int32_t last = FCount - 1;
  bool swapped = true;
  while (swapped && last > AStart) {
    swapped = false;
    for (int32_t i = AStart; i < last; ++i) {
      if (FColors[i].GetLuminance() > FColors[i + 1].GetLuminance()) {
        std::swap(FColors[i], FColors[i + 1]);
        swapped = true;
      }
    }
    --last;
  }
  Changed();
}
