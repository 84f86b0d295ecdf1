// The 64-colour search of the ULAplus writers: candidate colours, a trial
// cell conversion that counts the pixels of the colour pairs the cells
// choose, and the clustering of those pairs into four CLUTs whose paper and
// ink halves hold at most eight colours each.
#include <cmath>

#include "core/CvExceptions.h"
#include "core/CvImage.h"
#include "platforms/zx/CvSavePlatformZXUlaPlus.h"

namespace CvSavePlatformZxSpectrumULAPlus {

namespace {

// Entries in each half of a CLUT. UpdateMiddle caps each cluster's paper and ink halves at this
// size, and Run writes exactly this many entries per half.
constexpr int32_t HalfSize = 8;
// Start creates one cluster per CLUT, so Run lays out 4 × 2 × 8 = 64 entries.
constexpr int32_t ClutCount = 4;
// Larger than any distance of two colours.
constexpr double NoDistance = 10.0;

[[noreturn]] void SearchInvalidParameter() { RaiseOSError(ERROR_INVALID_PARAMETER_CODE); }

// Euclidean distance as the square root of CvColorDistance2, so the sums in CalcMaxDistance and
// DistanceToCluster add lengths rather than squared lengths.
double Distance(const TCvLinRGBColor& A, const TCvLinRGBColor& B) { return std::sqrt(CvColorDistance2(A, B)); }

// Starts at NoDistance so the first entry always lowers it. An empty palette is rejected, so
// callers that may meet an empty half check Count() first.
double MinDistance(const TCvLinRGBColor& AColor, const TCvPalette256* APalette) {
  if (APalette->Count() == 0) SearchInvalidParameter();
  double result = NoDistance;
  for (int32_t i = 0; i < APalette->Count(); ++i) result = std::min(result, Distance(AColor, APalette->GetLinRGB(i)));
  return result;
}

// Runs AStep(first, last) over 0..ACount-1: serially with one processor,
// else as jobs of class TJob over the chunks of a job range.
template <class TJob, class TStep>
void RunRange(TCvULAPlusQuantization* ASearch, int32_t ACount, const TStep& AStep) {
  // Nothing to run for zero items. This also keeps an empty count away from the job range.
  if (ACount <= 0) return;
  // With one processor the step runs on the calling thread as a single range 0..ACount-1.
  if (ProcessorCount() < 2) {
    AStep(0, ACount - 1);
    return;
  }
  // Each chunk of the job range becomes a TJob whose Execute repeats the lambda's loop. The lambda
  // itself is only used on the serial path.
  TCvJobList jobs;
  TCvJobRange range;
  range.Init(ACount, 0);
  int32_t first = 0, last = 0;
  while (range.Next(first, last)) jobs.AddNew<TJob>(ASearch, first, last);
  // Runs the jobs with the search's cancel flag.
  jobs.Run(ASearch->Cancel());
}

}  // namespace

// ---------------------------------------------------------------------------
// TCvULAPlusColor

TCvULAPlusColor::TCvULAPlusColor(const TCvPalette256* APalette, int32_t AIndex1, int32_t AIndex2)
    : TCvCellPaperIncPalette(APalette, AIndex1, AIndex2, AIndex1 == AIndex2, true) {
  // The standard and linear colours of both sides are stored in the pair, so the distance loops
  // below read fields instead of calling Color.
  PaperColor = Color(0).GetStdRGB();
  InkColor = Color(1).GetStdRGB();
  PaperLin = Color(0).GetLinRGB();
  InkLin = Color(1).GetLinRGB();
}

// Compares this pair with every pair of the owner, itself included at distance 0, so the cost is
// O(n) per pair and O(n²) for all. Seed uses the Score to pick pairs far from the rest.
void TCvULAPlusColor::CalcMaxDistance() {
  if (!Owner) RaiseInternalError();
  double result = 0.0;
  for (int32_t i = 0; i < Owner->ColorCount(); ++i) {
    const TCvULAPlusColor* other = Owner->GetColor(i);
    result = std::max(result, Distance(other->PaperLin, PaperLin) + Distance(other->InkLin, InkLin));
  }
  Score = result;
}

double TCvULAPlusColor::MinPaperDistance(const TCvPalette256* APalette) const { return MinDistance(PaperLin, APalette); }

double TCvULAPlusColor::MinInkDistance(const TCvPalette256* APalette) const { return MinDistance(InkLin, APalette); }

// Used by UpdateMiddle to rank singles. An empty palette gives 0, so while both halves are empty
// every single ties at 0 and the first in the list wins.
double TCvULAPlusColor::SumDistance(const TCvPalette256* APalette) const {
  if (!Solid()) SearchInvalidParameter();
  double result = 0.0;
  for (int32_t i = 0; i < APalette->Count(); ++i) result += Distance(PaperLin, APalette->GetLinRGB(i));
  return result;
}

// A solid pair can sit in either half, so it takes the nearer half. A two-colour pair needs both
// halves, so paper-to-paper and ink-to-ink are added. An empty half counts 0. Example: distances
// 0.2 to paper and 0.05 to ink give 0.05 for a solid pair and 0.25 for a two-colour pair.
double TCvULAPlusColor::DistanceToCluster(const TCvULAPlusCluster* ACluster) const {
  const TCvPalette256* paper = ACluster->PaperPalette();
  const TCvPalette256* ink = ACluster->InkPalette();
  const double toPaper = paper->Count() > 0 ? MinPaperDistance(paper) : 0.0;
  if (Solid()) return std::min(toPaper, ink->Count() > 0 ? MinPaperDistance(ink) : 0.0);
  return toPaper + (ink->Count() > 0 ? MinInkDistance(ink) : 0.0);
}

// Clusters with both halves empty are skipped. Because the comparison is strict, a tie keeps the
// lower cluster index. Nearest stays null when every cluster is empty.
void TCvULAPlusColor::UpdateNearestCluster() {
  if (!Owner) RaiseInternalError();
  TCvULAPlusCluster* nearest = nullptr;
  double best = 0.0;
  for (int32_t c = 0; c < Owner->ClusterCount(); ++c) {
    TCvULAPlusCluster* cluster = Owner->GetCluster(c);
    if (cluster->PaperPalette()->Count() == 0 && cluster->InkPalette()->Count() == 0) continue;
    const double d = DistanceToCluster(cluster);
    if (!nearest || d < best) {
      nearest = cluster;
      best = d;
    }
  }
  Nearest = nearest;
}

// ---------------------------------------------------------------------------
// TCvULAPlusPreparePaletteList

TCvULAPlusPreparePaletteList::TCvULAPlusPreparePaletteList(const TCvPalette256* APalette) {
  if (!APalette) RaiseInternalError();
  const int32_t n = APalette->Count();
  // Indexes 0..n-1 are the solid pairs of entries 0..n-1, followed by n(n-1)/2 two-colour pairs.
  // Example: n = 64 gives 64 + 2016 = 2080 candidates.
  for (int32_t i = 0; i < n; ++i) Add(std::make_unique<TCvULAPlusColor>(APalette, i, i));
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) Add(std::make_unique<TCvULAPlusColor>(APalette, i, j));
}

