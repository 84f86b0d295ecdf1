// Palette shaping for the writers: scaling, farthest colours, flicker pairs,
// extending a fixed palette, pair-mix tables and fixed-colour generators.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CvPalette.h"
#include "core/CvRound.h"

namespace {

TCvLinRGBColor LinearOfBytes(const TCvStdRGBColor& AColor) {
  // Each sRGB byte is converted through the lookup table separately.
  return {CvSRGBToLinearTable[AColor.R], CvSRGBToLinearTable[AColor.G], CvSRGBToLinearTable[AColor.B]};
}

double Distance(const TCvLinRGBColor& A, const TCvLinRGBColor& B) { return std::sqrt(CvColorDistance2(A, B)); }

// Distance from an sRGB colour to the nearest entry of a palette.
double DistanceToNearest(const TCvPalette256& APalette, const TCvStdRGBColor& AColor) {
  const TCvLinRGBColor lin = LinearOfBytes(AColor);
  return Distance(lin, APalette.GetLinRGB(APalette.FindNearest(lin)));
}

}  // namespace

// The range AFrom..ATo is inclusive, and an ATo of 0 means the last entry. The largest linear
// channel in the range becomes 1.0; for example, a maximum of 0.8 gives f = 1.25, so (0.4,0.8,0.2)
// becomes (0.5,1.0,0.25).
void TCvPalette256::ScaleToWhite(int32_t AFrom, int32_t ATo) {
  if (ATo == 0) ATo = FCount - 1;
  double m = 0.0;
  for (int32_t i = AFrom; i <= ATo; ++i) {
    const TCvLinRGBColor& c = Entry(i).GetLinRGB();
    m = std::max({m, c.R, c.G, c.B});
  }
  // An all-black range is left unchanged, which avoids dividing by zero.
  if (m == 0.0) return;
  const double f = 1.0 / m;
  for (int32_t i = AFrom; i <= ATo; ++i) {
    TCvColor& e = Entry(i);
    const TCvLinRGBColor c = e.GetLinRGB();
    e.SetLinRGB({c.R * f, c.G * f, c.B * f});
  }
}

// This stretches the range so that its lowest channel becomes 0 while 1 stays 1, mapping v to
// 1-(1-v)/(1-m); for example, with m = 0.2, 0.2 becomes 0, 0.6 becomes 0.5 and 1 stays 1.
void TCvPalette256::ScaleToBlack(int32_t AFrom, int32_t ATo) {
  if (ATo == 0) ATo = FCount - 1;
  double m = 1.0;
  for (int32_t i = AFrom; i <= ATo; ++i) {
    const TCvLinRGBColor& c = Entry(i).GetLinRGB();
    m = std::min({m, c.R, c.G, c.B});
  }
  // A range whose minimum is 1.0 is left unchanged, which avoids dividing by zero.
  if (m == 1.0) return;
  const double k = 1.0 - m;
  for (int32_t i = AFrom; i <= ATo; ++i) {
    TCvColor& e = Entry(i);
    const TCvLinRGBColor c = e.GetLinRGB();
    e.SetLinRGB({1.0 - (1.0 - c.R) / k, 1.0 - (1.0 - c.G) / k, 1.0 - (1.0 - c.B) / k});
  }
}

void TCvPalette256::AddFarthestColors(const TCvPalette256* APalette, int32_t ACount) {
  auto candidates = std::make_unique<TCvPalette256>();
  for (int32_t i = 0; i < APalette->Count(); ++i) {
    const TCvColor& c = APalette->FColors[i];
    // The candidates are APalette's colours that are absent here, each kept once; the loop below
    // adds them until ACount is reached or none remain.
    if (FindStdRGB(c.GetStdRGB()) < 0) candidates->IndexOfOrAddLinRGB(c.GetLinRGB());
  }
  while (candidates->FCount > 0 && FCount < ACount) {
    int32_t best = 0;
    for (int32_t k = 0; k < candidates->FCount; ++k) {
      TCvColor& c = candidates->FColors[k];
      // Ranked by the largest distance to the chosen colours, not the smallest.
      double farthest = 0.0;
      for (int32_t i = 0; i < FCount; ++i)
        farthest = std::max(farthest, Distance(c.GetLinRGB(), FColors[i].GetLinRGB()));
      c.Scratch = farthest;
      // Ties keep the earlier candidate. When this palette is empty, every score is 0, so the
      // first candidate is taken.
      if (c.Scratch > candidates->FColors[best].Scratch) best = k;
    }
    IndexOfOrAddColor(candidates->FColors[best]);
    // The chosen candidate leaves the pool, so each colour is added at most once.
    candidates->Delete(best);
  }
}

