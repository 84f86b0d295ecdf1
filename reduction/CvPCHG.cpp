// Per-line palettes: construction passes, line matching and change records.
#include "reduction/CvPCHG.h"

#include <cmath>
#include <unordered_map>

#include "core/CvExceptions.h"
#include "reduction/CvQuantization.h"

namespace {

// Each channel is looked up on its own in the sRGB-to-linear table, so equal 8-bit triples always
// give equal linear colours.
inline TCvLinRGBColor LinearOf(const TCvStdRGBColor& AColor) {
  return {CvSRGBToLinearTable[AColor.R], CvSRGBToLinearTable[AColor.G], CvSRGBToLinearTable[AColor.B]};
}

inline bool IsBlack(const TCvStdRGBColor& AColor) { return AColor.R == 0 && AColor.G == 0 && AColor.B == 0; }

}  // namespace

// ---------------------------------------------------------------- colours

TCvPCHGColor::TCvPCHGColor(TCvPCHGLine* ALine, const TCvStdRGBColor& AStdRGB)
    : Line(ALine), LinRGB(LinearOf(AStdRGB)), StdRGB(AStdRGB) {}

// Keeps LinRGB in step with StdRGB. Matching, pixel assignment and errors all compare LinRGB, so
// setting StdRGB alone would leave them working on the old colour.
void TCvPCHGColor::SetStdRGB(const TCvStdRGBColor& AStdRGB) {
  StdRGB = AStdRGB;
  LinRGB = LinearOf(AStdRGB);
}

// The position is found by a pointer search rather than stored, because MoveColor reorders a
// line's colours. A colour missing from its own line raises an internal error.
int32_t TCvPCHGColor::Index() const {
  for (int32_t i = 0; i < Line->Count(); ++i)
    if (Line->FColors[size_t(i)].get() == this) return i;
  RaiseInternalError();
}

// ---------------------------------------------------------------- lines

