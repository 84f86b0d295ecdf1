/*
 * Implements the cell candidates, their owning list, the paper/ink list fillers and the
 * deferred-error buffer. A candidate is either full, owning a palette from construction, or small,
 * keeping up to four colours inline and making a palette only when Palette() is first called.
 * ColorCount and Color read the inline colours, so searches never force that palette to be made.
 * Small candidates get their colours only through SetSmallColors, which fills the colour caches
 * before the candidate is shared. The list keeps candidates in insertion order and answers
 * colour-membership questions by exact sRGB bytes.
 */
#include "reduction/CvCellPalette.h"

#include <algorithm>

#include "core/CvImage.h"

// ---------------------------------------------------------------------------
// Candidates

TCvCellPalette::TCvCellPalette() : FPalette(std::make_unique<TCvPalette256>()) {}

TCvCellPalette::TCvCellPalette(TSmall) : FSmall(true) {}

TCvCellPalette::~TCvCellPalette() = default;

TCvPalette256* TCvCellPalette::Palette() const {
  // std::call_once makes the palette at most once however many threads call; a full candidate
  // already has one.
  if (FSmall) std::call_once(FPaletteMade, [this] { MakePalette(); });
  return FPalette.get();
}

const TCvColor& TCvCellPalette::Color(int32_t AIndex) const {
  // A full candidate relies on the palette's own entry lookup for the range.
  if (!FSmall) return *FPalette->PColors(AIndex);
  if (AIndex < 0 || AIndex >= FSmallCount) RaiseInternalError();
  return FSmallColors[size_t(AIndex)];
}

void TCvCellPalette::MakePalette() const {
  // The palette is filled and cached before it replaces FPalette.
  auto palette = std::make_unique<TCvPalette256>();
  for (int32_t i = 0; i < FSmallCount; ++i) palette->AddColor(FSmallColors[size_t(i)]);
  palette->FillCaches();
  FPalette = std::move(palette);
}

void TCvCellPalette::SetSmallColors(const TCvColor* AColors, int32_t ACount) {
  if (!FSmall || ACount < 0 || ACount > SmallCapacity || (ACount > 0 && !AColors)) RaiseInternalError();
  for (int32_t i = 0; i < ACount; ++i) {
    const TCvColor& c = FSmallColors[size_t(i)] = AColors[i];
    // Calling the getters fills the colour's caches now, so later calls from pool threads only
    // read them.
    c.GetStdRGB();
    c.GetLinRGB();
    c.GetLuminance();
  }
  FSmallCount = ACount;
  // A palette made already follows; changing colours is never concurrent
  // with reading them.
  if (FPalette) MakePalette();
}

TCvCellPaperIncPalette::TCvCellPaperIncPalette(const TCvPalette256* APalette, int32_t APaper, int32_t AInk)
    : TCvCellPaperIncPalette(APalette, APaper, AInk, false, false) {}

TCvCellPaperIncPalette::TCvCellPaperIncPalette(const TCvPalette256* APalette, int32_t APaper, int32_t AInk,
                                               bool ASolid, bool ASolidAsPaper)
    : TCvCellPalette(TSmall{}), FPaper(APaper), FInk(AInk), FSolid(ASolid), FSolidAsPaper(ASolid && ASolidAsPaper) {
  if (!APalette) RaiseInternalError();
  // A solid cell may leave out either colour; a two-colour cell needs both
  // (a missing one is an internal error through the range-checked entry).
  std::array<TCvColor, 2> colors{};
  int32_t count = 0;
  // Without ASolid both colours are always added, so a single (c, c) holds colour c twice, as
  // local 0 and 1.
  if (!ASolid || APaper >= 0) colors[size_t(count++)] = *APalette->PColors(APaper);
  if (!ASolid || AInk >= 0) colors[size_t(count++)] = *APalette->PColors(AInk);
  SetSmallColors(colors.data(), count);
}

TCvCellPalette4::TCvCellPalette4(const TCvPalette256* APalette, int32_t AIndex0, int32_t AIndex1, int32_t AIndex2,
                                 int32_t AIndex3)
    : TCvCellPalette(TSmall{}), FIndexes{AIndex0, AIndex1, AIndex2, AIndex3} {
  if (!APalette) RaiseInternalError();
  std::array<TCvColor, 4> colors{};
  // Repeated indexes give repeated colours; all four are kept.
  for (size_t i = 0; i < 4; ++i) colors[i] = *APalette->PColors(FIndexes[i]);
  SetSmallColors(colors.data(), 4);
}

TCvCellPalette4::TCvCellPalette4() : TCvCellPalette(TSmall{}) {}