void TCvPalette256::AddColorPair(const TCvPalette* APair, int32_t AMaxCount, int32_t& AIndex0, int32_t& AIndex1) {
  if (!APair || APair->GetCount() != 2) RaiseInternalError();
  const TCvStdRGBColor c0 = APair->GetStdRGB(0);
  const TCvStdRGBColor c1 = APair->GetStdRGB(1);
  // An empty palette simply becomes the pair, at indexes 0 and 1.
  if (FCount == 0) {
    AssignColors(APair);
    AIndex0 = 0;
    AIndex1 = 1;
  } else if (FCount > AMaxCount) {
    const TCvStdRGBColor n0 = GetStdRGB(FindNearestStdRGB(c0));
    const TCvStdRGBColor n1 = GetStdRGB(FindNearestStdRGB(c1));
    Clear();
    AddStdRGB(n0);
    AddStdRGB(n1);
    AIndex0 = 0;
    AIndex1 = 1;
  } else if (FCount == AMaxCount) {
    AIndex0 = FindNearestStdRGB(c0);
    AIndex1 = FindNearestStdRGB(c1);
  } else {
    const int32_t missing = (FindStdRGB(c0) < 0 ? 1 : 0) + (FindStdRGB(c1) < 0 ? 1 : 0);
    // For example, with AMaxCount 16, FCount 15 and both colours absent, 15+2 = 17 leaves room for
    // only one of them.
    if (FCount + missing == AMaxCount + 1) {
      // Room for one of two new colours: the one worse served by the palette gets it.
      const int32_t n0 = FindNearestStdRGB(c0);
      const int32_t n1 = FindNearestStdRGB(c1);
      const double d0 = DistanceToNearest(*this, c0);
      const double d1 = DistanceToNearest(*this, c1);
      if (d0 > d1) {
        AIndex0 = IndexOfOrAddStdRGB(c0);
        AIndex1 = n1;
      } else {
        AIndex0 = n0;
        AIndex1 = IndexOfOrAddStdRGB(c1);
      }
    } else {
      AIndex0 = IndexOfOrAddStdRGB(c0);
      AIndex1 = IndexOfOrAddStdRGB(c1);
    }
  }
}