void TCvULAPlusPreparePaletteList::RemoveUnused() {
  // Walks backwards so each Delete only shifts indexes already visited.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TCvULAPlusColor* pair = GetPalette(i);
    if (pair->PaperCount == 0 && pair->InkCount == 0) Delete(i);
  }
}

// ---------------------------------------------------------------------------
// TCvULAPlusQuantizationImage

TCvULAPlusQuantizationImage::~TCvULAPlusQuantizationImage() = default;

std::unique_ptr<TCvBitmap> TCvULAPlusQuantizationImage::Convert(const std::atomic<bool>* AAbort,
                                                                TCvDestEngineOptions& AOptions,
                                                                TCvDestProgress* AProgress, TCvCellScreen* AScreen) {
  // Dropped first so that a list from an earlier conversion can never pass the check below.
  FPairList.reset();
  // The base conversion builds the candidate list through CreatePaletteList and hands it back
  // through FreePaletteList, which keeps it in FPairList.
  std::unique_ptr<TCvBitmap> result = TCvCellImage::Convert(AAbort, AOptions, AProgress, AScreen);
  if (!FPairList) RaiseInternalError();
  // Only pairs some cell chose survive into the clustering.
  FPairList->RemoveUnused();
  return result;
}

std::unique_ptr<TCvBitmap> TCvULAPlusQuantizationImage::ConvertGray(const std::atomic<bool>* AAbort,
                                                                    TCvDestEngineOptions& AOptions,
                                                                    TCvDestProgress* AProgress,
                                                                    TCvCellScreen* AScreen) {
  // The gray flag is set on the options before the ordinary conversion runs.
  AOptions.SetGrayPalette(true);
  return Convert(AAbort, AOptions, AProgress, AScreen);
}

