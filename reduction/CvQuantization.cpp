#include "reduction/CvQuantization.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "core/CvImage.h"
#include "core/CvReferencePaths.h"
#include "core/CvRound.h"
#include "reduction/CvScratchBlocks.h"

namespace {

inline double Dist2(const TCvLinRGBColor& A, const TCvLinRGBColor& B) { return CvColorDistance2(A, B); }

inline uint32_t PackRGB(const TCvStdRGBColor& C) { return (uint32_t(C.R) << 16) | (uint32_t(C.G) << 8) | C.B; }

inline double Luma(const TCvLinRGBColor& C) { return CvLumR * C.R + CvLumG * C.G + CvLumB * C.B; }

TCvStdRGBColor StdOfLinear(const TCvLinRGBColor& ALinRGB) {
  TCvColor c;
  c.InitLinRGB(ALinRGB);
  return c.GetStdRGB();
}

// Colours are made in blocks of this many at most, a few megabytes, from
// the scratch store, which keeps them for the next run.
constexpr size_t kColorBlock = 32768;

}  // namespace

int32_t TCvQuantization::PartCount(int32_t ACount) {
  // Small lists are not worth a round trip through the job pool.
  constexpr int32_t kPartSize = 2048;
  return std::clamp((ACount + kPartSize - 1) / kPartSize, 1, kMaxParts);
}

template <class TStep>
int32_t TCvQuantization::ForParts(int32_t ACount, TStep AStep) {
  const int32_t parts = PartCount(ACount);
  auto one = [&](int32_t APart) {
    AStep(APart, int32_t(int64_t(ACount) * APart / parts), int32_t(int64_t(ACount) * (APart + 1) / parts) - 1);
  };
  if (parts == 1) {
    one(0);
    return parts;
  }
  // Each job takes the next part when it is free: parts differ much in work
  // (the colours near cluster borders need whole searches), so fixed shares
  // would leave jobs waiting for the slowest.
  std::atomic<int32_t> next{0};
  ParallelStep(std::min(parts, ProcessorCount()), [&](int32_t, int32_t) {
    for (int32_t part = next++; part < parts; part = next++) one(part);
  });
  return parts;
}

namespace {
// Ascending order of 24-bit keys: two counting passes of 12 bits each
// instead of comparisons, for the millions of pixels of a large picture.
// Each pass counts and places the parts of the list apart, each part into
// its own places of the buckets, so the order is the one a single pass
// gives. ARun(n, step) runs step(first, last) over 0..n-1, on the job pool
// or not.
template <class TRun>
void SortColorKeys(TCvScratchVector<uint32_t>& AKeys, bool APooled, TRun ARun) {
  constexpr uint32_t kBuckets = 1u << 12;
  const size_t count = AKeys.size();
  const int32_t parts = APooled ? int32_t(std::clamp<size_t>((count + 65535) / 65536, 1, 64)) : 1;
  auto partFirst = [&](int32_t APart) { return count * size_t(APart) / size_t(parts); };
  auto run = [&](auto AStep) {
    if (parts == 1)
      AStep(0, 0);
    else
      ARun(parts, AStep);
  };
  std::vector<std::array<size_t, kBuckets>> start(static_cast<size_t>(parts));
  TCvScratchVector<uint32_t> other(AKeys.size());
  for (int shift : {0, 12}) {
    run([&](int32_t AFirst, int32_t ALast) {
      for (int32_t p = AFirst; p <= ALast; ++p) {
        std::array<size_t, kBuckets>& n = start[size_t(p)];
        n.fill(0);
        for (size_t i = partFirst(p); i < partFirst(p + 1); ++i) ++n[(AKeys[i] >> shift) & (kBuckets - 1)];
      }
    });
    size_t sum = 0;
    for (uint32_t b = 0; b < kBuckets; ++b)
      for (auto& n : start) sum += std::exchange(n[b], sum);
    run([&](int32_t AFirst, int32_t ALast) {
      for (int32_t p = AFirst; p <= ALast; ++p) {
        std::array<size_t, kBuckets>& at = start[size_t(p)];
        for (size_t i = partFirst(p); i < partFirst(p + 1); ++i)
          other[at[(AKeys[i] >> shift) & (kBuckets - 1)]++] = AKeys[i];
      }
    });
    AKeys.swap(other);
  }
}
}  // namespace

// ---------------------------------------------------------------- colours

void TCvQuantizationColor::UpdateNearestCluster() {
  NearestCluster = nullptr;
  double best = 0;
  auto consider = [&](TCvQuantizationCluster* c) {
    if (c->Excluded) return;
    const double d = Dist2(LinRGB, c->Middle);
    if (!NearestCluster || d < best) {
      NearestCluster = c;
      best = d;
    }
  };
  if (Owner->EHBClusterCount() > 0) {
    for (int32_t i = 0; i < Owner->EHBClusterCount(); ++i) {
      consider(Owner->GetEHBClusters(i)->Full);
      consider(Owner->GetEHBClusters(i)->Half);
    }
  } else {
    for (int32_t i = 0; i < Owner->ClusterCount(); ++i) consider(Owner->GetClusters(i));
  }
}

// ---------------------------------------------------------------- clusters

TCvQuantizationCluster::~TCvQuantizationCluster() {
  for (TCvQuantizationColor* c : FColors) {
    c->Cluster = nullptr;
    c->FMemberIndex = -1;
  }
}

TCvQuantizationColor* TCvQuantizationCluster::GetColor(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FColors[AIndex];
}

void TCvQuantizationCluster::AddColor(TCvQuantizationColor* AColor) {
  AColor->FMemberIndex = Count();
  FColors.push_back(AColor);
  AColor->Cluster = this;
  AColor->DistanceValid = false;
  MiddleValid = false;
}

void TCvQuantizationCluster::RemoveColor(TCvQuantizationColor* AColor) {
  const int32_t i = AColor->FMemberIndex;
  if (i < 0 || i >= Count() || FColors[i] != AColor) RaiseInternalError();
  FColors[i] = FColors.back();
  FColors[i]->FMemberIndex = i;
  FColors.pop_back();
  AColor->FMemberIndex = -1;
  AColor->DistanceValid = false;
  MiddleValid = false;
}

void TCvQuantizationCluster::ComputeMean() {
  if (Fixed || FColors.empty() || MiddleValid) return;
  uint64_t w = 0;
  double r = 0, g = 0, b = 0;
  for (const TCvQuantizationColor* c : FColors) {
    w += c->Weight;
    r += double(c->Weight) * c->LinRGB.R;
    g += double(c->Weight) * c->LinRGB.G;
    b += double(c->Weight) * c->LinRGB.B;
  }
  const double dw = double(w);
  Middle = {r / dw, g / dw, b / dw};
  for (TCvQuantizationColor* c : FColors) c->DistanceValid = false;
}

void TCvQuantizationCluster::SnapMiddle(bool AClearDistances) {
  TCvLinRGBColor snapped;
  Owner->SnapLinRGB(snapped, Middle);
  Middle = snapped;
  Luminance = Luma(Middle);
  StdRGB = StdOfLinear(Middle);
  MiddleValid = true;
  if (AClearDistances)
    for (TCvQuantizationColor* c : FColors) c->DistanceValid = false;
}

void TCvQuantizationCluster::UpdateMiddle() {
  if (Fixed || FColors.empty() || MiddleValid) return;
  ComputeMean();
  SnapMiddle(false);
}

// ---------------------------------------------------------------- quantiser

TCvQuantization::~TCvQuantization() { TCvQuantization::Clear(); }

TCvQuantizationColor* TCvQuantization::GetColor(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= ColorCount()) RaiseInternalError();
  return FColors[AIndex];
}

TCvQuantizationCluster* TCvQuantization::GetClusters(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= ClusterCount()) RaiseInternalError();
  return FClusters[AIndex].get();
}

TCvEHBQuantizationCluster* TCvQuantization::GetEHBClusters(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= EHBClusterCount()) RaiseInternalError();
  return FPairs[AIndex].get();
}

TCvQuantizationCluster* TCvQuantization::NewCluster() {
  FClusters.push_back(std::make_unique<TCvQuantizationCluster>(this));
  return FClusters.back().get();
}

void TCvQuantization::FreeCluster(TCvQuantizationCluster* ACluster) {
  for (size_t i = FClusters.size(); i-- > 0;)
    if (FClusters[i].get() == ACluster) {
      FClusters.erase(FClusters.begin() + std::ptrdiff_t(i));
      return;
    }
  RaiseInternalError();
}

void TCvQuantization::Clear() {
  FColorsInMemory.clear();
  FLastCandidates.clear();
  while (!FPairs.empty()) FPairs.pop_back();
  while (!FClusters.empty()) FClusters.pop_back();
  FColors.clear();
  FColorBlocks.clear();
  FBlockNext = FBlockEnd = nullptr;
  for (auto& row : FPairClusters) row.fill(nullptr);
}

void TCvQuantization::Init(const std::atomic<bool>* AAbort, int32_t ACount, bool AGrayscale,
                           const TCvPalette256* AFixed, const TCvPalette* ATarget) {
  Clear();
  FAbort = AAbort;
  FCount = ACount < 2 ? 2 : ACount;
  FGrayscale = AGrayscale;
  FFixedPalette = AFixed;
  FTargetPalette = ATarget;
}