bool TCvPalette256::ExtendFromPalette(TCvPalette256* APalette, int32_t AMaxCount, int32_t& ADarkIndex,
                                      int32_t& ABrightIndex) {
  const int32_t formerCount = FCount;
  if (FCount >= AMaxCount) {
    // Trim or full: the working palette keeps only what the fixed one has.
    auto kept = std::make_unique<TCvPalette256>();
    for (int32_t i = 0; i < APalette->FCount; ++i) {
      const TCvStdRGBColor c = APalette->FColors[i].GetStdRGB();
      if (FindStdRGB(c) >= 0) kept->IndexOfOrAddStdRGB(c);
    }
    // The entries nearest black and nearest white are always kept, so the trimmed palette keeps
    // both ends of the range.
    kept->IndexOfOrAddStdRGB(GetStdRGB(FindNearest({0.0, 0.0, 0.0})));
    kept->IndexOfOrAddStdRGB(GetStdRGB(FindNearest({1.0, 1.0, 1.0})));
    kept->SortByLuminance(0);
    APalette->Assign(kept.get());
    // Only an over-full working palette is replaced by the trimmed list; an exactly full one stays
    // as it was.
    if (FCount > AMaxCount) Assign(APalette);
  } else {
    int32_t present = 0;
    for (int32_t i = 0; i < APalette->FCount; ++i)
      if (FindStdRGB(APalette->FColors[i].GetStdRGB()) >= 0) ++present;
    // t is the number of free slots plus the fixed colours already present; for example, AMaxCount
    // 16, FCount 14 and 3 present give t = 5.
    const int32_t t = (AMaxCount - FCount) + present;
    if (t < 1) RaiseInternalError();
    // With one slot and no fixed colour present, only the darkest or brightest fixed colour can go
    // in. When both are absent, the one farther from the palette comes first, and the other
    // follows only while room remains.
    if (t == 1) {
      APalette->SortByLuminance(0);
      if (APalette->FCount > 0) {
        const TCvStdRGBColor dark = APalette->FColors[0].GetStdRGB();
        const TCvStdRGBColor bright = APalette->FColors[APalette->FCount - 1].GetStdRGB();
        const bool darkMissing = FindStdRGB(dark) < 0;
        const bool brightMissing = FindStdRGB(bright) < 0;
        if (darkMissing && brightMissing) {
          const bool darkFirst = DistanceToNearest(*this, dark) > DistanceToNearest(*this, bright);
          IndexOfOrAddStdRGB(darkFirst ? dark : bright);
          if (FCount < AMaxCount) IndexOfOrAddStdRGB(darkFirst ? bright : dark);
        } else if (darkMissing) {
          IndexOfOrAddStdRGB(dark);
        } else if (brightMissing) {
          IndexOfOrAddStdRGB(bright);
        }
      }
      // APalette is emptied here, so the tail below returns false and refills it with the dark and
      // bright entries.
      APalette->Clear();
    } else {
      // T >= 2: spread T colours over the working palette's luminance range,
      // make room for the colours the fixed palette already has, then fill
      // up with the colours farthest from those chosen.
      auto chosen = std::make_unique<TCvPalette256>();
      // This picks the fixed colours nearest to luminances 0, 1/(t-1), …, 1; for t = 5 the targets
      // are 0, 0.25, 0.5, 0.75 and 1. Repeated picks collapse into one entry.
      if (APalette->FCount > 0)
        for (int32_t j = 0; j < t; ++j)
          chosen->IndexOfOrAddLinRGB(
              APalette->GetLinRGB(APalette->IndexOfNearestLuminance(double(j) / double(t - 1))));
      for (int32_t i = 0; i < APalette->FCount; ++i) {
        const TCvColor& c = APalette->FColors[i];
        if (FindStdRGB(c.GetStdRGB()) < 0) continue;
        // For each fixed colour already in the working palette, the pick nearest its luminance is
        // dropped. The loop below then adds the working palette's own copy of that colour, so the
        // total stays near t.
        if (chosen->FCount > 0) chosen->Delete(chosen->IndexOfNearestLuminance(c.GetLuminance()));
      }
      for (int32_t i = 0; i < APalette->FCount; ++i) {
        const int32_t k = FindStdRGB(APalette->FColors[i].GetStdRGB());
        if (k >= 0) chosen->IndexOfOrAddLinRGB(FColors[k].GetLinRGB());
      }
      while (chosen->FCount < t && chosen->FCount < APalette->FCount) {
        int32_t best = -1;
        double bestDist = 0.0;
        for (int32_t i = 0; i < APalette->FCount; ++i) {
          const TCvColor& c = APalette->FColors[i];
          if (chosen->FindStdRGB(c.GetStdRGB()) >= 0) continue;
          // With nothing chosen yet, every distance is 0 and the first unchosen colour wins.
          const double d = chosen->FCount > 0 ? DistanceToNearest(*chosen, c.GetStdRGB()) : 0.0;
          if (best < 0 || d > bestDist) {
            best = i;
            bestDist = d;
          }
        }
        if (best < 0) break;
        chosen->IndexOfOrAddLinRGB(APalette->FColors[best].GetLinRGB());
      }
      APalette->Assign(chosen.get());
      APalette->SortByLuminance(0);
      for (int32_t i = 0; i < APalette->FCount; ++i) IndexOfOrAddLinRGB(APalette->FColors[i].GetLinRGB());
      if (FCount > AMaxCount) RaiseInternalError();
    }
  }
  // Only the entries added after formerCount are sorted, so the original entries keep their
  // indexes.
  SortByLuminance(formerCount);
  ADarkIndex = IndexOfNearestLuminance(0.0);
  ABrightIndex = IndexOfNearestLuminance(1.0);
  if (APalette->FCount > 2) return true;
  const TCvStdRGBColor dark = GetStdRGB(ADarkIndex);
  const TCvStdRGBColor bright = GetStdRGB(ABrightIndex);
  APalette->Clear();
  APalette->IndexOfOrAddStdRGB(dark);
  APalette->IndexOfOrAddStdRGB(bright);
  return false;
}

