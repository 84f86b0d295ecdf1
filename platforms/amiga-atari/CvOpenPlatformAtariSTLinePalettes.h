#pragma once
// Readers of Atari ST pictures whose palette changes while the screen is
// drawn: GFA Artist 1000-colour pictures and PaletteMaster (a new palette
// every few lines, through the frame's per-line decoder), and HighresMedium
// (four medium-resolution colours reloaded along every line, in two frames).
#include <cstdint>
#include <memory>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariSTLinePalettes {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

// GFA Artist ".art" with 69 line palettes: one palette for the whole
// picture ("1000-Colors OFF") or a palette every three lines ("1000-Colors ON").
class TCvAtariSTGFAArtistEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTGFAArtistEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
  // "1000-Colors OFF": the main palette; "1000-Colors ON": the colours of
  // the line palettes.
  void SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) override;
  // Line palette (ALine + 5) div 3 of the block.
  void GetLinePalette(int32_t ALine, TCvPalette256& APalette) override;

private:
  TCvByteView FLinePalettes;
};

// PaletteMaster ".art": a palette every second line.
class TCvAtariSTPaletteMasterEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTPaletteMasterEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  void GetLinePalette(int32_t ALine, TCvPalette256& APalette) override;

private:
  TCvByteView FLinePalettes;
};

// HighresMedium ".hrm": 400 lines of 2 planes shown as 200 lines in two
// frames, each half-line with 35 colour registers reloaded at staggered places.
class TCvAtariSTHighresMediumEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTHighresMediumEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;

  // The register (0..34) of a half-line that pixel value V (0..3) at column X shows.
  static int32_t GetHighresMediumColorIndex(int32_t X, int32_t V);
  // The colour of the palette word at byte APos (0..27999), in linear light.
  void GetPaletteColor(int32_t APos, TCvLinRGBColor& AColor) const;
};

}  // namespace CvOpenPlatformAtariSTLinePalettes
