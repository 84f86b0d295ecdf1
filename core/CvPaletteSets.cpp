/*
 * Each TCvPaletteList4 factory seeds a partial set with the colours every set must hold and passes
 * it to Build. Build extends the set recursively, one candidate colour at a time, until it holds
 * four colours. Store then maps the four colours back to their indexes in the reference palette
 * and keeps the set only if that index combination is new. CreateFromOptions first copies the
 * palette and may grow the copy with custom-mode masked colours or a fixed palette.
 * TCvPalette256List is a vector of owned palettes with bounds-checked access, insertion at either
 * end, deletion and reordering.
 */
#include "core/CvPaletteSets.h"

#include <algorithm>

#include "core/CvDestEngineOptions.h"

// ---------------------------------------------------------------------------
// TCvPaletteList4

std::unique_ptr<TCvPaletteList4> TCvPaletteList4::Create(const TCvPalette256* APalette) {
  if (!APalette) RaiseInternalError();
  std::unique_ptr<TCvPaletteList4> list(new TCvPaletteList4());
  APalette->FillCaches();
  list->FPalette = APalette;
  TCvPalette256 s;
  // Starting from an empty seed, Build reaches every four-colour combination of the palette, many
  // times over in different orders; Store drops the repeats.
  list->Build(s, *APalette);
  return list;
}

std::unique_ptr<TCvPaletteList4> TCvPaletteList4::CreateWith2(const TCvPalette256* APalette, int32_t AIndex0,
                                                              int32_t AIndex1) {
  if (!APalette) RaiseInternalError();
  std::unique_ptr<TCvPaletteList4> list(new TCvPaletteList4());
  APalette->FillCaches();
  list->FPalette = APalette;
  TCvPalette256 s;
  // These two colours are the seed, so every stored set contains them and Build chooses only the
  // other two.
  s.AddLinRGB(APalette->GetLinRGB(AIndex0));
  s.AddLinRGB(APalette->GetLinRGB(AIndex1));
  list->Build(s, *APalette);
  return list;
}

std::unique_ptr<TCvPaletteList4> TCvPaletteList4::CreateWith3(const TCvPalette256* APalette, int32_t AIndex0,
                                                              int32_t AIndex1, int32_t AIndex2) {
  if (!APalette) RaiseInternalError();
  std::unique_ptr<TCvPaletteList4> list(new TCvPaletteList4());
  list->FPalette = APalette;
  TCvPalette256 s;
  s.AddLinRGB(APalette->GetLinRGB(AIndex0));
  s.AddLinRGB(APalette->GetLinRGB(AIndex1));
  s.AddLinRGB(APalette->GetLinRGB(AIndex2));
  list->Build(s, *APalette);
  return list;
}

std::unique_ptr<TCvPaletteList4> TCvPaletteList4::CreateFromOptions(TCvDestEngineOptions* AOptions,
                                                                    const TCvPalette256* APalette) {
  if (!AOptions || !APalette) RaiseInternalError();
  std::unique_ptr<TCvPaletteList4> list(new TCvPaletteList4());
  APalette->FillCaches();
  // The list owns the copy, so adding custom or fixed colours below never touches the caller's
  // palette.
  list->FOwnedPalette = std::make_unique<TCvPalette256>(*APalette);
  TCvPalette256* copy = list->FOwnedPalette.get();
  list->FPalette = copy;

  TCvPalette256 custom;
  if (AOptions->PaletteMode() == TCvPaletteMode::pmCustom) {
    // The masked colours, sorted by luminance, are appended to the copy where absent, and the
    // caches are refilled because the copy changed.
    custom.AddMaskedColors(AOptions->ColorMask(), copy);
    custom.SortByLuminance(0);
    copy->AddUniqueColors(&custom);
    copy->FillCaches();
  }

  TCvPalette256 s;
  const TCvPalette256* fixed = AOptions->GetFixedPalette();
  // A fixed palette of up to four colours seeds every set, and FFixedCount keeps those colours
  // first in GetPalette; a larger one replaces the copy's colours, and the sets are drawn from it
  // alone.
  if (fixed->Count() > 0) {
    if (fixed->Count() <= 4) {
      list->FFixedCount = fixed->Count();
      copy->AddUniqueColors(fixed);
      copy->FillCaches();
      for (int32_t i = 0; i < fixed->Count(); ++i) s.AddLinRGB(fixed->GetLinRGB(i));
      list->Build(s, *copy);
    } else {
      copy->AssignColors(fixed);
      copy->FillCaches();
      list->Build(s, *copy);
    }
  } else if (custom.Count() == 0) {
    list->Build(s, *copy);
  } else if (custom.Count() <= 4) {
    // With one to four custom colours, all of them seed every set; for example, three custom
    // colours leave one free slot, giving one set per remaining colour of the copy.
    for (int32_t i = 0; i < custom.Count(); ++i) s.AddLinRGB(custom.GetLinRGB(i));
    list->Build(s, *copy);
  } else {
    // With more than four custom colours, the candidates are the custom colours only.
    list->Build(s, custom);
  }
  return list;
}

