#pragma once
// The building blocks of attribute-cell conversion: the colour combinations a
// cell may take (candidates) and their lists, and the buffer that holds
// dithering error waiting for a cell that has not chosen its colours yet.
//
// Platform writers derive their own candidates and lists from these. A
// candidate's colours are read by several pool threads at once during a
// search, so every constructor fills the palette caches after adding colours.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/CvColor.h"
#include "core/CvPalette.h"

class TCvImage;

// One allowed colour combination of a cell. The order of its colours is the
// machine's numbering inside the cell: local index 0, 1, ... is what the
// conversion hands back to the platform for every pixel.
class TCvCellPalette {
public:
  TCvCellPalette();
  TCvCellPalette(const TCvCellPalette&) = delete;
  TCvCellPalette& operator=(const TCvCellPalette&) = delete;
  virtual ~TCvCellPalette();

  // The colours as a palette. A small candidate (see below) makes it on
  // first use, once, whichever thread asks first.
  TCvPalette256* Palette() const;
  // The colours without the palette: what the searches read, so that a
  // list of small candidates never makes one.
  int32_t ColorCount() const { return FSmall ? FSmallCount : FPalette->Count(); }
  // An index outside 0..ColorCount-1 is an internal error.
  const TCvColor& Color(int32_t AIndex) const;
  // A disabled candidate is passed over by the trial search.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }

protected:
  // A small candidate keeps up to SmallCapacity colours inline instead of a
  // palette of TCvPalette256::Capacity entries: lists of thousands of
  // candidates would otherwise spend most of their time clearing palettes.
  static constexpr int32_t SmallCapacity = 4;
  struct TSmall {};
  explicit TCvCellPalette(TSmall);
  // A small candidate's colours := copies of AColors with their caches
  // filled, as TCvPalette256::AddColor and FillCaches leave them. More than
  // SmallCapacity colours, or a candidate that is not small, is an internal
  // error.
  void SetSmallColors(const TCvColor* AColors, int32_t ACount);

private:
  void MakePalette() const;

  mutable std::unique_ptr<TCvPalette256> FPalette;
  mutable std::once_flag FPaletteMade;
  bool FSmall = false;
  bool FEnabled = true;
  int32_t FSmallCount = 0;
  std::array<TCvColor, SmallCapacity> FSmallColors{};
};

// A two-colour cell: local 0 is the paper, 1 the ink. Paper and Ink are
// indexes into the global palette the candidate was made from.
class TCvCellPaperIncPalette : public TCvCellPalette {
public:
  TCvCellPaperIncPalette(const TCvPalette256* APalette, int32_t APaper, int32_t AInk);
  // With ASolid the cell shows one colour only; an index of -1 leaves that
  // colour out. Without ASolid the same as the plain constructor.
  TCvCellPaperIncPalette(const TCvPalette256* APalette, int32_t APaper, int32_t AInk, bool ASolid,
                         bool ASolidAsPaper);
  static std::unique_ptr<TCvCellPaperIncPalette> CreateEx(const TCvPalette256* APalette, int32_t APaper,
                                                          int32_t AInk, bool ASolid, bool ASolidAsPaper) {
    return std::make_unique<TCvCellPaperIncPalette>(APalette, APaper, AInk, ASolid, ASolidAsPaper);
  }

  int32_t Paper() const { return FPaper; }
  int32_t Ink() const { return FInk; }
  bool Solid() const { return FSolid; }
  bool SolidAsPaper() const { return FSolidAsPaper; }

private:
  int32_t FPaper;
  int32_t FInk;
  bool FSolid = false;
  bool FSolidAsPaper = false;
};

// A four-colour cell; Indexes are the global indexes of local colours 0..3.
class TCvCellPalette4 : public TCvCellPalette {
public:
  TCvCellPalette4(const TCvPalette256* APalette, int32_t AIndex0, int32_t AIndex1, int32_t AIndex2,
                  int32_t AIndex3);
  // One colour: all four indexes are AIndex, the palette holds it once.
  static std::unique_ptr<TCvCellPalette4> CreateSolid(const TCvPalette256* APalette, int32_t AIndex);