void TCvULAPlusQuantizationImage::Prepare() {
  // With FOrdered set nothing is done; otherwise the image is fitted to the main palette's range.
  if (FOrdered) return;
  if (!FMainPalette) RaiseInternalError();
  FitToPaletteRange(*FMainPalette);
}

std::unique_ptr<TCvBitmap> TCvULAPlusQuantizationImage::CreateBitmap() {
  // An 8-bit bitmap over the main palette, because WriteBitmapPixel stores palette indexes.
  return std::make_unique<TCvBitmap8>(Width(), Height(), FMainPalette);
}

std::unique_ptr<TCvCellPaletteList> TCvULAPlusQuantizationImage::CreatePaletteList() {
  return std::make_unique<TCvULAPlusPreparePaletteList>(FMainPalette);
}

void TCvULAPlusQuantizationImage::FreePaletteList(std::unique_ptr<TCvCellPaletteList> AList) {
  // The pairs and their counts are what this pass is for: keep them.
  FPairList.reset(dynamic_cast<TCvULAPlusPreparePaletteList*>(AList.get()));
  // Released so the list is not freed twice, once here and once by FPairList.
  if (FPairList) (void)AList.release();
}

// There is no screen in this pass, so no attribute is written.
int32_t TCvULAPlusQuantizationImage::WriteCellAttr(TCvCellScreen*, int32_t, int32_t, TCvCellPalette*) { return 0; }

void TCvULAPlusQuantizationImage::WriteBitmapPixel(TCvBitmap* ABitmap, int32_t X, int32_t Y,
                                                   TCvCellPalette* ACellPalette, int32_t AIndex) {
  const auto* pair = static_cast<const TCvCellPaperIncPalette*>(ACellPalette);
  // Index 1 is the ink side of the chosen pair; any other index is the paper side.
  ABitmap->SetPixel(X, Y, AIndex == 1 ? pair->Ink() : pair->Paper());
}

void TCvULAPlusQuantizationImage::WriteScreenPixel(TCvCellScreen*, int32_t, int32_t, TCvCellPalette* ACellPalette,
                                                   int32_t AIndex) {
  auto* pair = static_cast<TCvULAPlusColor*>(ACellPalette);
  // These counts decide which pairs RemoveUnused keeps and become the usage counts of the cluster
  // halves.
  if (AIndex == 1)
    ++pair->InkCount;
  else
    ++pair->PaperCount;
}

// ATotal × 3 / 2 is the bar's total, so ADone = ATotal shows two thirds. Example: 768 cells give a
// total of 1152. The division rounds down for odd totals.
void TCvULAPlusQuantizationImage::UpdateProgress(TCvDestProgress* AProgress, int32_t ATotal, int32_t ADone) {
  // The first two thirds of the bar; the final conversion fills the rest.
  AProgress->SetProgress(ATotal * 3 / 2, ADone);
}

// ---------------------------------------------------------------------------
// TCvULAPlusCluster

void TCvULAPlusCluster::Add(TCvULAPlusColor* APair) {
  // Does not take the pair out of another cluster, so callers Remove it first when Cluster is set.
  FPairs.push_back(APair);
  APair->Cluster = this;
}

// A pair missing from this cluster is an internal error.
void TCvULAPlusCluster::Remove(TCvULAPlusColor* APair) {
  const auto it = std::find(FPairs.begin(), FPairs.end(), APair);
  if (it == FPairs.end()) RaiseInternalError();
  FPairs.erase(it);
  APair->Cluster = nullptr;
}

void TCvULAPlusCluster::AddToHalf(TCvPalette256& AHalf, const TCvULAPlusColor* ASingle) {
  // Uses the paper colour and paper count, because a solid pair counts all its pixels as paper. A
  // colour already in the half only adds to that entry's usage.
  AHalf.PColors(AHalf.IndexOfOrAddStdRGB(ASingle->PaperColor))->UsageCount += ASingle->PaperCount;
}