void TCvQuantization::InitClusters() { SplitRange(0, ColorCount() - 1, FCount); }

void TCvQuantization::AddRGB(uint8_t R, uint8_t G, uint8_t B, uint32_t AWeight) { AddColor({R, G, B}, AWeight); }

void TCvQuantization::AddColor(const TCvStdRGBColor& AColor, uint32_t AWeight) {
  const uint32_t key = PackRGB(AColor);
  auto it = std::lower_bound(FColors.begin(), FColors.end(), key,
                             [](const TCvQuantizationColor* c, uint32_t k) { return PackRGB(c->StdRGB) < k; });
  if (it != FColors.end() && PackRGB((*it)->StdRGB) == key) {
    (*it)->Weight += AWeight;
    return;
  }
  TCvQuantizationColor* c = NewColorObject(1);
  c->StdRGB = AColor;
  c->LinRGB = {CvSRGBToLinearTable[AColor.R], CvSRGBToLinearTable[AColor.G], CvSRGBToLinearTable[AColor.B]};
  c->Weight = AWeight;
  FColors.insert(it, c);
}

TCvQuantizationColor* TCvQuantization::NewColorObject(size_t ARoom) {
  if (FBlockNext == FBlockEnd) {
    // A known number of colours gets a block of that size, so a small
    // picture touches no more memory than its colours take; single
    // additions get blocks that grow with the list, so a long run of them
    // still allocates rarely.
    const size_t size =
        ARoom > 1 ? std::min(ARoom, kColorBlock) : std::clamp<size_t>(FColors.size(), 64, kColorBlock);
    FColorBlocks.push_back(CvTakeScratchRoom<TCvQuantizationColor>(size));
    FBlockNext = FColorBlocks.back().get();
    FBlockEnd = FBlockNext + size;
  }
  TCvQuantizationColor* c = ::new (static_cast<void*>(FBlockNext++)) TCvQuantizationColor;
  c->Owner = this;
  return c;
}