const TCvPalette4& TCvPaletteList4::Items(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FItems[AIndex];
}

void TCvPaletteList4::GetPalette(int32_t AIndex, TCvPalette256* APalette) const {
  const TCvPalette4& set = Items(AIndex);
  APalette->Clear();
  for (int32_t index : set) APalette->AddLinRGB(FPalette->GetLinRGB(index));
  APalette->SortByLuminance(FFixedCount);
}

void TCvPaletteList4::Build(TCvPalette256& S, const TCvPalette256& C) {
  if (S.Count() >= 4) {
    Store(S);
    return;
  }
  bool found = false;
  for (int32_t k = 0; k < C.Count(); ++k) {
    const TCvColor* c = C.PColors(k);
    // Colours already in S are skipped, so no set repeats a colour. Each other colour is tried at
    // this depth and then removed, so the next one can be tried. With 16 colours and an empty seed
    // this visits 16*15*14*13 = 43680 full sets, of which Store keeps C(16,4) = 1820.
    if (S.FindStdRGB(c->GetStdRGB()) >= 0) continue;
    found = true;
    S.AddLinRGB(c->GetLinRGB());
    Build(S, C);
    S.Delete(S.Count() - 1);
  }
  // The candidates ran out before the set was full: complete it from the
  // whole reference palette.
  if (!found && &C != FPalette) Build(S, *FPalette);
}

void TCvPaletteList4::Store(const TCvPalette256& S) {
  TCvPalette4 set;
  for (int32_t k = 0; k < 4; ++k) {
    const TCvStdRGBColor& colour = S.PColors(k)->GetStdRGB();
    // The check after this lookup needs an exact match, so every stored index names exactly the
    // colour that was chosen.
    set[k] = FPalette->FindNearestStdRGB(colour);
    // The reference palette changed under the list.
    if (!(FPalette->GetStdRGB(set[k]) == colour)) RaiseInternalError();
  }
  // Two sets are the same when they hold the same four indexes in any order;
  // indexes stay below 1024, so the sorted four fit one key.
  TCvPalette4 sorted = set;
  std::sort(sorted.begin(), sorted.end());
  uint64_t key = 0;
  // Each index takes 16 bits; for example, {3,1,7,2} sorts to {1,2,3,7} and packs to
  // 0x0001000200030007.
  for (int32_t index : sorted) key = (key << 16) | uint64_t(uint16_t(index));
  if (!FKeys.insert(key).second) return;
  FItems.push_back(set);
}

// ---------------------------------------------------------------------------
// TCvPalette256List

TCvPalette256List::~TCvPalette256List() {
  while (!FItems.empty()) FItems.pop_back();
}

TCvPalette256* TCvPalette256List::GetPalette(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FItems[AIndex].get();
}

TCvPalette256* TCvPalette256List::AddFirst() {
  // Inserting at the front shifts every existing index up by one.
  FItems.insert(FItems.begin(), std::make_unique<TCvPalette256>());
  return FItems.front().get();
}

TCvPalette256* TCvPalette256List::Add() {
  FItems.push_back(std::make_unique<TCvPalette256>());
  return FItems.back().get();
}

void TCvPalette256List::Delete(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  FItems.erase(FItems.begin() + AIndex);
}

void TCvPalette256List::Move(int32_t ACurIndex, int32_t ANewIndex) {
  if (ACurIndex < 0 || ACurIndex >= Count() || ANewIndex < 0 || ANewIndex >= Count()) RaiseInternalError();
  if (ACurIndex == ANewIndex) return;
  // ANewIndex counts positions after the removal, so moving index 0 to 2 in [A,B,C] gives [B,C,A].
  auto item = std::move(FItems[ACurIndex]);
  FItems.erase(FItems.begin() + ACurIndex);
  FItems.insert(FItems.begin() + ANewIndex, std::move(item));
}