  // An index outside 0..3 is an internal error.
  int32_t GetIndex(int32_t AIndex) const;
  int32_t Indexes(int32_t AIndex) const { return GetIndex(AIndex); }

private:
  TCvCellPalette4();
  std::array<int32_t, 4> FIndexes{};
};

// An ordered, owning list of candidates. Searches take the first of equally
// good candidates, so the order is part of the platform's rules.
class TCvCellPaletteList {
public:
  TCvCellPaletteList() = default;
  TCvCellPaletteList(const TCvCellPaletteList&) = delete;
  TCvCellPaletteList& operator=(const TCvCellPaletteList&) = delete;
  virtual ~TCvCellPaletteList();

  // Frees the candidates from the last to the first.
  void Clear();
  // Takes the candidate; returns its position.
  int32_t Add(std::unique_ptr<TCvCellPalette> APalette);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // An index outside the list is an internal error.
  TCvCellPalette* GetPalette(int32_t AIndex) const;
  TCvCellPalette* Palettes(int32_t AIndex) const { return GetPalette(AIndex); }
  // Frees the candidate at AIndex and closes the gap; an index outside the
  // list is an internal error.
  void Delete(int32_t AIndex);

  // Whether some candidate holds exactly these sRGB bytes.
  bool ContainsColor(const TCvStdRGBColor& A) const;
  // Whether one and the same candidate holds every colour given.
  bool ContainsColors2(const TCvStdRGBColor& A, const TCvStdRGBColor& B) const;
  bool ContainsColors3(const TCvStdRGBColor& A, const TCvStdRGBColor& B, const TCvStdRGBColor& C) const;
  bool ContainsColors4(const TCvStdRGBColor& A, const TCvStdRGBColor& B, const TCvStdRGBColor& C,
                       const TCvStdRGBColor& D) const;

private:
  bool AnyHolds(const TCvStdRGBColor* AColors, int32_t ACount) const;

  std::vector<std::unique_ptr<TCvCellPalette>> FItems;
};

// Appends the paper/ink candidates of cells that show two of the colours
// ACodes (indexes of APalette): with ASingles first the one-colour cells
// (c, c) in the order of ACodes, then every pair (paper ACodes[i], ink
// ACodes[j]) with i < j, i in the outer loop. Machines with a fixed set of
// cell colours (the TMS9918A's codes 1..15, for example) differ only in the
// palette and the codes.
void AddPaperInkCandidates(TCvCellPaletteList& AList, const TCvPalette256* APalette, std::span<const int32_t> ACodes,
                           bool ASingles);
// The same over 16 colour numbers whose number 0 is never shown (the
// TMS9918A's transparent code, the PC8000's second black): the numbers
// 1..15, or with AGray black, gray and white (1, 14, 15).
void AddNibblePaperInkCandidates(TCvCellPaletteList& AList, const TCvPalette256* APalette, bool AGray,
                                 bool ASingles);

// Dithering error deferred to pixels whose cell has not been processed yet:
// one linear RGB entry per pixel of the image, row after row. While Mirrored
// is set, column X addresses entry Width - 1 - X of its row, as the image does.
class TCvCellDiffusion {
public:
  explicit TCvCellDiffusion(const TCvImage& AImage);
  TCvCellDiffusion(const TCvCellDiffusion&) = delete;
  TCvCellDiffusion& operator=(const TCvCellDiffusion&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  bool Mirrored() const { return FMirrored; }
  void SetMirrored(bool AValue) { FMirrored = AValue; }

  // Every entry := zero.
  void Clear();

  // Entry of column X, row Y (through Mirrored). No range check: the
  // callers address pixels of the image the buffer was made for.
  TCvLinRGBColor& Entry(int32_t X, int32_t Y) {
    return FData[size_t(Y) * size_t(FWidth) + size_t(FMirrored ? FWidth - 1 - X : X)];
  }
  const TCvLinRGBColor& Entry(int32_t X, int32_t Y) const {
    return FData[size_t(Y) * size_t(FWidth) + size_t(FMirrored ? FWidth - 1 - X : X)];
  }

private:
  int32_t FWidth;
  int32_t FHeight;
  bool FMirrored = false;
  std::vector<TCvLinRGBColor> FData;
};
