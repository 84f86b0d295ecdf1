#pragma once
// Per-line palettes for machines that may rewrite a few palette registers
// (slots) between two scanlines. Every line gets one colour per slot; from
// one line to the next at most ChangesPerLine slots change, and optionally
// only a limited number of lines may change anything.
//
// The lines start from their own colours (quantised when a line has too
// many), colours of neighbouring lines are linked so that they keep their
// slot, and then pixel assignment and snapped chain means alternate until
// nothing changes. A chain of links is one slot's value over a run of lines.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CvColor.h"
#include "core/CvImage.h"
#include "core/CvPalette.h"

class TCvPCHGLine;
class TCvPCHGPalette;

// One colour of one line; made by TCvPCHGLine::AddColor, owned by its line.
class TCvPCHGColor {
public:
  TCvPCHGColor(const TCvPCHGColor&) = delete;
  TCvPCHGColor& operator=(const TCvPCHGColor&) = delete;

  TCvPCHGLine* Line;
  TCvLinRGBColor LinRGB{};
  TCvStdRGBColor StdRGB{};
  TCvLinRGBColor Sum{};  // linear colour x count of the pixels it serves this pass
  int32_t Total = 0;     // number of those pixels
  TCvPCHGColor* Prev = nullptr;  // the colour of the line above it continues
  TCvPCHGColor* Next = nullptr;  // the colour of the line below that continues it
  TCvPCHGColor* PlanPrev = nullptr;  // the same with the planned links of a line limit
  TCvPCHGColor* PlanNext = nullptr;

  void SetStdRGB(const TCvStdRGBColor& AStdRGB);
  // Position in its line.
  int32_t Index() const;

private:
  friend class TCvPCHGLine;
  TCvPCHGColor(TCvPCHGLine* ALine, const TCvStdRGBColor& AStdRGB);
};

// One distinct colour of a line's pixels and how many pixels have it.
struct TCvPCHGPixel {
  TCvLinRGBColor LinRGB{};
  TCvStdRGBColor StdRGB{};
  int32_t Count = 0;
};

// One change record of a line boundary. A filler only repeats slot 0's
// previous colour and changes nothing.
struct TCvPCHGChange {
  int32_t Slot = 0;
  TCvStdRGBColor Color{};
  bool Filler = true;
};

class TCvPCHGLine {
public:
  // The distinct pixel colours of row ARow of AImage, in order of first
  // appearance (scan order: right to left while the image is mirrored).
  TCvPCHGLine(TCvPCHGPalette* APalette, const TCvImage& AImage, int32_t ARow);
  TCvPCHGLine(const TCvPCHGLine&) = delete;
  TCvPCHGLine& operator=(const TCvPCHGLine&) = delete;
  ~TCvPCHGLine();

  TCvPCHGPalette* Owner() const { return FOwner; }
  int32_t Count() const { return int32_t(FColors.size()); }
  // The colour in slot AIndex; outside the line an internal error.
  TCvPCHGColor* GetColor(int32_t AIndex) const;
  TCvPCHGColor* Colors(int32_t AIndex) const { return GetColor(AIndex); }
  int32_t PixelCount() const { return int32_t(FPixels.size()); }
  const std::vector<TCvPCHGPixel>& Pixels() const { return FPixels; }
  double ReuseCost() const { return FReuseCost; }
  bool Frozen() const { return FFrozen; }

  // Appends a colour; a full line is an internal error.
  TCvPCHGColor* AddColor(const TCvStdRGBColor& AStdRGB);
  // APalette := the colours in slot order.
  void ToPalette(TCvPalette256* APalette) const;
  // The change records of the boundary from this line to ANext (the line
  // below): fillers first, then one record per slot whose colour ends here.
  void GetChanges(const TCvPCHGLine* ANext, std::vector<TCvPCHGChange>& AChanges) const;

private:
  friend class TCvPCHGPalette;
  friend class TCvPCHGColor;

