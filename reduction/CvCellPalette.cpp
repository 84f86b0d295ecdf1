#include "reduction/CvCellPalette.h"

#include <algorithm>

#include "core/CvImage.h"

// ---------------------------------------------------------------------------
// Candidates

TCvCellPalette::TCvCellPalette() : FPalette(std::make_unique<TCvPalette256>()) {}

TCvCellPalette::~TCvCellPalette() = default;

TCvCellPaperIncPalette::TCvCellPaperIncPalette(const TCvPalette256* APalette, int32_t APaper, int32_t AInk)
    : TCvCellPaperIncPalette(APalette, APaper, AInk, false, false) {}

TCvCellPaperIncPalette::TCvCellPaperIncPalette(const TCvPalette256* APalette, int32_t APaper, int32_t AInk,
                                               bool ASolid, bool ASolidAsPaper)
    : FPaper(APaper), FInk(AInk), FSolid(ASolid), FSolidAsPaper(ASolid && ASolidAsPaper) {
  if (!APalette) RaiseInternalError();
  // A solid cell may leave out either colour; a two-colour cell needs both
  // (a missing one is an internal error through the range-checked entry).
  if (!ASolid || APaper >= 0) Palette()->AddColor(*APalette->PColors(APaper));
  if (!ASolid || AInk >= 0) Palette()->AddColor(*APalette->PColors(AInk));
  Palette()->FillCaches();
}

TCvCellPalette4::TCvCellPalette4(const TCvPalette256* APalette, int32_t AIndex0, int32_t AIndex1, int32_t AIndex2,
                                 int32_t AIndex3)
    : FIndexes{AIndex0, AIndex1, AIndex2, AIndex3} {
  if (!APalette) RaiseInternalError();
  for (int32_t index : FIndexes) Palette()->AddColor(*APalette->PColors(index));
  Palette()->FillCaches();
}

std::unique_ptr<TCvCellPalette4> TCvCellPalette4::CreateSolid(const TCvPalette256* APalette, int32_t AIndex) {
  if (!APalette) RaiseInternalError();
  std::unique_ptr<TCvCellPalette4> result(new TCvCellPalette4());
  result->FIndexes.fill(AIndex);
  result->Palette()->AddColor(*APalette->PColors(AIndex));
  result->Palette()->FillCaches();
  return result;
}

int32_t TCvCellPalette4::GetIndex(int32_t AIndex) const {
  if (AIndex < 0 || AIndex > 3) RaiseInternalError();
  return FIndexes[size_t(AIndex)];
}

// ---------------------------------------------------------------------------
// Candidate lists

TCvCellPaletteList::~TCvCellPaletteList() { Clear(); }

void TCvCellPaletteList::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

int32_t TCvCellPaletteList::Add(std::unique_ptr<TCvCellPalette> APalette) {
  if (!APalette) RaiseInternalError();
  FItems.push_back(std::move(APalette));
  return Count() - 1;
}

TCvCellPalette* TCvCellPaletteList::GetPalette(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FItems[size_t(AIndex)].get();
}

void TCvCellPaletteList::Delete(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  FItems.erase(FItems.begin() + AIndex);
}

bool TCvCellPaletteList::AnyHolds(const TCvStdRGBColor* AColors, int32_t ACount) const {
  return std::any_of(FItems.begin(), FItems.end(), [&](const std::unique_ptr<TCvCellPalette>& AItem) {
    for (int32_t i = 0; i < ACount; ++i)
      if (AItem->Palette()->FindStdRGB(AColors[i]) < 0) return false;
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

void TCvCellDiffusion::Clear() { std::fill(FData.begin(), FData.end(), TCvLinRGBColor{0.0, 0.0, 0.0}); }