std::unique_ptr<TCvCellPalette4> TCvCellPalette4::CreateSolid(const TCvPalette256* APalette, int32_t AIndex) {
  if (!APalette) RaiseInternalError();
  std::unique_ptr<TCvCellPalette4> result(new TCvCellPalette4());
  result->FIndexes.fill(AIndex);
  // Only one colour is stored, so ColorCount is 1 while GetIndex answers AIndex for each of 0..3.
  result->SetSmallColors(APalette->PColors(AIndex), 1);
  return result;
}

int32_t TCvCellPalette4::GetIndex(int32_t AIndex) const {
  if (AIndex < 0 || AIndex > 3) RaiseInternalError();
  return FIndexes[size_t(AIndex)];
}

// ---------------------------------------------------------------------------
// Candidate lists

void AddPaperInkCandidates(TCvCellPaletteList& AList, const TCvPalette256* APalette, std::span<const int32_t> ACodes,
                           bool ASingles) {
  // With n codes this adds n singles and n(n-1)/2 pairs: 15 codes give 15 + 105 = 120 candidates,
  // and the three gray codes give 3 + 3 = 6.
  if (ASingles)
    for (const int32_t code : ACodes) AList.Add(std::make_unique<TCvCellPaperIncPalette>(APalette, code, code));
  for (size_t i = 0; i < ACodes.size(); ++i)
    for (size_t j = i + 1; j < ACodes.size(); ++j)
      AList.Add(std::make_unique<TCvCellPaperIncPalette>(APalette, ACodes[i], ACodes[j]));
}

void AddNibblePaperInkCandidates(TCvCellPaletteList& AList, const TCvPalette256* APalette, bool AGray,
                                 bool ASingles) {
  static constexpr int32_t ColorNumbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  static constexpr int32_t GrayNumbers[] = {1, 14, 15};
  if (AGray)
    AddPaperInkCandidates(AList, APalette, GrayNumbers, ASingles);
  else
    AddPaperInkCandidates(AList, APalette, ColorNumbers, ASingles);
}

TCvCellPaletteList::~TCvCellPaletteList() { Clear(); }

void TCvCellPaletteList::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

int32_t TCvCellPaletteList::Add(std::unique_ptr<TCvCellPalette> APalette) {
  if (!APalette) RaiseInternalError();
  FItems.push_back(std::move(APalette));
  // The position stays valid until a Delete at or before it.
  return Count() - 1;
}

TCvCellPalette* TCvCellPaletteList::GetPalette(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FItems[size_t(AIndex)].get();
}

void TCvCellPaletteList::Delete(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  // Candidates after AIndex move down one position.
  FItems.erase(FItems.begin() + AIndex);
}

bool TCvCellPaletteList::AnyHolds(const TCvStdRGBColor* AColors, int32_t ACount) const {
  // An empty list holds nothing; with ACount 0 any candidate holds the colours.
  return std::any_of(FItems.begin(), FItems.end(), [&](const std::unique_ptr<TCvCellPalette>& AItem) {
    const int32_t n = AItem->ColorCount();
    for (int32_t i = 0; i < ACount; ++i) {
      // The first entry with these bytes, as TCvPalette256::FindStdRGB looks.
      int32_t k = 0;
      while (k < n && !(AItem->Color(k).GetStdRGB() == AColors[i])) ++k;
      // Each wanted colour is searched for separately, so a repeated one can match the same entry:
      // ContainsColors2(A, A) needs A only once.
      if (k == n) return false;
    }
    return true;
  });
}

bool TCvCellPaletteList::ContainsColor(const TCvStdRGBColor& A) const { return AnyHolds(&A, 1); }

bool TCvCellPaletteList::ContainsColors2(const TCvStdRGBColor& A, const TCvStdRGBColor& B) const {
  const TCvStdRGBColor colors[] = {A, B};
  return AnyHolds(colors, 2);
}

bool TCvCellPaletteList::ContainsColors3(const TCvStdRGBColor& A, const TCvStdRGBColor& B,
                                         const TCvStdRGBColor& C) const {
  const TCvStdRGBColor colors[] = {A, B, C};
  return AnyHolds(colors, 3);
}

bool TCvCellPaletteList::ContainsColors4(const TCvStdRGBColor& A, const TCvStdRGBColor& B, const TCvStdRGBColor& C,
                                         const TCvStdRGBColor& D) const {
  const TCvStdRGBColor colors[] = {A, B, C, D};
  return AnyHolds(colors, 4);
}

// ---------------------------------------------------------------------------
// Deferred error

TCvCellDiffusion::TCvCellDiffusion(const TCvImage& AImage)
    : FWidth(AImage.Width()),
      FHeight(AImage.Height()),
      FData(size_t(AImage.Width()) * size_t(AImage.Height()), TCvLinRGBColor{0.0, 0.0, 0.0}) {}

// Mirrored is left as it is.
void TCvCellDiffusion::Clear() { std::fill(FData.begin(), FData.end(), TCvLinRGBColor{0.0, 0.0, 0.0}); }