// Three phases rebuild the halves: two-colour pairs fill them directly, singles whose colour is
// already present merge into it, and the remaining singles fill free places or else join the
// nearest half. Halves over eight entries are reduced at the end.
void TCvULAPlusCluster::UpdateMiddle() {
  FPaperPalette.Clear();
  FInkPalette.Clear();
  FSingles.clear();
  for (TCvULAPlusColor* pair : FPairs) {
    if (pair->Solid()) {
      FSingles.push_back(pair);
      continue;
    }
    // Several pairs with the same paper (ink) colour merge into one entry whose usage is the sum
    // of their pixel counts.
    FPaperPalette.PColors(FPaperPalette.IndexOfOrAddStdRGB(pair->PaperColor))->UsageCount += pair->PaperCount;
    FInkPalette.PColors(FInkPalette.IndexOfOrAddStdRGB(pair->InkColor))->UsageCount += pair->InkCount;
  }
  // Singles whose colour a half already has join that half.
  for (int32_t i = int32_t(FSingles.size()) - 1; i >= 0; --i) {
    const TCvULAPlusColor* single = FSingles[size_t(i)];
    const int32_t inPaper = FPaperPalette.FindStdRGB(single->PaperColor);
    const int32_t inInk = FInkPalette.FindStdRGB(single->PaperColor);
    if (inPaper < 0 && inInk < 0) continue;
    // When both halves hold the colour, it joins the entry with more pixels; a tie goes to the ink
    // half.
    if (inPaper >= 0 && inInk >= 0)
      AddToHalf(FPaperPalette.PColors(inPaper)->UsageCount > FInkPalette.PColors(inInk)->UsageCount ? FPaperPalette
                                                                                                      : FInkPalette,
                single);
    else
      AddToHalf(inPaper >= 0 ? FPaperPalette : FInkPalette, single);
    FSingles.erase(FSingles.begin() + i);
  }
  // Then, while a half has room, the single farthest from both halves.
  while (!FSingles.empty() && (FPaperPalette.Count() < HalfSize || FInkPalette.Count() < HalfSize)) {
    size_t chosen = 0;
    double farthest = -1.0;
    for (size_t i = 0; i < FSingles.size(); ++i) {
      // The chosen single is the one with the largest summed distance to every entry of both
      // halves.
      const double d = FSingles[i]->SumDistance(&FPaperPalette) + FSingles[i]->SumDistance(&FInkPalette);
      if (d > farthest) {
        farthest = d;
        chosen = i;
      }
    }
    const TCvULAPlusColor* single = FSingles[chosen];
    const int32_t paperCount = FPaperPalette.Count(), inkCount = FInkPalette.Count();
    bool toPaper;
    // Empty paper first, then empty ink. With equal sizes the single joins the half whose nearest
    // entry is farther from it. Otherwise, while both halves have room, the smaller one takes it;
    // else the half that still has room. Example: paper 3 and ink 5 give paper; paper 8 and ink 5
    // give ink.
    if (paperCount == 0)
      toPaper = true;
    else if (inkCount == 0)
      toPaper = false;
    else if (paperCount == inkCount)
      toPaper = single->MinPaperDistance(&FInkPalette) > single->MinPaperDistance(&FPaperPalette);
    else if (paperCount < HalfSize && inkCount < HalfSize)
      toPaper = paperCount < inkCount;
    else
      toPaper = paperCount < HalfSize;
    AddToHalf(toPaper ? FPaperPalette : FInkPalette, single);
    FSingles.erase(FSingles.begin() + std::ptrdiff_t(chosen));
  }
  // Both halves full: each remaining single joins the half nearest to it.
  while (!FSingles.empty()) {
    size_t chosen = 0;
    bool toPaper = true;
    // Above NoDistance, so the first comparison always wins. Both halves are non-empty here, so
    // MinPaperDistance never meets an empty palette.
    double best = NoDistance + 1.0;
    for (size_t i = 0; i < FSingles.size(); ++i) {
      const double dp = FSingles[i]->MinPaperDistance(&FPaperPalette);
      if (dp < best) {
        best = dp;
        chosen = i;
        toPaper = true;
      }
      const double di = FSingles[i]->MinPaperDistance(&FInkPalette);
      if (di < best) {
        best = di;
        chosen = i;
        toPaper = false;
      }
    }
    AddToHalf(toPaper ? FPaperPalette : FInkPalette, FSingles[chosen]);
    FSingles.erase(FSingles.begin() + std::ptrdiff_t(chosen));
  }
  // Caches are refilled after the halves changed, before the reducer and later lookups read them.
  FPaperPalette.FillCaches();
  FInkPalette.FillCaches();
  for (TCvPalette256* half : {&FPaperPalette, &FInkPalette}) {
    if (half->Count() <= HalfSize) continue;
    // Each cluster creates its reducer once and keeps it, so the clusters updated in parallel jobs
    // never share one.
    if (!FReducer) FReducer = std::make_unique<TCvQuantization>();
    FReducer->QuantizePalette(FOwner->Cancel(), HalfSize, FOwner->Gray(), half, &FFixedPalette,
                              FOwner->TargetPalette(), FMask);
    half->FillCaches();
  }
}

