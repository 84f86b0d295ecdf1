#pragma once
// Readers of Atari ST paint-program files that keep an uncompressed screen
// (or a screen-sized object) with a palette: GFA Artist, Sinbad Slideshow,
// Fullscreen Construction Kit, Cyber Paint cells, Dali, Graphics Processor,
// Synthetic Arts, Art Director, Pablo Paint, C.O.L.R. Object Editor and
// ColorSTar objects. Each recognises its file by size, magic or header and
// points the frame's decoders at its palette and pixels.
#include <cstdint>
#include <memory>
#include <vector>

#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"

namespace CvOpenPlatformAtariSTPaint {

using CvOpenPlatformAtariST::TCvAtariSTBaseEngine;

// GFA Artist ".art": 16 palette words, then the low-resolution screen (32032 bytes).
class TCvAtariSTGFAArtist : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTGFAArtist(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Sinbad Slideshow ".ssb": the screen, then the palette (32768 bytes).
class TCvAtariSTSinbadSlideshowEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTSinbadSlideshowEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Fullscreen Construction Kit ".kid": 448 x 274 with 6 unseen bytes after every line.
class TCvAtariSTFullscreenConstructionKitEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTFullscreenConstructionKitEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Cyber Paint cell ".cel": a low-resolution object of up to 320 x 320.
class TCvAtariSTCyberPaintCellEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTCyberPaintCellEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// The three uncompressed Dali screens: palette at 4, pixels at 128.
class TCvAtariSTDaliEngine : public TCvAtariSTBaseEngine {
protected:
  explicit TCvAtariSTDaliEngine(TCvLoadSource& ASource);
  // A 32128-byte file starting with four zero bytes whose first APaletteWords
  // words at 4 are a palette (none tested for 0).
  static TCvDetectResult DetectDali(TCvLoadSource& ASource, int32_t APaletteWords, const char* AExtension);
};

class TCvAtariSTDaliSD0Engine : public TCvAtariSTDaliEngine {
public:
  explicit TCvAtariSTDaliSD0Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvAtariSTDaliSD1Engine : public TCvAtariSTDaliEngine {
public:
  explicit TCvAtariSTDaliSD1Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

class TCvAtariSTDaliSD2Engine : public TCvAtariSTDaliEngine {
public:
  explicit TCvAtariSTDaliSD2Engine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Graphics Processor ".pg1" - ".pg3": a resolution word, the palette, pixels at 331.
class TCvAtariSTGraphicsProcessorEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTGraphicsProcessorEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Synthetic Arts ".srt": a medium-resolution screen with "JHSy" and its palette behind.
class TCvAtariSTSyntheticArtsEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTSyntheticArtsEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// Art Director ".art": the screen and 16 palettes, one of them selected; the
// other distinct valid palettes among the first eight are offered as variants.
class TCvAtariSTArtDirectorEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTArtDirectorEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
  // The 16 colours of the palette that variant AIndex names.
  void SelectPaletteVariant(int32_t AIndex, TCvPalette256* APalette) override;

  // The palette number of each variant, in the order of PaletteVariants.
  const std::vector<int32_t>& VariantPalettes() const { return FVariantPalettes; }

private:
  TCvByteView FFileData;
  int32_t FSelection = 0;
  std::vector<int32_t> FVariantPalettes;
};

// Pablo Paint ".pa3" / ".ppp": a text signature, the block length as a
// decimal line, then the block: resolution, palette and unpacked screen.
class TCvAtariSTPabloPaintEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTPabloPaintEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
};

// C.O.L.R. Object Editor ".mur": a bare screen whose VDI palette is the ".pal" file beside it.
class TCvAtariSTCOLRObjectEditorEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTCOLRObjectEditorEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);
  std::unique_ptr<TCvBitmap> Load() override;
};

// ColorSTar object ".obj": 16 decimal palette lines, then a 4-plane object.
class TCvAtariSTColorSTarObjectEngine : public TCvAtariSTBaseEngine {
public:
  explicit TCvAtariSTColorSTarObjectEngine(TCvLoadSource& ASource);
  static TCvDetectResult Detect(TCvLoadSource& ASource);

private:
  uint8_t FObjectPalette[32] = {};  // the 16 values as big-endian palette words
};

}  // namespace CvOpenPlatformAtariSTPaint
