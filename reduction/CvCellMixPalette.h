#pragma once
// Two-frame attribute cells: two screens shown on alternate frames, each
// cell with a paper and an ink in either screen and each pixel with a bit in
// either, so the eye sees one of four mixes per cell: (paper1|paper2) code 0,
// (paper1|ink2) code 1, (ink1|paper2) code 2 and (ink1|ink2) code 3. Code
// bit 1 is the first screen's bit, bit 0 the second's. The mixes come from
// a mix palette of 256 entries, entry c1 x 16 + c2 being colour c1 of the
// first screen alternating with c2 of the second.
//
// Here are the candidates of such cells, their lists, and the steps the
// writers of two-frame screens share when they store a cell.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/CvBitmap.h"
#include "core/CvColor.h"
#include "core/CvPalette.h"
#include "reduction/CvCellPalette.h"

// How a mix that repeats an earlier one of the same cell is recognised.
enum class TCvMixRepeat : uint8_t {
  mrSameLinear,  // the same linear colour
  mrSameStdRGB,  // the same sRGB bytes
};

// The distinct mixes of one choice of four colours, in code order; a mix the
// mix palette flags skip is left out, and a repeated one keeps the first
// code that gave it.
struct TCvCellMixes {
  int32_t Count = 0;
  std::array<TCvLinRGBColor, 4> Colors{};
  std::array<TCvStdRGBColor, 4> StdRGB{};
  std::array<int32_t, 4> Codes{};
  std::array<uint32_t, 4> Keys{};  // the colours as $RRGGBB, ascending, Count of them
  bool SameColors(const TCvCellMixes& AOther) const;
};

// AMixPalette needs 256 entries with their caches filled; colours outside
// 0..15 are an internal error.
TCvCellMixes CvComputeCellMixes(const TCvPalette256* AMixPalette, TCvMixRepeat ARepeat, int32_t APaper1,
                                int32_t AInk1, int32_t APaper2, int32_t AInk2);

// One candidate: the mixes of a choice of papers and inks, kept small (no
// palette of its own until someone asks for it). The mix palette is not owned.
class TCvCellMixPalette : public TCvCellPalette {
public:
  TCvCellMixPalette(const TCvPalette256* AMixPalette, TCvMixRepeat ARepeat);

  void SetColors(int32_t APaper1, int32_t AInk1, int32_t APaper2, int32_t AInk2);
  // Equal counts and equal sorted keys.
  bool SameColors(const TCvCellMixPalette& AOther) const;
  // Every colour of AOther is one of ours.
  bool ContainsColors(const TCvCellMixPalette& AOther) const;

  int32_t Paper1() const { return FPaper1; }
  int32_t Ink1() const { return FInk1; }
  int32_t Paper2() const { return FPaper2; }
  int32_t Ink2() const { return FInk2; }
  // The code of local colour AIndex.
  int32_t Code(int32_t AIndex) const { return FCodes.at(size_t(AIndex)); }
  // The colours as $RRGGBB, ascending; only the first ColorCount() count.
  const std::array<uint32_t, 4>& Keys() const { return FKeys; }

private:
  const TCvPalette256* FMixPalette;
  TCvMixRepeat FRepeat;
  int32_t FPaper1 = 0, FInk1 = 0, FPaper2 = 0, FInk2 = 0;
  std::array<int32_t, 4> FCodes{};
  std::array<uint32_t, 4> FKeys{};
};

// The candidates of a platform's choices: each distinct colour set once
// (the first choice that gives it), most colours first, without the sets
// that a richer one contains (they can never do better).
class TCvCellMixPaletteList : public TCvCellPaletteList {
public:
  struct TChoice {
    int32_t Paper1, Ink1, Paper2, Ink2;
  };
  using TCreate = std::function<std::unique_ptr<TCvCellMixPalette>()>;

  // Every candidate colour once, by rising luminance.
  const TCvPalette256* UnionPalette() const { return &FUnion; }

protected:
  // AChoices in the platform's order; ACreate makes an empty candidate of
  // the platform's class over AMixPalette.
  void Build(const TCvPalette256* AMixPalette, TCvMixRepeat ARepeat, const std::vector<TChoice>& AChoices,
             const TCreate& ACreate);

private:
  TCvPalette256 FUnion;
};

// --- Steps of storing a two-frame cell (pixels in scan coordinates) ---

// Which colour number a screen bit shows under an attribute.
using TCvAttrColor = int32_t (*)(int32_t AAttr, int32_t ABit);

// The summed gray of each screen's colours over ARect, pixel after pixel
// row by row, the colours read from ABase by number.
void CvCellFrameGrays(const TCvCellGigaScreen& AScreen, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                      const TCvPalette256& ABase, TCvAttrColor AColorOf, double& AGray1, double& AGray2);
// Exchanges the two screens' attributes and bits of the cell.
void CvSwapCellFrames(TCvCellGigaScreen& AScreen, int32_t ACellX, int32_t ACellY, const TRect& ARect);
// Each frame's pixels of the cell := the colour numbers they show, at the
// picture's columns (column x of a row scanned mirrored is AFrame1's
// width - 1 - x).
void CvStoreCellFrames(const TCvCellGigaScreen& AScreen, int32_t ACellX, int32_t ACellY, const TRect& ARect,
                       TCvAttrColor AColorOf, bool AMirrored, TCvBitmap& AFrame1, TCvBitmap& AFrame2);