// Skips solid pairs and pairs whose two colours are both already in the halves. A pair's Score is
// written only when it becomes the current worst, so the returned pair's Score is its distance.
TCvULAPlusColor* TCvULAPlusCluster::FindWorstPair() {
  TCvULAPlusColor* worst = nullptr;
  for (TCvULAPlusColor* pair : FPairs) {
    if (pair->Solid()) continue;
    if (FPaperPalette.FindStdRGB(pair->PaperColor) >= 0 && FInkPalette.FindStdRGB(pair->InkColor) >= 0)
      continue;
    const double d = pair->DistanceToCluster(this);
    if (!worst || d > worst->Score) {
      pair->Score = d;
      worst = pair;
    }
  }
  return worst;
}

// Skips singles whose colour is in either half. As in FindWorstPair, only the winner's Score is
// written.
TCvULAPlusColor* TCvULAPlusCluster::FindWorstSingle() {
  TCvULAPlusColor* worst = nullptr;
  for (TCvULAPlusColor* pair : FPairs) {
    if (!pair->Solid()) continue;
    if (FPaperPalette.FindStdRGB(pair->PaperColor) >= 0 || FInkPalette.FindStdRGB(pair->PaperColor) >= 0)
      continue;
    const double d = pair->DistanceToCluster(this);
    if (!worst || d > worst->Score) {
      pair->Score = d;
      worst = pair;
    }
  }
  return worst;
}