TCvPCHGLine::TCvPCHGLine(TCvPCHGPalette* APalette, const TCvImage& AImage, int32_t ARow) : FOwner(APalette) {
  // Maps a packed 0xRRGGBB key to the entry's position in FPixels; for example R=1, G=2, B=3 gives
  // key 0x010203.
  std::unordered_map<uint32_t, size_t> seen;
  for (int32_t x = 0; x < AImage.Width(); ++x) {
    const TCvColor* pixel = AImage.GetPixels(x, ARow);
    const TCvStdRGBColor& c = pixel->GetStdRGB();
    const uint32_t key = (uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B;
    // try_emplace stores the next free position only for the first pixel of a colour. Later pixels
    // with the same sRGB triple just raise that entry's Count and keep the first pixel's linear
    // value.
    auto [it, added] = seen.try_emplace(key, FPixels.size());
    if (added)
      FPixels.push_back({pixel->GetLinRGB(), c, 1});
    else
      ++FPixels[it->second].Count;
  }
}

TCvPCHGLine::~TCvPCHGLine() {
  while (!FColors.empty()) FColors.pop_back();
}

TCvPCHGColor* TCvPCHGLine::GetColor(int32_t AIndex) const {
  // Indices outside 0..Count()-1 raise an internal error instead of reading past FColors.
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FColors[size_t(AIndex)].get();
}

TCvPCHGColor* TCvPCHGLine::AddColor(const TCvStdRGBColor& AStdRGB) {
  // A line never holds more than ColorsPerLine colours; CopyLinked and FillUp rely on this check
  // as well.
  if (Count() >= FOwner->ColorsPerLine()) RaiseInternalError();
  FColors.push_back(std::unique_ptr<TCvPCHGColor>(new TCvPCHGColor(this, AStdRGB)));
  return FColors.back().get();
}

void TCvPCHGLine::ToPalette(TCvPalette256* APalette) const {
  // The palette is cleared first and filled in slot order, so palette index i is slot i of the
  // line.
  APalette->Clear();
  for (const auto& c : FColors) APalette->AddStdRGB(c->StdRGB);
}

void TCvPCHGLine::GetChanges(const TCvPCHGLine* ANext, std::vector<TCvPCHGChange>& AChanges) const {
  // Fillers repeat slot 0's colour; an empty line uses black.
  const TCvStdRGBColor slot0 = Count() > 0 ? FColors[0]->StdRGB : TCvStdRGBColor{0, 0, 0};
  // Every record is reset to a filler before the real ones are written, so records from the
  // previous boundary never survive.
  for (auto& change : AChanges) change = {0, slot0, true};
  // Slots must line up one to one across the boundary, which MatchColors and AlignSlots establish.
  if (ANext->Count() != Count()) RaiseInternalError();
  size_t used = 0;
  for (int32_t k = FOwner->FirstSlot(); k < Count(); ++k) {
    // A colour with a Next keeps its slot into the line below, so only a chain ending here needs a
    // record, carrying the colour ANext has in the same slot. Real records fill from index 0 and
    // the rest stay fillers; e.g. with three records and one ending chain in slot 5 the records
    // are {5, new colour}, then two fillers.
    if (FColors[size_t(k)]->Next) continue;
    // More free slots than records would be a broken construction.
    if (used >= AChanges.size()) RaiseInternalError();
    AChanges[used++] = {k, ANext->FColors[size_t(k)]->StdRGB, false};
  }
}

void TCvPCHGLine::MoveColor(int32_t AFrom, int32_t ATo) {
  // The colour is removed and reinserted, shifting the colours in between; e.g. MoveColor(4, 1) on
  // a, b, c, d, e gives a, e, b, c, d. Ownership moves with the pointer, so links to the colour
  // stay valid.
  if (AFrom == ATo) return;
  std::unique_ptr<TCvPCHGColor> c = std::move(FColors[size_t(AFrom)]);
  FColors.erase(FColors.begin() + AFrom);
  FColors.insert(FColors.begin() + ATo, std::move(c));
}

// Copies AColor (a colour of AOther) into this line and links the two;
// AIntoPrevious: this line is the one above AOther.
TCvPCHGColor* TCvPCHGLine::CopyLinked(TCvPCHGColor* AColor, bool AIntoPrevious) {
  // The copy is appended, so AddColor's full-line check applies. Upper and lower are chosen so
  // that Next always points to the line below.
  TCvPCHGColor* copy = AddColor(AColor->StdRGB);
  TCvPCHGColor* upper = AIntoPrevious ? copy : AColor;
  TCvPCHGColor* lower = AIntoPrevious ? AColor : copy;
  upper->Next = upper->PlanNext = lower;
  lower->Prev = lower->PlanPrev = upper;
  return copy;
}

void TCvPCHGLine::MatchColors(TCvPCHGLine* ANext) {
  TCvPCHGLine& M = *ANext;
  const int32_t first = FOwner->FirstSlot();
  const int32_t E = std::min(Count(), M.Count());
  // Slots besides the reserved ones that must carry over unchanged; e.g. 16 colours, 3 changes and
  // FirstSlot 1 give 12 links, leaving 3 slots free to change. A zero or negative value makes no
  // link.
  const int32_t links = FOwner->ColorsPerLine() - FOwner->ChangesPerLine() - first;
  // Greedy: each round links the globally closest pair still free on both sides (the first found
  // on ties), and stops early when no free pair is left below E.
  for (int32_t n = 0; n < links; ++n) {
    TCvPCHGColor *bestL = nullptr, *bestM = nullptr;
    double best = 0.0;
    for (int32_t i = first; i < E; ++i) {
      TCvPCHGColor* l = FColors[size_t(i)].get();
      if (l->Next) continue;
      for (int32_t j = first; j < E; ++j) {
        TCvPCHGColor* m = M.FColors[size_t(j)].get();
        if (m->Prev) continue;
        const double d = CvColorDistance2(l->LinRGB, m->LinRGB);
        if (!bestL || d < best) {
          best = d;
          bestL = l;
          bestM = m;
        }
      }
    }
    if (!bestL) break;
    // Real and planned links are set together, so PlanReuse only has to complete the remaining
    // ones.
    bestL->Next = bestL->PlanNext = bestM;
    bestM->Prev = bestM->PlanPrev = bestL;
  }
  auto firstFree = [first](TCvPCHGLine& ALine, bool AWithoutPrev) -> TCvPCHGColor* {
    for (int32_t i = first; i < ALine.Count(); ++i) {
      TCvPCHGColor* c = ALine.FColors[size_t(i)].get();
      if (AWithoutPrev ? !c->Prev : !c->Next) return c;
    }
    RaiseInternalError();
  };
  while (M.Count() > Count()) CopyLinked(firstFree(M, true), true);
  while (M.Count() < Count()) M.CopyLinked(firstFree(*this, false), false);
}

void TCvPCHGLine::PlanReuse(TCvPCHGLine* ANext) {
  TCvPCHGLine& M = *ANext;
  // Equal counts are required; LimitChangedLines only calls this when no counts differ.
  if (M.Count() != Count()) RaiseInternalError();
  const int32_t first = FOwner->FirstSlot();
  // The pairing is completed for every slot, not only for the linked ones: the planned links
  // describe this boundary as if it changed nothing.
  for (;;) {
    TCvPCHGColor *bestL = nullptr, *bestM = nullptr;
    double best = 0.0;
    for (int32_t i = first; i < Count(); ++i) {
      TCvPCHGColor* l = FColors[size_t(i)].get();
      if (l->PlanNext) continue;
      for (int32_t j = first; j < M.Count(); ++j) {
        TCvPCHGColor* m = M.FColors[size_t(j)].get();
        if (m->PlanPrev) continue;
        const double d = CvColorDistance2(l->LinRGB, m->LinRGB);
        if (!bestL || d < best) {
          best = d;
          bestL = l;
          bestM = m;
        }
      }
    }
    if (!bestL) break;
    bestL->PlanNext = bestM;
    bestM->PlanPrev = bestL;
  }
  // The cost is the sum of linear distances over all planned links, real links included, and a low
  // cost means freezing this boundary distorts little; e.g. links at squared distances 0.0009 and
  // 0.0016 add 0.03 + 0.04 = 0.07.
  FReuseCost = 0.0;
  for (int32_t i = first; i < Count(); ++i) {
    const TCvPCHGColor* l = FColors[size_t(i)].get();
    if (l->PlanNext) FReuseCost += std::sqrt(CvColorDistance2(l->LinRGB, l->PlanNext->LinRGB));
  }
}

void TCvPCHGLine::Freeze() {
  // Turns the remaining planned links into real ones, so no chain ends at this boundary and
  // GetChanges yields only fillers for it.
  for (int32_t i = FOwner->FirstSlot(); i < Count(); ++i) {
    TCvPCHGColor* l = FColors[size_t(i)].get();
    if (l->Next) continue;
    TCvPCHGColor* m = l->PlanNext;
    // The plan must be a one-to-one pairing consistent with the real links; anything else is an
    // internal error.
    if (!m || m->Prev || m->PlanPrev != l) RaiseInternalError();
    l->Next = m;
    m->Prev = l;
  }
  FFrozen = true;
}

void TCvPCHGLine::AlignSlots(TCvPCHGLine* ANext) {
  TCvPCHGLine& M = *ANext;
  // Slots of ANext are already settled because lines are aligned bottom-up. Each slot k here then
  // takes the colour that continues into ANext's slot k, or else the first unlinked colour from k
  // onward, so a linked pair always shares a slot.
  const int32_t end = std::min({FOwner->ColorsPerLine(), Count(), M.Count()});
  for (int32_t k = FOwner->FirstSlot(); k < end; ++k) {
    const TCvPCHGColor* c = M.FColors[size_t(k)].get();
    int32_t from = -1;
    if (c->Prev) {
      from = c->Prev->Index();
    } else {
      for (int32_t i = k; i < Count(); ++i)
        if (!FColors[size_t(i)]->Next) {
          from = i;
          break;
        }
    }
    // No candidate means the link structure is inconsistent.
    if (from < 0) RaiseInternalError();
    MoveColor(from, k);
  }
}

void TCvPCHGLine::AccumulatePixels() {
  // Each distinct pixel entry goes wholly to its nearest colour (the lowest slot on ties),
  // weighted by its pixel count. Sum and Total are cleared by ResetLinks at the start of each
  // pass.
  if (FColors.empty()) return;
  for (const TCvPCHGPixel& p : FPixels) {
    TCvPCHGColor* best = FColors[0].get();
    double bestDist = CvColorDistance2(best->LinRGB, p.LinRGB);
    for (size_t i = 1; i < FColors.size(); ++i) {
      const double d = CvColorDistance2(FColors[i]->LinRGB, p.LinRGB);
      if (d < bestDist) {
        bestDist = d;
        best = FColors[i].get();
      }
    }
    best->Sum.R += p.LinRGB.R * p.Count;
    best->Sum.G += p.LinRGB.G * p.Count;
    best->Sum.B += p.LinRGB.B * p.Count;
    best->Total += p.Count;
  }
}

double TCvPCHGLine::PixelError(int32_t AIndex) const {
  // An entry's error is its linear distance to the nearest colour times its pixel count, so an
  // entry of 5 pixels at distance 0.1 scores 0.5.
  if (FColors.empty()) return -1.0;
  const TCvPCHGPixel& p = FPixels[size_t(AIndex)];
  double best = CvColorDistance2(FColors[0]->LinRGB, p.LinRGB);
  for (size_t i = 1; i < FColors.size(); ++i) best = std::min(best, CvColorDistance2(FColors[i]->LinRGB, p.LinRGB));
  return std::sqrt(best) * p.Count;
}

int32_t TCvPCHGLine::WorstPixel(double& AError) const {
  int32_t worst = -1;
  AError = -1.0;
  for (int32_t i = 0; i < PixelCount(); ++i) {
    const double e = PixelError(i);
    // The first entry is always taken, and a later one only when it is strictly worse.
    if (worst < 0 || e > AError) {
      worst = i;
      AError = e;
    }
  }
  return worst;
}

bool TCvPCHGLine::FillUp() {
  bool added = false;
  // Each added colour is the worst entry's own colour, so the next WorstPixel sees that entry
  // served by it. A line without pixels gets black.
  while (Count() < FOwner->ColorsPerLine()) {
    double error;
    const int32_t worst = WorstPixel(error);
    AddColor(worst >= 0 ? FPixels[size_t(worst)].StdRGB : TCvStdRGBColor{0, 0, 0});
    added = true;
  }
  return added;
}

// ---------------------------------------------------------------- unused chains

const TCvPCHGUnused& TCvPCHGUnusedList::GetItem(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FItems[size_t(AIndex)];
}

void TCvPCHGUnusedList::SortByLength() {
  // Exchange passes moving an item left only past a strictly longer one.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 1; i < FItems.size(); ++i)
      if (FItems[i].Length < FItems[i - 1].Length) {
        std::swap(FItems[i], FItems[i - 1]);
        swapped = true;
      }
  }
}