// The table is n×n, with entry i*n+j the linear average of colours i and j when their gray levels
// differ by at most AMaxLumaDiff percent; any other entry is colour 0, marked Skip. A value of 100
// accepts every pair. If ASize exceeds the colour count, the extra rows and columns are colour 0,
// marked Skip.
void TCvPalette256::BuildMixes(const TCvPalette* APalette, int32_t AMaxLumaDiff, int32_t ASize) {
  const int32_t count = APalette->GetCount();
  const int32_t n = ASize > 0 ? ASize : count;
  // A table larger than the palette's capacity fails before the palette changes.
  if (int64_t(n) * n > Capacity) throw ETooManyColors();
  Clear();
  const double maxDiff = AMaxLumaDiff / 100.0;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      bool skip = false;
      if (i >= count || j >= count) {
        AddLinRGB(APalette->GetLinRGB(0));
        skip = true;
      } else if (AMaxLumaDiff == 100 ||
                 std::abs(APalette->GetLinGray(i) - APalette->GetLinGray(j)) <= maxDiff) {
        AddLinRGB(LinRGBAverage(APalette->GetLinRGB(i), APalette->GetLinRGB(j)));
      } else {
        AddLinRGB(APalette->GetLinRGB(0));
        skip = true;
      }
      // Each unordered pair is offered once, at i <= j.
      if (j < i) skip = true;
      FColors[FCount - 1].Skip = skip;
    }
  }
}

// Entry i*nb+j is the average of A's colour i and B's colour j; no entry is marked Skip.
void TCvPalette256::BuildCrossMixes(const TCvPalette* A, const TCvPalette* B) {
  const int32_t na = A->GetCount(), nb = B->GetCount();
  if (int64_t(na) * nb > Capacity) throw ETooManyColors();
  Clear();
  for (int32_t i = 0; i < na; ++i)
    for (int32_t j = 0; j < nb; ++j) AddLinRGB(LinRGBAverage(A->GetLinRGB(i), B->GetLinRGB(j)));
}

// The eight RGB corners are built at level 0.5 and then at 1.0, and each is replaced by APalette's
// nearest entry. Black occurs at both levels, and equal matches collapse, so the result has at
// most 15 entries.
void TCvPalette256::FillCorners16(const TCvPalette* APalette) {
  FCount = 0;
  for (const double level : {0.5, 1.0})
    for (int32_t i = 0; i < 2; ++i)        // green
      for (int32_t j = 0; j < 2; ++j)      // blue
        for (int32_t k = 0; k < 2; ++k) {  // red, fastest
          const TCvLinRGBColor corner{k * level, i * level, j * level};
          IndexOfOrAddLinRGB(APalette->GetLinRGB(APalette->FindNearest(corner)));
        }
  SortByLuminance(0);
}

// Generators that write their entries directly: Count is reset, each entry is
// fresh with both colour forms cached, and nothing is notified.
namespace {
inline void InitCached(TCvColor& AEntry, uint8_t R, uint8_t G, uint8_t B) {
  AEntry.InitStdRGBBytes(R, G, B);
  AEntry.GetLinRGB();
}
inline uint8_t Bit(int32_t AIndex, int32_t ABit, uint8_t AOn, uint8_t AOff = 0) {
  // Gives AOn when bit ABit of AIndex is set, and AOff otherwise.
  return (AIndex >> ABit) & 1 ? AOn : AOff;
}
}  // namespace

void TCvPalette256::FillBGR111() {
  FCount = 0;
  // Bit 0 drives red, bit 1 green and bit 2 blue; for example, index 6 is (0,255,255).
  for (int32_t i = 0; i < 8; ++i) InitCached(AppendFresh(), Bit(i, 0, 255), Bit(i, 1, 255), Bit(i, 2, 255));
}

void TCvPalette256::FillRGB111() {
  FCount = 0;
  // Bit 2 drives red, bit 1 green and bit 0 blue; for example, index 6 is (255,255,0).
  for (int32_t i = 0; i < 8; ++i) InitCached(AppendFresh(), Bit(i, 2, 255), Bit(i, 1, 255), Bit(i, 0, 255));
}