// Adds the paper pixels of every pair and the ink pixels of two-colour pairs only, since a solid
// pair's pixels all count as paper.
int32_t TCvULAPlusCluster::CountColorPixels(const TCvStdRGBColor& AColor) const {
  int32_t result = 0;
  for (const TCvULAPlusColor* pair : FPairs) {
    if (pair->PaperColor == AColor) result += pair->PaperCount;
    if (!pair->Solid() && pair->InkColor == AColor) result += pair->InkCount;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Jobs

void TCvULAPlusQuantizationCaclColorMaxDistanceJob::Execute() {
  for (int32_t i = FFirst; i <= FLast; ++i) FSearch->GetColor(i)->CalcMaxDistance();
}

void TCvULAPlusQuantizationUpdateClusterMiddleJob::Execute() {
  for (int32_t i = FFirst; i <= FLast; ++i) FSearch->GetCluster(i)->UpdateMiddle();
}

void TCvULAPlusQuantizationUpdateColorNearestClusterJob::Execute() {
  for (int32_t i = FFirst; i <= FLast; ++i) FSearch->GetColor(i)->UpdateNearestCluster();
}

// ---------------------------------------------------------------------------
// TCvULAPlusQuantization

TCvULAPlusQuantization::~TCvULAPlusQuantization() = default;

void TCvULAPlusQuantization::CalcMaxDistances() {
  RunRange<TCvULAPlusQuantizationCaclColorMaxDistanceJob>(this, ColorCount(), [this](int32_t AFirst, int32_t ALast) {
    for (int32_t i = AFirst; i <= ALast; ++i) GetColor(i)->CalcMaxDistance();
  });
}

void TCvULAPlusQuantization::UpdateMiddles() {
  // The reducers snap to the target palette from several jobs at once:
  // its colour caches are filled before, so the jobs only read them.
  if (FTargetPalette) FTargetPalette->FillCaches();
  RunRange<TCvULAPlusQuantizationUpdateClusterMiddleJob>(this, ClusterCount(), [this](int32_t AFirst, int32_t ALast) {
    for (int32_t i = AFirst; i <= ALast; ++i) GetCluster(i)->UpdateMiddle();
  });
}

void TCvULAPlusQuantization::UpdateNearestClusters() {
  RunRange<TCvULAPlusQuantizationUpdateColorNearestClusterJob>(this, ColorCount(),
                                                              [this](int32_t AFirst, int32_t ALast) {
                                                                for (int32_t i = AFirst; i <= ALast; ++i)
                                                                  GetColor(i)->UpdateNearestCluster();
                                                              });
}

// Each cluster in turn gets the unassigned two-colour pair with the largest Score. Add sets
// Cluster, so the next cluster takes the next farthest. With fewer than four two-colour pairs some
// clusters stay empty.
void TCvULAPlusQuantization::Seed() {
  CalcMaxDistances();
  for (int32_t c = 0; c < ClusterCount(); ++c) {
    TCvULAPlusColor* best = nullptr;
    for (int32_t i = 0; i < ColorCount(); ++i) {
      TCvULAPlusColor* pair = GetColor(i);
      if (pair->Solid() || pair->Cluster) continue;
      if (!best || pair->Score > best->Score) best = pair;
    }
    if (best) GetCluster(c)->Add(best);
  }
}

// A pair moves only into a cluster with room in both halves; a single
// colour needs room in one. Either way the worst member of the full clusters
// goes to the nearest cluster with room.
bool TCvULAPlusQuantization::MoveWorstFromFullCluster(bool ASingle) {
  // A two-colour pair needs room in both halves; a single needs room in one.
  const auto hasRoom = [ASingle](const TCvULAPlusCluster* C) {
    const bool paperRoom = C->PaperPalette()->Count() < HalfSize;
    const bool inkRoom = C->InkPalette()->Count() < HalfSize;
    return ASingle ? paperRoom || inkRoom : paperRoom && inkRoom;
  };
  bool anyRoom = false;
  for (const auto& cluster : FClusters) anyRoom = anyRoom || hasRoom(cluster.get());
  // With no cluster that has room there is nowhere to move to.
  if (!anyRoom) return false;
  TCvULAPlusColor* worst = nullptr;
  for (const auto& cluster : FClusters) {
    // Only full clusters propose their worst member.
    if (hasRoom(cluster.get())) continue;
    TCvULAPlusColor* proposal = ASingle ? cluster->FindWorstSingle() : cluster->FindWorstPair();
    if (proposal && (!worst || proposal->Score > worst->Score)) worst = proposal;
  }
  if (!worst) return false;
  // The worst proposal goes to the nearest cluster with room; a tie keeps the lower cluster index.
  TCvULAPlusCluster* target = nullptr;
  double best = 0.0;
  for (const auto& cluster : FClusters) {
    if (!hasRoom(cluster.get())) continue;
    const double d = worst->DistanceToCluster(cluster.get());
    if (!target || d < best) {
      target = cluster.get();
      best = d;
    }
  }
  // Cluster is set, because the proposal came from that cluster's own pairs.
  worst->Cluster->Remove(worst);
  target->Add(worst);
  return true;
}

bool TCvULAPlusQuantization::MoveFromFullCluster() { return MoveWorstFromFullCluster(false); }

bool TCvULAPlusQuantization::MoveSingleFromFullCluster() { return MoveWorstFromFullCluster(true); }

void TCvULAPlusQuantization::Iterate() {
  constexpr int32_t MaxRounds = 200;
  // Moves every pair whose Nearest differs from its Cluster, including pairs not yet assigned.
  // With ASolidsToo false, solid pairs are left where they are.
  const auto movePairs = [this](bool ASolidsToo) {
    int32_t moves = 0;
    for (int32_t i = 0; i < ColorCount(); ++i) {
      TCvULAPlusColor* pair = GetColor(i);
      if ((pair->Solid() && !ASolidsToo) || !pair->Nearest || pair->Nearest == pair->Cluster) continue;
      if (pair->Cluster) pair->Cluster->Remove(pair);
      pair->Nearest->Add(pair);
      ++moves;
    }
    return moves;
  };
  // Two-colour pairs only.
  for (int32_t round = 0;;) {
    CheckCancel();
    UpdateMiddles();
    CheckCancel();
    // The round is counted after UpdateMiddles, so breaking at the limit leaves the halves built
    // from the current membership.
    if (++round >= MaxRounds) break;
    UpdateNearestClusters();
    int32_t moves = movePairs(false);
    if (MoveFromFullCluster()) ++moves;
    // Converged when no pair moved to its nearest cluster and no full cluster gave one up.
    if (moves == 0) break;
  }
  // Solid pairs join a cluster holding their colour, else the one whose
  // pairs use it most, else the nearest.
  FSingles.clear();
  // Every solid pair is collected; the three passes below place them.
  for (int32_t i = 0; i < ColorCount(); ++i)
    if (GetColor(i)->Solid()) FSingles.push_back(GetColor(i));
  const auto place = [this](const auto& AChoose) {
    // Backwards so that erasing a placed single keeps the indexes still to visit valid.
    for (int32_t i = SingleCount() - 1; i >= 0; --i) {
      TCvULAPlusColor* single = FSingles[size_t(i)];
      if (TCvULAPlusCluster* cluster = AChoose(single)) {
        cluster->Add(single);
        FSingles.erase(FSingles.begin() + i);
      }
    }
  };
  place([this](const TCvULAPlusColor* ASingle) -> TCvULAPlusCluster* {
    for (const auto& cluster : FClusters)
      if (cluster->PaperPalette()->FindStdRGB(ASingle->PaperColor) >= 0 ||
          cluster->InkPalette()->FindStdRGB(ASingle->PaperColor) >= 0)
        return cluster.get();
    return nullptr;
  });
  place([this](const TCvULAPlusColor* ASingle) -> TCvULAPlusCluster* {
    TCvULAPlusCluster* best = nullptr;
    // Starts at 0, so a cluster with no pixels of the colour is never chosen and the single waits
    // for the last pass.
    int32_t most = 0;
    for (const auto& cluster : FClusters) {
      const int32_t pixels = cluster->CountColorPixels(ASingle->PaperColor);
      if (pixels > most) {
        most = pixels;
        best = cluster.get();
      }
    }
    return best;
  });
  // Picks a cluster whenever any exists, so no single is left unplaced after this pass.
  place([this](const TCvULAPlusColor* ASingle) -> TCvULAPlusCluster* {
    TCvULAPlusCluster* best = nullptr;
    double nearest = 0.0;
    for (const auto& cluster : FClusters) {
      const double d = ASingle->DistanceToCluster(cluster.get());
      if (!best || d < nearest) {
        nearest = d;
        best = cluster.get();
      }
    }
    return best;
  });
  // Every pair.
  for (int32_t round = 0; round < MaxRounds; ++round) {
    CheckCancel();
    UpdateMiddles();
    CheckCancel();
    UpdateNearestClusters();
    int32_t moves = movePairs(true);
    if (MoveFromFullCluster()) ++moves;
    if (moves == 0 && MoveSingleFromFullCluster()) ++moves;
    if (moves == 0) break;
  }
}

void TCvULAPlusQuantization::Start(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                   TCvULAPlusPreparePaletteList* APairs, bool AGray,
                                   const TCvPalette256* AFullPalette) {
  // Missing pairs or a missing full palette are an internal error.
  if (!APairs || !AFullPalette) RaiseInternalError();
  FCancel = ACancel;
  FProgress = AProgress;
  FGray = AGray;
  FTargetPalette = AFullPalette;
  FPairs = APairs;
  FClusters.clear();
  for (int32_t c = 0; c < ClutCount; ++c) FClusters.push_back(std::make_unique<TCvULAPlusCluster>(this));
  // Clears links left by an earlier run and sets Owner, which CalcMaxDistance and
  // UpdateNearestCluster require.
  for (int32_t i = 0; i < ColorCount(); ++i) {
    TCvULAPlusColor* pair = GetColor(i);
    pair->Owner = this;
    pair->Cluster = nullptr;
    pair->Nearest = nullptr;
  }
}

void TCvULAPlusQuantization::Run(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                 TCvULAPlusPreparePaletteList* APairs, bool AGray, TCvPalette256* AResult,
                                 const TCvPalette256* AFullPalette) {
  if (!AResult) RaiseInternalError();
  Start(ACancel, AProgress, APairs, AGray, AFullPalette);
  // Above 32 pairs the clustering runs. Otherwise, e.g. with 20 pairs, pairs 0-7 go to cluster 0,
  // 8-15 to cluster 1, 16-19 to cluster 2, and cluster 3 stays empty.
  if (ColorCount() > 32) {
    Seed();
    Iterate();
  } else {
    // Few pairs: eight to a cluster in list order, their halves built once.
    for (int32_t i = 0; i < ColorCount(); ++i) GetCluster(i / 8)->Add(GetColor(i));
    // Builds each half once and reduces any half above eight colours.
    UpdateMiddles();
  }
  AResult->Clear();
  for (const auto& cluster : FClusters)
    for (TCvPalette256* half : {cluster->PaperPalette(), cluster->InkPalette()}) {
      // The whole half is sorted by luminance. A half of fewer than eight colours is padded with
      // skip-flagged blacks, so AResult always has 64 entries.
      half->SortByLuminance(0);
      for (int32_t i = 0; i < HalfSize; ++i) {
        if (i < half->Count())
          AResult->AddStdRGB(half->GetStdRGB(i));
        else
          AResult->PColors(AResult->AddRGB(0, 0, 0))->Skip = true;
      }
    }
  // The links are cleared before the clusters are destroyed, so no pair keeps a pointer to a freed
  // cluster.
  for (int32_t i = 0; i < ColorCount(); ++i) {
    GetColor(i)->Cluster = nullptr;
    GetColor(i)->Nearest = nullptr;
  }
  FClusters.clear();
  FPairs = nullptr;
}

// ---------------------------------------------------------------------------
// The search

void TCvULAPlusEngine::SearchPalette64(const std::atomic<bool>* ACancel, TCvDestProgress* AProgress,
                                       const TBitmap32& ABitmap, TCvDestEngineOptions* AOptions,
                                       const TCvPalette256* AFullPalette, const TCvImage& AImage) const {
  // A missing options object or full palette is an internal error.
  if (!AOptions || !AFullPalette) RaiseInternalError();
  TCvPalette256* main = AOptions->GetPalette();
  const TCvPalette256* fixed = AOptions->GetFixedPalette();
  const bool grayKind = AOptions->PaletteType() == TCvPaletteType::ptV11Gray;
  // The colours a plain dithering to the kind's colours uses.
  try {
    // The main palette becomes the full palette for a trial dither of a copy, which leaves AImage
    // unchanged. The main palette then becomes the fixed colours plus the colours that dither
    // used.
    main->AssignColors(AFullPalette);
    std::unique_ptr<TCvImage> trial = TCvImage::CreateCopy(AImage);
    trial->DitherInPlace(ACancel, *AOptions, AFullPalette, false, 0, 0);
    main->Clear();
    main->AppendColors(fixed);
    trial->AddColorsToPalette(*main, 0, 0);
  } catch (const Exception&) {
    // Any Exception leaves the main palette empty, so the quantization below runs.
    main->Clear();
  }
  // Cells are 8 pixels wide and GetCellHeight rows high.
  TCvULAPlusQuantizationImage image(8, GetCellHeight(), ABitmap, AOptions);
  if (grayKind) image.ConvertToGray();
  // An empty palette or more than 64 colours leads to quantizing the image to 64. Example: a trial
  // using 90 colours quantizes to 64, and if fewer come back, the farthest of the 90 fill the gap
  // up to 64.
  if (main->Count() == 0 || main->Count() > 64) {
    std::unique_ptr<TCvPalette256> kept;
    if (main->Count() > 0) kept = std::make_unique<TCvPalette256>(*main);
    main->Clear();
    TCvQuantization quantization;
    quantization.QuantizeImage(ACancel, &image, 64, false, main, fixed, AFullPalette);
    if (main->Count() < 64 && kept) main->AddFarthestColors(kept.get(), 64);
  }
  // Sorts by luminance only after the fixed entries, which stay in front.
  main->SortByLuminance(fixed->Count());
  // The statistics pass; its picture is not needed.
  if (grayKind)
    image.ConvertGray(ACancel, *AOptions, AProgress, nullptr);
  else
    image.Convert(ACancel, *AOptions, AProgress, nullptr);
  TCvULAPlusQuantization search;
  // Clusters the surviving pairs and rewrites the main palette with the 64-entry CLUT layout.
  search.Run(ACancel, AProgress, image.PairList(), false, main, AFullPalette);
}

}  // namespace CvSavePlatformZxSpectrumULAPlus