// ---------------------------------------------------------------- palette

TCvPCHGPalette::TCvPCHGPalette(const std::atomic<bool>* AAbort, const TCvImage& AImage, const TCvPalette* ATarget,
                               int32_t AColorsPerLine, int32_t AChangesPerLine, int32_t /*ANeighbourLines*/,
                               int32_t AMaxChangedLines, uint8_t AMode)
    : FColorsPerLine(AColorsPerLine),
      FChangesPerLine(AChangesPerLine),
      FMode(AMode),
      FFirstSlot(AMode == 2 ? 0 : 1),
      FTargetPalette(ATarget) {
  // A colour count below 1, a negative change count or a missing target palette is rejected before
  // any line is built.
  if (!ATarget || AColorsPerLine < 1 || AChangesPerLine < 0) RaiseInternalError();
  BuildLines(AAbort, AImage);

  // Each pass rebuilds all links from scratch on the current colours, assigns pixels, and then
  // moves every chain to its snapped mean.
  for (FPassCount = 1;; ++FPassCount) {
    CheckAbort(AAbort);
    ResetLinks();
    // Bottom-up, so colours that MatchColors copies into a line are matched again with the line
    // above in the same sweep.
    for (int32_t y = Count() - 2; y >= 0; --y) FLines[size_t(y)]->MatchColors(FLines[size_t(y) + 1].get());
    LimitChangedLines(AMaxChangedLines);
    // Also bottom-up, because AlignSlots of a line needs the final slot order of the line below.
    for (int32_t y = Count() - 2; y >= 0; --y) FLines[size_t(y)]->AlignSlots(FLines[size_t(y) + 1].get());
    for (auto& line : FLines) line->AccumulatePixels();
    const bool changed = UpdateColors();
    const bool differ = CountsDiffer();
    bool filled = false;
    const bool reused = ReuseUnused(filled);
    // The passes have settled when no colour moved, all lines have the same count and no unused
    // chain or missing colour was replaced.
    if (!changed && !differ && !reused) break;
    // Links made on lines that were all complete stay valid under the
    // colour changes of this pass, so the result is consistent there.
    if (FPassCount >= MaxPasses && !filled) break;
  }
  UnifyChains();
  // One record per allowed change, all fillers until GetChanges overwrites them.
  FChanges.assign(size_t(FChangesPerLine), TCvPCHGChange{});
}