void TCvQuantization::CollectImageColors(TCvImage* AImage) {
  // Gathering the keys and sorting them once ends in the same sorted, merged
  // list as adding pixel by pixel, without inserting into the middle of it.
  const int32_t w = AImage->Width(), h = AImage->Height();
  const size_t total = size_t(w) * size_t(h);
  TCvScratchVector<uint32_t> keys(total);
  auto gather = [&](int32_t AFirst, int32_t ALast) {
    for (int32_t y = AFirst; y <= ALast; ++y) {
      uint32_t* row = keys.data() + size_t(y) * size_t(w);
      for (int32_t x = 0; x < w; ++x) {
        CheckAbort();
        row[x] = PackRGB(AImage->GetPixels(x, y)->GetStdRGB());
      }
    }
  };
  // Small pictures (the per-line palettes quantise one row at a time) are
  // not worth a round trip through the job pool.
  const bool pooled = total >= 65536 && total <= size_t(INT32_MAX);
  if (pooled)
    ParallelStep(h, gather);
  else
    gather(0, h - 1);
  if (!FColors.empty()) {
    for (uint32_t k : keys) AddRGB(uint8_t(k >> 16), uint8_t(k >> 8), uint8_t(k), 1);
    return;
  }
  // The counting passes pay for their 4096 buckets whatever the count: a
  // few thousand keys, as a line of a per-line palette has, sort for less.
  if (keys.size() < 8192)
    std::sort(keys.begin(), keys.end());
  else
    SortColorKeys(keys, pooled, [this](int32_t ACount, auto AStep) { ParallelStep(ACount, AStep); });
  // The distinct keys are counted first, so that the colours come in blocks
  // of their number; the place of every kColorBlock-th one starts a block.
  size_t distinct = 0;
  std::vector<size_t> blockStarts;
  for (size_t i = 0; i < keys.size(); ++i)
    if (i == 0 || keys[i] != keys[i - 1]) {
      if (distinct % kColorBlock == 0) blockStarts.push_back(i);
      ++distinct;
    }
  // Makes ACount colours, the list's from AIndex on, of the runs of equal
  // keys from APlace on; AColor(n) gives the n-th one's object.
  auto make = [this, &keys](size_t APlace, size_t AIndex, size_t ACount, auto AColor) {
    for (size_t n = 0; n < ACount; ++n) {
      size_t end = APlace;
      while (end < keys.size() && keys[end] == keys[APlace]) ++end;
      TCvQuantizationColor* c = AColor(n);
      const uint32_t key = keys[APlace];
      c->StdRGB = {uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
      c->LinRGB = {CvSRGBToLinearTable[key >> 16 & 255], CvSRGBToLinearTable[key >> 8 & 255],
                   CvSRGBToLinearTable[key & 255]};
      c->Weight = uint32_t(std::min<size_t>(end - APlace, UINT32_MAX));
      FColors[AIndex + n] = c;
      APlace = end;
    }
  };
  FColors.resize(distinct);
  if (!pooled || distinct < 2 * kColorBlock) {
    make(0, 0, distinct, [this, distinct](size_t AIndex) { return NewColorObject(distinct - AIndex); });
    return;
  }
  // The blocks NewColorObject makes for a list this long; each is made and
  // filled on the pool, so its pages are first touched there.
  const size_t blocks = blockStarts.size();
  FColorBlocks.resize(blocks);
  ParallelStep(int32_t(blocks), [&](int32_t AFirst, int32_t ALast) {
    for (int32_t b = AFirst; b <= ALast; ++b) {
      const size_t first = size_t(b) * kColorBlock, count = std::min(distinct, first + kColorBlock) - first;
      FColorBlocks[size_t(b)] = CvTakeScratchRoom<TCvQuantizationColor>(count);
      TCvQuantizationColor* block = FColorBlocks[size_t(b)].get();
      make(blockStarts[size_t(b)], first, count, [this, block](size_t AIndex) {
        TCvQuantizationColor* c = ::new (static_cast<void*>(block + AIndex)) TCvQuantizationColor;
        c->Owner = this;
        return c;
      });
    }
  });
  FBlockNext = FBlockEnd = FColorBlocks.back().get() + (distinct - (blocks - 1) * kColorBlock);
}

void TCvQuantization::CollectPaletteColors(const TCvPalette256* APalette) {
  for (int32_t i = 0; i < APalette->Count(); ++i) {
    const TCvColor* c = APalette->PColors(i);
    AddColor(c->GetStdRGB(), c->UsageCount > 0 ? uint32_t(c->UsageCount) : 1u);
  }
}

void TCvQuantization::CollectHistogram(const double* AWeights, int32_t ASide, const TCvPalette* APalette) {
  if (APalette->GetCount() < ASide * ASide * ASide) RaiseInternalError();
  for (int32_t r = 0; r < ASide; ++r)
    for (int32_t g = 0; g < ASide; ++g)
      for (int32_t b = 0; b < ASide; ++b) {
        const int32_t index = (r * ASide + g) * ASide + b;
        const double w = AWeights[index];
        if (!(w > 0)) continue;
        CheckAbort();
        const int64_t rounded = CvRound64(std::min(w, double(UINT32_MAX)));
        AddColor(APalette->GetStdRGB(index), rounded == 0 ? 1u : uint32_t(rounded));
      }
}

// ---------------------------------------------------------------- required colours

bool TCvQuantization::PrepareRequired(const std::atomic<bool>* AAbort, int32_t ACount, bool AGrayscale,
                                      TCvPalette256* AResult, const TCvPalette256* AFixed, const TCvPalette* ATarget,
                                      const TCvPalette256* ARequired) {
  const int32_t fixedCount = AFixed ? AFixed->Count() : 0;
  const int32_t requiredCount = ARequired ? ARequired->Count() : 0;
  FFixedColors = nullptr;
  FFixedColorsCopy.reset();
  if (AFixed && fixedCount == ACount) {
    AResult->Assign(AFixed);
    return false;
  }
  if (ARequired && requiredCount == ACount) {
    AResult->Assign(ARequired);
    return false;
  }
  // The required colours are marked while they are placed; work on a copy so
  // the caller's palette keeps its flags.
  auto copyOf = [this](const TCvPalette256* APalette) -> TCvPalette256* {
    if (!APalette) return nullptr;
    FFixedColorsCopy = std::make_unique<TCvPalette256>(*APalette);
    return FFixedColorsCopy.get();
  };
  if (requiredCount < ACount) {
    Init(AAbort, ACount, AGrayscale, AFixed, ATarget);
    FFixedColors = copyOf(ARequired);
  } else if (fixedCount < ACount) {
    Init(AAbort, ACount, AGrayscale, AFixed, ARequired);
    FFixedColors = copyOf(AFixed);
  } else {
    Init(AAbort, ACount, AGrayscale, nullptr, ARequired);
    FFixedColors = nullptr;
  }
  // Jobs read the target concurrently: its caches are filled now.
  if (auto t = dynamic_cast<const TCvPalette256*>(FTargetPalette)) t->FillCaches();
  return true;
}

namespace {
std::unique_ptr<TCvPalette256> RequiredWithMask(const TCvPalette256* AFixed, const TCvPalette* AMaskPalette,
                                                const TCvColorMask& AMask, bool AByIndexOfOrAdd) {
  auto r = std::make_unique<TCvPalette256>();
  if (AFixed)
    for (int32_t i = 0; i < AFixed->Count(); ++i) r->AddStdRGB(AFixed->GetStdRGB(i));
  if (AByIndexOfOrAdd) {
    for (int32_t i = 0; i < int32_t(AMask.size()); ++i)
      if (AMask[i]) {
        if (!AMaskPalette || i >= AMaskPalette->GetCount()) RaiseInternalError();
        r->IndexOfOrAddStdRGB(AMaskPalette->GetStdRGB(i));
      }
  } else if (AMaskPalette) {
    r->AddMaskedColors(AMask, AMaskPalette);
  }
  return r;
}
}  // namespace

void TCvQuantization::QuantizeImage(const std::atomic<bool>* AAbort, TCvImage* AImage, int32_t ACount,
                                    bool AGrayscale, TCvPalette256* AResult, const TCvPalette256* AFixed,
                                    const TCvPalette* ATarget) {
  Clear();
  TCvPalette256 empty;
  const TCvPalette256* required = AFixed ? AFixed : &empty;
  if (!PrepareRequired(AAbort, ACount, AGrayscale, AResult, AFixed, ATarget, required)) return;
  CollectImageColors(AImage);
  MakeClusters();
  GetPalette(AResult);
}

void TCvQuantization::QuantizeImageWithMask(const std::atomic<bool>* AAbort, TCvImage* AImage, int32_t ACount,
                                            bool AGrayscale, TCvPalette256* AResult, const TCvPalette256* AFixed,
                                            const TCvPalette* ATarget, const TCvColorMask& AMask) {
  Clear();
  FRequired = RequiredWithMask(AFixed, ATarget, AMask, false);
  if (PrepareRequired(AAbort, ACount, AGrayscale, AResult, AFixed, ATarget, FRequired.get())) {
    CollectImageColors(AImage);
    MakeClusters();
    GetPalette(AResult);
  }
  FRequired.reset();
}

void TCvQuantization::QuantizeHistogram(const std::atomic<bool>* AAbort, const double* AWeights, int32_t ASide,
                                        int32_t ACount, bool AGrayscale, TCvPalette256* AResult,
                                        const TCvPalette256* AFixed, const TCvPalette* APalette,
                                        const TCvPalette* ATarget) {
  Clear();
  TCvPalette256 empty;
  if (!PrepareRequired(AAbort, ACount, AGrayscale, AResult, AFixed, ATarget, AFixed ? AFixed : &empty)) return;
  CollectHistogram(AWeights, ASide, APalette);
  MakeClusters();
  GetPalette(AResult);
}

void TCvQuantization::QuantizeHistogram12Bit(const std::atomic<bool>* AAbort, const double* AWeights,
                                             int32_t ACount, bool AGrayscale, TCvPalette256* AResult,
                                             const TCvPalette256* AFixed, const TCvPalette* APalette) {
  QuantizeHistogram(AAbort, AWeights, 16, ACount, AGrayscale, AResult, AFixed, APalette, APalette);
}

void TCvQuantization::QuantizeHistogram15Bit(const std::atomic<bool>* AAbort, const double* AWeights,
                                             int32_t ACount, bool AGrayscale, TCvPalette256* AResult,
                                             const TCvPalette256* AFixed, const TCvPalette* APalette,
                                             const TCvPalette* ATarget) {
  QuantizeHistogram(AAbort, AWeights, 32, ACount, AGrayscale, AResult, AFixed, APalette, ATarget);
}

void TCvQuantization::QuantizeHistogram18Bit(const std::atomic<bool>* AAbort, const double* AWeights,
                                             int32_t ACount, bool AGrayscale, TCvPalette256* AResult,
                                             const TCvPalette256* AFixed, const TCvPalette* APalette,
                                             const TCvPalette* ATarget) {
  QuantizeHistogram(AAbort, AWeights, 64, ACount, AGrayscale, AResult, AFixed, APalette, ATarget);
}

void TCvQuantization::QuantizePalette(const std::atomic<bool>* AAbort, int32_t ACount, bool AGrayscale,
                                      TCvPalette256* APalette, const TCvPalette256* AFixed,
                                      const TCvPalette* AMaskPalette, const TCvColorMask& AMask) {
  Clear();
  FSingleThreaded = true;
  FRequired = RequiredWithMask(AFixed, AMaskPalette, AMask, true);
  // The palette is both the source and the result: collect from a copy.
  TCvPalette256 source(*APalette);
  if (PrepareRequired(AAbort, ACount, AGrayscale, APalette, AFixed, AMaskPalette, FRequired.get())) {
    CollectPaletteColors(&source);
    MakeClusters();
    GetPalette(APalette);
  }
  FRequired.reset();
}

// ---------------------------------------------------------------- clustering

void TCvQuantization::MakeClusters() {
  CheckAbort();
  if (PlaceRequiredApart()) return;
  if (ColorCount() > FCount || (FFixedPalette && FFixedPalette->Count() > 0)) {
    InitClusters();
    AssignFixedColors();
    Run();
  } else {
    for (TCvQuantizationColor* c : FColors) NewCluster()->AddColor(c);
  }
}

bool TCvQuantization::PlaceRequiredApart() {
  const int32_t fixedCount = FFixedPalette ? FFixedPalette->Count() : 0;
  const int32_t required = FFixedColors ? FFixedColors->Count() : 0;
  if (ColorCount() > FCount || required <= fixedCount) return false;
  // Required colours beyond the fixed palette's (a mask's) on a picture of
  // few colours. Forcing them onto the picture's own clusters would take
  // those colours' places, and a picture of fewer colours than required
  // ones has too few clusters to carry them all: each gets a cluster of
  // its own instead, ahead of the rest so that it wins ties.
  for (int32_t e = 0; e < required; ++e) {
    const TCvColor* entry = FFixedColors->PColors(e);
    TCvQuantizationCluster* c = NewCluster();
    c->Fixed = true;
    c->Middle = entry->GetLinRGB();
    c->StdRGB = entry->GetStdRGB();
    c->Luminance = entry->GetLuminance();
    c->MiddleValid = true;
  }
  if (ColorCount() + required <= FCount) {
    for (TCvQuantizationColor* c : FColors) NewCluster()->AddColor(c);
  } else {
    // Not room for both: the picture's colours share what is left, and
    // those nearest a required colour join it.
    SplitRange(0, ColorCount() - 1, FCount - required);
    Run();
  }
  return true;
}

namespace {
// In-place ascending sort of positions AFirst..ALast: partition around the
// middle element for long ranges, exchange passes for short ones; every
// partition and every comparison of the passes tests the cancel flag.
// The sorts exchange two items with SwapAt, so that a sequence kept in two
// arrays can take their place.
template <class TItems>
void SwapAt(TItems& AItems, size_t AI, size_t AJ) {
  std::swap(AItems[AI], AItems[AJ]);
}

// One partition step of QuickSort around the middle element of
// AItems[AFirst..ALast]; AI and AJ are where the scans met.
template <class TItems, class TKey>
void Partition(TItems& AItems, int32_t AFirst, int32_t ALast, TKey AKey, int32_t& AI, int32_t& AJ) {
  const auto pivot = AKey(AItems[size_t((AFirst + ALast) / 2)]);
  int32_t i = AFirst, j = ALast;
  while (i <= j) {
    while (AKey(AItems[size_t(i)]) < pivot) ++i;
    while (pivot < AKey(AItems[size_t(j)])) --j;
    if (i <= j) {
      SwapAt(AItems, size_t(i), size_t(j));
      ++i;
      --j;
    }
  }
  AI = i;
  AJ = j;
}

template <class TItems, class TKey>
void QuickSort(TItems& AItems, int32_t AFirst, int32_t ALast, TKey AKey, const std::atomic<bool>* AAbort) {
  while (ALast - AFirst >= 15) {
    CheckAbort(AAbort);
    int32_t i, j;
    Partition(AItems, AFirst, ALast, AKey, i, j);
    if (AFirst < j) QuickSort(AItems, AFirst, j, AKey, AAbort);
    AFirst = i;
  }
  for (int32_t last = ALast; last > AFirst; --last) {
    bool swapped = false;
    for (int32_t k = AFirst; k < last; ++k) {
      CheckAbort(AAbort);
      if (AKey(AItems[size_t(k) + 1]) < AKey(AItems[size_t(k)])) {
        SwapAt(AItems, size_t(k), size_t(k) + 1);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

// QuickSort's partitions down to ranges of fewer than AShort items, which
// are left in ARest for QuickSort to finish: they are apart, so finishing
// them in any order, or at once, ends in the order QuickSort gives.
template <class TItems, class TKey>
void PartitionDown(TItems& AItems, int32_t AFirst, int32_t ALast, TKey AKey,
                   const std::atomic<bool>* AAbort, int32_t AShort, std::vector<std::pair<int32_t, int32_t>>& ARest) {
  while (ALast - AFirst >= 15 && ALast - AFirst >= AShort) {
    CheckAbort(AAbort);
    int32_t i, j;
    Partition(AItems, AFirst, ALast, AKey, i, j);
    if (AFirst < j) PartitionDown(AItems, AFirst, j, AKey, AAbort, AShort, ARest);
    AFirst = i;
  }
  if (AFirst < ALast) ARest.push_back({AFirst, ALast});
}

// QuickSort of a long range with the finishing on the job pool: ARun(n,
// step) runs step(first, last) over 0..n-1 there, or is empty for a sort
// on this thread.
template <class TItems, class TKey>
void SortRange(TItems& AItems, int32_t AFirst, int32_t ALast, TKey AKey, const std::atomic<bool>* AAbort,
               const std::function<void(int32_t, const std::function<void(int32_t, int32_t)>&)>& ARun) {
  constexpr int32_t kLong = 65536;
  if (!ARun || ALast - AFirst < kLong) {
    QuickSort(AItems, AFirst, ALast, AKey, AAbort);
    return;
  }
  std::vector<std::pair<int32_t, int32_t>> rest;
  PartitionDown(AItems, AFirst, ALast, AKey, AAbort, std::max(4096, (ALast - AFirst) / 64), rest);
  std::atomic<size_t> next{0};
  ARun(std::min<int32_t>(int32_t(rest.size()), ProcessorCount()), [&](int32_t, int32_t) {
    for (size_t k = next++; k < rest.size(); k = next++) QuickSort(AItems, rest[k].first, rest[k].second, AKey, AAbort);
  });
}

// The sorts run on copies of the keys beside the colours, in one flat array,
// instead of reaching into a colour object for every comparison; the same
// comparisons and swaps leave the colours in the same order.
template <class TKeys>
struct TCvKeyedColor {
  TKeys Keys;
  TCvQuantizationColor* Color;
};

// Ends an in-place sort of the colour list: positions AFirst.. take the
// colours in the order of AItems. The list keeps owning the same colours.
template <class TKeys>
void PlaceColors(TCvScratchVector<TCvQuantizationColor*>& AColors, int32_t AFirst,
                 const TCvScratchVector<TCvKeyedColor<TKeys>>& AItems) {
  for (size_t i = 0; i < AItems.size(); ++i) AColors[size_t(AFirst) + i] = AItems[i].Color;
}

// A colour in the median cut: its sRGB bytes beside its place in the list
// when the cut began, and once the cut is sorted the colour at that place.
// Eight bytes, half a key beside a pointer: a large picture has hundreds
// of thousands of colours.
class TCvCutItem {
public:
  TCvCutItem() = default;
  TCvCutItem(const TCvStdRGBColor& AKeys, uint32_t APlace)
      : FValue(uint64_t(AKeys.R) << 48 | uint64_t(AKeys.G) << 40 | uint64_t(AKeys.B) << 32 | APlace) {}
  uint8_t R() const { return uint8_t(FValue >> 48); }
  uint8_t G() const { return uint8_t(FValue >> 40); }
  uint8_t B() const { return uint8_t(FValue >> 32); }
  uint32_t Place() const { return uint32_t(FValue); }
  TCvQuantizationColor* Color() const { return reinterpret_cast<TCvQuantizationColor*>(uintptr_t(FValue)); }
  void SetColor(TCvQuantizationColor* AColor) { FValue = uint64_t(reinterpret_cast<uintptr_t>(AColor)); }

private:
  uint64_t FValue;
};
static_assert(sizeof(TCvCutItem) == 8 && sizeof(uintptr_t) <= sizeof(uint64_t));

// One step of the median cut: AItems[AFirst..ALast] sorted by the channel
// whose weighted linear span is widest (ties to green, then red).
void SortForCut(TCvScratchVector<TCvCutItem>& AItems, int32_t AFirst, int32_t ALast, const std::atomic<bool>* AAbort,
                const std::function<void(int32_t, const std::function<void(int32_t, int32_t)>&)>& ARun) {
  uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (int32_t i = AFirst; i <= ALast; ++i) {
    const TCvCutItem& s = AItems[size_t(i)];
    const uint8_t v[3] = {s.R(), s.G(), s.B()};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  }
  const double spanR = (CvSRGBToLinearTable[hi[0]] - CvSRGBToLinearTable[lo[0]]) * CvLumR;
  const double spanG = (CvSRGBToLinearTable[hi[1]] - CvSRGBToLinearTable[lo[1]]) * CvLumG;
  const double spanB = (CvSRGBToLinearTable[hi[2]] - CvSRGBToLinearTable[lo[2]]) * CvLumB;
  double m = spanG;
  if (spanR > m) m = spanR;
  if (spanB > m) m = spanB;
  if (m == spanG)
    SortRange(AItems, AFirst, ALast, [](const TCvCutItem& c) { return c.G(); }, AAbort, ARun);
  else if (m == spanR)
    SortRange(AItems, AFirst, ALast, [](const TCvCutItem& c) { return c.R(); }, AAbort, ARun);
  else
    SortRange(AItems, AFirst, ALast, [](const TCvCutItem& c) { return c.B(); }, AAbort, ARun);
}
}  // namespace

void TCvQuantization::SortByDistance(int32_t AFirst, int32_t ALast) {
  if (ALast < AFirst) return;
  TCvScratchVector<TCvKeyedColor<double>> items(size_t(ALast - AFirst) + 1);
  for (size_t i = 0; i < items.size(); ++i) {
    TCvQuantizationColor* c = FColors[size_t(AFirst) + i];
    items[i] = {c->Distance, c};
  }
  QuickSort(items, 0, int32_t(items.size()) - 1, [](const TCvKeyedColor<double>& c) { return c.Keys; }, FAbort);
  PlaceColors(FColors, AFirst, items);
}

void TCvQuantization::SplitRange(int32_t AFirst, int32_t ALast, int32_t ACount) {
  if (ALast < AFirst) {
    CheckAbort();
    return;
  }
  TCvScratchVector<TCvCutItem> items(size_t(ALast - AFirst) + 1);
  for (size_t i = 0; i < items.size(); ++i) items[i] = TCvCutItem(FColors[size_t(AFirst) + i]->StdRGB, uint32_t(i));
  // The recursive cut taken level by level: the ranges of one level are
  // apart and sort on their own, on the job pool; the leaves, in the order
  // the recursion would meet them, then make the clusters.
  struct TCut {
    int32_t First, Last, Count;
    bool Leaf() const { return Count <= 1 || First == Last; }
  };
  std::vector<TCut> cuts = {{0, int32_t(items.size()) - 1, ACount}};
  for (;;) {
    std::vector<const TCut*> open;
    size_t openItems = 0;
    for (const TCut& c : cuts)
      if (!c.Leaf()) {
        open.push_back(&c);
        openItems += size_t(c.Last - c.First) + 1;
      }
    if (open.empty()) break;
    // The first levels have fewer cuts than the pool has threads: each
    // cut's own sort runs there instead.
    const bool fewCuts = int32_t(open.size()) < ProcessorCount() && !FSingleThreaded;
    const std::function<void(int32_t, const std::function<void(int32_t, int32_t)>&)> pool =
        [this](int32_t ACount, const std::function<void(int32_t, int32_t)>& AStep) { ParallelStep(ACount, AStep); };
    auto sortCuts = [&](int32_t AFirstCut, int32_t ALastCut) {
      for (int32_t k = AFirstCut; k <= ALastCut; ++k) {
        CheckAbort();
        SortForCut(items, open[size_t(k)]->First, open[size_t(k)]->Last, FAbort, fewCuts ? pool : nullptr);
      }
    };
    // A level of a few thousand colours is not worth a round trip.
    if (fewCuts || openItems < 16384)
      sortCuts(0, int32_t(open.size()) - 1);
    else
      ParallelStep(int32_t(open.size()), sortCuts);
    std::vector<TCut> next;
    for (const TCut& c : cuts) {
      if (c.Leaf()) {
        next.push_back(c);
        continue;
      }
      const int32_t mid = c.First + (c.Last - c.First) / 2;
      next.push_back({c.First, mid, c.Count / 2});
      next.push_back({mid + 1, c.Last, c.Count - c.Count / 2});
    }
    cuts.swap(next);
  }
  for (TCvCutItem& item : items) item.SetColor(FColors[size_t(AFirst) + item.Place()]);
  for (const TCut& c : cuts) {
    CheckAbort();
    // Colours that already have a cluster stay in it; a cut that gathers
    // none makes no cluster.
    TCvQuantizationCluster* cluster = nullptr;
    for (int32_t i = c.First; i <= c.Last; ++i) {
      TCvQuantizationColor* color = items[size_t(i)].Color();
      if (color->Cluster) continue;
      if (!cluster) cluster = NewCluster();
      cluster->AddColor(color);
    }
  }
  for (size_t i = 0; i < items.size(); ++i) FColors[size_t(AFirst) + i] = items[i].Color();
}

void TCvQuantization::AssignFixedColors() {
  if (!FFixedColors) return;
  FFixedColors->ClearSkipFlags();
  CheckAbort();
  UpdateClusterMiddles();
  FFixedColors->FillCaches();
  for (int32_t pass = 0; pass < FFixedColors->Count(); ++pass) {
    int32_t bestEntry = -1;
    TCvQuantizationCluster* bestCluster = nullptr;
    double bestDist = 0;
    for (int32_t e = 0; e < FFixedColors->Count(); ++e) {
      const TCvColor* entry = FFixedColors->PColors(e);
      if (entry->Skip) continue;
      bool any = false;
      for (auto& c : FClusters) {
        if (c->Fixed) continue;
        CheckAbort();
        any = true;
        const double d = Dist2(entry->GetLinRGB(), c->Middle);
        if (!bestCluster || d < bestDist) {
          bestDist = d;
          bestCluster = c.get();
          bestEntry = e;
        }
      }
      if (!any) return;  // the remaining required colours get no cluster
    }
    if (!bestCluster) return;
    TCvColor* entry = FFixedColors->PColors(bestEntry);
    bestCluster->Fixed = true;
    bestCluster->Middle = entry->GetLinRGB();
    bestCluster->StdRGB = entry->GetStdRGB();
    bestCluster->Luminance = entry->GetLuminance();
    bestCluster->MiddleValid = true;
    entry->Skip = true;
  }
}

const TCvScratchVector<TCvQuantizationColor*>& TCvQuantization::ColorsInMemory() {
  if (FColorsInMemory.size() != FColors.size()) {
    FColorsInMemory.clear();
    FColorsInMemory = FColors;
    std::sort(FColorsInMemory.begin(), FColorsInMemory.end(), std::less<TCvQuantizationColor*>());
  }
  return FColorsInMemory;
}

void TCvQuantization::UpdateClusterMiddles() {
  ParallelStep(ClusterCount(), [this](int32_t AFirst, int32_t ALast) {
    for (int32_t i = AFirst; i <= ALast; ++i) FClusters[i]->UpdateMiddle();
  });
}

void TCvQuantization::UpdateNearestClusters() {
  std::vector<TCvQuantizationCluster*> candidates;
  auto consider = [&candidates](TCvQuantizationCluster* c) {
    if (!c->Excluded) candidates.push_back(c);
  };
  if (!FPairs.empty()) {
    for (auto& p : FPairs) {
      consider(p->Full);
      consider(p->Half);
    }
  } else {
    for (auto& c : FClusters) consider(c.get());
  }
  const size_t n = candidates.size();
  for (auto& c : FClusters) c->FSearchIndex = -1;
  std::vector<TCvLinRGBColor> middles(n);
  for (size_t k = 0; k < n; ++k) {
    candidates[k]->FSearchIndex = int32_t(k);
    middles[k] = candidates[k]->Middle;
  }
  const bool same = candidates == FLastCandidates;
  FLastCandidates = candidates;
  FNearest.Prepare(middles, same, [this](int32_t ACount, const std::function<void(int32_t, int32_t)>& AStep) {
    ParallelStep(ACount, AStep);
  });
  const TCvScratchVector<TCvQuantizationColor*>& colors = ColorsInMemory();
  ParallelStep(int32_t(colors.size()), [&](int32_t AFirst, int32_t ALast) {
    for (int32_t i = AFirst; i <= ALast; ++i) {
      TCvQuantizationColor* c = colors[size_t(i)];
      const int32_t k = FNearest.Find(c->LinRGB, c->Cluster ? c->Cluster->FSearchIndex : -1, c->FBound);
      c->NearestCluster = k >= 0 ? candidates[size_t(k)] : nullptr;
    }
  });
}

void TCvQuantization::UpdateColorDistances() {
  const TCvScratchVector<TCvQuantizationColor*>& colors = ColorsInMemory();
  ParallelStep(int32_t(colors.size()), [&colors](int32_t AFirst, int32_t ALast) {
    for (int32_t i = AFirst; i <= ALast; ++i) {
      TCvQuantizationColor* c = colors[size_t(i)];
      if (c->DistanceValid || !c->Cluster) continue;
      c->Distance = std::sqrt(Dist2(c->LinRGB, c->Cluster->Middle));
      c->DistanceValid = true;
    }
  });
}

int32_t TCvQuantization::MoveToNearest() {
  int32_t moved = 0;
  for (TCvQuantizationColor* c : FColors) {
    if (c->NearestCluster == c->Cluster || !c->NearestCluster) continue;
    if (c->Cluster) c->Cluster->RemoveColor(c);
    c->NearestCluster->AddColor(c);
    ++moved;
  }
  return moved;
}

void TCvQuantization::DropEmptyClusters() {
  for (size_t i = FClusters.size(); i-- > 0;)
    if (!FClusters[i]->Fixed && FClusters[i]->Count() == 0) FClusters.erase(FClusters.begin() + std::ptrdiff_t(i));
}

TCvQuantizationColor* TCvQuantization::FarthestUnclaimedColor() {
  UpdateColorDistances();
  SortByDistance(0, ColorCount() - 1);
  for (int32_t i = ColorCount() - 1; i >= 0; --i) {
    TCvQuantizationColor* c = FColors[i];
    TCvStdRGBColor s;
    SnapStdRGB(s, c->LinRGB);
    const bool taken = std::any_of(FClusters.begin(), FClusters.end(),
                                   [&s](const std::unique_ptr<TCvQuantizationCluster>& cl) { return cl->StdRGB == s; });
    if (!taken) return c;
  }
  return nullptr;
}

bool TCvQuantization::SplitFarthest() {
  UpdateClusterMiddles();
  TCvQuantizationColor* c = FarthestUnclaimedColor();
  if (!c) return false;
  if (c->Cluster) c->Cluster->RemoveColor(c);
  NewCluster()->AddColor(c);
  return true;
}

namespace {
// Room for clusters: required colours of the fixed palette that found no
// cluster still take a place in the result, so fewer clusters may be made.
int32_t ClusterLimitOf(int32_t ACount, const TCvPalette256* AFixedPalette, int32_t AFixedClusters) {
  const int32_t unplaced = AFixedPalette ? std::max(0, AFixedPalette->Count() - AFixedClusters) : 0;
  return std::max(1, ACount - unplaced);
}

// The passes of the k-means loop at most.
constexpr int32_t kMaxPasses = 2000;
}  // namespace

void TCvQuantization::RunReference(int32_t ALimit) {
  // Every pass either settles or changes the clustering; the cap only
  // guarantees an end on pathological inputs.
  for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
    CheckAbort();
    UpdateClusterMiddles();
    CheckAbort();
    UpdateNearestClusters();
    CheckAbort();
    bool changed = MoveToNearest() > 0;
    const int32_t before = ClusterCount();
    DropEmptyClusters();
    if (ClusterCount() != before) changed = true;
    if (ClusterCount() < ALimit && SplitFarthest()) changed = true;
    if (!changed) break;
  }
}

// ---------------------------------------------------------------- the k-means loop's own steps

namespace {
// Sort keys and the list places they came from, in two arrays that QuickSort
// exchanges together: item i is Keys[i].
struct TKeysBesidePlaces {
  TCvScratchVector<double>& Keys;
  TCvScratchVector<int32_t>& Places;
  double operator[](size_t AIndex) const { return Keys[AIndex]; }
};

void SwapAt(TKeysBesidePlaces& AItems, size_t AI, size_t AJ) {
  std::swap(AItems.Keys[AI], AItems.Keys[AJ]);
  std::swap(AItems.Places[AI], AItems.Places[AJ]);
}
}  // namespace

// The k-means loop of Run, its steps shaped for speed. Each cluster keeps
// its members' values side by side with its member list, so that a pass
// sums a cluster by streaming through memory instead of reaching into a
// colour object per member, and the colours are searched in the order they
// lie in memory instead of the order the cuts left the list in. A colour's
// own state (cluster, nearest cluster, place among the members, search
// bounds) stays in its object, so that a picture's first run touches little
// more memory than its colours take. Every step is the one the objects take
// (the same sums in the same member order, the same nearest clusters, the
// same moves in list order, the same splits), so Store leaves the objects
// as the steps on them would have.
class TCvQuantizationKMeans {
public:
  explicit TCvQuantizationKMeans(TCvQuantization& AOwner) : Q(AOwner) {}

  // Takes the clusters and the colours' places in the list.
  void Load();
  // Puts the clusters back in list order (the dropped ones freed) with
  // their middles and flags. Distances are left to be measured again:
  // every step that reads them measures them first.
  void Store();

  int32_t ClusterCount() const { return int32_t(FOrder.size()); }
  void UpdateMiddles();
  void UpdateNearest();
  int32_t MoveToNearest();
  bool DropEmpty();
  // TCvQuantization::SplitFarthest: the middles brought up to date, the
  // colour list sorted by distance to the colours' clusters, and the
  // farthest colour whose snapped colour no cluster has yet moved to a new
  // cluster of its own.
  bool SplitFarthest();
  // Everything later passes depend on: the colour list, and in list order
  // each cluster's flags, middle and members, and each colour's cluster and
  // nearest cluster by their places in the list. Clusters are named by
  // places, not by slots, so equal states compare equal whenever they arise.
  void GetState(std::vector<uint64_t>& AState) const;
  // A digest of the cluster list, the same for equal states.
  uint64_t ClustersDigest() const;

private:
  // A member's value as the sums read it: the sRGB bytes, whose linear
  // values (CvSRGBToLinearTable) every colour's LinRGB is made of, and the
  // weight.
  struct TValue {
    uint8_t R, G, B;
    uint32_t Weight;
  };
  struct TCluster {
    TCvQuantizationCluster* Object = nullptr;
    // The values of the object's members, in the same order.
    TCvScratchVector<TValue> Values;
    TCvLinRGBColor Middle{};
    double Luminance = 0.0;
    TCvStdRGBColor StdRGB{};
    bool Fixed = false;
    bool MiddleValid = false;
  };
  // Colours that lie one after another in memory, the first at place Start
  // of the memory order.
  struct TSpan {
    TCvQuantizationColor* First;
    int32_t Start, Count;
  };

  static TValue ValueOf(const TCvQuantizationColor* AColor) {
    return {AColor->StdRGB.R, AColor->StdRGB.G, AColor->StdRGB.B, AColor->Weight};
  }
  // Clusters are named by their slot in FClusters, which they keep while
  // loaded: the slot is the object's FSearchIndex.
  static int32_t SlotOf(const TCvQuantizationCluster* ACluster) { return ACluster->FSearchIndex; }
  // Runs AStep(part, first, end) over the colours in memory order, cut into
  // the parts of TCvQuantization::ForParts: each call a run [first, end)
  // of one part; returns the number of parts.
  template <class TStep>
  int32_t ForColorRuns(TStep AStep);
  void Split(TCvQuantizationColor* AColor);

  TCvQuantization& Q;
  std::vector<TSpan> FSpans;
  std::vector<TCluster> FClusters;
  std::vector<int32_t> FOrder;    // the cluster list: slots in list order
  std::vector<int32_t> FChanged;  // list places of the colours whose nearest cluster is another, in list order
  std::vector<std::vector<int32_t>> FMoves;  // per cluster slot: its moves in list order, ~place for a leaver
  std::vector<int32_t> FLastOrder;
  TCvNearestClusters FSearch;
  // Buffers of UpdateNearest, kept from pass to pass.
  std::vector<int32_t> FPlaceOfSlot, FLastPlace, FFormer;
  std::vector<TCvLinRGBColor> FMiddles;
  std::vector<std::vector<int32_t>> FChangedParts;
  std::vector<uint8_t> FChangedAt;  // by list place: among the changes being ordered
};

template <class TStep>
int32_t TCvQuantizationKMeans::ForColorRuns(TStep AStep) {
  return Q.ForParts(int32_t(Q.FColors.size()), [&](int32_t APart, int32_t AFirst, int32_t ALast) {
    if (AFirst > ALast) return;
    // The last span that starts at or before AFirst holds it.
    auto span = std::upper_bound(FSpans.begin(), FSpans.end(), AFirst,
                                 [](int32_t APlace, const TSpan& ASpan) { return APlace < ASpan.Start; }) -
                1;
    for (int32_t i = AFirst; i <= ALast; ++span) {
      const int32_t end = std::min(ALast + 1, span->Start + span->Count);
      AStep(APart, span->First + (i - span->Start), span->First + (end - span->Start));
      i = end;
    }
  });
}

void TCvQuantizationKMeans::Load() {
  // Each colour's bounds belong to the search on the objects, whose places
  // and steps are not this loop's: they start void.
  const int32_t n = int32_t(Q.FColors.size());
  Q.ForParts(n, [this](int32_t, int32_t AFirst, int32_t ALast) {
    for (int32_t p = AFirst; p <= ALast; ++p) {
      TCvQuantizationColor* o = Q.FColors[size_t(p)];
      o->FListIndex = p;
      o->FBound = TCvNearestBound{};
    }
  });
  // The colours in memory order: every block is full but the last.
  FSpans.clear();
  int32_t start = 0;
  for (size_t b = 0; b < Q.FColorBlocks.size(); ++b) {
    TCvQuantizationColor* first = Q.FColorBlocks[b].get();
    const size_t count =
        b + 1 < Q.FColorBlocks.size() ? Q.FColorBlocks[b].get_deleter().Count : size_t(Q.FBlockNext - first);
    if (count == 0) continue;
    FSpans.push_back({first, start, int32_t(count)});
    start += int32_t(count);
  }
  if (start != n) RaiseInternalError();
  const size_t k = Q.FClusters.size();
  FClusters.resize(k);
  FOrder.resize(k);
  for (size_t i = 0; i < k; ++i) {
    Q.FClusters[i]->FSearchIndex = int32_t(i);
    FOrder[i] = int32_t(i);
  }
  Q.ParallelStep(int32_t(k), [this](int32_t AFirst, int32_t ALast) {
    for (int32_t i = AFirst; i <= ALast; ++i) {
      const TCvQuantizationCluster* o = Q.FClusters[size_t(i)].get();
      TCluster& c = FClusters[size_t(i)];
      c.Object = Q.FClusters[size_t(i)].get();
      c.Middle = o->Middle;
      c.Luminance = o->Luminance;
      c.StdRGB = o->StdRGB;
      c.Fixed = o->Fixed;
      c.MiddleValid = o->MiddleValid;
      c.Values.clear();
      c.Values.reserve(o->FColors.size());
      for (const TCvQuantizationColor* m : o->FColors) c.Values.push_back(ValueOf(m));
    }
  });
  FChanged.clear();
  FLastOrder.clear();
}

void TCvQuantizationKMeans::Store() {
  for (int32_t slot : FOrder) {
    const TCluster& c = FClusters[size_t(slot)];
    TCvQuantizationCluster* o = c.Object;
    o->Middle = c.Middle;
    o->Luminance = c.Luminance;
    o->StdRGB = c.StdRGB;
    o->MiddleValid = c.MiddleValid;
  }
  // The bounds are this loop's: the search on the objects starts afresh.
  ForColorRuns([](int32_t, TCvQuantizationColor* AFirst, TCvQuantizationColor* AEnd) {
    for (TCvQuantizationColor* o = AFirst; o != AEnd; ++o) {
      o->DistanceValid = false;
      o->FBound = TCvNearestBound{};
    }
  });
  // The cluster list: the loaded slots in list order; the dropped ones,
  // already without members, are freed with the old list.
  std::vector<std::unique_ptr<TCvQuantizationCluster>> list;
  list.reserve(FOrder.size());
  for (int32_t slot : FOrder) list.push_back(std::move(Q.FClusters[size_t(slot)]));
  Q.FClusters.swap(list);
  list.clear();
  Q.FLastCandidates.clear();
}

void TCvQuantizationKMeans::UpdateMiddles() {
  auto update = [this](int32_t AFirst, int32_t ALast) {
    for (int32_t k = AFirst; k <= ALast; ++k) {
      TCluster& c = FClusters[size_t(FOrder[size_t(k)])];
      if (c.Fixed || c.Values.empty() || c.MiddleValid) continue;
      // TCvQuantizationCluster::ComputeMean, then SnapMiddle.
      uint64_t w = 0;
      double r = 0, g = 0, b = 0;
      for (const TValue& m : c.Values) {
        w += m.Weight;
        r += double(m.Weight) * CvSRGBToLinearTable[m.R];
        g += double(m.Weight) * CvSRGBToLinearTable[m.G];
        b += double(m.Weight) * CvSRGBToLinearTable[m.B];
      }
      const double dw = double(w);
      const TCvLinRGBColor mean{r / dw, g / dw, b / dw};
      Q.SnapLinRGB(c.Middle, mean);
      c.Luminance = Luma(c.Middle);
      c.StdRGB = StdOfLinear(c.Middle);
      c.MiddleValid = true;
    }
  };
  // Late passes change few clusters: then a round trip through the job pool
  // costs more than the sums.
  size_t members = 0;
  for (int32_t slot : FOrder) {
    const TCluster& c = FClusters[size_t(slot)];
    if (!c.Fixed && !c.MiddleValid) members += c.Values.size();
  }
  if (members < 65536)
    update(0, ClusterCount() - 1);
  else
    Q.ParallelStep(ClusterCount(), update);
}

void TCvQuantizationKMeans::UpdateNearest() {
  const size_t n = FOrder.size();
  std::vector<int32_t>& orderOf = FPlaceOfSlot;
  orderOf.assign(FClusters.size(), -1);
  FMiddles.resize(n);
  for (size_t k = 0; k < n; ++k) {
    orderOf[size_t(FOrder[k])] = int32_t(k);
    FMiddles[k] = FClusters[size_t(FOrder[k])].Middle;
  }
  // Each candidate's place at the last step (-1 for a cluster new since):
  // the bounds carry over to the clusters that stay. A slot names one
  // cluster for as long as the loop runs.
  if (!FLastOrder.empty()) {
    FLastPlace.assign(FClusters.size(), -1);
    for (size_t k = 0; k < FLastOrder.size(); ++k) FLastPlace[size_t(FLastOrder[k])] = int32_t(k);
    FFormer.resize(n);
    for (size_t k = 0; k < n; ++k) FFormer[k] = FLastPlace[size_t(FOrder[k])];
  }
  FSearch.Prepare(FMiddles, FLastOrder.empty() ? nullptr : &FFormer,
                  [this](int32_t ACount, const std::function<void(int32_t, int32_t)>& AStep) {
                    Q.ParallelStep(ACount, AStep);
                  });
  FLastOrder = FOrder;
  std::vector<std::vector<int32_t>>& changed = FChangedParts;
  const size_t colors = Q.FColors.size();
  if (changed.size() < size_t(Q.PartCount(int32_t(colors)))) changed.resize(size_t(Q.PartCount(int32_t(colors))));
  for (std::vector<int32_t>& moved : changed) moved.clear();
  const int32_t parts =
      ForColorRuns([&](int32_t APart, TCvQuantizationColor* AFirst, TCvQuantizationColor* AEnd) {
        std::vector<int32_t>& moved = changed[size_t(APart)];
        for (TCvQuantizationColor* o = AFirst; o != AEnd; ++o) {
          const int32_t k = FSearch.Find(o->LinRGB, o->Cluster ? orderOf[size_t(SlotOf(o->Cluster))] : -1, o->FBound);
          o->NearestCluster = k >= 0 ? FClusters[size_t(FOrder[size_t(k)])].Object : nullptr;
          if (o->NearestCluster && o->NearestCluster != o->Cluster) moved.push_back(o->FListIndex);
        }
      });
  FChanged.clear();
  for (int32_t part = 0; part < parts; ++part)
    FChanged.insert(FChanged.end(), changed[size_t(part)].begin(), changed[size_t(part)].end());
  // The colours are searched in memory order; the moves go in list order.
  // A few changes are sorted; many are marked by place and read back in
  // one sweep over the list.
  if (FChanged.size() * 64 < colors) {
    std::sort(FChanged.begin(), FChanged.end());
    return;
  }
  FChangedAt.resize(colors);
  for (int32_t p : FChanged) FChangedAt[size_t(p)] = 1;
  FChanged.clear();
  for (size_t p = 0; p < colors; ++p)
    if (FChangedAt[p]) {
      FChangedAt[p] = 0;
      FChanged.push_back(int32_t(p));
    }
}

int32_t TCvQuantizationKMeans::MoveToNearest() {
  // The moves in list order, as TCvQuantizationCluster::RemoveColor and
  // AddColor make them: a member leaves by the last one taking its place, a
  // newcomer goes to the end. A cluster's members depend only on its own
  // moves in that order, so each cluster replays its own on the pool. Until
  // all are done a colour's FMemberIndex is its place in its old cluster
  // (kept by that cluster) and FMovedTo its place in the new one.
  const size_t slots = FClusters.size();
  FMoves.resize(slots);
  for (std::vector<int32_t>& m : FMoves) m.clear();
  for (int32_t p : FChanged) {
    const TCvQuantizationColor* o = Q.FColors[size_t(p)];
    if (o->Cluster) FMoves[size_t(SlotOf(o->Cluster))].push_back(~p);
    FMoves[size_t(SlotOf(o->NearestCluster))].push_back(p);
  }
  auto replay = [this](int32_t AFirst, int32_t ALast) {
    for (int32_t slot = AFirst; slot <= ALast; ++slot) {
      if (FMoves[size_t(slot)].empty()) continue;
      TCluster& cluster = FClusters[size_t(slot)];
      std::vector<TCvQuantizationColor*>& members = cluster.Object->FColors;
      TCvScratchVector<TValue>& values = cluster.Values;
      for (int32_t move : FMoves[size_t(slot)]) {
        if (move < 0) {
          const size_t i = size_t(Q.FColors[size_t(~move)]->FMemberIndex);
          members[i] = members.back();
          values[i] = values.back();
          TCvQuantizationColor* filler = members[i];
          if (filler->Cluster == cluster.Object)
            filler->FMemberIndex = int32_t(i);
          else
            filler->FMovedTo = int32_t(i);
          members.pop_back();
          values.pop_back();
        } else {
          TCvQuantizationColor* o = Q.FColors[size_t(move)];
          o->FMovedTo = int32_t(members.size());
          members.push_back(o);
          values.push_back(ValueOf(o));
        }
      }
      cluster.MiddleValid = false;
    }
  };
  if (FChanged.size() < 4096) {
    replay(0, int32_t(slots) - 1);
  } else {
    // Clusters differ much in how many moves they replay: each job takes
    // the next cluster when it is free.
    std::atomic<int32_t> next{0};
    Q.ParallelStep(std::min(int32_t(slots), ProcessorCount()), [&](int32_t, int32_t) {
      for (int32_t slot = next++; slot < int32_t(slots); slot = next++) replay(slot, slot);
    });
  }
  for (int32_t p : FChanged) {
    TCvQuantizationColor* o = Q.FColors[size_t(p)];
    o->FMemberIndex = o->FMovedTo;
    o->Cluster = o->NearestCluster;
  }
  return int32_t(FChanged.size());
}

bool TCvQuantizationKMeans::DropEmpty() {
  bool dropped = false;
  for (size_t i = FOrder.size(); i-- > 0;) {
    const TCluster& c = FClusters[size_t(FOrder[i])];
    if (!c.Fixed && c.Values.empty()) {
      FOrder.erase(FOrder.begin() + std::ptrdiff_t(i));
      dropped = true;
    }
  }
  return dropped;
}

bool TCvQuantizationKMeans::SplitFarthest() {
  UpdateMiddles();
  // TCvQuantization::UpdateColorDistances and SortByDistance: the same
  // distances, sorted by the same QuickSort from the same list order, give
  // the same order. The keys and the places they came from are sorted side
  // by side, 12 bytes a colour.
  const size_t n = Q.FColors.size();
  TCvScratchVector<double> keys(n);
  TCvScratchVector<int32_t> places(n);
  ForColorRuns([&](int32_t, TCvQuantizationColor* AFirst, TCvQuantizationColor* AEnd) {
    for (TCvQuantizationColor* o = AFirst; o != AEnd; ++o) {
      if (!o->Cluster) RaiseInternalError();
      keys[size_t(o->FListIndex)] = std::sqrt(Dist2(o->LinRGB, FClusters[size_t(SlotOf(o->Cluster))].Middle));
    }
  });
  for (size_t i = 0; i < n; ++i) places[i] = int32_t(i);
  TKeysBesidePlaces sorted{keys, places};
  QuickSort(sorted, 0, int32_t(n) - 1, [](double AKey) { return AKey; }, Q.FAbort);
  // The colours take their new places, then the list follows them.
  for (size_t i = 0; i < n; ++i) Q.FColors[size_t(places[i])]->FListIndex = int32_t(i);
  ForColorRuns([this](int32_t, TCvQuantizationColor* AFirst, TCvQuantizationColor* AEnd) {
    for (TCvQuantizationColor* o = AFirst; o != AEnd; ++o) Q.FColors[size_t(o->FListIndex)] = o;
  });
  // TCvQuantization::FarthestUnclaimedColor.
  for (size_t i = n; i-- > 0;) {
    TCvQuantizationColor* c = Q.FColors[i];
    TCvStdRGBColor s;
    Q.SnapStdRGB(s, c->LinRGB);
    const bool taken = std::any_of(FOrder.begin(), FOrder.end(),
                                   [&](int32_t ASlot) { return FClusters[size_t(ASlot)].StdRGB == s; });
    if (!taken) {
      Split(c);
      return true;
    }
  }
  return false;
}

void TCvQuantizationKMeans::Split(TCvQuantizationColor* AColor) {
  if (AColor->Cluster) {
    // TCvQuantizationCluster::RemoveColor: the last member takes its place.
    TCluster& from = FClusters[size_t(SlotOf(AColor->Cluster))];
    std::vector<TCvQuantizationColor*>& members = from.Object->FColors;
    const size_t i = size_t(AColor->FMemberIndex);
    members[i] = members.back();
    from.Values[i] = from.Values.back();
    members[i]->FMemberIndex = int32_t(i);
    members.pop_back();
    from.Values.pop_back();
    from.MiddleValid = false;
  }
  // TCvQuantization::NewCluster, at the end of the list; its object takes
  // the next slot, as the objects of the loaded slots came in slot order.
  const int32_t slot = int32_t(FClusters.size());
  TCvQuantizationCluster* object = Q.NewCluster();
  if (Q.FClusters.size() != size_t(slot) + 1) RaiseInternalError();
  object->FSearchIndex = slot;
  FClusters.emplace_back();
  TCluster& to = FClusters.back();
  to.Object = object;
  to.Middle = object->Middle;
  to.Luminance = object->Luminance;
  to.StdRGB = object->StdRGB;
  object->FColors.push_back(AColor);
  to.Values.push_back(ValueOf(AColor));
  AColor->Cluster = object;
  AColor->FMemberIndex = 0;
  FOrder.push_back(slot);
}

void TCvQuantizationKMeans::GetState(std::vector<uint64_t>& AState) const {
  AState.clear();
  std::vector<uint64_t> placeOf(FClusters.size(), 0xFFFF);
  for (size_t k = 0; k < FOrder.size(); ++k) placeOf[size_t(FOrder[k])] = k;
  for (int32_t slot : FOrder) {
    const TCluster& c = FClusters[size_t(slot)];
    AState.push_back(uint64_t(c.Fixed) << 1 | uint64_t(c.MiddleValid));
    for (double v : {c.Middle.R, c.Middle.G, c.Middle.B, c.Luminance}) AState.push_back(std::bit_cast<uint64_t>(v));
    AState.push_back(uint64_t(PackRGB(c.StdRGB)) << 32 | uint64_t(c.Values.size()));
  }
  // A cluster's members in order follow from its colours' places among
  // them; there are fewer than 2^16 clusters.
  const size_t first = AState.size();
  const size_t n = Q.FColors.size();
  AState.resize(first + 2 * n);
  for (size_t i = 0; i < n; ++i) {
    const TCvQuantizationColor* o = Q.FColors[i];
    const uint64_t cluster = o->Cluster ? placeOf[size_t(SlotOf(o->Cluster))] : 0xFFFF;
    const uint64_t nearest = o->NearestCluster ? placeOf[size_t(SlotOf(o->NearestCluster))] : 0xFFFF;
    AState[first + 2 * i] = uint64_t(reinterpret_cast<uintptr_t>(o));
    AState[first + 2 * i + 1] = uint64_t(uint32_t(o->FMemberIndex)) << 32 | cluster << 16 | nearest;
  }
}

uint64_t TCvQuantizationKMeans::ClustersDigest() const {
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](uint64_t AValue) { h = (h ^ AValue) * 1099511628211ull; };
  for (int32_t slot : FOrder) {
    const TCluster& c = FClusters[size_t(slot)];
    add(uint64_t(c.Fixed) << 1 | uint64_t(c.MiddleValid));
    for (double v : {c.Middle.R, c.Middle.G, c.Middle.B}) add(std::bit_cast<uint64_t>(v));
    add(c.Values.size());
  }
  return h;
}

namespace {
// Finds a loop's return to an earlier state: Brent's search on a digest of
// the clusters, each state after the first compared with one kept at the
// 1st, 2nd, 4th, 8th... state after it. A digest met again is only a
// suspicion: the whole state then is kept, and the cycle holds when the
// same number of passes later brings the same whole state back.
class TCvCycleWatch {
public:
  // ADigest and AState describe the state after pass APass; returns the
  // length of a cycle in passes, 0 while there is none.
  int32_t See(int32_t APass, uint64_t ADigest, const std::function<void(std::vector<uint64_t>&)>& AState) {
    if (FSuspect >= 0 && APass >= FSuspect + FLength) {
      if (APass == FSuspect + FLength && ADigest == FSuspectDigest) {
        AState(FScratch);
        if (FScratch == FSuspectState) return FLength;
      }
      FSuspect = -1;
    }
    if (FKept >= 0 && ADigest == FKeptDigest && FSuspect < 0) {
      FSuspect = APass;
      FLength = APass - FKept;
      FSuspectDigest = ADigest;
      AState(FSuspectState);
    }
    if (FKept < 0 || FSince == FPower) {
      if (FKept >= 0) FPower *= 2;
      FKept = APass;
      FKeptDigest = ADigest;
      FSince = 0;
    }
    ++FSince;
    return 0;
  }

private:
  int32_t FKept = -1, FPower = 1, FSince = 0;
  uint64_t FKeptDigest = 0;
  int32_t FSuspect = -1, FLength = 0;
  uint64_t FSuspectDigest = 0;
  std::vector<uint64_t> FSuspectState, FScratch;
};
}  // namespace

void TCvQuantization::Run() {
  if (ClusterCount() > FCount) RaiseInternalError();
  int32_t fixedClusters = 0;
  for (auto& c : FClusters) fixedClusters += c->Fixed ? 1 : 0;
  const int32_t limit = ClusterLimitOf(FCount, FFixedPalette, fixedClusters);
  // The loop's own steps know only plain clusters: no pairs, none left out.
  const bool plain =
      FPairs.empty() && std::none_of(FClusters.begin(), FClusters.end(), [](const auto& c) { return c->Excluded; });
  if (ReferencePaths() || !plain) {
    RunReference(limit);
    return;
  }
  TCvQuantizationKMeans kmeans(*this);
  kmeans.Load();
  // A loop can come back to a state it was in: a required colour that the
  // target cannot show may take back, pass after pass, the colour a split
  // just gave a cluster of its own. From then on every pass repeats up to
  // the last pass the cap allows, and the state after that pass is the one
  // a whole number of cycles back: the repeats are skipped.
  TCvCycleWatch watch;
  bool watching = true;
  for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
    CheckAbort();
    kmeans.UpdateMiddles();
    CheckAbort();
    kmeans.UpdateNearest();
    CheckAbort();
    bool changed = kmeans.MoveToNearest() > 0;
    if (kmeans.DropEmpty()) changed = true;
    const bool splitting = kmeans.ClusterCount() < limit;
    if (splitting && kmeans.SplitFarthest()) changed = true;
    if (!changed) break;
    // Passes that find the cluster count short are the ones a cycle has
    // been seen in; watching them alone costs the others nothing.
    if (!watching || !splitting) continue;
    const int32_t cycle =
        watch.See(pass, kmeans.ClustersDigest(), [&kmeans](std::vector<uint64_t>& AState) { kmeans.GetState(AState); });
    if (cycle > 0) {
      pass += (kMaxPasses - 1 - pass) / cycle * cycle;
      watching = false;
    }
  }
  kmeans.Store();
}

// ---------------------------------------------------------------- snapping

int32_t TCvQuantization::SnapIndex(const TCvLinRGBColor& ALinRGB) const {
  if (FGrayscale) {
    TCvColor c;
    c.InitLinRGB(ALinRGB);
    const int32_t index = FTargetPalette->FindNearestGray(c);
    // A level palette answers with a place in its own gray palette; the
    // colour of the target that gray stands for is the one to snap to.
    if (const auto* levels = dynamic_cast<const TCvPaletteRGB*>(FTargetPalette))
      return levels->FindNearest(levels->GrayPalette()->GetLinRGB(index));
    return index;
  }
  return FTargetPalette->FindNearest(ALinRGB);
}

void TCvQuantization::SnapLinRGB(TCvLinRGBColor& AResult, const TCvLinRGBColor& ALinRGB) const {
  AResult = FTargetPalette ? FTargetPalette->GetLinRGB(SnapIndex(ALinRGB)) : ALinRGB;
}

void TCvQuantization::SnapStdRGB(TCvStdRGBColor& AResult, const TCvLinRGBColor& ALinRGB) const {
  AResult = FTargetPalette ? FTargetPalette->GetStdRGB(SnapIndex(ALinRGB)) : StdOfLinear(ALinRGB);
}

// ---------------------------------------------------------------- result

void TCvQuantization::AddExtremeColors(TCvPalette256* AResult) {
  std::vector<TCvLinRGBColor> candidates = {{0, 0, 0}, {1, 1, 1}};
  // Only while short: a palette that already holds its colours stays as it is.
  while (!candidates.empty() && AResult->Count() < FCount) {
    size_t best = 0;
    double bestDist = -1;
    for (size_t k = 0; k < candidates.size(); ++k) {
      double d = 0;
      for (int32_t i = 0; i < AResult->Count(); ++i) {
        const double di = Dist2(AResult->GetLinRGB(i), candidates[k]);
        if (i == 0 || di < d) d = di;
      }
      if (d > bestDist) {
        bestDist = d;
        best = k;
      }
    }
    TCvLinRGBColor c = candidates[best];
    candidates.erase(candidates.begin() + std::ptrdiff_t(best));
    if (FTargetPalette) c = FTargetPalette->GetLinRGB(FTargetPalette->FindNearest(c));
    AResult->IndexOfOrAddLinRGB(c);
  }
}

void TCvQuantization::FinishPalette(TCvPalette256* AResult, const std::vector<TCvLinRGBColor>& AMiddles) {
  std::unique_ptr<TCvPalette256> targetCopy;
  const TCvPalette* savedTarget = FTargetPalette;
  if (FTargetPalette == AResult) {
    targetCopy = std::make_unique<TCvPalette256>();
    targetCopy->AssignColors(AResult);
    FTargetPalette = targetCopy.get();
  }
  AResult->BeginUpdate();
  try {
    AResult->Clear();
    AResult->SetAuto(true);
    AResult->SetName("Autogenerated");
    const int32_t fixedCount = FFixedPalette ? FFixedPalette->Count() : 0;
    for (int32_t i = 0; i < fixedCount; ++i) AResult->AddLinRGB(FFixedPalette->GetLinRGB(i));
    for (const auto& m : AMiddles) AResult->IndexOfOrAddLinRGB(m);
    AddExtremeColors(AResult);
    AResult->SortByLuminance(fixedCount);
  } catch (...) {
    FTargetPalette = savedTarget;
    AResult->EndUpdate();
    throw;
  }
  FTargetPalette = savedTarget;
  AResult->EndUpdate();
  if (AResult->Count() > FCount) RaiseInternalError();
}

void TCvQuantization::GetPalette(TCvPalette256* AResult) {
  UpdateClusterMiddles();
  // Clusters made one per colour (no clustering) get their middles here.
  std::vector<TCvLinRGBColor> middles;
  for (auto& c : FClusters)
    if (c->Fixed || c->Count() > 0) middles.push_back(c->Middle);
  FinishPalette(AResult, middles);
}