void TCvPalette256::FillGRB111() {
  FCount = 0;
  // Bit 1 drives red, bit 2 green and bit 0 blue; for example, index 6 is (255,255,0).
  for (int32_t i = 0; i < 8; ++i) InitCached(AppendFresh(), Bit(i, 1, 255), Bit(i, 2, 255), Bit(i, 0, 255));
}

void TCvPalette256::FillGRBBright(uint8_t ALevel) {
  // Unlike its neighbours, this one goes through Clear and AddRGB. Entries 0–7 use ALevel and 8–15
  // use 255; for example, index 1 is (0,0,ALevel) and index 9 is (0,0,255).
  Clear();
  for (int32_t i = 0; i < 16; ++i) {
    const uint8_t on = i < 8 ? ALevel : 255;
    AddRGB(Bit(i, 1, on), Bit(i, 2, on), Bit(i, 0, on));
  }
}

void TCvPalette256::FillGRBBrightLevels(uint8_t ALow, uint8_t AHigh, uint8_t ABrightLow, uint8_t ABrightHigh) {
  FCount = 0;
  for (int32_t i = 0; i < 16; ++i) {
    const uint8_t off = i < 8 ? ALow : ABrightLow;
    const uint8_t on = i < 8 ? AHigh : ABrightHigh;
    // Each half has its own off and on levels; for example, index 3 is (AHigh, ALow, AHigh).
    InitCached(AppendFresh(), Bit(i, 1, on, off), Bit(i, 2, on, off), Bit(i, 0, on, off));
  }
}

void TCvPalette256::FillGRBBrightNearest(const TCvPalette* APalette) {
  FCount = 0;
  for (int32_t i = 0; i < 16; ++i) {
    const uint8_t on = i < 8 ? 188 : 255;
    TCvStdRGBColor c{Bit(i, 1, on), Bit(i, 2, on), Bit(i, 0, on)};
    // Entries are appended directly, so colours that snap to the same nearest entry stay
    // duplicated and the count is always 16.
    if (APalette) c = APalette->GetStdRGB(APalette->FindNearestStdRGB(c));
    InitCached(AppendFresh(), c.R, c.G, c.B);
  }
}

void TCvPalette256::FillGray4() {
  Clear();
  for (const uint8_t v : {0, 85, 170, 255}) AddRGB(v, v, v);
}

void TCvPalette256::FillRGB222() {
  static constexpr uint8_t levels[4] = {0, 85, 170, 255};
  Clear();
  // Blue varies fastest, so index = r*16 + g*4 + b.
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t g = 0; g < 4; ++g)
      for (int32_t b = 0; b < 4; ++b) AddRGB(levels[r], levels[g], levels[b]);
}

void TCvPalette256::FillBGR222() {
  std::array<uint8_t, 4> levels{};
  // Each level k from 0 to 3 goes through SRGB2ToLinear and LinearToSRGB and is then rounded to a
  // byte.
  for (int32_t k = 0; k < 4; ++k) levels[k] = CvRoundByte(LinearToSRGB(SRGB2ToLinear(k)));
  FillBGR222Levels(levels);
}

void TCvPalette256::FillBGR222Levels(const std::array<uint8_t, 4>& ALevels) {
  FCount = 0;
  // Red varies fastest, so index = b*16 + g*4 + r.
  for (int32_t b = 0; b < 4; ++b)
    for (int32_t g = 0; g < 4; ++g)
      for (int32_t r = 0; r < 4; ++r) InitCached(AppendFresh(), ALevels[r], ALevels[g], ALevels[b]);
}

void TCvPalette256::FillBGR233() {
  static constexpr uint8_t blue[4] = {0, 85, 170, 255};
  uint8_t level3[8];
  // Eight evenly spaced levels; for example, k = 3 gives 109.29, rounded to 109. The 4*8*8 loop
  // below fills 256 entries, with index = b*64 + g*8 + r.
  for (int32_t k = 0; k < 8; ++k) level3[k] = uint8_t(CvRound(k * 255.0 / 7.0));
  FCount = 0;
  for (int32_t b = 0; b < 4; ++b)
    for (int32_t g = 0; g < 8; ++g)
      for (int32_t r = 0; r < 8; ++r) InitCached(AppendFresh(), level3[r], level3[g], blue[b]);
}