TCvPCHGPalette::~TCvPCHGPalette() {
  while (!FLines.empty()) FLines.pop_back();
}

TCvPCHGLine* TCvPCHGPalette::GetLine(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FLines[size_t(AIndex)].get();
}

void TCvPCHGPalette::BuildLines(const std::atomic<bool>* AAbort, const TCvImage& AImage) {
  TCvPalette256 P;
  std::unique_ptr<TCvImage> work;
  std::unique_ptr<TCvQuantization> quantization;
  std::unique_ptr<TCvPalette256> blackOnly;
  // A line with more distinct colours than this ends up quantised anyway.
  const int32_t collectLimit = FColorsPerLine;
  for (int32_t y = 0; y < AImage.Height(); ++y) {
    CheckAbort(AAbort);
    P.Clear();
    try {
      for (int32_t x = 0; x < AImage.Width(); ++x) {
        // Collection stops one colour past the limit; a count above ColorsPerLine after the black
        // insert sends the row to quantisation. E.g. with 16 colours per line, 15 non-black
        // colours plus black fit, 16 do not. An ETooManyColors from the palette has the same
        // effect.
        P.IndexOfOrAddLinRGB(AImage.GetPixels(x, y)->GetLinRGB());
        if (P.Count() > collectLimit) break;
      }
      P.SortByLuminance(0);
      // Modes 0 and 1 keep black in slot 0: after sorting by luminance, black is the first entry
      // when it is present, otherwise it is inserted there.
      if (FMode != 2 && (P.Count() == 0 || !IsBlack(P.GetStdRGB(0)))) P.InsertLinRGB(0, {0.0, 0.0, 0.0});
      if (P.Count() > FColorsPerLine) P.Clear();
    } catch (const ETooManyColors&) {
      P.Clear();
    }
    if (P.Count() == 0) {
      // The one-row work image and the quantiser are made once and reused for every row that needs
      // them.
      if (!work) work = std::make_unique<TCvImage>(AImage.Width(), 1);
      if (!quantization) quantization = std::make_unique<TCvQuantization>();
      work->SetHeight(1);
      work->CopyRowsFrom(AImage, y, 1);
      switch (FMode) {
        case 0:
          // Quantising to one colour fewer leaves room for inserting black afterwards within
          // ColorsPerLine.
          quantization->QuantizeImage(AAbort, work.get(), FColorsPerLine - 1, false, &P, nullptr, FTargetPalette);
          if (P.Count() == 0 || !IsBlack(P.GetStdRGB(0))) P.InsertStdRGB(0, {0, 0, 0});
          break;
        case 1:
          // Mode 1 passes a palette holding only black as the quantiser's extra palette.
          if (!blackOnly) {
            blackOnly = std::make_unique<TCvPalette256>();
            blackOnly->AddStdRGB({0, 0, 0});
          }
          quantization->QuantizeImage(AAbort, work.get(), FColorsPerLine, false, &P, blackOnly.get(), FTargetPalette);
          break;
        case 2:
          quantization->QuantizeImage(AAbort, work.get(), FColorsPerLine, false, &P, nullptr, FTargetPalette);
          break;
        default:
          RaiseInternalError();
      }
    }
    if (P.Count() > FColorsPerLine) RaiseInternalError();
    // The line takes its pixel entries from the image row and its colours in P's order, so the
    // slot order starts as P's order.
    FLines.push_back(std::make_unique<TCvPCHGLine>(this, AImage, y));
    TCvPCHGLine& line = *FLines.back();
    for (int32_t i = 0; i < P.Count(); ++i) line.AddColor(P.GetStdRGB(i));
  }
}