  void MatchColors(TCvPCHGLine* ANext);
  void PlanReuse(TCvPCHGLine* ANext);
  void Freeze();
  void AlignSlots(TCvPCHGLine* ANext);
  void AccumulatePixels();
  // -1 without colours.
  double PixelError(int32_t AIndex) const;
  // The entry served worst (the first on ties), -1 without pixels.
  int32_t WorstPixel(double& AError) const;
  // Completes the line with its worst-served pixel colours; true when it added any.
  bool FillUp();
  void MoveColor(int32_t AFrom, int32_t ATo);
  TCvPCHGColor* CopyLinked(TCvPCHGColor* AColor, bool AIntoPrevious);

  TCvPCHGPalette* FOwner;
  std::vector<std::unique_ptr<TCvPCHGColor>> FColors;
  std::vector<TCvPCHGPixel> FPixels;
  double FReuseCost = 0.0;
  bool FFrozen = false;
};

// A chain of slot colours that serves no pixel: its first line, first colour and length.
struct TCvPCHGUnused {
  int32_t Line = 0;
  TCvPCHGColor* Color = nullptr;
  int32_t Length = 0;
};
using PCvPCHGUnused = TCvPCHGUnused*;

class TCvPCHGUnusedList {
public:
  void Add(int32_t ALine, TCvPCHGColor* AColor, int32_t ALength) { FItems.push_back({ALine, AColor, ALength}); }
  void Clear() { FItems.clear(); }
  int32_t Count() const { return int32_t(FItems.size()); }
  const TCvPCHGUnused& GetItem(int32_t AIndex) const;
  const TCvPCHGUnused& Items(int32_t AIndex) const { return GetItem(AIndex); }
  // Ascending by length; equal lengths keep their order.
  void SortByLength();

private:
  std::vector<TCvPCHGUnused> FItems;
};

class TCvPCHGPalette {
public:
  // The construction passes stop at the latest after this many passes (at
  // the first pass after it whose line structure is complete): the
  // alternation of assignment and snapped means is not known to settle for
  // every picture.
  static constexpr int32_t MaxPasses = 100;

  // AImage holds colours of ATarget already and is only read. AMode: 0 slot
  // 0 black and a line with too many colours quantised to AColorsPerLine - 1
  // colours; 1 slot 0 black and lines quantised to AColorsPerLine colours
  // with black required; 2 no reserved slot. AMaxChangedLines: lines whose
  // palette may differ from the line above, the first line counted (0 = no
  // limit). ANeighbourLines is accepted and not used.
  TCvPCHGPalette(const std::atomic<bool>* AAbort, const TCvImage& AImage, const TCvPalette* ATarget,
                 int32_t AColorsPerLine, int32_t AChangesPerLine, int32_t ANeighbourLines,
                 int32_t AMaxChangedLines, uint8_t AMode);
  TCvPCHGPalette(const TCvPCHGPalette&) = delete;
  TCvPCHGPalette& operator=(const TCvPCHGPalette&) = delete;
  ~TCvPCHGPalette();

  int32_t ColorsPerLine() const { return FColorsPerLine; }
  int32_t ChangesPerLine() const { return FChangesPerLine; }
  uint8_t Mode() const { return FMode; }
  int32_t FirstSlot() const { return FFirstSlot; }
  const TCvPalette* TargetPalette() const { return FTargetPalette; }
  // Room for ChangesPerLine records, filled boundary by boundary by GetChanges.
  std::vector<TCvPCHGChange>& Changes() { return FChanges; }
  int32_t Count() const { return int32_t(FLines.size()); }
  TCvPCHGLine* GetLine(int32_t AIndex) const;
  TCvPCHGLine* Lines(int32_t AIndex) const { return GetLine(AIndex); }
  // How many passes the construction took.
  int32_t PassCount() const { return FPassCount; }

private:
  friend class TCvPCHGLine;

  void BuildLines(const std::atomic<bool>* AAbort, const TCvImage& AImage);
  void ResetLinks();
  bool CountsDiffer() const;
  void LimitChangedLines(int32_t AMax);
  bool UpdateColors();
  bool ReuseUnused(bool& AFilled);
  void UnifyChains();

  int32_t FColorsPerLine;
  int32_t FChangesPerLine;
  uint8_t FMode;
  int32_t FFirstSlot;
  const TCvPalette* FTargetPalette;
  std::vector<TCvPCHGChange> FChanges;
  TCvPCHGUnusedList FUnused;
  std::vector<std::unique_ptr<TCvPCHGLine>> FLines;
  int32_t FPassCount = 0;
};
