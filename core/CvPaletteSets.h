#pragma once
// Every distinct set of four colours of a palette (for modes that show four
// colours at a time and try each choice), and a plain owning list of palettes.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/CvPalette.h"

class TCvDestEngineOptions;

// One set: four indexes into the reference palette.
using TCvPalette4 = std::array<int32_t, 4>;

// Built once by its factory, then only read (also by several jobs at once:
// the factories fill the reference palette's caches first).
class TCvPaletteList4 {
public:
  // All sets of APalette's colours. APalette is referenced: it must outlive
  // the list and stay unchanged.
  static std::unique_ptr<TCvPaletteList4> Create(const TCvPalette256* APalette);
  // The sets holding entries AIndex0 and AIndex1.
  static std::unique_ptr<TCvPaletteList4> CreateWith2(const TCvPalette256* APalette, int32_t AIndex0,
                                                      int32_t AIndex1);
  // The sets holding the three entries; the caller has filled the caches.
  static std::unique_ptr<TCvPaletteList4> CreateWith3(const TCvPalette256* APalette, int32_t AIndex0,
                                                      int32_t AIndex1, int32_t AIndex2);
  // The sets a mode may use: APalette's colours shaped by the options'
  // fixed palette and, in the custom palette mode, the first colour mask.
  // Works on an own copy of APalette, which Palette() then returns.
  static std::unique_ptr<TCvPaletteList4> CreateFromOptions(TCvDestEngineOptions* AOptions,
                                                            const TCvPalette256* APalette);

  const TCvPalette256* Palette() const { return FPalette; }
  int32_t Count() const { return int32_t(FItems.size()); }
  const TCvPalette4& Items(int32_t AIndex) const;
  // Number of fixed colours at the start of every set.
  int32_t FixedCount() const { return FFixedCount; }

  // APalette := the four colours of set AIndex, the fixed ones first and
  // the others by rising luminance.
  void GetPalette(int32_t AIndex, TCvPalette256* APalette) const;

private:
  TCvPaletteList4() = default;
  // Completes the partial set S from the candidates C (falling back on the
  // reference palette's colours when C runs out), storing each new set.
  void Build(TCvPalette256& S, const TCvPalette256& C);
  void Store(const TCvPalette256& S);

  const TCvPalette256* FPalette = nullptr;
  std::vector<TCvPalette4> FItems;
  int32_t FFixedCount = 0;
  std::unique_ptr<TCvPalette256> FOwnedPalette;
  // The sets stored so far, each as its sorted indexes packed in one value.
  std::unordered_set<uint64_t> FKeys;
};

// An owning list of palettes; frees them last to first.
class TCvPalette256List {
public:
  TCvPalette256List() = default;
  ~TCvPalette256List();
  TCvPalette256List(const TCvPalette256List&) = delete;
  TCvPalette256List& operator=(const TCvPalette256List&) = delete;

  int32_t Count() const { return int32_t(FItems.size()); }
  TCvPalette256* GetPalette(int32_t AIndex) const;
  TCvPalette256* Palettes(int32_t AIndex) const { return GetPalette(AIndex); }

  // A new empty palette at position 0.
  TCvPalette256* AddFirst();
  // A new empty palette at the end.
  TCvPalette256* Add();
  void Delete(int32_t AIndex);
  void Move(int32_t ACurIndex, int32_t ANewIndex);

private:
  std::vector<std::unique_ptr<TCvPalette256>> FItems;
};