void TCvPCHGPalette::ResetLinks() {
  // Every link, pixel sum and frozen flag is cleared, but the colours are kept, so each pass
  // starts from the last pass's colours.
  for (auto& line : FLines) {
    for (auto& c : line->FColors) {
      c->Sum = {0.0, 0.0, 0.0};
      c->Total = 0;
      c->Prev = c->Next = c->PlanPrev = c->PlanNext = nullptr;
    }
    line->FFrozen = false;
  }
}

bool TCvPCHGPalette::CountsDiffer() const {
  for (size_t y = 1; y < FLines.size(); ++y)
    if (FLines[y]->Count() != FLines[y - 1]->Count()) return true;
  return false;
}

void TCvPCHGPalette::LimitChangedLines(int32_t AMax) {
  // AMax of 0 or less means no limit. With unequal counts PlanReuse cannot run, so the limit is
  // skipped for this pass.
  if (AMax <= 0 || CountsDiffer()) return;
  for (int32_t y = Count() - 2; y >= 0; --y) FLines[size_t(y)]->PlanReuse(FLines[size_t(y) + 1].get());
  // Freezes the Count - AMax cheapest boundaries, which leaves AMax - 1 changing boundaries plus
  // the first line; e.g. 200 lines with AMax 50 freeze 150 of 199 boundaries. The costs are
  // computed once, before any freezing.
  for (int32_t n = Count() - AMax; n > 0; --n) {
    TCvPCHGLine* best = nullptr;
    for (int32_t y = Count() - 2; y >= 0; --y) {
      TCvPCHGLine* line = FLines[size_t(y)].get();
      if (line->FFrozen) continue;
      if (!best || line->FReuseCost < best->FReuseCost) best = line;
    }
    if (!best) RaiseInternalError();
    best->Freeze();
  }
}

bool TCvPCHGPalette::UpdateColors() {
  bool result = false;
  for (auto& line : FLines)
    for (int32_t i = FFirstSlot; i < line->Count(); ++i) {
      TCvPCHGColor* head = line->FColors[size_t(i)].get();
      // Only chain heads are processed. The members' pixel sums are added into the head, and the
      // head's mean over the whole run of lines is snapped to the nearest target colour and
      // written to every member.
      if (head->Prev) continue;
      for (TCvPCHGColor* c = head->Next; c; c = c->Next) {
        head->Sum.R += c->Sum.R;
        head->Sum.G += c->Sum.G;
        head->Sum.B += c->Sum.B;
        head->Total += c->Total;
      }
      // A chain serving no pixel keeps its colours here; ReuseUnused deals with it.
      if (head->Total <= 0) continue;
      const TCvLinRGBColor mean{head->Sum.R / head->Total, head->Sum.G / head->Total, head->Sum.B / head->Total};
      const TCvStdRGBColor S = FTargetPalette->GetStdRGB(FTargetPalette->FindNearest(mean));
      for (TCvPCHGColor* c = head; c; c = c->Next)
        if (c->StdRGB != S) {
          c->SetStdRGB(S);
          result = true;
        }
    }
  return result;
}

bool TCvPCHGPalette::ReuseUnused(bool& AFilled) {
  bool result = false;
  FUnused.Clear();
  for (int32_t y = 0; y < Count(); ++y) {
    TCvPCHGLine& line = *FLines[size_t(y)];
    for (int32_t i = FFirstSlot; i < line.Count(); ++i) {
      TCvPCHGColor* head = line.FColors[size_t(i)].get();
      // Only heads without pixels whose whole chain also serves none are collected, together with
      // their first line and length in lines.
      if (head->Total != 0 || head->Prev) continue;
      int32_t length = 0;
      bool used = false;
      for (TCvPCHGColor* c = head; c; c = c->Next) {
        ++length;
        if (c->Total > 0) used = true;
      }
      if (!used) FUnused.Add(y, head, length);
    }
  }
  // Shorter chains are reassigned first. Later chains already see earlier reassignments, because
  // SetStdRGB updates the linear colour that WorstPixel compares.
  FUnused.SortByLength();
  for (int32_t r = 0; r < FUnused.Count(); ++r) {
    const TCvPCHGUnused& item = FUnused.Items(r);
    double worstError = 0.0;
    bool found = false;
    TCvStdRGBColor worstColor{};
    // A chain of length n covers lines Line to Line + n - 1, one link per line boundary.
    for (int32_t y = item.Line; y < item.Line + item.Length; ++y) {
      const TCvPCHGLine& line = *FLines[size_t(y)];
      double error;
      const int32_t worst = line.WorstPixel(error);
      if (worst < 0) continue;
      if (!found || error > worstError) {
        found = true;
        worstError = error;
        worstColor = line.FPixels[size_t(worst)].StdRGB;
      }
    }
    // Nothing is changed when every pixel in the span is already served exactly.
    if (found && worstError > 0) {
      for (TCvPCHGColor* c = item.Color; c; c = c->Next) c->SetStdRGB(worstColor);
      result = true;
    }
  }
  AFilled = false;
  // Lines short of ColorsPerLine are completed; AFilled tells the pass loop that the line
  // structure was still incomplete.
  for (auto& line : FLines)
    if (line->FillUp()) AFilled = true;
  return result || AFilled;
}

// A chain that serves no pixel keeps the colours its lines started with;
// a slot that does not change must show one colour, so every colour of a
// chain takes its first colour.
void TCvPCHGPalette::UnifyChains() {
  for (auto& line : FLines)
    for (int32_t i = FFirstSlot; i < line->Count(); ++i) {
      TCvPCHGColor* head = line->FColors[size_t(i)].get();
      if (head->Prev) continue;
      for (TCvPCHGColor* c = head->Next; c; c = c->Next)
        if (c->StdRGB != head->StdRGB) c->SetStdRGB(head->StdRGB);
    }
}
